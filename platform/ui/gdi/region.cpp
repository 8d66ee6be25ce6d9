/*
 * Combines pixel areas as sets and turns polygons into rows of pixel runs. A polygon flows from
 * PolygonSpans through RegionBuilder, which collects one row at a time and folds rows with equal
 * runs into one band. Combine instead cuts both inputs at their edges and decides each piece by
 * the mode. Both paths keep the band order and the gaps between rectangles, which the early exits
 * and binary searches of the queries depend on. Ranges are half-open: left and top belong to a
 * rectangle, right and bottom do not.
 */
#include "platform/ui/gdi/region.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zel::ui {
namespace {

using Runs = std::vector<std::pair<int, int>>;

// The runs of the band that covers row y (rects sorted by band).
Runs BandRuns(const std::vector<RECT>& rects, std::size_t& cursor, int y) {
  while (cursor < rects.size() && rects[cursor].bottom <= y) ++cursor;
  // The cursor only moves forward, so calls that share one must come with increasing y. It stays
  // at the first rectangle ending below y, because the next strip may still lie in the same band.
  Runs runs;
  for (std::size_t i = cursor; i < rects.size() && rects[i].top <= y; ++i) {
    if (rects[i].bottom > y) runs.emplace_back(rects[i].left, rects[i].right);
  }
  return runs;
}

// Between two neighbouring edges membership cannot change, so testing the left end settles the
// whole piece. With a = 0..10, b = 5..15 and RGN_DIFF the pieces start at 0, 5 and 10, and only
// 0..5 is in a but not in b.
Runs CombineRuns(const Runs& a, const Runs& b, int mode) {
  // Sweep over the edges of both run lists.
  std::vector<int> xs;
  for (auto& r : a) xs.insert(xs.end(), {r.first, r.second});
  for (auto& r : b) xs.insert(xs.end(), {r.first, r.second});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  auto in = [](const Runs& runs, int x) {
    for (auto& r : runs)
      if (x >= r.first && x < r.second) return true;
    return false;
  };
  Runs out;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    const bool ia = in(a, xs[i]);
    const bool ib = in(b, xs[i]);
    bool keep = false;
    switch (mode) {
      case RGN_AND: keep = ia && ib; break;
      case RGN_OR: keep = ia || ib; break;
      case RGN_XOR: keep = ia != ib; break;
      case RGN_DIFF: keep = ia && !ib; break;
      default: keep = ia; break;
    }
    if (!keep) continue;
    // Touching pieces are joined so that runs come out apart. Without this, equal rows could be
    // cut differently and Combine would fail to see them as the same.
    if (!out.empty() && out.back().second == xs[i]) {
      out.back().second = xs[i + 1];
    } else {
      out.emplace_back(xs[i], xs[i + 1]);
    }
  }
  return out;
}

}  // namespace

RegionData RegionData::FromRect(const RECT& r) {
  RegionData d;
  // Swapped corners are put in order, and a rectangle without width or height gives the empty
  // region, so no empty rectangle is stored.
  RECT n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
  if (n.left < n.right && n.top < n.bottom) d.rects_.push_back(n);
  return d;
}

RegionData RegionData::FromPolygon(const POINT* points, int count, int fill_mode) {
  RegionBuilder b;
  // The spans arrive top down and left to right, which is the order AddRun needs.
  PolygonSpans(points, count, fill_mode, [&](int y, int x0, int x1) { b.AddRun(y, x0, x1); });
  return b.Finish();
}

RegionData RegionData::Combine(const RegionData& a, const RegionData& b, int mode) {
  if (mode == RGN_COPY) return a;
  std::vector<int> ys;
  for (auto& r : a.rects_) ys.insert(ys.end(), {r.top, r.bottom});
  for (auto& r : b.rects_) ys.insert(ys.end(), {r.top, r.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::size_t ca = 0, cb = 0;
  RegionData out;
  Runs last;
  int last_bottom = INT_MIN;
  std::size_t band_start = 0;
  // Each strip between neighbouring y edges has constant runs in both inputs. For RGN_OR of rows
  // 0..10 and 5..20 with the same columns, the strips 0..5, 5..10 and 10..20 give equal runs and
  // end up as one rectangle.
  for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
    const int y0 = ys[i], y1 = ys[i + 1];
    Runs runs = CombineRuns(BandRuns(a.rects_, ca, y0), BandRuns(b.rects_, cb, y0), mode);
    if (runs.empty()) continue;
    // The strip must touch the last band as well as match it. An empty strip leaves last_bottom
    // behind, so equal runs on both sides of a gap stay separate bands.
    if (last_bottom == y0 && runs == last) {
      for (std::size_t k = band_start; k < out.rects_.size(); ++k) out.rects_[k].bottom = y1;
    } else {
      band_start = out.rects_.size();
      for (auto& r : runs) out.rects_.push_back(RECT{r.first, y0, r.second, y1});
      last = std::move(runs);
    }
    last_bottom = y1;
  }
  return out;
}

int RegionData::Kind() const {
  if (rects_.empty()) return NULLREGION;
  return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT RegionData::Box() const {
  if (rects_.empty()) return RECT{};
  // The band order gives top and bottom directly from the first and last rectangle, but left and
  // right can come from any band and need the scan.
  RECT box{INT_MAX, rects_.front().top, INT_MIN, rects_.back().bottom};
  for (auto& r : rects_) {
    box.left = std::min(box.left, r.left);
    box.right = std::max(box.right, r.right);
  }
  return box;
}

bool RegionData::Contains(int x, int y) const {
  for (auto& r : rects_) {
    if (r.top > y) break;
    if (y < r.bottom && x >= r.left && x < r.right) return true;
  }
  return false;
}

void RegionData::Offset(int dx, int dy) {
  // One shift for all rectangles keeps their order and gaps, so nothing has to be sorted or merged
  // again.
  for (auto& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

void RegionData::ForEachRun(int y, int x_lo, int x_hi, const std::function<void(int, int)>& fn) const {
  // Bands are sorted: find the first rectangle whose band reaches below y.
  auto it = std::lower_bound(rects_.begin(), rects_.end(), y,
                             [](const RECT& r, int yy) { return r.bottom <= yy; });
  // The band's rectangles are sorted by left and apart: those that end at
  // or before x_lo are passed over at once, and none after one that starts
  // at or after x_hi reaches into the columns.
  it = std::partition_point(it, rects_.end(), [&](const RECT& r) { return r.top <= y && r.right <= x_lo; });
  for (; it != rects_.end() && it->top <= y && it->left < x_hi; ++it) {
    if (it->bottom <= y) continue;
    // The outermost rectangles may reach past the asked columns, so each run is cut to them.
    const int x0 = std::max(it->left, x_lo);
    const int x1 = std::min(it->right, x_hi);
    if (x0 < x1) fn(x0, x1);
  }
}

void RegionBuilder::AddRun(int y, int x0, int x1) {
  // Dropped before the row check, so an empty run neither closes the current row nor opens a new
  // one.
  if (x0 >= x1) return;
  if (!have_row_ || y != row_) {
    CloseRow();
    row_ = y;
    have_row_ = true;
  }
  // Runs that touch or overlap become one: 3..7 followed by 7..9 is kept as 3..9. The maximum
  // keeps the longer end when the new run lies inside the last one.
  if (!runs_.empty() && x0 <= runs_.back().second) {
    runs_.back().second = std::max(runs_.back().second, x1);
  } else {
    runs_.emplace_back(x0, x1);
  }
}

void RegionBuilder::CloseRow() {
  if (!have_row_ || runs_.empty()) {
    runs_.clear();
    return;
  }
  auto& rects = out_.rects_;
  // Extend the last band when it ends at this row and has the same runs.
  bool same = false;
  if (!rects.empty() && rects.back().bottom == row_) {
    const int top = rects.back().top;
    // The last band is found by walking back over rectangles with its top. Only if their number
    // and every left and right agree is the band made one row taller.
    std::size_t start = rects.size();
    while (start > 0 && rects[start - 1].top == top) --start;
    if (rects.size() - start == runs_.size()) {
      same = true;
      for (std::size_t k = 0; k < runs_.size(); ++k) {
        if (rects[start + k].left != runs_[k].first || rects[start + k].right != runs_[k].second) same = false;
      }
      if (same)
        for (std::size_t k = start; k < rects.size(); ++k) rects[k].bottom = row_ + 1;
    }
  }
  if (!same) {
    // A new band starts one row high and grows as equal rows follow.
    for (auto& r : runs_) rects.push_back(RECT{r.first, row_, r.second, row_ + 1});
  }
  runs_.clear();
}

RegionData RegionBuilder::Finish() {
  CloseRow();
  have_row_ = false;
  // A moved-from region has no promised content, so out_ is set anew and the builder can start
  // another region.
  RegionData out = std::move(out_);
  out_ = RegionData();
  return out;
}

void PolygonSpans(const POINT* points, int count, int fill_mode, const std::function<void(int, int, int)>& fn) {
  if (points == nullptr || count < 3) return;
  long long ymin = points[0].y, ymax = points[0].y;
  for (int i = 1; i < count; ++i) {
    ymin = std::min<long long>(ymin, points[i].y);
    ymax = std::max<long long>(ymax, points[i].y);
  }
  struct Cross {
    double x;
    int dir;
  };
  std::vector<Cross> xs;
  for (long long y = ymin; y < ymax; ++y) {
    const double yc = static_cast<double>(y) + 0.5;
    xs.clear();
    for (int i = 0; i < count; ++i) {
      const POINT& p = points[i];
      const POINT& q = points[(i + 1) % count];
      // A horizontal edge never crosses a row's sample line, and its zero height would be a
      // divisor below.
      if (p.y == q.y) continue;
      const bool down = q.y > p.y;
      const double ya = down ? p.y : q.y, yb = down ? q.y : p.y;
      if (yc < ya || yc >= yb) continue;
      const double x = p.x + (yc - p.y) * (static_cast<double>(q.x) - p.x) / (static_cast<double>(q.y) - p.y);
      xs.push_back({x, down ? 1 : -1});
    }
    std::sort(xs.begin(), xs.end(), [](const Cross& a, const Cross& b) { return a.x < b.x; });
    int wind = 0;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
      // After crossing k is counted, wind describes the stretch up to crossing k + 1. Under
      // WINDING, neighbouring stretches can both be inside and come out as touching runs, which
      // AddRun joins.
      wind += (fill_mode == WINDING) ? xs[k].dir : 1;
      const bool inside = (fill_mode == WINDING) ? wind != 0 : (wind & 1) != 0;
      if (!inside) continue;
      // Finds the first pixel whose centre is at or right of the crossing. Crossings at 2.5 and
      // 6.2 give 2 and 6, so pixels 2 to 5 are covered.
      const int x0 = static_cast<int>(std::ceil(xs[k].x - 0.5));
      const int x1 = static_cast<int>(std::ceil(xs[k + 1].x - 0.5));
      if (x0 < x1) fn(static_cast<int>(y), x0, x1);
    }
  }
}

}  // namespace zel::ui
