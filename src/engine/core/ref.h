#pragma once
// Non-owning handles to objects and components. A handle reads as none once its target is
// destroyed, so gameplay code can always ask "does this still exist".
#include <memory>

namespace sl {

// Each object and component owns one token; handles watch it.
using LifeToken = std::shared_ptr<const int>;
using LifeWatch = std::weak_ptr<const int>;

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target, const LifeToken& token) : ptr_(target), watch_(token) {}
  template <class U>
  Ref(const Ref<U>& o) : ptr_(o.ptr_), watch_(o.watch_) {}

  T* get() const { return (ptr_ && !watch_.expired()) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { *this = Ref(); }

 private:
  template <class U>
  friend class Ref;
  T* ptr_ = nullptr;
  LifeWatch watch_;
};

}  // namespace sl
