#pragma once
// The painter of the current-settings list: three groups of labelled
// values drawn off screen into a control, and the texts of the settings as
// the list and the dialogs show them.
#include <cstdint>
#include <string>

#include "driver/ui/sheet/com_group.h"

class CData;

class CSettingPainter : public CComGroup {
 public:
  CSettingPainter(zel::ui::HWND window, CSheetSession* session);

  // The string id of a quality mode record's name: 1400 plus the first or
  // second name of its quality name record, by its variant kind and the
  // quality variant option (bit 4 of byte 428).
  static int GetQualityNameId(CData* settings, std::uint16_t quality_mode);

  // Draws the whole list into the client area of the control.
  void DrawSettingList(int control_id);
  // List font of the language module's size and face; the caller deletes it.
  zel::ui::HFONT CreateListFont(zel::ui::HDC dc, int weight) const;
  // Side of the list's illustration box (0 without a feed picture).
  int GetFeedImageSide(zel::ui::HDC dc, const zel::ui::RECT& area) const;

  std::int16_t rowOffset = 0;

 private:
  int RowTop(const zel::ui::RECT& area, int row, int height) const;
  int DrawLabel(zel::ui::HDC dc, const zel::ui::RECT& area, int row, int string_id, int height);
  void DrawValue(zel::ui::HDC dc, const zel::ui::RECT& area, int row, int left, const std::u16string& text,
                 int height);
  void DrawHeader(zel::ui::HDC dc, const zel::ui::RECT& area, int row, int string_id, int height);
  void DrawRow(zel::ui::HDC dc, const zel::ui::RECT& area, int row, int label_id, const std::u16string& value,
               int height);
  void DrawArrow(zel::ui::HDC dc, const zel::ui::RECT& area, int row, int height);
  std::u16string Text(int id) const;
  std::u16string ItemValue(int item) const;
  std::u16string BorderlessValue(bool* applies) const;
  std::u16string LayoutValue() const;
  std::u16string CorrectionValue(int* label) const;
  std::u16string SmoothingValue() const;
  std::u16string GlossValue() const;
};
