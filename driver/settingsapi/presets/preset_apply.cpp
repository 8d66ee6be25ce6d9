// Testing and applying one preset on the instance's live settings: the
// paper source, size, roll length, orientation and colour first, then the
// source options, media, quality, colour management, cut mode and print
// direction in the instance's apply order, each checked after its write.
#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/settingsapi/instance/pic_exception.h"
#include "driver/settingsapi/instance/pic_instance.h"
#include "driver/settingsapi/presets/preset_context.h"
#include "driver/settingsapi/records/pic_records.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"

namespace {

using zel::pic::RangeEntryW;
using zel::pic::SettingsRecordA;
using zel::pic::SettingsRecordW;
using zel::pic::ThrowIf;

// Writes one preset to the live instance and reads the settings back to see whether they stuck.
// ApplyPreset builds a fresh Apply object, whose Run judges the preset against the selection,
// gathers the first settings in one shared record and writes them together. It then runs one step
// per remaining group in the order the instance gives, as an earlier choice can change what a
// later item offers. Writes made before a failing step stay in place, so a caller that is just
// testing must take a snapshot first, as PicPresetContext::Select does.
constexpr std::int32_t kMissing = 6;
constexpr std::int32_t kContent = 90;
// Source attribute words.
constexpr std::uint32_t kCutSheet = 1, kRoll = 2, kSourceBitA = 4, kSourceBitB = 8, kRollMediaSource = 0x400;
constexpr std::uint32_t kRollPaper = 0x100, kPaperRefused = 0x1800, kRollMedia = 0x100;
// Sources never kept nor chosen by a preset.
constexpr std::int32_t kSpecialSourceA = 267, kSpecialSourceB = 268;

// A copy of one item's offered values, taken at the moment of the call. It does not follow later
// writes, so a step that has written another item calls RangeOf again.
struct Range {
  bool exists = false;
  std::vector<RangeEntryW> entries;
  bool AnyEnabled() const {
    return std::any_of(entries.begin(), entries.end(), [](const RangeEntryW& e) { return e.enabled != 0; });
  }
  bool Enabled(std::int32_t value) const {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const RangeEntryW& e) { return e.enabled != 0 && e.value == value; });
  }
};

// The option codes as (item 4, item 5) pairs.
bool OptionPair(std::int32_t option, std::int32_t* first, std::int32_t* second) {
  // Codes 1 to 4 unfold to (1,1), (1,2), (2,1) and (2,2); code 3, for example, is above 2 and odd,
  // so it gives (2,1). Other codes return false and leave both outputs alone, and the callers skip
  // them.
  if (option < 1 || option > 4) return false;
  *first = option <= 2 ? 1 : 2;
  *second = option % 2 == 1 ? 1 : 2;
  return true;
}

// State for a single apply. record_ collects pending slots through Put until Write sends and
// clears them, so anything still pending goes out with the next WriteOne. reached_item5_ tells the
// final check in Run whether item 5 took part.
class Apply {
 public:
  Apply(PicPresetContext& context, PicPresetItem& preset)
      : ctx_(context), pic_(*context.instance), wrapper_(*context.instance->Wrapper()), p_(preset) {}

  std::int32_t Run(std::int32_t orientation, std::int32_t keep_source);

 private:
  // An item that cannot be read gives exists == false, which the steps treat differently from a
  // range that exists but has nothing enabled.
  Range RangeOf(std::int32_t item) {
    Range range;
    PicInstance::ItemCopy copy;
    if (pic_.ChosenCopy(item, &copy) != 0 || !copy.header) return range;
    range.exists = true;
    // The count is clamped to between 0 and the copy's capacity, so a negative or too large count
    // cannot lead the assign outside the entries.
    const std::size_t n = std::min<std::size_t>(std::max(copy.header->count, 0), copy.capacity);
    range.entries.assign(copy.entries, copy.entries + n);
    return range;
  }
  // Yields 0 for source -1 and for a failed lookup, so every flag test on an unknown source comes
  // out false.
  std::uint32_t SourceFlags(std::int32_t source) {
    std::uint32_t flags = 0;
    if (source == -1 || wrapper_.GetSourceInfo(source, nullptr, &flags) != 0) return 0;
    return flags;
  }
  void Put(std::int32_t item, std::int32_t value) {
    const int at = zel::pic::SlotOfItem(item);
    record_.slots[at].value = value;
    record_.slots[at].apply = 1;
  }
  bool Sets(std::int32_t item) const { return record_.slots[zel::pic::SlotOfItem(item)].apply != 0; }
  std::int32_t Prepared(std::int32_t item) const { return record_.slots[zel::pic::SlotOfItem(item)].value; }
  // Clears the value as well as the apply mark, so the item is no longer part of the next write.
  void Drop(std::int32_t item) { std::memset(&record_.slots[zel::pic::SlotOfItem(item)], 0, sizeof(record_.slots[0])); }
  // One ANSI settings record through the settings-write path; the record
  // starts clear again afterwards.
  std::int32_t Write(bool preset_flag = true) {
    // The record is converted and cleared before SetData runs, so a failed write leaves no pending
    // slots behind either. preset_apply_ is raised just for the SetData call, and the message text
    // is fetched only after a write that succeeded.
    SettingsRecordW wide{};
    zel::pic::SettingsAnsiToWide(record_, &wide);
    std::memset(&record_, 0, sizeof record_);
    pic_.preset_apply_ = preset_flag ? 1 : 0;
    std::int32_t r = pic_.SetData(wide);
    pic_.preset_apply_ = 0;
    if (r == 0) r = pic_.GetMessageText(nullptr, p_.message);
    return r;
  }
  std::int32_t WriteOne(std::int32_t item, std::int32_t value, bool preset_flag = true) {
    Put(item, value);
    return Write(preset_flag);
  }
  // Judges the source that is now current, not the one that was asked for. A source with both the
  // cut sheet and the roll bit counts as cut sheet here, so it matches a preset with source 1 and
  // not one with source 2.
  bool Matches() {
    const std::uint32_t flags = SourceFlags(pic_.CurrentValue(1));
    bool ok = ((flags & kCutSheet) && p_.source.value == 1) ||
              (!(flags & kCutSheet) && (flags & kRoll) && p_.source.value == 2);
    if (p_.roll_media && !(flags & kRollMediaSource)) ok = false;
    return ok;
  }
  std::int32_t ChooseSource(std::int32_t* chosen);
  std::int32_t SourceOptions();
  std::int32_t SourceOptionFirst();
  std::int32_t Media();
  std::int32_t Priority();
  std::int32_t ColourManagement();
  std::int32_t CutMode();
  std::int32_t Bidirectional();

  PicPresetContext& ctx_;
  PicInstance& pic_;
  CDataWrapperForPic& wrapper_;
  PicPresetItem& p_;
  SettingsRecordA record_{};
  bool reached_item5_ = false;
};

std::int32_t Apply::ChooseSource(std::int32_t* chosen) {
  if (p_.source.value != 1 && p_.source.value != 2) return kMissing;
  const std::uint32_t kind = p_.source.value == 1 ? kCutSheet : kRoll;
  const Range sources = RangeOf(1);
  // The first pass takes only sources with neither bit 4 nor bit 8, the second only those with at
  // least one of them. For a roll preset a source with flags 2 therefore wins over one with flags
  // 6, even when the latter is listed first.
  for (int pass = 0; pass < 2; ++pass) {
    for (const RangeEntryW& e : sources.entries) {
      if (!e.enabled || e.value == kSpecialSourceA || e.value == kSpecialSourceB) continue;
      const std::uint32_t flags = SourceFlags(e.value);
      if (!(flags & kind)) continue;
      if (p_.roll_media && !(flags & kRollMediaSource)) continue;
      const bool extra = (flags & (kSourceBitA | kSourceBitB)) != 0;
      if (extra != (pass == 1)) continue;
      *chosen = e.value;
      return 0;
    }
  }
  return kMissing;
}

// Walks the preset's option codes in their order and keeps the first pair the instance offers. It
// expects record_ to be empty, which the combined write in Run ensures.
std::int32_t Apply::SourceOptions() {
  const Range sources = RangeOf(1), kinds = RangeOf(4);
  if (!sources.exists || sources.entries.empty() || !kinds.exists) return kMissing;
  const bool one = kinds.Enabled(1), two = kinds.Enabled(2);
  if (!one && !two) return kMissing;
  if (p_.source_option_count == 0) return kContent;
  if (!RangeOf(5).exists) return kMissing;
  for (std::int16_t i = 0; i < p_.source_option_count; ++i) {
    std::int32_t first = 0, second = 0;
    if (!OptionPair(p_.source_options[i], &first, &second)) continue;
    if ((first == 1 && !one) || (first == 2 && !two)) continue;
    std::int32_t r = WriteOne(4, first);
    if (r != 0) return r;
    // Item 5 is read again after each write of item 4, since its enabled values are judged under
    // the kind just written. With none enabled there is no second half to choose and item 4 alone
    // is enough.
    const Range sides = RangeOf(5);
    if (!sides.AnyEnabled()) return 0;
    reached_item5_ = true;
    if (!sides.Enabled(second)) continue;
    bool written = false;
    if (p_.roll_media) {
      if ((r = WriteOne(5, second)) != 0) return r;
      written = true;
      // Writing item 5 may have moved the current source. If it no longer takes roll media, the
      // next option code is tried.
      if (!(SourceFlags(pic_.CurrentValue(1)) & kRollMediaSource)) continue;
    }
    if (!written && (r = WriteOne(5, second)) != 0) return r;
    return 0;
  }
  return kMissing;
}

// Used when mode item 70 is not 1: source and item 4 are settled before the combined write, so
// that the pending paper size can be checked against the range that holds under each option.
std::int32_t Apply::SourceOptionFirst() {
  if (Sets(1)) {
    const std::int32_t source = Prepared(1);
    Drop(1);
    // WriteOne sends the whole record, so the other pending slots are set aside and put back
    // afterwards. The source was dropped first and is therefore not sent a second time by the
    // combined write.
    const SettingsRecordA rest = record_;
    std::memset(&record_, 0, sizeof record_);
    const std::int32_t r = WriteOne(1, source);
    record_ = rest;
    if (r != 0) return r;
  }
  const Range kinds = RangeOf(4);
  if (!kinds.exists) return kMissing;
  const bool one = kinds.Enabled(1), two = kinds.Enabled(2);
  if (!one && !two) return kMissing;
  if (p_.source_option_count == 0) return kContent;
  for (std::int16_t i = 0; i < p_.source_option_count; ++i) {
    std::int32_t first = 0, second = 0;
    if (!OptionPair(p_.source_options[i], &first, &second)) continue;
    if ((first == 1 && !one) || (first == 2 && !two)) continue;
    const SettingsRecordA rest = record_;
    std::memset(&record_, 0, sizeof record_);
    const std::int32_t r = WriteOne(4, first);
    record_ = rest;
    if (r != 0) return r;
    // A candidate that does not offer the pending paper size, or loses the roll media source, is
    // passed over. Its item 4 stays written until the next candidate overwrites it.
    if (Sets(2) && !RangeOf(2).Enabled(Prepared(2))) continue;
    if (p_.roll_media && !(SourceFlags(pic_.CurrentValue(1)) & kRollMediaSource)) continue;
    return 0;
  }
  return kMissing;
}

// The preset's media list is an order of preference: the first one the instance has enabled is
// written, and the rest are not tried.
std::int32_t Apply::Media() {
  if (p_.media_count == 0) return kContent;
  const Range media = RangeOf(9);
  if (!media.exists) return kMissing;
  for (std::int16_t i = 0; i < p_.media_count; ++i)
    if (media.Enabled(p_.media[i])) return WriteOne(9, p_.media[i]);
  return kMissing;
}

// Turns a priority code into a position in the quality list. The tens digit picks the stretch and
// direction, the units digit how many enabled entries to pass over. With five enabled entries and
// a band of 2 to 4, code 21 starts at position 4, passes it and writes 3.
std::int32_t Apply::Priority() {
  if (p_.priority_count == 0) return kContent;
  const Range quality = RangeOf(10);
  if (!quality.exists) return kMissing;
  const auto* block =
      reinterpret_cast<const zel::pic::RangeQualityBlock*>(pic_.RangeRecord() + zel::pic::kRangeBlockW);
  // Whatever the field names suggest, the two values serve as the first and last position of the
  // band, counted from 1 and both inclusive.
  std::int32_t low = block->secondary_present, high = block->secondary_count;
  const auto n = static_cast<std::int32_t>(quality.entries.size());
  // Without a secondary list the band is the whole list.
  if (low == 0 && high == 0) {
    low = 1;
    high = n;
  }
  auto enabled = [&](std::int32_t i) { return quality.entries[i].enabled != 0; };
  auto in_band = [&](std::int32_t i) { return i + 1 >= low && i + 1 <= high; };
  std::int32_t first = -1, last = -1, band_first = -1, band_last = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    if (!enabled(i)) continue;
    if (first < 0) first = i;
    last = i;
    if (in_band(i)) {
      if (band_first < 0) band_first = i;
      band_last = i;
    }
  }
  // Past this point all four ends are indexes of enabled entries, so the walk below starts inside
  // the list and is sure to meet its end.
  if (first < 0 || band_first < 0) return kMissing;
  for (std::int16_t k = 0; k < p_.priority_count; ++k) {
    const std::int32_t code = p_.priorities[k];
    if (code < 10 || code > 49) continue;
    const std::int32_t wanted = code % 10;
    std::int32_t from = 0, to = 0, step = 1;
    switch (code / 10) {
      case 1: from = band_first, to = band_last, step = 1; break;
      case 2: from = band_last, to = band_first, step = -1; break;
      case 3: from = first, to = last, step = 1; break;
      default: from = last, to = first, step = -1; break;
    }
    std::int32_t seen = 0;
    for (std::int32_t i = from;; i += step) {
      if (enabled(i)) {
        // Item 10 is written as the entry's position counted from 1, not as the entry's own value.
        if (seen == wanted) return WriteOne(10, i + 1);
        ++seen;
      }
      if (i == to) break;
    }
  }
  return kMissing;
}

std::int32_t Apply::ColourManagement() {
  if (!p_.colour_management.given) return 0;
  // Maps the preset's modes 1, 2, 3 and 4 to the values 1, 4, 3 and 2. Index 0 just fills the gap,
  // as the range check lets no mode below 1 through.
  static constexpr std::int32_t kValues[] = {0, 1, 4, 3, 2};
  const std::int32_t mode = p_.colour_management.value;
  if (mode < 1 || mode > 4) return kMissing;
  return WriteOne((pic_.InterfaceBits() & 2) ? 12 : 11, kValues[mode]);
}

std::int32_t Apply::CutMode() {
  const Range cuts = RangeOf(13);
  if (!cuts.exists) return kMissing;
  // With no cut mode enabled there is nothing to set, so this succeeds even for a preset that
  // lists none; the order of these two tests matters.
  if (!cuts.AnyEnabled()) return 0;
  if (p_.cut_mode_count == 0) return kContent;
  for (std::int16_t i = 0; i < p_.cut_mode_count; ++i) {
    const std::int32_t mode = p_.cut_modes[i];
    // A 0 in the list means leaving the current cut mode alone, and it ends the search: for the
    // list 3, 0, 5 with 3 disabled, 5 is never tried.
    if (mode == 0) return 0;
    if (mode >= 1 && mode <= 5 && cuts.Enabled(mode)) return WriteOne(13, mode);
  }
  return kMissing;
}

// Preset values 1 and 2 are swapped on their way to item 15, and 3 leaves the setting as it is.
// These writes go out with preset_apply_ at 0, unlike those of the other steps.
std::int32_t Apply::Bidirectional() {
  switch (p_.bidirectional.value) {
    case 1: return WriteOne(15, 2, false);
    case 2: return WriteOne(15, 1, false);
    case 3: return 0;
    default: return kMissing;
  }
}

std::int32_t Apply::Run(std::int32_t orientation, std::int32_t keep_source) {
  // Acceptance under the selection.
  bool accepted = false;
  // A selection field of -1 accepts anything. Being turned down does not stop the run: the preset
  // is still applied and can return 0, and only its usable mark stays 0. In mode 2 no preset is
  // marked usable.
  if (ctx_.mode == 1) {
    const PicPresetSelection& s = ctx_.selection;
    auto offers = [&](std::int32_t a, std::int32_t b) {
      for (std::int16_t i = 0; i < p_.source_option_count; ++i)
        if (p_.source_options[i] == a || p_.source_options[i] == b) return true;
      return false;
    };
    const bool option_ok = s.source_option == -1 || (s.source_option == 1 && offers(1, 2)) ||
                           (s.source_option == 2 && offers(3, 4));
    accepted = (s.source_kind == -1 || s.source_kind == p_.source.value) && option_ok &&
               (s.paper_id == -1 || s.paper_id == p_.paper.value) &&
               (s.colour == -1 || s.colour == p_.colour.value) &&
               (s.preset_type == -1 || s.preset_type == 10000 || s.preset_type == p_.preset_type) &&
               (!ctx_.user_only || p_.preset_id > 9999);
  } else if (ctx_.mode != 2) {
    return 5;
  }

  // Worked out anew on each run; one medium with the roll flag is enough to demand a roll media
  // source for the whole preset.
  p_.roll_media = 0;
  for (std::int16_t i = 0; i < p_.media_count; ++i) {
    std::uint32_t flags = 0;
    if (wrapper_.GetMediaFlags(p_.media[i], &flags) == 0 && (flags & kRollMedia)) p_.roll_media = 1;
  }

  Put(7, orientation);
  if (p_.colour.given) {
    switch (p_.colour.value) {
      case 1: Put(8, 1); break;
      case 2: Put(8, 2); break;
      case 3:
        // Colour 3 stands for the colour that was current when a mode 1 selection began. If none
        // was captured, the value is 0 or -1 and the preset fails here.
        if (ctx_.captured_colour != 1 && ctx_.captured_colour != 2 && ctx_.captured_colour != 4) return kMissing;
        Put(8, ctx_.captured_colour);
        break;
      default: return kMissing;
    }
  }

  // The paper source: kept when it suits the preset, else chosen.
  std::int32_t source = -1;
  bool keep = false;
  if (keep_source != -1) {
    // With the second set active the caller's source is kept without looking at its flags.
    // Otherwise it must be of the preset's kind and not a special or roll media source. A caller
    // passing -1 always gets a chosen one.
    if (pic_.HasTwoSidedLayout() && pic_.IsSecondSetActive()) {
      keep = true;
    } else {
      const std::uint32_t flags = SourceFlags(keep_source);
      keep = keep_source != kSpecialSourceA && keep_source != kSpecialSourceB && !(flags & kRollMediaSource) &&
             ((p_.source.value == 1 && (flags & kCutSheet)) || (p_.source.value == 2 && (flags & kRoll))) &&
             !p_.roll_media;
    }
  }
  if (keep) {
    source = keep_source;
  } else {
    const std::int32_t r = ChooseSource(&source);
    if (r != 0) return r;
    // A kept source is not put into the record, so the write leaves item 1 out.
    Put(1, source);
  }

  if (p_.paper.given) {
    std::uint32_t flags = 0;
    wrapper_.GetPaperFlags(p_.paper.value, &flags);
    if (flags & kPaperRefused) return kMissing;
    if (p_.roll_media && !(flags & kRollPaper)) return kMissing;
    Put(2, p_.paper.value);
  }
  Put(3, p_.roll_length.given ? p_.roll_length.value : 0);
  // Either a roll length or a roll source makes this a roll job, for which the paper size is not
  // compared after the writes.
  const bool roll = p_.roll_length.value != 0 || (SourceFlags(source) & kRoll);

  if (pic_.HasTwoSidedLayout()) {
    std::int32_t layout = 1;
    pic_.GetModeItem(70, &layout);
    if (layout != 1) ThrowIf(SourceOptionFirst());
  }
  ThrowIf(Write());
  // A write that returned 0 may still have been adjusted by the instance, so source and paper size
  // are read back before the other groups build on them.
  if (!Matches()) return kMissing;
  if (!roll && pic_.CurrentValue(2) != p_.paper.value) return kMissing;

  // The groups in the instance's apply order.
  const std::vector<std::int32_t> order = pic_.ListApplyOrder();
  std::vector<std::pair<std::size_t, std::int32_t>> groups;
  // Only the relative places count: if the instance lists 9 before 5, media is chosen before the
  // source options. Item 12 stands for colour management even when the step ends up writing item
  // 11.
  for (std::int32_t item : {5, 9, 10, 12, 13, 15}) {
    const auto at = std::find(order.begin(), order.end(), item);
    if (at == order.end()) return kMissing;
    groups.emplace_back(static_cast<std::size_t>(at - order.begin()), item);
  }
  std::sort(groups.begin(), groups.end());
  for (const auto& [position, item] : groups) {
    std::int32_t r = 0;
    switch (item) {
      case 5: r = SourceOptions(); break;
      case 9: r = Media(); break;
      case 10: r = Priority(); break;
      case 12: r = ColourManagement(); break;
      case 13: r = CutMode(); break;
      default: r = Bidirectional(); break;
    }
    if (r != 0) return r;
  }

  pic_.GetMessageText(p_.wide_message, nullptr);
  if (!Matches()) return kMissing;

  const std::int32_t kind = pic_.CurrentValue(4), side = pic_.CurrentValue(5);
  bool option_fits = false;
  for (std::int16_t i = 0; i < p_.source_option_count; ++i) {
    std::int32_t first = 0, second = 0;
    if (!OptionPair(p_.source_options[i], &first, &second)) continue;
    // When item 5 was reached both halves must match one of the preset's codes. Otherwise item 4
    // is enough, but item 5 must then read -1.
    if (reached_item5_ ? (first == kind && second == side) : first == kind) option_fits = true;
  }
  if (!reached_item5_ && side != -1) option_fits = false;
  if (!option_fits) return kMissing;
  if (!roll && pic_.CurrentValue(2) != p_.paper.value) return kMissing;
  const std::int32_t media = pic_.CurrentValue(9);
  // A later group can have changed the media, so the final value must still be one the preset
  // lists.
  if (std::find(p_.media, p_.media + p_.media_count, media) == p_.media + p_.media_count) return kMissing;
  if (ctx_.mode == 1 && accepted) {
    // Kept for KeepBest, which compares only presets that ended on media 1.
    if (media == 1) {
      p_.media1 = 1;
      p_.item10 = pic_.CurrentValue(10);
    }
    // The earlier test asked only whether the preset offers the option. One listing codes 1 and 3
    // passes for option 2, yet if code 1 was applied item 4 reads 1, and the preset is turned down
    // here.
    if (ctx_.selection.source_option != -1 && ctx_.selection.source_option != kind) accepted = false;
  }
  p_.usable = accepted ? 1 : 0;
  return 0;
}

}  // namespace

std::int32_t PicPresetContext::ApplyPreset(PicPresetItem* preset, std::int32_t orientation, std::int32_t keep_source) {
  if (!instance || !instance->Wrapper()) return 8;
  return zel::pic::Guard([&] {
    Apply apply(*this, *preset);
    return apply.Run(orientation, keep_source);
  });
}
