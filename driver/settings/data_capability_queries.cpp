// What the model allows, in the list and mask forms the settings API's
// items read: source, media and paper ids, paper attributes, source option
// and kind masks, the poster tiles of a page layout, the roll cutter, the
// colour modes of the current source, the feed-check, adjustment,
// correction and borderless masks and the quality record of the selection.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"

namespace {

// Source index i owns bits 2i (first manner) and 2i + 1 (second manner).
constexpr std::uint32_t kFirstManners = 0x5555;
constexpr std::uint32_t kSecondManners = 0xAAAA;

// Model flag words A to D (the first to the fourth).
constexpr std::uint32_t kModelFeedCheckFixed = 0x800000;  // A
constexpr std::uint32_t kModelFeedCheckByMedia = 0x10;    // A
constexpr std::uint32_t kModelRoll = 0x200;               // C
constexpr std::uint32_t kModelFeedOverride = 0x4000;      // D

// Source first flag word bits.
constexpr std::uint32_t kSourceOptions = 0x4000;
constexpr std::uint32_t kSourceSecondOption = 0x80000;
constexpr std::uint32_t kSourceCutter = 0x400000;
constexpr std::uint32_t kSourceBorderlessFeed = 0x40000;

// Returns the count even when ids is null, so a caller can ask for the size first and fetch the
// list with a second call. No capacity is passed in: the buffer must hold the full count.
std::uint32_t Fill(const std::vector<std::uint32_t>& found, std::uint32_t* ids) {
  if (ids) std::copy(found.begin(), found.end(), ids);
  return static_cast<std::uint32_t>(found.size());
}

}  // namespace

// Unreadable records are skipped and the ids are packed, so a position in the list is not
// necessarily a source index.
std::uint32_t CData::EnumSources(std::uint16_t* ids) {
  std::uint32_t n = 0;
  if (!GetSourceCount(&n)) return 0;
  std::uint32_t count = 0;
  // The record getters take a 16-bit index. Without the 0xFFFF bound, index 0x10000 would be cast
  // to 0 and the first record read again. The other table loops here carry the same bound for that
  // reason.
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    if (!GetTable72Word0(static_cast<std::uint16_t>(i), &id)) continue;
    if (ids) ids[count] = static_cast<std::uint16_t>(id);
    ++count;
  }
  return count;
}

std::uint32_t CData::EnumMedia(std::uint32_t* ids) {
  std::uint32_t n = 0;
  if (!GetPaperKindCount(&n)) return 0;
  std::vector<std::uint32_t> found;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t id = 0;
    if (GetPaperKindDword0(static_cast<std::uint16_t>(i), &id)) found.push_back(id);
  }
  return Fill(found, ids);
}

// Lists the model papers that some existing source takes in its first manner. With two sources
// firsts is 5 (bits 0 and 2), so a paper whose mask is 2, the second manner of source 0, is left
// out.
std::uint32_t CData::EnumPapers(std::uint32_t* ids) {
  std::uint32_t papers = 0, sources = 0;
  if (!CCfgDat::GetPaperCount(&papers) || !GetSourceCount(&sources)) return 0;
  std::uint32_t firsts = 0;
  // Source 15 uses bit 30, the last first-manner bit of a 32-bit mask. Going on to 16 would shift
  // by 32, which is undefined.
  for (std::uint32_t i = 0; i < sources && i < 16; ++i) firsts |= 1u << (2 * i);
  std::vector<std::uint32_t> found;
  for (std::uint32_t p = 0; p < papers && p <= 0xFFFF; ++p) {
    std::uint32_t mask = 0;
    std::int32_t id = 0;
    if (!GetPaper56Dword16(static_cast<std::uint16_t>(p), &mask) || !(mask & firsts)) continue;
    if (!GetPaper56Word0(static_cast<std::uint16_t>(p), &id)) continue;
    const auto value = static_cast<std::uint32_t>(id);
    // Several records may carry one id. The first occurrence is kept, so the list stays in table
    // order.
    if (std::find(found.begin(), found.end(), value) == found.end()) found.push_back(value);
  }
  return Fill(found, ids);
}

// Builds the flags from two lookups: 16 for a model paper (20, that is 16 + 4, for id 256), 8 for
// a user paper, then 1 and 2 for the feed manners of its source mask. Model paper 256 with mask 3
// and no user entry gives 20 + 1 + 2 = 23; an id in neither table gives 0.
std::uint32_t CData::GetPaperAttributeFlags(std::int32_t paper_id) {
  std::uint32_t flags = 0, mask = 0, n = 0;
  if (CCfgDat::GetPaperCount(&n)) {
    for (std::uint32_t p = 0; p < n && p <= 0xFFFF; ++p) {
      std::int32_t id = 0;
      if (!GetPaper56Word0(static_cast<std::uint16_t>(p), &id) || id != paper_id) continue;
      flags = paper_id == 256 ? 20 : 16;
      GetPaper56Dword16(static_cast<std::uint16_t>(p), &mask);
      break;
    }
  }
  if (CUcf::GetPaperCount(&n)) {
    for (std::uint32_t u = 0; u < n; ++u) {
      std::int32_t id = 0;
      if (!CUcf::GetPaperId(u, &id) || id != paper_id) continue;
      // flags is 0, 16 or 20 here, so bit 8 is still clear and adding equals setting it. The break
      // keeps a repeated id from adding it twice.
      flags += 8;
      // Reads into the same mask as the model lookup, so for an id in both tables the user paper's
      // sources take the place of the model's in the manner tests below.
      CUcf::GetPaperSources(u, &mask);
      break;
    }
  }
  if (mask & kFirstManners) flags |= 1;
  if (mask & kSecondManners) flags |= 2;
  return flags;
}

// 0 means the source has no options. Without the model's roll flag both options are offered (3);
// with it exactly one is, chosen by the source's second-option bit.
std::uint32_t CData::GetSourceOptionMask(std::uint32_t source_index) {
  if (source_index > 0xFFFF) return 0;
  std::uint32_t first = 0;
  if (!GetTable72Dword8(static_cast<std::uint16_t>(source_index), &first) || !(first & kSourceOptions)) return 0;
  if (!TestModelFlags('C', kModelRoll)) return 3;
  return first & kSourceSecondOption ? 2 : 1;
}

std::uint32_t CData::GetSourceKindMaskAll() {
  std::uint32_t n = 0, mask = 0;
  if (!GetSourceCount(&n)) return 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t first = 0;
    if (!GetTable72Dword8(static_cast<std::uint16_t>(i), &first)) continue;
    // The conditional binds last, so this reads as (first & bits) ? 2 : 1. A source adds exactly
    // one of the two bits, and a result of 3 means the model has sources of both kinds.
    mask |= first & (kSourceBorderlessFeed | kSourceCutter) ? 2 : 1;
  }
  return mask;
}

// One bit per tile of the page layout: layouts -4, -1, -2 and -3 give 2, 4, 9 and 16 low bits. Any
// other layout is not a poster and has no tiles.
std::uint32_t CData::GetPosterTileMask() {
  switch (GetDmLayout()) {
    case -4:
      return 3;
    case -3:
      return 0xFFFF;
    case -2:
      return 511;
    case -1:
      return 15;
    default:
      return 0;
  }
}

// The first-manner bit of the current source; index 3 gives 0x40. An index outside 0 to 15 gives
// 0, which makes the callers' "sources & bit" tests reject every record, so their lists and masks
// come out empty.
std::uint32_t CData::GetSourceBit() {
  const std::int32_t index = GetDmSourceIndex();
  return index >= 0 && index < 16 ? 1u << (2 * index) : 0;
}

int CData::HasRollCut() {
  const std::int32_t index = GetDmSourceIndex();
  std::uint32_t first = 0;
  if (index < 0 || !GetTable72Dword8(static_cast<std::uint16_t>(index), &first)) return 0;
  // The cutter bit is enough by itself; the borderless feed bit counts only on a model that has
  // the roll flag.
  if (first & kSourceCutter) return 1;
  return TestModelFlags('C', kModelRoll) && (first & kSourceBorderlessFeed) ? 1 : 0;
}

// Collects the colour bits of every mode record usable from the current source. Bits 1, 2 and 8
// belong to colour modes 0, 1 and 2, the same pairing ListMediaForColorMode tests.
std::uint32_t CData::GetColourModeMask() {
  std::uint32_t n = 0;
  if (!GetModeCount(&n)) return 0;
  const std::uint32_t bit = GetSourceBit();
  std::uint32_t flags = 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t sources = 0, word = 0;
    if (!GetMode320Dword16(static_cast<std::uint16_t>(i), &sources) || !(sources & bit)) continue;
    if (GetMode320Word48(static_cast<std::uint16_t>(i), &word)) flags |= word;
  }
  // The mode word may hold other bits; only the three colour bits may leave this method. The model
  // feature below then withdraws bit 1 whatever the modes say.
  flags &= 0x1 | 0x2 | 0x8;
  if (TestModelFeature(2, 0x800)) flags &= ~0x1u;
  return flags;
}

// ---- Feed check, adjustment, correction and borderless masks ----

namespace {

// Source flag words.
constexpr std::uint32_t kSourceFeedCheck = 0x20000;             // first
constexpr std::uint32_t kSourceFeedCheckKinds = 0xF00;          // first
constexpr std::uint32_t kSourceLayoutLimit = 0x1000;            // first
constexpr std::uint32_t kSourceHidden = 0x8000;                 // first
constexpr std::uint32_t kSourceNoBorderlessAmount = 0x2000000;  // first
constexpr std::uint32_t kSourceFeedCheckSecond = 0x100;         // second
constexpr std::uint32_t kSourceFixedBidirectional = 0x200;      // second

// Media (paper-kind record) flag words.
constexpr std::uint32_t kMediaFeedCheck = 0x200000;       // first
constexpr std::uint32_t kMediaNoBorderless = 4;           // first
constexpr std::uint32_t kMediaNarrowAmounts = 0x2000000;  // first
constexpr std::uint32_t kMediaNoRollMonochrome = 0x10000;  // first
constexpr std::uint32_t kMediaNoMonochrome = 0x80;        // first
constexpr std::uint32_t kMediaFeedCheckBoth = 0x40;       // second

// A paper's flag word at 20: its feed-check mode byte (46) is in force.
constexpr std::uint32_t kPaperFeedMode = 0x400;
// Paper kind words (+6) of roll papers.
bool IsRollPaperKind(std::uint32_t kind) { return kind == 2 || kind == 3; }

// The words of a mode record's colour-mode sub-record.
constexpr int kSubBidirectional = 10;
constexpr int kSubAdjustment = 22;
constexpr int kSubCorrection = 28;

// Feed-check values (and the state) by a paper's mode byte: 0 and 3 both
// (state 3), 1 the second, 2 the first, others none.
std::uint32_t FeedValuesOfMode(std::uint32_t mode) {
  switch (mode) {
    case 0:
    case 3: return 3;
    case 1: return 2;
    case 2: return 1;
    default: return 0;
  }
}

// Compares the whole four-bit field, not single bits: 0x100 and 0x200 qualify, 0x300 does not.
bool IsFeedCheckKind(std::uint32_t first) {
  const std::uint32_t kind = first & kSourceFeedCheckKinds;
  return kind == 0x100 || kind == 0x200;
}

std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

}  // namespace

std::uint32_t CData::CurrentMediaWord(bool first) {
  std::uint32_t flags = 0;
  const std::uint16_t media = GetCurrentPaperKindIndex();
  if (first)
    GetPaperKindDword8(media, &flags);
  else
    GetPaperKindDword12(media, &flags);
  return flags;
}

// Falls back step by step: the output paper among the model's papers, then among the user's, then
// an entry for value 256, then the last model paper. The return value tells which table the index
// belongs to. After kQueryPaperUser it must go to the CUcf getters, otherwise to the model paper
// getters.
int CData::FindQueryPaper(std::uint16_t* index) {
  *index = 0;
  const auto id = static_cast<std::int32_t>(GetDmOutputPaper());
  if (FindModelPaper(0, id, index)) return kQueryPaperModel;
  if (FindUserPaper(0, id, index)) return kQueryPaperUser;
  if (FindItemIndexByValue(3, 256, index, 0)) return kQueryPaperUserSize;
  const std::uint32_t n = ModelPaperCount();
  // The last index must fit 16 bits: 0x10000 papers still work, with last index 0xFFFF, but one
  // more would wrap.
  if (n == 0 || n > 0x10000) return kQueryPaperNone;
  *index = Index16(n - 1);
  return kQueryPaperLast;
}

// Reads one word for the current mode and colour. The mode names a variant index for each colour,
// and that index, not the current mode's own, selects the record whose colour sub-record is read.
// A colour value other than 1 or 2 counts as 0.
std::uint16_t CData::CurrentVariantWord(int offset) {
  const std::int32_t colour = Get340() == 1 || Get340() == 2 ? Get340() : 0;
  const std::uint16_t mode = GetCurrentModeIndex();
  const std::uint16_t variant = colour == 1   ? GetModeVariantIndex1(mode)
                                : colour == 2 ? GetModeVariantIndex2(mode)
                                              : GetModeVariantIndex0(mode);
  std::uint32_t n = 0;
  // A variant index at or past the mode count refers to no record. It yields 0, as a missing
  // sub-record does, so callers cannot tell either case from a stored 0.
  if (!GetModeCount(&n) || variant >= n) return 0;
  const std::uint8_t* sub = GetModeSubRecord(variant, colour);
  return sub ? zel::drv::ReadField<std::uint16_t>(sub, offset) : 0;
}

// Gathers every value GetFeedCheckState could reach with some choice of source, media and paper,
// plus bit 4 for the feed-check kinds. The loops follow the rules of that method, so a change to
// one has to be carried over to the other.
std::uint32_t CData::GetFeedCheckMaskAll() {
  const bool fixed = TestModelFlags('A', kModelFeedCheckFixed) != 0;
  std::uint32_t mask = fixed ? 2 : 0;
  std::uint32_t n = 0;
  bool plain_source = false;
  if (GetSourceCount(&n)) {
    for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
      if ((SourceWord(i, true) & kSourceFeedCheck) || (SourceWord(i, false) & kSourceFeedCheckSecond))
        mask |= 1;
      else
        plain_source = true;
      // Both facts this loop looks for are now known, and further sources could not change them.
      if (plain_source && (mask & 1)) break;
    }
  }
  // Set when some medium lacks the feed-check flag on a model that decides by media, the case in
  // which the state falls through to its by-media rule.
  bool media_remembered = false;
  if (GetPaperKindCount(&n)) {
    const bool by_media = TestModelFlags('A', kModelFeedCheckByMedia) != 0;
    for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
      std::uint32_t first = 0, second = 0;
      GetPaperKindDword8(Index16(i), &first);
      GetPaperKindDword12(Index16(i), &second);
      if (first & kMediaFeedCheck)
        mask |= 1;
      else if (by_media)
        media_remembered = true;
      if (second & kMediaFeedCheckBoth) {
        // Both values are in the mask now. Leaving early may keep media_remembered false, but that
        // flag could only add the same two bits.
        mask |= 3;
        break;
      }
    }
  }
  if (CCfgDat::GetPaperCount(&n)) {
    for (std::uint32_t p = 0; p < n && p <= 0xFFFF; ++p) {
      std::uint32_t flags = 0, mode = 0;
      if (GetPaper56Dword20(Index16(p), &flags) && (flags & kPaperFeedMode)) {
        if (GetPaper56Byte46(Index16(p), &mode)) mask |= FeedValuesOfMode(mode);
      } else if (!fixed && plain_source && media_remembered) {
        // A paper with no mode of its own lets the decision fall through to the media. Both values
        // are then possible, provided the model is not fixed, some source does not force the first
        // value and some medium leaves the choice open.
        mask |= 3;
        break;
      }
    }
  }
  if (GetSourceCount(&n)) {
    for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i)
      if (IsFeedCheckKind(SourceWord(i, true))) mask |= 4;
  }
  // Mirrors the first test of GetFeedCheckState, where this model flag together with the duplex
  // kind bit forces state 1.
  if (TestModelFlags('D', kModelFeedOverride)) mask |= 1;
  return mask;
}

// The first rule that applies wins: duplex override, source, fixed model, paper mode, media flag,
// then the model's by-media rule. The order matters: a source that forces 1 does so even on a
// fixed model, and a fixed model ignores the paper's mode.
std::uint32_t CData::GetFeedCheckState() {
  if (TestModelFlags('D', kModelFeedOverride) && IsDuplexKindBitSet()) return 1;
  if (CurrentSourceFlags(false) & kSourceFeedCheckSecond) return 1;
  if (CurrentSourceFlags(true) & kSourceFeedCheck) return 1;
  if (TestModelFlags('A', kModelFeedCheckFixed)) return 2;
  std::uint16_t paper = 0;
  std::uint32_t flags = 0, mode = 0;
  const int found = FindQueryPaper(&paper);
  // The index is read through the getters of the table it was found in. The mode byte counts only
  // if the paper's flag 0x400 is set; otherwise the decision passes on to the media.
  const bool moded = found == kQueryPaperUser
                         ? CUcf::GetPaperValue20(paper, &flags) && (flags & kPaperFeedMode) &&
                               CUcf::GetPaperByte46(paper, &mode)
                         : found != kQueryPaperNone && GetPaper56Dword20(paper, &flags) &&
                               (flags & kPaperFeedMode) && GetPaper56Byte46(paper, &mode);
  if (moded) return FeedValuesOfMode(mode);
  if (CurrentMediaWord(true) & kMediaFeedCheck) return 1;
  if (TestModelFlags('A', kModelFeedCheckByMedia)) return IsClassABSourceId(GetDmDefaultSource()) ? 2 : 3;
  return 1;
}

std::uint32_t CData::GetFeedCheckMask() {
  // The state is 0 to 3, so bit 4 is free and adding it cannot carry: state 3 with a feed-check
  // kind gives 7.
  return GetFeedCheckState() + (IsFeedCheckKind(CurrentSourceFlags(true)) ? 4 : 0);
}

// Joins the adjustment words of all modes and all three colour sub-records, whatever is selected.
// GetAdjustmentMask reads the same word for the current mode and colour alone.
std::uint32_t CData::GetAdjustmentMaskAll() {
  std::uint32_t n = 0, mask = 0;
  if (!GetModeCount(&n)) return 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    for (int colour : {1, 0, 2}) {
      const std::uint8_t* sub = GetModeSubRecord(Index16(i), colour);
      if (sub) mask |= zel::drv::ReadField<std::uint16_t>(sub, kSubAdjustment);
    }
  }
  return mask;
}

std::uint32_t CData::GetAdjustmentMask() { return CurrentVariantWord(kSubAdjustment); }

std::uint32_t CData::GetCorrectionMaskAll() {
  std::uint32_t n = 0, mask = 0;
  if (!GetModeCount(&n)) return 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    for (int colour : {1, 0, 2}) {
      const std::uint8_t* sub = GetModeSubRecord(Index16(i), colour);
      // A mode need not have a sub-record for each colour; a null one adds nothing.
      if (sub) mask |= zel::drv::ReadField<std::uint16_t>(sub, kSubCorrection);
    }
  }
  return mask;
}

std::uint32_t CData::GetCorrectionMask() { return CurrentVariantWord(kSubCorrection); }

#if ZEL_DRIVER_QUEUE
// Stays with the current mode but joins the variants of all three colours, so unlike
// GetCorrectionMask the result does not depend on the selected colour.
std::uint32_t CData::GetCorrectionMaskOfColourModes() {
  const std::uint16_t mode = GetCurrentModeIndex();
  std::uint32_t n = 0, mask = 0;
  if (!GetModeCount(&n)) return 0;
  for (int colour : {1, 0, 2}) {
    const std::uint16_t variant = colour == 1   ? GetModeVariantIndex1(mode)
                                  : colour == 2 ? GetModeVariantIndex2(mode)
                                                : GetModeVariantIndex0(mode);
    // Skips just this colour; the other two may still have a valid variant.
    if (variant >= n) continue;
    const std::uint8_t* sub = GetModeSubRecord(variant, colour);
    if (sub) mask |= zel::drv::ReadField<std::uint16_t>(sub, kSubCorrection);
  }
  return mask;
}
#endif

// Words 0 and 3 leave the choice open, any other value fixes it. Because CurrentVariantWord also
// returns 0 when it finds no record, a missing variant counts as changeable unless the source
// fixes the direction.
int CData::CanChangeBidirectional() {
  if (CurrentSourceFlags(false) & kSourceFixedBidirectional) return 0;
  const std::uint16_t value = CurrentVariantWord(kSubBidirectional);
  return value == 0 || value == 3 ? 1 : 0;
}

// Needs two things: a source without the layout limit and a model paper whose kind is not a roll
// kind. Either one alone gives 0, and user papers are not looked at.
int CData::HasNonRollSource() {
  std::uint32_t n = 0;
  if (!GetSourceCount(&n)) return 0;
  bool plain = false;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF && !plain; ++i) plain = !(SourceWord(i, true) & kSourceLayoutLimit);
  if (!plain || !CCfgDat::GetPaperCount(&n)) return 0;
  for (std::uint32_t p = 0; p < n && p <= 0xFFFF; ++p) {
    std::uint32_t kind = 0;
    if (GetPaper56Word6(Index16(p), &kind) && !IsRollPaperKind(kind)) return 1;
  }
  return 0;
}

// The kinds, 1 or 2 as in GetSourceKindMaskAll, of the current source and of its compatible
// partner. A result of 3 means that the two differ in kind.
std::uint32_t CData::GetSourceKindMask() {
  const auto kind_of = [](std::uint32_t first) -> std::uint32_t {
    return first & (kSourceBorderlessFeed | kSourceCutter) ? 2 : 1;
  };
  const std::int32_t index = GetDmSourceIndex();
  if (index < 0) return 0;
  const auto current = static_cast<std::uint32_t>(index);
  std::uint32_t mask = kind_of(SourceWord(current, true));
  const std::uint32_t other = FindCompatibleSource(current);
  // Getting the same index back means there is no other source to add.
  if (other == current) return mask;
  const bool two_sided_3 = (ModelSupportsDuplexKind(2) || ModelSupportsDuplexKind(3)) && IsDuplexOn() &&
                           GetDuplexKindCode() == 3;
  // With duplex kind 3 on, a partner that cannot do that kind must not widen the mask.
  if (two_sided_3 && !IsDuplexKindOkForSource(other, 3)) return mask;
  return mask | kind_of(SourceWord(other, true));
}

std::uint32_t CData::GetBorderlessMask() {
  const std::uint32_t source = CurrentSourceFlags(true), media = CurrentMediaWord(true);
  if (!(source & kSourceOptions) || (source & kSourceNoBorderlessAmount) || (media & kMediaNoBorderless)) return 0;
  const std::int32_t index = GetDmSourceIndex();
  std::uint32_t option = 0;
  if (!GetTable72Word6(Index16(static_cast<std::uint32_t>(index)), &option)) return 0;
  // Such media lose the amounts of bits 1 and 8: an option word of 0xF becomes 6.
  if (media & kMediaNarrowAmounts) option &= ~(1u | 8u);
  return option;
}

// The poster layouts the selection allows. They are ruled out altogether by a layout-limited
// source (unless one of its two exceptions holds), by a roll paper as document or output size, and
// by duplex.
std::uint32_t CData::GetPosterLayoutMask() {
  if ((CurrentSourceFlags(true) & kSourceLayoutLimit) && !IsBorderlessSource() && !HasSourceFlag800Only()) return 0;
  const std::uint32_t document = PaperCategory(GetDmPaperSize());
  const std::uint32_t output = PaperCategory(static_cast<std::int32_t>(GetDmOutputPaper()));
  if (IsRollPaperKind(document) || IsRollPaperKind(output) || IsDuplexOn()) return 0;
  std::uint32_t mask = 0;
  // The masks are cumulative: a larger layout includes the smaller ones, so -2 gives 3, the bits
  // of -1 and -2.
  switch (GetLargestPosterLayout()) {
    case -3: mask = 7; break;
    case -2: mask = 3; break;
    case -1: mask = 1; break;
    default: break;
  }
  // The switch yields at most 7, so bit 8 is free. It depends on the paper's aspect alone: largest
  // layout -2 gives 3 + 8 = 11, and with no layout at all the result can still be 8.
  return IsPaperAspectBelow2() ? mask + 8 : mask;
}

// Starts from the kinds of all sources and takes bit 2 away unless a cutter or borderless-feed
// source can really be used with the present duplex, colour and media settings.
std::uint32_t CData::GetItem150Flags() {
  const std::uint32_t flags = GetSourceKindMaskAll();
  std::uint32_t n = 0;
  if (!GetSourceCount(&n)) return flags & ~2u;
  const std::int32_t index = GetDmSourceIndex();
  // 0x10000 lies above every 16-bit index, so a missing current source cannot be mistaken for a
  // real one.
  const std::uint32_t current = index < 0 ? 0x10000u : static_cast<std::uint32_t>(index);
  // n stands for "none found"; the loop condition stops at the first match.
  std::uint32_t roll = n;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF && roll == n; ++i)
    if (AreSourcesCompatible(current, i) && (SourceWord(i, true) & (kSourceCutter | kSourceBorderlessFeed))) roll = i;
  if (roll == n) return flags & ~2u;
  if ((ModelSupportsDuplexKind(2) || ModelSupportsDuplexKind(3)) && IsDuplexOn() && GetDuplexKindCode() == 3 &&
      GetDuplexKind3Variant() == 1)
    return flags & ~2u;
  if (Get340() == 0 && (CurrentMediaWord(true) & kMediaNoRollMonochrome)) return flags & ~2u;
  // Checks the settings against the source found above, not the current one. Any conflict within
  // the bits of 0x73 removes bit 2.
  ItemQuery query;
  query.given = 0x40;
  query.source = static_cast<std::int32_t>(roll);
  return CheckItemSetB(query) & 0x73 ? flags & ~2u : flags;
}

// ---- Enumerators of what the selection allows ----

namespace {

void Append(std::vector<std::uint32_t>* list, std::uint32_t id, bool unique) {
  if (!unique || std::find(list->begin(), list->end(), id) == list->end()) list->push_back(id);
}

}  // namespace

// As EnumSources, but leaves out sources that cannot do duplex kind 3 while it is on, and hidden
// ones unless all sources are to be shown.
std::uint32_t CData::EnumAllowedSources(std::uint16_t* ids) {
  std::uint32_t n = 0;
  if (!GetSourceCount(&n)) return 0;
  const bool two_sided_3 = (ModelSupportsDuplexKind(2) || ModelSupportsDuplexKind(3)) && IsDuplexOn() &&
                           GetDuplexKindCode() == 3;
  const bool all = ShowAllSources() == 1;
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    if (!GetTable72Word0(Index16(i), &id)) continue;
    if (two_sided_3 && !IsDuplexKindOkForSource(i, 3)) continue;
    if (!all && (SourceWord(i, true) & kSourceHidden)) continue;
    if (ids) ids[count] = static_cast<std::uint16_t>(id);
    ++count;
  }
  return count;
}

// Shared body of the paper lists. mask selects the source and manner bits that count; allowed
// applies the duplex rules but keeps repeated ids, while without it each id appears once. Model
// papers come first, so an id known to both tables then keeps its model position.
std::uint32_t CData::CollectPapers(std::uint32_t* ids, std::uint32_t mask, bool allowed, bool with_user) {
  std::vector<std::uint32_t> found;
  const int kind = GetDuplexKindCode();
  // Square papers are dropped as soon as duplex is on or the duplex kind bit is set, but only in
  // the allowed lists.
  const bool no_square = allowed && (IsDuplexOn() || IsDuplexKindBitSet());
  std::uint32_t n = 0;
  if (CCfgDat::GetPaperCount(&n)) {
    for (std::uint32_t p = 0; p < n && p <= 0xFFFF; ++p) {
      std::uint32_t sources = 0;
      std::int32_t id = 0;
      if (!GetPaper56Dword16(Index16(p), &sources) || !(sources & mask) || !GetPaper56Word0(Index16(p), &id)) continue;
      if (allowed && (!IsDuplexKindOkForPaper(Index16(p), kind) || (no_square && IsSquarePaper(id)))) continue;
      Append(&found, static_cast<std::uint32_t>(id), !allowed);
    }
  }
  if (with_user && CUcf::GetPaperCount(&n)) {
    for (std::uint32_t u = 0; u < n && u <= 0xFFFF; ++u) {
      std::uint32_t sources = 0;
      std::int32_t id = 0;
      if (!CUcf::GetPaperId(u, &id) || !CUcf::GetPaperSources(u, &sources) || !(sources & mask)) continue;
      if (allowed && (!IsDuplexKindOkForUserPaper(u, kind) || (no_square && IsSquarePaper(id)))) continue;
      Append(&found, static_cast<std::uint32_t>(id), !allowed);
    }
  }
  if (ids) std::copy(found.begin(), found.end(), ids);
  return static_cast<std::uint32_t>(found.size());
}

std::uint32_t CData::EnumAllowedPapers(std::uint32_t* ids) { return CollectPapers(ids, GetSourceBit(), true, false); }

std::uint32_t CData::EnumPapersWithUser(std::uint32_t* ids) {
  std::uint32_t sources = 0;
  if (!GetSourceCount(&sources)) return 0;
  std::uint32_t both = 0;
  // Both manner bits of each source, so papers fed in the second manner count too, unlike in
  // EnumPapers. Two sources give 0xF.
  for (std::uint32_t i = 0; i < sources && i < 16; ++i) both |= 3u << (2 * i);
  return CollectPapers(ids, both, false, true);
}

std::uint32_t CData::EnumAllowedPapersWithUser(std::uint32_t* ids) {
  // Multiplying by 3 adds the second-manner bit next to the first: 0x10 becomes 0x30. With no
  // valid source the product stays 0 and the list is empty.
  return CollectPapers(ids, GetSourceBit() * 3, true, true);
}

// Lists the media that the current source takes, the duplex kind permits and at least one mode can
// print in the given colour. A colour outside 0 to 2 gives an empty list; it is not treated as 0
// as in CurrentVariantWord.
std::uint32_t CData::ListMediaForColorMode(std::uint32_t* ids, std::int32_t colour) {
  std::uint32_t media_count = 0, modes = 0;
  if (colour < 0 || colour > 2 || !GetPaperKindCount(&media_count)) return 0;
  GetModeCount(&modes);
  const std::uint32_t bit = GetSourceBit();
  const int kind = GetDuplexKindCode();
  const bool cutter = (CurrentSourceFlags(true) & kSourceCutter) != 0;
  std::vector<std::uint32_t> found;
  for (std::uint32_t k = 0; k < media_count && k <= 0xFFFF; ++k) {
    std::uint32_t id = 0, sources = 0, first = 0;
    if (!GetPaperKindDword0(Index16(k), &id) || !GetPaperKindDword4(Index16(k), &sources) || !(sources & bit)) continue;
    if (!IsDuplexKindOkForPaperKind(Index16(k), kind)) continue;
    GetPaperKindDword8(Index16(k), &first);
    // Colour bits of all modes that match both this medium and the current source. With no such
    // mode it stays 0 and the medium is dropped.
    std::uint32_t d = 0;
    for (std::uint32_t m = 0; m < modes && m <= 0xFFFF; ++m) {
      std::uint32_t mode_sources = 0, media = 0, word = 0;
      if (GetMode320Dword16(Index16(m), &mode_sources) && (mode_sources & bit) &&
          GetMode320Dword12(Index16(m), &media) && media == id && GetMode320Word48(Index16(m), &word))
        d |= word;
    }
    bool keep = false;
    switch (colour) {
      case 1: keep = (d & 2) != 0; break;
      case 2: keep = (d & 8) != 0; break;
      default:
        // Colour 0 has two extra exclusions: media that never allow it, and media that refuse it
        // while the current source has a cutter.
        keep = (d & 1) && !(cutter && (first & kMediaNoRollMonochrome)) && !(first & kMediaNoMonochrome);
        break;
    }
    if (keep) found.push_back(id);
  }
  if (ids) std::copy(found.begin(), found.end(), ids);
  return static_cast<std::uint32_t>(found.size());
}

std::uint32_t CData::EnumAllowedMedia(std::uint32_t* ids) { return ListMediaForColorMode(ids, Get340()); }

// ---- The quality record of the selection ----

int CData::FindQualityRecordValues(std::uint16_t* first, std::uint16_t* second) {
  // The search below goes from the most exact match to the loosest, and each stage runs only if
  // the earlier ones found nothing. The outputs are written only on success.
  if (!first || !second) return 0;
  // The quality records are the print-setting records of group A; those of
  // group B after them are the user records.
  std::uint32_t model = 0, user = 0;
  // Model records have indices 0 to model - 1 and user records follow from model to model + user -
  // 1. Without a model count the user records could not be located, whereas a failed user count
  // merely means there are none.
  if (!GetCountA(&model)) return 0;
  if (!GetCountB(&user)) user = 0;
  const std::uint32_t media = Get336(), bit = GetSourceBit();
  const std::int32_t colour = Get340();
  // Media id, colour mode and the source bit, and for a user record the
  // enabled mark.
  const auto fits = [&](std::uint32_t i, bool user_record) {
    std::uint32_t m = 0, sources = 0;
    std::int32_t c = 0;
    return GetCfg128Dword8(Index16(i), &m) && m == media && GetCfg128Word12(Index16(i), &c) && c == colour &&
           GetCfg128Dword96(Index16(i), &sources) && (sources & bit) &&
           (!user_record || GetCfgRecordFlag(Index16(i)));
  };
  const auto word = [&](std::uint32_t i, int offset) {
    // Stays 0 for an offset other than 0, 2 and 6.
    std::int32_t v = 0;
    if (offset == 0) GetCfg128Word0(Index16(i), &v);
    if (offset == 2) GetCfg128Word2(Index16(i), &v);
    if (offset == 6) GetCfg128Word6(Index16(i), &v);
    return v;
  };
  // The record with the lowest quality word below 4, the first of equals.
  const auto lowest = [&](bool with_option) {
    // model is one past the last model record and so doubles as "none".
    std::uint32_t best = model;
    for (std::uint32_t i = 0; i < model && i <= 0xFFFF; ++i) {
      if (!fits(i, false) || (with_option && word(i, 6) != Get334())) continue;
      const std::int32_t q = word(i, 2);
      // The strict comparison keeps the earlier of equal records. Quality words 5, 2, 1, 1 pick
      // the third: 5 is not below 4, 1 beats 2, and the last 1 does not replace its equal.
      if (q < 4 && (best == model || q < word(best, 2))) best = i;
    }
    return best;
  };
  const auto total = model + user;
  std::uint32_t found = total;
  // Selection method 1 wants the exact quality word; if no record has it, the search goes on with
  // the general stages below.
  if (GetDmSelectionMethod() == 1) {
    for (std::uint32_t i = 0; i < model && i <= 0xFFFF && found == total; ++i)
      if (fits(i, false) && word(i, 2) == Get330()) found = i;
  }
  // User records are matched by their own word 0 only under method 0 with the preset state set.
  if (found == total && GetDmSelectionMethod() == 0 && IsPresetStateUcf()) {
    for (std::uint32_t i = model; i < total && i <= 0xFFFF && found == total; ++i)
      if (fits(i, true) && word(i, 0) == Get328()) found = i;
  }
  if (found == total) {
    // From here on the selected option (word 6) must match: first the model records, lowest
    // quality word first, then the enabled user records.
    const std::uint32_t i = lowest(true);
    if (i < model) found = i;
  }
  for (std::uint32_t i = model; found == total && i < total && i <= 0xFFFF; ++i)
    if (fits(i, true) && word(i, 6) == Get334()) found = i;
  if (found == total) {
    // Last resort: the option is ignored and any fitting model record with a quality word below 4
    // will do.
    const std::uint32_t i = lowest(false);
    if (i < model) found = i;
  }
  std::uint32_t a = 0, b = 0;
  if (found == total || !GetCfg128Word16(Index16(found), &a) || !GetCfg128Word18(Index16(found), &b)) return 0;
  *first = static_cast<std::uint16_t>(a);
  *second = static_cast<std::uint16_t>(b);
  return 1;
}
