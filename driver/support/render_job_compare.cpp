/*
 * Decides whether two job descriptions match, reading both as raw memory at fixed offsets and not
 * through the struct. CompareJobDescriptions turns null pointers away and hands the rest to Equal,
 * which goes from the plain fields to the sub-records and stops at the first difference. The
 * offsets must stay in step with JobDescription and its sub-records in render_job_layout.h.
 */
#include "driver/support/render_job_compare.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "driver/settings/record_bytes.h"

using zel::drv::ReadField;

namespace {

const void* Pointer(const void* base, std::size_t offset) { return ReadField<const void*>(base, offset); }

template <typename T>
bool Same(const void* a, const void* b, std::size_t offset) {
  return ReadField<T>(a, offset) == ReadField<T>(b, offset);
}

// Both absent: equal; one absent: different; else the fields given.
template <typename Fields>
bool SameSubRecord(const void* a, const void* b, std::size_t offset, Fields fields) {
  const void* x = Pointer(a, offset);
  const void* y = Pointer(b, offset);
  if (!x && !y) return true;
  if (!x || !y) return false;
  return fields(x, y);
}

// A byte block: its pointer and its i32 length.
bool SameBlock(const void* a, const void* b, std::size_t pointer, std::size_t length) {
  const std::int32_t n = ReadField<std::int32_t>(a, length);
  if (n != ReadField<std::int32_t>(b, length)) return false;
  // A length of zero or less counts as equal whatever the pointers hold, and a negative n never
  // reaches memcmp, where it would turn into a huge size.
  if (n <= 0) return true;
  const void* x = Pointer(a, pointer);
  const void* y = Pointer(b, pointer);
  if (!x || !y) return x == y;
  return std::memcmp(x, y, static_cast<std::size_t>(n)) == 0;
}

// Fields not listed here have no effect on the result: two jobs that differ only in copies, at
// offset 68, still compare equal.
bool Equal(const void* a, const void* b) {
  if (!Same<std::uint32_t>(a, b, 8)) return false;
  for (std::size_t o = 20; o <= 64; o += 4)
    if (!Same<std::uint32_t>(a, b, o)) return false;
  for (std::size_t o : {72, 76, 84, 88, 104, 120, 160, 176})
    if (!Same<std::uint32_t>(a, b, o)) return false;
  if (!SameSubRecord(a, b, 112, [](const void* x, const void* y) {
        return Same<std::uint16_t>(x, y, 2) && Same<std::uint32_t>(x, y, 4) && Same<std::uint32_t>(x, y, 8);
      }))
    return false;
  // The sub-record's version at offset 0 is left out.
  if (!SameSubRecord(a, b, 136, [](const void* x, const void* y) {
        for (std::size_t o : {4, 8, 20})
          if (!Same<std::uint32_t>(x, y, o)) return false;
        for (std::size_t o : {12, 14, 16, 18, 24, 26, 28, 30})
          if (!Same<std::uint16_t>(x, y, o)) return false;
        return true;
      }))
    return false;
  if (!SameSubRecord(a, b, 144, [](const void* x, const void* y) {
        return SameBlock(x, y, 8, 16) && SameBlock(x, y, 24, 32) && SameBlock(x, y, 40, 48);
      }))
    return false;
  // A structure with the moved-image sub-record never compares equal.
  return !Pointer(a, 152) && !Pointer(b, 152);
}

}  // namespace

unsigned CompareJobDescriptions(const void* first, const void* second) {
  if (!first || !second) return 999;
  return Equal(first, second) ? 3 : 2;
}
