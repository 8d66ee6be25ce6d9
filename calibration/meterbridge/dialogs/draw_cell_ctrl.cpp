/*
 * Paints a grid of colour patches on a list view and keeps each patch's colours and status.
 * Initialize builds the colour transform and sizes the cell store from the control's rows and
 * columns, so those must be inserted before it. SetCellColor converts Lab values into stored
 * screen colours without painting; DrawCellAt and DrawItem then paint from the store through
 * PaintCell. The selection frame is drawn whole by PaintFrame, and piecewise by PaintFramePart
 * whenever a cell beneath it is repainted.
 */
#include "calibration/meterbridge/dialogs/draw_cell_ctrl.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/private_profile.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::meter {
namespace {

constexpr double kLabFactor = 256.0 / 257.0;
constexpr std::uint32_t kCellBackground = 0x00DCDCDC;  // RGB(220, 220, 220)
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr ui::UINT kNoOwnerZOrder = 0x0200;  // SWP_NOOWNERZORDER

// Rounds half up and clamps before the cast, since converting a double outside the range of the
// 16-bit type is undefined. Negative values become 0.
std::uint16_t RoundWord(double v) {
  double whole = std::floor(v);
  if (v - whole >= 0.5) whole += 1;
  return static_cast<std::uint16_t>(std::clamp(whole, 0.0, 65535.0));
}

// The brush is deleted after every fill; GDI objects that are not deleted pile up in the process.
void Fill(ui::HDC dc, const ui::RECT& r, std::uint32_t colour) {
  ui::HBRUSH brush = ui::CreateSolidBrush(colour);
  ui::FillRect(dc, &r, brush);
  ui::DeleteObject(brush);
}

// A 1-pixel outline, its right and bottom lines one pixel inside.
void Outline(ui::HDC dc, const ui::RECT& r, std::uint32_t colour) {
  // FillRect leaves out the right and bottom edges of its rectangle, so bottom - 1 to bottom is
  // exactly the last pixel row inside.
  Fill(dc, ui::RECT{r.left, r.top, r.right, r.top + 1}, colour);
  Fill(dc, ui::RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
  Fill(dc, ui::RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
  Fill(dc, ui::RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
}

}  // namespace

// L* = 100 gives 100 * 652.8 = 65280, times 256 / 257 = 65025.99, stored as 65026. A neutral a* or
// b* of 0 gives 128 * 256 = 32768, scaled to 32640.498 and stored as 32640. Only L* has an upper
// limit of its own; the rest relies on the clamp in RoundWord.
std::uint16_t EncodeLabWord(int channel, double value) {
  switch (channel) {
    case 0: return RoundWord(std::min(value, 100.0) * kLabFactor * 652.8);
    case 1:
    case 2: return RoundWord((value + 128.0) * kLabFactor * 256.0);
    default: return 0;
  }
}

std::uint8_t RgbChannel8(std::uint16_t word) {
  // 127 gives 0 and 128 gives 1. The cap is needed at the top: 65535 + 128 = 65663, which divides
  // to 256 and would wrap to 0 in eight bits.
  const unsigned q = (static_cast<unsigned>(word) + 128u) / 256u;
  return static_cast<std::uint8_t>(std::min(q, 255u));
}

std::uint32_t FadedColour(std::uint32_t rgb) {
  // Maps 0 to 128 and 255 to 204, so a faded channel stays within 128 to 204 and the mask cuts
  // nothing off.
  auto fade = [](std::uint32_t x) { return static_cast<std::uint32_t>(x * 0.3 + 128.0) & 0xFF; };
  return fade(rgb & 0xFF) | (fade((rgb >> 8) & 0xFF) << 8) | (fade((rgb >> 16) & 0xFF) << 16);
}

CDrawCellCtrl::~CDrawCellCtrl() = default;

int CDrawCellCtrl::Rows() const {
  return m_hWnd != nullptr ? static_cast<int>(ui::SendMessageW(m_hWnd, ui::LVM_GETITEMCOUNT, 0, 0)) : 0;
}

// A report list view keeps its columns in a separate header control, so the count is asked there.
// No window or no header counts as 0.
int CDrawCellCtrl::Columns() const {
  if (m_hWnd == nullptr) return 0;
  auto header = reinterpret_cast<ui::HWND>(ui::SendMessageW(m_hWnd, ui::LVM_GETHEADER, 0, 0));
  return header != nullptr ? static_cast<int>(ui::SendMessageW(header, ui::HDM_GETITEMCOUNT, 0, 0)) : 0;
}

int CDrawCellCtrl::Initialize(const std::u16string& display_profile) {
  if (!display_profile.empty()) {
    display_ = color::ColorProfile::Open(zel::PathFromU16(display_profile));
    if (!display_ || !display_->Valid()) return -4;
  }
  if (source_profile_.size() > 260) return -10;
  source_ = color::ColorProfile::Open(zel::PathFromU16(source_profile_));
  if (!source_ || !source_->Valid()) return -10;
  // An empty profile name on the first call leaves display_ null, which selects sRGB as the
  // target.
  transform_ = color::LabTransform::Create(source_.get(), display_.get(), color::kIntentRelativeColorimetric);
  if (!transform_) return -10;
  // The store is sized once. A later call rebuilds the transform but keeps the colours and
  // statuses already recorded.
  if (cells_.empty()) {
    try {
      cells_.assign(static_cast<std::size_t>(std::max(Rows(), 0)),
                    std::vector<DrawCell>(static_cast<std::size_t>(std::max(Columns(), 0))));
    } catch (const std::bad_alloc&) {
      return -9;
    }
  }
  return 0;
}

const DrawCell* CDrawCellCtrl::Cell(int row, int column) const {
  // Negative indices are rejected before the casts, which would turn them into huge sizes.
  // Painting and colouring both rely on the null result to ignore cells outside the grid.
  if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= cells_.size() ||
      static_cast<std::size_t>(column) >= cells_[static_cast<std::size_t>(row)].size())
    return nullptr;
  return &cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void CDrawCellCtrl::SetCellColor(int row, int column, double l, double a, double b, bool measured,
                                 std::int16_t status) {
  auto* cell = const_cast<DrawCell*>(Cell(row, column));
  if (cell == nullptr) return;
  // Without a transform, or when Translate fails, the old colour stays but the status is still
  // updated. The measured flag only picks which colour is stored; PaintCell chooses by status, so
  // a measured colour shows once the status is 0 or more.
  if (transform_) {
    const std::uint16_t lab[3] = {EncodeLabWord(0, l), EncodeLabWord(1, a), EncodeLabWord(2, b)};
    std::uint16_t rgb[3] = {};
    if (transform_->Translate(lab, rgb)) {
      // Red goes in the low byte, as GDI expects: channels 0x10, 0x20, 0x30 become 0x00302010.
      const std::uint32_t colour =
          RgbChannel8(rgb[0]) | (RgbChannel8(rgb[1]) << 8) | (static_cast<std::uint32_t>(RgbChannel8(rgb[2])) << 16);
      if (measured)
        cell->measured = status == kCellError ? kWhite : colour;
      else
        cell->expected = colour;
    }
  }
  cell->status = status;
}

ui::RECT CDrawCellCtrl::CellRect(int row, int column) const {
  ui::RECT list{};
  ui::GetClientRect(m_hWnd, &list);
  // The lower limit of 1 prevents a division by zero in an empty list. Whole-pixel division leaves
  // a remainder unused: 100 pixels over 7 rows give 14 each and 2 left at the bottom.
  const int rows = std::max(Rows(), 1), columns = std::max(Columns(), 1);
  const int h = (list.bottom - list.top) / rows, w = (list.right - list.left) / columns;
  return ui::RECT{list.left + column * w, list.top + row * h, list.left + (column + 1) * w, list.top + (row + 1) * h};
}

void CDrawCellCtrl::PaintCell(ui::HDC dc, int row, int column) {
  const DrawCell* cell = Cell(row, column);
  if (cell == nullptr || Columns() == 0) return;
  ui::RECT r = CellRect(row, column);
  Fill(dc, r, kCellBackground);
  r.left += border_;
  r.top += border_;
  r.right -= border_;
  r.bottom -= border_;
  if (r.right > r.left && r.bottom > r.top) {
    Fill(dc, r, cell->status >= 0 ? cell->measured : FadedColour(cell->expected));
    ui::HICON icon = cell->status == kCellError ? error_icon_ : cell->status == kCellWarning ? warning_icon_ : nullptr;
    if (icon != nullptr) {
      // In a 40 by 20 cell the border of 2 leaves 36 by 16, so the icon is 16 pixels wide and
      // starts 10 from the inner left edge. Smaller cells shrink it.
      const int size = std::min({16, static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top)});
      ui::DrawIconEx(dc, r.left + (r.right - r.left - size) / 2, r.top + (r.bottom - r.top - size) / 2, icon, size,
                     size, 0, nullptr, ui::DI_NORMAL);
    }
  }
  // The frame part comes last because the background fill above has just painted over the border
  // it lies on.
  PaintFramePart(dc, row, column);
}

void CDrawCellCtrl::PaintFramePart(ui::HDC dc, int row, int column) {
  // The frame's two pixels over this cell, so that it survives any order
  // of drawing.
  if (!show_selection_ || column != column_ || row < first_row_ || row > last_row_) return;
  const ui::RECT c = CellRect(row, column);
  // Every selected row draws both sides, but only the end rows draw a crossbar, so the pieces join
  // into one box around the range.
  Fill(dc, ui::RECT{c.left, c.top, c.left + 2, c.bottom}, 0);
  Fill(dc, ui::RECT{c.right - 2, c.top, c.right, c.bottom}, 0);
  if (row == first_row_) Fill(dc, ui::RECT{c.left, c.top, c.right, c.top + 2}, 0);
  if (row == last_row_) Fill(dc, ui::RECT{c.left, c.bottom - 2, c.right, c.bottom}, 0);
}

void CDrawCellCtrl::PaintFrame(ui::HDC dc) {
  if (!show_selection_ || Columns() == 0) return;
  ui::RECT list{};
  ui::GetClientRect(m_hWnd, &list);
  const int rows = std::max(Rows(), 1), columns = std::max(Columns(), 1);
  // Must divide exactly as CellRect does, or the frame would miss the pieces PaintFramePart draws.
  // For rows 2 to 4 at height 20 it runs from 40 to 40 + 3 * 20 = 100.
  const int h = (list.bottom - list.top) / rows, w = (list.right - list.left) / columns;
  ui::RECT f{list.left + column_ * w, list.top + first_row_ * h, 0, 0};
  f.right = f.left + w;
  f.bottom = f.top + (last_row_ - first_row_ + 1) * h;
  Outline(dc, f, 0);
  Outline(dc, ui::RECT{f.left + 1, f.top + 1, f.right - 1, f.bottom - 1}, 0);
}

void CDrawCellCtrl::DrawCellAt(int row, int column, std::int16_t status) {
  auto* cell = const_cast<DrawCell*>(Cell(row, column));
  if (cell == nullptr) return;
  // The status is stored even if no device context can be had, so a later repaint shows it.
  if (status != -2) cell->status = status;
  ui::HDC dc = ui::GetDC(m_hWnd);
  if (dc == nullptr) return;
  PaintCell(dc, row, column);
  ui::ReleaseDC(m_hWnd, dc);
}

void CDrawCellCtrl::SetSelection(int first_row, int last_row, int column) {
  const int old_first = first_row_, old_last = last_row_, old_column = column_;
  // The new range is stored before the old cells are repainted; otherwise PaintFramePart would
  // draw the old frame again. The new frame is not completed here: DrawSelectionFrame does that.
  first_row_ = first_row;
  last_row_ = last_row;
  column_ = column;
  if (!show_selection_ || cells_.empty() || m_hWnd == nullptr) return;
  ui::HDC dc = ui::GetDC(m_hWnd);
  if (dc == nullptr) return;
  for (int r = old_first; r <= old_last; ++r) PaintCell(dc, r, old_column);
  ui::ReleaseDC(m_hWnd, dc);
}

void CDrawCellCtrl::DrawSelectionFrame() {
  ui::HDC dc = ui::GetDC(m_hWnd);
  if (dc == nullptr) return;
  PaintFrame(dc);
  ui::ReleaseDC(m_hWnd, dc);
}

void CDrawCellCtrl::DrawItem(const ui::DRAWITEMSTRUCT* d) {
  if (d == nullptr || d->hDC == nullptr || cells_.empty()) return;
  // One item is a whole row. An itemID of 0xFFFFFFFF becomes -1, which Cell turns away.
  const int row = static_cast<int>(d->itemID);
  for (int c = 0; c < Columns(); ++c) PaintCell(d->hDC, row, c);
}

void CDrawCellCtrl::FontChanged() {
  ui::RECT r{};
  // The rectangle is in screen coordinates, but only its width and height are used; SWP_NOMOVE
  // makes the call ignore the position of 0, 0.
  GetWindowRect(&r);
  // The list view asks for the item height again.
  SetWindowPos(nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE | kNoOwnerZOrder);
}

}  // namespace zel::meter
