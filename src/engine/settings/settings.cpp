#include "engine/settings/settings.h"

#include <sqlite3.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"

namespace sl {

namespace fs = std::filesystem;

std::int32_t Settings::getInt(const std::string& key, std::int32_t fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
  return fallback;
}

float Settings::getFloat(const std::string& key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return fallback;
}

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return fallback;
}

void Settings::put(const std::string& key, Value v) {
  values_[key] = v;
  store(key, v);
}

namespace {

class MemorySettings : public Settings {
 protected:
  void store(const std::string&, const Value&) override {}
};

// One row per key; each write is its own committed transaction, so a killed process keeps
// every write that returned.
class SqliteSettings : public Settings {
 public:
  ~SqliteSettings() override {
    if (upsert_) sqlite3_finalize(upsert_);
    if (db_) sqlite3_close(db_);
  }

  // Returns nullptr (with a message) when the file is not a usable store.
  static std::unique_ptr<SqliteSettings> tryOpen(const std::string& file, std::string& why) {
    auto s = std::unique_ptr<SqliteSettings>(new SqliteSettings());
    if (sqlite3_open_v2(file.c_str(), &s->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      why = s->db_ ? sqlite3_errmsg(s->db_) : "cannot open";
      return nullptr;
    }
    sqlite3_busy_timeout(s->db_, 2000);
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);";
    char* err = nullptr;
    if (sqlite3_exec(s->db_, setup, nullptr, nullptr, &err) != SQLITE_OK) {
      why = err ? err : "setup failed";
      sqlite3_free(err);
      return nullptr;
    }
    if (!s->readAll(why)) return nullptr;
    if (sqlite3_prepare_v2(s->db_, "INSERT OR REPLACE INTO settings(key, type, value) VALUES(?, ?, ?)", -1, &s->upsert_,
                           nullptr) != SQLITE_OK) {
      why = sqlite3_errmsg(s->db_);
      return nullptr;
    }
    return s;
  }

  bool persistent() const override { return !failed_; }

 protected:
  void store(const std::string& key, const Value& v) override {
    if (failed_) return;
    sqlite3_reset(upsert_);
    sqlite3_bind_text(upsert_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(upsert_, 2, static_cast<int>(v.index()));
    if (auto* i = std::get_if<std::int32_t>(&v))
      sqlite3_bind_int(upsert_, 3, *i);
    else if (auto* f = std::get_if<float>(&v))
      sqlite3_bind_double(upsert_, 3, static_cast<double>(*f));
    else {
      auto& s = std::get<std::string>(v);
      sqlite3_bind_text(upsert_, 3, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(upsert_) != SQLITE_DONE) {
      // Keep playing from memory; say so once.
      log::error(std::string("settings store: write failed, continuing in memory: ") + sqlite3_errmsg(db_));
      failed_ = true;
    }
  }

 private:
  SqliteSettings() = default;
  bool readAll(std::string& why) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &st, nullptr) != SQLITE_OK) {
      why = sqlite3_errmsg(db_);
      return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      int type = sqlite3_column_int(st, 1);
      if (!k) continue;
      if (type == 0)
        values_[k] = static_cast<std::int32_t>(sqlite3_column_int(st, 2));
      else if (type == 1)
        values_[k] = static_cast<float>(sqlite3_column_double(st, 2));
      else {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        values_[k] = std::string(t ? t : "");
      }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
      why = sqlite3_errmsg(db_);
      return false;
    }
    return true;
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  bool failed_ = false;
};

std::string timestamp() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

std::unique_ptr<Settings> Settings::inMemory() { return std::make_unique<MemorySettings>(); }

std::string Settings::defaultDataDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/stuntline";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/stuntline";
  return "stuntline-data";
}

std::unique_ptr<Settings> Settings::open(const std::string& dataDir) {
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  const std::string file = (fs::path(dataDir) / "settings.db").string();
  std::string why;
  if (auto s = SqliteSettings::tryOpen(file, why)) return s;

  // Unwritable folder: nothing to move aside, play on in memory.
  bool writable = !ec && ::access(dataDir.c_str(), W_OK) == 0;
  if (!writable) {
    log::error("settings store: data folder " + dataDir + " is not writable (" + why +
               "); settings will not be kept this session");
    return inMemory();
  }
  // A corrupt or foreign file: keep it aside for inspection, start afresh.
  const std::string aside = file + ".corrupt-" + timestamp();
  fs::rename(file, aside, ec);
  for (const char* suffix : {"-wal", "-shm"}) fs::remove(file + suffix, ec);
  log::error("settings store: " + file + " is unreadable (" + why + "); kept aside as " + aside +
             ", starting with defaults");
  if (auto s = SqliteSettings::tryOpen(file, why)) return s;
  log::error("settings store: cannot create " + file + " (" + why + "); settings will not be kept this session");
  return inMemory();
}

}  // namespace sl
