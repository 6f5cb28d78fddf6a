#pragma once
// Field types that scene files can set beyond plain numbers, strings, vectors and colours.
#include <string>
#include <variant>
#include <vector>

#include "engine/core/ref.h"

namespace sl {

class Object;
class Component;

// A template file under assets/ ("templates/bike_0.json"), checked to exist at load.
struct TemplateRef {
  std::string path;
  bool empty() const { return path.empty(); }
};

// Any other asset file under assets/ (sounds, pictures, meshes, fonts), checked to exist.
struct AssetRef {
  std::string path;
  bool empty() const { return path.empty(); }
};

// The argument of a bound operation: none, or one int, float or bool.
using OpArg = std::variant<std::monostate, int, float, bool>;

// One operation bound by name from a scene file ("on click: call play(2) on Menu").
struct EventCall {
  Ref<Object> target;
  std::string component;  // registered type name
  std::string op;         // registered operation name
  OpArg arg;              // fixed argument; monostate passes the raiser's value, if any
};

// A list of bound calls that a widget raises (click, press, value changed...).
struct Event {
  std::vector<EventCall> calls;
  void invoke() const { invoke(std::monostate{}); }
  // Raises with a value (a slider's new value); calls with a fixed argument keep theirs.
  void invoke(const OpArg& value) const;
  bool empty() const { return calls.empty(); }
};

}  // namespace sl
