#include "engine/net/flat_json.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/scene/json_limits.h"

namespace sl {

FlatJsonResult parseFlatJsonObject(const std::string& text) {
  FlatJsonResult r;
  // No JSON text holds a raw NUL (inside a string it must be escaped), and the parser takes one
  // for the end of its input: "{...}" NUL junk would pass as the object alone.
  if (auto nul = text.find('\0'); nul != std::string::npos) {
    r.error = "a NUL byte at offset " + std::to_string(nul);
    return r;
  }
  // A flat object needs one level; refuse deep nesting before the parser builds it.
  if (std::string deep = jsonNestingProblem(text, 8); !deep.empty()) {
    r.error = deep;
    return r;
  }
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // Syntax errors, and numbers out of range ("1e99999") alike.
    r.error = e.what();
    return r;
  }
  if (!doc.is_object()) {
    r.error = std::string("expected a JSON object, found ") + doc.type_name();
    return r;
  }
  FlatObject out;
  for (auto& [k, v] : doc.items()) {
    if (v.is_boolean())
      out[k] = v.get<bool>();
    else if (v.is_number())
      out[k] = v.get<double>();
    else if (v.is_string())
      out[k] = v.get<std::string>();
    else {
      std::string name = k.size() > 60 ? k.substr(0, 57) + "..." : k;
      r.error = "\"" + name + "\": expected a boolean, number or string, found " + v.type_name();
      return r;
    }
  }
  r.values = std::move(out);
  return r;
}

FlatJsonResult readFlatJsonFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {std::nullopt, path + ": cannot be read"};
  std::ostringstream ss;
  ss << in.rdbuf();
  FlatJsonResult r = parseFlatJsonObject(ss.str());
  // An absent values marks failure, so only then is there a message to prefix.
  if (!r.values) r.error = path + ": " + r.error;
  return r;
}

}  // namespace sl
