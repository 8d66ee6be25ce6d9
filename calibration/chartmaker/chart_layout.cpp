/*
 * Turns gradation rows, settings and an identification into the list of items the renderer draws.
 * ComposeCalibrationPage drives the other functions, each of which appends to the caller's list,
 * and the order of appending is the order of drawing. The first non-zero code ends the composition
 * and leaves the items added so far in the list. Items own copies of their colours and texts, so
 * the sources need not outlive the call.
 */
#include "calibration/chartmaker/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace zel::chart {
namespace {

constexpr int kNoMemory = -2;
constexpr int kBad = -3;
constexpr int kBadSettings = -8;

// Text sizes in points a settings file may ask for. The installed charts
// draw 10 and 16 points into boxes 56 and 30 points high, the tests' charts
// 2 to 12 points; 72 points (an inch) is taller than any chart's text box,
// and larger glyphs only add drawing time.
constexpr int32_t kMaxTextPoints = 72;

// Takes count numbers from values. The non-zero supplied_count marks the colour as given; the
// renderer refuses a filled rectangle that has none.
std::unique_ptr<CInfoRect> FilledRect(int32_t unit, double x, double y, double w, double h, uint16_t count,
                                      const int32_t* values) {
  auto r = std::make_unique<CInfoRect>();
  r->unit = static_cast<uint16_t>(unit);
  r->x = x;
  r->y = y;
  r->width = w;
  r->height = h;
  r->filled = 1;
  r->value_count = count;
  r->supplied_count = count;
  r->values.assign(values, values + count);
  return r;
}

}  // namespace

ChartSettings::ChartSettings(const CTiffSettings& s)
    : chart(s.Chart()), patch(s.Patch()), id_patch(s.IDPatch()), text(s.Text()), id_text(s.IDText()) {
  for (int i = 0; i < CTiffSettings::kSectionCount; ++i)
    complete[i] = s.Complete(static_cast<CTiffSettings::Section>(i));
  // Both lists take a block even when empty: every copy holds as many
  // blocks as any other, and one that replaces another frees as many as it
  // takes.
  duty.reserve(std::max<size_t>(s.Duty().size(), 1));
  duty.assign(s.Duty().begin(), s.Duty().end());
  frames.reserve(std::max<size_t>(s.Frames().size(), 1));
  frames.assign(s.Frames().begin(), s.Frames().end());
}

// Walks the grid cell by cell, holding the position as one index of row x NumX + column. With NumX
// 10, cell 19 is column 9 of row 1; a step to the right along the row leaves the grid, so the walk
// goes on at column 0 of row 2, index 20.
int AddGridPatches(const int32_t* const* values, const TiffChartGrid& grid, const TiffPatchPlacement& placement,
                   uint16_t value_count, int n, bool bars, ItemList& items) {
  try {
    const int step_x = placement.OrderX == 1 ? -1 : 1;
    const int step_y = placement.OrderY == 1 ? -1 : 1;
    const bool row_first = placement.Direction != 0;
    const int64_t nx = grid.NumX, ny = grid.NumY;
    // Has to come before the loop, which divides by nx.
    if (nx < 1 || ny < 1) return kBadSettings;
    int64_t index = placement.Offset;
    static const int32_t kTopBar[4] = {0, 0, 0, 0};
    static const int32_t kBottomBar[4] = {0, 0, 0, 255};
    for (int k = 0; k < n; ++k) {
      // Cells before the first hold negative column and row numbers here.
      int64_t column = index % nx, row = index / nx;
      const double x = double(column) * grid.Width + grid.PosX;
      const double y = double(row) * grid.Height + grid.PosY;
      // A cell before the first is accepted as long as it still lies on the page. With PosX 100
      // and Width 50, column -1 gives x = 50, while column -3 gives -50 and is refused.
      if (x < 0 || y < 0) return kBadSettings;
      items.push_back(FilledRect(grid.Unit, x, y, grid.Width, grid.Height, value_count, values[k]));
      if (bars) {
        // Bars are 7 grid units high and are added after their patch, so they cover its edges. A
        // patch at y = 100 with Height 40 gets its lower bar at 133.
        const double bottom = y + grid.Height - 7;
        if (bottom < 0) return kBadSettings;
        items.push_back(FilledRect(grid.Unit, x, y, grid.Width, 7, 4, kTopBar));
        items.push_back(FilledRect(grid.Unit, x, bottom, grid.Width, 7, 4, kBottomBar));
      }
      if (row_first) {
        column += step_x;
        if (column < 0) {
          column = nx - 1;
          row += step_y;
        } else if (column >= nx) {
          column = 0;
          row += step_y;
        }
      } else {
        row += step_y;
        if (row < 0) {
          row = ny - 1;
          column += step_x;
        } else if (row >= ny) {
          row = 0;
          column += step_x;
        }
      }
      index = row * nx + column;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

// Makes an outline, which the renderer draws with the given thickness. For a complementary frame
// the values stay 0 and the renderer fills them in; otherwise the file gives the first four
// numbers and further inks stay 0.
int AddFrame(const TiffFrame& frame, int32_t unit, uint16_t value_count, ItemList& items) {
  try {
    auto r = std::make_unique<CInfoRect>();
    r->unit = static_cast<uint16_t>(unit);
    r->x = frame.PosX;
    r->y = frame.PosY;
    r->width = frame.Width;
    r->height = frame.Height;
    r->filled = 0;
    r->thickness = frame.Size;
    r->value_count = value_count;
    r->values.assign(value_count, 0);
    if (frame.Complementary) {
      r->supplied_count = 0;
    } else {
      r->supplied_count = value_count;
      for (int i = 0; i < 4 && i < value_count; ++i)
        r->values[i] = std::isfinite(frame.Color[i]) && std::abs(frame.Color[i]) < 2147483647.0
                           ? static_cast<int32_t>(frame.Color[i])
                           : 0;
    }
    items.push_back(std::move(r));
    return 0;
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

int AddText(const char16_t* text, const TiffTextBox* box, int32_t unit, uint16_t value_count, ItemList& items) {
  if (text == nullptr || box == nullptr) return kBad;
  // The range is checked before the cast to 16 bits below, which would turn a size of 65546 into
  // 10.
  if (box->Size < 0 || box->Size > kMaxTextPoints) return kBadSettings;
  try {
    auto t = std::make_unique<CInfoText>();
    t->unit = static_cast<uint16_t>(unit);
    t->x = box->PosX;
    t->y = box->PosY;
    t->width = box->Width;
    t->height = box->Height;
    t->size = static_cast<uint16_t>(box->Size);
    t->alignment = static_cast<uint16_t>(box->Arrange);
    t->rotation = static_cast<uint16_t>(box->Rotate);
    t->value_count = value_count;
    t->text = text;
    items.push_back(std::move(t));
    return 0;
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

// rows must hold at least patch_count pointers, each to ink_count numbers or more.
int ComposeCalibrationPage(const NCBChartRequest& request, const int32_t* const* rows, const ChartSettings& settings,
                           const ChartIdentification& id, uint16_t ink_count, int patch_count, ItemList& items) {
  try {
    const std::u16string device(request.ChartInfo.DeviceName,
                                std::char_traits<char16_t>::length(request.ChartInfo.DeviceName) > 63
                                    ? 64
                                    : std::char_traits<char16_t>::length(request.ChartInfo.DeviceName));
    // The names must match exactly. The choice applies to the gradation patches and the
    // identification patches alike.
    const bool bars = device == u"i1" || device == u"i1(UV Cut)" || device == u"i1Pro2";
    const TiffChartGrid& grid = settings.chart;
    int code = AddGridPatches(rows, grid, settings.patch, ink_count, patch_count, bars, items);
    if (code != 0) return code;
    int32_t table[kIdPatches][16];
    code = IdentificationColours(id, settings.duty, table);
    if (code != 0) return code;
    const int32_t* id_rows[kIdPatches];
    for (int i = 0; i < kIdPatches; ++i) id_rows[i] = table[i];
    // Identification patches carry four numbers whatever the ink count. The local table may end
    // with this function because each rectangle copies its row.
    code = AddGridPatches(id_rows, grid, settings.id_patch, 4, kIdPatches, bars, items);
    if (code != 0) return code;
    // Frames have to follow the patches: a complementary frame takes its colour from the pixel
    // found at its corner when it is drawn.
    for (const TiffFrame& f : settings.frames) {
      code = AddFrame(f, grid.Unit, ink_count, items);
      if (code != 0) return code;
    }
    const std::u16string title = ChartTitle(request.ChartInfo.ChartKind, id);
    code = AddText(title.c_str(), &settings.id_text, grid.Unit, ink_count, items);
    if (code != 0) return code;
    return AddText(request.InfoText, &settings.text, grid.Unit, ink_count, items);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

}  // namespace zel::chart
