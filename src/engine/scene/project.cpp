#include "engine/scene/project.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/scene/scene_loader.h"

namespace sl {

void loadProject(Engine& engine, const std::string& relativePath) {
  using json = nlohmann::json;
  std::ifstream in(engine.assetPath(relativePath));
  if (!in) throw ContentError(relativePath + ": cannot open the file");
  json doc;
  try {
    doc = json::parse(in);
  } catch (const json::parse_error& e) {
    throw ContentError(relativePath + ": invalid JSON: " + e.what());
  }
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
    throw ContentError(relativePath + ": expected {\"scenes\": [names], \"layers\": {number: name}}");
  std::vector<std::string> scenes;
  for (auto& s : doc["scenes"]) {
    if (!s.is_string())
      throw ContentError(relativePath + ": field \"scenes\": expected scene names, found " + s.dump());
    scenes.push_back(s.get<std::string>());
  }
  engine.setBuildList(std::move(scenes));
  if (doc.contains("layers")) {
    if (!doc["layers"].is_object()) throw ContentError(relativePath + ": field \"layers\": expected an object");
    for (auto& [k, v] : doc["layers"].items()) {
      int n = -1;
      try {
        n = std::stoi(k);
      } catch (...) {
      }
      if (n < 0 || n > 31 || !v.is_string())
        throw ContentError(relativePath + ": field \"layers\": expected \"0\"..\"31\" mapped to a name, found \"" + k +
                           "\": " + v.dump());
      engine.setLayerName(n, v.get<std::string>());
    }
  }
}

}  // namespace sl
