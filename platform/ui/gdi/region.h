#pragma once
// Regions as sorted rectangle lists: bands of equal top and bottom, each
// band's rectangles sorted by left and apart from each other, bands sorted
// by top, and no two touching bands with the same rectangles.
#include <functional>
#include <vector>

#include "platform/ui/gdi/gdi_types.h"

namespace zel::ui {

class RegionData {
 public:
  RegionData() = default;
  static RegionData FromRect(const RECT& r);
  // The pixels the polygon fill covers (see PolygonSpans).
  static RegionData FromPolygon(const POINT* points, int count, int fill_mode);
  static RegionData Combine(const RegionData& a, const RegionData& b, int mode);

  const std::vector<RECT>& rects() const { return rects_; }
  bool empty() const { return rects_.empty(); }
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Kind() const;
  RECT Box() const;
  bool Contains(int x, int y) const;
  void Offset(int dx, int dy);
  // Calls fn(x0, x1) for each run of row y inside [x_lo, x_hi).
  void ForEachRun(int y, int x_lo, int x_hi, const std::function<void(int, int)>& fn) const;

  friend bool operator==(const RegionData&, const RegionData&) = default;

 private:
  friend class RegionBuilder;
  std::vector<RECT> rects_;
};

// Builds a region from pixel runs in one pass: rows in increasing order,
// runs of a row in increasing order and apart from each other.
class RegionBuilder {
 public:
  void AddRun(int y, int x0, int x1);
  RegionData Finish();

 private:
  void CloseRow();
  RegionData out_;
  int row_ = 0;
  bool have_row_ = false;
  std::vector<std::pair<int, int>> runs_;
};

// The polygon fill's scan rule: row y is sampled at y + 0.5; with the
// crossings of the edges there, pixel x is inside when x + 0.5 lies inside
// by the fill mode (ALTERNATE: odd crossings to the left; WINDING: non-zero
// winding). Calls fn(y, x0, x1) for each run, rows top down.
void PolygonSpans(const POINT* points, int count, int fill_mode, const std::function<void(int, int, int)>& fn);

}  // namespace zel::ui
