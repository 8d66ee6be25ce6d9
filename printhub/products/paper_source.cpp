/*
 * Picks one of two paper rolls for a product and tells whether its pages must turn by 90 degrees
 * to fit. ZELSelectPaperSource puts the entries in source order, checks that the wishes go
 * together, and lets ClassifyRolls choose by availability and paper when no source is wished. The
 * page width is then compared with the chosen roll, or with both while the choice is open. Wrong
 * paper and wrong width are noted first and become one result code at the end.
 */
#include "printhub/products/paper_source.h"

#include "common/errors.h"

namespace {

bool Usable(const PSPaperSourceEntry& e) { return e.byAvailability != 0 && e.byAvailability != 1; }

// The code of a mismatch or misfit by the availability set (3, 1, 2).
std::int32_t ByAvailability(std::int32_t base, std::int32_t available) {
  // The base stands for both rolls: a mismatch with just source 1 usable (available 2) gives -8104
  // - 2 = -8106.
  switch (available) {
    case 3: return base;
    case 1: return base - 1;
    default: return base - 2;
  }
}

}  // namespace

std::int32_t ClassifyRolls(const PSPaperSourceEntry* entries, std::int32_t paper_kind, std::int32_t paper_type,
                           RollChoice* out) {
  if (!entries || !out) return zel::ZELERROR_PARAMETER;
  *out = RollChoice{};
  std::int32_t available = (Usable(entries[0]) ? 1 : 0) | (Usable(entries[1]) ? 2 : 0);
  out->available = available;
  if (available == 0) return kPaperNoSource;
  std::int32_t matching = available;
  if (paper_kind != -1) {
    for (int i = 0; i < 2; ++i) {
      const PSMagazineEntry& m = entries[i].magazine;
      // Clears the bit of a roll with other paper: with both usable (3) and only source 0
      // matching, 3 & ~2 leaves 1.
      if (m.nPaperKind != paper_kind || m.nPaperType != paper_type) matching &= ~(1 << i);
    }
  }
  std::int32_t pick = matching;
  // Without a match the usable rolls stay candidates, so that the caller can still test the width
  // and report mismatch and misfit together.
  if (matching == 0) {
    out->mismatch = true;
    pick = available;
  }
  if (pick == 1) {
    out->source = 0;
  } else if (pick == 2) {
    out->source = 1;
  } else if (entries[0].magazine.nPaperWidth == entries[1].magazine.nPaperWidth) {
    out->source = entries[0].magazine.nFurther[0] > entries[1].magazine.nFurther[0] ? 1 : 0;
  } else {
    // Two candidates of different width: the caller's width test decides.
    out->source = kPaperSourceAny;
  }
  return zel::ZELERROR_NO_ERROR;
}

std::int32_t ZELSelectPaperSource(const PSPaperSourceEntry* entries, SZELSize stated, std::int32_t count,
                                  std::int16_t magazine_id, std::int32_t source, std::int32_t rotation,
                                  SZELSize converted, std::int32_t paper_kind, std::int32_t paper_type, bool* rotate,
                                  std::int32_t* selected) {
  if (rotate) *rotate = false;
  if (selected) *selected = kPaperSourceAny;
  if (!entries || !rotate || !selected || count != 2) return zel::ZELERROR_PARAMETER;
  PSPaperSourceEntry rolls[2];
  // The code below indexes rolls by source number, so the entries may come in either order, but
  // two entries of the same source are refused.
  if (entries[0].bySource == 0 && entries[1].bySource == 1) {
    rolls[0] = entries[0];
    rolls[1] = entries[1];
  } else if (entries[0].bySource == 1 && entries[1].bySource == 0) {
    rolls[0] = entries[1];
    rolls[1] = entries[0];
  } else {
    return zel::ZELERROR_PARAMETER;
  }
  const bool fixed = source == 0 || source == 1;
  // A wished magazine needs a fixed source and a stated rotation; a fixed source without a
  // magazine needs the rotation left open.
  const bool wishes_ok = (magazine_id == 0 && source == kPaperSourceAny) ||
                         (magazine_id == 0 && fixed && rotation == -1) ||
                         (magazine_id != 0 && fixed && rotation != -1);
  if (!wishes_ok) return zel::ZELERROR_PARAMETER;

  const bool use_stated = stated.nWidth != 0 && stated.nHeight != 0;
  const SZELSize size = use_stated ? stated : converted;
  const std::int32_t tolerance = use_stated ? 0 : 2;
  const bool upright = rotation == 0 || rotation == 180 || rotation == -1;
  const std::int32_t primary = upright ? size.nWidth : size.nHeight;
  const std::int32_t alternate = upright ? size.nHeight : size.nWidth;

  RollChoice choice;
  if (source == kPaperSourceAny) {
    std::int32_t rc = ClassifyRolls(rolls, paper_kind, paper_type, &choice);
    if (rc != zel::ZELERROR_NO_ERROR) return rc;
  } else {
    choice.available = source == 0 ? 1 : 2;
    if (!Usable(rolls[source])) return source == 0 ? kPaperSourceEmpty0 : kPaperSourceEmpty1;
    choice.source = source;
    const PSMagazineEntry& m = rolls[source].magazine;
    if (paper_kind != -1 && !(m.nPaperType == paper_type && m.nPaperKind == paper_kind)) choice.mismatch = true;
  }

  bool magazine_match = false;
  if (magazine_id != 0 && (choice.source == 0 || choice.source == 1)) {
    if (rolls[choice.source].magazine.nMagazineID != magazine_id)
      return choice.source == 0 ? kPaperWrongMagazine0 : kPaperWrongMagazine1;
    magazine_match = true;
  }

  auto fitting = [&](std::int32_t width) -> std::int32_t {
    if (choice.source == 0 || choice.source == 1)
      return RollFits(rolls[choice.source].magazine.nPaperWidth, width, tolerance) ? choice.source : -1;
    // The source is still 127 here only when both rolls are usable, so availability is not tested
    // again; source 0 wins if both fit.
    for (std::int32_t s = 0; s < 2; ++s)
      if (RollFits(rolls[s].magazine.nPaperWidth, width, tolerance)) return s;
    return -1;
  };
  std::int32_t chosen = fitting(primary);
  bool turned = false;
  // Only an open rotation may try the other side: a 1520 x 1020 page on a 1020 roll fails with
  // 1520, fits with 1020 and is turned.
  if (chosen < 0 && rotation == -1) {
    chosen = fitting(alternate);
    turned = chosen >= 0;
  }
  const bool misfit = chosen < 0;
  if (!misfit) choice.source = chosen;

  if (!choice.mismatch && !misfit) {
    *selected = choice.source;
    *rotate = turned;
    return zel::ZELERROR_NO_ERROR;
  }
  if (choice.available == 0) return zel::ZELERROR_NO_ERROR;
  std::int32_t base = choice.mismatch && misfit ? kPaperMismatchMisfit : choice.mismatch ? kPaperMismatch : kPaperMisfit;
  std::int32_t result = ByAvailability(base, choice.available);
  // With the wished magazine loaded the outputs are written despite the mismatch; rotate stays
  // false, since this wish comes with a stated rotation.
  if (magazine_match) {
    *selected = choice.source;
    *rotate = turned;
    result = kPaperForceOperation;
  }
  return result;
}
