/*
 * Answers questions about paper sources, print modes, duplex and gamma by combining calls on the
 * settings object, and keeps no state of its own. The colour value from Get340 picks the table a
 * quality mode index belongs to, so the function that yields the index and the one that reads its
 * record have to branch on colour the same way. The source record readers check the index against
 * SourceCount before narrowing it to 16 bits. Failed reads become plain values such as 0 or -1, so
 * callers get no separate error.
 */
#include "driver/settings/data_page_services.h"

#include "driver/settings/data.h"

namespace PageSettings {

namespace {

constexpr std::uint32_t kFourEdge = 0x400000, kLeftRight = 0x40000;

// Any negative value becomes 0xFFFF, so -1 and -5 give the same index.
std::uint16_t Index16(std::int32_t v) { return static_cast<std::uint16_t>(v < 0 ? 0xFFFF : v); }

}  // namespace

std::uint32_t CheckConflicts(CData& d, const ConflictRequest& r) {
  CData::ItemQuery q;
  // Bits outside these five are dropped. The values below are copied even when their bit is clear;
  // the flags tell which ones the caller gave.
  q.given = r.flags & (kGivenMedia | kGivenMode | kGivenSource | kGivenOutputSize | kGivenPaperSize);
  q.paper_kind = r.mediaIndex;
  q.mode = r.modeIndex;
  q.source = r.source;
  q.output_paper = r.outputSize;
  q.document_paper = r.paperSize;
  // Set A answers the paper type and the mode, set B the two paper sizes.
  const std::uint32_t a = d.CheckItemSetA(q) & (1 | 2 | 0x10 | 0x20);
  const std::uint32_t b = d.CheckItemSetB(q) & (0x40 | 0x80);
  // The two masks share no bit, so the union still shows which check reported what: 0x10 from A
  // and 0x40 from B give 0x50.
  return a | b;
}

// Smoothing comes last here to allow its default, but goes ahead of out in the call.
int SelectPrintMode(CData& d, std::int32_t media, std::int32_t quality_class, std::int32_t level, std::int32_t colour,
                    std::int32_t kind, std::uint16_t* out, std::int32_t smoothing) {
  // The settings model names the quality class its level, the mode's
  // level word its kind and the smoothing word its group.
  return d.ApplyPaperSelection(media, quality_class, level, colour, kind, smoothing, out);
}

std::uint16_t CurrentQualityMode(CData& d, bool two_tables) {
  const std::uint16_t mode = d.GetCurrentModeIndex();
  const std::int32_t colour = d.Get340();
  if (colour == 1) return d.GetModeVariantIndex1(mode);
  if (colour == 2 && !two_tables) return d.GetModeVariantIndex2(mode);
  return d.GetModeVariantIndex0(mode);
}

std::int32_t LevelOfMode(CData& d, std::uint16_t mode) {
  const std::int32_t colour = d.Get340();
  std::uint32_t v = 0;
  const int read = colour == 1   ? d.GetMode320Word116(mode, &v)
                   : colour == 2 ? d.GetMode320Word292(mode, &v)
                                 : d.GetMode320Word204(mode, &v);
  return read ? static_cast<std::int32_t>(v) : 0;
}

// Passing false keeps colour 2 on its own table, the one LevelOfMode reads through word 292. With
// true, the index would come from the variant 0 table and be looked up in the wrong one.
std::int32_t CurrentLevel(CData& d) { return LevelOfMode(d, CurrentQualityMode(d, false)); }

std::uint32_t QualityLevelCount(CData& d) {
  std::uint32_t n = 0;
  if (!d.GetModeCount(&n)) return 0;
  std::uint32_t highest = 0;
  // The second bound keeps the 16-bit cast from wrapping back to record 0.
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    const auto m = static_cast<std::uint16_t>(i);
    std::uint32_t a = 0, b = 0, c = 0;
    d.GetMode320Word116(m, &a);
    d.GetMode320Word204(m, &b);
    d.GetMode320Word292(m, &c);
    // Words above 16 are skipped, not clamped: 3, 5 and 40 leave 5 as the highest.
    for (const std::uint32_t v : {a, b, c})
      if (v <= 16 && v > highest) highest = v;
  }
  return highest;
}

std::int32_t CurrentBidirKind(CData& d) {
  const std::uint16_t mode = CurrentQualityMode(d, true);
  std::int32_t v = 0;
  // Only two words are read here, so the index above was taken with two_tables set and colour 2
  // shares word 152 with the others.
  const int read = d.Get340() == 1 ? d.GetMode320Word64(mode, &v) : d.GetMode320Word152(mode, &v);
  return read ? v : -1;
}

std::uint32_t SourceCount(CData& d) {
  std::uint32_t n = 0;
  return d.GetSourceCount(&n) ? n : 0;
}

int SourceFlags8(CData& d, std::uint32_t source, std::uint32_t mask) {
  // The range test runs first because the cast would turn source 65536 into record 0.
  return source < SourceCount(d) && d.TestTable72Dword8(static_cast<std::uint16_t>(source), mask) ? 1 : 0;
}

int SourceFlags12(CData& d, std::uint32_t source, std::uint32_t mask) {
  return source < SourceCount(d) && d.TestTable72Dword12(static_cast<std::uint16_t>(source), mask) ? 1 : 0;
}

int IsBorderlessSource(CData& d, std::uint32_t source) { return SourceFlags8(d, source, kFourEdge | kLeftRight); }

std::int32_t SourceNameNumber(CData& d, std::uint32_t source) {
  std::int32_t v = 0;
  return source < SourceCount(d) && d.GetTable72Word2(static_cast<std::uint16_t>(source), &v) ? v : 0;
}

std::int32_t MediaSourceFallback(CData& d, std::uint32_t media_index) {
  std::int32_t v = 0;
  return d.GetPaperKindWord40(static_cast<std::uint16_t>(media_index), &v) && v >= 0 ? v : 0;
}

std::int32_t CurrentSource(CData& d) { return d.GetDmSourceIndex(); }

// A negative source passes through 0xFFFF and is stored as -1.
void SelectSourceIndex(CData& d, std::int32_t source) { d.SetSourceIndex(static_cast<std::int16_t>(Index16(source))); }

int ModelHasDuplex(CData& d) { return d.ModelSupportsDuplexKind(2) || d.ModelSupportsDuplexKind(3) ? 1 : 0; }

int IsAddressSideDuplex(CData& d) {
  return ModelHasDuplex(d) && d.IsDuplexOn() && d.GetDuplexKindCode() == 3 && d.GetDuplexKind3Variant() == 2 ? 1 : 0;
}

void ResetGammaToDefault(CData& d) {
  int fixed = 0;
  const std::uint32_t gamma = d.GetDefaultGamma(0, 0, &fixed);
  std::uint32_t count = 0;
  std::uint16_t list[5] = {};
  int is_long = 0;
  if (!d.GetAllowedValueList(0, 0, &count, list, &is_long)) return;
  // The count is reported separately from the array, so the loop also stops at the five entries
  // the list holds.
  for (std::uint32_t i = 0; i < count && i < 5; ++i)
    if (list[i] == gamma) {
      // Item 13 takes the position in the list, not the gamma itself: a match at list[2] stores 2.
      // Without a match the item stays unchanged.
      d.SetItem(13, static_cast<std::uint16_t>(i));
      return;
    }
}

bool GetInkList(CData& d, std::uint8_t out[16]) { return d.GetDmModelKey(out, 16) != 0; }

int IsBidirOn(CData& d) { return d.TestBits428(4); }

}  // namespace PageSettings
