/*
 * Finds registered types, fields and operations by name, and uses those lookups to create
 * components and to run the calls bound to an event. The registry owns each TypeInfo through a
 * unique_ptr and never removes one, so the returned pointers stay valid as more types are added. A
 * failed lookup gives nullptr, which makes Event::invoke skip that call and go on with the next.
 */
#include "engine/scene/registry.h"

#include "engine/core/log.h"

namespace sl {

const char* fieldKindName(FieldKind k) {
  switch (k) {
    case FieldKind::Bool: return "a boolean";
    case FieldKind::Int: return "an integer";
    case FieldKind::Float: return "a number";
    case FieldKind::String: return "a string";
    case FieldKind::Vec3: return "a 3-vector [x, y, z]";
    case FieldKind::Color: return "a colour [r, g, b] or [r, g, b, a]";
    case FieldKind::ObjectRef: return "an object path";
    case FieldKind::ComponentRef: return "an object path to a component";
    case FieldKind::TemplateRef: return "a template file path";
    case FieldKind::AssetRef: return "an asset file path";
    case FieldKind::Event: return "a list of calls";
  }
  // The switch has no default, so a compiler can warn about a kind added without a text.
  return "a value";
}

const FieldInfo* TypeInfo::field(const std::string& n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::op(const std::string& n) const {
  for (auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

ComponentRegistry& ComponentRegistry::global() {
  // Built on first use, so registration does not depend on the order in which static objects are
  // initialised.
  static ComponentRegistry r;
  return r;
}

const TypeInfo* ComponentRegistry::find(const std::string& name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

const TypeInfo* ComponentRegistry::typeOf(const Component* c) const {
  if (!c) return nullptr;
  // The component's own name is tried first because byType_ keeps only the last registration when
  // one class is registered under two names.
  if (!c->typeName().empty())
    if (auto* t = find(c->typeName())) return t;
  auto it = byType_.find(typeid(*c).name());
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::names() const {
  std::vector<std::string> r;
  for (auto& [k, v] : types_) r.push_back(k);
  return r;
}

Component* addComponentByName(Object& o, const std::string& typeName) {
  const TypeInfo* t = ComponentRegistry::global().find(typeName);
  if (!t) return nullptr;
  return o.addComponent(t->create(), t->name);
}

void Event::invoke(const OpArg& value) const {
  // Copy: a call may change the scene (and this event's owner) under us.
  auto calls_ = calls;
  for (const EventCall& call : calls_) {
    Object* target = call.target.get();
    if (!target) continue;
    const TypeInfo* t = ComponentRegistry::global().find(call.component);
    if (!t) continue;
    const OpInfo* op = t->op(call.op);
    if (!op) continue;
    for (auto& c : target->components()) {
      if (!t->isInstance(c.get())) continue;
      // A fixed argument wins over the raised value. The operation converts what it gets: an int
      // operation raised with 0.5f receives 0.
      op->call(c.get(), std::holds_alternative<std::monostate>(call.arg) ? value : call.arg);
      // Only the first match is called, and leaving here avoids iterating a component list that
      // the call may have changed.
      break;
    }
  }
}

}  // namespace sl
