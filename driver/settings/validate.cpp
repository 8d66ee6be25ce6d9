// The settings object's change operations and the layout, orientation,
// duplex, binding, scaling and item rules that follow a change.
#include <iterator>

#include "driver/settings/data.h"
#include "platform/user_locale.h"

namespace {

constexpr std::uint32_t kSourceNoLayouts = 0x1000;
constexpr std::uint32_t kSourceNoScaling = 0x2000;
constexpr std::uint32_t kSourceWatermarkReset = 0x10000;
constexpr std::uint32_t kSourceDuplexKinds = 0x100000;
constexpr std::uint32_t kSourcePosterOff = 0x400000;
constexpr std::uint32_t kPaperNoDuplex = 0x10000;

constexpr std::uint16_t kShortGamma[] = {150, 180, 220, 0};
constexpr std::uint16_t kLongGamma[] = {160, 180, 200, 220, 240};

std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }
// A negative index becomes 0x10000, one past the largest 16-bit index, so it cannot be mistaken
// for a real source.
std::uint32_t SourceAt(std::int32_t index) { return index < 0 ? 0x10000u : static_cast<std::uint32_t>(index); }

}  // namespace

// ---- Change operations ----

void CData::SetLayoutOptionBits(std::uint32_t bits) {
  Set880(bits);
  RecomputeGeometry();
}

void CData::SetLayout(std::int16_t layout) {
  // The old layout must be read before the store, because ApplyLayoutRules needs it to undo what
  // belonged to that layout.
  const std::int16_t old = static_cast<std::int16_t>(GetDmLayout());
  if (old == layout) return;
  SetDmLayout(layout);
  ApplyLayoutRules(old);
}

void CData::SetSelectionMethod(std::uint16_t method) {
  // This early return also ends a loop: SetItem finishes with ApplyModeFallback, which may call
  // back here with method 1.
  if (GetDmSelectionMethod() == method) return;
  SetDmSelectionMethod(method);
  SetItem(4, 0);
}

// Applies one numbered setting and then checks that a mode still matches. The check runs for
// unknown kinds and ignored values too.
void CData::SetItem(int kind, std::uint16_t value) {
  switch (kind) {
    case 1: ApplyColourChange(1, value); break;
    case 2:
      ApplyQualityLookup(value == 2 ? 2 : (value == 3 ? 3 : 1));
      RecomputeGeometry();
      break;
    case 4: ApplySelectionMethodRules(0); break;
    case 5: ApplyPaperKindChange(value); break;
    case 7: ApplyColourCorrectionMethod(value); break;
    case 8: Set342(value); break;
    case 9: Set352(value); break;
    case 10: Set356(value); break;
    case 11:
      if (value <= 2) Set364(value);
      break;
    case 12:
      Set346(value);
      SelectDataFileProfiles();
      break;
    case 13: {
      // The same value can mean different gammas: 2 gives 220 from the short table and 200 from
      // the long one, and 4 is accepted only with the long table.
      const bool long_table = TestModelFlags('B', 0x8000) && Get344() == 7;
      // An index outside the table leaves the gamma as it is.
      if (long_table ? value < std::size(kLongGamma) : value < std::size(kShortGamma))
        Set350(long_table ? kLongGamma[value] : kShortGamma[value]);
      break;
    }
    case 14:
    case 15:
    case 16:
    case 17: RematchModeOption(kind, value); break;
    case 18: SetBits428(8, value == 1); break;
    case 19: SetBits428(256, value == 1); break;
    case 20: {
      const std::uint32_t bit = value == 0 ? 512 : (value == 1 ? 1024 : (value == 2 ? 2048 : 0));
      // The three bits exclude each other, so all are cleared first; a value above 2 leaves them
      // all clear.
      SetBits428(512 | 1024 | 2048, 0);
      if (bit) SetBits428(bit, 1);
      break;
    }
    case 21: ApplyColourChange(21, value); break;
    default: break;
  }
  ApplyModeFallback();
}

// Even numbers clear and odd numbers set: 0 and 1 act on bit 1, 2 and 3 on bit 2. Other numbers
// change no bit but still refresh the restriction and the geometry.
void CData::SetRestrictionBits(int what) {
  switch (what) {
    case 0: SetBits884(1, 0); break;
    case 1: SetBits884(1, 1); break;
    case 2: SetBits884(2, 0); break;
    case 3: SetBits884(2, 1); break;
    default: break;
  }
  RefreshRestriction2();
  RecomputeGeometry();
}

// Modes 2 and 8 turn scaling on and exclude each other; any other mode, such as the -2 sent by
// ApplyDuplexRequest, turns it off and clears all scaling flags.
void CData::SetScalingMode(std::int32_t mode) {
  const std::uint32_t old = GetDmScalingFlags();
  if (mode == 2 || mode == 8) {
    std::uint32_t bits = old;
    // Bit 1 passes through unchanged. From flags 9, mode 2 gives 7 (8 dropped, 2 and 4 added);
    // from 7, mode 8 gives 9.
    bits = mode == 2 ? ((bits & ~8u) | 2u | 4u) : ((bits & ~(2u | 4u)) | 8u);
    SetDmScalingFlags(bits);
    // The flags from before the change are passed, since the new ones already hold the mode bit
    // and would hide that scaling was off.
    SetOutputPaperDefault(old);
    if ((CurrentSourceFlags(true) & kSourcePosterOff) && IsPosterLayout()) SetLayout(1);
  } else {
    SetDmScalingFlags(0);
    ApplyScalingOff();
  }
  RecomputeGeometry();
  ApplyLayoutRestrictionRule();
}

void CData::SetPaperSize(std::int16_t paper_id) {
  SetDmPaperSize(paper_id);
  ApplyDocumentPaperRules(12);
}

void CData::SetColour(std::int32_t colour) {
  if (colour == 0) {
    SetDmColor(1);
  } else if (colour == 1 || colour == 2) {
    SetDmColor(2);
  } else {
    // An unknown colour leaves before SetItem, so neither the device colour nor the mode is
    // touched.
    return;
  }
  SetItem(1, static_cast<std::uint16_t>(colour));
}

void CData::ApplyDuplexRules() {
#if ZEL_DRIVER_QUEUE
  // The queue's two-sided rules: on for duplex 2 and 3, collated, no
  // reverse order, the binding word from the duplex value; the binding
  // margin and the restriction refresh are those of the common rules.
  const std::int32_t duplex = GetDmDuplex();
  const bool on = duplex == 2 || duplex == 3;
#else
  const bool on = IsDuplexOn();
#endif
  if (on) {
    SetDmCollate(1);
#if ZEL_DRIVER_QUEUE
    SetBits456(128, 0);
    SetDmBindingEdge(duplex == 3 ? 2 : (GetDmBindingEdge() == 1 ? 1 : 0));
#else
    // The half-turn survives only when duplex flag 0x20 is set and the orientation is 2.
    if (!TestBitsDmDuplexFlags(0x20) || GetDmOrientation() != 2) SetRotate180(0);
    SetBits456(128, 0);
    // The layout is settled before the binding edge, because the edge and direction rules below
    // depend on it.
    if (IsPosterLayout()) SetLayout(1);
    ApplyBindingEdgeDefaults();
    ApplyBindingEdgeRule();
#endif
    std::int32_t range[2] = {};
    GetBindingMarginRange(range);
    const auto margin = static_cast<std::int32_t>(GetDmBindingMargin());
    // A margin outside the allowed range, at either end, falls back to the lower limit, and flag
    // 0x10 is then set again from the user's measuring system.
    if (margin < range[0] || margin > range[1]) {
      SetDmBindingMargin(static_cast<std::uint32_t>(range[0]));
      SetBitsDmDuplexFlags(0x10, IsMillimetreLocale());
    }
  } else {
#if ZEL_DRIVER_QUEUE
    SetBitsDmDuplexFlags(0x65, 0);  // the queue keeps bit 0x200
#else
    SetBitsDmDuplexFlags(0x265, 0);
#endif
    SetDmCollate(0);
    SetBindingMargin(0);
  }
  if (TestModelFlags('D', 0x4000)) {
    RefreshRestriction2();
    RecomputeGeometry();
  }
}

void CData::SetDuplex(std::int32_t duplex) { ApplyDuplexRequest(duplex); }

void CData::SetOrientation(std::int32_t orientation) {
  // Other values are not stored, but the orientation rules still run on the present orientation.
  if (orientation == 1 || orientation == 2) SetDmOrientation(orientation);
  ApplyOrientationRules();
}

void CData::SetPaperIndex(std::int16_t index) {
  SetDmPaperIndex(index);
  ApplyDocumentPaperRules(13);
}

void CData::ApplyModeBlock(const std::uint8_t* block128) {
  if (block128 == nullptr) return;
  KeepBytesOverBlock(block128);
  SetDmColor(Get340() != 0 ? 2 : 1);
  SetDmMediaType(Get336());
  ApplyModeFallback();
}

void CData::SetSource(std::int16_t bin) {
  const std::int32_t old = GetDmDefaultSource();
  SetDmDefaultSource(bin);
  ApplySourceRules(11, old, 1);
}

void CData::SetSourceIndex(std::int16_t index) {
  const std::int32_t old = GetDmSourceIndex();
  if (old == index) return;
  SetDmSourceIndex(index);
  ApplySourceRules(15, old, 1);
}

void CData::SetOutputPaper(std::uint16_t paper_id) {
  SetDmOutputPaper(paper_id);
  ApplyDocumentPaperRules(14);
}

void CData::SetRotate180(int on) {
  // Only exactly 1 turns the bit on; any other value, even another nonzero one, clears it.
  SetBits456(0x100, on == 1 ? 1 : 0);
  RecomputeGeometry();
}

void CData::ToggleLayoutOptionBits(std::uint32_t bits) {
  Set880(Get880() ^ bits);
  RecomputeGeometry();
}

void CData::SetLayoutOptionBitsMasked(std::uint32_t bits, int on) {
  Set880(on == 1 ? (Get880() | bits) : (Get880() & ~bits));
  RecomputeGeometry();
}

void CData::SetPageOrder(std::uint16_t order) { SetDmLayoutOrder(order); }

// ---- Predicates ----

int CData::IsMillimetreLocale() { return zel::UserMeasureSystem() != 1 ? 1 : 0; }

std::uint32_t CData::CurrentSourceFlags(bool first) { return SourceWord(SourceAt(GetDmSourceIndex()), first); }

// Finds the first mode whose media type and quality word match the settings. No match returns the
// mode count, which ApplyModeFallback recognises as out of range.
std::uint32_t CData::CurrentModeRecordIndex() {
  std::uint32_t n = 0;
  if (!GetModeCount(&n)) return 0;
  const std::int16_t wanted = static_cast<std::int16_t>(Get334());
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    // Modes with flag 0x80 are passed over unless all_modes_ is set, so a setting that names such
    // a mode counts as unmatched.
    if (!all_modes_ && TestMode320Dword24(Index16(i), 0x80)) continue;
    std::uint32_t k = 0;
    std::int32_t q = 0;
    if (GetMode320Dword12(Index16(i), &k) && GetMode320Word0(Index16(i), &q) && k == Get336() && q == wanted) return i;
  }
  return n;
}

// Gives the size in tenths of a millimetre, rounded to nearest. Both outputs are zeroed first, so
// a failure reads as 0 by 0, which IsOutputPagePortrait treats as not portrait.
int CData::GetOutputPaperSize(std::int32_t* width, std::int32_t* height) {
  *width = *height = 0;
  std::uint16_t paper = 0;
  switch (OutputPaper(&paper)) {
    case 1: {
      std::int32_t id = 0;
      if (GetPaper56Word0(paper, &id) && id == 256) {
        std::int32_t w = GetDmUserPaperWidth(), h = GetDmUserPaperHeight();
        if (GetDmUserPaperUnit() == 2) {
          // Unit 2 is hundredths of an inch: 850 gives (850 * 254 + 50) / 100 = 2159, which is
          // 215.9 mm.
          w = (w * 254 + 50) / 100;
          h = (h * 254 + 50) / 100;
        }
        *width = w;
        *height = h;
        return 1;
      }
      std::int32_t size[2] = {0, 0};
      // Model papers are held in 1/360 inch: a width of 3060 gives (3060 * 254 + 180) / 360 =
      // 2159.
      if (!CopyPaper56Block8(paper, size, 8)) return 0;
      *width = (size[0] * 254 + 180) / 360;
      *height = (size[1] * 254 + 180) / 360;
      return 1;
    }
    case 2: {
      std::int32_t size[2] = {0, 0};
      if (!CUcf::GetPaperSize(paper, size, 8)) return 0;
      // If the unit cannot be read it stays 0, and the size is taken as hundredths of an inch.
      std::int32_t unit = 0;
      CUcf::GetPaperUnit(paper, &unit);
      const bool tenths = (unit & 1) != 0;
      *width = tenths ? size[0] : (size[0] * 254 + 50) / 100;
      *height = tenths ? size[1] : (size[1] * 254 + 50) / 100;
      return 1;
    }
    default: return 0;
  }
}

int CData::IsOutputPagePortrait() {
  std::int32_t w = static_cast<std::int32_t>(Get808()), h = static_cast<std::int32_t>(Get812());
  // The paper's own size stands in when the stored page size is not positive. A square page counts
  // as portrait.
  if (w <= 0 || h <= 0) GetOutputPaperSize(&w, &h);
  return w > 0 && h > 0 && h >= w ? 1 : 0;
}

// Compares the page area inside the margins with the orientation. For 2100 by 2970 with margins of
// 50, 2000 <= 2870 makes orientation 1 upright and orientation 2 not. A square area is upright
// only in orientation 1.
int CData::IsPageUprightForBinding() {
  std::int32_t size[2] = {0, 0}, margins[4] = {0, 0, 0, 0};
  GetGeometry808(size);
  GetGeometry816(margins);
  // The subtraction is done in 64 bits so that extreme sizes or margins cannot overflow.
  const std::int64_t w = static_cast<std::int64_t>(size[0]) - margins[0] - margins[2];
  const std::int64_t h = static_cast<std::int64_t>(size[1]) - margins[1] - margins[3];
  if (GetDmOrientation() == 1) return w <= h ? 1 : 0;
  if (GetDmOrientation() == 2) return w > h ? 1 : 0;
  return 0;
}

// ---- Mode fallback and block ----

void CData::ApplyModeFallback() {
  std::uint32_t n = 0;
  GetModeCount(&n);
  // With no modes the index and the count are both 0, so the fallback runs then as well.
  if (CurrentModeRecordIndex() < n) return;
  SetSelectionMethod(1);
  SelectPrintSetting(0);
}

// ---- Layout ----

void CData::ApplyLayoutRules(std::int16_t old) {
  const std::int16_t layout = static_cast<std::int16_t>(GetDmLayout());
  // Only layouts -4 to -1 and 1 to 3 have rules; 0 and anything else return without reaching the
  // duplex direction rule at the end.
  if (layout < -4) return;
  if (layout < 0) {
    Set876(0);
    SetBits456(64, 0);
    if (IsDuplexOn()) ApplyDuplexRequest(1);
    RecomputeGeometry();
  } else if (layout == 1) {
    const std::uint32_t n = GetDmLayoutOrder() & 0xF;
    SetBits456(64, 0);
    // Order 2 is what layout 2 uses on a page that is not upright, so it is reset when that layout
    // is left.
    if (old == 2 && n == 2) SetDmLayoutOrder(0);
    Set880(0);
    Set876(0);
    ApplyLayoutRestrictionRule();
    RecomputeGeometry();
  } else if (layout == 2 || layout == 3) {
    ApplyPagesPerSheetRule(layout, old);
  } else {
    return;
  }
  if (IsDuplexOn()) ApplyDuplexDirectionRule();
}

void CData::ApplyPagesPerSheetRule(std::int16_t layout, std::int16_t old) {
  const std::uint32_t n = GetDmLayoutOrder() & 0xF;
  if (layout == 2) {
    // An upright page keeps order 1, turns 3 into 1 and everything else into 0; a page that is not
    // upright always gets 2.
    if (IsPageUprightForBinding())
      SetDmLayoutOrder(n == 1 || n == 3 ? 1 : 0);
    else
      SetDmLayoutOrder(2);
  } else if (old == 2 && n == 2) {
    SetDmLayoutOrder(0);
  }
  RecomputeGeometry();
  if (IsBindingActive()) BindingReset();
  ApplyLayoutRestrictionRule();
  if (IsDuplexOn()) ClampBindingMargin();
}

void CData::ApplyLayoutRestrictionRule() {
  const std::uint32_t f = CurrentSourceFlags(true);
  if (f & kSourceWatermarkReset) SetWatermarkEnabled(0);
  bool s = (f & kSourceNoLayouts) != 0;
  // The two source tests lift only the source's own ban on layouts; a paper of category 2 or 3,
  // for the document or the output, still forces layout 1.
  if (IsBorderlessSource() || HasSourceFlag800Only()) s = false;
  const std::uint32_t a = PaperCategory(GetDmPaperSize()), b = PaperCategory(GetDmOutputPaper());
  if (s || a == 2 || a == 3 || b == 2 || b == 3) {
    SetBits456(64, 0);
    // The layout is stored directly, because SetLayout would run ApplyLayoutRules, which itself
    // calls this method.
    SetDmLayout(1);
    Set880(0);
  }
  if (f & kSourceNoScaling) SetBitsDmScalingFlags(1, 0);
}

// ---- Orientation ----

void CData::ApplyOrientationRules() {
  if (IsBindingActive()) BindingDefault();
  if (IsWatermarkOn()) PlaceWatermark();
  const std::uint32_t n = GetDmLayoutOrder() & 0xF;
  // Keeps the order of layout 2 in step with the page after a turn: order 2 belongs to a page that
  // is not upright, the others to an upright one.
  if (IsPageUprightForBinding()) {
    if (n == 2 && GetDmLayout() == 2) SetDmLayoutOrder(0);
  } else if (n != 2 && GetDmLayout() == 2) {
    SetDmLayoutOrder(2);
  }
  if (IsDuplexOn()) {
    ClampBindingMargin();
    ApplyDuplexDirectionRule();
  }
}

// ---- Duplex and binding ----

void CData::ClampBindingMargin() { SetBindingMargin(GetDmBindingMargin()); }

// Outside the queue's build, flag 128 follows the two-sided state; flag 512 is cleared on the way
// to one-sided but left as it is otherwise.
void CData::StoreDuplex(std::int32_t duplex) {
#if ZEL_DRIVER_QUEUE
  CData::SetDmDuplex(duplex);
  return;
#endif
  if (duplex == 2 || duplex == 3) {
    SetBitsDmDuplexFlags(128, 1);
  } else {
    SetBitsDmDuplexFlags(512 | 128, 0);
  }
  CDevMode::SetDmDuplex(duplex);
}

void CData::ApplyBindingEdgeDefaults() {
#if ZEL_DRIVER_QUEUE
  return;
#endif
  // With binding active, an upright page may not keep edge 2, nor a page that is not upright edge
  // 0 or 1. An edge that already fits returns early and so keeps its margin.
  if (!IsBindingActive()) return;
  const std::uint32_t edge = GetDmBindingEdge();
  const bool upright = IsPageUprightForBinding() != 0;
  if (upright && edge == 2) {
    SetDmBindingEdge(0);
  } else if (!upright && (edge == 0 || edge == 1)) {
    SetDmBindingEdge(2);
  } else {
    return;
  }
  // Must follow the edge change, because the duplex value is derived from the edge.
  ApplyDuplexDirectionRule();
  RecomputeGeometry();
  std::int32_t range[2] = {};
  GetBindingMarginRange(range);
  SetDmBindingMargin(static_cast<std::uint32_t>(range[0]));
}

void CData::ApplyDuplexRequest(std::int32_t t) {
#if ZEL_DRIVER_QUEUE
  if (GetDmDuplex() == t) {
    if (t == 2 || t == 3) {
      SetDmCollate(1);
      if (t == 3) SetDmBindingEdge(2);
      else if (GetDmBindingEdge() == 2) SetDmBindingEdge(0);
    } else {
      SetBitsDmDuplexFlags(0x65, 0);
    }
    return;
  }
#endif
  // Asking for the present value skips the source and paper checks and only brings the dependent
  // fields into line.
  if (GetDmDuplex() == t) {
    if (t == 2 || t == 3) {
      SetDmCollate(1);
      ApplyBindingEdgeRule();
    } else {
      SetBitsDmDuplexFlags(0x265, 0);
    }
    return;
  }
  ApplyLayoutRestriction();
  const std::uint32_t f = CurrentSourceFlags(true);
  // A source that forbids scaling also forbids two-sided printing here, so scaling is turned off
  // and the request drops to 1.
  if (f & kSourceNoScaling) {
    SetScalingMode(-2);
    t = 1;
  }
  if (f & kSourceDuplexKinds) {
    if (!IsDuplexKindOkForSource(SourceAt(GetDmSourceIndex()), GetDuplexKindCode())) t = 1;
  } else {
    t = 1;
  }
  std::uint16_t paper = 0;
  const int output = OutputPaper(&paper);
  if (IsCurrentPaperSquare() || (output == 1 && TestPaper56Dword20(paper, kPaperNoDuplex)) ||
      (output == 2 && CUcf::TestPaperValue20(paper, kPaperNoDuplex)))
    t = 1;
  if (t >= 1 && t <= 3) {
    // The value is stored first because ApplyBindingEdgeRule reads it back; a request outside 1 to
    // 3 ends as one-sided.
    StoreDuplex(t);
    if (t == 1) SetBindingMargin(0);
    ApplyBindingEdgeRule();
  } else {
    StoreDuplex(1);
    SetBindingMargin(0);
  }
#if !ZEL_DRIVER_QUEUE
  if (IsBindingActive()) StoreDuplex(2);
#endif
  ApplyDuplexRules();
}

// Derives duplex 2 or 3 from page shape, orientation, layout and edge. A portrait page in
// orientation 1 with edge 0 gives 2; changing to layout 2, to edge 2 or to orientation 2 each
// flips the result, and two such changes cancel out.
void CData::ApplyDuplexDirectionRule() {
#if ZEL_DRIVER_QUEUE
  return;  // the queue never re-derives the duplex value
#endif
  const std::int32_t orientation = GetDmOrientation();
  if (orientation != 1 && orientation != 2) return;
  const bool p = IsOutputPagePortrait() != 0;
  const bool u = (p && orientation == 1) || (!p && orientation == 2);
  const bool l2 = GetDmLayout() == 2;
  const std::uint32_t edge = GetDmBindingEdge();
  std::int32_t duplex = 0;
  if (edge == 0 || edge == 1)
    duplex = u ? (l2 ? 3 : 2) : (l2 ? 2 : 3);
  else if (edge == 2)
    duplex = u ? (l2 ? 2 : 3) : (l2 ? 3 : 2);
  else
    return;
  StoreDuplex(duplex);
}

// Works the other way round from ApplyDuplexDirectionRule: the duplex value is given and the edge
// is fitted to it. With active binding, portrait page, orientation 1 and layout 1, duplex 2 turns
// edge 2 into 0, and duplex 3 turns edge 0 into 2.
void CData::ApplyBindingEdgeRule() {
#if ZEL_DRIVER_QUEUE
  return;  // the queue never re-derives the binding word
#endif
  if (!IsDuplexOn()) return;
  const std::int32_t orientation = GetDmOrientation();
  if (orientation != 1 && orientation != 2) return;
  const bool p = IsOutputPagePortrait() != 0;
  const bool r = IsBindingActive() && GetDmBindingEdge() == 2;
  const bool s = (orientation == 1) != (GetDmLayout() == 2);
  const bool rule_a = GetDmDuplex() == 2 ? s : !s;
  if (rule_a) {
    if (p && r) SetDmBindingEdge(0);
    else if (!p && !r) SetDmBindingEdge(2);
  } else {
    if (p && !r) SetDmBindingEdge(2);
    else if (r && !p) SetDmBindingEdge(0);
  }
}

// Lowers the duplex kind to what source, model and present state allow. Kind 3 can only stay or
// drop to 0, while kind 2 may drop to 1.
void CData::CheckDuplexKind(int keep) {
  const int c = GetDuplexKindCode();
  int e = (CurrentSourceFlags(true) & kSourceDuplexKinds) ? c : 0;
  if (e == 3 && !ModelSupportsDuplexKind(3)) e = 0;
  if (e == 2) {
    if (!ModelSupportsDuplexKind(2))
      e = 0;
    else if (!(IsDuplexKindAvailable(2) && GetDuplexInfo() == 1))
      e = 1;
  }
  // Comes after the kind 2 test so that a kind just lowered to 1 is checked too; it survives only
  // when keep is nonzero.
  if (e == 1) {
    if (!ModelSupportsDuplexKind(1) || !IsDuplexKindAvailable(1))
      e = 0;
    else
      e = keep != 0 ? 1 : 0;
  }
  if (e != c) {
    if (e == 0) {
      ApplyDuplexRequest(1);
      SetBitsDmDuplexFlags(0x2E5, 0);
    } else if (e == 1) {
      // Passing the present value takes the short path of ApplyDuplexRequest, so duplex stays on.
      // The mask below differs from the one for kind 0 by sparing flags 128 and 1.
      ApplyDuplexRequest(GetDmDuplex());
      SetBitsDmDuplexFlags(0x264, 0);
    }
  }
  if (TestModelFlags('D', 0x4000)) {
    RefreshRestriction2();
    RecomputeGeometry();
  }
}

// ---- Scaling ----

void CData::SetOutputPaperDefault(std::uint32_t old) {
  if (!(old & 1)) {
    SetDmOutputPaper(static_cast<std::uint16_t>(GetDmPaperSize()));
  } else if (!(old & (2 | 8))) {
    ApplyLocaleDefaultOutputPaper();
  }
  SetBitsDmScalingFlags(1, 1);
}

void CData::ApplyScalingOff() {
  SetDmScalePercent(100);
  std::uint16_t index = 0;
  // A document paper unknown to both the model and the user papers is replaced by the output
  // paper. This must precede the next store, which overwrites the output paper with the
  // document's.
  if (!FindModelPaper(2, GetDmPaperSize(), &index) && !FindUserPaper(2, GetDmPaperSize(), &index))
    SetPaperSize(static_cast<std::int16_t>(GetDmOutputPaper()));
  SetDmOutputPaper(static_cast<std::uint16_t>(GetDmPaperSize()));
  RecomputeGeometry();
  ApplyOutputPaperCategoryRule();
  ApplyLayoutRestriction();
  if (IsBindingActive()) BindingDefault();
  if (GetDmLayout() == -4 && !IsPaperAspectBelow2()) SetLayout(1);
}
