#pragma once
// Scan conversion of flattened paths and the outlines of wide strokes.
//
// Rules that pictures depend on:
// - Fill: pixel (x, y) is painted when its centre (x + 0.5, y + 0.5) lies
//   inside; an edge counts on a row when its upper end is at or above the
//   centre line and its lower end below it; a run starts at the first
//   centre at or right of its left crossing and ends before the first
//   centre at or right of its right crossing. Alternate: odd crossings to
//   the left; winding: a non-zero sum of edge directions.
// - Stroke: the outline of a pen of the given width centred on each
//   segment, unioned with the joins and caps by the winding rule (every
//   piece is turned the same way, so overlaps never cancel). A width below
//   1 draws as 1. Round joins and caps are polygons whose chords stay within
//   kFlattenTolerance of the circle (at least 8 sides, a multiple of 4). A miter join is cut
//   to a bevel when the miter length exceeds miter_limit times the width.
//   A square cap extends each end by half the width. A figure of one point
//   draws a dot for round and square caps and nothing for flat caps.
// - Dashes: lengths alternately drawn and skipped along each figure,
//   starting dash_offset into the pattern and starting again with each
//   figure; drawn pieces are open figures with the pen's caps; a drawn
//   piece of length 0 draws nothing. A pattern whose sum is 0 is solid.
#include <functional>
#include <vector>

#include "platform/ui/gdi/path.h"

namespace zel::ui {

enum class FillRule { kAlternate, kWinding };
enum class LineCap { kRound, kSquare, kFlat };
enum class LineJoin { kRound, kBevel, kMiter };

struct StrokeStyle {
  double width = 1;
  LineCap cap = LineCap::kRound;
  LineJoin join = LineJoin::kRound;
  double miter_limit = 10;
  std::vector<double> dashes;
  double dash_offset = 0;
};

using PolygonD = std::vector<PointD>;

// A fill that would have a row cross more edges than this is refused: it
// draws nothing. A row of small text set as outlines crosses a few
// thousand at most; a pen wider than the band stroking tens of thousands
// of segments crosses all their outlines in every row, and sorting them
// row by row would take seconds.
constexpr std::size_t kMaxRowCrossings = 16384;

// Calls fn(y, x0, x1) for each run of rows [y_lo, y_hi), rows top down,
// runs of a row left to right and apart. Closed and open figures alike are
// filled as closed. Each pixel is sampled at its centre moved by `offset`
// (see PathCanvas: a small offset fixed in page coordinates decides ties
// the same way whatever the page's direction). Runs are cut to the columns
// [x_lo, x_hi): what lies outside costs no sorting.
void FillSpans(const std::vector<FlatFigure>& figures, FillRule rule, int y_lo, int y_hi,
               const std::function<void(int, int, int)>& fn, PointD offset = {}, int x_lo = -(1 << 30),
               int x_hi = 1 << 30);

// Closed figures whose winding fill is the stroke of the figures; with a
// box, pieces that lie wholly outside it are left out. With
// stop_when_covered, an outline with a piece that holds the whole box is
// that box alone (its fill within the box is the same).
std::vector<FlatFigure> StrokeOutline(const std::vector<FlatFigure>& figures, const StrokeStyle& style,
                                      const BoxD* keep = nullptr, bool stop_when_covered = false);

// The drawn pieces of the figures under the dash pattern.
std::vector<FlatFigure> DashFigures(const std::vector<FlatFigure>& figures, const std::vector<double>& dashes,
                                    double offset);

}  // namespace zel::ui
