#pragma once
// Which roll a product prints from and whether its pages turn by 90
// degrees to fit it; every mismatch becomes a code that names what is
// wrong and on which source.
#include <cstdint>

#include "common/print_records.h"
#include "printhub/service/print_server_records.h"

inline constexpr std::int32_t kPaperSourceAny = 127;

enum : std::int32_t {
  kPaperNoSource = -8101,           // automatic selection: no usable roll
  kPaperSourceEmpty0 = -8102,       // the wished source 0 / 1 has no usable paper
  kPaperSourceEmpty1 = -8103,
  kPaperMismatch = -8104,           // + 0, 1, 2 for availability 3, 1, 2
  kPaperMisfit = -8107,
  kPaperMismatchMisfit = -8110,
  kPaperWrongMagazine0 = -8113,     // the wished magazine is not the one of source 0 / 1
  kPaperWrongMagazine1 = -8114,
  kPaperForceOperation = -8115,     // a mismatch, but the wished magazine is loaded: print on
};

struct RollChoice {
  std::int32_t available = 0;  // bit 1 source 0, bit 2 source 1
  std::int32_t source = kPaperSourceAny;
  bool mismatch = false;
};

// The automatic choice between the two rolls (entries ordered by source
// number) for a paper kind (-1: any) and type. 0, -1004 without entries,
// or -8101 when neither roll is usable.
std::int32_t ClassifyRolls(const PSPaperSourceEntry* entries, std::int32_t paper_kind, std::int32_t paper_type,
                           RollChoice* out);

// The roll for a product. stated is the size the product states and
// converted the size from its pixels, both in the unit of the roll widths
// (tenths of a millimetre); a stated size with a 0 is not used. source is
// 0, 1 or 127 (automatic), rotation 0, 90, 180, 270 or -1 (either).
// rotate and selected are written as the result code says.
std::int32_t ZELSelectPaperSource(const PSPaperSourceEntry* entries, SZELSize stated, std::int32_t count,
                                  std::int16_t magazine_id, std::int32_t source, std::int32_t rotation,
                                  SZELSize converted, std::int32_t paper_kind, std::int32_t paper_type, bool* rotate,
                                  std::int32_t* selected);

// Whether a roll of that width takes a page width x (tolerance either side).
inline bool RollFits(std::int32_t roll_width, std::int32_t x, std::int32_t tolerance) {
  return roll_width >= x - tolerance && roll_width <= x + tolerance;
}
