#pragma once
// The dust-limit result block: one heap block that carries its own
// addresses. Layout (64-bit, in this order, each part starting right after
// the one before):
//   QSCN_DUSTLIMIT_DATA     colour count N and the address of the colour table
//   QSCN_DUSTLIMIT_INK[N]   per colour: its pattern count n(i) and the address
//                           of its first pattern entry
//   QSCN_DUSTLIMIT_ENTRY[]  the n(0) entries of colour 0, then of colour 1, ...
// Size = sizeof(QSCN_DUSTLIMIT_DATA) + N * sizeof(QSCN_DUSTLIMIT_INK)
//        + sum n(i) * sizeof(QSCN_DUSTLIMIT_ENTRY); a copy handed to a caller
// has every address rewritten to point into the caller's buffer.
#include <cstddef>
#include <cstdint>

namespace scancorrect {

// Nine values, three groups of three: group g, raster part p (upper, normal,
// lower) at 3g + p. Group 0 the dust limits, 1 the light and 2 the dark dust
// densities.
struct QSCN_DUSTLIMIT_ENTRY {
  std::uint32_t value[9];
};

struct QSCN_DUSTLIMIT_INK {
  std::uint32_t count;
  QSCN_DUSTLIMIT_ENTRY* entries;
};

struct QSCN_DUSTLIMIT_DATA {
  std::uint32_t ink_count;
  QSCN_DUSTLIMIT_INK* inks;
};

static_assert(sizeof(QSCN_DUSTLIMIT_ENTRY) == 36);
static_assert(alignof(QSCN_DUSTLIMIT_ENTRY) <= alignof(QSCN_DUSTLIMIT_INK));

inline constexpr std::size_t DustLimitSize(std::uint32_t inks, std::uint64_t patterns) {
  return sizeof(QSCN_DUSTLIMIT_DATA) + inks * sizeof(QSCN_DUSTLIMIT_INK) +
         static_cast<std::size_t>(patterns) * sizeof(QSCN_DUSTLIMIT_ENTRY);
}

// The line-limit result: four values (their meaning is the line-limit
// operation's).
struct QSCN_LINELIMIT_DATA {
  std::uint32_t value[4];
};
static_assert(sizeof(QSCN_LINELIMIT_DATA) == 16);

}  // namespace scancorrect
