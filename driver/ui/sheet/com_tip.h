#pragma once
// Hover hints of one page or dialog: a tooltip control tells when the
// pointer rests on a control; the hint itself shows in a popup of the
// language module (template 16150) that the tip sizes, places beside the
// pointer within the monitor and paints with an information icon and one
// or more lines of text in the hint font. Texts come from the hint table
// by the window's template and the control's id.
#include <cstdint>

#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/window_types.h"

class CSheetSession;

// The hint string of a control of a template, 0 for none. Some depend on
// the settings or the windows of the session.
int HintStringId(int template_id, int control_id, CSheetSession* session);

class CComTip {
 public:
  static constexpr int kPopupTemplate = 16150, kSizeBitmap = 16151;
  static constexpr int kFontSizeString = 16152, kFontFaceString = 16153;

  CComTip(zel::ui::HWND dialog, int template_id, CSheetSession* session);
  ~CComTip();
  CComTip(const CComTip&) = delete;
  CComTip& operator=(const CComTip&) = delete;

  void Destroy();
  // The tooltip's questions and its show notification; text null: the
  // table's text.
  void OnNotify(zel::ui::NMHDR* header, const char16_t* text);
  void Hide();
  // A hint with that text beside an open drop-down list.
  void ShowHintForText(const char16_t* text, zel::ui::HWND list_box);

  // The popup's parts (read by its painting).
  zel::ui::HINSTANCE languageInstance = nullptr;
  zel::ui::HWND hwnd = nullptr;
  int templateId = 0;
  zel::ui::HWND tooltip = nullptr;
  int adding = 0;
  zel::ui::HWND popup = nullptr;
  int popupVisible = 0;
  int hintedControl = 0;
  zel::ui::RECT textRect{};
  int textFormat = 0;
  char16_t* text = nullptr;  // 256 characters
  int enabled = 1;
  CSheetSession* session = nullptr;

  zel::ui::HFONT CreateHintFont(zel::ui::HDC dc) const;

 private:
  void Tool(zel::ui::HWND child);
  // The popup's size for the tip's text; false for an empty text.
  bool Measure(zel::ui::SIZE* size);
  void ShowAt(int x, int y, const zel::ui::SIZE& size);
  void ShowHint(int string_id, const char16_t* given, zel::ui::HWND tooltip_window);
  zel::ui::RECT Bounds() const;
  void HideTooltipWindow(zel::ui::HWND tooltip_window) const;
  int InkHint(int control, char16_t* out80) const;
};
