/*
 * Keeps the state of an ink gauge and works out from it how the gauge is drawn and which level it
 * shows. SetGaugeState copies the data words that a state uses into the record and clamps the
 * levels; GaugeDrawingType and GaugeShownLevel then derive their answers from the stored state,
 * kind and slot. InitGauge comes first, and the states that set kind, module or item_slot come
 * before those that rely on them.
 */
#include "driver/support/ink_gauge.h"

#include <algorithm>
#include <cstring>

namespace zel::drv {

namespace {

// Slots count from 1; level[0] is not a slot, and the clamping leaves it alone.
bool IsSlot(std::int32_t slot) { return slot >= 1 && slot <= kGaugeSlots; }

void ClampLevels(InkGaugeRecord* record) {
  for (int i = 1; i <= kGaugeSlots; ++i) record->level[i] = std::clamp(record->level[i], 0, 100);
}

// The handle spans two 32-bit words from first_word on, so it is copied bytewise instead of read
// through a cast pointer. SetGaugeDataModule is the counterpart and must be given the same
// first_word: 2 for states 0, 5 and 9, 64 for state 13.
zel::ui::HINSTANCE DataModule(const InkGaugeData& data, int first_word) {
  zel::ui::HINSTANCE module = nullptr;
  std::memcpy(&module, &data.word[first_word], sizeof module);
  return module;
}

// Slots 2 .. 1 + count, count 6 for kind 7, else 5.
int CopyCount(const InkGaugeRecord& record) { return record.kind == 7 ? 6 : 5; }

// Kind 7 takes slots 2 to 7, other kinds 2 to 6. The kind must already be in the record, since
// these states do not read it from the data.
void CopyLevels(InkGaugeRecord* record, const InkGaugeData& data) {
  for (int i = 2; i <= 1 + CopyCount(*record); ++i) record->level[i] = data.word[i];
}

void FillLevels(InkGaugeRecord* record, std::int32_t value) {
  for (int i = 2; i <= 1 + CopyCount(*record); ++i) record->level[i] = value;
}

void SetSlot(InkGaugeRecord* record, std::int32_t slot, std::int32_t value) {
  if (IsSlot(slot)) record->level[slot] = value;
}

// A slot outside the range is ignored, so a kind or item_slot taken unchecked from the data cannot
// index past the levels.
void TakeSlot(InkGaugeRecord* record, std::int32_t slot, const InkGaugeData& data) {
  if (IsSlot(slot)) record->level[slot] = data.word[slot];
}

void TakeIcon(InkGaugeRecord* record, const InkGaugeData& data) {
  record->icon_shown = data.word[68];
  record->icon_variant = data.word[69];
}

std::int32_t Slot(const InkGaugeRecord& record, std::int32_t slot) { return IsSlot(slot) ? record.level[slot] : 0; }

// The range is cut to the valid slots; an empty one, such as 2 to 1 for kind 1, gives 0.
std::int32_t SmallestOf(const InkGaugeRecord& record, int first, int last) {
  std::int32_t smallest = 0;
  bool any = false;
  for (int i = std::max(first, 1); i <= std::min(last, kGaugeSlots); ++i) {
    smallest = any ? std::min(smallest, record.level[i]) : record.level[i];
    any = true;
  }
  return smallest;
}

}  // namespace

void SetGaugeDataModule(InkGaugeData* data, int first_word, zel::ui::HINSTANCE module) {
  static_assert(sizeof module <= 2 * sizeof data->word[0]);
  std::memcpy(&data->word[first_word], &module, sizeof module);
}

// Drops what an earlier use left, kind, module and item_slot included.
void InitGauge(const zel::ui::RECT& client, InkGaugeRecord* record) {
  *record = InkGaugeRecord{};
  record->active = 1;
  record->client = client;
  record->label_shown = 1;
  record->value_a = -1;
  record->background = kGaugeDefaultBackground;
  ClampLevels(record);
}

// The meaning of a data word depends on the state: word 68 is the alignment in state 13,
// label_shown in state 15 and the icon flag in states 18 to 20. An unknown state changes only
// state and active, apart from the clamping.
void SetGaugeState(InkGaugeRecord* record, int state, const InkGaugeData& data) {
  record->state = state;
  record->active = 1;
  switch (state) {
    case 0:
      record->kind = data.word[0];
      record->module = DataModule(data, 2);
      record->level[1] = 0;
      break;
    case 1: record->level[1] = data.word[1]; break;
    case 2: record->level[1] = 5; break;
    case 3: record->level[1] = 0; break;
    case 5:
      record->kind = data.word[0];
      record->module = DataModule(data, 2);
      // Clears slots 2 to 7 whatever the kind, while state 8 clears only the slots the kind uses.
      for (int i = 2; i <= 7; ++i) record->level[i] = 0;
      break;
    case 6: CopyLevels(record, data); break;
    case 7:
      // Only kinds 2 and 3 take real levels here; the others show a fixed 5 in each of their
      // slots.
      if (record->kind == 2 || record->kind == 3)
        CopyLevels(record, data);
      else
        FillLevels(record, 5);
      break;
    case 8: FillLevels(record, 0); break;
    case 9:
      record->kind = data.word[0];
      record->module = DataModule(data, 2);
      // In states 9 to 12 the kind itself is the slot number.
      SetSlot(record, record->kind, 0);
      break;
    case 10:
    case 11: TakeSlot(record, record->kind, data); break;
    case 12: SetSlot(record, record->kind, 4); break;
    case 13:
      record->kind = data.word[0];
      record->module = DataModule(data, 64);
      record->item_slot = data.word[66];
      record->split_percent = data.word[67];
      record->alignment = data.word[68];
      record->value_a = data.word[69];
      SetSlot(record, record->item_slot, 0);
      break;
    case 14: TakeSlot(record, record->item_slot, data); break;
    case 15:
      TakeSlot(record, record->item_slot, data);
      record->label_shown = data.word[68];
      break;
    case 16: SetSlot(record, record->item_slot, 0); break;
    case 17: record->label_shown = 0; break;
    case 18:
      TakeSlot(record, record->item_slot, data);
      TakeIcon(record, data);
      break;
    case 19:
      record->level[1] = data.word[1];
      TakeIcon(record, data);
      break;
    case 20:
      CopyLevels(record, data);
      TakeIcon(record, data);
      break;
    case 26:
      record->background = static_cast<std::uint32_t>(data.word[0]);
      record->background_set = 1;
      break;
    case 27: record->dimmed = 1; break;
    default: break;
  }
  // The branches store levels as they come, and this brings them into 0 to 100: 130 becomes 100,
  // -5 becomes 0.
  ClampLevels(record);
}

// States without a group of their own, such as 17, 26 and 27, give 6, for which GaugeShownLevel
// returns 0.
int GaugeDrawingType(int state, int kind) {
  if ((state >= 0 && state <= 3) || state == 19) return 0;
  if (state >= 9 && state <= 12) return 3;
  if ((state >= 13 && state <= 16) || state == 18) return 4;
  if ((state >= 5 && state <= 8) || state == 20) {
    if (kind == 2 || kind == 3) return 2;
    if (kind == 5 || kind == 8) return 7;
    return 1;
  }
  return 6;
}

std::int32_t GaugeShownLevel(const InkGaugeRecord& record) {
  switch (GaugeDrawingType(record.state, record.kind)) {
    case 0: return record.level[1];
    // The lowest slot decides: kind 4 with levels 80, 30 and 60 in slots 2 to 4 shows 30.
    case 1: return SmallestOf(record, 2, record.kind);
    // Each kind has a partner three slots on: kind 2 compares slots 2 and 5, kind 3 slots 3 and 6.
    case 2: return std::min(Slot(record, record.kind), Slot(record, record.kind + 3));
    case 3: return Slot(record, record.kind);
    case 4: return Slot(record, record.item_slot);
    case 7: return SmallestOf(record, 2, 5);
    default: return 0;
  }
}

}  // namespace zel::drv
