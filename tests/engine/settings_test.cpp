// The settings store, in-process and through the real binary.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/state/economy.h"
#include "support/process.h"

namespace fs = std::filesystem;
using sl::Settings;
using sl::test::game;
using sl::test::run;

// With no file behind it, a store still has to answer reads of keys it has never seen. The
// caller's fallback comes back unchanged, so "Levels Unlocked" reads as 1 and not 0. The last
// check keeps types apart: the float 0.25 is not turned into an int 0, and the caller gets its 9.
TEST(Settings, ReadsNameAFallbackAndWritesAreVisibleAtOnce) {
  auto s = Settings::inMemory();
  EXPECT_EQ(s->getInt("XP", 0), 0);
  EXPECT_EQ(s->getInt("Levels Unlocked", 1), 1);
  EXPECT_FLOAT_EQ(s->getFloat("savedVolume", 1.0f), 1.0f);
  s->setInt("XP", -250);
  s->setFloat("savedVolume", 0.25f);
  s->setString("name", "rider");
  EXPECT_EQ(s->getInt("XP", 0), -250);
  EXPECT_FLOAT_EQ(s->getFloat("savedVolume", 1.0f), 0.25f);
  EXPECT_EQ(s->getString("name"), "rider");
  EXPECT_EQ(s->getInt("savedVolume", 9), 9) << "a key of another type reads as the fallback";
}

// The first store lives in its own scope, so it is destroyed before the second one opens. The
// second can then only have the values from the file. Both ends of the int range are written to
// catch any narrowing on the way.
TEST(Settings, ValuesSurviveReopeningTheStore) {
  std::string dir = sl::test::tempDir("settings");
  {
    auto s = Settings::open(dir);
    EXPECT_TRUE(s->persistent());
    s->setInt("XP", INT32_MIN);
    s->setInt("Levels Unlocked", INT32_MAX);
    s->setFloat("savedMusicVolume", 0.125f);
    // The quote and semicolon would end a string literal if the key were pasted into SQL text, so
    // this key comes back whole only when it is passed as data.
    s->setString("key with spaces'; DROP TABLE settings;--", "value \"quoted\"");
  }
  auto s = Settings::open(dir);
  EXPECT_EQ(s->getInt("XP"), INT32_MIN);
  EXPECT_EQ(s->getInt("Levels Unlocked"), INT32_MAX);
  EXPECT_FLOAT_EQ(s->getFloat("savedMusicVolume"), 0.125f);
  EXPECT_EQ(s->getString("key with spaces'; DROP TABLE settings;--"), "value \"quoted\"");
  fs::remove_all(dir);
}

// The first run writes and the second only lists, so the second listing has to come from disk. The
// type is worked out from the text after the equals sign: 2000 and -3 become ints, 0.5 a float,
// and "rider one" a string. Each listed line is key, type and value with tabs between them.
TEST(SettingsProcess, SetThenListThroughTheBinaryAcrossRestarts) {
  std::string dir = sl::test::tempDir("settings-bin");
  auto r = run(game({"--data-dir", dir, "--set", "XP=2000", "--set", "savedVolume=0.5", "--set", "who=rider one",
                     "--set", "neg=-3", "--settings"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = run(game({"--data-dir", dir, "--settings"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("XP\tint\t2000\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("savedVolume\tfloat\t0.5\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("who\tstring\trider one\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("neg\tint\t-3\n"), std::string::npos) << r.out;
  fs::remove_all(dir);
}

TEST(SettingsProcess, AWriteSurvivesSigkillRightAfterIt) {
  std::string dir = sl::test::tempDir("settings-kill");
  {
    // The lifecycle scene's two demo components each count a start in "demoStarts" at their first
    // frame and say so after the write returns; then the game runs on until killed.
    sl::test::Child child(game({"--headless", "--scene", "Lifecycle", "--data-dir", dir}));
    // The kill must not come before both writes have returned. Waiting for the second start
    // message guarantees that, and makes the expected count exactly 2.
    ASSERT_TRUE(child.waitForErr("start number 2", 20)) << child.errSoFar();
    // SIGKILL cannot be caught, so no destructor or exit handler gets to flush anything. A store
    // that saved only on a clean exit would lose the count here.
    child.kill(SIGKILL);
    auto r = child.wait();
    EXPECT_EQ(r.signal, SIGKILL);
  }
  auto r = run(game({"--data-dir", dir, "--settings"}));
  EXPECT_NE(r.out.find("demoStarts\tint\t2\n"), std::string::npos) << r.out;
  fs::remove_all(dir);
}

TEST(SettingsProcess, ACorruptStoreIsKeptAsideAndTheGameStartsWithDefaults) {
  std::string dir = sl::test::tempDir("settings-corrupt");
  {
    std::ofstream f(dir + "/settings.db", std::ios::binary);
    // An SQLite file begins with a fixed header string. This text stands in its place, so the file
    // is rejected as a database from its first bytes. The loop then adds 200 lines of 32 bytes,
    // 6400 in all.
    f << "this is not a database, just forty-odd bytes of junk........\n";
    for (int i = 0; i < 200; ++i) f << "garbage garbage garbage garbage\n";
  }
  auto r = run(game({"--headless", "--frames", "3", "--scene", "Lifecycle", "--data-dir", dir}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("kept aside"), std::string::npos) << r.err;
  // Calling rfind with position 0 can match only at the start of the name, so this counts names
  // beginning with the prefix. One bad store must leave exactly one such file.
  int aside = 0;
  for (auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().rfind("settings.db.corrupt-", 0) == 0) ++aside;
  EXPECT_EQ(aside, 1);
  r = run(game({"--data-dir", dir, "--settings"}));
  // Both demo components of the scene count their start into the fresh store.
  EXPECT_NE(r.out.find("demoStarts\tint\t2\n"), std::string::npos) << "a fresh store took the writes: " << r.out;
  fs::remove_all(dir);
}

TEST(SettingsProcess, AnUnwritableDataFolderRunsInMemory) {
  // A regular file where the folder should be: no user, root included, can create it.
  std::string base = sl::test::tempDir("settings-ro");
  std::string blocker = base + "/blocker";
  // The temporary stream is destroyed at the end of this statement, so the file exists and is
  // closed before the game starts.
  std::ofstream(blocker) << "x";
  auto r = run(game({"--headless", "--frames", "30", "--scene", "Lifecycle", "--data-dir", blocker + "/data"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("not writable"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("start number 1"), std::string::npos) << "play goes on: " << r.err;
  fs::remove_all(base);
}

namespace {

// The faults a player's machine can have, as SQLite sees them: a VFS over the platform's that
// refuses what a full disk, a read-only folder or file, or a denied permission refuses.
enum class Fault { None, FullDisk, ReadOnlyFolder, ReadOnlyFile, PermissionDenied, CorruptOnNextWrite };

// SQLite calls the shim through plain function pointers, so the active fault is a global. It is
// looked at on each call: a change affects the next write or delete even on files already open,
// while the faults tested in shimOpen wait for the next open.
Fault g_fault = Fault::None;
// The platform's VFS, found when a FaultyVfs is built. Only one FaultyVfs may exist at a time: a
// second would find the first as the default, and the shim would then forward calls to itself.
sqlite3_vfs* g_real = nullptr;

// SQLite allocates one block per file and hands it over as a sqlite3_file pointer. The base must
// therefore be the first member for the casts to hold. The platform's own file object sits in the
// same block, right after this struct, and real points to it.
struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;
};

// Valid only after shimOpen has set the pointer. The forwarding functions below pass the inner
// file, never the shim, because the platform's methods expect their own layout.
sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

// Closes the inner file only. The memory of both belongs to SQLite, so nothing is freed here.
int shimClose(sqlite3_file* f) { return realOf(f)->pMethods->xClose(realOf(f)); }
int shimRead(sqlite3_file* f, void* p, int n, sqlite3_int64 off) {
  return realOf(f)->pMethods->xRead(realOf(f), p, n, off);
}
// A full disk is refused before anything is forwarded, so the bytes already in the file stay as
// they were. The corruption fault disarms itself before it returns: exactly one write fails, and
// the writes that follow, such as those to a replacement file, go through.
int shimWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
  if (g_fault == Fault::FullDisk) return SQLITE_FULL;
  if (g_fault == Fault::CorruptOnNextWrite) {
    g_fault = Fault::None;
    return SQLITE_CORRUPT;
  }
  return realOf(f)->pMethods->xWrite(realOf(f), p, n, off);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); }
int shimSync(sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); }
int shimFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int shimLock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); }
int shimUnlock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xUnlock(realOf(f), l); }
int shimCheckReservedLock(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int shimFileControl(sqlite3_file* f, int op, void* arg) {
  return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int shimSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int shimDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
// SQLite reaches the shared-memory index of its write-ahead log through these four calls and not
// through xWrite, so the write faults do not touch it.
int shimShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int shimShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void shimShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int shimShmUnmap(sqlite3_file* f, int del) { return realOf(f)->pMethods->xShmUnmap(realOf(f), del); }

// Version 2 tells SQLite that the shared-memory methods are present, which write-ahead logging
// needs in normal locking mode. The two null entries at the end belong to version 3, the
// memory-mapped reads, and are not called for a version 2 table.
const sqlite3_io_methods kShimMethods = {2,
                                         shimClose,
                                         shimRead,
                                         shimWrite,
                                         shimTruncate,
                                         shimSync,
                                         shimFileSize,
                                         shimLock,
                                         shimUnlock,
                                         shimCheckReservedLock,
                                         shimFileControl,
                                         shimSectorSize,
                                         shimDeviceCharacteristics,
                                         shimShmMap,
                                         shimShmLock,
                                         shimShmBarrier,
                                         shimShmUnmap,
                                         nullptr,
                                         nullptr};

int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  // SQLite calls xClose after a failed open if this pointer is set. It stays null until the inner
  // open has succeeded, so an early return never leads to closing a file that was not opened.
  shim->base.pMethods = nullptr;
  // Adding 1 steps over the whole ShimFile, to the extra bytes that szOsFile reserved for the
  // platform's file.
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  if (g_fault == Fault::PermissionDenied) return SQLITE_CANTOPEN;
  // Files that already exist still open, and only creating a new one fails, as in a folder without
  // write permission. The name is null for temporary files, so it is tested before fs::exists uses
  // it.
  if (g_fault == Fault::ReadOnlyFolder && name && (flags & SQLITE_OPEN_CREATE) && !fs::exists(name))
    return SQLITE_CANTOPEN;
  // The open succeeds but is downgraded: read-write plus create becomes read-only, and the other
  // flags stay. The platform's open then reports the access it really gave through outFlags. Only
  // the main database is affected, not its log or journal.
  if (g_fault == Fault::ReadOnlyFile && (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE))
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  int rc = g_real->xOpen(g_real, name, shim->real, flags, outFlags);
  if (rc == SQLITE_OK) shim->base.pMethods = &kShimMethods;
  return rc;
}

// Removing a file needs write permission on its folder, so both folder-type faults refuse it. A
// full disk does not, because deleting works there.
int shimDelete(sqlite3_vfs*, const char* name, int syncDir) {
  if (g_fault == Fault::ReadOnlyFolder || g_fault == Fault::PermissionDenied) return SQLITE_IOERR_DELETE;
  return g_real->xDelete(g_real, name, syncDir);
}

// Existence checks are answered truthfully under every fault, so SQLite still sees which files are
// there.
int shimAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return g_real->xAccess(g_real, name, flags, out);
}
int shimFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_real->xFullPathname(g_real, name, n, out);
}

// Installs itself as the default VFS for its lifetime.
class FaultyVfs {
 public:
  explicit FaultyVfs(Fault f) {
    g_real = sqlite3_vfs_find(nullptr);
    // Copying the whole struct keeps the platform's other functions, such as time, sleep and
    // randomness, along with the private data they may use. Only the four entries set below are
    // replaced.
    vfs_ = *g_real;
    vfs_.zName = "stuntline-faulty";
    // SQLite allocates this many bytes for each open file. It has to cover the shim's header and
    // the platform's file behind it, or the inner open would write past the block.
    vfs_.szOsFile = static_cast<int>(sizeof(ShimFile)) + g_real->szOsFile;
    vfs_.xOpen = shimOpen;
    vfs_.xDelete = shimDelete;
    vfs_.xAccess = shimAccess;
    vfs_.xFullPathname = shimFullPathname;
    vfs_.pNext = nullptr;
    // The 1 makes this the default, so any connection that names no VFS goes through the shim.
    sqlite3_vfs_register(&vfs_, 1);
    g_fault = f;
  }
  // Connections opened through the shim keep a pointer to vfs_, so they must be closed first. The
  // tests ensure this by declaring the FaultyVfs before the store, since locals are destroyed in
  // reverse order. The platform's VFS is then made the default again.
  ~FaultyVfs() {
    g_fault = Fault::None;
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(g_real, 1);
  }
  static void set(Fault f) { g_fault = f; }

 private:
  sqlite3_vfs vfs_{};
};

// A missing file reads as an empty string, so a store without a log can be compared before and
// after in the same way as one with a log.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A damaged store may be moved together with its write-ahead log. Names containing "-wal" are
// skipped so that such a pair counts as one store.
std::vector<std::string> asideFiles(const std::string& dir) {
  std::vector<std::string> r;
  for (auto& e : fs::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    if (n.rfind("settings.db.corrupt-", 0) == 0 && n.find("-wal") == std::string::npos) r.push_back(n);
  }
  return r;
}

// Looks only at the latest 200 log lines, whatever wrote them. Callers clear the log first, or
// lines from an earlier case would be counted as well.
std::string settingsLog() {
  std::string text;
  for (auto& l : sl::log::recent(200))
    if (l.text.find("settings store:") != std::string::npos) text += l.text + "\n";
  return text;
}

// Counts lines and not occurrences: a line that holds the text twice still adds one.
int countLines(const std::string& text, const std::string& what) {
  int n = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(what) != std::string::npos) ++n;
  return n;
}

// A store worth losing: progress keys whose rows and index entries fill many pages.
std::map<std::string, std::int32_t> progressKeys(int n) {
  std::map<std::string, std::int32_t> keys;
  for (int i = 0; i < n; ++i) {
    char name[64];
    // Padding to three digits makes the sorted order of the names match the level numbers, so
    // level 200 lies in the middle of 400 keys and level 399 comes last. A name is 44 characters
    // long at that width and fits the buffer with room to spare.
    std::snprintf(name, sizeof name, "progress/level-%03d/best-time-in-milliseconds", i);
    // Each key gets its own value, level 2 for example 1014, so a value read back under the wrong
    // key is noticed. None is ever -1, the fallback the tests use for a missing key.
    keys[name] = 1000 + i * 7;
  }
  return keys;
}

// The store is destroyed on return, so callers find a closed store on disk. The "notes" string is
// not in the keys map, which matters wherever the total number of stored keys is compared.
void fill(const std::string& dir, const std::map<std::string, std::int32_t>& keys) {
  auto s = Settings::open(dir);
  ASSERT_TRUE(s->persistent());
  for (auto& [k, v] : keys) s->setInt(k, v);
  s->setString("notes", std::string(3000, 'n'));
}

// What the running game had while the store was in trouble.
struct Session {
  std::map<std::string, std::int32_t> seen;  // of the stored keys
  std::int32_t probe = -1;                   // the key written during the session
  std::string log;                           // the settings store's lines
};

// The fault is active before the store opens, so opening is tested as well as writing. The probe
// is read back through the same store, which shows that play still sees its own writes. Keys the
// store does not have are left out of seen rather than recorded as -1.
Session inProcess(const std::string& dir, const std::map<std::string, std::int32_t>& keys, Fault f) {
  Session out;
  sl::log::clear();
  FaultyVfs vfs(f);
  auto s = Settings::open(dir);
  s->setInt("Probe", 1);
  out.probe = s->getInt("Probe", -1);
  for (auto& [k, v] : keys)
    if (s->hasKey(k)) out.seen[k] = s->getInt(k, -1);
  out.log = settingsLog();
  return out;
}

// The real binary on a full disk: writes past the file-size limit fail as ENOSPC would (SQLite
// gets an I/O error), reads work, and a signal-free failure is all the process sees.
Session fullDisk(const std::string& dir, const std::map<std::string, std::int32_t>& keys) {
  // A file-size limit of 0 makes any write that would extend a regular file fail. Normally the
  // process would also be killed by SIGXFSZ; the shell ignores that signal first, and an ignored
  // signal stays ignored across exec. The binary's path arrives as $0 and its arguments as $@, so
  // no quoting is needed inside the script.
  auto r = run({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\"", STUNTLINE_BINARY, "--data-dir", dir,
                "--set", "Probe=1", "--settings"});
  Session out;
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    // The first and last tabs enclose the type. For "Probe\tint\t1" they are at 5 and 9, so the
    // type is the three characters from 6 and the value starts at 10. Lines with fewer than two
    // tabs, or of another type, are skipped.
    auto a = line.find('\t'), b = line.rfind('\t');
    if (a == std::string::npos || a == b || line.substr(a + 1, b - a - 1) != "int") continue;
    std::string k = line.substr(0, a);
    auto v = static_cast<std::int32_t>(std::stol(line.substr(b + 1)));
    if (k == "Probe")
      out.probe = v;
    else if (keys.count(k))
      out.seen[k] = v;
  }
  // Filtered by the same text as settingsLog, so sessions of the real binary and in-process ones
  // can be checked alike.
  std::istringstream err(r.err);
  for (std::string line; std::getline(err, line);)
    if (line.find("settings store:") != std::string::npos) out.log += line + "\n";
  return out;
}

// A copy of the store as a killed process leaves it: committed rows still in the log.
void crashImage(const std::string& dir, const std::map<std::string, std::int32_t>& keys) {
  std::string live = sl::test::tempDir("settings-live");
  auto s = Settings::open(live);
  for (auto& [k, v] : keys) s->setInt(k, v);
  // The files are copied while the store is still open. Closing the last connection normally moves
  // the log into the main file and deletes it, so a copy taken after the reset would have nothing
  // pending.
  for (const char* suffix : {"", "-wal", "-shm"})
    fs::copy_file(live + "/settings.db" + suffix, dir + "/settings.db" + suffix, fs::copy_options::overwrite_existing);
  s.reset();
  fs::remove_all(live);
  // Confirms the setup: with an empty log, the pending-log cases would be no different from the
  // plain ones.
  ASSERT_GT(fs::file_size(dir + "/settings.db-wal"), 0u);
}

}  // namespace

TEST(SettingsStore, TroubleThatIsNotDamageKeepsTheFileAndItsLogAndPlaysOnInMemory) {
  const auto keys = progressKeys(40);
  struct Case {
    const char* name;
    bool pendingLog;  // the store's last rows are still in its write-ahead log
    std::function<Session(const std::string& dir)> session;
    bool keysReadable;  // the session still saw what was stored
  };
  const Case cases[] = {
      {"full disk", false, [&](const std::string& d) { return fullDisk(d, keys); }, true},
      {"full disk, pending log", true, [&](const std::string& d) { return fullDisk(d, keys); }, true},
      {"full disk during play", false, [&](const std::string& d) { return inProcess(d, keys, Fault::FullDisk); }, true},
      {"full disk during play, pending log", true,
       [&](const std::string& d) { return inProcess(d, keys, Fault::FullDisk); }, true},
      {"read-only folder", false, [&](const std::string& d) { return inProcess(d, keys, Fault::ReadOnlyFolder); },
       true},
      {"read-only file", false, [&](const std::string& d) { return inProcess(d, keys, Fault::ReadOnlyFile); }, true},
      {"permission denied", false, [&](const std::string& d) { return inProcess(d, keys, Fault::PermissionDenied); },
       false},
      {"locked by another connection", false,
       [&](const std::string& d) {
         sqlite3* other = nullptr;
         EXPECT_EQ(sqlite3_open((d + "/settings.db").c_str(), &other), SQLITE_OK);
         // The transaction stays open for the whole session and is released afterwards, so the
         // later reopening finds no lock. This connection is opened before inProcess installs its
         // VFS and so uses the platform's directly. Fault::None forwards everything, which leaves
         // the lock as the only trouble.
         EXPECT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
                   SQLITE_OK);
         Session s = inProcess(d, keys, Fault::None);
         sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
         sqlite3_close(other);
         return s;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = sl::test::tempDir("settings-trouble");
    if (c.pendingLog)
      crashImage(dir, keys);
    else
      fill(dir, keys);
    // Both files are recorded byte for byte before the trouble starts. Comparing them afterwards
    // also catches a rewrite that would leave the same keys readable.
    const std::string db = slurp(dir + "/settings.db"), wal = slurp(dir + "/settings.db-wal");

    Session s = c.session(dir);
    EXPECT_EQ(s.probe, 1) << "play goes on from memory";
    if (c.keysReadable) {
      // Comparing whole maps fails on a missing key as well as on a wrong value.
      EXPECT_EQ(s.seen, keys) << "what could be read was read";
    }
    EXPECT_EQ(countLines(s.log, "settings store:"), 1) << "one clear line:\n" << s.log;
    EXPECT_NE(s.log.find("settings.db"), std::string::npos) << s.log;
    EXPECT_TRUE(asideFiles(dir).empty()) << "nothing is set aside: " << s.log;
    EXPECT_EQ(slurp(dir + "/settings.db"), db) << "the file is untouched";
    EXPECT_EQ(slurp(dir + "/settings.db-wal"), wal) << "the pending log is kept";

    // The trouble over, the next session has every key and none of the in-memory ones.
    sl::log::clear();
    auto after = Settings::open(dir);
    EXPECT_TRUE(after->persistent());
    for (auto& [k, v] : keys) EXPECT_EQ(after->getInt(k, -1), v) << k;
    EXPECT_FALSE(after->hasKey("Probe"));
    EXPECT_EQ(settingsLog(), "");
    after.reset();
    fs::remove_all(dir);
  }
}

namespace {

// The first page of the index over the keys, as SQLite's catalogue names it.
int indexRootPage(const std::string& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE type = 'index' AND tbl_name = 'settings'", -1, &st,
                     nullptr);
  // With no row, or a statement that could not be prepared, the step does not return SQLITE_ROW
  // and the result is 0. SQLite numbers pages from 1, so 0 cannot be a real page.
  int page = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return page;
}

void overwrite(const std::string& file, std::size_t offset, const std::string& bytes) {
  // Opening for both reading and writing keeps the existing contents. Output mode alone would
  // empty the file, and the damage would no longer be limited to the chosen bytes.
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string noise(std::size_t n, unsigned seed) {
  // The standard fixes this generator's output for a given seed, so the damage is the same on
  // every run.
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xff);
  return s;
}

}  // namespace

TEST(SettingsStore, ADamagedStoreIsSetAsideWithWhatStillReads) {
  const auto keys = progressKeys(400);
  // The damage offsets below are computed with this page size, so it has to match the page size of
  // the files that fill creates.
  constexpr std::size_t kPage = 4096;
  enum class Saved { Nothing, Everything, Some, AllButOnePage };
  struct Case {
    const char* name;
    std::function<void(const std::string& file)> damage;
    Saved saved;
  };
  const Case cases[] = {
      {"not a database",
       [](const std::string& f) {
         std::ofstream(f, std::ios::binary | std::ios::trunc) << "this is not a database" << std::string(5000, '.');
       },
       Saved::Nothing},
      {"index page damaged",
       [&](const std::string& f) {
         int root = indexRootPage(f);
         ASSERT_GT(root, 1);
         // Page numbers start at 1, so page 3 would begin at byte 8192 and the overwriting at
         // 8200. The first eight bytes, with the page type, stay, so it still looks like an index
         // page with senseless contents. The table's rows are on other pages, which is why every
         // key can be saved.
         overwrite(f, static_cast<std::size_t>(root - 1) * kPage + 8, std::string(kPage - 8, '\x5a'));
       },
       Saved::Everything},
      {"truncated", [&](const std::string& f) { fs::resize_file(f, (fs::file_size(f) / kPage / 2) * kPage); },
       Saved::Some},
      {"scribbled",
       [&](const std::string& f) {
         // A page of rows (a table leaf, type byte 13) from the middle of the keys.
         const std::string bytes = slurp(f);
         // The name occurs in the index as well as in the table, so the search goes on until the
         // page it falls in starts with 13. Dividing and multiplying by the page size rounds down
         // to the page start: offset 10000 gives 8192.
         std::size_t at = bytes.find("progress/level-200/");
         while (at != std::string::npos && bytes[at / kPage * kPage] != 13)
           at = bytes.find("progress/level-200/", at + 1);
         ASSERT_NE(at, std::string::npos);
         overwrite(f, at / kPage * kPage, noise(kPage, 7));
       },
       Saved::AllButOnePage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = sl::test::tempDir("settings-damaged");
    fill(dir, keys);
    // The damage goes into the main file alone. A log left behind could still hold good copies of
    // the same pages and hide it.
    ASSERT_FALSE(fs::exists(dir + "/settings.db-wal")) << "everything is in the main file";
    c.damage(dir + "/settings.db");

    sl::log::clear();
    auto s = Settings::open(dir);
    std::string log = settingsLog();
    EXPECT_TRUE(s->persistent()) << "a fresh file takes the writes: " << log;
    EXPECT_EQ(asideFiles(dir).size(), 1u) << log;
    EXPECT_NE(log.find("kept aside"), std::string::npos) << log;
    std::size_t saved = 0;
    // Losing a key is allowed within the limits below, but a key that is present must have its
    // right value.
    for (auto& [k, v] : keys)
      if (s->hasKey(k)) {
        ++saved;
        EXPECT_EQ(s->getInt(k, -1), v) << k;
      }
    switch (c.saved) {
      case Saved::Nothing: EXPECT_EQ(saved, 0u); break;
      case Saved::Everything: EXPECT_EQ(saved, keys.size()); break;
      case Saved::Some:
        EXPECT_GT(saved, 0u);
        EXPECT_LT(saved, keys.size());
        break;
      case Saved::AllButOnePage:
        // A page holds a few dozen of these rows; the rows after it are found again.
        EXPECT_LT(saved, keys.size());
        // With 400 keys, at least 320 must survive. The check on level 399 then rules out a reader
        // that stops at the damaged page, because that key is the last one.
        EXPECT_GE(saved, keys.size() - 80);
        EXPECT_TRUE(s->hasKey("progress/level-399/best-time-in-milliseconds"));
        break;
    }
    if (saved) {
      // The message is compared with the whole store and not with saved, which leaves out "notes":
      // with all 400 keys and the notes kept, it says 401. This has to run before the probe is
      // written, which would add another key.
      EXPECT_NE(log.find(std::to_string(s->all().size()) + " key(s) saved"), std::string::npos) << log;
    }
    EXPECT_EQ(countLines(log, "settings store:"), 1) << "one line, whatever the report says:\n" << log;
    s->setInt("Probe", 5);
    s.reset();

    // The next session finds a healthy store with what was saved and the new write.
    sl::log::clear();
    auto again = Settings::open(dir);
    EXPECT_EQ(settingsLog(), "");
    EXPECT_EQ(again->getInt("Probe", -1), 5);
    std::size_t kept = 0;
    // The fallback of -1 never equals a stored value, so a lost key adds nothing.
    for (auto& [k, v] : keys) kept += again->getInt(k, -1) == v ? 1 : 0;
    EXPECT_EQ(kept, saved);
    again.reset();
    fs::remove_all(dir);
  }
}

TEST(SettingsStore, AWriteThatReportsDamageMovesOnToAFreshFileWithEverythingInMemory) {
  const auto keys = progressKeys(20);
  std::string dir = sl::test::tempDir("settings-write-damage");
  fill(dir, keys);
  sl::log::clear();
  {
    FaultyVfs vfs(Fault::None);
    auto s = Settings::open(dir);
    // Armed only after the store has opened and loaded its keys, so the damage first shows in the
    // middle of a write. The move to a fresh file must be complete when setInt returns, because
    // persistent() is checked right after it. "After" then shows that the new file takes ordinary
    // writes.
    FaultyVfs::set(Fault::CorruptOnNextWrite);
    s->setInt("Probe", 9);
    EXPECT_TRUE(s->persistent()) << settingsLog();
    s->setInt("After", 10);
  }
  std::string log = settingsLog();
  EXPECT_EQ(asideFiles(dir).size(), 1u) << log;
  EXPECT_EQ(countLines(log, "kept aside"), 1) << log;
  auto again = Settings::open(dir);
  EXPECT_EQ(again->getInt("Probe", -1), 9);
  EXPECT_EQ(again->getInt("After", -1), 10);
  for (auto& [k, v] : keys) EXPECT_EQ(again->getInt(k, -1), v) << k;
  again.reset();
  fs::remove_all(dir);
}

namespace {

// The int a key holds in the file itself, as a third reader sees it (-1: absent).
std::int32_t storedInt(const std::string& dir, const std::string& key) {
  // Opened read-only, so polling never creates a file before the game does. A missing file, table
  // or key gives -1. The handle is closed even when opening fails, since SQLite may hand one back
  // along with the error.
  sqlite3* db = nullptr;
  std::int32_t v = -1;
  if (sqlite3_open_v2((dir + "/settings.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return v;
}

}  // namespace

TEST(SettingsCounters, AddsStopAtTheIntLimits) {
  struct Case {
    std::optional<std::int32_t> before;  // none: the key is absent
    std::int32_t delta, fallback, after;
  };
  // A sum outside the int range stops at the nearer limit instead of wrapping: INT32_MAX - 100
  // plus 200 gives INT32_MAX. Sums that fit stay exact, as INT32_MIN plus INT32_MAX gives -1. A
  // missing key starts from the fallback, so 1 added with fallback 1 gives 2.
  const Case cases[] = {
      {std::nullopt, 200, 0, 200},
      {std::nullopt, 1, 1, 2},
      {100, -300, 0, -200},
      {INT32_MAX - 100, 200, 0, INT32_MAX},
      {INT32_MAX, 1, 0, INT32_MAX},
      {INT32_MAX, INT32_MAX, 0, INT32_MAX},
      {INT32_MIN + 50, -100, 0, INT32_MIN},
      {INT32_MIN, INT32_MIN, 0, INT32_MIN},
      {INT32_MIN, INT32_MAX, 0, -1},
      {std::nullopt, 5, INT32_MAX, INT32_MAX},
      {2147483600, 200, 0, INT32_MAX},
  };
  const std::string dir = sl::test::tempDir("settings-add");
  for (bool onDisk : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(onDisk ? "on disk " : "in memory ") + std::to_string(c.before.value_or(-1)) + " + " +
                   std::to_string(c.delta));
      auto s = onDisk ? Settings::open(dir) : Settings::inMemory();
      if (c.before)
        s->setInt("XP", *c.before);
      else if (onDisk)
        s->setString("XP", "not an int");  // of another type: reads as the fallback
      EXPECT_EQ(s->addInt("XP", c.delta, c.fallback), c.after);
      EXPECT_EQ(s->getInt("XP", 7), c.after);
      if (onDisk) {
        // Closed before the next line opens the folder again, so that read has to come from the
        // file.
        s.reset();
        EXPECT_EQ(Settings::open(dir)->getInt("XP", 7), c.after) << "what was added is on disk";
      }
    }
  }
  fs::remove_all(dir);
}

TEST(SettingsCounters, TwoStoresOnOneFolderBothKeepWhatTheyAdd) {
  const std::string dir = sl::test::tempDir("settings-shared");
  auto a = Settings::open(dir);
  auto b = Settings::open(dir);
  ASSERT_TRUE(a->persistent());
  ASSERT_TRUE(b->persistent());
  // Both loaded their copies before either added.
  EXPECT_EQ(a->addInt("XP", 200), 200);
  EXPECT_EQ(b->addInt("XP", 200), 400) << "the second adds to what the first stored, not to its own copy";
  EXPECT_EQ(a->addInt("XP", -50), 350);
  EXPECT_EQ(a->getInt("XP"), 350);
  // A rule on the stored value: unlock the next level only when the one finished was the
  // highest unlocked; the second game to finish level 1 finds it already done.
  auto unlockAfter = [](std::int32_t finished) {
    // The rule is given the stored value, or the fallback of 1 if there is none. The first call
    // finds 1 and stores 2; the second finds 2, which is not the finished level 1, and leaves it;
    // finishing level 2 then gives 3. The level is captured by copy because it is a parameter that
    // is gone once the outer lambda returns.
    return [finished](std::int32_t unlocked) { return finished == unlocked ? unlocked + 1 : unlocked; };
  };
  EXPECT_EQ(a->updateInt("Levels Unlocked", 1, unlockAfter(1)), 2);
  EXPECT_EQ(b->updateInt("Levels Unlocked", 1, unlockAfter(1)), 2);
  EXPECT_EQ(b->updateInt("Levels Unlocked", 1, unlockAfter(2)), 3);
  a.reset();
  b.reset();
  auto again = Settings::open(dir);
  EXPECT_EQ(again->getInt("XP"), 350);
  EXPECT_EQ(again->getInt("Levels Unlocked"), 3);
  again.reset();
  fs::remove_all(dir);
}

TEST(SettingsCounters, AnAddThatCannotReachTheDiskIsKeptForTheRunAndSaysWhy) {
  struct Case {
    const char* name;
    Fault fault;
    const char* trouble;
  };
  const Case cases[] = {
      {"full disk", Fault::FullDisk, "The disk is full."},
      {"read-only file", Fault::ReadOnlyFile, "read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = sl::test::tempDir("settings-add-fail");
    {
      auto s = Settings::open(dir);
      s->setInt("XP", 1000);
    }
    // Cleared after the setup, so the single line expected below can only come from the failing
    // session.
    sl::log::clear();
    {
      FaultyVfs vfs(Fault::None);
      auto s = Settings::open(dir);
      ASSERT_TRUE(s->persistent());
      EXPECT_EQ(s->saveTrouble(), "");
      // The read-only file is only found when the store opens; make it so now.
      FaultyVfs::set(c.fault);
      // The new store is opened before the assignment releases the old one, so both are briefly
      // open on the folder.
      if (c.fault == Fault::ReadOnlyFile) s = Settings::open(dir);
      // Starting from the stored 1000, the two adds give 1200 and 1400 in memory only. The final
      // read, made after the fault is gone, must still find 1000 in the file.
      EXPECT_EQ(s->addInt("XP", 200), 1200);
      EXPECT_EQ(s->addInt("XP", 200), 1400) << "play goes on from memory";
      EXPECT_EQ(s->getInt("XP"), 1400);
      EXPECT_FALSE(s->persistent());
      EXPECT_NE(s->saveTrouble().find(c.trouble), std::string::npos) << s->saveTrouble();
      EXPECT_EQ(countLines(settingsLog(), "settings store:"), 1) << settingsLog();
    }
    EXPECT_EQ(Settings::open(dir)->getInt("XP"), 1000) << "the file is as it was";
    fs::remove_all(dir);
  }
}

TEST(SettingsProcess, TwoGamesOnOneDataFolderEachFinishingALevelKeepBothRewards) {
  const std::string dir = sl::test::tempDir("settings-two-games");
  const std::string proof = std::string(STUNTLINE_TEST_DIR) + "/../assets/levels/proofs/level_01.txt";
  // Each game writes a key of its own through --set. Seeing that key in the file tells the test
  // that this game's store is open and taking writes.
  auto ride = [&](const char* who) {
    return game({"--headless", "--scene", "Level1", "--data-dir", dir, "--set", "Selected Level=1", "--set",
                 std::string(who) + "=1", "--input", proof, "--frames", "3600"});
  };
  auto waitForKey = [&](const std::string& key) {
    // Polls every millisecond, up to 30000 times, so it gives up after no less than 30 seconds.
    // The awaited keys hold 1, so any value below 0 means not yet written.
    for (int i = 0; i < 30000 && storedInt(dir, key) < 0; ++i) usleep(1000);
    return storedInt(dir, key) >= 0;
  };
  // The first game is held just after its start (its store loaded) until the second has
  // loaded too: each then finishes from a copy that has none of the other's reward.
  sl::test::Child first(ride("firstGame"));
  ASSERT_TRUE(waitForKey("firstGame")) << first.errSoFar();
  // SIGSTOP cannot be caught or ignored, so the first game stays frozen with the copy it loaded
  // until SIGCONT. The XP check right after shows that it was stopped in time; had it already
  // finished, the two games would not overlap.
  first.kill(SIGSTOP);
  ASSERT_EQ(storedInt(dir, "XP"), -1) << "the first game was held before its finish";
  sl::test::Child second(ride("secondGame"));
  ASSERT_TRUE(waitForKey("secondGame")) << second.errSoFar();
  first.kill(SIGCONT);
  auto r1 = first.wait(240);
  auto r2 = second.wait(240);
  ASSERT_EQ(r1.exitCode, 0) << r1.err;
  ASSERT_EQ(r2.exitCode, 0) << r2.err;

  auto listing = run(game({"--data-dir", dir, "--settings"}));
  // One game pays the level's first finish and its medals up to gold (the proof ride's medal),
  // the other a repeat: never the first finish twice.
  const int gold = 3;
  // The sum does not depend on which game finishes first: one first-finish pay, one medal bonus
  // from no medal up to gold, and one repeat pay.
  const int xp = sl::game::economy::stuntFinishPay(1, true) + sl::game::economy::medalBonus(0, gold) +
                 sl::game::economy::stuntFinishPay(1, false);
  EXPECT_NE(listing.out.find("XP\tint\t" + std::to_string(xp) + "\n"), std::string::npos)
      << "a first finish and a repeat:\n"
      << listing.out;
  EXPECT_NE(listing.out.find("xp paid stunt 1\tint\t" + std::to_string(1 + gold) + "\n"), std::string::npos)
      << "paid up to gold:\n"
      << listing.out;
  EXPECT_NE(listing.out.find("sc\tint\t200\n"), std::string::npos) << "both rides' flips:\n" << listing.out;
  EXPECT_NE(listing.out.find("Levels Unlocked\tint\t2\n"), std::string::npos) << "level 1 unlocks level 2 once:\n"
                                                                              << listing.out;
  fs::remove_all(dir);
}

TEST(SettingsTrouble, AWriteThatFailsDuringPlayPutsTheNoticeOnScreenOnce) {
  const std::string dir = sl::test::tempDir("settings-notice");
  // Declared before the engine so that it is destroyed after it. The engine holds a store opened
  // through this VFS, which must be closed before the VFS goes away.
  FaultyVfs vfs(Fault::None);
  sl::Engine engine;
  engine.setSettings(Settings::open(dir));
  engine.createObject("Canvas")->addComponent<sl::Canvas>();
  // Counts the notices on screen, taking a missing ScreenNotice object as none.
  auto plates = [&] {
    sl::Object* root = engine.find("ScreenNotice");
    return root ? root->transform().children().size() : 0u;
  };
  for (int i = 0; i < 30; ++i) engine.runFrame(1.0 / 60);
  engine.settings().addInt("XP", 200);
  engine.runFrame(1.0 / 60);
  EXPECT_EQ(plates(), 0u) << "saving works: nothing to tell";
  FaultyVfs::set(Fault::FullDisk);
  engine.settings().addInt("XP", 200);
  engine.runFrame(1.0 / 60);
  ASSERT_EQ(plates(), 1u);
  EXPECT_NE(engine.find("ScreenNotice/Notice/Words")->getComponent<sl::Text>()->text.find("The disk is full."),
            std::string::npos);
  // Twenty frames of one second each give the notice time to expire while every write still meets
  // the full disk. A notice raised on each failure would still be showing at the end.
  for (int i = 0; i < 20; ++i) {
    engine.settings().setInt("Probe", i);
    engine.runFrame(1.0);
  }
  EXPECT_EQ(plates(), 0u) << "told once; it has had its time";
  // Both adds of 200 count, though the second was made on the full disk.
  EXPECT_EQ(engine.settings().getInt("XP"), 400);
  fs::remove_all(dir);
}
