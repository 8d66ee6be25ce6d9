#pragma once
// Level curve adjustments of a job's dot-size record: a curve set passed
// with the source (tag 560) composed into the planes' curves, or a dot
// weight compensation chosen by switch values (tag 514), the layer table
// and the ink weight table of the parameter row.
#include <cstddef>
#include <cstdint>

#include "printdata/dotscreen/dots/dot_size_record.h"

namespace zel::dotscreen {

inline constexpr std::uint32_t kLayerTableId = 991;

struct CurveAdjustInput {
  std::int32_t ink_table;             // "INK-ID"; -1: none
  const std::uint8_t* switch_values;  // tag 514, or null
  const std::uint8_t* curve_set;      // tag 560, or null
  const char* ink_set_text;           // "ink_set" of the row
  const char* sixth_text;             // sixth column of the row
  const ColourOrder* order;
  std::int32_t ink_set_code;
  std::int32_t output_bits;
};

// 0, 6 (bad switch values or no sixth-column text), 16 (layer table), 17
// (ink weight table), or the codes of fetching a table.
int AdjustLevelCurves(DotSizeRecord* record, const CurveAdjustInput& input, WorkMemory* memory,
                      TableSource* tables);

// Composes curve c (fraction bits f) into every plane curve p:
// p[i] = old[j] + (old[j + 1] - old[j]) x g / 256 with j = c[i] >> f.
// False when f lies outside 0 to 8.
bool ComposeCurve(std::uint32_t* plane_curve, const std::uint32_t* curve, int fraction_bits);

// Applies a curve set of `size` bytes (planes of codes 12 and 13 take the
// curve of code 0 when the job has a black slot); false, with nothing
// changed, when it is malformed.
bool ApplyCurveSet(DotSizeRecord* record, const std::uint8_t* curve_set, std::size_t size, bool black_slot);
// The total size a curve set states (its first four bytes).
std::uint32_t CurveSetSize(const std::uint8_t* curve_set);

}  // namespace zel::dotscreen
