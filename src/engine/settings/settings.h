#pragma once
// The persistent key-value store: 32-bit ints, 32-bit floats and strings by key.
// Every read names a fallback; a write is visible at once and on disk when it returns.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace sl {

class Settings {
 public:
  using Value = std::variant<std::int32_t, float, std::string>;

  // A store that keeps nothing after the process ends.
  static std::unique_ptr<Settings> inMemory();
  // The store file settings.db in dataDir. A file SQLite calls damaged (not a database, a
  // failed integrity check, a write that reports corruption) is moved aside as
  // settings.db.corrupt-<ms> and a fresh store starts with whatever could still be read.
  // Any other trouble (full disk, read-only, locked, permission) leaves the file and its log
  // untouched and plays on in memory for this run, with the keys that could be read.
  static std::unique_ptr<Settings> open(const std::string& dataDir);
  // $XDG_DATA_HOME/stuntline, or ~/.local/share/stuntline.
  static std::string defaultDataDir();

  virtual ~Settings() = default;

  std::int32_t getInt(const std::string& key, std::int32_t fallback = 0) const;
  float getFloat(const std::string& key, float fallback = 0.0f) const;
  std::string getString(const std::string& key, const std::string& fallback = "") const;
  bool hasKey(const std::string& key) const { return values_.count(key) != 0; }

  void setInt(const std::string& key, std::int32_t v) { put(key, v); }
  void setFloat(const std::string& key, float v) { put(key, v); }
  void setString(const std::string& key, const std::string& v) { put(key, v); }

  const std::map<std::string, Value>& all() const { return values_; }
  // True when values reach the disk (false for the in-memory fallback).
  virtual bool persistent() const { return false; }
  // End-of-frame hook; writes are already durable, so this only reports trouble once.
  virtual void endFrame() {}

 protected:
  virtual void store(const std::string& key, const Value& v) = 0;
  std::map<std::string, Value> values_;

 private:
  void put(const std::string& key, Value v);
};

}  // namespace sl
