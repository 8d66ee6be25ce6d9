// Writing setting items: the check against the allowed values, the
// setter of the item and its follow-up steps.
#include <algorithm>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settingsapi/util/nv_util.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "driver/settingsapi/wrapper/wrapper_guard.h"

using zel::pic::Check;
using zel::pic::Guarded;

namespace {

std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

// The feed modes of the settings object: 2 and 3 clear and set the feed
// check bit (2 of the word at 884).
void SetFeedMode(CData* d, int mode) { d->SetRestrictionBits(mode == 3 ? 3 : 2); }

// Finds the record through the source id in the settings at the time of the call, so after a
// source change it has to be called again. Throws 10 when no record has the id or its word cannot
// be read; call it under Guarded.
std::uint32_t SourceFirst(CData* d) {
  std::uint32_t index = 0, v = 0;
  std::uint32_t n = 0;
  d->GetSourceCount(&n);
  for (index = 0; index < n; ++index) {
    std::int32_t id = 0;
    if (d->GetTable72Word0(Index16(index), &id) && id == d->GetDmDefaultSource()) break;
  }
  if (index >= n || !d->GetTable72Dword8(Index16(index), &v)) throw 10;
  return v;
}

// The same search for the second flag word, dword 12, with the same throw.
std::uint32_t SourceSecond(CData* d) {
  std::uint32_t n = 0, v = 0;
  d->GetSourceCount(&n);
  for (std::uint32_t index = 0; index < n; ++index) {
    std::int32_t id = 0;
    if (d->GetTable72Word0(Index16(index), &id) && id == d->GetDmDefaultSource()) {
      if (!d->GetTable72Dword12(Index16(index), &v)) throw 10;
      return v;
    }
  }
  throw 10;
}

}  // namespace

// Checks a value against what the current settings allow, then hands it to WriteItem. Item 15, and
// items 70, 71 and 90 on models with capability 3, skip the list; WriteItem tests their range
// itself.
std::int32_t CDataWrapperForPic::SetItem(std::int32_t item, std::int32_t value, std::int32_t extra, int extra_flag) {
  if (!settings_) return 8;
  return Guarded([&]() -> std::int32_t {
    CData* d = settings_;
    const bool kind3 = d->HasModelCapability(3) != 0;
    if ((item == 17 || item == 22) != (extra_flag != 0)) return 5;
#if ZEL_DRIVER_QUEUE
    if (item == 190) return ApplyRedEye(value);
    if (item == 130) return ApplyQualityCode(value);
#endif
    if (item == 15) {
      // When the setting cannot be changed the request is dropped and still reported as done.
      if (!d->CanChangeBidirectional()) return 0;
    } else if (!(kind3 && (item == 70 || item == 71 || item == 90))) {
      IntList list;
      std::int32_t tiles = 0;
      const std::int32_t r = GetValueList(item, &list, &tiles, 0);
      if (r != 0) return r;
      if (item == 6) {
        // Item 6 delivers its limits, not its choices, so it needs exactly two entries and a range
        // test.
        if (list.size() != 2) return 10;
        if (value < list[0] || value > list[1]) return 5;
      } else if (std::find(list.begin(), list.end(), value) == list.end()) {
        return 5;
      }
      // Only tiles from the list's mask may be asked for: with tiles 15, an extra of 16 is
      // refused.
      if (item == 17 && (static_cast<std::uint32_t>(extra) & ~static_cast<std::uint32_t>(tiles)) != 0) return 5;
    }
    return WriteItem(item, value, extra);
  });
}

// Carries out one item's change. Branches that break out of the switch end in mark(); an error
// return skips it, and so does item 21, which returns the result of its merge.
std::int32_t CDataWrapperForPic::WriteItem(std::int32_t item, std::int32_t value, std::int32_t extra) {
  CData* d = settings_;
  const bool kind3 = d->HasModelCapability(3) != 0;
  auto mark = [&] { d->Set452(5); };
  switch (item) {
    case 1:
      Check(ApplySource(value));
      break;
    case 2:
      Check(ApplyPaperSize(value));
      break;
    case 20: {
      std::uint32_t attributes = 0;
      Check(GetPaperFlags(value, &attributes));
      // Papers with attribute 0x800 cannot be chosen through item 20. For the rest, 0x1000 tells
      // user papers, which have their own table and size units, from model papers.
      if (attributes & 0x800) return 5;
      Check((attributes & 0x1000) ? ApplyUserPaperSize(value) : ApplyPaperSize(value));
      break;
    }
    case 4: {
      std::int32_t current = -1;
      Check(GetItem(4, &current, nullptr, 0, 0));
      // The kind is changed by moving to the paired source. Asking for the current kind does
      // nothing, even on a source without a partner; otherwise a missing partner gives 10.
      if (value != current) {
        std::int32_t paired = -1;
        Check(GetSourceInfo(d->GetDmDefaultSource(), &paired, nullptr));
        if (paired < 0) return 10;
        Check(ApplySource(paired));
      }
      break;
    }
    case 5:
      if (value != 1 && value != 2) return 5;
      // Value 1 clears the feed check bit and 2 sets it, so item 5 runs one behind the feed mode
      // numbers 2 and 3.
      SetFeedMode(d, value == 1 ? 2 : 3);
      break;
    case 6:
      d->SetDmCopies(value);
      break;
    case 7:
      if (value != 1 && value != 2) return 5;
      d->SetOrientation(value);
      break;
    case 8:
      Check(ApplyColourMode(value));
      break;
    case 9:
      Check(ApplyMediaType(value));
      break;
    case 10:
      // ResolveModeForKind is tried only under selection method 1. With direct_select_ the stored
      // method is kept, so another method goes straight to ResolveModeForQualityKind.
      if (!direct_select_) d->SetDmSelectionMethod(1);
      // A level that no print setting of the current media names is
      // reached through the mode records that offer it.
      if (d->GetDmSelectionMethod() != 1 || !d->ResolveModeForKind(value)) d->ResolveModeForQualityKind(value);
      d->ApplyResolutionRule();
      break;
    case 11:
    case 12:
      Check(ApplyColourAdjustment(item, value));
      break;
    case 13:
      switch (value) {
        case 1: ApplyBorderless(0, 0, 0); break;
        case 2: ApplyBorderless(1, 0, 0); break;
        case 3: ApplyBorderless(1, 1, 0); break;
        case 4: ApplyBorderless(1, 0, 1); break;
        case 5: ApplyBorderless(1, 1, 1); break;
        default: return 5;
      }
      break;
    case 14:
      // Values 1 to 5 are stored as 0 to 4. There is no range test here, because the list has
      // already limited the value.
      d->Set476(static_cast<std::uint32_t>(value - 1));
      d->RefreshSettings();
      break;
    case 15:
      if (value != 1 && value != 2) return 5;
      d->SetBits428(4, value == 2);
      d->Fields()->f330 = 0;
      break;
    case 16: {
      static constexpr std::int16_t kLayouts[] = {1, -1, -2, -3, -4};
      if (value < 1 || value > 5) return 5;
      d->SetLayout(kLayouts[value - 1]);
      break;
    }
    case 17: {
      if (value < 1 || value > 3) return 5;
      // Value 3 stores 10, which has bit 2 set and bit 1 clear. Reading tests bit 1 first, so the
      // three values stay distinct.
      d->Set880(value == 1 ? 0u : value == 2 ? 1u : 10u);
      // Stores the tiles that are not wanted: mask 15 with extra 5 stores 10, and reading takes 10
      // off the mask again to return 5.
      d->Set876(d->GetPosterTileMask() & ~static_cast<std::uint32_t>(extra) & 0xFFFFu);
      break;
    }
    case 18:
      d->SetBits468(256, value == 1);
      d->ApplyResolutionRule();
      break;
    case 19:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
      break;
    case 21: {
      std::uint32_t index = 0;
      Check(FindUserSettingIndex(value, &index));
      // A user setting replaces many values at once, so the device mode is merged afterwards.
      d->ApplyUcfRecord(index);
      return MergeCurrentDevMode();
    }
    case 27:
      d->SetBits468(64, value == 2);
      d->ApplyResolutionRule();
      break;
    case 70: {
      if (!kind3) return 5;
      if (value < 1 || value > 3) return 5;
      // Kind 1 is not used here: values 1, 2, 3 store 0, 2, 3, as item 70 reads them back.
      d->SetTwoSidedKind(value == 1 ? 0 : value);
      const std::uint32_t zero = 0;
      d->WriteStoredValue(266, &zero, sizeof zero, 0);
      break;
    }
    case 71:
      if (!kind3) return 5;
      if (value != 1 && value != 2) return 5;
      if (!d->SetDuplexTurn(value)) return 10;
      break;
    case 90:
      if (!kind3) return 5;
      if (value != 1 && value != 2) return 5;
      if (!d->SetRotate180Refresh(value == 2)) return 10;
      break;
    default:
      return 5;
  }
  mark();
  return 0;
}

// Switches the source and then brings the dependent settings into line: feed mode, media, margins,
// borderless, scaling and two-sided printing. A failed check returns midway, with the earlier
// steps already made.
std::int32_t CDataWrapperForPic::ApplySource(std::int32_t source_id) {
  CData* d = settings_;
  const std::int32_t old = d->GetDmDefaultSource();
  // Has to come first, because the feed mode step and SourceFirst look the source up in the
  // settings. The old id is saved before that.
  d->SetSource(static_cast<std::int16_t>(source_id));
  ApplyFeedModeForSource();
  Check(CheckMediaForSource(source_id));
  const std::uint32_t first = SourceFirst(d);
  // Only a real change of source derives the margin kind again; choosing the same source keeps the
  // user's.
  if (d->TestModelFlags('A', 0x8000) && old != source_id) d->SetMarginKindFromPaper();
  // Sources with 0x2000000 switch borderless off through the full routine, which also applies the
  // resolution rule. The others with a borderless bit only have the flags cleared.
  if (first & 0x2000000) {
    ApplyBorderless(0, 0, 0);
  } else if (first & (0x4000 | 0x80000)) {
    d->SetBits472(1 | 2, 0);
    d->SetBits468(64 | 32 | 256, 0);
  }
  ClearTwoSidedForMedia();
  // On models with capability 3, the duplex kinds 2 and 3 survive a source that lacks bit
  // 0x100000; other two-sided settings go back to mode 1.
  const bool kind3_two_sided = d->HasModelCapability(3) && (d->GetDuplexKindCode() == 2 || d->GetDuplexKindCode() == 3);
  if (first & 8192) d->SetScalingMode(-2);
  if (!(first & 0x100000) && !kind3_two_sided) d->SetTwoSidedMode(1);
  d->CheckPrivatePart();
  // The refresh comes last, so that it sees all the changes above.
  d->RefreshSettings();
  return 0;
}

// Goes through the rules in order and returns at the first that sets a mode; when none applies,
// the mode stays as it was.
void CDataWrapperForPic::ApplyFeedModeForSource() {
  CData* d = settings_;
  const std::uint32_t first = SourceFirst(d), second = SourceSecond(d);
  if ((first & 0x20000) || (second & 256)) return SetFeedMode(d, 2);
  if (d->TestModelFlags('A', 0x800000)) return SetFeedMode(d, 3);
  const std::int32_t source = d->GetDmDefaultSource();
  if (d->TestModelFlags('C', 512)) {
    if (d->SourceHasClassC(source)) return SetFeedMode(d, 2);
    if (!d->SourceHasClassC(source) && (d->SourceHasClassA(source) || d->SourceHasClassB(source)))
      return SetFeedMode(d, 3);
    std::uint32_t media = 0, flags = 0;
    if (FindMediaIndex(static_cast<std::int32_t>(d->Get336()), &media) == 0 &&
        d->GetPaperKindDword8(Index16(media), &flags) && (flags & 0x200000))
      return SetFeedMode(d, 2);
  }
  std::uint32_t index = 0, flags = 0;
  std::int32_t code = 0;
  if (FindPaperIndex(d->GetDmPaperSize(), 0, &index) != 0 || !d->GetPaper56Dword20(Index16(index), &flags) ||
      !(flags & 0x400) || !d->GetPaper56Word28(Index16(index), &code))
    return;
  // Code 1 switches the check on and 2 switches it off; other codes keep the current mode.
  if (code == 1) SetFeedMode(d, 3);
  if (code == 2) SetFeedMode(d, 2);
}

// Keeps the current media if the media record and the mode record both support the source, and
// otherwise applies media that is allowed. An empty list of allowed media gives 5.
std::int32_t CDataWrapperForPic::CheckMediaForSource(std::int32_t source_id) {
  CData* d = settings_;
  std::uint32_t source = 0;
  Check(FindSourceIndex(source_id, &source));
  std::uint32_t media = 0, media_sources = 0, media_flags = 0, mode_sources = 0;
  Check(FindMediaIndex(static_cast<std::int32_t>(d->GetDmMediaType()), &media));
  if (!d->GetPaperKindDword4(Index16(media), &media_sources) || !d->GetPaperKindDword8(Index16(media), &media_flags) ||
      !d->GetMode320Dword16(Index16(static_cast<std::uint32_t>(d->GetModeIndex())), &mode_sources))
    return 10;
  // Each source takes two bits in these masks, and the lower one is tested: source index 3 gives
  // 0x40. A 32-bit mask has room for indexes 0 to 15.
  const std::uint32_t bit = 1u << (2 * source);
  const bool excluded = d->SourceHasClassA(source_id) && (media_flags & 0x10000) && d->Get340() == 0;
  if ((media_sources & bit) && !excluded && (mode_sources & bit)) return 0;
  IntList list;
  // The new source is already in the settings at this point, so the list holds the media allowed
  // for it.
  Check(GetValueList(9, &list, nullptr, 0));
  if (list.empty()) return 5;
  const std::int32_t current = static_cast<std::int32_t>(d->GetDmMediaType());
  // Media that is still listed is applied again rather than replaced; only otherwise does the
  // first entry take over.
  return ApplyMediaType(std::find(list.begin(), list.end(), current) != list.end() ? current : list.front());
}

std::int32_t CDataWrapperForPic::ApplyPaperSize(std::int32_t paper_id) {
  CData* d = settings_;
  d->SetDmPaperSize(paper_id);
  std::uint32_t index = 0;
  // Strict, so a record kept only for the other unit is refused with 5 rather than having its size
  // used.
  Check(FindPaperIndex(paper_id, 1, &index));
  d->SetDmPaperIndex(static_cast<std::int32_t>(index));
  std::int32_t size[2] = {};
  if (!d->CopyPaper56Block8(Index16(index), size, 8)) return 10;
  std::int32_t width = 0, length = 0;
  // The records count 360 to the inch, while the device mode fields take tenths of a millimetre,
  // 254 to the inch: 3060 becomes 2159.
  if (NvUtilMulDiv(&width, size[0], 254, 360) != 0 || NvUtilMulDiv(&length, size[1], 254, 360) != 0) return 6;
  d->SetDmPaperWidth(width);
  d->SetDmPaperLength(length);
  std::uint32_t attributes = 0;
  Check(GetPaperFlags(paper_id, &attributes));
  if (attributes & 0x200) d->SetScalingMode(-2);
  if (attributes & 0x400) {
    d->SetScalingMode(2);
    d->SetOutputPaper(static_cast<std::uint16_t>(d->GetDmOutputPaper()));
  }
  d->ApplyDocumentPaperRules(13);
  ClearTwoSidedForMedia();
  // Runs after the paper size is stored, because the feed code is looked up through it.
  ApplyFeedModeForSource();
  ApplyLayoutDefaults();
  return 0;
}

std::int32_t CDataWrapperForPic::ApplyUserPaperSize(std::int32_t paper_id) {
  CData* d = settings_;
  d->SetDmPaperSize(paper_id);
  std::uint32_t index = 0, models = 0;
  Check(FindUserPaperIndex(paper_id, 1, &index));
  d->CCfgDat::GetPaperCount(&models);
  // User papers follow the model's in the paper index: 40 model papers and user record 2 give 42.
  // FeedCheck subtracts the count again.
  d->SetDmPaperIndex(static_cast<std::int32_t>(models + index));
  std::int32_t size[2] = {};
  if (!d->CUcf::GetPaperSize(index, size, 8)) return 10;
  // User sizes are stored as they are, without the 254 to 360 scaling that model papers need.
  d->SetDmPaperWidth(size[0]);
  d->SetDmPaperLength(size[1]);
  d->SetScalingMode(-2);
  d->ApplyDocumentPaperRules(13);
  ClearTwoSidedForMedia();
  ApplyFeedModeForSource();
  ApplyLayoutDefaults();
  return 0;
}

// Values 1, 2, 4 stand for the modes 1, 0, 2; others give 5. The media for the mode are counted
// first and then fetched, and a count that differs between the two calls gives 10.
std::int32_t CDataWrapperForPic::ApplyColourMode(std::int32_t value) {
  CData* d = settings_;
  const std::int32_t kind = value == 1 ? 1 : value == 2 ? 0 : value == 4 ? 2 : -1;
  if (kind < 0) return 5;
  const std::uint32_t n = d->ListMediaForColorMode(nullptr, kind);
  if (n == 0) return 10;
  std::vector<std::uint32_t> ids(n);
  if (d->ListMediaForColorMode(ids.data(), kind) != n) return 10;
  // The media is changed before the colour mode, so that the new mode is not selected for media
  // that lacks it. Suitable media is kept.
  if (std::find(ids.begin(), ids.end(), d->GetDmMediaType()) == ids.end())
    Check(ApplyMediaType(static_cast<std::int32_t>(ids.front())));
  d->SelectPaperKind(-1, kind);
  return 0;
}

std::int32_t CDataWrapperForPic::ApplyMediaType(std::int32_t media_id) {
  CData* d = settings_;
#if ZEL_DRIVER_QUEUE
  // The media code to the media setter, every other setting kept.
  if (media_codes_) {
    d->ApplyPaperSelection(media_id, -1, -1, -1, -1, -1, nullptr);
    ApplyLayoutDefaults();
    return 0;
  }
#endif
  // The two routes take different numbers: SelectPaperKind gets the media id itself, while
  // CData::SetItem gets the index of the media record, which therefore has to be found first.
  if (direct_select_) {
    d->SelectPaperKind(media_id, -1);
  } else {
    std::uint32_t index = 0;
    Check(FindMediaIndex(media_id, &index));
    d->SetItem(5, static_cast<std::uint16_t>(index));
  }
  ApplyLayoutDefaults();
  return 0;
}

// Despite its name it only acts on two-sided printing: when that is on with a duplex kind the
// current source does not allow, it goes back to mode 1. It runs after each paper or media change.
void CDataWrapperForPic::ApplyLayoutDefaults() {
  CData* d = settings_;
  if (!(d->HasModelCapability(2) || d->HasModelCapability(3)) || !d->IsTwoSided()) return;
  if (d->IsDuplexKindAllowedForSource(static_cast<std::uint32_t>(d->GetDmSourceIndex()), d->GetDuplexKindCode()))
    return;
  d->SetTwoSidedFlag(4 | 32, 0);
  d->SetTwoSidedMode(1);
}

// Media with flag 512 loses two-sided flag 4. The duplex kinds 2 and 3 of models with capability 3
// are left alone, as in ApplySource. Media that cannot be found changes nothing.
void CDataWrapperForPic::ClearTwoSidedForMedia() {
  CData* d = settings_;
  if (d->HasModelCapability(3) && (d->GetDuplexKindCode() == 2 || d->GetDuplexKindCode() == 3)) return;
  std::uint32_t media = 0, flags = 0;
  if (FindMediaIndex(static_cast<std::int32_t>(d->Get336()), &media) == 0 &&
      d->GetPaperKindDword8(Index16(media), &flags) && (flags & 512))
    d->SetTwoSidedFlag(4, 0);
}

std::int32_t CDataWrapperForPic::ApplyColourAdjustment(std::int32_t item, std::int32_t value) {
  CData* d = settings_;
  if (item == 11 && (value < 1 || value > 5)) return 5;
#if ZEL_DRIVER_QUEUE
  // The queue: 1 is the media-and-quality selection, with the media, the
  // quality and the colour mode kept.
  if (value == 1) {
    d->ApplyPaperSelection(-1, -1, -1, -1, 1, -1, nullptr);
    return 0;
  }
#endif
  // Outside the queue build 1 means the default, so it is replaced by item 12's default value
  // before the switch.
  if (value == 1) Check(GetItem(12, &value, nullptr, 1, 0));
  std::int32_t colour = -1;
  Check(GetItem(8, &colour, nullptr, 0, 0));
  // Adjustments exist only in colour mode 1; elsewhere the request succeeds without a change.
  if (colour != 1) return 0;
  auto reset = [&] {
    d->SetBits370(2, 0);
    d->SetDmSelectionMethod(0);
    d->Set344(0);
    d->RederiveSubMode();
  };
  switch (value) {
    case 1:
    case 5:
      reset();
      return 0;
    case 2:
    case 4:
      // The two numbers are crossed: value 2 passes 4 and value 4 passes 2, just as
      // ColourAdjustItem reads them.
      d->SetItem(7, value == 2 ? 4 : 2);
      d->SetDmSelectionMethod(0);
      return 0;
    case 3:
      Check(ApplyCorrectionMode(6));
      break;
    case 6:
      Check(ApplyCorrectionMode(8));
      break;
    case 7:
      // Unlike 3 and 6, value 7 first clears the earlier adjustment and derives the sub-mode
      // again. The correction has to follow, or the reset could undo it.
      reset();
      Check(ApplyCorrectionMode(10));
      break;
    default:
      return 5;
  }
  d->SetDmSelectionMethod(0);
  return 0;
}

std::int32_t CDataWrapperForPic::ApplyCorrectionMode(std::int32_t mode) {
  CData* d = settings_;
  // The model keeps one correction table per colour mode; its mode 8
  // entries name mode 8 itself.
  if (mode == 8 && (d->Get340() < 0 || d->Get340() > 2)) return 10;
  // Mode 3 is the only one that stores 4 as the first number. The others store 0 there, without
  // which ColourAdjustItem would not look at the second number.
  if (mode == 3) {
    d->Set344(4);
    d->Set346(3);
    return 0;
  }
  d->Set344(0);
  d->Set346(static_cast<std::uint32_t>(mode));
  // Modes 6, 8 and 9 start with all six colour adjustments at 0; other modes keep the user's
  // values.
  if (mode == 6 || mode == 8 || mode == 9)
    for (std::uint16_t kind = 0; kind < 6; ++kind) d->SetColorAdjustValue(kind, 0);
  return 0;
}

// Bit 1 is borderless itself, 2 the second choice and 4 the extension, the same bits item 13 is
// read from; bit 8 is cleared each time. The resolution rule runs last, so that it sees the new
// bits.
void CDataWrapperForPic::ApplyBorderless(int on, int second, int extension) {
  CData* d = settings_;
  d->SetBits472(1, on);
  d->SetBits472(2, second);
  d->SetBits472(8, 0);
  d->SetBits472(4, extension);
  d->ApplyResolutionRule();
}
