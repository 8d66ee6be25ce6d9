#pragma once
// Dot-size tables: for every ink level 0 to 255, how much of each of the
// three dot sizes (small, medium, large) to lay, in units of 4080 per full
// coverage. Built from an ink model: the ink amount a = level / 255 (in
// large-drop equivalents, a small drop holding `small` and a medium drop
// `medium` of a large one's ink) is laid first with small dots up to
// `small_cover`, then small dots are traded for medium ones until the paper
// is fully covered with medium dots at a = medium, then medium for large.
// Every running sum (all sizes, medium and large, large) rises with the
// level, so the screen never takes a dot away as a level rises.
#include <array>
#include <cstdint>
#include <vector>

namespace zel::screentables {

inline constexpr std::uint32_t kFullDot = 4080;

struct DropModel {
  double small;        // ink of a small drop, large = 1
  double medium;       // ink of a medium drop
  double small_cover;  // largest coverage laid with small dots alone
  double max_ink;      // ink at level 255, large-drop equivalents
};

using DotRows = std::vector<std::array<std::uint32_t, 3>>;  // 256 rows: small, medium, large

DotRows DotSizeRows(const DropModel& model);

// Level curve of a plane: 256 values in 1/256 levels (level i unchanged is
// i x 256). Dot-gain compensation: a drop spreads on the paper, so a share a
// of the pixels prints as a + 4 gain a (1 - a) (gain = the extra coverage at
// half coverage); the curve asks for the share that prints as the level.
using LevelCurve = std::vector<std::uint16_t>;
LevelCurve DotGainCurve(double gain);

struct DotTableSpec {
  std::uint8_t colour_code;
  std::uint8_t table;  // index into the rows list; the curve of the same index serves it
};

// A version-5 dot-size table with the given dot tables, one level curve per
// dot table, and colour entries.
std::vector<std::uint8_t> DotSizeTable(const std::vector<DotRows>& tables, const std::vector<LevelCurve>& curves,
                                       const std::vector<DotTableSpec>& colours);

// The dot sizes' values (tenths of a nanogram per drop in the class set).
inline constexpr std::array<std::uint16_t, 3> kDropWeights = {40, 90, 180};

}  // namespace zel::screentables
