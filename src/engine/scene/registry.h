#pragma once
// One registration list per component type: its file name, fields and callable operations.
// The scene loader creates components by type name and sets fields through this table;
// the dumper reads them back the same way.
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/scene/field_types.h"

namespace sl {

enum class FieldKind { Bool, Int, Float, String, Vec3, Color, ObjectRef, ComponentRef, TemplateRef, AssetRef, Event };
const char* fieldKindName(FieldKind k);

// What the loader needs to set a component reference of a given target type.
struct ComponentRefOps {
  std::function<std::string()> targetType;              // for messages (resolved late)
  std::function<Component*(Object*)> find;              // first matching component on an object
  std::function<void(void* field, Component*)> assign;  // scalar Ref<U>
  std::function<Component*(void* field)> read;
  std::function<void(void* vec, std::size_t n)> resize;  // std::vector<Ref<U>>
  std::function<void(void* vec, std::size_t i, Component*)> assignAt;
  std::function<std::size_t(void* vec)> size;
  std::function<Component*(void* vec, std::size_t i)> readAt;
};

struct FieldInfo {
  std::string name;
  FieldKind kind;
  bool isArray = false;
  std::function<void*(Component*)> access;  // address of the member
  std::shared_ptr<ComponentRefOps> refOps;  // ComponentRef only
};

enum class OpParam { None, Int, Float, Bool };

struct OpInfo {
  std::string name;
  OpParam param = OpParam::None;
  std::function<void(Component*, const OpArg&)> call;
};

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::function<bool(const Component*)> isInstance;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  const FieldInfo* field(const std::string& n) const;
  const OpInfo* op(const std::string& n) const;
};

namespace detail {
template <class M>
struct FieldTraits;
template <>
struct FieldTraits<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
};
template <>
struct FieldTraits<int> {
  static constexpr FieldKind kind = FieldKind::Int;
};
template <>
struct FieldTraits<float> {
  static constexpr FieldKind kind = FieldKind::Float;
};
template <>
struct FieldTraits<std::string> {
  static constexpr FieldKind kind = FieldKind::String;
};
template <>
struct FieldTraits<Vec3> {
  static constexpr FieldKind kind = FieldKind::Vec3;
};
template <>
struct FieldTraits<Color> {
  static constexpr FieldKind kind = FieldKind::Color;
};
template <>
struct FieldTraits<Ref<Object>> {
  static constexpr FieldKind kind = FieldKind::ObjectRef;
};
template <>
struct FieldTraits<TemplateRef> {
  static constexpr FieldKind kind = FieldKind::TemplateRef;
};
template <>
struct FieldTraits<AssetRef> {
  static constexpr FieldKind kind = FieldKind::AssetRef;
};
template <>
struct FieldTraits<Event> {
  static constexpr FieldKind kind = FieldKind::Event;
};

template <class U>
std::shared_ptr<ComponentRefOps> makeRefOps(std::function<std::string()> typeName) {
  auto ops = std::make_shared<ComponentRefOps>();
  ops->targetType = std::move(typeName);
  ops->find = [](Object* o) -> Component* {
    for (auto& c : o->components())
      if (dynamic_cast<U*>(c.get())) return c.get();
    return nullptr;
  };
  ops->assign = [](void* f, Component* c) { *static_cast<Ref<U>*>(f) = c ? c->refAs<U>() : Ref<U>(); };
  ops->read = [](void* f) -> Component* { return static_cast<Ref<U>*>(f)->get(); };
  ops->resize = [](void* v, std::size_t n) { static_cast<std::vector<Ref<U>>*>(v)->resize(n); };
  ops->assignAt = [](void* v, std::size_t i, Component* c) {
    (*static_cast<std::vector<Ref<U>>*>(v))[i] = c ? c->refAs<U>() : Ref<U>();
  };
  ops->size = [](void* v) { return static_cast<std::vector<Ref<U>>*>(v)->size(); };
  ops->readAt = [](void* v, std::size_t i) -> Component* { return (*static_cast<std::vector<Ref<U>>*>(v))[i].get(); };
  return ops;
}

template <class M>
struct IsRef : std::false_type {};
template <class U>
struct IsRef<Ref<U>> : std::true_type {
  using target = U;
};
template <class M>
struct IsVector : std::false_type {};
template <class E>
struct IsVector<std::vector<E>> : std::true_type {
  using element = E;
};
}  // namespace detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M>
  TypeBuilder& field(const std::string& name, M T::*member) {
    FieldInfo f;
    f.name = name;
    f.access = [member](Component* c) -> void* { return &(static_cast<T*>(c)->*member); };
    describe<M>(f);
    info_.fields.push_back(std::move(f));
    return *this;
  }

  TypeBuilder& op(const std::string& name, void (T::*fn)()) {
    info_.ops.push_back({name, OpParam::None, [fn](Component* c, const OpArg&) { (static_cast<T*>(c)->*fn)(); }});
    return *this;
  }
  TypeBuilder& op(const std::string& name, void (T::*fn)(int)) {
    info_.ops.push_back({name, OpParam::Int, [fn](Component* c, const OpArg& a) {
                           (static_cast<T*>(c)->*fn)(std::holds_alternative<int>(a) ? std::get<int>(a) : 0);
                         }});
    return *this;
  }
  TypeBuilder& op(const std::string& name, void (T::*fn)(float)) {
    info_.ops.push_back({name, OpParam::Float, [fn](Component* c, const OpArg& a) {
                           float v = std::holds_alternative<float>(a) ? std::get<float>(a)
                                     : std::holds_alternative<int>(a) ? static_cast<float>(std::get<int>(a))
                                                                      : 0.0f;
                           (static_cast<T*>(c)->*fn)(v);
                         }});
    return *this;
  }
  TypeBuilder& op(const std::string& name, void (T::*fn)(bool)) {
    info_.ops.push_back({name, OpParam::Bool, [fn](Component* c, const OpArg& a) {
                           (static_cast<T*>(c)->*fn)(std::holds_alternative<bool>(a) && std::get<bool>(a));
                         }});
    return *this;
  }

 private:
  template <class M>
  void describe(FieldInfo& f) {
    if constexpr (detail::IsVector<M>::value) {
      f.isArray = true;
      describeScalar<typename detail::IsVector<M>::element>(f);
    } else {
      describeScalar<M>(f);
    }
  }
  template <class E>
  void describeScalar(FieldInfo& f) {
    if constexpr (detail::IsRef<E>::value && !std::is_same_v<E, Ref<Object>>) {
      using U = typename detail::IsRef<E>::target;
      static_assert(std::is_base_of_v<Component, U>, "references must be to objects or components");
      f.kind = FieldKind::ComponentRef;
      f.refOps = detail::makeRefOps<U>(&componentTypeLabel<U>);
    } else {
      f.kind = detail::FieldTraits<E>::kind;
    }
  }
  template <class U>
  static std::string componentTypeLabel();
  TypeInfo& info_;
};

class ComponentRegistry {
 public:
  static ComponentRegistry& global();

  // Registering the same type under the same name again changes nothing (the lists may run
  // once per test binary and once more from a fixture); another type under a taken name is
  // a programmer error and throws.
  template <class T>
  bool add(const std::string& name, void (*describe)(TypeBuilder<T>&)) {
    if (auto it = types_.find(name); it != types_.end()) {
      if (byType_.count(typeid(T).name()) && byType_.at(typeid(T).name()) == it->second.get()) return false;
      throw std::logic_error("component type name \"" + name + "\" is registered twice");
    }
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->create = [] { return std::unique_ptr<Component>(new T()); };
    info->isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    TypeBuilder<T> b(*info);
    describe(b);
    byType_[typeid(T).name()] = info.get();
    types_[name] = std::move(info);
    return true;
  }
  const TypeInfo* find(const std::string& name) const;
  // The registered type of a live component (most derived registration).
  const TypeInfo* typeOf(const Component* c) const;
  template <class U>
  const std::string* nameOf() const {
    auto it = byType_.find(typeid(U).name());
    return it == byType_.end() ? nullptr : &it->second->name;
  }
  std::vector<std::string> names() const;

 private:
  std::map<std::string, std::unique_ptr<TypeInfo>> types_;
  std::map<std::string, TypeInfo*> byType_;
};

template <class T>
template <class U>
std::string TypeBuilder<T>::componentTypeLabel() {
  // Asked only when a message needs it, once every type has registered.
  if (auto* n = ComponentRegistry::global().nameOf<U>()) return *n;
  return "component";
}

// Creates a component by registered type name and attaches it (creation and enabling run
// at once on an active object). Returns nullptr for an unknown type.
Component* addComponentByName(Object& o, const std::string& typeName);

}  // namespace sl

#define SL_CONCAT_INNER(a, b) a##b
#define SL_CONCAT(a, b) SL_CONCAT_INNER(a, b)

// In the component's .cpp, in its namespace:
//   SL_REGISTER_COMPONENT(MyType) { reg.field("speed", &MyType::speed); }
// defines slRegister_MyType(ComponentRegistry&), which adds the type and its description.
// Nothing runs until a registration list calls it: add one line to the list of the layer,
//   SL_ADD_COMPONENT(registry, MyType);
// in src/engine/engine_components.cpp or src/game/game_components.cpp (see docs/conventions.md).
#define SL_REGISTER_COMPONENT(Type) SL_REGISTER_COMPONENT_AS(Type, #Type)
// The same under a scene-file name that differs from the class name.
#define SL_REGISTER_COMPONENT_AS(Type, name)                               \
  static void SL_CONCAT(slDescribe_, Type)(::sl::TypeBuilder<Type> & reg); \
  void SL_CONCAT(slRegister_, Type)(::sl::ComponentRegistry & registry) {  \
    registry.add<Type>(name, &SL_CONCAT(slDescribe_, Type));               \
  }                                                                        \
  static void SL_CONCAT(slDescribe_, Type)([[maybe_unused]] ::sl::TypeBuilder<Type> & reg)

// One entry of a registration list, inside a function in the namespace of the type: the
// block-scope declaration names the slRegister_ function that SL_REGISTER_COMPONENT defined.
#define SL_ADD_COMPONENT(registry, Type)                         \
  do {                                                           \
    void SL_CONCAT(slRegister_, Type)(::sl::ComponentRegistry&); \
    SL_CONCAT(slRegister_, Type)(registry);                      \
  } while (false)
