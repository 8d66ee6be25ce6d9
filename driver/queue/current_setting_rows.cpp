// The queue's current-settings list: the rows of the settings item table in
// their order, a label (the headings between "<" and ">") and the value's
// text on each line; rows whose value function hides them take no line.
#include <string>

#include "driver/settings/data.h"
#include "driver/support/nv_res.h"
#include "driver/ui/draw/setting_painter.h"
#include "driver/ui/sheet/sheet_session.h"
#include "driver/ui/texts/item_texts.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

constexpr int kColon = 2971;
constexpr ui::COLORREF kHeaderBlue = 0x00FF0000;
constexpr std::uint32_t kChars = 260;
constexpr std::int32_t kFirstHeading = 1000;

int Width(ui::HDC dc, const std::u16string& s) {
  ui::SIZE size;
  if (s.empty() || !ui::GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size)) return 0;
  return size.cx;
}

}  // namespace

void CSettingPainter::DrawItemTable(int control_id) {
  if (!session || !settings || !resources || !hwnd) return;
  PaintListControl(control_id, [&](ui::HDC dc, const ui::RECT& area, int h) {
    ItemTextContext context{resources, settings};
    char16_t colon[16] = {};
    resources->LoadLanguageString(kColon, colon, 16);
    int row = 1;
    for (const SettingItemRow& item : kSettingItems) {
      char16_t label[kChars] = {}, value[kChars] = {};
      if (!GetItemLabel(&context, item.item, label, kChars, nullptr)) continue;
      const bool heading = item.item >= kFirstHeading;
      if (!heading && !GetItemValueText(&context, item.item, -1, value, kChars)) continue;
      const int top = RowTop(area, row, h);
      ui::HFONT bold = CreateListFont(dc, 700);
      ui::HGDIOBJ old = bold ? ui::SelectObject(dc, bold) : nullptr;
      const ui::COLORREF previous = heading ? ui::SetTextColor(dc, kHeaderBlue) : 0;
      const std::u16string text = heading ? std::u16string(label) : std::u16string(label) + colon;
      ui::RECT r{area.left + (heading ? 5 : 10), top, area.right - 1, top + h};
      ui::DrawTextW(dc, text.c_str(), -1, &r, ui::DT_SINGLELINE | ui::DT_NOPREFIX);
      const int left = r.left + Width(dc, text) + 10;
      if (heading) ui::SetTextColor(dc, previous);
      if (old) ui::SelectObject(dc, old);
      if (bold) ui::DeleteObject(bold);
      if (!heading) DrawValue(dc, area, row, left, value, h);
      ++row;
    }
  });
}
