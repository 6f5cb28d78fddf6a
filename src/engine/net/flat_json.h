#pragma once
// Reads a JSON document that is one object of named scalar values ({"ShowAdsAndroid": false}),
// as remote-configuration answers and build-settings files are. Nested values are rejected
// so that callers never see a type they did not expect.
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace sl {

using FlatValue = std::variant<bool, double, std::string>;
using FlatObject = std::map<std::string, FlatValue>;

struct FlatJsonResult {
  std::optional<FlatObject> values;  // none on error
  std::string error;                 // what was wrong, with the position when the parser gives one
};

FlatJsonResult parseFlatJsonObject(const std::string& text);
// Reads a file; a missing or unreadable file is an error too.
FlatJsonResult readFlatJsonFile(const std::string& path);

}  // namespace sl
