#pragma once
// The persistent key-value store: 32-bit ints, 32-bit floats and strings by key.
// Every read names a fallback; a write is visible at once and on disk when it returns.
#include <cstdint>
#include <functional>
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

  // Counters: a read-modify-write in one transaction against the stored value, not this
  // store's copy, so two games on one data folder both keep what they add. `change` gets the
  // stored int (fallback when absent or of another type) and returns the one to keep; it may
  // run more than once. Returns the value kept, which later reads see at once.
  std::int32_t updateInt(const std::string& key, std::int32_t fallback,
                         const std::function<std::int32_t(std::int32_t)>& change);
  // Adds delta to the stored int (fallback when absent), stopping at the int limits.
  std::int32_t addInt(const std::string& key, std::int32_t delta, std::int32_t fallback = 0);
  static std::int32_t saturatingAdd(std::int32_t a, std::int32_t b);

  const std::map<std::string, Value>& all() const { return values_; }
  // True when values reach the disk (false for the in-memory fallback).
  virtual bool persistent() const { return false; }
  // End-of-frame hook; writes are already durable, so this only reports trouble once.
  virtual void endFrame() {}

  // Empty while progress reaches the disk. Once it cannot (full disk, read-only folder or
  // file, locked, no permission), a short reason a player can read; it stays for the run.
  const std::string& saveTrouble() const { return trouble_; }

 protected:
  virtual void store(const std::string& key, const Value& v) = 0;
  // The stored form of updateInt; the in-memory store changes its own copy.
  virtual std::int32_t update(const std::string& key, std::int32_t fallback,
                              const std::function<std::int32_t(std::int32_t)>& change);
  void setTrouble(std::string why) {
    if (trouble_.empty()) trouble_ = std::move(why);
  }
  std::map<std::string, Value> values_;
  std::string trouble_;

 private:
  void put(const std::string& key, Value v);
};

}  // namespace sl
