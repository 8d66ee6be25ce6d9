// The paper, output-paper and source rules: which papers a source allows,
// the replacement paper with its locale defaults, the paper dimensions of
// the public record, and the settings that source flags switch.
#include "driver/settings/data.h"
#include "platform/user_locale.h"

namespace {

// The model paper with this id has no size of its own here: its dimensions are read from the user
// size in the public record.
constexpr std::int32_t kUserSizePaper = 256;
// Paper ids below this belong to the model's table, the rest to the user papers.
constexpr std::int32_t kFirstUserPaperId = 768;
constexpr std::uint32_t kSourceNoScaling = 0x2000;
constexpr std::uint32_t kSourceDuplexKinds = 0x100000;
constexpr std::int32_t kMaxLength = 0x7FFF;

std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }
// A missing source becomes 0x10000, just past the 16-bit indices, so that SourceBitOf gives 0 and
// GetSourceLimits refuses it.
std::uint32_t SourceAt(std::int32_t index) { return index < 0 ? 0x10000u : static_cast<std::uint32_t>(index); }
// Each source owns two neighbouring bits of a paper's 32-bit mask, which leaves room for 16
// sources. Source 3 has 64 and 128; callers get the upper bit by a shift of one and both by
// multiplying by 3.
std::uint32_t SourceBitOf(std::uint32_t k) { return k < 16 ? 1u << (2 * k) : 0; }
// Converts 360ths of an inch to tenths of a millimetre, with half the divisor added for rounding:
// 3060 (8.5 inches) gives 777420 / 360 = 2159.
std::int32_t Tenths(std::int32_t v360) { return (v360 * 254 + 180) / 360; }
std::int32_t TenthsFromHundredthsInch(std::int32_t v) { return (v * 254 + 50) / 100; }
// The way back from TenthsFromHundredthsInch: 850 becomes 2159 there, and 2159 becomes 216027 /
// 254 = 850 here.
std::int32_t HundredthsInch(std::int32_t tenths) { return (tenths * 100 + 127) / 254; }

// A default of a source's flag nibble: 1 and 2 switch the setting on and
// off with the keep flag only, 3 and 4 always.
template <typename Set>
void ApplyDefaultNibble(std::uint32_t nibble, bool keep, Set&& set) {
  switch (nibble) {
    case 1: if (keep) set(1); break;
    case 2: if (keep) set(0); break;
    case 3: set(1); break;
    case 4: set(0); break;
    default: break;
  }
}

}  // namespace

// ---- Lookups ----

std::uint32_t CData::CurrentSourceBit() { return SourceBitOf(SourceAt(GetDmSourceIndex())); }

int CData::FindPaperById(int type, std::int32_t paper_id, std::uint16_t* index) {
  return paper_id < kFirstUserPaperId ? FindModelPaper(type, paper_id, index) : FindUserPaper(type, paper_id, index);
}

// Paper indices form one range: the model's papers first, then the user papers. With 40 model
// papers, index 42 is user paper 2. A negative index is not allowed for any mask.
int CData::IsPaperIndexAllowed(std::uint32_t mask) {
  const std::int32_t index = GetDmPaperIndex();
  const std::uint32_t model = ModelPaperCount();
  if (index < 0) return 0;
  if (static_cast<std::uint32_t>(index) < model) return TestPaper56Dword16(Index16(index), mask);
  return CUcf::TestPaperSources(static_cast<std::uint32_t>(index) - model, mask);
}

int CData::GetSourceLimits(std::int32_t* min_width, std::int32_t* max_width, std::int32_t* min_length,
                           std::int32_t* max_length) {
  std::int32_t low[2] = {0, 0}, high[2] = {0, 0};
  const std::uint32_t source = SourceAt(GetDmSourceIndex());
  // The four outputs are written only on success, so the caller must test the result before using
  // them.
  if (source > 0xFFFF || !CopyTable72Block24(Index16(source), low, 8) || !CopyTable72Block32(Index16(source), high, 8))
    return 0;
  // The limits are brought into the unit of the user size so that the two can be compared
  // directly: a limit of 2159 becomes 850 unless the unit is 1.
  if (GetDmUserPaperUnit() != 1)
    for (std::int32_t* v : {&low[0], &low[1], &high[0], &high[1]}) *v = HundredthsInch(*v);
  *min_width = low[0];
  *min_length = low[1];
  *max_width = high[0];
  *max_length = high[1];
  return 1;
}

// ---- Sizes ----

void CData::ConvertUserSizeUnit(std::uint16_t unit) {
  // Changes the numbers only; the unit word stays for the caller to store. Units other than 1 and
  // 2 convert nothing.
  if (unit == GetDmUserPaperUnit()) return;
  std::int32_t w = 0, h = 0;
  GetDmUserPaperSize(&w, &h);
  if (unit == 1) {
    SetDmUserPaperSize(TenthsFromHundredthsInch(w), TenthsFromHundredthsInch(h));
  } else if (unit == 2) {
    SetDmUserPaperSize(HundredthsInch(w), HundredthsInch(h));
  }
}

void CData::SetUserSizeUnit(std::uint16_t unit) {
  // The conversion compares with the stored unit, so it has to run before the new one is stored;
  // the other way round it would find them equal and do nothing.
  if (unit != GetDmUserPaperUnit()) ConvertUserSizeUnit(unit);
  SetDmUserPaperUnit(unit);
}

// ---- Paper dimensions ----

void CData::StorePaperDimensions(std::uint16_t paper_index) {
  // Whatever the paper's own unit, width and length are worked out in tenths of a millimetre
  // before they are stored.
  const std::uint32_t model = ModelPaperCount();
  const bool roll = (GetDmDefaultSource() == 257 && TestBits468(256)) || Get478() == 1;
  std::int32_t width = 0, length = 0;
  if (paper_index < model) {
    std::int32_t id = 0, size[2] = {0, 0};
    GetPaper56Word0(paper_index, &id);
    // The user-size paper takes its dimensions from the public record, converted if they are in
    // unit 2; other model papers have a size in 360ths of an inch.
    if (id == kUserSizePaper) {
      GetDmUserPaperSize(&width, &length);
      if (GetDmUserPaperUnit() == 2) {
        width = TenthsFromHundredthsInch(width);
        length = TenthsFromHundredthsInch(length);
      }
    } else if (CopyPaper56Block8(paper_index, size, 8)) {
      width = Tenths(size[0]);
      length = Tenths(size[1]);
    }
  } else {
    const std::uint32_t user = paper_index - model;
    std::int32_t size[2] = {0, 0}, unit = 0;
    // An index past the user papers names no paper: nothing to store.
    if (!CUcf::GetPaperSize(user, size, 8) || !CUcf::GetPaperUnit(user, &unit)) return;
    // Bit 0 of a user paper's unit word means that its size is in tenths of a millimetre;
    // otherwise it is in hundredths of an inch.
    const bool tenths = (unit & 1) != 0;
    // A roll arrangement reads the stored width by the unit word at 776.
    width = roll ? (GetDmUserPaperUnit() == 2 ? TenthsFromHundredthsInch(size[0]) : size[0])
                 : (tenths ? size[0] : TenthsFromHundredthsInch(size[0]));
    length = tenths ? size[1] : TenthsFromHundredthsInch(size[1]);
    // Must come after the width: in a roll arrangement the width is read by the unit that was
    // stored before this call replaces it.
    SetUserSizeUnit(tenths ? 1 : 2);
  }
  // Both values must lie in 0 to 32767, the range of a signed 16-bit field. If either is out of
  // range, both are zeroed and their field bits are cleared, so no half-valid size remains.
  if (width > kMaxLength || length > kMaxLength || width < 0 || length < 0) {
    SetDmPaperLength(0);
    SetDmPaperWidth(0);
    SetDmFields(GetDmFields() & ~(0x4u | 0x8u));
  } else {
    SetDmPaperLength(length);
    SetDmPaperWidth(width);
    SetDmFields(GetDmFields() | 0x4u | 0x8u);
  }
}

// Index, id and dimensions change together so that they describe the same paper. An index with no
// readable id leaves all three as they were.
void CData::TakeModelPaper(std::uint16_t paper_index) {
  std::int32_t id = 0;
  if (!GetPaper56Word0(paper_index, &id)) return;
  SetDmPaperIndex(paper_index);
  SetDmPaperSize(id);
  StorePaperDimensions(paper_index);
}

// ---- Source rules ----

void CData::ApplySourceRules(int kind, std::int32_t old_value, int keep) {
  std::uint32_t count = 0;
  if (!GetSourceCount(&count) || count == 0) return;
  std::int32_t default_index = 0;
  GetPaperKindWord40(GetCurrentPaperKindIndex(), &default_index);
  // The paper kind's preferred source may not exist; source 0 stands in for it, which is valid
  // because count is not 0 here.
  if (default_index < 0 || static_cast<std::uint32_t>(default_index) >= count) default_index = 0;
  std::uint32_t reference = 0;
  // With kind 15 the source index leads and the bin is read from it. With other kinds the bin
  // leads and the index is looked up.
  if (kind == 15) {
    if (GetDmSourceIndex() < 0 || static_cast<std::uint32_t>(GetDmSourceIndex()) >= count)
      SetDmSourceIndex(default_index);
    std::int32_t bin = 0;
    GetTable72Word0(Index16(GetDmSourceIndex()), &bin);
    SetDmDefaultSource(bin);
    // Keeps the source that was left, for comparison with the new one further down. If the old
    // index is invalid the new one stands in, and the two then count as having the same flags.
    reference = old_value < 0 || static_cast<std::uint32_t>(old_value) >= count ? Index16(GetDmSourceIndex())
                                                                                 : static_cast<std::uint32_t>(old_value);
  } else {
    std::uint32_t index = 0;
    // An unknown bin is replaced by the default source's bin and looked up once more, so index and
    // bin agree afterwards.
    if (!FirstSourceWithId(GetDmDefaultSource(), &index)) {
      std::int32_t bin = 0;
      GetTable72Word0(Index16(default_index), &bin);
      SetDmDefaultSource(bin);
      FirstSourceWithId(bin, &index);
    }
    SetDmSourceIndex(static_cast<std::int16_t>(index));
    reference = index;
  }
  // Index and bin are settled from here on; the flags read now serve the rest of the method.
  const std::uint32_t k = static_cast<std::uint32_t>(GetDmSourceIndex());
  const std::uint32_t f = SourceWord(k, true);
  const std::int32_t bin = GetDmDefaultSource();
  const bool roll_model = TestModelFlags('C', 0x200) != 0;

  // Source flags.
  if (TestModelFlags('C', 0x10 | 0x20)) {
    std::uint32_t cutter = 0;
    if (!GetCutterSetting(&cutter) || cutter == 0) SetBits472(1 | 2, 0);
  }
  // A source with neither flag also loses the dependent bits of 468 and 472, which would otherwise
  // survive from the previous source.
  if (f & (0x1 | 0x4000)) {
    SetBits468(1, 1);
  } else {
    SetBits468(1 | 32 | 64 | 256, 0);
    SetBits472(1 | 2 | 8, 0);
  }
  // Written both ways, so the bit follows the new source; bin 268 counts as if it had the flag.
  SetBits468(8, (f & 0x40000) || bin == 268 ? 1 : 0);
  SetBits468(128, (f & 0x80000) ? 1 : 0);
  if (f & 0x10000) SetWatermarkEnabled(0);
  SetBits456(4, (f & 0x400000) ? 1 : 0);

  // Roll option bit 256.
  if (roll_model) {
    // On these models the bit is set as well as cleared by the flags; on the others a missing
    // 0x4000 can only clear it.
    SetBits468(256, (f & 0x4000) && !(f & 0x80000) ? 1 : 0);
  } else {
    if (!(f & 0x4000)) SetBits468(256, 0);
    std::uint32_t option = 0;
    GetTable72Word6(Index16(k), &option);
    // With keep 0 and a class AB source, option word 2 sets 478 to 1, while 3 leaves it as it is.
    // In the remaining cases 478 becomes 0.
    if (!(option & 2) || keep != 0 || !IsClassABSourceIndex(k)) {
      Set478(0);
    } else if (!(option & 1)) {
      Set478(1);
      Set476(DeriveMarginKind());
    }
  }
  if (roll_model && TestBitsDmScalingFlags(8)) {
    std::int32_t reference_bin = 0;
    GetTable72Word0(Index16(reference), &reference_bin);
    // With kind 15 this looks at the bin of the source that was left, not at the one just chosen.
    if (IsClassABSourceId(reference_bin) || IsClassCBSourceId(reference_bin)) SetScalingMode(-2);
  }
  if (kind == 15) ApplyRollOptionRule(SourceWord(reference, true) == f ? 1 : 0);

  // User-size limits.
  if (bin != 4 && bin != 259) {
    std::int32_t min_w = 0, max_w = 0, min_l = 0, max_l = 0;
    if (GetSourceLimits(&min_w, &max_w, &min_l, &max_l)) {
      const std::int32_t index = GetDmPaperIndex();
      const std::uint32_t model = ModelPaperCount();
      std::int32_t w = 0, h = 0;
      bool check = false;
      // Only the user-size paper and the user papers are checked against the source's limits;
      // other model papers skip this.
      if (index >= 0 && static_cast<std::uint32_t>(index) < model && PaperIndexHasId(kUserSizePaper, Index16(index))) {
        GetDmUserPaperSize(&w, &h);
        check = true;
      } else if (index >= 0 && static_cast<std::uint32_t>(index) >= model) {
        std::int32_t size[2] = {0, 0};
        check = CUcf::GetPaperSize(static_cast<std::uint32_t>(index) - model, size, 8) != 0;
        w = size[0];
        h = size[1];
      }
      // The limits are inclusive: a width equal to max_w passes. One side out of range is enough
      // to replace the paper as a whole, not just that side.
      if (check && (w < min_w || w > max_w || h < min_l || h > max_l)) ApplyLocaleDefaultUserSize();
    }
  }

  ApplySourceConsequences(keep);
  // Papers are chosen by the lower bit of the source if it rules out scaling, otherwise by the
  // upper one: for source 1 that is 4 or 8.
  ChoosePaperForSource((f & kSourceNoScaling) ? SourceBitOf(k) : SourceBitOf(k) << 1);
  RecomputeGeometry();

  // Output paper.
  const std::uint32_t source_bit = SourceBitOf(k);
  std::uint16_t index = 0;
  const std::int32_t output = GetDmOutputPaper();
  const bool allowed = output < kFirstUserPaperId ? FindItemIndexByValue(2, output, &index, k) != 0
                                                   : FindUcfEntry(2, output, &index, k) != 0;
  if (!allowed) {
    std::int32_t id = 0;
    GetPaper56Word0(DefaultPaperForSource(source_bit), &id);
    SetDmOutputPaper(static_cast<std::uint16_t>(id));
    // The output paper changed after the first recomputation, so the geometry has to be derived
    // again.
    RecomputeGeometry();
  }
  if (!TestModelFlags('C', 0x100)) ApplyRollSourceRule(keep);
  ApplyPaperDependentOption();

  const bool kind_ok = IsDuplexKindOkForSource(k, GetDuplexKindCode()) != 0;
  if (f & kSourceNoScaling) {
    SetScalingMode(-2);
    if (!kind_ok) SetDuplex(1);
  }
  // Duplex survives only if the source has the duplex flag and also accepts the present duplex
  // kind; otherwise it falls back to 1, one-sided.
  if (!((f & kSourceDuplexKinds) && kind_ok)) SetDuplex(1);
}

void CData::ApplyRollOptionRule(int same_flags) {
  if (!TestModelFlags('C', 0x100)) {
    // On models without flag 0x100 the rule ends here, with bit 4 left to bin 530 alone.
    if (GetDmDefaultSource() != 530) SetBits468(4, 0);
    return;
  }
  if (!TestBits468(1) || TestBits468(128)) SetBits468(32, 0);
  const std::int32_t bin = GetDmDefaultSource();
  const bool step2 = SourceHasFlag4(bin) && !SourceHasClassB(bin);
  if (step2) {
    SetBits472(1, 0);
    SetBits468(2, 0);
  }
  if ((TestBits468(1) && !TestBits468(128)) || step2) SetBits468(4, 0);
  // Comes after the step2 clearing on purpose of order: when the flags of the old and new source
  // differ and 468 has bit 1 or 128, bit 1 of 472 ends up on even if step2 just cleared it.
  if (same_flags == 0 && (TestBits468(1) || TestBits468(128))) {
    SetBits472(1, 1);
    SetBits468(2, 0);
  }
}

void CData::ApplyItemDefaults(int keep) {
  const std::uint32_t f = SourceWord(SourceAt(GetDmSourceIndex()), true);
  // Each group of four flag bits holds one default. With f = 0x31 the low group 1 turns collation
  // on only if keep is 1, and the next group 3 turns bit 128 of 456 on regardless of keep.
  ApplyDefaultNibble(f & 0xF, keep == 1, [this](int on) { SetDmCollate(on); });
  if (TestModelFlags('C', 0x100)) return;
  ApplyDefaultNibble((f >> 4) & 0xF, keep == 1, [this](int on) { SetBits456(128, on); });
}

void CData::ApplySourceConsequences(int keep) {
  const std::uint32_t k = SourceAt(GetDmSourceIndex());
  const std::uint32_t f = SourceWord(k, true), f12 = SourceWord(k, false);
  // While duplex is on, the source's item defaults are held back unless its second flag word has
  // bit 4.
  if (!IsDuplexOn() || (f12 & 4)) ApplyItemDefaults(keep);
  ApplyDefaultNibble((f >> 8) & 0xF, keep == 1, [this](int on) { SetBits884(1, on); });
  RefreshRestriction2();
  // Any nonzero keep is enough here, while the default nibbles above ask for exactly 1.
  if (keep != 0) ApplySourceLayoutRule(f);
  ApplyLayoutRestriction();
  if (f & kSourceNoScaling) SetDmScalingFlags(GetDmScalingFlags() & ~(1u | 8u | 2u | 4u));
  if (TestModelFlags('C', 0x200)) {
    const std::int32_t bin = GetDmDefaultSource();
    if ((bin == 258 || bin == 264 || bin == 531) && Get478() == 1) SetScalingMode(-2);
  }
  if (f & 0x10000) SetWatermarkEnabled(0);
  // Duplex without bit 4 in the second word ends the method before the rotation rule below.
  if (IsDuplexOn() && !(f12 & 4)) {
    RefreshRestriction2();
    return;
  }
  // Under this flag the 180 degree rotation is kept only if duplex flag 0x20 is set and the
  // orientation is 2, landscape.
  if ((f & 0x800000) && (!TestBitsDmDuplexFlags(0x20) || GetDmOrientation() != 2)) SetRotate180(0);
  RefreshRestriction2();
}

void CData::ApplySourceLayoutRule(std::uint32_t source_flags) {
  if (!(source_flags & 0x1000)) return;
  const std::int32_t layout = GetDmLayout();
  // Layouts 1 to 3 go back to layout 1, and so does any layout on a source that passes neither
  // test. Otherwise the layout stays and only its option bits 1, 2 and 8 are cleared.
  if (layout == 1 || layout == 2 || layout == 3 || !(IsBorderlessSource() || HasSourceFlag800Only())) {
    SetDmLayout(1);
    Set880(0);
    SetBits456(128, 0);
  } else {
    SetLayoutOptionBitsMasked(1 | 2 | 8, 0);
  }
}

void CData::ApplyRollSourceRule(int keep) {
  const std::int32_t bin = GetDmDefaultSource();
  if (!TestModelFlags('C', 0x200)) {
    if (!TestModelFlags('C', 0x100) && TestBits468(1) && keep != 0) SetBits468(256 | 32 | 64, 0);
    return;
  }
  RefreshRestriction2();
  const bool roll = IsClassCSourceEither(bin) != 0;
  if (roll) {
    // Bits 4 and 32 exclude each other by way of bit 256: with it bit 4 goes, without it bit 32
    // goes. A class B source then loses both, and bit 2 as well.
    if (TestBits468(256))
      SetBits468(4, 0);
    else
      SetBits468(32, 0);
    if (SourceHasClassB(bin)) SetBits468(32 | 2 | 4, 0);
  } else {
    SetBits468(32 | 2 | 4, 0);
  }
  // What follows runs only with a nonzero keep; the bit clearing above applies either way.
  if (keep == 0) return;
  if (roll) {
    SetBits468(32 | 2, 0);
    if (!IsClassCOnlySourceId(bin)) {
      SetBits456(128, 0);
      // Bin 257 turns 478 on, which StorePaperDimensions also takes as a sign of a roll
      // arrangement.
      if (bin == 257) {
        Set478(1);
        Set476(DeriveMarginKind());
      } else {
        Set478(0);
      }
    }
  } else {
    RefreshRestriction2();
    if (IsClassABSourceId(bin)) Set478(0);
  }
  SetRotate180(0);
  // Duplex can stay on only with bin 256.
  if (bin != 256 && IsDuplexOn()) SetDuplex(1);
}

// ---- Paper choice ----

void CData::ChoosePaperForSource(std::uint32_t selection_bit) {
  const std::uint32_t model = ModelPaperCount();
  const std::int32_t wanted = GetDmPaperSize();
  bool found = false;
  // First choice is to keep the paper: a model paper with the present id that the selection bit
  // allows.
  for (std::uint32_t i = 0; i < model && i <= 0xFFFF && !found; ++i) {
    std::int32_t id = 0;
    if (GetPaper56Word0(Index16(i), &id) && id == wanted && TestPaper56Dword16(Index16(i), selection_bit)) {
      SetDmPaperIndex(static_cast<std::int16_t>(i));
      found = true;
    }
  }
  const std::uint32_t user = UserPaperCount();
  if (!found && GetDmPaperIndex() >= static_cast<std::int32_t>(model)) {
    const std::uint32_t current = static_cast<std::uint32_t>(GetDmPaperIndex()) - model;
    // If the current paper is a user paper, entries up to its own index are searched for the id.
    // This only records that the paper may stay; the index is set in the loop further down.
    for (std::uint32_t i = 0; i <= current && i < user && !found; ++i) {
      std::int32_t id = 0;
      if (CUcf::GetPaperId(i, &id) && id == wanted && CUcf::TestPaperSources(i, selection_bit)) found = true;
    }
  }
  if (!found) {
    const std::uint32_t mark = IsMillimetreLocale() ? 1 : 2;
    // The value model stands for no choice yet, since valid indices lie below it.
    std::uint32_t chosen = model;
    // The first pass wants an allowed paper marked for the locale, the second takes any allowed
    // one. If both fail the present paper stays.
    for (std::uint32_t i = 0; i < model && i <= 0xFFFF && chosen == model; ++i)
      if (TestPaper56Dword16(Index16(i), selection_bit) && TestPaper56Word4(Index16(i), mark)) chosen = i;
    for (std::uint32_t i = 0; i < model && i <= 0xFFFF && chosen == model; ++i)
      if (TestPaper56Dword16(Index16(i), selection_bit)) chosen = i;
    if (chosen < model) TakeModelPaper(Index16(chosen));
  }
  for (std::uint32_t i = 0; i < user; ++i) {
    std::int32_t id = 0;
    // The id is read again because the fallback may have changed it. A user paper with that id
    // takes the index even when a model paper matched first.
    if (CUcf::GetPaperId(i, &id) && id == GetDmPaperSize() && CUcf::TestPaperSources(i, selection_bit)) {
      SetDmPaperIndex(static_cast<std::int16_t>(model + i));
      break;
    }
  }
  // The choice may have rested on the source's upper bit. Unless scaling flag 2 or 8 is set, the
  // paper must have the lower bit too, or the source's default paper replaces it.
  if (!TestBitsDmScalingFlags(2 | 8) && !IsPaperIndexAllowed(CurrentSourceBit()))
    TakeModelPaper(DefaultPaperForSource(CurrentSourceBit()));
}

void CData::ApplyLocaleDefaultOutputPaper() {
  const int measure = zel::UserMeasureSystem();
  // Any measure other than 0 or 1 leaves the output paper alone. Unlike the user-size rule below,
  // there is no second pass without the locale mark.
  if (measure != 0 && measure != 1) return;
  const std::uint32_t mark = measure == 1 ? 2 : 1, bit = CurrentSourceBit();
  const std::uint32_t n = ModelPaperCount();
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    if (TestPaper56Dword16(Index16(i), bit) && TestPaper56Word4(Index16(i), mark) && GetPaper56Word0(Index16(i), &id)) {
      SetDmOutputPaper(static_cast<std::uint16_t>(id));
      return;
    }
  }
}

void CData::ApplyLocaleDefaultUserSize() {
  const int measure = zel::UserMeasureSystem();
  const std::uint32_t bit = CurrentSourceBit(), n = ModelPaperCount();
  std::uint32_t chosen = n;
  bool flagged = false;
  if (measure == 0 || measure == 1) {
    const std::uint32_t mark = measure == 1 ? 2 : 1;
    for (std::uint32_t i = 0; i < n && i <= 0xFFFF && chosen == n; ++i)
      if (TestPaper56Dword16(Index16(i), bit) && TestPaper56Word4(Index16(i), mark)) chosen = i;
    // Remembers that the locale mark decided, which also implies that measure is 0 or 1; the
    // configured sizes below are used only then.
    flagged = chosen < n;
  }
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF && chosen == n; ++i)
    if (TestPaper56Dword16(Index16(i), bit)) chosen = i;
  // If the source allows no model paper, nothing has been changed yet and all settings stay.
  if (chosen == n) return;
  std::int32_t id = 0, size[2] = {0, 0};
  GetPaper56Word0(Index16(chosen), &id);
  CopyPaper56Block8(Index16(chosen), size, 8);
  // Paper and output paper get the same id, so the replacement starts without a size difference
  // between them.
  SetDmOutputPaper(static_cast<std::uint16_t>(id));
  SetDmPaperSize(id);
  std::int32_t width = Tenths(size[0]), length = Tenths(size[1]);
  if (width > kMaxLength || length > kMaxLength) {
    SetDmPaperLength(0);
    SetDmPaperWidth(0);
    SetDmFields(GetDmFields() & ~(0x4u | 0x8u));
  } else {
    SetDmPaperLength(length);
    SetDmPaperWidth(width);
    SetDmFields(GetDmFields() | 0x4u | 0x8u);
  }
  SetDmPaperIndex(static_cast<std::int16_t>(chosen));
  if (flagged) {
#if ZEL_DRIVER_QUEUE
    // This build reads no configured size; the zeros make the code below fall back to the chosen
    // paper's own dimensions.
    const std::int32_t ini_w = 0, ini_h = 0;
#else
    const std::int32_t ini_w = ReadIniInt(u"ZELPaperInfo", u"UserDefineDefaultWidth", 0, nullptr);
    const std::int32_t ini_h = ReadIniInt(u"ZELPaperInfo", u"UserDefineDefaultHeight", 0, nullptr);
#endif
    std::int32_t w = 0, h = 0;
    if (measure == 0) {
      // Configured sizes are in 360ths of an inch. A value of 3060 gives 2159 tenths of a
      // millimetre here, or 306180 / 360 = 850 hundredths of an inch in the other branch.
      w = ini_w > 0 ? Tenths(ini_w) : width;
      h = ini_h > 0 ? Tenths(ini_h) : length;
    } else {
      w = ini_w > 0 ? (ini_w * 100 + 180) / 360 : HundredthsInch(width);
      h = ini_h > 0 ? (ini_h * 100 + 180) / 360 : HundredthsInch(length);
    }
    // A side that comes out as 0 or less is not written, so the earlier value of that side
    // remains.
    if (w > 0) SetDmUserPaperWidth(w);
    if (h > 0) SetDmUserPaperHeight(h);
    SetDmUserPaperUnit(measure == 0 ? 1 : 2);
    return;
  }
  // Reached when the paper was chosen without the locale mark: its own size becomes the user size,
  // and a measure other than 0 or 1 leaves the user size as it was.
  if (measure == 1) {
    SetDmUserPaperSize(HundredthsInch(width), HundredthsInch(length));
    SetDmUserPaperUnit(2);
  } else if (measure == 0) {
    SetDmUserPaperSize(width, length);
    SetDmUserPaperUnit(1);
  }
}

// ---- Document paper ----

void CData::ApplyDocumentPaperRules(int kind) {
  const std::uint32_t k = SourceAt(GetDmSourceIndex());
  // Accepts a paper that has either of the source's two bits: for source 2 this is 16 * 3 = 48.
  const std::uint32_t both = SourceBitOf(k) * 3;
  const std::uint32_t model = ModelPaperCount();
  // Kind 12 starts from the paper id and finds the index; kind 13 starts from the index and
  // derives the id.
  if (kind == 12) {
    const std::int32_t wanted = GetDmPaperSize();
    bool found = false;
    for (std::uint32_t i = 0; i < model && i <= 0xFFFF && !found; ++i) {
      std::int32_t id = 0;
      if (GetPaper56Word0(Index16(i), &id) && id == wanted && TestPaper56Dword16(Index16(i), both)) {
        SetDmPaperIndex(static_cast<std::int16_t>(i));
        found = true;
      }
    }
    const std::uint32_t user = UserPaperCount();
    // User papers are searched only if no model paper matched; their index is stored after the
    // model's range.
    for (std::uint32_t i = 0; i < user && !found; ++i) {
      std::int32_t id = 0;
      if (CUcf::GetPaperId(i, &id) && id == wanted && CUcf::TestPaperSources(i, both)) {
        SetDmPaperIndex(static_cast<std::int16_t>(model + i));
        found = true;
      }
    }
    if (!found) {
      // The id is allowed nowhere for this source, so index and id both move to the source's
      // default paper.
      const std::uint16_t fallback = DefaultPaperForSource(SourceBitOf(k));
      std::int32_t id = 0;
      GetPaper56Word0(fallback, &id);
      SetDmPaperIndex(static_cast<std::int16_t>(fallback));
      SetDmPaperSize(id);
    }
  } else if (kind == 13) {
    SetDmPaperSize(PaperIdAt(static_cast<std::uint32_t>(GetDmPaperIndex())));
  }
  if (GetDmPaperIndex() >= 0) StorePaperDimensions(Index16(GetDmPaperIndex()));
  ApplyPaperAndSourceCheck();
  // Without scaling flag 1 the output paper follows the document paper. This comes after the paper
  // check, which may have replaced the paper id.
  if (!TestBitsDmScalingFlags(1)) SetDmOutputPaper(static_cast<std::uint16_t>(GetDmPaperSize()));
  ApplyLayoutRestriction();
  RefreshRestriction2();
  ApplyOutputPaperCategoryRule();
  RecomputeGeometry();
  // Layout -4 is given up for layout 1 when the paper fails the aspect test. Watermark and binding
  // follow once paper, output paper and geometry are settled.
  if (GetDmLayout() == -4 && !IsPaperAspectBelow2()) SetLayout(1);
  if (IsWatermarkOn()) PlaceWatermark();
  if (IsBindingActive()) BindingDefault();
  if (IsDuplexOn()) {
    ClampBindingMargin();
    ApplyDuplexDirectionRule();
  }
}

void CData::ApplyPaperAndSourceCheck() {
  const std::uint32_t k = SourceAt(GetDmSourceIndex());
  const std::uint32_t s = SourceBitOf(k), both = s * 3;
  const std::uint32_t model = ModelPaperCount(), user = UserPaperCount();
  const std::int32_t wanted = GetDmPaperSize(), output = GetDmOutputPaper();
  bool matched = false, output_allowed = false;
  // One pass answers two questions: the document paper may have either bit of the source, the
  // output paper needs the lower one. There is no early exit, so the last matching model paper
  // gives the index.
  for (std::uint32_t i = 0; i < model && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    if (!GetPaper56Word0(Index16(i), &id)) continue;
    if (id == wanted && TestPaper56Dword16(Index16(i), both)) {
      SetDmPaperIndex(static_cast<std::int16_t>(i));
      matched = true;
    }
    if (id == output && TestPaper56Dword16(Index16(i), s)) output_allowed = true;
  }
  if (!matched) {
    bool any_user = false;
    for (std::uint32_t i = 0; i < user; ++i) {
      std::int32_t id = 0;
      if (!CUcf::GetPaperId(i, &id) || id != wanted) continue;
      // A user paper with this id that the source doesn't allow still counts as known, which keeps
      // the loop below from replacing it.
      any_user = true;
      if (CUcf::TestPaperSources(i, both)) {
        SetDmPaperIndex(static_cast<std::int16_t>(model + i));
        StorePaperDimensions(Index16(model + i));
      }
      break;
    }
    if (!any_user) {
      for (std::uint32_t i = 0; i < model && i <= 0xFFFF; ++i)
        if (TestPaper56Dword16(Index16(i), both)) {
          TakeModelPaper(Index16(i));
          break;
        }
    }
  }
  if (!output_allowed) {
    for (std::uint32_t i = 0; i < user; ++i) {
      std::int32_t id = 0;
      if (CUcf::GetPaperId(i, &id) && id == output) {
        // The output paper is an allowed user paper, so it stays. Otherwise the first model paper
        // with the source's lower bit takes its place.
        if (CUcf::TestPaperSources(i, s)) return;
        break;
      }
    }
    for (std::uint32_t i = 0; i < model && i <= 0xFFFF; ++i) {
      std::int32_t id = 0;
      if (TestPaper56Dword16(Index16(i), s) && GetPaper56Word0(Index16(i), &id)) {
        SetDmOutputPaper(static_cast<std::uint16_t>(id));
        break;
      }
    }
  }
}

void CData::ApplyOutputPaperCategoryRule() {
  if (IsCurrentPaperSquare()) SetDuplex(1);
  std::uint16_t paper = 0;
  if (OutputPaper(&paper) == 1) {
    std::uint32_t flags = 0;
    GetPaper56Dword20(paper, &flags);
    if (flags & 0x10000) SetDuplex(1);
    if (flags & 0x8000) {
      // Bit 2048 records that the rule is already in force. Bit 256 is cleared only on entry, so a
      // later choice of it survives further calls with the same kind of paper.
      if (!TestBits456(2048)) SetBits456(256, 0);
      SetBits456(2048, 1);
      SetBits456(4096, PaperCategory(GetDmOutputPaper()) == 3 ? 1 : 0);
      return;
    }
  }
  // Reached when the output paper isn't found with result 1 or lacks flag 0x8000; both marks go,
  // so the next such paper counts as a new entry.
  SetBits456(2048 | 4096, 0);
}

// ---- Checks of a merge ----

int CData::CheckSourceForBin(std::int32_t bin) {
  const std::uint16_t kind_index = GetCurrentPaperKindIndex();
  std::uint32_t kind_flags = 0;
  GetPaperKindDword8(kind_index, &kind_flags);
  const int duplex_kind = GetDuplexKindCode();
  // The refusals come first and change nothing. Only an accepted bin goes on to the adjustments
  // below, which lower 760 from 2 to 1 or reset duplex and collation.
  if ((kind_flags & 512) && (duplex_kind == 2 || duplex_kind == 3)) return 0;
  if ((kind_flags & 8192) && bin == 2) return 0;
  if (!IsPaperKindAllowedForSource(kind_index, bin)) return 0;
  if ((kind_flags & 2048) && Get760() == 2) Set760(1);
  std::uint32_t source = 0;
  // A bin without a source is judged by the flags of source 0.
  if (!FirstSourceWithId(bin, &source)) source = 0;
  const std::uint32_t f = SourceWord(source, true);
  if ((f & 0x4000000) && (GetDuplexKindCode() == 2 || GetDuplexKindCode() == 3)) ResetDuplexAndCollate();
  if ((f & 0x10000000) && Get760() == 2) Set760(1);
  return 1;
}

void CData::CheckPaperForId(std::int32_t paper_id) {
  std::uint16_t paper = 0;
  // A paper that can't be found for the present source leaves all settings alone.
  if (!FindItemIndexByValue(0, paper_id, &paper, SourceAt(GetDmSourceIndex()))) return;
  std::uint32_t flags = 0;
  GetPaper56Dword20(paper, &flags);
  // Conflicts are settled by changing the settings, not by refusing the paper: flag 16 drops
  // duplex, 32 lowers 760 and 64 clears 416.
  if ((flags & 16) && (GetDuplexKindCode() == 2 || GetDuplexKindCode() == 3)) ResetDuplexAndCollate();
  if ((flags & 32) && Get760() == 2) Set760(1);
  if ((flags & 64) && Get416() == 1) Set416(0);
}

int CData::CheckCurrentPaper(std::int32_t value) {
  // The value 1 passes unchecked. Other values are refused if the source, the paper kind or the
  // current model paper carries its blocking flag.
  if (value == 1) return 1;
  if (CurrentSourceFlags(true) & 0x4000000) return 0;
  if (TestPaperKindDword8(GetCurrentPaperKindIndex(), 512)) return 0;
  const std::int32_t index = GetDmPaperIndex();
  if (index >= 0 && static_cast<std::uint32_t>(index) < ModelPaperCount() && TestPaper56Dword20(Index16(index), 16))
    return 0;
  // Acceptance has a side effect: 760 can't stay at 2 and drops to 1.
  if (Get760() == 2) Set760(1);
  return 1;
}

void CData::AdoptPaperFrom(const CDevMode& other) {
  // Which of the other record's papers counts is decided by this object's scaling flags, not by
  // those of the other record.
  const std::int32_t id = TestBitsDmScalingFlags(2 | 8) ? static_cast<std::int32_t>(other.GetDmOutputPaper())
                                                        : static_cast<std::int32_t>(other.GetDmPaperSize());
  std::uint16_t index = 0;
  // A paper found under type 2 needs no adjustment, so neither the scaling flags nor the output
  // paper change.
  if (FindPaperById(2, id, &index)) return;
  if (CurrentSourceFlags(true) & kSourceNoScaling) {
    SetDmScalingFlags(GetDmScalingFlags() & ~(1u | 8u | 2u | 4u));
  } else if (FindPaperById(1, id, &index)) {
    // Turns on flags 1, 2 and 4 and drops 8: flags of 8 become 7. An id that type 1 doesn't find
    // either leaves the flags as they are.
    SetDmScalingFlags((GetDmScalingFlags() | 1u | 2u | 4u) & ~8u);
  }
  std::int32_t fallback = 0;
  GetPaper56Word0(DefaultPaperForSource(CurrentSourceBit()), &fallback);
  // In each case that gets this far, the output paper becomes the default of the current source.
  SetDmOutputPaper(static_cast<std::uint16_t>(fallback));
}
