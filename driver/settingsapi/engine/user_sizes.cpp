// Paper sizes in the records under interface flag 0x10: the user-defined
// size travels with its size, and a roll length follows its first
// dimension.
#include <algorithm>

#include "driver/settingsapi/instance/pic_exception.h"
#include "driver/settingsapi/instance/pic_instance.h"
#include "driver/settingsapi/records/pic_records.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"

namespace {

using zel::pic::ItemSlotW;
using zel::pic::ThrowIf;
using zel::pic::WrapperCode;

// Paper attribute of the free user-defined size.
constexpr std::uint32_t kUserDefined = 0x800;

}  // namespace

bool PicInstance::IsUserDefinedSize(std::int32_t paper) {
  std::uint32_t flags = 0;
  return paper != -1 && wrapper_ && wrapper_->GetPaperAttributes(paper, &flags) == 0 && (flags & kUserDefined);
}

#if ZEL_DRIVER_QUEUE
bool PicInstance::UserSizeWithinLimits(const ItemSlotW& caller) {
  std::int32_t low[2] = {}, high[2] = {};
  if (wrapper_->GetCustomPaperLimits(low, high) != 0) return false;
  if (!high[0] || !high[1]) return true;
  // The limits come height first.
  return caller.size_first >= low[1] && caller.size_first <= high[1] && caller.size_second >= low[0] &&
         caller.size_second <= high[0];
}
#endif

// The caller's size, then the size the driver gives that paper: a fixed
// paper's own, the user-defined size's kept within its limits.
void PicInstance::TakePaperSize(const ItemSlotW& caller, ItemSlotW* slot) {
  slot->size_first = caller.size_first;
  slot->size_second = caller.size_second;
#if ZEL_DRIVER_QUEUE
  // The queue keeps the caller's size; the size rule judges it.
  if (IsUserDefinedSize(caller.value)) return;
#endif
  if (IsUserDefinedSize(caller.value)) {
    std::int32_t low[2] = {}, high[2] = {};
    if (wrapper_->GetCustomPaperLimits(low, high) != 0 || !low[0] || !low[1] || !high[0] || !high[1]) return;
    // The limits come height first.
    slot->size_first = std::clamp(slot->size_first, low[1], high[1]);
    slot->size_second = std::clamp(slot->size_second, low[0], high[0]);
    return;
  }
  std::int32_t size[2] = {};
  if (wrapper_->GetPaperSize(size, caller.value) == 0) {
    slot->size_first = size[0];
    slot->size_second = size[1];
  }
}

// Item 2 set to the user-defined size, or item 3 set under it: a roll
// length that is not the size's first dimension becomes it, in the other
// item's slot.
std::int32_t PicInstance::FollowUserSizeLength(std::int32_t item, const ItemSlotW& slot) {
  ItemCopy paper, length;
  ThrowIf(LocateItem(2, &settings_record_, range_.data(), &paper));
  ThrowIf(LocateItem(3, &settings_record_, range_.data(), &length));
  const std::int32_t current_length = length.slot->value;
  if (item == 2) {
    if (!IsUserDefinedSize(slot.value) || current_length == 0 || current_length == slot.size_first) return 0;
    length.slot->value = slot.size_first;
    length.slot->keep = 0;
    length.slot->status = 1;
    return 0;
  }
  if (item != 3 || paper.slot->value == -1 || !IsUserDefinedSize(paper.slot->value)) return 0;
  if (slot.value == 0 || slot.value == paper.slot->size_first) return 0;
  auto follow = [&](ItemSlotW* s) {
    s->size_first = slot.value;
    s->keep = 0;
    s->status = 1;
  };
  follow(paper.slot);
  if (InMaps(2)) {
    ItemCopy map;
    ThrowIf(LocateMapItem(2, &map));
    follow(map.slot);
  }
  return 0;
}

// The paper written under interface flag 0x10: the user-defined size with
// item 2's slot size, any other paper by its attributes (item 20).
std::int32_t PicInstance::WritePaperWithSizes(std::int32_t paper, bool* done) {
  *done = false;
  if (!IsUserDefinedSize(paper)) return WrapperCode(wrapper_->SetItem(20, paper, 0, 0));
  *done = true;
  ItemCopy copy;
  ThrowIf(ChosenCopy(2, &copy));
  const std::int32_t size[2] = {copy.slot->size_first, copy.slot->size_second};
  return WrapperCode(wrapper_->ApplyUserDefinedSize(size));
}
