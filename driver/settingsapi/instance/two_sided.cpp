// The second set of settings of printers with the two-sided layout unit,
// the driver write of both sets and the settings dialog.
#include <cstring>

#include "driver/settings/data.h"
#include "driver/settingsapi/instance/pic_exception.h"
#include "driver/settingsapi/instance/pic_instance.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "platform/ui/window/window.h"

namespace {

using zel::pic::ThrowIf;
using zel::pic::WrapperCode;

// Items of the layout unit: the mode (1 one set, 3 two sets), the side
// whose settings are current, and the setting the two-set mode needs.
constexpr std::int32_t kLayoutMode = 70;
constexpr std::int32_t kCurrentSide = 71;
constexpr std::int32_t kLayoutReady = 72;
constexpr std::int32_t kTwoSets = 3;
constexpr std::int32_t kFlagItem12 = 2;
constexpr std::int32_t kFlagKeepQuality = 0x80;
// Start values of a side: paper 263, one copy, portrait, colour.
constexpr std::int32_t kStartPaper = 263;

// DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER.
constexpr std::uint32_t kDialogMode = 14;

std::int32_t ReadWrapperItem(CDataWrapperForPic* w, std::int32_t item) {
  std::int32_t v = -1;
  if (!w || w->GetItem(item, &v, nullptr, 0, 0) != 0) return -1;
  return v;
}

}  // namespace

bool PicInstance::IsSecondSetActive() {
  return HasTwoSidedLayout() && ReadWrapperItem(wrapper_.get(), kLayoutMode) == kTwoSets;
}

// Copies the current settings into the second set. The devmode goes into a local first, so a
// failed snapshot leaves the second set empty instead of half filled.
std::int32_t PicInstance::SaveSecondSet() {
  DiscardSecondSet();
  auto devmode = std::make_unique<std::vector<std::uint8_t>>();
  ThrowIf(SnapshotDevMode(devmode.get()));
  second_devmode_ = std::move(devmode);
  second_settings_ = std::make_unique<SettingsRecordW>(settings_record_);
  second_values_ = value_map_;
  return 0;
}

void PicInstance::DiscardSecondSet() {
  second_devmode_.reset();
  second_settings_.reset();
  second_values_.clear();
}

// The other side's record loaded into a new settings wrapper (built as the
// current one is: its language and keep-quality flag); the current wrapper
// goes to kept.
std::int32_t PicInstance::LoadIntoNewWrapper(const void* devmode, std::unique_ptr<CDataWrapperForPic>* kept) {
  // The new wrapper stays local until Init and the import have succeeded; before that a failure
  // leaves wrapper_ and kept as they were.
  auto fresh = std::make_unique<CDataWrapperForPic>();
  fresh->SetDirectSelect(wrapper_->DirectSelect());
#if ZEL_DRIVER_QUEUE
  fresh->SetMediaCodes(wrapper_->MediaCodes());
#endif
  fresh->SetUiLanguageField(wrapper_->UiLanguage());
  std::int32_t r = fresh->Init(nullptr, nullptr, printer_, 0);
  if (r == 0) r = fresh->ImportDevModeW(devmode, 0);
  if (r != 0) return WrapperCode(r);
  *kept = std::move(wrapper_);
  wrapper_ = std::move(fresh);
  // settings_ has to follow the wrapper, or it would still refer to the settings of the kept one.
  settings_ = wrapper_->Settings();
  return RebuildPaperSizeRange(1);
}

std::int32_t PicInstance::SwapSettingsSets() {
  if (!second_devmode_ || !second_settings_) return 8;
  // Read before the wrapper changes: these belong to the side being left, and the side coming in
  // is given the same source below.
  const std::int32_t source = CurrentValue(1), kind = CurrentValue(4);
  Snapshot snap;
  std::int32_t r = zel::pic::Guard([&] { return TakeSnapshot(&snap, true); });
  if (r != 0) return r;
  // The current side's wrapper is kept whole until the swap has succeeded,
  // so that a failure puts back its settings exactly, whatever the driver's
  // data then allow.
  std::unique_ptr<CDataWrapperForPic> kept;
  r = zel::pic::Guard([&]() -> std::int32_t {
    ThrowIf(LoadIntoNewWrapper(second_devmode_->data(), &kept));
    ThrowIf(RebuildRanges());
    settings_record_ = *second_settings_;
    value_map_ = second_values_;
    ThrowIf(SetSourceForKind(source, kind, 0));
    const int orientation = zel::pic::SlotOfItem(7);
    // When item 7 is 2 on both sides, they are made to agree on item 90: if the side being left
    // has 1 and the one coming in has 2, 1 is applied. The count checks come first because
    // operator[] would insert a missing entry.
    if (settings_record_.slots[orientation].value == 2 && snap.settings.slots[orientation].value == 2 &&
        value_map_.count(90) && snap.values.count(90) && value_map_[90].value != snap.values.at(90).value) {
      ItemSlotW slot = snap.values.at(90);
      slot.apply = 1;
      ThrowIf(ApplyItem(90, slot));
      ClearApplyFlags(&settings_record_);
    }
    // The second set is overwritten only here, after the last step that can be refused, so it
    // still holds the incoming side if anything above fails.
    second_values_ = snap.values;
    *second_settings_ = snap.settings;
    *second_devmode_ = snap.devmode;
    return 0;
  });
  if (r != 0) {
    if (kept) {
      wrapper_ = std::move(kept);
      settings_ = wrapper_->Settings();
    }
    snap.devmode.clear();
    PutBack(snap);
  }
  return r;
}

// Brings one side to the given source. If that side's item 4 differs from kind, the source paired
// with the given one is used when there is one; -1 as source asks for nothing. When second is
// nonzero, the work is done on the side that is not current.
std::int32_t PicInstance::SetSourceForKind(std::int32_t source, std::int32_t kind, int second) {
  ItemSlotW source_slot{}, kind_slot{};
  auto pick = [&](std::int32_t item, ItemSlotW* out) {
    if (second && second_settings_) {
      auto it = second_values_.find(item);
      *out = it != second_values_.end() ? it->second : second_settings_->slots[zel::pic::SlotOfItem(item)];
    } else {
      *out = settings_record_.slots[zel::pic::SlotOfItem(item)];
    }
  };
  pick(1, &source_slot);
  pick(4, &kind_slot);
  if (source == -1) return 0;
  if (kind != kind_slot.value) {
    std::int32_t paired = -1;
    if (wrapper_->GetSourceInfo(source, &paired, nullptr) == 0 && paired != -1) source = paired;
  }
  if (source == source_slot.value) return 0;
  ItemSlotW slot{};
  slot.value = source;
  slot.apply = 1;
  if (second) {
    if (!second_settings_) return 8;
    // The other side takes the source through a swap there and back.
    ThrowIf(SwapSettingsSetsPlain());
    // Guard turns an exception into a code, so a failed apply still reaches the swap back and the
    // caller's side becomes current again.
    const std::int32_t r = zel::pic::Guard([&] { return ApplyItem(1, slot); });
    ClearApplyFlags(&settings_record_);
    ThrowIf(SwapSettingsSetsPlain());
    return r;
  }
  const std::int32_t r = ApplyItem(1, slot);
  ClearApplyFlags(&settings_record_);
  return r;
}

// Exchanges the sets without carrying over the source or item 90. SetSourceForKind uses this one
// because SwapSettingsSets calls SetSourceForKind in turn.
std::int32_t PicInstance::SwapSettingsSetsPlain() {
  if (!second_devmode_ || !second_settings_) return 8;
  std::vector<std::uint8_t> devmode;
  ThrowIf(SnapshotDevMode(&devmode));
  ThrowIf(SetDevMode(second_devmode_->data(), false, 0, 0, 1));
  ThrowIf(RebuildRanges());
  std::swap(settings_record_, *second_settings_);
  std::swap(value_map_, second_values_);
  *second_devmode_ = std::move(devmode);
  return 0;
}

// Results before any change: 5 for a mode other than 1 or 3, 13 for two sets without the layout
// unit, 19 when item 72 does not read 2, 0 when the mode already holds.
std::int32_t PicInstance::SetLayoutMode(std::int32_t mode) {
  if (mode != 1 && mode != kTwoSets) return 5;
  if (!HasTwoSidedLayout()) return mode == kTwoSets ? 13 : 0;
  if (ReadWrapperItem(wrapper_.get(), kLayoutMode) == mode) return 0;
  if (mode == kTwoSets && ReadWrapperItem(wrapper_.get(), kLayoutReady) != 2) return 19;
  Snapshot snap;
  std::int32_t r = zel::pic::Guard([&] { return TakeSnapshot(&snap, true); });
  if (r != 0) return r;
  r = zel::pic::Guard([&]() -> std::int32_t {
    if (mode == kTwoSets) {
      // The current settings are parked as the second set, side 2 is built in their place, and the
      // swap exchanges the two. Side 1 is then built over the old settings, so both sides begin
      // from start values with side 1 current.
      ThrowIf(SaveSecondSet());
      ThrowIf(ResetForSecondSet(2));
      ThrowIf(SwapSettingsSets());
      ThrowIf(ResetForSecondSet(1));
    } else {
      ThrowIf(LeaveSecondSet());
      DiscardSecondSet();
    }
    return 0;
  });
  if (r != 0) PutBack(snap);
  return r;
}

std::int32_t PicInstance::ResetForSecondSet(std::int32_t side) {
  auto fresh = std::make_unique<CDataWrapperForPic>();
  // Under interface flag 0x80 the side's wrapper keeps its quality setting.
  fresh->SetDirectSelect(interface_bits_ & kFlagKeepQuality);
#if ZEL_DRIVER_QUEUE
  fresh->SetMediaCodes(interface_bits_ & (0x40 | kFlagKeepQuality));
#endif
  std::int32_t r = fresh->Init(nullptr, nullptr, printer_, 1);
  if (r != 0) return r == 4 ? 4 : 10;
  wrapper_ = std::move(fresh);
  settings_ = wrapper_->Settings();
  ThrowIf(ResetItemsToStart(side));
  ThrowIf(WrapperCode(wrapper_->SetItem(kLayoutMode, kTwoSets, 0, 0)));
  ThrowIf(WrapperCode(wrapper_->SetItem(kCurrentSide, side, 0, 0)));
  ThrowIf(ReevaluateItems());
  ClearChangeMarks();
  return 0;
}

// Sets the start values in the wrapper, then fills the record slots from those it accepted; items
// without an accepted start value take what ReadCurrent gives.
std::int32_t PicInstance::ResetItemsToStart(std::int32_t side) {
  std::map<std::int32_t, std::int32_t> start;
  std::int32_t source = -1;
  if (wrapper_->PickSourceForKind(side, &source, -1) == 0) start[1] = source;
  start[2] = kStartPaper;
  start[6] = 1;
  start[7] = 1;
  start[8] = 1;
  // The side's own media with its default quality, when the model names one.
  std::int32_t media = -1, quality = -1;
  if (wrapper_->PickMediaForKind(side, &media, &quality) == 0) {
    start[9] = media;
    start[10] = quality;
  }
  start[(interface_bits_ & kFlagItem12) ? 12 : 11] = 1;
  for (std::int32_t item : ListApplyOrder()) {
    auto it = start.find(item);
    // A refused item leaves the map, so that its slot below gets the value read back and not the
    // one asked for.
    if (it != start.end() && wrapper_->SetItem(item, it->second, 0, 0) != 0) start.erase(it);
  }
  if (start.count(10)) {
    // The quality as its position in the list the side now offers.
    std::int32_t position = -1;
    // The range is rebuilt after the settings above and before the lookup in it. A quality that is
    // not in the list is dropped from the map.
    ThrowIf(RebuildItemRange(10));
    if (ConvertIndex(10, start[10], &position, 1) == 0 && position != -1) start[10] = position;
    else start.erase(10);
  }
  for (std::int32_t item : ListApplyOrder()) {
    ItemCopy copy;
    if (LocateItem(item, &settings_record_, range_.data(), &copy) != 0) continue;
    // Item 17 alone keeps its extra value; it is read before the slot is overwritten.
    const std::int32_t extra = item == 17 ? copy.slot->extra : 0;
    ItemSlotW slot{};
    auto it = start.find(item);
    if (it != start.end()) {
      slot.value = it->second;
    } else {
      std::int32_t v = -1, e = 0;
      ReadCurrent(item, &v, &e);
      slot.value = item == 3 && v == -1 ? 0 : v;
    }
    slot.extra = extra;
    *copy.slot = slot;
  }
  return 0;
}

std::int32_t PicInstance::LeaveSecondSet() {
  // One set continues with side 1. If side 2 is current, side 1 lies in the second set and is
  // loaded first.
  if (ReadWrapperItem(wrapper_.get(), kCurrentSide) != 1 && second_devmode_ && second_settings_) {
    ThrowIf(SetDevMode(second_devmode_->data(), false, 0, 0, 1));
    settings_record_ = *second_settings_;
    value_map_ = second_values_;
  }
  ThrowIf(WrapperCode(wrapper_->SetItem(kLayoutMode, 1, 0, 0)));
  ThrowIf(RebuildRanges());
  ClearChangeMarks();
  return 0;
}

std::int32_t PicInstance::ChangeActiveSet(std::int32_t side) {
  if (side != 1 && side != 2) return 5;
  if (!IsSecondSetActive()) return 0;
  if (ReadWrapperItem(wrapper_.get(), kCurrentSide) == side) return 0;
  // Read before the swap, because the swap replaces the wrapper and settings_ with it; the flag is
  // then set again on the new one.
  const int flag = settings_ ? settings_->TestBits460(0x80) : 0;
  ThrowIf(SwapSettingsSets());
  ThrowIf(wrapper_->RestoreAutoFlag(flag));
  ClearChangeMarks();
  return 0;
}

std::int32_t PicInstance::GetModeItem(std::int32_t item, std::int32_t* value) {
  if (item == kLayoutMode || item == kLayoutReady) {
    const std::int32_t v = ReadWrapperItem(wrapper_.get(), item);
    *value = v == -1 ? 1 : v;
    return 0;
  }
  if (item == kCurrentSide) {
    const std::int32_t v = IsSecondSetActive() ? ReadWrapperItem(wrapper_.get(), item) : 1;
    *value = v == -1 ? 1 : v;
    return 0;
  }
  return 5;
}

std::int32_t PicInstance::SetToDriver() {
  const std::int32_t r = WriteToDriver();
  if (!HasTwoSidedLayout() || r == 4 || !IsSecondSetActive()) return r;
  second_write_ = 1;
  std::int32_t b = SwapSettingsSets();
  if (b == 0) {
    const std::int32_t c = WriteToDriver();
    // Swapped back even if the second write failed, so the caller's side is current again. The
    // first error wins: codes 0, 10 and 0 for first write, second write and swap back return 10.
    const std::int32_t d = SwapSettingsSets();
    b = c != 0 ? c : d;
  }
  second_write_ = 0;
  return r != 0 ? r : b;
}

// ---- The settings dialog ----

std::int32_t PicInstance::PrintDialog(std::int32_t* result) {
  if (!wrapper_) return 8;
  const bool tagged = wrapper_->SetStartTag(1) == 0;
  result[0] = 0;
  std::vector<std::uint8_t> devmode;
  ThrowIf(SnapshotDevMode(&devmode));
  // A handle opened here is closed on both ways out below; the instance's own printer_ is left
  // open.
  zel::spooler::PrinterHandle handle = printer_;
  bool opened = false;
  if (handle == 0) {
    ThrowIf(OpenPrinterRetry(bound_name_, &handle));
    opened = true;
  }
  // Stays -1 when there is no dialog function, which ends in result 10 like any answer but OK (1)
  // or Cancel (2).
  std::int32_t answer = -1;
  if (DocumentPropertiesFn fn = DocumentPropertiesHook())
    answer = fn(static_cast<void*>(zel::ui::GetForegroundWindow()), handle, bound_name_.c_str(), devmode.data(), devmode.data(), kDialogMode);
  if (answer != 1 && answer != 2) {
    if (opened) zel::spooler::ClosePrinter(handle);
    return 10;
  }
  const std::int32_t loaded = SetDevMode(devmode.data(), false, 0, 0, answer == 2 ? 1 : 0);
  if (loaded == 0) {
    if (answer == 1) result[0] = 1;
    if (tagged) wrapper_->ClearStartTag();
  }
  if (opened) zel::spooler::ClosePrinter(handle);
  return loaded;
}

// The result is 1 only when OK was chosen and every later step succeeded; Cancel returns 0 with
// result 2.
std::int32_t PicInstance::PrintDialogApply(std::int32_t* result) {
  *result = 2;
  std::int32_t confirmed = 0;
  std::int32_t r = PrintDialog(&confirmed);
  if (r != 0 || confirmed != 1) return r;
  r = ReapplyKeptItems(1);
  if (r != 0) return r;
  dialog_refresh_ = 1;
  r = Refresh();
  // Cleared before the return code is looked at, so a failed refresh does not leave it set.
  dialog_refresh_ = 0;
  if (r != 0) return r;
  r = ReapplyKeptItems(0);
  if (r != 0) return r;
  *result = 1;
  return 0;
}
