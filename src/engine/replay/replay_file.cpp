/*
 * Turns a ride's recorded inputs into a compact binary file and back, and refuses bytes whose
 * counts and ranges do not agree. Encoding appends to one string and seals it with a CRC over all
 * that precedes it. Decoding checks magic, size, version and that CRC first, then moves a
 * bounds-checked cursor through the content, going over the input runs twice, and must end exactly
 * where the CRC starts. Capturing and applying a step share one key table, so a bit means the same
 * key both ways. Files are read whole before decoding and written through a temporary name.
 */
#include "engine/replay/replay_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace sl {

namespace {
constexpr char kMagic[4] = {'S', 'L', 'R', 'P'};

// Takes n apart from the string's own size so that decode can leave out the four stored CRC bytes
// at the end.
std::uint32_t crc32(const std::string& data, std::size_t n) {
  std::uint32_t c = 0xffffffffu;
  for (std::size_t i = 0; i < n; ++i) {
    // Without the cast a byte of 0x80 or more would be sign-extended where char is signed, and
    // would flip the upper bits of c as well.
    c ^= static_cast<unsigned char>(data[i]);
    // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in only for a set bit, without a branch: c = 1 becomes 0xedb88320, c = 2 becomes 1.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Writes the low byte first whatever the machine's own order: 0x0102 in two bytes becomes 02 01.
// Bits above the given width are dropped, so the caller must choose a width that holds the value.
void putU(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
// Seven bits per byte, lowest group first, with the high bit set while more follow. 300 becomes AC
// 02: its low seven bits are 0x2C, marked with 0x80, and 300 >> 7 is 2. Zero still takes one byte.
void putVar(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

// A cursor over the bytes from pos up to end that throws instead of reading past end. It keeps
// references, so the string and the name must outlive it.
struct Reader {
  const std::string& s;
  std::size_t pos;
  std::size_t end;
  const std::string& name;
  [[noreturn]] void fail(const std::string& what) const {
    throw ReplayError(name + ": " + what + " (at byte " + std::to_string(pos) + ")");
  }
  std::uint64_t u(int bytes) {
    // Compares against the room left, which relies on pos never exceeding end; a larger pos would
    // wrap the unsigned subtraction and let the read through.
    if (end - pos < static_cast<std::size_t>(bytes)) fail("the file ends early");
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[pos++])) << (8 * i);
    return v;
  }
  std::uint64_t var() {
    std::uint64_t v = 0;
    // Ten bytes at most, with shifts 0 to 63. A tenth byte that still announces another falls out
    // of the loop and is refused, so no shift reaches 64.
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos >= end) fail("the file ends early");
      auto b = static_cast<unsigned char>(s[pos++]);
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    fail("a count is malformed");
  }
};

// Copying the bytes keeps the exact bit pattern and avoids the undefined behaviour of reading a
// float through an integer pointer.
float bitsToFloat(std::uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}
std::uint32_t floatBits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
}  // namespace

// A key's place in this list is its bit in StepInput::keys: Left is bit 0, Return is bit 10.
// Reordering or inserting would change what existing files mean, and the 16-bit field leaves room
// for five more at the end.
const std::vector<Key>& replayKeys() {
  static const std::vector<Key> keys = {Key::Left, Key::Right, Key::Up, Key::Down,  Key::A,     Key::D,
                                        Key::W,    Key::S,     Key::C,  Key::Space, Key::Return};
  return keys;
}

// Leaves the game bits at zero, since RawInput is its only source; the recorder fills them in
// afterwards.
StepInput captureStep(const RawInput& raw) {
  StepInput s;
  const auto& keys = replayKeys();
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (raw.keys[static_cast<std::size_t>(keys[i])]) s.keys |= static_cast<std::uint16_t>(1u << i);
  for (int b = 0; b < 16; ++b)
    if (raw.gamepad[static_cast<std::size_t>(b)]) s.pad |= static_cast<std::uint16_t>(1u << b);
  s.accelX = raw.acceleration.x;
  s.stickX = raw.stickX;
  s.stickY = raw.stickY;
  s.triggerLeft = raw.triggerLeft;
  s.triggerRight = raw.triggerRight;
  return s;
}

void applyStep(const StepInput& step, RawInput& raw) {
  const auto& keys = replayKeys();
  // Released keys are written as well as pressed ones, so a listed key held on the live keyboard
  // cannot leak into the ride being played.
  for (std::size_t i = 0; i < keys.size(); ++i) raw.keys[static_cast<std::size_t>(keys[i])] = (step.keys >> i) & 1u;
  for (int b = 0; b < 16; ++b) raw.gamepad[static_cast<std::size_t>(b)] = (step.pad >> b) & 1u;
  raw.acceleration.x = step.accelX;
  raw.stickX = step.stickX;
  raw.stickY = step.stickY;
  raw.triggerLeft = step.triggerLeft;
  raw.triggerRight = step.triggerRight;
}

// Each float goes in as four bytes, low byte first, so the order of the values matters and 0.0 and
// -0.0 hash differently. A count of zero returns the seed, and passing an earlier result as the
// seed continues that hash.
std::uint64_t hashFloats(const float* values, std::size_t count, std::uint64_t seed) {
  std::uint64_t h = seed;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t b = floatBits(values[i]);
    for (int k = 0; k < 4; ++k) {
      h ^= (b >> (8 * k)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// Layout: magic "SLRP", u16 format version, u32 header length, header JSON, varint step-run
// count, runs (varint length, u16 keys, u16 pad, f32 accel x, u8 game bits, then from version 2
// f32 stick x, stick y, left trigger, right trigger), varint checksum count, u64 checksums, the
// pose track, u32 CRC-32 of everything before it. Little-endian throughout.
std::string Replay::encode() const {
  // The length is given because kMagic has no terminating zero.
  std::string out(kMagic, 4);
  putU(out, kReplayFormatVersion, 2);
  // The step count is stored although the runs imply it: decode uses it to bound every later count
  // and to check that the run lengths add up.
  nlohmann::json h = {{"gameVersion", header.gameVersion},
                      {"level", header.level},
                      {"bike", header.bike},
                      {"settings", header.settings},
                      {"fixedDeltaTime", header.fixedDeltaTime},
                      {"checksumEvery", header.checksumEvery},
                      {"poseEvery", header.poseEvery},
                      {"finished", header.finished},
                      {"seconds", header.seconds},
                      {"score", header.score},
                      {"recordedAtMs", header.recordedAtMs},
                      {"steps", steps.size()}};
  const std::string hs = h.dump();
  putU(out, hs.size(), 4);
  out += hs;
  // Consecutive equal steps collapse into one run. Fifty steps of the same held keys take 26
  // bytes, one for the length and 25 for the fields, where fifty separate records would take 1250.
  // A stick that moves at every step starts a new run each time.
  std::vector<std::pair<std::uint64_t, StepInput>> runs;
  for (const StepInput& s : steps) {
    if (!runs.empty() && runs.back().second == s)
      ++runs.back().first;
    else
      runs.emplace_back(1, s);
  }
  putVar(out, runs.size());
  for (auto& [n, s] : runs) {
    // The order and widths of these fields are repeated in both passes of decode and in its
    // runBytes, so a change here needs a new format version and a matching branch there.
    putVar(out, n);
    putU(out, s.keys, 2);
    putU(out, s.pad, 2);
    putU(out, floatBits(s.accelX), 4);
    putU(out, s.game, 1);
    for (float v : {s.stickX, s.stickY, s.triggerLeft, s.triggerRight}) putU(out, floatBits(v), 4);
  }
  putVar(out, checksums.size());
  for (std::uint64_t c : checksums) putU(out, c, 8);
  const std::size_t samples = poseSamples();
  putVar(out, poseBodies);
  putVar(out, samples);
  // Scales, rounds and stores a signed 16-bit value. The clamp comes first because a larger value
  // would wrap to a wrong one; at scale 1000 it limits an offset to 32.767 m on each axis. Going
  // through int16 and uint16 keeps the sign in two bytes: -1 becomes 0xffff.
  auto q16 = [](float v, float scale) {
    const float c = std::clamp(v * scale, -32767.0f, 32767.0f);
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c))));
  };
  for (std::size_t i = 0; i < samples; ++i) {
    const BodyPose* p = &poses[i * poseBodies];
    for (std::uint16_t b = 0; b < poseBodies; ++b) {
      // The first body keeps full float positions because a world position may lie far outside
      // 16-bit millimetres. The others are offsets from it, which makes 20 bytes for the first
      // body and 14 for each other one.
      if (b == 0) {
        putU(out, floatBits(p[0].position.x), 4);
        putU(out, floatBits(p[0].position.y), 4);
        putU(out, floatBits(p[0].position.z), 4);
      } else {
        const Vec3 d = p[b].position - p[0].position;
        putU(out, q16(d.x, 1000), 2);
        putU(out, q16(d.y, 1000), 2);
        putU(out, q16(d.z, 1000), 2);
      }
      // Unit length keeps every component within -1 to 1, so the scale of 32767 never meets the
      // clamp by more than rounding.
      const Quat q = p[b].rotation.normalized();
      putU(out, q16(q.x, 32767), 2);
      putU(out, q16(q.y, 32767), 2);
      putU(out, q16(q.z, 32767), 2);
      putU(out, q16(q.w, 32767), 2);
    }
  }
  // The CRC is computed as an argument, before putU appends anything, so it covers everything
  // except itself.
  putU(out, crc32(out, out.size()), 4);
  return out;
}

namespace {
// The header's fields, each of its own type and in its own range; a field of another type
// (a text where a number goes, a negative count, a fraction) is refused, never converted.
struct HeaderReader {
  const nlohmann::json& h;
  const std::string& name;
  [[noreturn]] void bad(const char* key, const std::string& why) const {
    throw ReplayError(name + ": the header's \"" + key + "\" " + why);
  }
  const nlohmann::json& field(const char* key) const {
    // Uses find because the library's const operator[] must not be given a key that is absent.
    auto it = h.find(key);
    if (it == h.end()) bad(key, "is missing");
    return *it;
  }
  std::string text(const char* key) const {
    const nlohmann::json& v = field(key);
    if (!v.is_string()) bad(key, "is not a text");
    std::string out = v.get<std::string>();
    if (out.size() > 256) bad(key, "is longer than 256 characters");
    return out;
  }
  // A whole number from lo to hi; JSON's 5.0 is a number with a fraction here.
  std::int64_t whole(const char* key, std::int64_t lo, std::int64_t hi) const {
    const nlohmann::json& v = field(key);
    // The parser keeps non-negative integers as unsigned. The value is compared with hi before it
    // is cast, so one above INT64_MAX cannot turn negative and slip under the limit; this needs hi
    // to be zero or more.
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(hi) || static_cast<std::int64_t>(u) < lo)
        bad(key, "is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
      return static_cast<std::int64_t>(u);
    }
    if (!v.is_number_integer()) bad(key, "is not a whole number");
    const auto i = v.get<std::int64_t>();
    if (i < lo || i > hi) bad(key, "is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
    return i;
  }
  double number(const char* key, double lo, double hi) const {
    const nlohmann::json& v = field(key);
    if (!v.is_number()) bad(key, "is not a number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi) bad(key, "is out of range");
    return d;
  }
  bool flag(const char* key) const {
    const nlohmann::json& v = field(key);
    if (!v.is_boolean()) bad(key, "is not true or false");
    return v.get<bool>();
  }
};
}  // namespace

std::uint64_t maxRideSteps(float fixedDeltaTime) {
  // Written as a negated range so that NaN also gives 0, which callers take as no steps allowed.
  if (!(fixedDeltaTime >= kMinFixedDeltaTime && fixedDeltaTime <= kMaxFixedDeltaTime)) return 0;
  // Rounds up. The float nearest 0.02 is slightly below it, so 3600 s comes to just over 180000
  // steps and the limit is 180001.
  return static_cast<std::uint64_t>(std::ceil(kMaxRideSeconds / static_cast<double>(fixedDeltaTime)));
}

Replay Replay::decode(const std::string& bytes, const std::string& name) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0)
    throw ReplayError(name + ": not a Stuntline replay (it does not start with SLRP)");
  // Fourteen bytes are the magic, version, header length and CRC. With fewer, the positions
  // counted back from the end below would overlap the front fields.
  if (bytes.size() < 4 + 2 + 4 + 4)
    throw ReplayError(name + ": the file ends early (" + std::to_string(bytes.size()) + " bytes)");
  if (bytes.size() > kMaxReplayFileBytes)
    throw ReplayError(name + ": larger than a replay can be (" + std::to_string(kMaxReplayFileBytes >> 20) + " MiB)");
  // The cursor ends four bytes early, so the stored CRC can never be read as content.
  Reader r{bytes, 4, bytes.size() - 4, name};
  const auto version = static_cast<std::uint16_t>(r.u(2));
  // Comes before the CRC test, so a file of another version is reported as that and not as
  // damaged.
  if (version < kOldestReplayFormatVersion || version > kReplayFormatVersion)
    throw ReplayError(name + ": replay format version " + std::to_string(version) + ", this game reads versions " +
                      std::to_string(kOldestReplayFormatVersion) + " to " + std::to_string(kReplayFormatVersion));
  const bool hasPad = version >= 2;
  const std::size_t runBytes = hasPad ? 26 : 10;  // the smallest run: a one-byte length and its fields
  Reader tail{bytes, bytes.size() - 4, bytes.size(), name};
  const auto stored = static_cast<std::uint32_t>(tail.u(4));
  if (stored != crc32(bytes, bytes.size() - 4))
    throw ReplayError(name + ": the file is damaged or truncated (its checksum does not match)");
  Replay out;
  out.fileCrc = stored;
  const std::uint64_t hlen = r.u(4);
  // Must hold before the iterators below are formed, as they would otherwise point past the
  // string.
  if (hlen > r.end - r.pos) r.fail("the header runs past the end");
  nlohmann::json h;
  try {
    h = nlohmann::json::parse(bytes.begin() + static_cast<std::ptrdiff_t>(r.pos),
                              bytes.begin() + static_cast<std::ptrdiff_t>(r.pos + hlen));
  } catch (const nlohmann::json::exception& e) {
    throw ReplayError(name + ": the header is not valid JSON (" + e.what() + ")");
  }
  r.pos += hlen;
  if (!h.is_object()) throw ReplayError(name + ": the header is not a JSON object");
  const HeaderReader f{h, name};
  ReplayHeader& o = out.header;
  o.gameVersion = f.text("gameVersion");
  o.level = f.text("level");
  o.bike = f.text("bike");
  {
    const nlohmann::json& s = f.field("settings");
    if (!s.is_object() || s.size() > 64) f.bad("settings", "is not an object of at most 64 texts");
    for (auto it = s.begin(); it != s.end(); ++it) {
      // The type test has to come first: get_ref on a value that is not a string throws the
      // library's own exception, not a ReplayError.
      if (!it.value().is_string() || it.key().size() > 256 || it.value().get_ref<const std::string&>().size() > 256)
        f.bad("settings", "holds \"" + it.key().substr(0, 64) + "\", which is not a text of at most 256 characters");
      o.settings[it.key()] = it.value().get<std::string>();
    }
  }
  // The wide bound only keeps the conversion to float in range. The real limits are applied after
  // narrowing, to the value that will be used as the step length.
  const double dt = f.number("fixedDeltaTime", 0, 1e9);
  o.fixedDeltaTime = static_cast<float>(dt);
  if (!(o.fixedDeltaTime >= kMinFixedDeltaTime && o.fixedDeltaTime <= kMaxFixedDeltaTime))
    f.bad("fixedDeltaTime", "is not a step length from 1/1000 to 1/10 s");
  const std::uint64_t maxSteps = maxRideSteps(o.fixedDeltaTime);
  // At least 1, because the step count is divided by it below. poseEvery may be 0, which means
  // that no poses are sampled.
  o.checksumEvery = static_cast<std::uint32_t>(f.whole("checksumEvery", 1, UINT32_MAX));
  o.poseEvery = static_cast<std::uint32_t>(f.whole("poseEvery", 0, UINT32_MAX));
  o.finished = f.flag("finished");
  o.seconds = static_cast<float>(f.number("seconds", 0, kMaxRideSeconds));
  o.score = static_cast<std::int32_t>(f.whole("score", INT32_MIN, INT32_MAX));
  o.recordedAtMs = f.whole("recordedAtMs", INT64_MIN, INT64_MAX);
  const auto total = static_cast<std::uint64_t>(f.whole("steps", 0, static_cast<std::int64_t>(maxSteps)));

  // Every count is checked against what the header and the file allow before anything is
  // allocated: a short file cannot claim a long ride.
  const std::uint64_t runs = r.var();
  // Dividing the room left avoids a product that could overflow: 100 bytes hold at most 3 version
  // 2 runs of 26 bytes.
  if (runs > (r.end - r.pos) / runBytes) r.fail("more input runs than the file holds");
  if (runs > total) r.fail("more input runs than steps");
  // The first pass only adds up the run lengths. Once they are known to match, the cursor returns
  // here and the second pass builds the steps, so a bad length is refused before memory is taken
  // for it.
  const std::size_t runsAt = r.pos;
  std::uint64_t sum = 0;
  for (std::uint64_t i = 0; i < runs; ++i) {
    const std::uint64_t n = r.var();
    r.u(4);  // keys and buttons
    r.u(5);  // acceleration and game bits
    if (hasPad) {
      r.u(8);  // stick
      r.u(8);  // triggers
    }
    // sum never exceeds total, so the subtraction cannot wrap, whereas sum + n could. With total
    // 100 and sum 60, a run of 41 is refused because 40 steps remain.
    if (n == 0 || n > total - sum) r.fail("the input runs do not add up to the header's step count");
    sum += n;
  }
  if (sum != total) r.fail("the input runs do not add up to the header's step count");
  r.pos = runsAt;
  out.steps.reserve(total);
  for (std::uint64_t i = 0; i < runs; ++i) {
    const std::uint64_t n = r.var();
    StepInput s;
    s.keys = static_cast<std::uint16_t>(r.u(2));
    s.pad = static_cast<std::uint16_t>(r.u(2));
    s.accelX = bitsToFloat(static_cast<std::uint32_t>(r.u(4)));
    s.game = static_cast<std::uint8_t>(r.u(1));
    if (!std::isfinite(s.accelX)) r.fail("an input run's acceleration is not a number");
    // Version 1 runs skip this and keep the zeros StepInput starts with.
    if (hasPad) {
      s.stickX = bitsToFloat(static_cast<std::uint32_t>(r.u(4)));
      s.stickY = bitsToFloat(static_cast<std::uint32_t>(r.u(4)));
      s.triggerLeft = bitsToFloat(static_cast<std::uint32_t>(r.u(4)));
      s.triggerRight = bitsToFloat(static_cast<std::uint32_t>(r.u(4)));
      // The negated comparisons also refuse NaN, for which every ordering is false.
      if (!(std::abs(s.stickX) <= 1 && std::abs(s.stickY) <= 1))
        r.fail("an input run's stick is not a position from -1 to 1");
      if (!(s.triggerLeft >= 0 && s.triggerLeft <= 1 && s.triggerRight >= 0 && s.triggerRight <= 1))
        r.fail("an input run's trigger is not an amount from 0 to 1");
    }
    out.steps.insert(out.steps.end(), n, s);
  }
  // One checksum per whole interval of steps, no more and no fewer: a file cannot drop the
  // checks that would show its inputs were changed.
  const std::uint64_t sums = r.var();
  // Integer division drops an unfinished interval: 120 steps at one checksum every 50 must come
  // with exactly 2.
  if (sums != total / o.checksumEvery)
    r.fail("the file has " + std::to_string(sums) + " checksums where its " + std::to_string(total) +
           " steps at one every " + std::to_string(o.checksumEvery) + " make " +
           std::to_string(total / o.checksumEvery));
  if (sums > (r.end - r.pos) / 8) r.fail("more checksums than the file holds");
  out.checksums.reserve(sums);
  for (std::uint64_t i = 0; i < sums; ++i) out.checksums.push_back(r.u(8));
  // Separate declarators are evaluated left to right, so bodies is read before samples, as encode
  // wrote them.
  const std::uint64_t bodies = r.var(), samples = r.var();
  if (bodies > 1024) r.fail("more bodies in the pose track than a bike has");
  // Fourteen bytes is the smallest body record: three offsets and four rotation parts of two bytes
  // each. Testing bodies first keeps the divisor from being zero.
  if (bodies && samples > (r.end - r.pos) / (bodies * 14)) r.fail("more pose samples than the file holds");
  // The extra one is the sample taken before the first step: 100 steps with a pose every 10 allow
  // 11 samples.
  if (bodies && samples && (o.poseEvery == 0 || samples > total / o.poseEvery + 1))
    r.fail("more pose samples than the ride's steps make");
  out.poseBodies = static_cast<std::uint16_t>(bodies);
  out.poses.reserve(bodies ? bodies * samples : 0);
  // Undoes q16. The int16 cast brings the sign back: 0xfc18 is -1000, which at scale 1000 is -1 m.
  auto s16 = [&r](float scale) { return static_cast<float>(static_cast<std::int16_t>(r.u(2))) / scale; };
  // Without bodies the sample count is ignored, so a huge one cannot keep the loop running.
  for (std::uint64_t i = 0; i < (bodies ? samples : 0); ++i) {
    Vec3 root;
    for (std::uint64_t b = 0; b < bodies; ++b) {
      BodyPose p;
      if (b == 0) {
        root.x = bitsToFloat(static_cast<std::uint32_t>(r.u(4)));
        root.y = bitsToFloat(static_cast<std::uint32_t>(r.u(4)));
        root.z = bitsToFloat(static_cast<std::uint32_t>(r.u(4)));
        if (!std::isfinite(root.x) || !std::isfinite(root.y) || !std::isfinite(root.z))
          r.fail("a pose sample is not a position");
        p.position = root;
      } else {
        const float x = s16(1000), y = s16(1000), z = s16(1000);
        p.position = root + Vec3{x, y, z};
      }
      const float qx = s16(32767), qy = s16(32767), qz = s16(32767), qw = s16(32767);
      // Rounding to 16 bits leaves the length slightly off one, so it is restored here.
      p.rotation = Quat{qx, qy, qz, qw}.normalized();
      out.poses.push_back(p);
    }
  }
  if (r.pos != r.end) r.fail("bytes left over after the checksums");
  return out;
}

std::string readRegularFile(const std::string& path, std::uint64_t maxBytes, const char* what) {
  // O_NONBLOCK: opening a pipe must not wait for a writer; it is refused below like a device.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw ReplayError(path + ": cannot open the " + what + " (" + std::strerror(errno) + ")");
  // Closes the descriptor on every way out, including each throw below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Asks about the open descriptor, not the path, so the type and size belong to the file that is
  // read even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) throw ReplayError(path + ": cannot open the " + what + " (" + std::strerror(errno) + ")");
  if (!S_ISREG(st.st_mode)) throw ReplayError(path + ": not a regular file, so not a " + what);
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
    throw ReplayError(path + ": " + std::to_string(st.st_size) + " bytes, more than a " + what + " can be (" +
                      std::to_string(maxBytes) + ")");
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  // A read may return fewer bytes than asked or be interrupted by a signal, so it repeats until
  // the size seen at the start is reached or the file ends. Bytes added after that are not read.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ReplayError(path + ": cannot read the " + what + " (" + std::strerror(errno) + ")");
    if (n == 0) break;  // shrank while read: what is there is decoded (and its CRC judges it)
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

Replay Replay::load(const std::string& path) { return decode(readRegularFile(path, kMaxReplayFileBytes), path); }

void Replay::save(const std::string& path) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The result is not looked at here: if the directory cannot be made, the temporary file fails to
  // open and the check after the write reports it.
  fs::create_directories(fs::path(path).parent_path(), ec);
  // Sits beside the target because a rename cannot cross file systems.
  const std::string tmp = path + ".part";
  {
    // The enclosing block closes the stream, handing over its buffered bytes, before the rename
    // gives the file its final name.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    const std::string bytes = encode();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw ReplayError(tmp + ": cannot write the replay");
  }
  fs::rename(tmp, path, ec);
  if (ec) throw ReplayError(path + ": cannot write the replay (" + ec.message() + ")");
}

}  // namespace sl
