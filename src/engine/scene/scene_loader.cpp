/*
 * Turns JSON scene and template files into live objects, with each error naming the file, object
 * and field. A build makes all objects of one file first, staged so that nothing wakes, then sets
 * component fields, then runs the fields-applied hooks; the public entry points unstage and
 * activate the result afterwards, or destroy what was built when a step throws. Templates nest as
 * inner builds that hand their paths and objects to the outer one. Inactive template instances in
 * a scene may stay placeholders, which expand fills later, and release empties them again for
 * another round.
 */
#include "engine/scene/scene_loader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/scene/json_limits.h"
#include "engine/scene/registry.h"

namespace sl {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// Parsed template files by full path. The documents are shared and const, so one build can still
// be reading a document when clearCache drops the map's own pointer to it.
std::map<std::string, std::shared_ptr<const json>>& templateCache() {
  static std::map<std::string, std::shared_ptr<const json>> cache;
  return cache;
}

// Templates inside templates deeper than this are refused (a cycle is named before that).
constexpr std::size_t kMaxTemplateDepth = 32;

// A short, bounded rendering of a value: the first few dozen characters, never the whole of a
// huge or deeply nested value.
void sketch(const json& v, std::string& out, std::size_t limit, int depth) {
  // The limit is tested before each value, not inside it, so the text can run past the limit by
  // one string or a few brackets. The caller has to cut the result to its final length.
  if (out.size() > limit) return;
  switch (v.type()) {
    case json::value_t::array:
    case json::value_t::object: {
      bool isArray = v.is_array();
      out += isArray ? '[' : '{';
      if (depth >= 4 && !v.empty()) {
        out += "...";
      } else {
        bool first = true;
        for (auto it = v.begin(); it != v.end() && out.size() <= limit; ++it) {
          if (!first) out += ',';
          first = false;
          if (!isArray) {
            // The key goes through sketch as a JSON string, which gives it quotes and escapes and
            // holds it to the same length limit as a value.
            sketch(json(it.key()), out, limit, depth + 1);
            out += ':';
          }
          sketch(*it, out, limit, depth + 1);
        }
      }
      out += isArray ? ']' : '}';
      return;
    }
    case json::value_t::string: {
      const auto& str = v.get_ref<const std::string&>();
      std::string head = str.size() > limit ? str.substr(0, limit) : str;
      // The cut at limit bytes can split a UTF-8 sequence, and dump throws on invalid UTF-8 by
      // default. The replace handler keeps a bad string from hiding the error that is being
      // reported.
      out += json(head).dump(-1, ' ', false, json::error_handler_t::replace);
      return;
    }
    default: out += v.dump(); return;
  }
}

// Gives the "found ..." half of an error message, such as: an integer 40, or: a string "fast". A
// text over 60 characters keeps its first 57 and gets three dots, so it ends at exactly 60.
std::string describe(const json& v) {
  std::string kind;
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: kind = "a boolean"; break;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: kind = "an integer"; break;
    case json::value_t::number_float: kind = "a number"; break;
    case json::value_t::string: kind = "a string"; break;
    case json::value_t::array: kind = "an array"; break;
    case json::value_t::object: kind = "an object"; break;
    default: kind = "a value"; break;
  }
  std::string text;
  sketch(v, text, 60, 0);
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return kind + " " + text;
}

std::shared_ptr<const json> readJsonFile(const std::string& fullPath, const std::string& shownPath) {
  std::ifstream in(fullPath);
  if (!in) throw ContentError(shownPath + ": cannot open the file");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  // The nesting test has to come before the parse: a document that passes it can be walked, copied
  // and printed by recursive code without running out of stack.
  if (std::string deep = jsonNestingProblem(text); !deep.empty())
    throw ContentError(shownPath + ": invalid JSON: " + deep);
  try {
    return std::make_shared<const json>(json::parse(text));
  } catch (const json::exception& e) {
    // Syntax errors, and numbers out of range ("1e99999") alike.
    std::string what = e.what();
    // The library puts its exception name and number in square brackets before the text. Only what
    // follows the first "] " is shown, or the whole message when there is no such mark.
    auto pos = what.find("] ");
    throw ContentError(shownPath + ": invalid JSON: " + (pos == std::string::npos ? what : what.substr(pos + 2)));
  }
}

// Integers that fit an int, numbers that fit a float: anything else is bad content, not a
// value to wrap around or turn into infinity.
bool fitsInt(const json& v) {
  // Non-negative literals parse as unsigned, and is_number_integer is true for them too, so this
  // test has to come first: a value above the int64 range would wrap in the signed branch below.
  // 2147483647 passes, 2147483648 does not, and 3.0 is a float and fails at the end.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX);
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    return i >= INT32_MIN && i <= INT32_MAX;
  }
  return false;
}

bool fitsFloat(const json& v) {
  if (!v.is_number()) return false;
  // The comparison is made in double, before any narrowing. 1e39 is finite as a double but beyond
  // FLT_MAX, so it is refused here instead of becoming infinity in a float.
  double d = v.get<double>();
  return std::isfinite(d) && std::fabs(d) <= static_cast<double>(FLT_MAX);
}

}  // namespace

// One pass over one file: objects first, then fields (so references can point anywhere in
// the file), then the fields-applied hooks.
class SceneBuild {
 public:
  // chain: the template files being built around this one, outermost first (cycle check).
  SceneBuild(Engine& engine, std::string file, std::vector<std::string> chain = {})
      : engine_(engine), file_(std::move(file)), chain_(std::move(chain)) {}

  // into: an existing object (a placeholder) that takes the place of the root being built.
  Object* object(const json& j, Object* parent, const std::string& parentPath, Object* into = nullptr) {
    // The name is read leniently before the checks so that their messages can already show a path.
    // With parent path "garage" and name "bike" the path is "garage/bike"; a root's path is its
    // name alone.
    std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    if (!j.is_object()) fail(path.empty() ? "(root)" : path, "", "an object", j);
    if (!j.contains("name")) fail(parentPath.empty() ? "(root)" : parentPath + "/?", "name", "a string", json());
    if (!j["name"].is_string()) fail(parentPath + "/?", "name", "a string", j["name"]);

    Object* o;
    if (j.contains("template")) {
      // Only a build with lazy_ set defers, and inner template builds leave it off, so a
      // template's nested instances are built in full. A slot that is being filled (into) must be
      // built now as well.
      if (lazy_ && !into && deferrable(j)) return placeholder(j, parent, path);
      o = templateInstance(j, parent, path, into);
    } else if (into) {
      // The slot is not added to built_: it belongs to the scene, and a failed build must destroy
      // only what it made, not the object it was filling.
      o = into;
      byPath_.emplace(path, o);
    } else {
      o = engine_.newObject(name, parent, true);
      // When siblings share a name, emplace keeps the first one, so a reference by path leads to
      // the earliest of them in file order.
      byPath_.emplace(path, o);
      built_.push_back(o);
    }
    keys(j, o, parent, path);
    return o;
  }

  // The instance's own values over its template's, and what it adds.
  void keys(const json& j, Object* o, Object* parent, const std::string& path) {
    for (auto& [key, v] : j.items()) {
      if (key == "name" || key == "template") continue;
      if (key == "tag") {
        if (!v.is_string()) fail(path, key, "a string", v);
        o->tag = v.get<std::string>();
      } else if (key == "layer") {
        // fitsInt guards the get<int> calls, so a huge number cannot wrap into the range 0..31. A
        // string is looked up as a layer name, where a negative result means that the name is
        // unknown.
        if (fitsInt(v) && v.get<int>() >= 0 && v.get<int>() < 32) {
          o->setLayer(v.get<int>());
        } else if (v.is_string() && engine_.layerNumber(v.get<std::string>()) >= 0) {
          o->setLayer(engine_.layerNumber(v.get<std::string>()));
        } else {
          fail(path, key, "a layer number 0..31 or a layer name from assets/project.json", v);
        }
      } else if (key == "active") {
        if (!v.is_boolean()) fail(path, key, "a boolean", v);
        // The member is written directly, not through setActive, because the object is still
        // staged; activation is left to the end of the load, when the fields are set.
        o->active_ = v.get<bool>();
      } else if (key == "keepAcrossLoads") {
        if (!v.is_boolean()) fail(path, key, "a boolean", v);
        if (v.get<bool>()) {
          if (parent) fail(path, key, "false (only root objects outlive scene loads)", v);
          o->keep_ = true;
        }
      } else if (key == "position") {
        o->transform().setLocalPosition(vec3(v, path, key));
      } else if (key == "rotation") {
        o->transform().setLocalRotation(Quat::euler(vec3(v, path, key)));
      } else if (key == "scale") {
        o->transform().setLocalScale(vec3(v, path, key));
      } else if (key == "components") {
        if (!v.is_array()) fail(path, key, "an array of components", v);
        // The component is attached now but its fields wait in pending_. For a template instance
        // these are additions: the template's own components have already received their fields in
        // the inner build.
        for (const json& c : v) component(c, o, path);
      } else if (key == "children") {
        if (!v.is_array()) fail(path, key, "an array of objects", v);
        for (const json& c : v) object(c, o, path);
      } else {
        fail(path, key,
             "one of name, tag, layer, active, position, rotation, scale, keepAcrossLoads, template, components, "
             "children",
             json("unknown key \"" + key + "\""));
      }
    }
  }

  void applyFields() {
    // setField can build a placeholder while this loop runs. That work goes through a separate
    // SceneBuild with its own pending list, so pending_ does not grow here and the loop's
    // references stay valid.
    for (auto& p : pending_) {
      for (auto& [key, v] : p.doc->items()) {
        if (key == "type" || key == "enabled") continue;
        const FieldInfo* f = p.type->field(key);
        if (!f) fail(p.path, p.type->name + "." + key, "a field of " + p.type->name, json("unknown field"));
        setField(*f, p.component, v, p.path, p.type->name + "." + key);
      }
    }
  }

  void fieldsApplied() {
    // This is a second pass, not part of applyFields, so that a component's hook finds the fields
    // of the file's other components set too, whatever their order in the file.
    for (auto& p : pending_) {
      try {
        p.component->onFieldsApplied();
      } catch (const ContentError& e) {
        // A component's own check of its values names the field; the file and object go first.
        throw ContentError(file_ + ": object \"" + p.path + "\", " + e.what());
      }
    }
  }

  // The loader's objects become live; activation is the caller's.
  void unstage() {
    // Objects of nested templates are covered as well, since their builds append to this list. A
    // slot filled by expand is not in it; expand gives that one back its earlier staged state.
    for (Object* o : built_) o->staged_ = false;
  }

  const std::vector<Object*>& built() const { return built_; }
  static void discard(Engine& engine, const std::vector<Object*>& built);
  // Builds a placeholder's template into it; on failure the placeholder is left as it was.
  static std::unique_ptr<SceneBuild> expand(Engine& engine, Object& slot);
  // Snapshots the slot's current values into its lazy record, so it must run after the scene's
  // keys are applied. expand compares against this snapshot and release returns to it.
  static void remember(Object& slot);
  std::map<std::string, Object*>& byPath() { return byPath_; }

 private:
  // A component whose fields are still to be set. doc points into the parsed file, so that
  // document has to outlive the build's last applyFields call.
  struct PendingComponent {
    Component* component;
    const TypeInfo* type;
    const json* doc;
    std::string path;
  };

  // A reference into a placeholder of this file: the instance is built now, inactive.
  bool buildPlaceholderAbove(const std::string& path);

  // A full message reads like: levels/a.json: object "bike/wheel", field "Wheel.radius": expected
  // a number, found a string "big". Callers pass a null value for something absent, and a short
  // string such as "unknown field" where no value would explain the problem. It does not return,
  // so code after a failed check can rely on what was checked.
  [[noreturn]] void fail(const std::string& objPath, const std::string& field, const std::string& expected,
                         const json& found) const {
    std::string msg = file_ + ": object \"" + objPath + "\"";
    if (!field.empty()) msg += ", field \"" + field + "\"";
    msg += ": expected " + expected + ", found " + describe(found);
    throw ContentError(msg);
  }

  Vec3 vec3(const json& v, const std::string& path, const std::string& field) const {
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
      fail(path, field, "a 3-vector [x, y, z]", v);
    for (const json& e : v)
      if (!fitsFloat(e)) fail(path, field, "a 3-vector of numbers within the float range", v);
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  }

  std::string templatePath(const json& j, const std::string& path) const {
    if (!j["template"].is_string()) fail(path, "template", "a template file path", j["template"]);
    std::string tpl = j["template"].get<std::string>();
    // The search is for two dots anywhere, so a name such as "a..b.json" is refused too. An empty
    // path passes this line and fails the regular-file test below.
    if (tpl.find("..") != std::string::npos || (!tpl.empty() && tpl.front() == '/'))
      fail(path, "template", "a template file path inside assets/", j["template"]);
    if (!fs::is_regular_file(engine_.assetPath(tpl)))
      fail(path, "template", "an existing template file under assets/", j["template"]);
    return tpl;
  }

  // Inactive, and only the instance's own name, place, tag and layer: nothing that the
  // template's content would have to be there for.
  static bool deferrable(const json& j) {
    // "active" has to be present and false. A key outside the list, such as "components" or
    // "children", makes the instance build at once, so a new object key that needs nothing from
    // the template must be added here to keep such instances lazy.
    if (!j.contains("active") || !j["active"].is_boolean() || j["active"].get<bool>()) return false;
    for (auto& [key, v] : j.items())
      if (key != "name" && key != "template" && key != "active" && key != "tag" && key != "layer" &&
          key != "position" && key != "rotation" && key != "scale" && key != "keepAcrossLoads")
        return false;
    return true;
  }

  Object* placeholder(const json& j, Object* parent, const std::string& path) {
    std::string tpl = templatePath(j, path);
    Object* o = engine_.newObject(j["name"].get<std::string>(), parent, true);
    byPath_.emplace(path, o);
    built_.push_back(o);
    keys(j, o, parent, path);
    auto lazy = std::make_shared<LazyInstance>();
    lazy->file = tpl;
    // These flags tell a value the scene file states from one that is merely a default. A stated
    // value beats the template root's even if it equals the default, for example a position of [0,
    // 0, 0].
    lazy->setTag = j.contains("tag");
    lazy->setLayer = j.contains("layer");
    lazy->setPosition = j.contains("position");
    lazy->setRotation = j.contains("rotation");
    lazy->setScale = j.contains("scale");
    o->lazy_ = std::move(lazy);
    remember(*o);
    placeholders_.emplace(path, o);
    return o;
  }

  Object* templateInstance(const json& j, Object* parent, const std::string& path, Object* into) {
    std::string tpl = templatePath(j, path);
    std::string full = engine_.assetPath(tpl);
    std::vector<std::string> chain = chain_;
    // The normal form makes "./bike.json" and "bike.json" one key, so two spellings of a file
    // cannot slip past the cycle check.
    std::string key = fs::path(tpl).lexically_normal().string();
    if (std::find(chain.begin(), chain.end(), key) != chain.end()) {
      std::string cycle;
      // The message starts at the first use of the repeated file: with a chain of a, b, c and b
      // coming again, it reads "b -> c -> b" and leaves a out.
      for (auto it = std::find(chain.begin(), chain.end(), key); it != chain.end(); ++it) cycle += *it + " -> ";
      throw ContentError(file_ + ": object \"" + path + "\", field \"template\": template cycle: " + cycle + key);
    }
    if (chain.size() >= kMaxTemplateDepth)
      throw ContentError(file_ + ": object \"" + path + "\", field \"template\": templates nested deeper than " +
                         std::to_string(kMaxTemplateDepth) + " levels");
    chain.push_back(key);
    SceneBuild inner(engine_, tpl, std::move(chain));
    Object* root;
    try {
      // The inner build applies its own fields and hooks before it returns. The instance's keys
      // are applied by the caller after that, which is why they win over the template's values.
      root = inner.buildTemplateRoot(full, parent, into);
    } catch (...) {
      // What the inner file built goes with the rest when the load is discarded.
      for (Object* o : inner.built()) built_.push_back(o);
      throw;
    }
    root->name = j["name"].get<std::string>();
    // The template's own paths, re-rooted at this instance.
    for (auto& [p, obj] : inner.byPath()) {
      // The template's root name is replaced by the instance's path. For an instance at
      // "garage/player", the template path "bike/wheel/hub" becomes "garage/player/wheel/hub", and
      // "bike" alone becomes "garage/player".
      auto slash = p.find('/');
      byPath_.emplace(slash == std::string::npos ? path : path + p.substr(slash), obj);
    }
    for (Object* o : inner.built()) built_.push_back(o);
    return root;
  }

 public:
  Object* buildTemplateRoot(const std::string& fullPath, Object* parent, Object* into = nullptr) {
    auto& cache = templateCache();
    auto it = uncached_ ? cache.end() : cache.find(fullPath);
    std::shared_ptr<const json> doc;
    if (it != cache.end()) {
      doc = it->second;
    } else {
      doc = readJsonFile(fullPath, file_);
      if (!uncached_) cache[fullPath] = doc;
    }
    const json& d = *doc;
    if (!d.is_object() || !d.contains("objects") || !d["objects"].is_array() || d["objects"].size() != 1)
      throw ContentError(file_ + ": expected {\"objects\": [one root object]} for a template");
    // pending_ holds pointers into this document. The build keeps its own share because an
    // uncached document has no other owner, and a cached one loses the cache's share when
    // clearCache runs.
    keepAlive_ = doc;
    // The parent path is empty even under a parent, so references inside a template start at the
    // template root's own name and do not depend on where the instance is placed.
    Object* root = object(d["objects"][0], parent, "", into);
    applyFields();
    fieldsApplied();
    return root;
  }

 private:
  void component(const json& c, Object* o, const std::string& path) {
    if (!c.is_object()) fail(path, "components", "a component object {\"type\": ...}", c);
    if (!c.contains("type") || !c["type"].is_string())
      fail(path, "components", "a component with a \"type\" string", c.contains("type") ? c["type"] : json());
    std::string type = c["type"].get<std::string>();
    const TypeInfo* t = ComponentRegistry::global().find(type);
    if (!t) fail(path, "components", "a registered component type", json(type));
    Component* comp = o->addComponent(t->create(), t->name);
    if (c.contains("enabled")) {
      if (!c["enabled"].is_boolean()) fail(path, type + ".enabled", "a boolean", c["enabled"]);
      comp->enabled_ = c["enabled"].get<bool>();
    }
    pending_.push_back({comp, t, &c, path});
  }

  Object* resolve(const json& v, const std::string& path, const std::string& field) {
    // A null is a valid way to write "no object" and gives an empty reference. eventCall refuses
    // it separately, since a call needs a target.
    if (v.is_null()) return nullptr;
    if (!v.is_string()) fail(path, field, "an object path", v);
    auto it = byPath_.find(v.get<std::string>());
    // A path below a placeholder is unknown until its template is built, so the lookup is repeated
    // after building it. A path that names the placeholder itself is found by the first lookup and
    // builds nothing.
    if (it == byPath_.end() && buildPlaceholderAbove(v.get<std::string>())) it = byPath_.find(v.get<std::string>());
    if (it == byPath_.end())
      fail(path, field, "a path to an object in this file", json("dangling reference " + v.dump()));
    return it->second;
  }

  Component* resolveComponent(const FieldInfo& f, const json& v, const std::string& path, const std::string& field) {
    Object* o = resolve(v, path, field);
    if (!o) return nullptr;
    Component* c = f.refOps->find(o);
    if (!c)
      fail(path, field, "an object with a " + f.refOps->targetType(), json("object " + v.dump() + " without one"));
    return c;
  }

  std::string assetPath(const json& v, const std::string& path, const std::string& field, const char* what) const {
    if (!v.is_string()) fail(path, field, what, v);
    std::string rel = v.get<std::string>();
    // An empty path means that no asset is set and passes without touching the disk; the file
    // check applies to the other paths.
    if (rel.empty()) return rel;
    if (rel.find("..") != std::string::npos || rel.front() == '/') fail(path, field, "a path inside assets/", v);
    if (!fs::is_regular_file(engine_.assetPath(rel)))
      fail(path, field, std::string(what) + " that exists under assets/", v);
    return rel;
  }

  // The type of the result matters, not just its value: a call made later picks its argument by
  // the variant's alternative. An argument written as 2 for a float operation is therefore stored
  // as the float 2.0.
  OpArg opArg(const json& v, OpParam p, const std::string& path, const std::string& field) const {
    switch (p) {
      case OpParam::None: fail(path, field, "no argument (the operation takes none)", v);
      case OpParam::Int:
        if (!fitsInt(v)) fail(path, field, "an integer argument", v);
        return v.get<int>();
      case OpParam::Float:
        if (!fitsFloat(v)) fail(path, field, "a number argument", v);
        return v.get<float>();
      case OpParam::Bool:
        if (!v.is_boolean()) fail(path, field, "a boolean argument", v);
        return v.get<bool>();
    }
    return {};
  }

  EventCall eventCall(const json& v, const std::string& path, const std::string& field) {
    if (!v.is_object() || !v.contains("target") || !v.contains("component") || !v.contains("op"))
      fail(path, field, "a call {\"target\", \"component\", \"op\"[, \"arg\"]}", v);
    EventCall call;
    Object* t = resolve(v["target"], path, field + ".target");
    if (!t) fail(path, field + ".target", "an object path", v["target"]);
    call.target = t->ref();
    if (!v["component"].is_string()) fail(path, field + ".component", "a component type name", v["component"]);
    call.component = v["component"].get<std::string>();
    const TypeInfo* type = ComponentRegistry::global().find(call.component);
    if (!type) fail(path, field + ".component", "a registered component type", v["component"]);
    if (!v["op"].is_string()) fail(path, field + ".op", "an operation name", v["op"]);
    call.op = v["op"].get<std::string>();
    const OpInfo* op = type->op(call.op);
    if (!op) fail(path, field + ".op", "an operation of " + call.component, v["op"]);
    // Without "arg" the argument stays monostate, which lets the value of whatever raises the
    // event through. Writing "arg": null is not the same: it is checked against the parameter type
    // and refused.
    if (v.contains("arg")) call.arg = opArg(v["arg"], op->param, path, field + ".arg");
    return call;
  }

  // The file's list replaces the component's default contents and is not appended to them. Each
  // element is converted under its own name, such as "Menu.labels[2]", so an error points at the
  // entry.
  template <class E, class F>
  void setArray(const json& v, void* field, const std::string& path, const std::string& name, F convert) const {
    if (!v.is_array()) fail(path, name, "an array", v);
    auto* vec = static_cast<std::vector<E>*>(field);
    vec->clear();
    for (std::size_t i = 0; i < v.size(); ++i) vec->push_back(convert(v[i], name + "[" + std::to_string(i) + "]"));
  }

  void setField(const FieldInfo& f, Component* c, const json& v, const std::string& path, const std::string& name) {
    // access gives the member's address without its type. The casts below are right only while
    // each FieldKind stands for the same C++ type here as in the FieldTraits of the registry.
    void* field = f.access(c);
    auto asBool = [&](const json& x, const std::string& n) {
      if (!x.is_boolean()) fail(path, n, "a boolean", x);
      return x.get<bool>();
    };
    auto asInt = [&](const json& x, const std::string& n) {
      if (!x.is_number_integer()) fail(path, n, "an integer", x);
      if (!fitsInt(x)) fail(path, n, "an integer from -2147483648 to 2147483647", x);
      return x.get<int>();
    };
    auto asFloat = [&](const json& x, const std::string& n) {
      if (!x.is_number()) fail(path, n, "a number", x);
      if (!fitsFloat(x)) fail(path, n, "a number within the float range", x);
      return x.get<float>();
    };
    auto asString = [&](const json& x, const std::string& n) {
      if (!x.is_string()) fail(path, n, "a string", x);
      return x.get<std::string>();
    };
    auto asVec = [&](const json& x, const std::string& n) { return vec3(x, path, n); };
    auto asColor = [&](const json& x, const std::string& n) {
      if (!x.is_array() || (x.size() != 3 && x.size() != 4)) fail(path, n, "a colour [r, g, b] or [r, g, b, a]", x);
      for (auto& e : x)
        if (!fitsFloat(e)) fail(path, n, "a colour [r, g, b] or [r, g, b, a]", x);
      // With three numbers the alpha is 1, fully opaque.
      return Color{x[0].get<float>(), x[1].get<float>(), x[2].get<float>(), x.size() == 4 ? x[3].get<float>() : 1.0f};
    };
    auto asObject = [&](const json& x, const std::string& n) {
      Object* o = resolve(x, path, n);
      return o ? o->ref() : Ref<Object>();
    };
    auto asTemplate = [&](const json& x, const std::string& n) {
      return TemplateRef{assetPath(x, path, n, "a template file path")};
    };
    auto asAsset = [&](const json& x, const std::string& n) {
      return AssetRef{assetPath(x, path, n, "an asset file path")};
    };
    auto asEvent = [&](const json& x, const std::string& n) {
      if (!x.is_array()) fail(path, n, "a list of calls", x);
      Event e;
      for (std::size_t i = 0; i < x.size(); ++i)
        e.calls.push_back(eventCall(x[i], path, n + "[" + std::to_string(i) + "]"));
      return e;
    };

    // The target type is known only to the functions in refOps, so this code cannot cast the field
    // itself. The vector is sized first because assignAt writes to an existing element, and a null
    // entry leaves an empty reference in its place.
    if (f.kind == FieldKind::ComponentRef) {
      if (f.isArray) {
        if (!v.is_array()) fail(path, name, "an array of object paths", v);
        f.refOps->resize(field, v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
          f.refOps->assignAt(field, i, resolveComponent(f, v[i], path, name + "[" + std::to_string(i) + "]"));
      } else {
        f.refOps->assign(field, resolveComponent(f, v, path, name));
      }
      return;
    }
// Expands to one complete case: the array form goes through setArray, the single form assigns
// straight to the member. Both use the same converter, so an element obeys the same rules as a
// lone value.
#define SL_SET(KIND, TYPE, CONV)                  \
  case FieldKind::KIND:                           \
    if (f.isArray)                                \
      setArray<TYPE>(v, field, path, name, CONV); \
    else                                          \
      *static_cast<TYPE*>(field) = CONV(v, name); \
    return;
    switch (f.kind) {
      case FieldKind::Bool:
        // std::vector<bool> is not a plain array of bools.
        if (f.isArray) {
          if (!v.is_array()) fail(path, name, "an array", v);
          auto* vec = static_cast<std::vector<bool>*>(field);
          vec->clear();
          for (std::size_t i = 0; i < v.size(); ++i) vec->push_back(asBool(v[i], name + "[" + std::to_string(i) + "]"));
        } else {
          *static_cast<bool*>(field) = asBool(v, name);
        }
        return;
        SL_SET(Int, int, asInt)
        SL_SET(Float, float, asFloat)
        SL_SET(String, std::string, asString)
        SL_SET(Vec3, Vec3, asVec)
        SL_SET(Color, Color, asColor)
        SL_SET(ObjectRef, Ref<Object>, asObject)
        SL_SET(TemplateRef, TemplateRef, asTemplate)
        SL_SET(AssetRef, AssetRef, asAsset)
        SL_SET(Event, Event, asEvent)
      case FieldKind::ComponentRef: return;
    }
#undef SL_SET
  }

  Engine& engine_;
  std::string file_;
  std::vector<std::string> chain_;
  std::map<std::string, Object*> byPath_;
  std::map<std::string, Object*> placeholders_;  // by path, not built yet
  std::vector<PendingComponent> pending_;
  // Objects that this build and its inner builds made, kept for unstage on success and for discard
  // on failure.
  std::vector<Object*> built_;
  std::shared_ptr<const json> keepAlive_;

 public:
  bool lazy_ = false;      // inactive template instances become placeholders (scene files)
  bool uncached_ = false;  // the file is read afresh (files outside assets/)
};

void SceneBuild::remember(Object& slot) {
  LazyInstance& l = *slot.lazy_;
  // The starts of the two ranges are kept in the record, so each later expand of this slot numbers
  // from the same place, also after a release.
  l.seqBase = slot.engine_->reserveSeqRange().next;
  l.objectSeqBase = slot.engine_->reserveObjectSeqRange().next;
  l.tag = slot.tag;
  l.layer = slot.layer_;
  l.position = slot.transform_.localPosition();
  l.rotation = slot.transform_.localRotation();
  l.scale = slot.transform_.localScale();
}

namespace {
// Compares exactly, component by component, because the question is whether the value was touched
// at all. A tolerance would lose small changes.
bool same(const Quat& a, const Quat& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
}  // namespace

// The returned build's objects are still staged. The caller must either call unstage on it or add
// its built list to a build that will do so.
std::unique_ptr<SceneBuild> SceneBuild::expand(Engine& engine, Object& slot) {
  LazyInstance& lazy = *slot.lazy_;
  const std::string key = lazy.external ? lazy.file : fs::path(lazy.file).lexically_normal().string();
  auto b = std::make_unique<SceneBuild>(engine, lazy.file, std::vector<std::string>{key});
  b->uncached_ = lazy.external;
  // What the slot is now: its scene file's values and whatever the game changed since.
  Transform& t = slot.transform_;
  // The template root's keys are written straight onto the slot, so its values are saved first.
  // The name is at risk too: when the template's root is itself a template instance,
  // templateInstance renames the slot.
  const std::string name = slot.name, tag = slot.tag;
  const int layer = slot.layer_;
  const bool active = slot.active_, keep = slot.keep_, staged = slot.staged_;
  const Vec3 position = t.localPosition(), scale = t.localScale();
  const Quat rotation = t.localRotation();
  // These two counts mark where the new components and the new objects begin, for the clean-up on
  // failure and for the reordering at the end.
  const std::size_t ownComponents = slot.components_.size();
  const std::size_t firstNew = engine.objects_.size();
  slot.staged_ = true;  // nothing wakes while it is half-built
  Engine::SeqRange range{lazy.seqBase, lazy.seqBase + Engine::kSeqRange};
  Engine::SeqRange objectRange{lazy.objectSeqBase, lazy.objectSeqBase + Engine::kSeqRange};
  Engine::SeqRange* outer = engine.seqRange_;
  Engine::SeqRange* outerObjects = engine.objectSeqRange_;
  engine.seqRange_ = lazy.seqBase ? &range : nullptr;
  engine.objectSeqRange_ = lazy.objectSeqBase ? &objectRange : nullptr;
  try {
    b->buildTemplateRoot(lazy.external ? lazy.file : engine.assetPath(lazy.file), t.parent(), &slot);
    // The engine points at ranges on this stack frame during the build, so the previous pointers
    // must be put back on both ways out.
    engine.seqRange_ = outer;
    engine.objectSeqRange_ = outerObjects;
  } catch (...) {
    engine.seqRange_ = outer;
    engine.objectSeqRange_ = outerObjects;
    // The slot survives a failure, so its new components are removed one by one from the recorded
    // count on; the new child objects go through discard.
    for (std::size_t i = ownComponents; i < slot.components_.size(); ++i)
      engine.scheduleDestroy(slot.components_[i].get());
    discard(engine, b->built());
    slot.name = name;
    slot.tag = tag;
    slot.layer_ = layer;
    slot.active_ = active;
    slot.keep_ = keep;
    slot.staged_ = staged;
    t.setLocalPosition(position);
    t.setLocalRotation(rotation);
    t.setLocalScale(scale);
    throw;
  }
  // The template's root has its own values; the slot's win where its file set them or the game
  // changed them (a bike put on its spawn point before it is activated).
  slot.name = name;
  slot.active_ = active;
  slot.keep_ = keep;
  slot.staged_ = staged;
  // A value of the slot wins if its file set it or if it differs from the snapshot. A slot
  // remembered at (0, 0, 0) and since moved to (5, 0, 2) stays there; one left at (0, 0, 0) with
  // no position in its file takes the template root's.
  if (lazy.setTag || tag != lazy.tag) slot.tag = tag;
  if (lazy.setLayer || layer != lazy.layer) slot.layer_ = layer;
  if (lazy.setPosition || !(position == lazy.position)) t.setLocalPosition(position);
  if (lazy.setRotation || !same(rotation, lazy.rotation)) t.setLocalRotation(rotation);
  if (lazy.setScale || !(scale == lazy.scale)) t.setLocalScale(scale);
  // The new objects follow their root in the engine's list, as if the scene had built them.
  auto& objects = engine.objects_;
  auto at = std::find_if(objects.begin(), objects.begin() + static_cast<std::ptrdiff_t>(firstNew),
                         [&](const std::unique_ptr<Object>& o) { return o.get() == &slot; });
  if (at != objects.begin() + static_cast<std::ptrdiff_t>(firstNew)) {
    // With the list A, slot, B and new objects n1, n2 at the end, the rotation gives A, slot, n1,
    // n2, B. The order within each group is kept.
    std::rotate(at + 1, objects.begin() + static_cast<std::ptrdiff_t>(firstNew), objects.end());
    engine.objectsReordered();
  }
  lazy.built = true;
  return b;
}

bool SceneBuild::buildPlaceholderAbove(const std::string& path) {
  // Walks up from the parent: for "garage/bike/wheel/hub" it tries "garage/bike/wheel", then
  // "garage/bike", then "garage". True means that a placeholder was built, not that the path now
  // exists, so the caller looks again.
  for (auto slash = path.rfind('/'); slash != std::string::npos; slash = path.rfind('/', slash - 1)) {
    auto it = placeholders_.find(path.substr(0, slash));
    if (it != placeholders_.end()) {
      // The path is copied because the erase destroys the map's key. Erasing before the build also
      // means that a later lookup cannot build the same slot again.
      const std::string at = it->first;
      Object* slot = it->second;
      placeholders_.erase(it);
      auto inner = expand(engine_, *slot);
      for (auto& [p, obj] : inner->byPath()) {
        auto s = p.find('/');
        if (s != std::string::npos) byPath_.emplace(at + p.substr(s), obj);
      }
      for (Object* o : inner->built()) built_.push_back(o);
      return true;
    }
    // A slash at position 0 has nothing before it. Without this exit, slash - 1 would wrap to the
    // largest value and the search would find the same slash forever.
    if (slash == 0) break;
  }
  return false;
}

// Objects built by a failed load must not linger half-made.
void SceneBuild::discard(Engine& engine, const std::vector<Object*>& built) {
  for (Object* o : built) {
    o->staged_ = false;
    engine.scheduleDestroy(o);
  }
  engine.flushDestroyed();
}

void SceneLoader::clearCache() { templateCache().clear(); }

void SceneLoader::loadScene(const std::string& relativePath) {
  auto doc = readJsonFile(engine_.assetPath(relativePath), relativePath);
  if (!doc->is_object() || !doc->contains("objects") || !(*doc)["objects"].is_array())
    throw ContentError(relativePath + ": expected {\"objects\": [...]} at the top level");
  SceneBuild b(engine_, relativePath);
  // Set only for scene files. The document held in doc stays alive to the end of this function,
  // which the build's pending fields depend on.
  b.lazy_ = true;
  std::vector<Object*> roots;
  try {
    for (const json& o : (*doc)["objects"]) roots.push_back(b.object(o, nullptr, ""));
    b.applyFields();
    b.fieldsApplied();
  } catch (...) {
    SceneBuild::discard(engine_, b.built());
    throw;
  }
  b.unstage();
  // Activation waits until the whole scene is built and unstaged. The state is tested per root at
  // its turn, since activating an earlier root can run code that switches off or destroys a later
  // one.
  for (Object* r : roots)
    if (r->activeInHierarchy() && !r->destroyed()) engine_.activateTree(r);
}

Object* SceneLoader::instantiate(const std::string& relativePath, const Vec3& position, const Quat& rotation,
                                 Object* parent) {
  // The chain starts with the file itself, so a template that contains itself is reported as a
  // cycle at its first repetition.
  SceneBuild b(engine_, relativePath, {fs::path(relativePath).lexically_normal().string()});
  Object* root;
  try {
    root = b.buildTemplateRoot(engine_.assetPath(relativePath), parent);
  } catch (...) {
    SceneBuild::discard(engine_, b.built());
    throw;
  }
  // The placement replaces the root's own position and rotation while it is still staged, so code
  // that runs on activation already sees the final place. The scale stays as the template has it.
  root->transform().setPosition(position);
  root->transform().setRotation(rotation);
  b.unstage();
  if (root->activeInHierarchy()) engine_.activateTree(root);
  return root;
}

void SceneLoader::realize(Object& slot) {
  if (!slot.placeholder()) return;
  // Only the new objects need unstaging here, as the slot has its own staged state back. An object
  // that is not a placeholder is left alone, so repeated calls do no harm.
  SceneBuild::expand(engine_, slot)->unstage();
}

void SceneLoader::release(Object& slot) {
  if (!slot.lazy_ || !slot.lazy_->built) return;
  slot.setActive(false);
  // A copy of the list, so that destroying the children cannot disturb the loop over it.
  const std::vector<Object*> children = slot.transform().children();
  for (Object* c : children) engine_.scheduleDestroy(c);
  for (auto& c : slot.components_) engine_.scheduleDestroy(c.get());
  LazyInstance& l = *slot.lazy_;
  // The slot returns to its remembered values, not to those it had when released, so a moved bike
  // goes back to its first place. The name is kept, the slot stays inactive, and clearing built
  // lets it be expanded again.
  slot.tag = l.tag;
  slot.layer_ = l.layer;
  slot.transform_.setLocalPosition(l.position);
  slot.transform_.setLocalRotation(l.rotation);
  slot.transform_.setLocalScale(l.scale);
  l.built = false;
}

void SceneLoader::defer(Object& slot, const std::string& file) {
  // An absolute path marks a file outside assets/, which expand reads afresh each time instead of
  // taking it from the cache. Relative paths have to stay inside assets/.
  const bool external = fs::path(file).is_absolute();
  if (external) {
    if (!fs::is_regular_file(file)) throw ContentError(file + ": cannot open the file");
  } else if (file.empty() || file.find("..") != std::string::npos || !fs::is_regular_file(engine_.assetPath(file))) {
    throw ContentError(file + ": expected a template file under assets/");
  }
  // Content is allowed only on a slot that already has a lazy record, because release can clear
  // what a template put there; content of any other origin would end up mixed with the new
  // template's.
  const bool holdsContent = slot.transform().childCount() > 0 || slot.getComponent<Component>() != nullptr;
  if (!slot.lazy_ && holdsContent)
    throw std::logic_error("only an empty object or a lazy instance can take a template: " + slot.path());
  const bool active = slot.activeSelf();
  // The old content must go before lazy_ is replaced, since release reads its values from the old
  // record.
  if (slot.lazy_ && slot.lazy_->built) release(slot);
  slot.setActive(false);
  auto lazy = std::make_shared<LazyInstance>();
  lazy->external = external;
  lazy->file = file;
  slot.lazy_ = std::move(lazy);
  // The set flags of the new record are all off, so the template root's values apply except where
  // the slot is changed after this snapshot. An active slot is switched back on only once the
  // record is complete.
  SceneBuild::remember(slot);
  if (active) slot.setActive(true);
}

}  // namespace sl
