#include "engine/settings/settings.h"

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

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

std::int32_t Settings::saturatingAdd(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = std::int64_t{a} + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(sum);
}

std::int32_t Settings::updateInt(const std::string& key, std::int32_t fallback,
                                 const std::function<std::int32_t(std::int32_t)>& change) {
  return update(key, fallback, change);
}

std::int32_t Settings::addInt(const std::string& key, std::int32_t delta, std::int32_t fallback) {
  return update(key, fallback, [delta](std::int32_t v) { return saturatingAdd(v, delta); });
}

std::int32_t Settings::update(const std::string& key, std::int32_t fallback,
                              const std::function<std::int32_t(std::int32_t)>& change) {
  auto it = values_.find(key);
  const bool had = it != values_.end() && std::holds_alternative<std::int32_t>(it->second);
  const std::int32_t before = had ? std::get<std::int32_t>(it->second) : fallback;
  const std::int32_t kept = change(before);
  if (!had || kept != before) put(key, kept);
  return kept;
}

namespace {

using Values = std::map<std::string, Settings::Value>;

class MemorySettings : public Settings {
 public:
  MemorySettings() = default;
  // The stand-in for a store that could not be opened for writing: why, for the player.
  MemorySettings(Values v, std::string trouble) {
    values_ = std::move(v);
    setTrouble(std::move(trouble));
  }

 protected:
  void store(const std::string&, const Value&) override {}
};

// Only these mean the bytes of the file are bad. Everything else (full disk, read-only,
// locked, permission, I/O) says nothing about the file, which must then stay as it is.
bool isCorruption(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// What the player is told when progress stops reaching the disk.
std::string troubleFor(int rc) {
  switch (rc & 0xff) {
    case SQLITE_FULL: return "The disk is full.";
    case SQLITE_READONLY: return "The data folder or its progress file is read-only.";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "Another program holds the progress file locked.";
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN: return "The data folder cannot be written.";
    case SQLITE_IOERR: return "The disk refused to write (full or failing).";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "The progress file is damaged and a fresh one cannot be made.";
    default: return "The progress file cannot be written.";
  }
}

std::string timestamp() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Reads every row it can; returns SQLITE_DONE, or the code of the error that stopped it.
int readRows(sqlite3* db, Values& out, std::string& why) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    why = sqlite3_errmsg(db);
    return sqlite3_extended_errcode(db);
  }
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    int type = sqlite3_column_int(st, 1);
    if (!k) continue;
    if (type == 0)
      out[k] = static_cast<std::int32_t>(sqlite3_column_int(st, 2));
    else if (type == 1)
      out[k] = static_cast<float>(sqlite3_column_double(st, 2));
    else {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      out[k] = std::string(t ? t : "");
    }
  }
  if (rc != SQLITE_DONE) {
    why = sqlite3_errmsg(db);
    rc = sqlite3_extended_errcode(db);
  }
  sqlite3_finalize(st);
  return rc;
}

// What can still be read from a file this process may not write: nothing is changed on disk
// (a read-only connection never checkpoints or deletes the write-ahead log).
Values readOnlyCopy(const std::string& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return {};
  // Then with a read-only shared-memory index: on a full disk the index cannot grow, but the
  // log can still be read into memory. '%', '?' and '#' would end a URI's file name.
  std::string uri = "file:";
  for (char c : file) {
    if (c == '%' || c == '?' || c == '#') {
      static const char* hex = "0123456789ABCDEF";
      uri += '%';
      uri += hex[(static_cast<unsigned char>(c) >> 4) & 15];
      uri += hex[static_cast<unsigned char>(c) & 15];
    } else {
      uri += c;
    }
  }
  std::vector<std::string> names = {file, uri + "?readonly_shm=1"};
  // With no pending log the main file is the whole store: read it as it stands (a folder that
  // cannot take the log or its index still shows the player's progress).
  std::error_code sizeEc;
  auto walSize = fs::file_size(file + "-wal", sizeEc);
  if (sizeEc || walSize == 0) names.push_back(uri + "?immutable=1");
  for (const std::string& name : names) {
    Values v;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    std::string why;
    if (rc == SQLITE_OK) {
      sqlite3_busy_timeout(db, 200);
      rc = readRows(db, v, why);
    }
    sqlite3_close(db);
    if (rc == SQLITE_DONE) return v;
  }
  return {};
}

// Every row that still reads from a damaged file, in key-row order; a damaged stretch of the
// table is stepped over (jumping ahead, then narrowing down to the first row that reads).
Values salvage(const std::string& file) {
  Values out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return out;
  }
  // Lets a file shorter than its header says be read at all (the missing pages fail alone).
  sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT rowid, key, type, value FROM settings WHERE rowid >= ? ORDER BY rowid", -1, &st,
                         nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return out;
  }
  // SQLITE_ROW when a scan from rowid `from` starts on a readable row, SQLITE_DONE past the end.
  auto probe = [&](sqlite3_int64 from) {
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, from);
    int rc = sqlite3_step(st);
    return rc;
  };
  sqlite3_int64 from = INT64_MIN;
  for (int stretch = 0; stretch < 1000; ++stretch) {
    int rc = probe(from);
    sqlite3_int64 last = from;
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
      last = sqlite3_column_int64(st, 0);
      const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      int type = sqlite3_column_int(st, 2);
      if (!k) continue;
      if (type == 0)
        out[k] = static_cast<std::int32_t>(sqlite3_column_int(st, 3));
      else if (type == 1)
        out[k] = static_cast<float>(sqlite3_column_double(st, 3));
      else if (type == 2) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
        out[k] = std::string(t ? t : "");
      }
    }
    if (rc == SQLITE_DONE) break;
    // A damaged page: find a later start that reads.
    if (last == INT64_MIN) last = 0;
    sqlite3_int64 bad = last, good = 0;
    int found = SQLITE_ERROR;
    for (sqlite3_int64 jump = 1; jump > 0 && jump < (sqlite3_int64{1} << 40); jump *= 2) {
      found = probe(last + jump);
      if (found == SQLITE_ROW || found == SQLITE_DONE) {
        good = last + jump;
        break;
      }
      bad = last + jump;
    }
    if (found == SQLITE_DONE && good == bad + 1) break;
    if (found != SQLITE_ROW && found != SQLITE_DONE) break;
    while (good - bad > 1) {
      sqlite3_int64 mid = bad + (good - bad) / 2;
      int m = probe(mid);
      if (m == SQLITE_ROW || m == SQLITE_DONE)
        good = mid;
      else
        bad = mid;
    }
    from = good;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// One row per key; each write is its own committed transaction, so a killed process keeps
// every write that returned.
class SqliteSettings : public Settings {
 public:
  explicit SqliteSettings(std::string file) : file_(std::move(file)) {}
  ~SqliteSettings() override { close(); }

  // SQLITE_OK, or the (extended) code of the first failure with a message in why.
  int open(std::string& why) {
    close();
    int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return failOpen(rc, why);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 2000);
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"})
      if ((rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)) != SQLITE_OK) return failOpen(rc, why);
    // Damage in any page (an index, say) is found now, not as a failed write later on.
    if ((rc = quickCheck(why)) != SQLITE_OK) {
      close();
      return rc;
    }
    rc = sqlite3_exec(
        db_, "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failOpen(rc, why);
    Values loaded;
    if ((rc = readRows(db_, loaded, why)) != SQLITE_DONE) {
      close();
      return rc;
    }
    rc = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO settings(key, type, value) VALUES(?, ?, ?)", -1, &upsert_,
                            nullptr);
    if (rc != SQLITE_OK) return failOpen(rc, why);
    rc = sqlite3_prepare_v2(db_, "SELECT type, value FROM settings WHERE key = ?", -1, &select_, nullptr);
    if (rc != SQLITE_OK) return failOpen(rc, why);
    values_ = std::move(loaded);
    return SQLITE_OK;
  }

  void close() {
    if (upsert_) sqlite3_finalize(upsert_);
    if (select_) sqlite3_finalize(select_);
    if (db_) sqlite3_close(db_);
    upsert_ = nullptr;
    select_ = nullptr;
    db_ = nullptr;
  }

  bool persistent() const override { return db_ != nullptr; }
  const std::string& file() const { return file_; }
  void adopt(Values v) { values_ = std::move(v); }

  // Renames the file (with its write-ahead log, which may hold committed rows) to
  // settings.db.corrupt-<ms>; returns that name, or "" when it cannot.
  std::string setAside() {
    close();
    const std::string aside = file_ + ".corrupt-" + timestamp();
    std::error_code ec;
    fs::rename(file_, aside, ec);
    if (ec) return "";
    if (fs::exists(file_ + "-wal", ec)) fs::rename(file_ + "-wal", aside + "-wal", ec);
    fs::remove(file_ + "-shm", ec);
    return aside;
  }

  // Writes what is held in memory into the (fresh) file as one transaction.
  int writeAll(std::string& why) {
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      why = sqlite3_errmsg(db_);
      return rc;
    }
    for (auto& [k, v] : values_)
      if ((rc = upsert(k, v)) != SQLITE_DONE) {
        why = sqlite3_errmsg(db_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
      }
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      why = sqlite3_errmsg(db_);
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return rc;
  }

 protected:
  void store(const std::string& key, const Value& v) override {
    if (!db_) return;
    int rc = upsert(key, v);
    if (rc == SQLITE_DONE) return;
    writeFailed(rc, sqlite3_errmsg(db_));
  }

  // The stored value is read and replaced under the write lock: another game on the same
  // file waits (busy timeout) and then reads what this one kept.
  std::int32_t update(const std::string& key, std::int32_t fallback,
                      const std::function<std::int32_t(std::int32_t)>& change) override {
    if (!db_) return Settings::update(key, fallback, change);
    std::int32_t kept = 0;
    std::string why;
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      std::int32_t stored = fallback;
      bool had = false;
      rc = readInt(key, stored, had);
      if (rc == SQLITE_OK) {
        kept = change(stored);
        rc = had && kept == stored ? SQLITE_DONE : upsert(key, kept);
        if (rc == SQLITE_DONE) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
      }
      if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        rc = sqlite3_extended_errcode(db_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      }
    } else {
      why = sqlite3_errmsg(db_);
    }
    if (rc == SQLITE_OK) {
      values_[key] = kept;
      return kept;
    }
    // Play goes on from this run's copy, as after any failed write.
    kept = change(getInt(key, fallback));
    values_[key] = kept;
    writeFailed(rc, why);
    return kept;
  }

 private:
  // SQLITE_OK with the stored int in v and had set (v is left alone when the key is absent or
  // holds another type).
  int readInt(const std::string& key, std::int32_t& v, bool& had) {
    sqlite3_reset(select_);
    sqlite3_bind_text(select_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) {
      if (sqlite3_column_int(select_, 0) == 0) {
        v = static_cast<std::int32_t>(sqlite3_column_int(select_, 1));
        had = true;
      }
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      rc = SQLITE_OK;
    } else {
      rc = sqlite3_extended_errcode(db_);
    }
    sqlite3_reset(select_);
    return rc;
  }

  void writeFailed(int rc, const std::string& why) {
    if (isCorruption(rc)) {
      // The file went bad under us: keep it for inspection and go on in a fresh one with
      // everything this session knows.
      Values keep = values_;
      std::string aside = setAside();
      std::string again;
      if (!aside.empty() && open(again) == SQLITE_OK) {
        values_ = std::move(keep);
        if (writeAll(again) == SQLITE_OK) {
          log::error("settings store: " + file_ + " is damaged (" + why + "); kept aside as " + aside +
                     ", continuing in a fresh file with the " + std::to_string(values_.size()) + " key(s) in memory");
          return;
        }
        close();
        setTrouble(troubleFor(rc));
        log::error("settings store: " + file_ + " is damaged (" + why + "); kept aside as " + aside +
                   "; the fresh file failed too (" + again + "); settings will not be kept this session");
        return;
      }
      values_ = std::move(keep);
      setTrouble(troubleFor(rc));
      log::error("settings store: " + file_ + " is damaged (" + why + ")" +
                 (aside.empty() ? "" : "; kept aside as " + aside) + "; settings will not be kept this session");
      close();
      return;
    }
    // Full disk, read-only, locked: the file is fine as it is; play on from memory.
    setTrouble(troubleFor(rc));
    log::error("settings store: write failed (" + why + "); " + file_ +
               " is left as it is and settings will not be kept this session");
    close();
  }

  int failOpen(int rc, std::string& why) {
    why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    if (db_) rc = sqlite3_extended_errcode(db_);
    close();
    return rc ? rc : SQLITE_ERROR;
  }

  int quickCheck(std::string& why) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(3)", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
      why = sqlite3_errmsg(db_);
      return sqlite3_extended_errcode(db_);
    }
    std::string problems;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      std::string line = t ? t : "";
      if (line == "ok") continue;
      // One line of the log per problem: drop the banner, fold the report's own line breaks.
      if (auto banner = line.find("*** in database main ***"); banner != std::string::npos) line.erase(banner, 24);
      for (char& ch : line)
        if (ch == '\n' || ch == '\r') ch = ' ';
      line.erase(0, line.find_first_not_of(' '));
      if (line.empty()) continue;
      if (line.size() > 120) line = line.substr(0, 117) + "...";
      problems += (problems.empty() ? "" : "; ") + line;
    }
    if (rc != SQLITE_DONE) {
      why = sqlite3_errmsg(db_);
      rc = sqlite3_extended_errcode(db_);
      sqlite3_finalize(st);
      return rc;
    }
    sqlite3_finalize(st);
    if (problems.empty()) return SQLITE_OK;
    why = "integrity check: " + problems;
    return SQLITE_CORRUPT;
  }

  int upsert(const std::string& key, const Value& v) {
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
    int rc = sqlite3_step(upsert_);
    if (rc != SQLITE_DONE) rc = sqlite3_extended_errcode(db_);
    sqlite3_reset(upsert_);
    return rc;
  }

  std::string file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
};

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
  auto s = std::make_unique<SqliteSettings>(file);
  std::string why;
  int rc = s->open(why);
  if (rc == SQLITE_OK) return s;

  if (!isCorruption(rc)) {
    // Not the file's fault: leave it and its log alone, play on with what can be read.
    bool writable = !ec && ::access(dataDir.c_str(), W_OK) == 0;
    Values readable = readOnlyCopy(file);
    if (!writable)
      log::error("settings store: data folder " + dataDir + " is not writable (" + why +
                 "); settings will not be kept this session");
    else
      log::error("settings store: cannot use " + file + " (" + why + "); the file is left as it is, " +
                 std::to_string(readable.size()) + " stored key(s) read, settings will not be kept this session");
    return std::make_unique<MemorySettings>(std::move(readable),
                                            writable ? troubleFor(rc) : troubleFor(SQLITE_CANTOPEN));
  }

  // A damaged or foreign file: save what still reads, keep the file aside for inspection
  // and start a fresh one with the saved keys.
  Values saved = salvage(file);
  std::string aside = s->setAside();
  if (aside.empty()) {
    log::error("settings store: " + file + " is unreadable (" + why +
               ") and cannot be moved aside; settings will not be kept this session");
    return std::make_unique<MemorySettings>(std::move(saved), troubleFor(rc));
  }
  log::error(
      "settings store: " + file + " is unreadable (" + why + "); kept aside as " + aside + ", " +
      (saved.empty() ? std::string("starting with defaults") : std::to_string(saved.size()) + " key(s) saved from it"));
  if ((rc = s->open(why)) != SQLITE_OK) {
    log::error("settings store: cannot create " + file + " (" + why + "); settings will not be kept this session");
    return std::make_unique<MemorySettings>(std::move(saved), troubleFor(rc));
  }
  if (!saved.empty()) {
    s->adopt(std::move(saved));
    if (s->writeAll(why) != SQLITE_OK)
      log::error("settings store: cannot write the saved keys to " + file + " (" + why + ")");
  }
  return s;
}

}  // namespace sl
