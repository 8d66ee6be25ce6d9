#include "driver/support/draw_helpers.h"

#include <cstring>
#include <vector>

#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

void DrawMaskedBitmap(ui::HDC dest, const ui::RECT& to, ui::HDC source, const ui::RECT& from, ui::COLORREF key) {
  const int w = from.right - from.left, h = from.bottom - from.top;
  if (!dest || !source || w <= 0 || h <= 0) return;
  ui::HDC mask = ui::CreateCompatibleDC(dest), inverse = ui::CreateCompatibleDC(dest);
  ui::HDC work = ui::CreateCompatibleDC(dest), save = ui::CreateCompatibleDC(dest);
  ui::HBITMAP mask_bits = ui::CreateBitmap(w, h, 1, 1, nullptr), inverse_bits = ui::CreateBitmap(w, h, 1, 1, nullptr);
  ui::HBITMAP work_bits = ui::CreateCompatibleBitmap(dest, w, h), save_bits = ui::CreateCompatibleBitmap(dest, w, h);
  if (mask && inverse && work && save && mask_bits && inverse_bits && work_bits && save_bits) {
    ui::HGDIOBJ old_mask = ui::SelectObject(mask, mask_bits), old_inverse = ui::SelectObject(inverse, inverse_bits);
    ui::HGDIOBJ old_work = ui::SelectObject(work, work_bits), old_save = ui::SelectObject(save, save_bits);
    ui::BitBlt(save, 0, 0, w, h, source, from.left, from.top, ui::SRCCOPY);
    // The key colour's pixels become 1 in the mask.
    const ui::COLORREF old_back = ui::SetBkColor(source, key);
    ui::BitBlt(mask, 0, 0, w, h, source, from.left, from.top, ui::SRCCOPY);
    ui::SetBkColor(source, old_back);
    ui::BitBlt(inverse, 0, 0, w, h, mask, 0, 0, ui::NOTSRCCOPY);
    // Monochrome 1 stays white and 0 black on the way to colour.
    ui::SetBkColor(work, 0xFFFFFF);
    ui::SetTextColor(work, 0);
    ui::SetBkColor(source, 0xFFFFFF);
    ui::SetTextColor(source, 0);
    ui::BitBlt(work, 0, 0, w, h, dest, to.left, to.top, ui::SRCCOPY);
    ui::BitBlt(work, 0, 0, w, h, mask, 0, 0, ui::SRCAND);
    ui::BitBlt(source, from.left, from.top, w, h, inverse, 0, 0, ui::SRCAND);
    ui::BitBlt(work, 0, 0, w, h, source, from.left, from.top, ui::SRCPAINT);
    ui::BitBlt(dest, to.left, to.top, w, h, work, 0, 0, ui::SRCCOPY);
    ui::BitBlt(source, from.left, from.top, w, h, save, 0, 0, ui::SRCCOPY);
    ui::SetBkColor(source, old_back);
    ui::SelectObject(mask, old_mask);
    ui::SelectObject(inverse, old_inverse);
    ui::SelectObject(work, old_work);
    ui::SelectObject(save, old_save);
  }
  for (ui::HBITMAP b : {mask_bits, inverse_bits, work_bits, save_bits})
    if (b) ui::DeleteObject(b);
  for (ui::HDC d : {mask, inverse, work, save})
    if (d) ui::DeleteDC(d);
}

namespace {

bool SizeOf(ui::HBITMAP bitmap, int* width, int* height) {
  ui::BITMAP info;
  if (!bitmap || ui::GetObjectW(bitmap, sizeof info, &info) == 0) return false;
  *width = info.bmWidth;
  *height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  return *width > 0 && *height > 0;
}

}  // namespace

void DrawBitmapAt(ui::HDC dc, ui::HBITMAP bitmap, int x, int y, ui::COLORREF transparent) {
  int w = 0, h = 0;
  if (!dc || !SizeOf(bitmap, &w, &h)) return;
  ui::HDC source = ui::CreateCompatibleDC(dc);
  if (!source) return;
  ui::HGDIOBJ old = ui::SelectObject(source, bitmap);
  DrawMaskedBitmap(dc, ui::RECT{x, y, x + w, y + h}, source, ui::RECT{0, 0, w, h}, transparent);
  ui::SelectObject(source, old);
  ui::DeleteDC(source);
}

void DrawTintedBitmap(ui::HDC dc, ui::HBITMAP bitmap, int x, int y, int width, int height, ui::COLORREF key,
                      ui::COLORREF fill) {
  int w = 0, h = 0;
  if (!dc || !SizeOf(bitmap, &w, &h)) return;
  ui::HDC canvas = ui::CreateCompatibleDC(dc);
  ui::HBITMAP canvas_bits = ui::CreateCompatibleBitmap(dc, w, h);
  if (canvas && canvas_bits) {
    ui::HGDIOBJ old_bits = ui::SelectObject(canvas, canvas_bits);
    ui::HPEN pen = ui::CreatePen(ui::PS_SOLID, 1, fill);
    ui::HBRUSH brush = ui::CreateSolidBrush(fill);
    ui::HGDIOBJ old_pen = ui::SelectObject(canvas, pen), old_brush = ui::SelectObject(canvas, brush);
    ui::Rectangle(canvas, 0, 0, w, h);
    ui::SelectObject(canvas, old_pen);
    ui::SelectObject(canvas, old_brush);
    ui::DeleteObject(pen);
    ui::DeleteObject(brush);
    DrawBitmapAt(canvas, bitmap, 0, 0, key);
    ui::StretchBlt(dc, x, y, width, height, canvas, 0, 0, w, h, ui::SRCCOPY);
    ui::SelectObject(canvas, old_bits);
  }
  if (canvas_bits) ui::DeleteObject(canvas_bits);
  if (canvas) ui::DeleteDC(canvas);
}

void DrawDottedBottomLine(const ui::DRAWITEMSTRUCT* item, int on) {
  if (!item || !item->hDC || !on) return;
  ui::HPEN pen = ui::CreatePen(ui::PS_DOT, 1, 0);
  ui::HGDIOBJ old = ui::SelectObject(item->hDC, pen);
  const int y = item->rcItem.bottom - 1;
  ui::MoveToEx(item->hDC, 0, y, nullptr);
  ui::LineTo(item->hDC, item->rcItem.right, y);
  ui::SelectObject(item->hDC, old);
  ui::DeleteObject(pen);
}

void MeasureControlFontHeight(ui::HWND dialog, ui::MEASUREITEMSTRUCT* item) {
  if (!item) return;
  ui::HWND control = ui::GetDlgItem(dialog, static_cast<int>(item->CtlID));
  ui::HDC dc = ui::GetDC(control ? control : dialog);
  if (!dc) return;
  auto* font = reinterpret_cast<ui::HGDIOBJ>(control ? ui::SendMessageW(control, ui::WM_GETFONT, 0, 0) : 0);
  ui::HGDIOBJ old = ui::SelectObject(dc, font ? font : ui::GetStockObject(ui::SYSTEM_FONT));
  ui::TEXTMETRICW metrics{};
  if (ui::GetTextMetricsW(dc, &metrics)) item->itemHeight = static_cast<ui::UINT>(metrics.tmHeight);
  ui::SelectObject(dc, old);
  ui::ReleaseDC(control ? control : dialog, dc);
}

int GetTextWidth(ui::HDC dc, const char16_t* text, int capacity) {
  if (!dc || !text) return 0;
  int length = 0;
  while (length < capacity && text[length]) ++length;
  ui::SIZE size{};
  return ui::GetTextExtentPoint32W(dc, text, length, &size) ? size.cx : 0;
}

namespace {

constexpr std::uint32_t kInfoHeader = 40, kCoreHeader = 12, kBitFields = 3;

struct DibShape {
  std::uint32_t header = 0;
  int bits = 0;
  std::uint32_t colours = 0;
  std::uint32_t compression = 0;
};

DibShape ShapeOf(const void* packed) {
  DibShape s;
  std::memcpy(&s.header, packed, 4);
  if (s.header == kCoreHeader) {
    ui::BITMAPCOREHEADER core;
    std::memcpy(&core, packed, sizeof core);
    s.bits = core.bcBitCount;
    s.colours = s.bits <= 8 ? 1u << s.bits : 0;
  } else if (s.header >= kInfoHeader) {
    ui::BITMAPINFOHEADER info;
    std::memcpy(&info, packed, sizeof info);
    s.bits = info.biBitCount;
    s.compression = info.biCompression;
    s.colours = info.biClrUsed ? info.biClrUsed : s.bits == 1 ? 2 : s.bits == 4 ? 16 : s.bits == 8 ? 256 : 0;
  }
  return s;
}

}  // namespace

ui::HPALETTE CreateDibPalette(const void* packed_dib) {
  if (!packed_dib) return nullptr;
  const DibShape s = ShapeOf(packed_dib);
  if (s.header != kInfoHeader) return nullptr;
  std::vector<ui::PALETTEENTRY> entries;
  if (s.colours) {
    const auto* table = static_cast<const std::uint8_t*>(packed_dib) + s.header;
    for (std::uint32_t i = 0; i < s.colours && i < 256; ++i) {
      ui::PALETTEENTRY e;
      e.peBlue = table[i * 4];
      e.peGreen = table[i * 4 + 1];
      e.peRed = table[i * 4 + 2];
      entries.push_back(e);
    }
  } else if (s.bits >= 16) {
    for (int i = 0; i < 256; ++i) {
      ui::PALETTEENTRY e;
      e.peRed = static_cast<std::uint8_t>(32 * (i % 8));
      e.peGreen = static_cast<std::uint8_t>(32 * ((i / 8) % 8));
      e.peBlue = static_cast<std::uint8_t>(64 * (i / 64));
      entries.push_back(e);
    }
  } else {
    return nullptr;
  }
  return ui::CreatePalette(0x300, entries.data(), static_cast<std::uint16_t>(entries.size()));
}

const std::uint8_t* GetDibBits(const void* packed_dib) {
  if (!packed_dib) return nullptr;
  const DibShape s = ShapeOf(packed_dib);
  const auto* base = static_cast<const std::uint8_t*>(packed_dib) + s.header;
  if ((s.bits == 16 || s.bits == 32) && s.compression == kBitFields) return base + 12;
  const std::uint32_t entry = s.header == kCoreHeader ? 3 : 4;
  return base + s.colours * entry;
}
