#pragma once
// The patch grid of the measuring dialogs: one cell a patch, rows along a
// strip and columns strip by strip, on an owner-drawn report list view. A
// cell shows its expected colour faded until it is measured, then its
// measured colour with a warning or error icon; a 2-pixel frame marks what
// is to be measured next. Used on the dialog's thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/color/color_transform.h"
#include "platform/ui/classlib/control_classes.h"

namespace zel::meter {

enum : std::int16_t { kCellNotMeasured = -1, kCellGood = 0, kCellWarning = 1, kCellError = 2 };

struct DrawCell {
  std::uint32_t expected = 0;  // 0x00BBGGRR
  std::uint32_t measured = 0;
  std::uint16_t unused = 0;
  std::int16_t status = kCellNotMeasured;
};

// The 16-bit Lab word of channel 0 (L*), 1 (a*) or 2 (b*) as the grid hands
// it to the colour transform: L* clamped to 100, each value scaled by
// 256 / 257 and rounded half up; 0 for another channel.
std::uint16_t EncodeLabWord(int channel, double value);
// A 16-bit output channel as 8 bits: w / 256 rounded half up, at most 255.
std::uint8_t RgbChannel8(std::uint16_t word);
// An unmeasured cell's colour: each channel x as x * 0.3 + 128.
std::uint32_t FadedColour(std::uint32_t rgb);

class CDrawCellCtrl : public ui::CListCtrl {
 public:
  CDrawCellCtrl() = default;
  ~CDrawCellCtrl() override;

  // After the dialog inserted the columns and items: 0, -4 when the display
  // profile cannot be opened, -10 when the transform cannot be built, -9
  // without memory. display_profile empty: sRGB.
  int Initialize(const std::u16string& display_profile);
  void SetSourceProfile(const std::u16string& path) { source_profile_ = path; }
  void SetIcons(ui::HICON error, ui::HICON warning) {
    error_icon_ = error;
    warning_icon_ = warning;
  }
  void SetCellSize(int column_width, int row_height) {
    column_width_ = column_width;
    row_height_ = row_height;
  }
  int RowHeight() const { return row_height_; }

  void SetCellColor(int row, int column, double l, double a, double b, bool measured, std::int16_t status);
  // status -2 keeps the stored one.
  void DrawCellAt(int row, int column, std::int16_t status = -2);
  void DrawSelectionFrame();
  void DrawItem(const ui::DRAWITEMSTRUCT* d);
  // The list view took a new font: it measures its items again.
  void FontChanged();

  // The cells under the old frame are drawn again.
  void SetSelection(int first_row, int last_row, int column);
  void ShowSelection(bool show) { show_selection_ = show; }
  int SelectedColumn() const { return column_; }

  int Rows() const;
  int Columns() const;
  const DrawCell* Cell(int row, int column) const;
  bool Ready() const { return !cells_.empty(); }

 private:
  void PaintCell(ui::HDC dc, int row, int column);
  void PaintFramePart(ui::HDC dc, int row, int column);
  void PaintFrame(ui::HDC dc);
  ui::RECT CellRect(int row, int column) const;

  int border_ = 2;
  int last_row_ = 0, first_row_ = 0, column_ = 0;
  bool show_selection_ = false;
  int column_width_ = 0, row_height_ = 0;
  ui::HICON error_icon_ = nullptr, warning_icon_ = nullptr;
  std::u16string source_profile_;
  std::unique_ptr<color::ColorProfile> display_;
  std::unique_ptr<color::ColorProfile> source_;
  std::unique_ptr<color::LabTransform> transform_;
  std::vector<std::vector<DrawCell>> cells_;
};

}  // namespace zel::meter
