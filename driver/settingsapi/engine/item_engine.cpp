// The setting item engine: where each item lives, the walks over them,
// their allowed-value lists, reading the driver's values into the slots,
// applying a caller's settings record and carrying the driver's answer to
// one change into the other items.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/settingsapi/instance/pic_exception.h"
#include "driver/settingsapi/instance/pic_instance.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"

namespace {

using zel::pic::Guard;
using zel::pic::ThrowIf;
using zel::pic::WrapperCode;
using IntList = std::vector<std::int32_t>;

// Bits of interface_bits_. With this one set the trimmed walks take item 12 and leave out item 11;
// without it they do the reverse.
constexpr std::int32_t kFlagItem12 = 2;
// With this bit the paper is asked for under number 20 instead of 2, paper entries carry their
// sizes, and kUserSize may appear in the paper list.
constexpr std::int32_t kFlagUserSizes = 0x10;
// With this bit an item without a value (-1) takes what the driver holds on re-evaluation instead
// of a default picked from its list.
constexpr std::int32_t kFlagKeepQuality = 0x80;
constexpr std::int32_t kUserSize = 256;
// Source attribute bits: a roll source, and the two roll kinds that need
// no feed setting.
constexpr std::uint32_t kRollSource = 2;
constexpr std::uint32_t kRollNoFeed = 0x300;

bool Contains(const IntList& list, std::int32_t v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// Items whose read passes a nonzero last argument to GetItem. The second value that comes back is
// handed on for item 17 alone.
bool HasExtra(std::int32_t item) { return item == 17 || item == 22; }

}  // namespace

// ---- Orders and places ----

std::vector<std::int32_t> PicInstance::BindOrderAll(bool two_sided) {
  // ReadValues walks the items in this order too: item 2 comes before item 3, so while the paper
  // is read CurrentValue(3) still gives the length from before the pass.
  IntList order = {1, 4, 5, 2, 6, 7, 8, 9, 10, 11, 3, 13, 14, 15, 16, 17, 12, 22, 23, 24, 25, 26, 27};
  if (two_sided) order.push_back(90);
  return order;
}

// A nonzero argument gives the untrimmed list, which BuildItemTables needs because the maps are
// still empty then. Zero gives the items in use: one of 11 and 12, and the map items that got a
// list.
std::vector<std::int32_t> PicInstance::ListBindOrder(int all) const {
  IntList order;
  for (std::int32_t item : BindOrderAll(HasTwoSidedLayout())) {
    if (!all) {
      if (item == 11 && (interface_bits_ & kFlagItem12)) continue;
      if (item == 12 && !(interface_bits_ & kFlagItem12)) continue;
      if ((item >= 22 || item == 90) && !InMaps(item)) continue;
    }
    order.push_back(item);
  }
  return order;
}

// The order in which values go to the driver, which differs from the bind order: items 1 and 4
// come first because writing them can also set item 18 through SourceRule, and item 90 comes last.
std::vector<std::int32_t> PicInstance::ListApplyOrder() const {
  static constexpr std::int32_t kOrder[] = {1,  4,  2,  14, 5,  7,  6,  8,  9,  10, 11, 12,
                                            22, 23, 24, 13, 3,  15, 25, 26, 27, 16, 17, 90};
  IntList order;
  for (std::int32_t item : kOrder) {
    if (item == 11 && (interface_bits_ & kFlagItem12)) continue;
    if (item == 12 && !(interface_bits_ & kFlagItem12)) continue;
    // This test covers 90 as well as 22 to 27, so an item the driver gave no list for drops out
    // here.
    if ((item >= 22) && !InMaps(item)) continue;
    order.push_back(item);
  }
  return order;
}

// Items that live in the maps alone. Items 22 to 27 and 90 lie outside the 1 to 17 that LocateItem
// accepts; item 12 has a number in that range but stays out of the record while kFlagItem12 is
// off.
bool PicInstance::IsMapOnly(std::int32_t item) const {
  return (item >= 22 && item <= 27) || (item == 90 && HasTwoSidedLayout()) ||
         (item == 12 && !(interface_bits_ & kFlagItem12));
}

// Both maps must hold the item, since LocateMapItem indexes them with operator[], which would
// quietly create an empty entry for an absent key.
bool PicInstance::InMaps(std::int32_t item) const { return value_map_.count(item) && range_map_.count(item); }

// For an item held in both places map_copy_switch_ decides: 1 picks the map, another value the
// settings record. A map-only item ignores the switch.
bool PicInstance::UsesMapCopy(std::int32_t item) const {
  if (!InMaps(item)) return false;
  return IsMapOnly(item) || map_copy_switch_ == 1;
}

// True for an item kept twice, in the settings record and in the maps. Code that changes such an
// item has to bring both copies along.
bool PicInstance::HasSecondCopy(std::int32_t item) const { return InMaps(item) && !IsMapOnly(item); }

// Points a copy at the item's slot in the given record and at its list in the given range block.
// An item outside 1 to 17 or without a slot answers 5. An item without a range list succeeds with
// a null header, so callers test header before using entries.
std::int32_t PicInstance::LocateItem(std::int32_t item, SettingsRecordW* record, std::uint8_t* range, ItemCopy* copy) {
  const int slot = item >= 1 && item <= 17 ? zel::pic::SlotOfItem(item) : -1;
  if (slot < 0) return 5;
  *copy = ItemCopy{};
  copy->slot = &record->slots[slot];
  if (const auto* list = zel::pic::RangeListOf(item)) {
    // wide_at is a byte offset to the header, and the entries follow it directly. The room for
    // them is fixed by the table, not by the number of values the driver reports.
    copy->header = reinterpret_cast<RangeHeaderW*>(range + list->wide_at);
    copy->entries = reinterpret_cast<RangeEntryW*>(range + list->wide_at + sizeof(RangeHeaderW));
    copy->capacity = list->capacity;
  }
  return 0;
}

// The pointers lead into range_map_'s vector, so a resize or assign of the entries makes them
// stale and the item has to be located again.
std::int32_t PicInstance::LocateMapItem(std::int32_t item, ItemCopy* copy) {
  if (!InMaps(item)) return 5;
  *copy = ItemCopy{};
  copy->slot = &value_map_[item];
  auto& range = range_map_[item];
  copy->header = &range.header;
  copy->entries = range.entries.data();
  copy->capacity = range.entries.size();
  copy->map = true;
  return 0;
}

// The copy that counts for the item at this moment, as UsesMapCopy decides. Several tests below go
// through it, so their answer can change with map_copy_switch_.
std::int32_t PicInstance::ChosenCopy(std::int32_t item, ItemCopy* copy) {
  if (UsesMapCopy(item)) return LocateMapItem(item, copy);
  return LocateItem(item, &settings_record_, range_.data(), copy);
}

// The block lies behind the lists in the same byte buffer. Item 3 keeps its length limits there
// and item 10 its two secondary fields.
zel::pic::RangeQualityBlock* PicInstance::QualityBlock() {
  return reinterpret_cast<zel::pic::RangeQualityBlock*>(range_.data() + zel::pic::kRangeBlockW);
}

// ---- Reading the wrapper ----

std::int32_t PicInstance::ReadCurrent(std::int32_t item, std::int32_t* value, std::int32_t* extra) {
  *value = -1;
  *extra = 0;
  // The outputs are already preset to -1 and 0 here, so a caller without a wrapper gets "no value"
  // along with the 8.
  if (!wrapper_) return 8;
  // A roll length means something only while the driver's paper is the user-defined size. With
  // another paper, say 9, the answer is length 0 and success, and the length is not asked for.
  if (item == 3) {
    std::int32_t paper = -1;
    std::int32_t r = wrapper_->GetItem(2, &paper, nullptr, 0, 0);
    if (r != 0) return r;
    if (paper != kUserSize) return *value = 0, 0;
    std::int32_t range[2] = {};
    r = wrapper_->GetCustomLengthRange(range, 0);
    // The first number of the range is taken as the current length.
    if (r == 0) *value = range[0];
    return r;
  }
  const std::int32_t asked = item == 2 && (interface_bits_ & kFlagUserSizes) ? 20 : item;
  std::int32_t e = 0;
  const std::int32_t r = wrapper_->GetItem(asked, value, &e, 0, HasExtra(item));
  if (r != 0) return r;
  if (item == 17) *extra = e;
  // The driver knows only its own numbers, so its 4 and 6 are shown as 8 and 9 while the aliases
  // are on. WriteItem turns them back.
  if (item == 12 && alias8_ && *value == 4) *value = 8;
  if (item == 12 && alias9_ && *value == 6) *value = 9;
  // For items 10 and 14 the slots hold a 1-based position in the list, not the driver's value. A
  // value missing from the list becomes -1, and the read still counts as a success.
  if ((item == 10 || item == 14) && *value != -1) {
    std::int32_t position = -1;
    if (ConvertIndex(item, *value, &position, 1) != 0) position = -1;
    *value = position;
  }
  return 0;
}

// Reads the item with GetItem's fourth argument set to 1. The aliases are not applied, so a caller
// comparing item 12 must first bring 8 and 9 back to 4 and 6.
std::int32_t PicInstance::AlternateReading(std::int32_t item, std::int32_t* value) {
  *value = -1;
  return wrapper_ ? wrapper_->GetItem(item, value, nullptr, 1, 0) : 8;
}

// Asks the driver for its present source instead of trusting the slot. A failed question or an
// unknown source counts as no roll.
bool PicInstance::IsRollSource() {
  if (!wrapper_) return false;
  std::int32_t source = -1;
  if (wrapper_->GetItem(1, &source, nullptr, 0, 0) != 0 || source == -1) return false;
  std::uint32_t flags = 0;
  if (wrapper_->GetSourceInfo(source, nullptr, &flags) != 0) return false;
  return (flags & kRollSource) != 0;
}

// The map copy is preferred wherever one exists, whatever map_copy_switch_ says, which sets this
// apart from ChosenCopy. An item with no place at all reads as -1.
std::int32_t PicInstance::CurrentValue(std::int32_t item) {
  auto it = value_map_.find(item);
  if (it != value_map_.end()) return it->second.value;
  ItemCopy copy;
  if (LocateItem(item, &settings_record_, range_.data(), &copy) != 0) return -1;
  return copy.slot->value;
}

// Keeps the attribute field in step with the slot's value: the low four bits of the source's flags
// for item 1, zero for other items or no value. Flags of 0x302 are stored as 2. It has to run
// after the value is set.
std::int32_t PicInstance::SetSourceAttributes(std::int32_t item, ItemSlotW* slot) {
  slot->source_attributes = 0;
  if (item != 1 || slot->value == -1) return 0;
  std::uint32_t flags = 0;
  const std::int32_t r = wrapper_->GetSourceInfo(slot->value, nullptr, &flags);
  if (r != 0) return WrapperCode(r);
  slot->source_attributes = static_cast<std::int32_t>(flags & 0xF);
  return 0;
}

// ---- Lists ----

std::int32_t PicInstance::FilterList(std::int32_t item, IntList* list) {
  // Just the paper list is filtered; other items pass through untouched.
  if (item != 2) return 0;
  if (interface_bits_ & kFlagUserSizes) {
    IntList kept;
    for (std::int32_t v : *list) {
      std::uint32_t flags = 0;
      // A paper stays when its attributes can be read and carry bit 0x200. A failed query drops
      // that paper without failing the list.
      if (wrapper_->GetPaperAttributes(v, &flags) == 0 && (flags & 0x200)) kept.push_back(v);
    }
    *list = std::move(kept);
  } else {
    // Without user sizes the user-defined paper must not be offered, so 256 is taken out.
    list->erase(std::remove(list->begin(), list->end(), kUserSize), list->end());
  }
  return 0;
}

void PicInstance::AddAliases(std::int32_t item, IntList* list, bool set_flags) {
  // Applies to item 12 on a printer whose record field holds 1. A list {1, 4, 6} then becomes {1,
  // 4, 6, 8, 9}.
  if (item != 12 || zel::drv::ReadField<std::int32_t>(printer_record_, kModelFlagAt) != 1) return;
  bool added = false;
  if (Contains(*list, 4) && !Contains(*list, 8)) {
    list->push_back(8);
    // The flag switches on the translation between 4 and 8 in reads and writes. It is set just
    // when the driver's list has no 8 of its own, so a genuine 8 is left alone.
    if (set_flags) alias8_ = 1;
    added = true;
  }
  if (Contains(*list, 6) && !Contains(*list, 9)) {
    list->push_back(9);
    if (set_flags) alias9_ = 1;
    added = true;
  }
  // The aliases were appended at the end, so the list is sorted again; a list without additions
  // keeps the driver's order.
  if (added) std::sort(list->begin(), list->end());
}

// Returns the result code with the values instead of throwing, so one answer can fill two copies
// and each user decides what the code means. A nonzero second argument asks for the full list,
// zero for the values allowed now.
PicInstance::ListAnswer PicInstance::AskList(std::int32_t item, int all) {
  ListAnswer answer;
  const std::int32_t asked = item == 2 && (interface_bits_ & kFlagUserSizes) ? 20 : item;
  answer.result = wrapper_->GetValueList(asked, &answer.values, &answer.mask, all);
  return answer;
}

std::int32_t PicInstance::FillStep(std::int32_t item) {
  ItemCopy copy;
  ThrowIf(LocateItem(item, &settings_record_, range_.data(), &copy));
  // An item without a list ends here, before the driver is asked for nothing.
  if (!copy.header) return 0;
  return FillStep(item, AskList(item, 1));
}

// Fills the fixed range block with the full list. The entries come out with enabled at 0;
// RebuildCopyRange sets that mark later from the values allowed now.
std::int32_t PicInstance::FillStep(std::int32_t item, const ListAnswer& all) {
  ItemCopy copy;
  ThrowIf(LocateItem(item, &settings_record_, range_.data(), &copy));
  if (!copy.header) return 0;
  IntList list = all.values;
  const std::int32_t r = all.result;
  // Code 11 is taken as an empty list, not as a failure. Other nonzero codes are translated and
  // returned.
  if (r == 11) list.clear();
  else if (r != 0) return WrapperCode(r);
  FilterList(item, &list);
  AddAliases(item, &list, true);
  copy.header->count = static_cast<std::int32_t>(std::min(list.size(), copy.capacity));
  copy.header->changed = 1;
  copy.header->allowed_mask = 0;
  // The whole capacity is wiped, so a list shorter than the last one leaves no old entries behind
  // the new count.
  for (std::size_t i = 0; i < copy.capacity; ++i) copy.entries[i] = RangeEntryW{};
  for (std::size_t i = 0; i < list.size() && i < copy.capacity; ++i) copy.entries[i].value = list[i];
  // Too many values for the block is an error, 15, except for papers, where the list is cut. With
  // room for 40 papers and 45 reported, the first 40 are kept and the step goes on.
  if (list.size() > copy.capacity && item != 2) return 15;
  if (item == 2 && (interface_bits_ & kFlagUserSizes)) {
    for (std::int32_t i = 0; i < copy.header->count; ++i) {
      std::uint32_t flags = 0;
      // A paper with bit 2048 gets no size here, because UserSizeFields puts the custom size
      // limits into the same fields.
      if (wrapper_->GetPaperAttributes(copy.entries[i].value, &flags) != 0 || (flags & 2048)) continue;
      std::int32_t size[2] = {};
      if (wrapper_->GetPaperSize(size, copy.entries[i].value) == 0) {
        copy.entries[i].size_first = size[0];
        copy.entries[i].size_second = size[1];
      }
    }
  }
  return 0;
}

std::int32_t PicInstance::MapStep(std::int32_t item) { return MapStep(item, AskList(item, 1)); }

// The map counterpart of FillStep. The vector grows to fit the list, so there is no capacity error
// here.
std::int32_t PicInstance::MapStep(std::int32_t item, const ListAnswer& all) {
  IntList list = all.values;
  const std::int32_t r = all.result;
  if (r == 11) list.clear();
  else if (r != 0) return WrapperCode(r);
  // These items exist only if the driver lists values for them. Returning before range_map_ is
  // indexed creates no entry, so InMaps stays false and the trimmed walks leave the item out.
  if (list.empty() && ((item >= 22 && item <= 27) || item == 90)) return 0;
  auto& range = range_map_[item];
  // The value slot is made the first time only, so a later rebuild of the list keeps the value
  // already held.
  if (!value_map_.count(item)) {
    range.header = RangeHeaderW{};
    ItemSlotW slot{};
    slot.value = -1;
    value_map_[item] = slot;
  }
  FilterList(item, &list);
  AddAliases(item, &list, true);
  // This replaces the vector's contents, so entry pointers located earlier for this item may no
  // longer be valid.
  range.entries.assign(list.size(), RangeEntryW{});
  range.header.count = static_cast<std::int32_t>(list.size());
  range.header.changed = 1;
  range.header.allowed_mask = 0;
  for (std::size_t i = 0; i < list.size(); ++i) range.entries[i].value = list[i];
  return 0;
}

std::int32_t PicInstance::BuildItemTables() {
  if (!wrapper_) return 8;
  // The untrimmed order is needed, because trimming asks InMaps and the maps are filled by this
  // very loop.
  for (std::int32_t item : ListBindOrder(1)) {
    std::int32_t r = 0;
    const std::int32_t saved = map_copy_switch_;
    if (IsMapOnly(item)) {
      map_copy_switch_ = 1;
      r = MapStep(item);
    } else if (zel::pic::RangeListOf(item) == nullptr) {
      // An item without a range list has nothing to fill; this call just makes sure that it has a
      // slot.
      r = FillStep(item);
    } else {
      // Both copies from one list of all values.
      const ListAnswer all = AskList(item, 1);
      // The map copy is built only after the fixed one succeeded, and both take the same answer,
      // so they cannot start out with different lists.
      r = FillStep(item, all);
      if (r == 0) {
        map_copy_switch_ = 1;
        r = MapStep(item, all);
      }
    }
    // Put back before the result is looked at, so a returned error also leaves the switch as it
    // was.
    map_copy_switch_ = saved;
    if (r != 0) return r;
  }
  return 0;
}

namespace {

// The custom size limits, asked for once per pass over the ranges.
struct CustomLimits {
  // Set after a failed question too. The failure stays in result, and the driver is not asked
  // again in the same pass.
  bool asked = false;
  std::int32_t result = 0;
  std::int32_t minimum[2] = {}, maximum[2] = {};
};

// A user-defined size's entry carries the smallest and largest custom size
// while it is enabled, else nothing.
std::int32_t UserSizeFields(CDataWrapperForPic* wrapper, PicInstance::RangeEntryW* entry, CustomLimits* limits,
                            bool* changed) {
  // Bit 2048 marks a user-defined size. Papers without it, or whose attributes cannot be read,
  // keep their fields.
  std::uint32_t flags = 0;
  if (wrapper->GetPaperAttributes(entry->value, &flags) != 0 || !(flags & 2048)) return 0;
  std::int32_t minimum[2] = {}, maximum[2] = {};
  if (entry->enabled) {
    // The limits are fetched when the first enabled entry needs them, so a pass without one costs
    // no driver call.
    if (!limits->asked) {
      limits->result = wrapper->GetCustomPaperLimits(limits->minimum, limits->maximum);
      limits->asked = true;
    }
    if (limits->result != 0) return WrapperCode(limits->result);
    std::copy(std::begin(limits->minimum), std::end(limits->minimum), minimum);
    std::copy(std::begin(limits->maximum), std::end(limits->maximum), maximum);
  }
  const std::int32_t fields[4] = {minimum[0], minimum[1], maximum[0], maximum[1]};
  // The minimum goes into the size fields and the maximum into the max fields, in the same order
  // as the array above. changed is raised on a difference and not cleared otherwise.
  std::int32_t* now[4] = {&entry->size_first, &entry->size_second, &entry->max_first, &entry->max_second};
  for (int k = 0; k < 4; ++k) {
    if (*now[k] != fields[k]) *changed = true;
    *now[k] = fields[k];
  }
  return 0;
}

}  // namespace

// The driver's answers gathered during one pass, so that both copies of an item and several steps
// share them. They hold as long as nothing is written to the driver; after a write a new set is
// needed.
struct PicInstance::RangeAnswers {
  // The allowed values by item.
  std::map<std::int32_t, ListAnswer> lists;
  bool fixed_asked = false;
  ListAnswer fixed;
  CustomLimits limits;
};

// Starts with no remembered answers, so the driver is asked afresh. ReevaluateItem depends on
// this, since an earlier write may have changed what is allowed.
std::int32_t PicInstance::RebuildCopyRange(std::int32_t item, const ItemCopy& copy) {
  RangeAnswers answers;
  return RebuildCopyRange(item, copy, &answers);
}

// Brings one copy's list in line with what the driver allows now. Most items keep their entries
// and have the enabled mark switched; item 10 has its entries replaced, and item 3 has no list but
// two limits in the quality block.
std::int32_t PicInstance::RebuildCopyRange(std::int32_t item, const ItemCopy& copy, RangeAnswers* answers) {
  if (!copy.header && item != 3) return 0;
  IntList list;
  std::int32_t mask = 0;
  std::int32_t r = 0;
  if (item == 3) {
    CustomLimits& limits = answers->limits;
    if (!limits.asked) {
      limits.result = wrapper_->GetCustomPaperLimits(limits.minimum, limits.maximum);
      limits.asked = true;
    }
    r = limits.result;
    // The roll length takes the first dimension of the custom size limits.
    if (r == 0) list = {limits.minimum[0], limits.maximum[0]};
  } else {
    auto found = answers->lists.find(item);
    // The answer is stored whether it succeeded or not, so the second copy of an item sees exactly
    // the same result.
    if (found == answers->lists.end()) found = answers->lists.emplace(item, AskList(item, 0)).first;
    r = found->second.result;
    list = found->second.values;
    mask = found->second.mask;
    // Here the alias replaces the driver's number instead of joining it: an answer {1, 4} becomes
    // {1, 8}. As the full list holds both numbers, entry 8 is then enabled and entry 4 is not.
    if (r == 0 && item == 12 && settings_ && settings_->IsFeature256Enabled()) {
      for (auto& v : list) {
        if (v == 4 && alias8_) v = 8;
        if (v == 6 && alias9_) v = 9;
      }
      std::sort(list.begin(), list.end());
    }
  }
  // An empty answer is valid here and leads to entries that are all disabled, or to zero limits
  // for item 3.
  if (r == 11) list.clear();
  else if (r != 0) return WrapperCode(r);

  if (item == 3) {
    auto* block = QualityBlock();
    // Without limits both fields become 0. Selectable then offers no length, and PaperRule answers
    // 6 when a length is to be written on a roll.
    const bool pair = list.size() == 2;
    block->roll_length_min = pair ? list[0] : 0;
    block->roll_length_max = pair ? list[1] : 0;
    return 0;
  }
  // Remembered so that the end of the method can undo the mark during a second write.
  const std::int32_t changed_before = copy.header->changed;
  // Item 10 is chosen by position, so its list is rewritten to hold just the allowed values, with
  // each stored entry enabled. The changed mark is raised by a different count alone.
  if (item == 10) {
    if (copy.header->count != static_cast<std::int32_t>(list.size())) copy.header->changed = 1;
    if (copy.map && list.size() > copy.capacity) {
      // Resizing can move the entries, so the copy passed in is not used for them afterwards; the
      // item is located again below.
      range_map_[item].entries.resize(list.size());
    }
    ItemCopy now = copy;
    if (copy.map) LocateMapItem(item, &now);
    for (std::size_t i = 0; i < now.capacity; ++i) now.entries[i] = RangeEntryW{};
    const std::size_t n = std::min(list.size(), now.capacity);
    for (std::size_t i = 0; i < n; ++i) now.entries[i] = RangeEntryW{list[i], 1, 0, 0, 0, 0, {}};
    now.header->count = static_cast<std::int32_t>(n);
    // The quality block belongs to the fixed copy, so the map copy leaves it alone.
    if (!copy.map) {
      if (!answers->fixed_asked) {
        answers->fixed.result = wrapper_->GetFixedQualityLevels(&answers->fixed.values);
        answers->fixed_asked = true;
      }
      const IntList& fixed = answers->fixed.values;
      const std::int32_t f = answers->fixed.result;
      if (f != 0 && f != 11) return WrapperCode(f);
      std::int32_t found = 0;
      // Counts the allowed levels that are also fixed levels. Allowed {5, 6, 7} with fixed {5, 6}
      // gives a count of 2 and sets secondary_present to 1; ReevaluateItem later uses that count
      // as the default position.
      for (std::int32_t v : list)
        if (Contains(fixed, v)) ++found;
      QualityBlock()->secondary_present = found > 0 ? 1 : 0;
      QualityBlock()->secondary_count = found;
    }
  } else {
    copy.header->allowed_mask = static_cast<std::int16_t>(mask);
    FilterList(item, &list);
    if (item == 90 && HasTwoSidedLayout()) {
      std::int32_t orientation = -1;
      // Item 90 has choices only while the driver's item 7 reads 2. Otherwise, or if that read
      // fails, the emptied list disables its entries.
      if (wrapper_->GetItem(7, &orientation, nullptr, 0, 0) != 0 || orientation != 2) list.clear();
    }
    // A negative count is treated as 0, and a count beyond the capacity is cut, so the loop stays
    // inside the entries whatever the header says.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(copy.header->count, 0)), copy.capacity);
    for (std::size_t i = 0; i < n; ++i) {
      // Entries keep their place and value and just switch between enabled and disabled, so
      // positions handed out for item 14 stay valid.
      const std::int32_t enabled = Contains(list, copy.entries[i].value) ? 1 : 0;
      if (enabled != copy.entries[i].enabled) copy.header->changed = 1;
      copy.entries[i].enabled = enabled;
      if (item == 2 && (interface_bits_ & kFlagUserSizes)) {
        bool moved = false;
        ThrowIf(UserSizeFields(wrapper_.get(), &copy.entries[i], &answers->limits, &moved));
        if (moved) copy.header->changed = 1;
      }
    }
  }
  // During a second write the mark goes back to what it was, so this pass does not report the list
  // as changed.
  if (second_write_) copy.header->changed = changed_before;
  return 0;
}

std::int32_t PicInstance::RebuildItemRange(std::int32_t item) {
  RangeAnswers answers;
  return RebuildItemRange(item, &answers);
}

std::int32_t PicInstance::RebuildItemRange(std::int32_t item, RangeAnswers* answers) {
  ItemCopy copy;
  // An item held twice has both lists rebuilt from the same answers, first the map's and then the
  // fixed block's.
  if (HasSecondCopy(item)) {
    const std::int32_t saved = map_copy_switch_;
    map_copy_switch_ = 1;
    std::int32_t r = LocateMapItem(item, &copy);
    if (r == 0) r = RebuildCopyRange(item, copy, answers);
    // Restored before the result is tested, so a returned error does not leave the map chosen.
    map_copy_switch_ = saved;
    if (r != 0) return r;
    ThrowIf(LocateItem(item, &settings_record_, range_.data(), &copy));
    return RebuildCopyRange(item, copy, answers);
  }
  // An item without a place is passed over and does not end the walk.
  if (ChosenCopy(item, &copy) != 0) return 0;
  return RebuildCopyRange(item, copy, answers);
}

std::int32_t PicInstance::RebuildRanges() {
  RangeAnswers answers;
  return RebuildRanges(&answers);
}

std::int32_t PicInstance::RebuildRanges(RangeAnswers* answers) {
  for (std::int32_t item : ListBindOrder(0)) ThrowIf(RebuildItemRange(item, answers));
  return 0;
}

// The values a default can be picked from. Order matters: ReevaluateItem takes the first one when
// nothing better is known.
std::vector<std::int32_t> PicInstance::Selectable(std::int32_t item, const ItemCopy& copy) {
  if (item == 3) {
    const auto* block = QualityBlock();
    // One value stands for the whole range: the shortest length, if the driver gave limits.
    if (block->roll_length_max > 0) return {block->roll_length_min};
    return {};
  }
  if (item == 6) return {1};
  // 2 stands first and so becomes the default for these two items.
  if (item == 7 || item == 15) return {2, 1};
  IntList values;
  if (!copy.header) return values;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(copy.header->count, 0)), copy.capacity);
  // Items 10 and 14 yield positions, others values. If entries 1 and 3 of item 14 are enabled, the
  // result is {1, 3}.
  for (std::size_t i = 0; i < n; ++i)
    if (copy.entries[i].enabled == 1)
      values.push_back(item == 10 || item == 14 ? static_cast<std::int32_t>(i + 1) : copy.entries[i].value);
  return values;
}

// Takes the driver's value into one copy's slot if it passes the tests for the item. The list must
// have been rebuilt first, because its enabled marks decide. A slot with keep set keeps its value.
std::int32_t PicInstance::ReadItemValue(std::int32_t item, const ItemCopy& copy) {
  ItemSlotW* slot = copy.slot;
  slot->status = 0;
  if (property_page_) slot->keep = 0;
  std::int32_t raw = -1, extra = 0;
  std::int32_t r = 0;
  if (item == 3) {
    r = ReadCurrent(3, &raw, &extra);
  } else {
    // Asks the wrapper directly instead of through ReadCurrent, which would already turn items 10
    // and 14 into positions. The test against the list below needs the driver's own value.
    const std::int32_t asked = item == 2 && (interface_bits_ & kFlagUserSizes) ? 20 : item;
    std::int32_t e = 0;
    r = wrapper_->GetItem(asked, &raw, &e, 0, HasExtra(item));
    if (item == 17) extra = e;
  }
  if (r != 0) {
    // A failed read marks this one slot with status 2 and leaves its value. The 0 returned lets
    // the walk carry on with the other items.
    slot->status = 2;
    slot->keep = 0;
    return 0;
  }
  std::int32_t v = raw;
  if (item == 12 && alias8_ && v == 4) v = 8;
  if (item == 12 && alias9_ && v == 6) v = 9;
  bool has = v != -1;
  // With the alias on, 8 is a number of this program and not in the driver's list, so a raw 8 is
  // not taken.
  if (item == 12 && alias8_ && raw == 8) has = false;
  // This looks at the translated value: a 4 shown as 8 passes, a 4 left as it is does not.
  if ((item == 11 || item == 12) && v == 4) has = false;
  if (item == 10 && !property_page_) has = false;
  // The user-defined paper is not taken without user sizes, nor during a driver write while item 3
  // holds something other than 0, where the length describes the size.
  if (item == 2 && v == kUserSize &&
      (!(interface_bits_ & kFlagUserSizes) || (driver_write_ && CurrentValue(3) != 0)))
    has = false;
  // A slot that held length 0 keeps it during a driver write, whatever length the driver reports.
  if (item == 3 && driver_write_ && slot->value == 0) v = 0;
  if (item == 90 && HasTwoSidedLayout()) {
    std::int32_t orientation = -1;
    if (wrapper_->GetItem(7, &orientation, nullptr, 0, 0) != 0 || orientation != 2) has = false;
  }
  if (has && slot->keep == 0) {
    // Items 3 and 6 are ranges of numbers without a list, so there is nothing to look the value up
    // in.
    const bool unchecked = item == 3 || item == 6 || (item == 11 && (interface_bits_ & kFlagItem12)) ||
                           (item == 12 && !(interface_bits_ & kFlagItem12));
    if (!unchecked) {
      IntList allowed;
      if (item == 7 || item == 15) {
        allowed = {1, 2};
      } else if (copy.header) {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(copy.header->count, 0)), copy.capacity);
        for (std::size_t i = 0; i < n; ++i)
          if (copy.entries[i].enabled == 1) allowed.push_back(copy.entries[i].value);
      }
      if (!Contains(allowed, v)) has = false;
    }
  }
  if (has) {
    if (slot->keep == 0) {
      // The position is worked out only now, after the test against the list, which compares
      // driver values.
      if (item == 10 || item == 14) {
        std::int32_t position = -1;
        if (ConvertIndex(item, v, &position, 1) != 0) position = -1;
        v = position;
      }
      slot->value = v;
      slot->extra = item == 22 ? 0 : extra;
    }
  } else if ((dialog_refresh_ && slot->keep == 0) || devmode_load_ || property_page_) {
    // A value that was not taken clears the slot in these modes alone; in other cases the slot
    // goes on holding its old value.
    slot->value = -1;
    slot->extra = 0;
  }
  if (item == 2 && (interface_bits_ & kFlagUserSizes) && slot->keep == 0 && slot->value != -1) {
    std::int32_t size[2] = {};
    // The size follows the paper that ended up in the slot, not the raw answer. If it cannot be
    // read, the slot is marked with status 2 and its old size stays.
    if (wrapper_->GetPaperSize(size, slot->value) == 0) {
      slot->size_first = size[0];
      slot->size_second = size[1];
    } else {
      slot->status = 2;
    }
  }
  if (item == 26) slot->size_second = 0;
  return SetSourceAttributes(item, slot);
}

// Both copies of an item read the driver on their own, because each tests the value against its
// own list and keep mark.
std::int32_t PicInstance::ReadValues() {
  for (std::int32_t item : ListBindOrder(0)) {
    ItemCopy copy;
    if (HasSecondCopy(item)) {
      ThrowIf(LocateMapItem(item, &copy));
      ThrowIf(ReadItemValue(item, copy));
      ThrowIf(LocateItem(item, &settings_record_, range_.data(), &copy));
      ThrowIf(ReadItemValue(item, copy));
    } else if (ChosenCopy(item, &copy) == 0) {
      ThrowIf(ReadItemValue(item, copy));
    }
  }
  return 0;
}

std::int32_t PicInstance::Refresh() {
  RangeAnswers answers;
  return Refresh(&answers);
}

std::int32_t PicInstance::Refresh(RangeAnswers* answers) {
  if (!wrapper_) return 8;
  return zel::pic::Guard([&]() -> std::int32_t {
    // Ranges come first: ReadItemValue accepts a value by the enabled marks set here.
    ThrowIf(RebuildRanges(answers));
    ThrowIf(ReadValues());
    // These three are tested once more after the whole walk, now through the chosen copy. A value
    // that is no longer allowed is dropped to -1 unless the slot is to be kept.
    for (std::int32_t item : {2, 9, 16}) {
      ItemCopy copy;
      if (ChosenCopy(item, &copy) != 0) continue;
      if (copy.slot->keep == 0 && copy.slot->value != -1 && !IsItemValueAllowed(item, copy.slot->value, 0))
        copy.slot->value = -1;
    }
    return 0;
  });
}

// ---- Tests of values ----

std::int32_t PicInstance::ConvertIndex(std::int32_t item, std::int32_t value, std::int32_t* out, int to_position) {
  *out = -1;
  // No value converts to no value and counts as success.
  if (value == -1) return 0;
  ItemCopy copy;
  if (ChosenCopy(item, &copy) != 0 || !copy.header) return 5;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(copy.header->count, 0)), copy.capacity);
  if (to_position) {
    // Driver value to position: in a list {600, 1200} the value 1200 gives 2. Disabled entries
    // count as well, so a position does not prove that the value is allowed.
    for (std::size_t i = 0; i < n; ++i)
      if (copy.entries[i].value == value) return *out = static_cast<std::int32_t>(i + 1), 0;
    return 5;
  }
  // The way back: position 2 in that list gives 1200, while 0 or 3 answers 5.
  if (value < 1 || static_cast<std::size_t>(value) > n) return 5;
  *out = copy.entries[value - 1].value;
  return 0;
}

// Answers 1 or 0 from the copy chosen now, and 0 for an item without a place. A nonzero raw makes
// items 10 and 14 compare driver values instead of positions.
std::int32_t PicInstance::IsItemValueAllowed(std::int32_t item, std::int32_t value, int raw) {
  ItemCopy copy;
  if (ChosenCopy(item, &copy) != 0) return 0;
  if (item == 3) {
    // The length limits bind on a roll source alone, and length 0 passes there too.
    if (!IsRollSource() || value == 0) return 1;
    const auto* block = QualityBlock();
    return value >= block->roll_length_min && value <= block->roll_length_max ? 1 : 0;
  }
  if (item == 6) return value >= 1 && value <= 9999 ? 1 : 0;
  // For these two -1, no value, is accepted as well.
  if (item == 7 || item == 15) return value == 1 || value == 2 || value == -1 ? 1 : 0;
  if (!copy.header) return 0;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(copy.header->count, 0)), copy.capacity);
  if ((item == 10 || item == 14) && !raw) {
    // The range is tested before indexing, as a position comes from outside and the entry sits at
    // value - 1.
    if (value < 1 || static_cast<std::size_t>(value) > n) return 0;
    return copy.entries[value - 1].enabled;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (copy.entries[i].value == value) return copy.entries[i].enabled;
  return 0;
}

// Tells whether the driver holds something else than the slot. It is the test after a write, and
// ReevaluateItem uses it to spare a write that would change nothing.
std::int32_t PicInstance::ItemDiffers(std::int32_t item, const ItemSlotW& slot) {
  // Items 10 and 15 are not compared here. SetDataSteps looks at item 15 itself.
  if (item == 10 || item == 15) return 0;
  std::int32_t current = -1, extra = 0;
  // A value that cannot be read back counts as different.
  if (ReadCurrent(item, &current, &extra) != 0) return 1;
  // For these items a slot value of 1 need not read back as 1: the driver may report the value
  // that 1 led to. It matches when the alternate reading equals the current one.
  if ((item == 11 || item == 12) && slot.value == 1) {
    std::int32_t alternate = -1;
    if (AlternateReading(item, &alternate) != 0) return 1;
    std::int32_t reading = current;
    // ReadCurrent has turned the driver's 4 into 8, while the alternate reading still says 4, so
    // the alias is undone before the two are compared.
    if (item == 12 && alias8_ && reading == 8) reading = 4;
    if (item == 12 && alias9_ && reading == 9) reading = 6;
    return alternate == reading ? 0 : 1;
  }
  if (current != slot.value) {
    // With a roll length in force the driver reports 256 in place of the paper chosen, which is
    // expected and no difference.
    if (item == 2 && current == kUserSize && CurrentValue(3) > 0) return 0;
    // A caller's length of 0 is satisfied whatever the driver reports as its length.
    if (item == 3 && (interface_bits_ & kFlagUserSizes) && slot.value == 0) return 0;
    return 1;
  }
  if (item == 17 && extra != slot.extra) return 1;
  return 0;
}

// ---- Writing ----

std::int32_t PicInstance::SourceRule(std::int32_t source) {
  // Once SetItem has been called for item 27 the lock is on, and item 18 is no longer set from
  // here.
  if (item27_lock_ || source == -1) return 0;
  std::uint32_t flags = 0;
  if (wrapper_->GetSourceInfo(source, nullptr, &flags) != 0) return 0;
  // Flags 0x002 go on to the write; 0x102 stops here, because one of the two exempt kinds is set.
  if (!(flags & kRollSource) || (flags & kRollNoFeed)) return 0;
  // A failed read leaves -1, which is not 1, so the setting is then written.
  std::int32_t feed = -1;
  wrapper_->GetItem(18, &feed, nullptr, 0, 0);
  if (feed == 1) return 0;
  return WrapperCode(wrapper_->SetItem(18, 1, 0, 0));
}

// Writes the paper first and then, on a roll source, the length. The length has to come second,
// since it builds on the paper and source the driver holds by then.
std::int32_t PicInstance::PaperRule(std::int32_t paper, std::int32_t length) {
  if (paper == -1) return 0;
  std::int32_t r = 0;
  if (interface_bits_ & kFlagUserSizes) {
    bool done = false;
    r = WritePaperWithSizes(paper, &done);
    // done means that the sizes path has finished the whole job and the length step is to be
    // skipped.
    if (r != 0 || done) return r;
  } else {
    r = WrapperCode(wrapper_->SetItem(2, paper, 0, 0));
    if (r != 0) return r;
  }
  if (!IsRollSource() || length <= 0) return 0;
  const auto* block = QualityBlock();
  if (block->roll_length_max <= 0) return 6;
  // A length outside the limits is not written, and the paper write still counts as a success.
  if (length < block->roll_length_min || length > block->roll_length_max) return 0;
#if ZEL_DRIVER_QUEUE
  // The queue: the roll length (the size's first dimension, as item 3
  // follows it) with the current size across the roll.
  std::int32_t size[2] = {};
  r = wrapper_->GetPaperSize(size, -1);
  if (r != 0) return WrapperCode(r);
  // With a current size {2100, 2970} and a length of 5000, the size applied is {5000, 2970}.
  size[0] = length;
  return WrapperCode(wrapper_->ApplyUserDefinedSize(size));
#else
  return WrapperCode(wrapper_->SetItem(3, length, 0, 0));
#endif
}

// Carries one slot value to the driver, turning positions and aliases back into driver values and
// adding the writes that belong to it. The value -1 writes nothing and succeeds.
std::int32_t PicInstance::WriteItem(std::int32_t item, std::int32_t value, std::int32_t extra, int position_flag) {
  if (value == -1) return 0;
  std::int32_t r = 0;
  switch (item) {
    case 1:
      r = WrapperCode(wrapper_->SetItem(1, value, 0, 0));
      if (r == 0) r = SourceRule(value);
      return r;
    // Items 2 and 3 share one rule: writing either sends the paper and the length together, taking
    // the missing half from its slot.
    case 2: return PaperRule(value, CurrentValue(3));
    case 3: return PaperRule(CurrentValue(2), value);
    case 4: {
      r = WrapperCode(wrapper_->SetItem(4, value, 0, 0));
      if (r != 0) return r;
      std::int32_t source = -1;
      // The source rule runs again after item 4 changes, with the source the driver reports now
      // and not the one in the slot.
      if (wrapper_->GetItem(1, &source, nullptr, 0, 0) == 0) r = SourceRule(source);
      return r;
    }
    case 10:
    case 14:
      // Zero means that the value is a position and has to become the driver's value first. A
      // position outside the list stops the write with 5.
      if (!position_flag) {
        std::int32_t code = -1;
        if (ConvertIndex(item, value, &code, 0) != 0) return 5;
        value = code;
      }
      break;
    case 12:
      if (value == 8 && alias8_) value = 4;
      if (value == 9 && alias9_) value = 6;
      break;
    case 17: return WrapperCode(wrapper_->SetItem(17, value, extra, 1));
    case 22: return WrapperCode(wrapper_->SetItem(22, value, 2, 1));
    default: break;
  }
  return WrapperCode(wrapper_->SetItem(item, value, 0, 0));
}

// ---- Applying ----

std::int32_t PicInstance::ApplyOne(std::int32_t item, const ItemCopy& copy, const ItemSlotW& caller) {
  ItemSlotW* slot = copy.slot;
  slot->keep = caller.keep;
  if (caller.value == -1) return 0;
  const bool sizes = item == 2 && (interface_bits_ & kFlagUserSizes);
  // A value already held needs neither test nor write, except where the rest of the slot differs:
  // another size for a user-defined paper, or other extra bits for item 17.
  if (caller.value == slot->value) {
    const bool resized = sizes && IsUserDefinedSize(caller.value) &&
                         (caller.size_first != slot->size_first || caller.size_second != slot->size_second);
    if (!(item == 17 && caller.extra != slot->extra) && !resized) return 0;
  } else if (!IsItemValueAllowed(item, caller.value, 0)) {
    return 5;
  }
  if (item == 17) {
    const auto mask = static_cast<std::uint32_t>(static_cast<std::uint16_t>(copy.header ? copy.header->allowed_mask : 0));
    const auto extra = static_cast<std::uint32_t>(caller.extra);
    // The extra bits must be nonzero and lie inside the allowed mask. With mask 0x5, extra 0x4
    // passes and 0x6 fails, because bit 0x2 is not allowed.
    if (extra == 0 || (extra & ~mask) != 0) return 5;
  }
#if ZEL_DRIVER_QUEUE
  // The queue takes the caller's user size as it is: outside the source's
  // limits it fails.
  if (sizes && IsUserDefinedSize(caller.value) && !UserSizeWithinLimits(caller)) return 10;
#endif
  // The slot is set before the write because the write and the walk after it read the slots. If
  // the write fails the slot keeps the new value, and SetData and SetItem undo that with their
  // snapshot.
  slot->value = caller.value;
  slot->apply = caller.apply;
  slot->keep = caller.keep;
  slot->status = 0;
  if (item == 17) slot->extra = caller.extra;
  if (sizes) TakePaperSize(caller, slot);
  if (item == 26) slot->size_second = 0;
  ThrowIf(SetSourceAttributes(item, slot));
  if (interface_bits_ & kFlagUserSizes) ThrowIf(FollowUserSizeLength(item, *slot));
  const std::int32_t w = WriteItem(item, caller.value, caller.extra, 0);
  // Codes 4, 5 and 6 reach the caller as they are; other failures become 10.
  if (w != 0) return w == 4 ? 4 : w == 5 || w == 6 ? w : 10;
  // One accepted change can alter what the driver allows or holds for other items, so the whole
  // set is gone over.
  return ReevaluateItems();
}

std::int32_t PicInstance::ApplyItem(std::int32_t item, const ItemSlotW& caller) {
  if (caller.apply == 0) return 0;
  ItemCopy copy;
  if (HasSecondCopy(item)) {
    // The first copy is the one that writes the driver. Presets and commands lead with the map
    // copy, other callers with the settings record.
    const bool map_first = preset_apply_ || command_apply_;
    if (map_first) ThrowIf(LocateMapItem(item, &copy));
    else ThrowIf(LocateItem(item, &settings_record_, range_.data(), &copy));
    std::int32_t r = ApplyOne(item, copy, caller);
    if (r != 0) return r;
    if (map_first) ThrowIf(LocateItem(item, &settings_record_, range_.data(), &copy));
    else ThrowIf(LocateMapItem(item, &copy));
    // The second copy writes nothing. After a driver write the walk inside ApplyOne has already
    // given it the driver's value; passing the caller's slot here makes this call renew its range
    // without picking another value.
    return ReevaluateItem(item, copy, 1, &caller);
  }
  ThrowIf(ChosenCopy(item, &copy));
  return ApplyOne(item, copy, caller);
}

// Goes over the items in apply order, so a write made for one item is seen by those after it,
// whose ranges are asked for afresh. The first copy may write the driver, the second just follows,
// and the first error ends the walk.
std::int32_t PicInstance::ReevaluateItems() {
  for (std::int32_t item : ListApplyOrder()) {
    ItemCopy copy;
    if (HasSecondCopy(item)) {
      const bool map_first = preset_apply_ || command_apply_;
      ItemCopy first, second;
      ThrowIf(LocateMapItem(item, map_first ? &first : &second));
      ThrowIf(LocateItem(item, &settings_record_, range_.data(), map_first ? &second : &first));
      std::int32_t r = ReevaluateItem(item, first, 0, nullptr);
      if (r == 0) r = ReevaluateItem(item, second, 1, nullptr);
      if (r != 0) return r;
    } else if (ChosenCopy(item, &copy) == 0) {
      const std::int32_t r = ReevaluateItem(item, copy, 0, nullptr);
      if (r != 0) return r;
    }
  }
  return 0;
}

// Brings one copy in line with the driver: rebuild its range, decide whether its value can stay,
// choose another if not, and write that back unless no_write is set. Status 1 tells the caller
// that the value was changed here.
std::int32_t PicInstance::ReevaluateItem(std::int32_t item, const ItemCopy& given, int no_write, const ItemSlotW* caller) {
  ThrowIf(RebuildCopyRange(item, given));
  ItemCopy copy = given;
  // Rebuilding item 10 may have resized the map's entries, so the pointers are taken anew.
  if (copy.map) ThrowIf(LocateMapItem(item, &copy));
  ItemSlotW* slot = copy.slot;
  const std::int32_t old_value = slot->value, old_extra = slot->extra;
  const IntList selectable = Selectable(item, copy);
  std::int32_t current = -1, current_extra = 0;
  bool settled = false;
  // Landscape on both sides: the other side's turn of the page wins.
  if (item == 90 && HasTwoSidedLayout() && !caller && slot->apply == 0 && second_settings_ && IsSecondSetActive()) {
    const int orientation = zel::pic::SlotOfItem(7);
    auto other = second_values_.find(90);
    // Both sides must have item 7 at 2, and the remembered values must differ from this slot,
    // before the other side's value is taken over.
    if (settings_record_.slots[orientation].value == 2 && second_settings_->slots[orientation].value == 2 &&
        other != second_values_.end() && other->second.value != slot->value) {
      slot->value = other->second.value;
      slot->status = 1;
      slot->keep = 0;
      if (no_write) return 0;
      if (ItemDiffers(90, *slot)) {
        const std::int32_t w = WriteItem(90, slot->value, 0, 0);
        if (w != 0) return w == 4 ? 4 : 10;
      }
      return 0;
    }
  }
  if (!selectable.empty()) {
    if (ReadCurrent(item, &current, &current_extra) != 0) current = -1;
    // A driver value that is not allowed now counts as no value, so it cannot be adopted below.
    if (current != -1 && !IsItemValueAllowed(item, current, 0)) current = -1;
    if (old_value == current) {
      settled = !(item == 17 && current_extra != old_extra) && !(item == 22 && current_extra != 2);
    }
  } else if (old_value == -1 && (item != 17 || old_extra == 0)) {
    // Nothing can be chosen and nothing is held, so there is nothing to clear or write.
    return 0;
  }
  // The mask is stored as a signed 16-bit number. Going through the unsigned type keeps 0x8001
  // from widening to 0xFFFF8001.
  std::int32_t mask = copy.header ? static_cast<std::uint16_t>(copy.header->allowed_mask) : 0;
  if (!settled) {
    std::int32_t value = old_value, extra = old_extra;
    if (caller && caller->apply) {
      // The caller's own item stays as set.
    } else if (no_write || ((interface_bits_ & kFlagKeepQuality) && old_value == -1)) {
      // A copy that must not write takes over what the driver holds.
      value = current;
      if (item == 17) extra = mask;
    } else if (old_value == current && item == 17) {
      // Item 17 agrees in value but not in its extra bits, so it gets the full allowed mask.
      extra = mask;
    } else if (!selectable.empty()) {
      if (item == 1 || item == 4) {
        // Items 1 and 4 follow the driver instead of being forced back to the old slot value.
        value = current;
      } else if (old_value != -1 && IsItemValueAllowed(item, old_value, 0)) {
        value = old_value;
      } else if (map_copy_switch_ == 0 && old_value == -1 && CurrentValue(item) != -1 && !copy.map) {
        // The record copy has no value while the map copy has one, and the record is the chosen
        // side: it stays without a value and gets no default.
        value = old_value;
      } else if (item == 13 || (item >= 22 && item <= 27)) {
        value = current;
      } else if (item == 10) {
        // The count serves as a position: with 4 fixed levels among the allowed ones, position 4
        // is chosen. Without any, the first enabled position is taken.
        value = QualityBlock()->secondary_count > 0 ? QualityBlock()->secondary_count : selectable.front();
      } else if (item == 14) {
        std::int32_t alternate = -1, position = -1;
        value = selectable.front();
        // Item 14 prefers the driver's alternate reading, provided it can be turned into a
        // position and that position is enabled. Otherwise the first selectable position stands.
        if (AlternateReading(14, &alternate) == 0 && ConvertIndex(14, alternate, &position, 1) == 0 &&
            IsItemValueAllowed(14, position, 0))
          value = position;
      } else {
        value = selectable.front();
      }
      if (item == 17) extra = mask;
    } else {
      // Nothing is selectable, so the old value is given up.
      value = -1;
    }
    if (value != old_value || extra != old_extra) {
      slot->value = value;
      slot->extra = extra;
      slot->status = 1;
      slot->keep = 0;
    }
    ThrowIf(SetSourceAttributes(item, slot));
  }
  if (no_write) return 0;
  // The driver is written just when it holds something else, since the choice above may have ended
  // at its own value.
  if (!settled && slot->value != -1 && ItemDiffers(item, *slot)) {
    const std::int32_t w = WriteItem(item, slot->value, slot->extra, 0);
    if (w != 0) return w == 4 ? 4 : 10;
  }
  // Item 90 without a value must not leave a turn behind in the driver, so anything but 1 is set
  // back to 1.
  if (item == 90 && HasTwoSidedLayout() && slot->value == -1) {
    std::int32_t turn = -1, extra = 0;
    if (ReadCurrent(90, &turn, &extra) == 0 && turn != -1 && turn != 1) {
      const std::int32_t w = WriteItem(90, 1, 0, 0);
      if (w != 0) return w == 4 ? 4 : 10;
    }
  }
  if ((item == 11 || item == 12) && slot->value != -1) {
    std::int32_t alternate = -1;
    AlternateReading(item, &alternate);
    std::int32_t v = slot->value;
    if (item == 12 && alias8_ && v == 8) v = 4;
    if (item == 12 && alias9_ && v == 9) v = 6;
    // If the slot holds 1 or the very value of the alternate reading, the driver is set to 1
    // unless it reads 1 already. With the alias on, a slot of 8 compares as 4. Result 10 is
    // tolerated here.
    if ((slot->value == 1 || v == alternate) && current != 1) {
      const std::int32_t w = WrapperCode(wrapper_->SetItem(item, 1, 0, 0));
      if (w != 0 && w != 10) return w;
    }
  }
  return 0;
}

// Works on the record's slots with keep set. With write nonzero they are simply written, and code
// 4 alone stops the walk. Otherwise values that are not allowed, or that do not hold, are marked
// with status 2.
std::int32_t PicInstance::ReapplyKeptItems(int write) {
  IntList listed;
  for (std::int32_t item : ListApplyOrder()) {
    ItemCopy copy;
    if (LocateItem(item, &settings_record_, range_.data(), &copy) != 0) continue;
    ItemSlotW* slot = copy.slot;
    if (slot->keep == 0) continue;
    if (write) {
      const std::int32_t w = WriteItem(item, slot->value, slot->extra, 0);
      if (w == 4) return 4;
      continue;
    }
    if (slot->value != -1 && IsItemValueAllowed(item, slot->value, 0)) {
      // The result is not looked at, because the second loop reads the value back.
      WriteItem(item, slot->value, slot->extra, 0);
      listed.push_back(item);
    } else {
      slot->status = 2;
    }
  }
  // Compared after the last write, since writing a later item can change an earlier one.
  for (std::int32_t item : listed) {
    ItemCopy copy;
    LocateItem(item, &settings_record_, range_.data(), &copy);
    if (ItemDiffers(item, *copy.slot)) copy.slot->status = 2;
  }
  return 0;
}

// Slot statuses go to 0, while the changed mark of the lists is set to 1, in the fixed block and
// in the maps alike.
void PicInstance::ClearChangeMarks() {
  for (auto& slot : settings_record_.slots) slot.status = 0;
  for (auto& [item, slot] : value_map_) slot.status = 0;
  for (const auto& list : zel::pic::kRangeLists)
    reinterpret_cast<RangeHeaderW*>(range_.data() + list.wide_at)->changed = 1;
  for (auto& [item, range] : range_map_) range.header.changed = 1;
}

void PicInstance::ClearApplyFlags(SettingsRecordW* record) {
  for (std::size_t i = 0; i < zel::pic::kSettingSlots; ++i) {
    const std::int32_t item = zel::pic::kSlotItems[i];
    // The one of items 11 and 12 that is not in use keeps its flag.
    if (item == 11 && (interface_bits_ & kFlagItem12)) continue;
    if (item == 12 && !(interface_bits_ & kFlagItem12)) continue;
    record->slots[i].apply = 0;
  }
  // The map slots belong to this instance, so they are cleared along with its own record and not
  // with a record passed in from elsewhere.
  if (record == &settings_record_)
    for (auto& [item, slot] : value_map_) slot.apply = 0;
}

std::int32_t PicInstance::RefreshLoaded(int refresh, int keep) {
  // Without a size kept nothing here changes the settings: the ranges
  // read again take the paper sizes' answers.
  RangeAnswers answers;
  // The size is kept only when no refresh follows, since a refresh reads the paper from the driver
  // again.
  const std::int32_t p = RebuildPaperSizeRange(!refresh && keep, &answers);
  if (p != 0) return p;
  if (!refresh) return 0;
  // While this is set ReadItemValue clears a slot whose driver value cannot be taken. The Guard
  // below brings a failure back as a code, so the flag is dropped in that case too.
  devmode_load_ = 1;
  const std::int32_t refreshed = Guard([&] { return Refresh(&answers); });
  devmode_load_ = 0;
  return refreshed;
}

std::int32_t PicInstance::RebuildPaperSizeRange(int keep_user_size) {
  RangeAnswers answers;
  return RebuildPaperSizeRange(keep_user_size, &answers);
}

// Reads the paper list anew, works out whether it really changed and, if asked, saves a size whose
// paper is gone. Without user sizes there is nothing to do.
std::int32_t PicInstance::RebuildPaperSizeRange(int keep_user_size, RangeAnswers* answers) {
  if (!(interface_bits_ & kFlagUserSizes)) return 0;
  ThrowIf(RebuildItemRange(2, answers));
  // A fresh list, so that papers saved or deleted meanwhile come and go.
  ItemCopy copy;
  ThrowIf(LocateItem(2, &settings_record_, range_.data(), &copy));
  // The old header and entries are copied out because FillStep overwrites the same memory.
  const RangeHeaderW old_header = *copy.header;
  const std::vector<RangeEntryW> old(copy.entries, copy.entries + copy.capacity);
  const ListAnswer all = AskList(2, 1);
  ThrowIf(FillStep(2, all));
  if (InMaps(2)) ThrowIf(MapStep(2, all));
  // FillStep left the entries disabled, so the allowed papers are marked again. The answer
  // remembered from the first rebuild is used for it.
  ThrowIf(RebuildItemRange(2, answers));
  bool changed = old_header.changed != 0;
  if (!changed && !second_write_) {
    changed = old_header.count != copy.header->count;
    for (std::int32_t i = 0; !changed && i < copy.header->count && static_cast<std::size_t>(i) < copy.capacity; ++i) {
      if (old[i].value != copy.entries[i].value) changed = true;
      std::uint32_t flags = 0;
      // For papers with bit 0x1000 a new size under the same number also counts as a change.
      if (wrapper_->GetPaperAttributes(copy.entries[i].value, &flags) == 0 && (flags & 0x1000) &&
          (old[i].size_first != copy.entries[i].size_first || old[i].size_second != copy.entries[i].size_second))
        changed = true;
    }
  }
  // FillStep raised the mark unconditionally, so the outcome of the comparison is put in its
  // place, and the map copy gets the same.
  copy.header->changed = changed ? 1 : 0;
  if (InMaps(2)) range_map_[2].header.changed = copy.header->changed;
  if (keep_user_size) ThrowIf(KeepUserSize(copy));
  return 0;
}

// A loaded record that lost the slot's paper (or gave a user paper another
// size) keeps the slot's size as the user-defined size.
std::int32_t PicInstance::KeepUserSize(const ItemCopy& list) {
  ItemSlotW* slot = list.slot;
  if (slot->value == -1) return 0;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(list.header->count, 0)), list.capacity);
  const RangeEntryW* entry = nullptr;
  const RangeEntryW* user_size = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    if (list.entries[i].value == slot->value && !entry) entry = &list.entries[i];
    if (list.entries[i].value == kUserSize && !user_size) user_size = &list.entries[i];
  }
  // The size is kept if the paper is missing from the list, or if it carries bit 0x1000 and its
  // size is no longer the slot's.
  bool keep = entry == nullptr;
  if (entry) {
    std::uint32_t flags = 0;
    keep = wrapper_->GetPaperAttributes(slot->value, &flags) == 0 && (flags & 0x1000) &&
           (entry->size_first != slot->size_first || entry->size_second != slot->size_second);
  }
  if (!keep) return 0;
  std::int32_t size[2] = {slot->size_first, slot->size_second};
#if ZEL_DRIVER_QUEUE
  // The queue takes the previous size as it was.
  (void)user_size;
#else
  const std::int32_t length = CurrentValue(3);
  // A roll length in force replaces the first dimension: {2100, 2970} with length 5000 becomes
  // {5000, 2970}.
  if (length > 0) size[0] = length;
  // In this build the user-defined size has to be listed and enabled; otherwise the slot stays as
  // it is and the call succeeds.
  if (!user_size || user_size->enabled != 1) return 0;
#endif
  ThrowIf(WrapperCode(wrapper_->ApplyUserDefinedSize(size)));
  // Both copies of the paper get the same value and size, and status 1 shows that the value was
  // changed here.
  auto take = [&](ItemSlotW* s) {
    s->value = kUserSize;
    s->keep = 0;
    s->status = 1;
    s->size_first = size[0];
    s->size_second = size[1];
  };
  take(slot);
  if (InMaps(2)) take(&value_map_[2]);
  return 0;
}

std::int32_t PicInstance::TakeSnapshot(Snapshot* snap, bool with_devmode) {
  snap->settings = settings_record_;
  snap->range = range_;
  snap->values = value_map_;
  snap->ranges = range_map_;
  // Cleared so that a reused snapshot without a devmode is empty, which makes PutBack skip the
  // import.
  snap->devmode.clear();
  if (with_devmode) return SnapshotDevMode(&snap->devmode);
  return 0;
}

// Restores the record, the range block and both maps, then the driver's state if it was saved.
// Copies located before this call must not be used afterwards, since the maps' contents are
// replaced.
void PicInstance::PutBack(const Snapshot& snap) {
  settings_record_ = snap.settings;
  range_ = snap.range;
  value_map_ = snap.values;
  range_map_ = snap.ranges;
  if (!snap.devmode.empty() && wrapper_) {
    wrapper_->ImportDevModeW(snap.devmode.data(), 0);
    // Fetched again after the import, so settings_ is what the wrapper hands out now.
    settings_ = wrapper_->Settings();
  }
}

// Applies the marked items of a caller's record and then checks that they held. It returns at the
// first failure with part of the changes made, and SetData undoes them.
std::int32_t PicInstance::SetDataSteps(const SettingsRecordW& in) {
  ThrowIf(SourceRule(settings_record_.slots[zel::pic::SlotOfItem(1)].value));
  const IntList order = ListApplyOrder();
  ClearApplyFlags(&settings_record_);
  const bool two_sided = HasTwoSidedLayout();
  const bool second_active = two_sided && IsSecondSetActive();
  std::int32_t remembered_source = -1;
  IntList applied;
  std::int32_t skipped = 0;
  for (std::int32_t item : order) {
    // The caller's record has slots for items 1 to 17 alone, so items whose map copy is chosen are
    // not taken from it.
    if (UsesMapCopy(item)) continue;
    const int at = zel::pic::SlotOfItem(item);
    if (at < 0 || item > 17) continue;
    const ItemSlotW& caller = in.slots[at];
    if (caller.apply == 0) continue;
    if (item == 2 && (interface_bits_ & kFlagUserSizes) && caller.value == kUserSize) {
      const ItemSlotW& length = in.slots[zel::pic::SlotOfItem(3)];
      // A user-defined paper that comes with a length to apply is left to item 3, which follows
      // later in the order.
      if (length.value > 0 && length.apply) continue;
    }
    if (second_active && item == 1) remembered_source = caller.value;
    if (second_active && item == 6) {
      // While the second set is active item 6 is passed over but counted, so a record that asks
      // for nothing else succeeds instead of answering 5.
      ++skipped;
      continue;
    }
    const std::int32_t r = ApplyItem(item, caller);
    if (r != 0) return r;
    applied.push_back(item);
  }
  if (applied.empty() && skipped == 0) return 5;
  // The check waits until the last item is written, since a later write can push out an earlier
  // value.
  for (std::int32_t item : applied) {
    const ItemSlotW& caller = in.slots[zel::pic::SlotOfItem(item)];
    if (!caller.apply || caller.value == -1) continue;
    if (item == 15) {
      // The driver may be unable to change the print direction now and
      // still answer the write with success: the slot then shows what the
      // driver holds, marked not applied.
      std::int32_t current = -1, extra = 0;
      if (ReadCurrent(15, &current, &extra) == 0 && current != -1 && current != caller.value) {
        ItemCopy copy;
        ThrowIf(LocateItem(15, &settings_record_, range_.data(), &copy));
        copy.slot->value = current;
        copy.slot->status = 2;
      }
      continue;
    }
    if (ItemDiffers(item, caller)) return 5;
  }
  // The source is set for its kind at the end, after the other items have been applied and
  // checked.
  if (two_sided && remembered_source != -1)
    ThrowIf(SetSourceForKind(remembered_source, CurrentValue(4), 1));
  return 0;
}

// Either the whole record is applied or the state from before is put back. If the snapshot itself
// fails, nothing has been touched yet.
std::int32_t PicInstance::SetData(const SettingsRecordW& in) {
  if (!wrapper_) return 8;
  Snapshot snap;
  std::int32_t r = zel::pic::Guard([&] { return TakeSnapshot(&snap, true); });
  if (r != 0) return r;
  r = zel::pic::Guard([&] { return SetDataSteps(in); });
  if (r != 0) PutBack(snap);
  // Runs after success and failure alike, so no apply flag outlives the call, not even one that
  // PutBack restored.
  ClearApplyFlags(&settings_record_);
  return r;
}

std::int32_t PicInstance::SetItem(std::int32_t item, const ItemSlotW& slot) {
  if (!wrapper_) return 8;
  // Refuses whichever of items 11 and 12 is not in use; item 12 still passes if the maps hold it.
  if ((item == 11 && (interface_bits_ & kFlagItem12)) || (item == 12 && !(interface_bits_ & kFlagItem12) && !InMaps(12)))
    return 5;
  if (!InMaps(item) && (item < 1 || item > 17)) return 5;
  // From here on SourceRule leaves item 18 alone.
  if (item == 27) item27_lock_ = 1;
  Snapshot snap;
  std::int32_t r = zel::pic::Guard([&] { return TakeSnapshot(&snap, true); });
  if (r != 0) return r;
  r = zel::pic::Guard([&]() -> std::int32_t {
    if (item == 1) ThrowIf(SourceRule(slot.value));
    if (InMaps(item)) value_map_[item].apply = 0;
    ThrowIf(ApplyItem(item, slot));
    // The driver can accept a write and still hold something else, so the value is read back and a
    // mismatch fails with 5.
    if (slot.value != -1 && ItemDiffers(item, slot)) return 5;
    if (HasTwoSidedLayout() && second_settings_ && IsSecondSetActive()) {
      if (item == 1) ThrowIf(SetSourceForKind(slot.value, CurrentValue(4), 1));
      if (item == 90 && second_settings_->slots[zel::pic::SlotOfItem(7)].value == 2) {
        // The other side turns its page the same way.
        ThrowIf(SwapSettingsSetsPlain());
        // The failure is caught here and raised after the swap back; otherwise the sets would stay
        // exchanged.
        const std::int32_t r = Guard([&] { return ApplyItem(90, slot); });
        ClearApplyFlags(&settings_record_);
        ThrowIf(SwapSettingsSetsPlain());
        ThrowIf(r);
      }
    }
    return 0;
  });
  if (r != 0) PutBack(snap);
  ClearApplyFlags(&settings_record_);
  return r;
}
