/*
 * Checks an update document and splits it into its parts, going from the fixed header through the
 * body length and byte sum to the variable parts. Each test relies on the ones before it, so their
 * order matters. On failure the output may already hold the fields read so far.
 */
#include "emulator/update_stream.h"

#include <cstring>

namespace qm_emu {

namespace {

// Reads a little-endian value at any alignment. The casts come before the shifts because a byte of
// 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t Dword(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool Fail(std::string* problem, const char* why) {
  if (problem) *problem = why;
  return false;
}

}  // namespace

bool ParseUpdate(const Bytes& s, UpdateDocument* out, std::string* problem) {
  *out = UpdateDocument{};
  // The smallest document is 43 + 4 + 1 + 4 = 52 bytes, which covers every fixed offset read
  // below.
  if (s.size() < kUpdateHeaderSize + 4 + 1 + 4) return Fail(problem, "too short");
  static const std::uint8_t kPrefix[5] = {0x1B, 0x7C, 0x01, 0x05, 0x00};
  if (std::memcmp(s.data(), kPrefix, 5) != 0) return Fail(problem, "no update header");
  if (std::memcmp(s.data() + 5, kBoardGuard, 5) != 0) return Fail(problem, "board guard mismatch");
  const char* name = reinterpret_cast<const char*>(s.data() + 10);
  out->board.assign(name, strnlen(name, 16));
  out->date_code.assign(reinterpret_cast<const char*>(s.data() + 26), 6);
  if (s[42] != 0x10) return Fail(problem, "bad header end");
  // Held in 64 bits so that adding start cannot wrap. The length includes the four bytes of the
  // sum: a 52-byte document has a body of 5.
  std::uint64_t body = Dword(s.data() + kUpdateHeaderSize);
  std::size_t start = kUpdateHeaderSize + 4;
  if (start + body != s.size()) return Fail(problem, "body length mismatch");
  std::size_t end = s.size() - 4;  // the byte sum
  std::uint32_t sum = 0;
  for (std::size_t i = start; i < end; ++i) sum += s[i];
  if (sum != Dword(s.data() + end)) return Fail(problem, "byte sum mismatch");

  // Install programs until the flag byte: the flag is where the rest of the
  // body is exactly the flag and, with flag 1, one correction part.
  std::size_t pos = start;
  while (pos < end) {
    // A 0 or 1 here may also be the low byte of a program size, so it counts as the flag only if
    // the rest fits exactly.
    if (s[pos] == 0 && pos + 1 == end) return true;
    if (s[pos] == 1 && pos + 10 <= end) {
      // The 10 bytes before the data are flag 1, size 4, kind 1 and address 4.
      std::uint32_t size = Dword(s.data() + pos + 1);
      if (static_cast<std::uint64_t>(pos) + 10 + size == end) {
        out->has_correction = true;
        out->kind = s[pos + 5];
        out->address = Dword(s.data() + pos + 6);
        out->data.assign(s.begin() + static_cast<std::ptrdiff_t>(pos + 10), s.begin() + static_cast<std::ptrdiff_t>(end));
        return true;
      }
    }
    if (pos + 4 > end) break;
    std::uint32_t size = Dword(s.data() + pos);
    if (static_cast<std::uint64_t>(pos) + 4 + size > end) break;
    out->programs.push_back(size);
    pos += 4 + size;
  }
  return Fail(problem, "parts do not fill the body");
}

}  // namespace qm_emu
