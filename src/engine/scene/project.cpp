/*
 * Loads the scene list and layer names into the engine: the text is checked for nesting depth,
 * parsed, then checked value by value. A failed check throws ContentError with the file's path in
 * front. Scene names are gathered in full before the build list is set, but layers are set one at
 * a time, so a bad layer entry throws with the build list and earlier layer names already in
 * place.
 */
#include "engine/scene/project.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/scene/json_limits.h"
#include "engine/scene/scene_loader.h"

namespace sl {

namespace {

using json = nlohmann::json;

// At most a few dozen characters of a value for a message.
std::string shortText(const json& v) {
  // Arrays and objects are only named, so a large one is never printed; the replace handler keeps
  // invalid UTF-8 from throwing while an error message is being built.
  std::string text;
  if (v.is_structured())
    text = v.is_array() ? "an array" : "an object";
  else
    text = v.dump(-1, ' ', false, json::error_handler_t::replace);
  // Counted in bytes: 61 or more are cut to 57 plus "...", which makes 60.
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

// "0".."31" exactly; -1 for anything else ("5abc", "+3", " 7").
int layerNumber(const std::string& k) {
  if (k.empty() || k.size() > 2) return -1;
  int n = 0;
  for (char c : k) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  // "07" is refused, since "7" and "07" would otherwise be two keys for the same layer.
  if (k.size() == 2 && k[0] == '0') return -1;
  return n <= 31 ? n : -1;
}

}  // namespace

void loadProject(Engine& engine, const std::string& relativePath) {
  std::ifstream in(engine.assetPath(relativePath));
  if (!in) throw ContentError(relativePath + ": cannot open the file");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  if (std::string deep = jsonNestingProblem(text); !deep.empty())
    throw ContentError(relativePath + ": invalid JSON: " + deep);
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    // Syntax errors, and numbers out of range ("1e99999") alike.
    throw ContentError(relativePath + ": invalid JSON: " + e.what());
  }
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
    throw ContentError(relativePath + ": expected {\"scenes\": [names], \"layers\": {number: name}}");
  std::vector<std::string> scenes;
  for (auto& s : doc["scenes"]) {
    if (!s.is_string())
      throw ContentError(relativePath + ": field \"scenes\": expected scene names, found " + shortText(s));
    scenes.push_back(s.get<std::string>());
  }
  engine.setBuildList(std::move(scenes));
  if (doc.contains("layers")) {
    if (!doc["layers"].is_object()) throw ContentError(relativePath + ": field \"layers\": expected an object");
    for (auto& [k, v] : doc["layers"].items()) {
      int n = layerNumber(k);
      if (n < 0 || !v.is_string())
        throw ContentError(relativePath + ": field \"layers\": expected \"0\"..\"31\" mapped to a name, found " +
                           shortText(json(k)) + ": " + shortText(v));
      engine.setLayerName(n, v.get<std::string>());
    }
  }
}

}  // namespace sl
