/*
 * Draws lines, polygons, rectangles and single pixels onto the surface of a device context.
 * Outlines go from Segment through Nib to the clipped PlotPixel, while fills go through FillSpans,
 * which clips whole runs and writes the rows directly. Functions that touch pixels hold a DibSync
 * while they do so. Where a shape has both parts, the fill comes first so that the pen lies on
 * top.
 */
#include "platform/ui/gdi/shapes.h"

#include <cstdlib>
#include <vector>

#include "platform/ui/gdi/dib_section.h"
#include "platform/ui/gdi/raster.h"

namespace zel::ui {
namespace {

// The pen with its colours resolved once for a drawing call. Segment advances step in it, so
// sharing one PenState across segments carries the dots round the corners.
struct PenState {
  bool draws = false;
  bool dotted = false;
  int width = 1;
  std::uint32_t color = 0, gap = 0;
  bool opaque_gaps = false;
  long step = 0;  // position in the dot pattern
};

PenState PenOf(HDC dc) {
  PenState s;
  HPEN pen = dc->pen;
  // The defaults leave draws false, so callers need only test that flag.
  if (pen == nullptr || !IsLiveObject(pen) || pen->log.lopnStyle == PS_NULL) return s;
  s.draws = true;
  // Dashes and dots get the same pattern of one pixel on and one off.
  s.dotted = pen->log.lopnStyle == PS_DOT || pen->log.lopnStyle == PS_DASH;
  s.width = pen->log.lopnWidth.x > 1 ? pen->log.lopnWidth.x : 1;
  s.color = ResolvePixel(dc, pen->log.lopnColor);
  s.gap = ResolvePixel(dc, dc->bk_color);
  s.opaque_gaps = dc->bk_mode == OPAQUE;
  return s;
}

void Nib(HDC dc, const PenState& pen, int x, int y, std::uint32_t pixel) {
  if (pen.width == 1) {
    detail::PlotPixel(dc, x, y, pixel);
    return;
  }
  // An odd nib is centred and an even one leans left and up: width 3 covers offsets -1 to 1, width
  // 4 covers -2 to 1.
  const int lo = -(pen.width / 2);
  for (int dy = lo; dy < lo + pen.width; ++dy)
    for (int dx = lo; dx < lo + pen.width; ++dx) detail::PlotPixel(dc, x + dx, y + dy, pixel);
}

// Bresenham from (x0, y0) towards (x1, y1), the end point left out.
void Segment(HDC dc, PenState& pen, int x0, int y0, int x1, int y1) {
  // dy is kept negative so that one error term serves both axes. From (0, 0) to (3, 1) err starts
  // at 2 and the pixels are (0, 0), (1, 0) and (2, 1). Equal end points draw nothing.
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  int x = x0, y = y0;
  while (x != x1 || y != y1) {
    const bool on = !pen.dotted || (pen.step % 2) == 0;
    if (on) {
      Nib(dc, pen, x, y, pen.color);
    } else if (pen.opaque_gaps) {
      Nib(dc, pen, x, y, pen.gap);
    }
    // Skipped gaps count too, otherwise a dotted pen would never leave its first gap.
    ++pen.step;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// The caller passes a function that produces spans, so polygons and rectangles share the clipping
// and pattern code without building a list first.
void FillSpans(HDC dc, HBRUSH brush, const std::function<void(const std::function<void(int, int, int)>&)>& spans) {
  const detail::Pattern pat = detail::PatternOf(dc, brush);
  if (pat.kind == detail::Pattern::Kind::kNone) return;
  Surface* s = dc->target();
  spans([&](int y, int x0, int x1) {
    detail::ForEachSpan(dc, RECT{x0, y, x1, y + 1}, [&](int yy, int a, int b) {
      std::uint32_t* row = s->Row(yy);
      for (int x = a; x < b; ++x) {
        std::uint32_t p;
        // At returns false for pixels to be left alone, such as the gaps of a hatch in TRANSPARENT
        // mode.
        if (pat.At(x, yy, p)) row[x] = p;
      }
    });
  });
}

void FillRectWith(HDC dc, HBRUSH brush, const RECT& r) {
  FillSpans(dc, brush, [&](const std::function<void(int, int, int)>& fn) {
    for (int y = r.top; y < r.bottom; ++y) fn(y, r.left, r.right);
  });
}

}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr) return 0;
  if (previous != nullptr) *previous = dc->position;
  dc->position = POINT{x, y};
  return 1;
}

BOOL LineTo(HDC hdc, int x, int y) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr) return 0;
  DibSync sync(dc);
  PenState pen = PenOf(dc);
  if (pen.draws) Segment(dc, pen, dc->position.x, dc->position.y, x, y);
  // The position moves even when the pen draws nothing. The end pixel left out here is the first
  // one of a following LineTo.
  dc->position = POINT{x, y};
  return 1;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr || points == nullptr || count < 2) return 0;
  DibSync sync(dc);
  PenState pen = PenOf(dc);
  if (!pen.draws) return 1;
  // The one pen state keeps the dot pattern running through all segments. The current position is
  // neither used nor changed.
  for (int i = 0; i + 1 < count; ++i) Segment(dc, pen, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
  return 1;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr || points == nullptr || count < 2) return 0;
  DibSync sync(dc);
  // Two points are accepted: PolygonSpans yields nothing for them, but the outline still runs
  // there and back.
  FillSpans(dc, dc->brush, [&](const std::function<void(int, int, int)>& fn) {
    PolygonSpans(points, count, ALTERNATE, fn);
  });
  PenState pen = PenOf(dc);
  if (pen.draws) {
    for (int i = 0; i < count; ++i) {
      const POINT& a = points[i];
      const POINT& b = points[(i + 1) % count];
      Segment(dc, pen, a.x, a.y, b.x, b.y);
    }
  }
  return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr) return 0;
  DibSync sync(dc);
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  PenState pen = PenOf(dc);
  if (!pen.draws) {
    FillRectWith(dc, dc->brush, RECT{left, top, right - 1, bottom - 1});
    return 1;
  }
  // The inset is one pixel whatever the pen's width, so a wider nib covers part of the fill.
  FillRectWith(dc, dc->brush, RECT{left + 1, top + 1, right - 1, bottom - 1});
  if (right - left < 1 || bottom - top < 1) return 1;
  const POINT corners[] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
  if (right - left == 1 || bottom - top == 1) {
    // A frame one pixel thick: a single line covering it.
    Segment(dc, pen, left, top, right - 1 + (right - left == 1 ? 0 : 1), bottom - 1 + (bottom - top == 1 ? 0 : 1));
    return 1;
  }
  // Each side omits the corner at which the next one starts, so a thin pen draws every frame pixel
  // once: a 4 by 3 frame takes 3 + 2 + 3 + 2 = 10 pixels.
  for (int i = 0; i < 4; ++i) Segment(dc, pen, corners[i].x, corners[i].y, corners[(i + 1) % 4].x, corners[(i + 1) % 4].y);
  return 1;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr || rect == nullptr || AsBrush(brush) == nullptr) return 0;
  DibSync sync(dc);
  FillRectWith(dc, brush, *rect);
  return 1;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  HDC dc = AsDC(hdc);
  // At does no bounds check of its own, so the point must be tested first.
  if (dc == nullptr || dc->target() == nullptr || !dc->target()->Inside(x, y)) return CLR_INVALID;
  DibSync sync(dc);
  detail::PlotPixel(dc, x, y, ResolvePixel(dc, color));
  // The colour is read back, so a write stopped by the clip returns what was there before.
  return ColorFromPixel(dc->target()->At(x, y));
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr || dc->target() == nullptr || !dc->target()->Inside(x, y)) return CLR_INVALID;
  DibSync sync(dc->bitmap);
  return ColorFromPixel(dc->target()->At(x, y));
}

}  // namespace zel::ui
