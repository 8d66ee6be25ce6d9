#pragma once
// Colour settings of the toolkit's controls: text colours (enabled and
// disabled), background colour, mode and brush, each a system colour or a
// value set from the resource file; and the brush that knows whether its
// holder must delete it.
#include <string_view>

#include "platform/ui/classlib/gdi_wrappers.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {

using ui::BOOL;
using ui::FALSE;
using ui::TRUE;
using ui::COLORREF;

class AutoBrush : public ui::CBrush {
 public:
  AutoBrush() = default;
  // Deletes the brush only when owned.
  ~AutoBrush() override;
  BOOL owned = FALSE;
};

class ColorSetting {
 public:
  explicit ColorSetting(int index) : index_(index) {}
  // The set colour, else the system colour of the index.
  COLORREF Get() const;
  void Set(COLORREF color) {
    color_ = color;
    custom_ = TRUE;
  }
  void Reset(int index) {
    index_ = index;
    custom_ = FALSE;
  }
  int Index() const { return index_; }
  BOOL IsCustom() const { return custom_; }

 private:
  int index_;
  BOOL custom_ = FALSE;
  COLORREF color_ = 0;
};

class BrushSetting {
 public:
  explicit BrushSetting(int index) : index_(index) {}
  // A stock brush (NULL_BRUSH): index 0, set, not owned.
  explicit BrushSetting(ui::HBRUSH stock);
  BrushSetting(const BrushSetting&) = delete;
  BrushSetting& operator=(const BrushSetting&) = delete;
  // The brush when set, else the system colour brush of the index.
  ui::HBRUSH Get() const;
  // Attaches without ownership (the current brush is released first).
  void SetBrush(ui::HBRUSH brush);
  // A DIB pattern brush, owned; the setting stays clear when it cannot
  // be made.
  void SetPatternBrush(const void* packed_dib, std::size_t bytes, ui::UINT usage);
  // Clears the setting: an owned brush is deleted (null answered), one
  // not owned is detached and answered.
  ui::HBRUSH Release();
  void SetIndex(int index) { index_ = index; }
  int Index() const { return index_; }
  BOOL IsCustom() const { return custom_; }
  BOOL IsOwned() const { return brush_.owned; }

 private:
  int index_;
  BOOL custom_ = FALSE;
  AutoBrush brush_;
};

class CtrlColor {
 public:
  // With the NULL brush.
  CtrlColor(int text_index, int disabled_index, int back_index, int back_mode);
  // With the system colour brush of brush_index.
  CtrlColor(int text_index, int disabled_index, int back_index, int back_mode, int brush_index);
  virtual ~CtrlColor() = default;

  void Reset(int text_index, int disabled_index, int back_index, int back_mode);
  void Reset(int text_index, int disabled_index, int back_index, int back_mode, int brush_index);
  // The text colour of an enabled window, else the disabled one.
  COLORREF TextColorFor(ui::HWND window) const;
  // An owned 8 x 8 pattern brush of the colour.
  void SetBackColor(COLORREF color);
  // "RRGGBB,RRGGBB": text and disabled text colour; a single value is the
  // disabled colour and the text colour becomes black.
  void SetTextColors(std::u16string_view pair);
  // Answers a control-colour request: text colour, background colour and
  // mode set on the DC, the brush answered.
  ui::HBRUSH ApplyTo(ui::HDC dc, ui::HWND window) const;

  ColorSetting text_color;
  ColorSetting disabled_text_color;
  int back_mode;
  ColorSetting back_color;
  BrushSetting back_brush;
};

}  // namespace zel::uikit
