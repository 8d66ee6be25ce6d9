#include "maintenance/uikit/ctrl_color.h"

#include <cstdint>
#include <cstring>

#include "maintenance/uikit/resource_values.h"

namespace zel::uikit {

AutoBrush::~AutoBrush() {
  if (!owned) Detach();
}

COLORREF ColorSetting::Get() const { return custom_ ? color_ : ui::GetSysColor(index_); }

BrushSetting::BrushSetting(ui::HBRUSH stock) : index_(0) {
  if (stock != nullptr) {
    brush_.Attach(stock);
    custom_ = TRUE;
  }
}

ui::HBRUSH BrushSetting::Get() const {
  return custom_ ? static_cast<ui::HBRUSH>(brush_) : ui::GetSysColorBrush(index_);
}

void BrushSetting::SetBrush(ui::HBRUSH brush) {
  Release();
  if (brush != nullptr && brush_.Attach(brush)) custom_ = TRUE;
}

void BrushSetting::SetPatternBrush(const void* packed_dib, std::size_t bytes, ui::UINT usage) {
  Release();
  ui::HBRUSH made = ui::CreateDIBPatternBrushPt(packed_dib, bytes, usage);
  if (made == nullptr) return;
  brush_.Attach(made);
  brush_.owned = TRUE;
  custom_ = TRUE;
}

ui::HBRUSH BrushSetting::Release() {
  custom_ = FALSE;
  if (brush_.m_hObject == nullptr) return nullptr;
  if (brush_.owned) {
    brush_.DeleteObject();
    brush_.owned = FALSE;
    return nullptr;
  }
  return ui::AsBrush(brush_.Detach());
}

CtrlColor::CtrlColor(int text_index, int disabled_index, int back_index, int back_mode)
    : text_color(text_index), disabled_text_color(disabled_index), back_mode(back_mode), back_color(back_index),
      back_brush(ui::AsBrush(ui::GetStockObject(ui::NULL_BRUSH))) {}

CtrlColor::CtrlColor(int text_index, int disabled_index, int back_index, int back_mode, int brush_index)
    : text_color(text_index), disabled_text_color(disabled_index), back_mode(back_mode), back_color(back_index),
      back_brush(brush_index) {}

void CtrlColor::Reset(int text_index, int disabled_index, int back_index, int mode) {
  text_color.Reset(text_index);
  disabled_text_color.Reset(disabled_index);
  back_color.Reset(back_index);
  back_mode = mode;
  back_brush.Release();
  back_brush.SetIndex(0);
  back_brush.SetBrush(ui::AsBrush(ui::GetStockObject(ui::NULL_BRUSH)));
}

void CtrlColor::Reset(int text_index, int disabled_index, int back_index, int mode, int brush_index) {
  text_color.Reset(text_index);
  disabled_text_color.Reset(disabled_index);
  back_color.Reset(back_index);
  back_mode = mode;
  back_brush.Release();
  back_brush.SetIndex(brush_index);
}

COLORREF CtrlColor::TextColorFor(ui::HWND window) const {
  return ui::IsWindowEnabled(window) ? text_color.Get() : disabled_text_color.Get();
}

void CtrlColor::SetBackColor(COLORREF color) {
  back_brush.Release();
  constexpr int kSide = 8;
  std::uint8_t packed[sizeof(ui::BITMAPINFOHEADER) + kSide * kSide * 3] = {};
  ui::BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = kSide;
  h.biHeight = kSide;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = ui::BI_RGB;
  std::memcpy(packed, &h, sizeof h);
  for (int i = 0; i < kSide * kSide; ++i) {
    std::uint8_t* p = packed + sizeof h + 3 * i;
    p[0] = static_cast<std::uint8_t>(ui::GetBValue(color));
    p[1] = static_cast<std::uint8_t>(ui::GetGValue(color));
    p[2] = static_cast<std::uint8_t>(ui::GetRValue(color));
  }
  back_brush.SetPatternBrush(packed, sizeof packed, ui::DIB_RGB_COLORS);
}

void CtrlColor::SetTextColors(std::u16string_view pair) {
  const std::size_t comma = pair.find(u',');
  if (comma == std::u16string_view::npos) {
    text_color.Set(0);
    disabled_text_color.Set(ParseColor(pair));
    return;
  }
  text_color.Set(ParseColor(pair.substr(0, comma)));
  disabled_text_color.Set(ParseColor(pair.substr(comma + 1)));
}

ui::HBRUSH CtrlColor::ApplyTo(ui::HDC dc, ui::HWND window) const {
  ui::SetTextColor(dc, TextColorFor(window));
  ui::SetBkColor(dc, back_color.Get());
  ui::SetBkMode(dc, back_mode);
  return back_brush.Get();
}

}  // namespace zel::uikit
