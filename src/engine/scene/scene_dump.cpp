/*
 * Writes the live scene as indented JSON, walking from the engine's roots down through the
 * children. Objects land in one flat list, so the hierarchy shows only in their paths. Component
 * fields are read through the registry: access gives a member's address as void*, and the field's
 * kind picks the C++ type to cast it back to, so the two must agree. The ordered JSON type keeps
 * keys in the order they are added here.
 */
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"

namespace sl {

using json = nlohmann::ordered_json;

namespace {

json vec(const Vec3& v) { return json::array({v.x, v.y, v.z}); }

json argJson(const OpArg& a) {
  if (auto* i = std::get_if<int>(&a)) return *i;
  if (auto* f = std::get_if<float>(&a)) return *f;
  if (auto* b = std::get_if<bool>(&a)) return *b;
  // JSON null stands for no fixed argument, the case where the call takes the raiser's value.
  return nullptr;
}

json objectRef(const Object* o) { return o ? json(o->path()) : json(nullptr); }

template <class E, class F>
json arrayOf(void* field, F f) {
  // Starts as an array, because a default json value is null and an empty vector would print as
  // that instead of [].
  json a = json::array();
  for (auto& e : *static_cast<std::vector<E>*>(field)) a.push_back(f(e));
  return a;
}

json fieldValue(const FieldInfo& f, Component* c) {
  void* p = f.access(c);
  auto one = [&](auto& v) -> json {
    using V = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<V, Vec3>)
      return vec(v);
    else if constexpr (std::is_same_v<V, Color>)
      return json::array({v.r, v.g, v.b, v.a});
    else if constexpr (std::is_same_v<V, Ref<Object>>)
      return objectRef(v.get());
    else if constexpr (std::is_same_v<V, TemplateRef> || std::is_same_v<V, AssetRef>)
      return v.path;
    else if constexpr (std::is_same_v<V, Event>) {
      json a = json::array();
      for (auto& call : v.calls)
        a.push_back({{"target", objectRef(call.target.get())},
                     {"component", call.component},
                     {"op", call.op},
                     {"arg", argJson(call.arg)}});
      return a;
    } else
      return v;
  };
  // The tag only carries a type and its value is ignored: for a Float field, p is cast to
  // std::vector<float>* if isArray is set, else to float*.
  auto dispatch = [&](auto tag) -> json {
    using V = decltype(tag);
    if (f.isArray) return arrayOf<V>(p, [&](auto& e) { return one(e); });
    return one(*static_cast<V*>(p));
  };
  switch (f.kind) {
    // Handled apart because std::vector<bool> yields temporary proxies, which the auto& in arrayOf
    // cannot bind to.
    case FieldKind::Bool: {
      if (f.isArray) {
        json a = json::array();
        for (bool b : *static_cast<std::vector<bool>*>(p)) a.push_back(b);
        return a;
      }
      return *static_cast<bool*>(p);
    }
    case FieldKind::Int: return dispatch(int{});
    case FieldKind::Float: return dispatch(float{});
    case FieldKind::String: return dispatch(std::string{});
    case FieldKind::Vec3: return dispatch(Vec3{});
    case FieldKind::Color: return dispatch(Color{});
    case FieldKind::ObjectRef: return dispatch(Ref<Object>{});
    case FieldKind::TemplateRef: return dispatch(TemplateRef{});
    case FieldKind::AssetRef: return dispatch(AssetRef{});
    case FieldKind::Event: return dispatch(Event{});
    // The target type of the reference is known only to the functions made at registration, so
    // reading goes through refOps. The output is the path of the object that holds the component,
    // or null for an empty reference.
    case FieldKind::ComponentRef: {
      auto name = [](Component* t) { return t ? json(t->object().path()) : json(nullptr); };
      if (!f.isArray) return name(f.refOps->read(p));
      json a = json::array();
      for (std::size_t i = 0; i < f.refOps->size(p); ++i) a.push_back(name(f.refOps->readAt(p, i)));
      return a;
    }
  }
  return nullptr;
}

void dumpObject(const Object* o, json& out) {
  json j;
  j["path"] = o->path();
  j["active"] = o->activeSelf();
  j["activeInHierarchy"] = o->activeInHierarchy();
  j["tag"] = o->tag;
  j["layer"] = o->layer();
  j["position"] = vec(o->transform().position());
  j["euler"] = vec(o->transform().eulerAngles());
  json comps = json::array();
  for (auto& c : o->components()) {
    json cj;
    const TypeInfo* t = ComponentRegistry::global().typeOf(c.get());
    cj["type"] = t ? t->name : std::string("(unregistered)");
    cj["enabled"] = c->enabled();
    // Stays an empty object for an unregistered type, so "fields" is present in each entry.
    json fields = json::object();
    if (t)
      for (auto& f : t->fields) fields[f.name] = fieldValue(f, c.get());
    cj["fields"] = fields;
    comps.push_back(cj);
  }
  j["components"] = comps;
  out.push_back(j);
  // Runs after the object itself is added, so a parent precedes its children: roots A and C with B
  // under A come out as A, B, C.
  for (const Object* ch : o->transform().children()) dumpObject(ch, out);
}

}  // namespace

std::string dumpScene(const Engine& engine) {
  json objects = json::array();
  for (const Object* r : engine.roots()) dumpObject(r, objects);
  json doc;
  doc["scene"] = engine.activeSceneName();
  doc["frames"] = engine.time().frameCount;
  doc["time"] = engine.time().time;
  doc["objects"] = objects;
  // JSON has no NaN or infinity, so the library prints such floats as null.
  return doc.dump(2);
}

}  // namespace sl
