#pragma once
// Fixture files, a fixed clock and the hand-written header bytes shared by
// the update stream tests.
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text.h"

namespace fwtest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

inline fs::path WriteBytes(const fs::path& p, const Bytes& b) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return p;
}

// Local time is taken in the zone `tz` for the rest of the test program.
inline void SetZone(const char* tz) {
  setenv("TZ", tz, 1);
  tzset();
}

// A clock standing at the given UTC time.
inline auto FixedClock(int y, unsigned m, unsigned d, int hour = 12) {
  using namespace std::chrono;
  const auto t = sys_days{year{y} / month{m} / day{d}} + hours{hour};
  return [t] { return system_clock::time_point(t); };
}

// Header of every stream dated 9 December 2016, worked out by hand: command
// prefix, board name, "K00910", ten '?', 0x10.
inline const Bytes kHeader9Dec2016 = {
    0x1B, 0x7C, 0x01, 0x05, 0x00, 0x55, 0x50, 0x44, 0x01, 0x00,            // prefix
    'R',  '4',  '3',  'K',  'X',  '7',  '2',  '0',  '9',  0,    0, 0, 0, 0, 0, 0,  // board
    'K',  '0',  '0',  '9',  '1',  '0',                                     // date
    '?',  '?',  '?',  '?',  '?',  '?',  '?',  '?',  '?',  '?',  0x10};

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace fwtest
