// The single-item services the function tables reach the engine through:
// an item's map slot and list by item, a direct write of one item without
// re-evaluating the others, and the check of a user size against the
// user-defined size's limits.
#include <algorithm>
#include <cstring>

#include "driver/settingsapi/instance/pic_exception.h"
#include "driver/settingsapi/instance/pic_instance.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"

namespace {

using zel::pic::ThrowIf;

constexpr std::int32_t kFlagItem12 = 2;
constexpr std::int32_t kFlagUserSizes = 0x10;
// Paper attribute of the free user-defined size.
constexpr std::uint32_t kUserDefined = 0x800;

std::size_t CountOf(const PicInstance::ItemCopy& copy) {
  return std::min<std::size_t>(static_cast<std::size_t>(std::max(copy.header->count, 0)), copy.capacity);
}

}  // namespace

bool PicInstance::IsSkippedForm(std::int32_t item) const {
  return (item == 11 && (interface_bits_ & kFlagItem12)) || (item == 12 && !(interface_bits_ & kFlagItem12));
}

std::int32_t PicInstance::GetItemSlot(std::int32_t item, ItemSlotW* out) {
  if (IsSkippedForm(item) || !InMaps(item)) return 5;
  *out = value_map_[item];
  out->apply = 0;
  return 0;
}

std::int32_t PicInstance::GetItemRange(std::int32_t item, RangeHeaderW* header, std::vector<RangeEntryW>* entries) {
  if (IsSkippedForm(item) || !InMaps(item)) return 5;
  ItemCopy copy;
  ThrowIf(LocateMapItem(item, &copy));
  *header = *copy.header;
  if (!entries) return 0;
  const std::size_t n = CountOf(copy);
  entries->assign(copy.entries, copy.entries + n);
  if (item == 10 || item == 14) {
    // Positions in the map copy's own list.
    const std::int32_t saved = map_copy_switch_;
    map_copy_switch_ = 1;
    const std::int32_t r = zel::pic::Guard([&]() -> std::int32_t {
      for (auto& e : *entries) {
        std::int32_t position = -1;
        ThrowIf(ConvertIndex(item, e.value, &position, 1));
        e.value = position;
      }
      return 0;
    });
    map_copy_switch_ = saved;
    ThrowIf(r);
  }
  copy.header->changed = 0;
  return 0;
}

std::int32_t PicInstance::WriteItemDirect(std::int32_t item, const ItemSlotW& slot, int copy_switch) {
  if (!wrapper_) return 8;
  if (slot.value == -1) return 0;
  const std::int32_t saved = map_copy_switch_;
  map_copy_switch_ = copy_switch ? 1 : 0;
  Snapshot snap;
  bool snapped = false;
  const std::int32_t r = zel::pic::Guard([&]() -> std::int32_t {
    ItemCopy copy;
    ThrowIf(ChosenCopy(item, &copy));
    if (!IsItemValueAllowed(item, slot.value, 0)) return 5;
    if (item == 17) {
      const auto mask = static_cast<std::uint32_t>(static_cast<std::uint16_t>(copy.header ? copy.header->allowed_mask : 0));
      const auto extra = static_cast<std::uint32_t>(slot.extra);
      if (extra == 0 || (extra & ~mask) != 0) return 5;
    }
    ThrowIf(TakeSnapshot(&snap, true));
    snapped = true;
    ItemSlotW* stored = copy.slot;
    stored->value = slot.value;
    stored->apply = slot.apply;
    stored->status = 0;
    if (item == 17) stored->extra = slot.extra;
    if (item == 2 && (interface_bits_ & kFlagUserSizes)) TakePaperSize(slot, stored);
    if (item == 26) stored->size_second = 0;
    ThrowIf(SetSourceAttributes(item, stored));
    stored->keep = 0;
    std::int32_t w = 0;
    if (item == 2) {
      if (IsUserDefinedSize(slot.value)) {
        const std::int32_t size[2] = {stored->size_first, stored->size_second};
        w = wrapper_->ApplyUserDefinedSize(size);
      } else {
        w = wrapper_->SetItem(20, slot.value, 0, 0);
      }
    } else {
      w = WriteItem(item, slot.value, slot.extra, 0);
    }
    if (w != 0) return w == 4 ? 4 : 10;
    return RebuildRanges();
  });
  if (r != 0 && snapped) PutBack(snap);
  map_copy_switch_ = saved;
  return r;
}

std::int32_t PicInstance::IsUserSizeAllowed(const std::int32_t size[2]) {
  ItemCopy copy;
  if (!wrapper_ || ChosenCopy(2, &copy) != 0 || !copy.header) return 0;
  const std::size_t n = CountOf(copy);
  for (std::size_t i = 0; i < n; ++i) {
    const RangeEntryW& e = copy.entries[i];
    std::uint32_t flags = 0;
    if (wrapper_->GetPaperAttributes(e.value, &flags) != 0 || !(flags & kUserDefined)) continue;
    const bool within = size[0] >= e.size_first && size[0] <= e.max_first && size[1] >= e.size_second &&
                        size[1] <= e.max_second;
    return e.enabled && within ? e.enabled : 0;
  }
  return 0;
}
