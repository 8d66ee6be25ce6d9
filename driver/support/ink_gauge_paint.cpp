/*
 * Paints one gauge record into an off-screen bitmap the size of its client rectangle, then copies
 * the result pixel by pixel to the control's context. The record's state and kind give the drawing
 * type, and the shown level becomes a row that parts the empty body above from the ink below. The
 * body is one box or a row of segments, and the status icon goes over it. Painting also writes to
 * the record: the level line and the icon's id, size and top.
 */
#include <algorithm>
#include <vector>

#include "driver/support/ink_gauge.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/resources/resources.h"

namespace zel::drv {

namespace ui = zel::ui;

namespace {

// A COLORREF holds blue in the high byte and red in the low one, so 0xFFFF00 is cyan and 0x00FFFF
// is yellow.
constexpr ui::COLORREF kBlack = 0x000000, kWhite = 0xFFFFFF, kLightGrey = 0xC0C0C0;

// COLORREF of a single-ink gauge by kind.
ui::COLORREF InkColour(int kind) {
  // Indexed by kind, so the order is fixed; kinds outside 0 to 14 are drawn black.
  static constexpr ui::COLORREF kColours[] = {kBlack,   kBlack,   0xFFFF00, 0xFF00FF, 0x00FFFF,
                                              0xFFFF80, 0xFF80FF, 0x008080, 0x808080, 0x5000FF,
                                              0xFF0050, 0xC0C0C0, 0xC4C4C4, 0x0096FF, 0xFFC878};
  return kind >= 0 && kind < static_cast<int>(std::size(kColours)) ? kColours[kind] : kBlack;
}

// A kind without a row leaves percent 0 and colours empty, while count may still be above 0.
struct Segments {
  int count = 0;
  int percent = 0;
  std::vector<ui::COLORREF> colours;
};

// Segment share (percent) and colours of a multi-colour gauge by kind.
struct SegmentRow {
  // Shares are whole percents and may add up to more than 100: three times 34 and six times 17
  // both give 102. PaintGauge trims the last segment for these.
  int kind, percent;
  std::vector<ui::COLORREF> colours;
};
const std::vector<SegmentRow>& SegmentRows() {
  static const std::vector<SegmentRow> rows = {
      {2, 50, {0xFFFF00, 0xFFFF80}},
      {3, 50, {0xFF00FF, 0xFF80FF}},
      {4, 34, {0xFFFF00, 0xFF00FF, 0x00FFFF}},
      {5, 25, {0xFFFF00, 0x00FFFF, kBlack, 0xFF00FF}},
      {6, 20, {0xFFFF00, 0xFFFF80, 0xFF00FF, 0xFF80FF, 0x00FFFF}},
      {7, 17, {0xFFFF00, 0xFFFF80, 0xFF00FF, 0xFF80FF, 0x008080, 0x00FFFF}},
      {8, 25, {kBlack, 0xFF00FF, 0xFFFF00, 0x00FFFF}},
  };
  return rows;
}

// The type decides the count before the kind does: type 2 has two segments, type 7 four, and other
// types one fewer than the kind, so kind 6 gives 5.
Segments SegmentsOf(int kind, int type) {
  Segments s;
  s.count = type == 2 ? 2 : type == 7 ? 4 : kind - 1;
  for (const SegmentRow& row : SegmentRows())
    if (row.kind == kind) {
      s.percent = row.percent;
      s.colours = row.colours;
    }
  // Kind 0 would give -1 here; with 0 the caller's loop draws nothing.
  if (s.count < 0) s.count = 0;
  return s;
}

// Rectangle leaves out the right column and bottom row, so callers pass one more than the last
// pixel they want. An empty or reversed box draws nothing, which PaintGauge relies on at level 0.
void Box(ui::HDC dc, int l, int t, int r, int b, ui::COLORREF pen_colour, ui::COLORREF fill) {
  if (r <= l || b <= t) return;
  ui::HPEN pen = ui::CreatePen(0, 1, pen_colour);
  ui::HBRUSH brush = ui::CreateSolidBrush(fill);
  ui::HGDIOBJ old_pen = ui::SelectObject(dc, pen);
  ui::HGDIOBJ old_brush = ui::SelectObject(dc, brush);
  ui::Rectangle(dc, l, t, r, b);
  // The old objects go back first, because GDI objects must not be deleted while selected into a
  // context.
  ui::SelectObject(dc, old_pen);
  ui::SelectObject(dc, old_brush);
  ui::DeleteObject(pen);
  ui::DeleteObject(brush);
}

// Polygon joins the last point to the first, so the corners are given once.
void Shape(ui::HDC dc, const ui::POINT* points, int count, ui::COLORREF pen_colour, ui::COLORREF fill) {
  ui::HPEN pen = ui::CreatePen(0, 1, pen_colour);
  ui::HBRUSH brush = ui::CreateSolidBrush(fill);
  ui::HGDIOBJ old_pen = ui::SelectObject(dc, pen);
  ui::HGDIOBJ old_brush = ui::SelectObject(dc, brush);
  ui::Polygon(dc, points, count);
  ui::SelectObject(dc, old_pen);
  ui::SelectObject(dc, old_brush);
  ui::DeleteObject(pen);
  ui::DeleteObject(brush);
}

void Line(ui::HDC dc, int x0, int y0, int x1, int y1, ui::COLORREF colour) {
  ui::HPEN pen = ui::CreatePen(0, 1, colour);
  ui::HGDIOBJ old = ui::SelectObject(dc, pen);
  ui::MoveToEx(dc, x0, y0, nullptr);
  // LineTo stops before its end point, so the pixel at x1, y1 stays as it was.
  ui::LineTo(dc, x1, y1);
  ui::SelectObject(dc, old);
  ui::DeleteObject(pen);
}

// States in which an active gauge keeps a strip of ink even at level 0. States 0, 5, 9 and 13 are
// left out, as are 18 to 20.
bool KeepsBand(int state) {
  return (state >= 1 && state <= 3) || (state >= 6 && state <= 8) || (state >= 10 && state <= 12) ||
         (state >= 14 && state <= 16);
}

// The status icon of the states that carry one, at the body's right edge:
// the largest of the family's four sizes that fits, drawn through its mask
// (white where the mask is black, then the icon ANDed in).
void DrawStatusIcon(ui::HDC mem, InkGaugeRecord* rec, int w, int h) {
  const int s = rec->state;
  int family = 0;
  if (s == 2 || s == 7 || s == 11 || s == 15) family = 15000;
  if (s == 3 || s == 8 || s == 12 || s == 16) family = 15001;
  // States 18 to 20 carry an icon only on request, and the variant picks the family.
  if (s >= 18 && s <= 20 && rec->icon_shown) family = rec->icon_variant ? 15001 : 15000;
  if (!rec->active || !family || !rec->module) return;
  // The same depth as in PaintGauge; the two must agree, or the icon leaves the body's right edge.
  // For a 100 by 200 control it is 15, which puts right at 83, or at 58 for a narrow body.
  const int a = std::min(h / 10 + 1, w / 7 + 1);
  const bool narrow = (s >= 0 && s <= 3) || s == 19;
  const int right = (narrow ? w - w / 4 : w) - 2 - a;
  const int top = 3 * a / 2 + 2, room_bottom = h - 2;
  for (int k = 0; k < 4; ++k) {
    // The sizes are four ids apart, each mask two above its icon. The first icon that fits ends
    // the loop, so the ids must run from the largest size to the smallest.
    const int id = family + 4 * k;
    ui::HBITMAP icon = ui::LoadBitmapW(rec->module, ui::MAKEINTRESOURCEW(static_cast<unsigned>(id)));
    if (!icon) continue;
    ui::BITMAP info{};
    ui::GetObjectW(icon, sizeof info, &info);
    // The width serves as the height too, so icons are taken as square.
    const int size = info.bmWidth;
    // Stored before the size test, so it names the last icon loaded even when none fits.
    rec->icon_id = id;
    if (size > right || top + size > room_bottom) {
      ui::DeleteObject(icon);
      continue;
    }
    rec->icon_size = size;
    rec->icon_top = top;
    ui::HBITMAP mask = ui::LoadBitmapW(rec->module, ui::MAKEINTRESOURCEW(static_cast<unsigned>(id + 2)));
    ui::HDC src = ui::CreateCompatibleDC(mem);
    const int x = right - size;
    if (mask) {
      ui::HGDIOBJ old = ui::SelectObject(src, mask);
      // MERGEPAINT ORs the inverted mask into the picture: black mask pixels turn white, white
      // ones leave the picture alone. The AND below then shows the icon unmixed on the whitened
      // part.
      ui::BitBlt(mem, x, top, size, size, src, 0, 0, ui::MERGEPAINT);
      ui::SelectObject(src, old);
    }
    ui::HGDIOBJ old = ui::SelectObject(src, icon);
    ui::BitBlt(mem, x, top, size, size, src, 0, 0, ui::SRCAND);
    ui::SelectObject(src, old);
    ui::DeleteDC(src);
    if (mask) ui::DeleteObject(mask);
    ui::DeleteObject(icon);
    return;
  }
}

}  // namespace

// The record owns the new palette; an earlier one is deleted first, so repeated calls do not leak.
void CreateGrayPalette(InkGaugeRecord* record) {
  if (!record) return;
  ui::PALETTEENTRY entries[64];
  for (int n = 0; n < 64; ++n) {
    // The division truncates: entry 32 is 127 and entry 63 is 251, so pure white is not reached.
    const auto grey = static_cast<std::uint8_t>(255 * n / 64);
    entries[n] = ui::PALETTEENTRY{grey, grey, grey, 0};
  }
  if (record->palette) ui::DeleteObject(record->palette);
  record->palette = ui::CreatePalette(0x300, entries, 64);
}

void PaintGauge(ui::HDC dc, InkGaugeRecord* rec) {
  if (!dc || !rec) return;
  const ui::RECT& c = rec->client;
  const int w = c.right - c.left, h = c.bottom - c.top;
  if (w <= 0 || h <= 0) return;
  ui::HDC mem = ui::CreateCompatibleDC(dc);
  ui::HBITMAP bitmap = ui::CreateCompatibleBitmap(dc, w, h);
  ui::HGDIOBJ old_bitmap = ui::SelectObject(mem, bitmap);
  const ui::COLORREF background = rec->background;
  // Pen and fill share the colour, so the outline does not show and every pixel of the new bitmap
  // is set.
  Box(mem, 0, 0, w, h, background, background);

  const int type = GaugeDrawingType(rec->state, rec->kind);
  const ui::COLORREF face = ui::GetSysColor(ui::COLOR_BTNFACE);
  const ui::COLORREF text = ui::GetSysColor(ui::COLOR_WINDOWTEXT);
  const ui::COLORREF shadow = ui::GetSysColor(ui::COLOR_BTNSHADOW);
  const ui::COLORREF light = ui::GetSysColor(ui::COLOR_BTNHIGHLIGHT);
  if (type != 6) {
    int a = std::min(h / 10 + 1, w / 7 + 1);
    int left = 0, right = w;
    const bool narrow = (rec->state >= 0 && rec->state <= 3) || rec->state == 19;
    if (narrow) {
      // A narrow body takes the middle half of the width.
      left += w / 4;
      right -= w / 4;
    }
    const int top = 0, bottom = h;
    const int d = 3 * a / 2;
    const int body_top = top + d;
    // The body's last row; three pixels stay free below it.
    const int body_bottom = bottom - 4;
    // For 100 by 200, d is 22 and area 176. Level 50 gives row 88 + 22 = 110 and level 100 row 22,
    // the body's top. Level 0 gives 198, below the last row 196, so no ink box is drawn; a state
    // that keeps its band moves this to 193.
    int area = bottom - (top + d + 2);
    // The split shortens only the range the level moves in. At 50 percent area is 88, so level 0
    // still leaves ink from row 110 down.
    if (type == 4) area = area * rec->split_percent / 100;
    const int level = std::clamp(GaugeShownLevel(*rec), 0, 100);
    int y = (100 - level) * area / 100 + top + d;
    // At least three pixels of ink stay visible below the level line.
    if (KeepsBand(rec->state) && rec->active && body_bottom - y < 3) y = body_bottom - 3;
    rec->level_line = y;
    const int box_left = left + 5, box_right = right - 2;
    // The top cap: a parallelogram in the button face colour.
    ui::POINT cap[4] = {
        {box_left, body_top}, {box_left + a, body_top - a}, {box_right, body_top - a}, {box_right - a, body_top}};
    Shape(mem, cap, 4, shadow, face);
    const int body_right = box_right - a;
    const bool single = type == 0 || type == 3 || type == 4;
    const bool dimmed_state = rec->state == 18 || rec->state == 19 || rec->state == 20;
    const ui::COLORREF pen = dimmed_state ? kWhite : text;
    if (body_bottom - body_top >= 2) {
      if (single) {
        const ui::COLORREF ink = !rec->active ? face : (type == 3 || type == 4) ? InkColour(rec->kind) : kBlack;
        Box(mem, box_left, body_top, body_right, y + 1, pen, rec->active ? kWhite : face);
        Box(mem, box_left, y, body_right, body_bottom + 1, pen, ink);
        // Both boxes outline row y; this line covers that border with the face colour.
        Line(mem, box_left, y, body_right - 1, y, face);
      } else {
        const Segments s = SegmentsOf(rec->kind, type);
        const int width = body_right + 1 - box_left;
        for (int i = 0; i < s.count; ++i) {
          // Both edges are computed from the full width, so rounding does not add up and
          // neighbours share an edge.
          const int x0 = box_left + width * s.percent * i / 100;
          int x1 = box_left + width * s.percent * (i + 1) / 100;
          // Width 79 and kind 4 would end the last segment at 5 + 80 = 85; this brings it back to
          // 83.
          if ((rec->kind == 4 || rec->kind == 7) && i == s.count - 1) x1 = body_right;
          const ui::COLORREF colour = i < static_cast<int>(s.colours.size()) ? s.colours[i] : kWhite;
          Box(mem, x0, body_top, x1 + 1, y + 1, pen, rec->active ? kWhite : face);
          Box(mem, x0, y, x1 + 1, body_bottom + 1, pen, rec->active ? colour : face);
        }
        Line(mem, box_left, y, body_right, y, face);
      }
      // Edges: highlight inside the right edge, shadow inside the left.
      Line(mem, body_right - 1, body_top + 2, body_right - 1, body_bottom - 1, light);
      Line(mem, box_left + 1, body_top + 2, box_left + 1, body_bottom - 1, shadow);
    }
    // The right side of the box in the shadow colour.
    ui::POINT side[4] = {{body_right - 1, body_top},
                         {box_right, body_top - a},
                         {box_right, body_bottom - a},
                         {body_right - 1, body_bottom - 1}};
    Shape(mem, side, 4, text, shadow);
  }
  // Outside the type test, since the icon depends on the state; it must follow the body, which
  // would cover it.
  DrawStatusIcon(mem, rec, w, h);
  // The default background lets the control's own background show.
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      const ui::COLORREF p = ui::GetPixel(mem, xx, yy);
      // With no background set, any pixel of exactly the default colour is skipped, whichever step
      // drew it, so no ink or icon should use that colour.
      if (rec->background_set || p != kGaugeDefaultBackground) ui::SetPixel(dc, c.left + xx, c.top + yy, p);
    }
  // The bitmap has to leave the memory context before it can be deleted.
  ui::SelectObject(mem, old_bitmap);
  ui::DeleteObject(bitmap);
  ui::DeleteDC(mem);
}

}  // namespace zel::drv
