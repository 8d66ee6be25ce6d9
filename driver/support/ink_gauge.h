#pragma once
// The ink gauge records: one per gauge that the ink meter shows, changed by
// state commands as the printer status arrives. Drawing reads the record's
// state, kind and levels through the drawing type and the shown level.
#include <cstdint>

#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/gdi_types.h"
#include "platform/ui/window/window_types.h"

namespace zel::drv {

inline constexpr int kGaugeSlots = 14;
inline constexpr std::uint32_t kGaugeDefaultBackground = 0x808000;

// 228 32-bit words per gauge.
struct InkGaugeRecord {
  std::int32_t kind;                    // ink slot 1-14, or colour layout 2-8
  std::int32_t level[kGaugeSlots + 1];  // slots 1-14 (0 unused), percent
  std::int32_t state;                   // the last state command
  std::int32_t active;
  zel::ui::RECT client;
  zel::ui::HINSTANCE module;  // the status icons' module
  char16_t font_face[32];
  std::int32_t font_size;  // points
  std::int32_t item_slot;
  std::int32_t split_percent;
  std::int32_t icon_id, icon_size, label_top, icon_top, layout_variant, second_height, level_line;
  std::int32_t label_shown;
  std::int32_t value_a;
  std::int32_t alignment;
  std::int32_t icon_variant, icon_shown;
  zel::ui::HPALETTE palette;  // owned by the ink meter
  std::uint32_t background;   // COLORREF
  std::int32_t background_set;
  std::int32_t dimmed;
  std::int32_t reserved[167];
};
static_assert(sizeof(InkGaugeRecord) == 228 * 4);

// The data of a state command: word 0 the kind (state 26: the colour);
// states 0, 5 and 9 the module in words 2-3; other states the levels in
// words 1-14, the module in words 64-65 (state 13), item slot 66, split
// percent 67, word 68 alignment / label shown / icon shown, word 69 value
// A / icon variant.
struct InkGaugeData {
  std::int32_t word[72];
};

void SetGaugeDataModule(InkGaugeData* data, int first_word, zel::ui::HINSTANCE module);

// Clears the record, takes the control's client rectangle.
void InitGauge(const zel::ui::RECT& client, InkGaugeRecord* record);
// Stores the state, makes the gauge active and applies the command; the
// levels end within 0..100.
void SetGaugeState(InkGaugeRecord* record, int state, const InkGaugeData& data);
// 0 plain, 1 multi-colour, 2 pair, 3 by kind, 4 split, 7 four-colour, 6
// nothing drawn.
int GaugeDrawingType(int state, int kind);
// The level the gauge shows for its drawing type.
std::int32_t GaugeShownLevel(const InkGaugeRecord& record);

}  // namespace zel::drv

namespace zel::drv {

// Paints the gauge into the control's device context: a box in three
// dimensions filled from the bottom to its level in the ink's colour, on
// the record's background (transparent when none was set).
void PaintGauge(zel::ui::HDC dc, InkGaugeRecord* record);
// The record's 64-grey palette (entry n: grey 255 n / 64).
void CreateGrayPalette(InkGaugeRecord* record);

}  // namespace zel::drv
