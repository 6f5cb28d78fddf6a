// The replay reader on arbitrary bytes: it either reads a replay or throws ReplayError; any
// other exception, a crash, a sanitizer report or a run out of memory is a finding. What it
// reads must also write back and read again the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/replay/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  sl::Replay r;
  try {
    r = sl::Replay::decode(bytes, "fuzz");
  } catch (const sl::ReplayError&) {
    return 0;
  }
  const sl::Replay again = sl::Replay::decode(r.encode(), "again");
  if (again.steps != r.steps || again.checksums != r.checksums || again.header.level != r.header.level ||
      again.header.settings != r.header.settings || again.header.fixedDeltaTime != r.header.fixedDeltaTime ||
      again.poseSamples() != r.poseSamples())
    std::abort();
  return 0;
}
