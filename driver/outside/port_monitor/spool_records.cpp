#include "driver/outside/port_monitor/spool_records.h"

#include <cstring>

namespace zel::portmon {

namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool Fail(std::string* error, const std::string& why, std::size_t at) {
  if (error) *error = why + " at byte " + std::to_string(at);
  return false;
}

}  // namespace

bool ParseSpoolRecords(const std::uint8_t* data, std::size_t size, std::vector<SpoolRecord>* out,
                       std::string* error) {
  out->clear();
  std::size_t at = 0;
  while (at < size) {
    if (size - at < 5) return Fail(error, "short record", at);
    SpoolRecord r;
    r.kind = data[at];
    if (r.kind < 1 || r.kind > 3) return Fail(error, "unknown record kind " + std::to_string(r.kind), at);
    const std::size_t name = U16(data + at + 1);
    if (name < 4 || (name & 1)) return Fail(error, "bad name size", at);
    if (size - at - 3 < name) return Fail(error, "name past the end", at);
    const std::uint8_t* p = data + at + 3;
    for (std::size_t i = 0; i + 2 < name; i += 2) {
      const char16_t c = U16(p + i);
      if (c == 0) return Fail(error, "terminator inside the name", at);
      r.path += c;
    }
    if (U16(p + name - 2) != 0) return Fail(error, "name without terminator", at);
    at += 3 + name;
    if (r.kind == 1) {
      if (size - at < 24) return Fail(error, "short parameter block", at);
      const std::uint8_t* q = data + at;
      if (U16(q) != 24 || q[2] != 3) return Fail(error, "bad parameter block", at);
      for (int i = 0; i < 3; ++i) {
        const std::uint8_t* v = q + 3 + 7 * i;
        if (U16(v) != 7 || v[2] != i + 1) return Fail(error, "bad parameter", at);
      }
      r.print_count = U32(q + 6);
      r.paper_width = static_cast<std::int32_t>(U32(q + 13));
      r.paper_height = static_cast<std::int32_t>(U32(q + 20));
      at += 24;
    }
    out->push_back(std::move(r));
  }
  return true;
}

}  // namespace zel::portmon
