#include "platform/ui/gdi/path_raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

namespace zel::ui {
namespace {

struct Edge {
  double x0, y0, slope;
  int dir;
  int row_start, row_end;
};

constexpr double kCoordLimit = 1 << 30;

// As std::clamp, written out for the inner loops.
int ClampRow(double v) { return static_cast<int>(v < -kCoordLimit ? -kCoordLimit : kCoordLimit < v ? kCoordLimit : v); }

void AddEdge(std::vector<Edge>& edges, PointD p, PointD q, int y_lo, int y_hi, double oy) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) return;
  if (p.y == q.y) return;
  const int dir = q.y > p.y ? 1 : -1;
  if (dir < 0) std::swap(p, q);
  Edge e;
  e.x0 = p.x;
  e.y0 = p.y;
  e.slope = (q.x - p.x) / (q.y - p.y);
  e.dir = dir;
  e.row_start = std::max(ClampRow(std::ceil(p.y - 0.5 - oy)), y_lo);
  e.row_end = std::min(ClampRow(std::ceil(q.y - 0.5 - oy)), y_hi);
  if (e.row_start < e.row_end) edges.push_back(e);
}

double SignedArea(const PolygonD& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const PointD& u = p[i];
    const PointD& v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

// How far a dashed piece's stroke reaches beyond its points.
thread_local double g_reach = 0;

// Pieces outside this box are dropped (null: none).
thread_local const BoxD* g_keep = nullptr;
// Whether the outline already holds the whole kept box as a piece.
thread_local bool g_keep_covered = false;

bool Outside(double x0, double y0, double x1, double y1) {
  return g_keep != nullptr &&
         (x1 < g_keep->left || x0 > g_keep->right || y1 < g_keep->top || y0 > g_keep->bottom);
}

// Whether a piece of n points is kept: a polygon, not wholly outside the box.
bool Kept(const PointD* poly, std::size_t n) {
  if (n < 3) return false;
  if (g_keep == nullptr) return true;
  double x0 = poly[0].x, x1 = x0, y0 = poly[0].y, y1 = y0;
  for (std::size_t i = 1; i < n; ++i) {
    x0 = std::min(x0, poly[i].x);
    x1 = std::max(x1, poly[i].x);
    y0 = std::min(y0, poly[i].y);
    y1 = std::max(y1, poly[i].y);
  }
  return !Outside(x0, y0, x1, y1);
}

void AddKeptPiece(std::vector<FlatFigure>& out, PolygonD poly) {
  if (SignedArea(poly) < 0) std::reverse(poly.begin(), poly.end());
  out.push_back({std::move(poly), true});
}

void AddPiece(std::vector<FlatFigure>& out, PolygonD poly) {
  if (Kept(poly.data(), poly.size())) AddKeptPiece(out, std::move(poly));
}

// A piece of a few points: nothing is allocated for one that is dropped.
void AddPiece(std::vector<FlatFigure>& out, std::initializer_list<PointD> poly) {
  if (Kept(poly.begin(), poly.size())) AddKeptPiece(out, PolygonD(poly));
}

// True when a polygon of n sides drawn round c at radius r (its chords
// come no nearer than r cos(pi / n)) holds the whole kept box.
bool HoldsKept(PointD c, double r, int n) {
  if (g_keep == nullptr) return false;
  const double dx = std::max(std::fabs(g_keep->left - c.x), std::fabs(g_keep->right - c.x));
  const double dy = std::max(std::fabs(g_keep->top - c.y), std::fabs(g_keep->bottom - c.y));
  return std::hypot(dx, dy) < r * std::cos(std::numbers::pi / n);
}

// The sides of a circle of radius r: at least 8, a multiple of 4 (the same
// polygon after a quarter turn or a mirror).
int CircleSides(double r) {
  int n = 8;
  if (r > kFlattenTolerance) {
    const double step = std::acos(1 - kFlattenTolerance / r);
    n = std::clamp(static_cast<int>(std::ceil(std::numbers::pi / step)), 8, 4096);
  }
  return (n + 3) / 4 * 4;
}

void AddCircle(std::vector<FlatFigure>& out, PointD c, double r) {
  if (Outside(c.x - r, c.y - r, c.x + r, c.y + r)) return;
  const int n = CircleSides(r);
  // A circle round the whole kept box covers it as the box does: four
  // points instead of thousands (a wide pen's every round join), and once
  // for the outline, which is filled as the union of its pieces.
  if (HoldsKept(c, r, n)) {
    if (!g_keep_covered)
      AddPiece(out, {{g_keep->left, g_keep->top}, {g_keep->right, g_keep->top}, {g_keep->right, g_keep->bottom},
                     {g_keep->left, g_keep->bottom}});
    g_keep_covered = true;
    return;
  }
  // The unit circle's points, kept while the side count stays the same (a
  // pen's every join and cap has the same circle).
  thread_local std::vector<PointD> unit;
  if (unit.size() != static_cast<std::size_t>(n)) {
    unit.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double t = 2 * std::numbers::pi * i / n;
      unit[static_cast<std::size_t>(i)] = {std::cos(t), std::sin(t)};
    }
  }
  PolygonD poly;
  poly.reserve(static_cast<std::size_t>(n));
  for (const PointD& u : unit) poly.push_back({c.x + r * u.x, c.y + r * u.y});
  AddPiece(out, std::move(poly));
}

PointD Sub(PointD a, PointD b) { return {a.x - b.x, a.y - b.y}; }
PointD Add(PointD a, PointD b) { return {a.x + b.x, a.y + b.y}; }
PointD Mul(PointD a, double k) { return {a.x * k, a.y * k}; }

PointD Unit(PointD a, PointD b) {
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  return {(b.x - a.x) / len, (b.y - a.y) / len};
}

void AddJoin(std::vector<FlatFigure>& out, PointD v, PointD d1, PointD d2, double hw, const StrokeStyle& st) {
  const double cross = d1.x * d2.y - d1.y * d2.x;
  const double dot = d1.x * d2.x + d1.y * d2.y;
  if (std::fabs(cross) < 1e-12 && dot > 0) return;
  if (st.join == LineJoin::kRound) {
    AddCircle(out, v, hw);
    return;
  }
  const double s = cross > 0 ? -1 : 1;
  const PointD n1{-d1.y * hw * s, d1.x * hw * s};
  const PointD n2{-d2.y * hw * s, d2.x * hw * s};
  const PointD o1 = Add(v, n1), o2 = Add(v, n2);
  if (st.join == LineJoin::kMiter && dot > -1 + 1e-12) {
    const double ratio = 1 / std::sqrt((1 + dot) / 2);
    if (ratio <= st.miter_limit) {
      const PointD mid = Add(n1, n2);
      const double len = std::hypot(mid.x, mid.y);
      if (len > 0) {
        AddPiece(out, {v, o1, Add(v, Mul(mid, hw * ratio / len)), o2});
        return;
      }
    }
  }
  AddPiece(out, {v, o1, o2});
}

// The finite points without repeats into buf (grown when too small, never
// shrunk), their count returned.
std::size_t Dedupe(const std::vector<PointD>& points, bool closed, std::vector<PointD>& buf) {
  if (buf.size() < points.size()) buf.resize(points.size());
  const PointD* const src = points.data();
  PointD* const v = buf.data();
  const std::size_t n = points.size();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const PointD p = src[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    // The distance is at least the larger of its parts: hypot is needed
    // only when both are small.
    if (kept > 0) {
      const double dx = std::fabs(p.x - v[kept - 1].x), dy = std::fabs(p.y - v[kept - 1].y);
      if (!(dx > 1e-9 || dy > 1e-9 || std::hypot(dx, dy) > 1e-9)) continue;
    }
    v[kept++] = p;
  }
  if (closed && kept > 1 && std::hypot(v[0].x - v[kept - 1].x, v[0].y - v[kept - 1].y) <= 1e-9) --kept;
  return kept;
}

// Whether the figure's stroke has a round join or cap whose circle holds the
// whole kept box (as AddJoin and StrokeFigure would add them).
bool CircleHoldsKept(const PointD* pts, std::size_t n, bool closed, const StrokeStyle& st, double hw) {
  if (g_keep == nullptr || n == 0) return false;
  const int sides = CircleSides(hw);
  auto holds = [&](PointD c) { return HoldsKept(c, hw, sides); };
  if (n == 1) return st.cap == LineCap::kRound && holds(pts[0]);
  if (!closed && st.cap == LineCap::kRound && (holds(pts[0]) || holds(pts[n - 1]))) return true;
  if (st.join != LineJoin::kRound) return false;
  for (std::size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
    const PointD& v = pts[i];
    if (!holds(v)) continue;
    const PointD d1 = Unit(pts[(i + n - 1) % n], v), d2 = Unit(v, pts[(i + 1) % n]);
    const double cross = d1.x * d2.y - d1.y * d2.x;
    const double dot = d1.x * d2.x + d1.y * d2.y;
    if (!(std::fabs(cross) < 1e-12 && dot > 0)) return true;
  }
  return false;
}

// Set while an outline may stop at the first piece that holds the kept box.
thread_local bool g_stop_when_covered = false;

// The figure's points go through buf (a buffer kept from figure to figure).
void StrokeFigure(std::vector<FlatFigure>& out, const std::vector<PointD>& points, bool closed, const StrokeStyle& st,
                  double hw, std::vector<PointD>& buf) {
  const std::size_t n = Dedupe(points, closed, buf);
  const PointD* const pts = buf.data();
  if (n == 0) return;
  if (g_stop_when_covered && CircleHoldsKept(pts, n, closed, st, hw)) {
    g_keep_covered = true;
    return;
  }
  if (n == 1) {
    if (st.cap == LineCap::kRound) AddCircle(out, pts[0], hw);
    if (st.cap == LineCap::kSquare) {
      const PointD c = pts[0];
      AddPiece(out, {{c.x - hw, c.y - hw}, {c.x + hw, c.y - hw}, {c.x + hw, c.y + hw}, {c.x - hw, c.y + hw}});
    }
    return;
  }
  const std::size_t segs = closed ? n : n - 1;
  for (std::size_t i = 0; i < segs; ++i) {
    PointD a = pts[i], b = pts[(i + 1) % n];
    const PointD d = Unit(a, b);
    if (!closed && st.cap == LineCap::kSquare) {
      if (i == 0) a = Sub(a, Mul(d, hw));
      if (i == segs - 1) b = Add(b, Mul(d, hw));
    }
    const PointD nrm{-d.y * hw, d.x * hw};
    AddPiece(out, {Add(a, nrm), Add(b, nrm), Sub(b, nrm), Sub(a, nrm)});
  }
  for (std::size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
    const PointD& prev = pts[(i + n - 1) % n];
    const PointD& v = pts[i];
    const PointD& next = pts[(i + 1) % n];
    AddJoin(out, v, Unit(prev, v), Unit(v, next), hw, st);
  }
  if (!closed && st.cap == LineCap::kRound) {
    AddCircle(out, pts[0], hw);
    AddCircle(out, pts[n - 1], hw);
  }
}

double FigureLength(const FlatFigure& f) {
  double len = 0;
  for (std::size_t i = 1; i < f.points.size(); ++i)
    len += std::hypot(f.points[i].x - f.points[i - 1].x, f.points[i].y - f.points[i - 1].y);
  if (f.closed && f.points.size() > 1)
    len += std::hypot(f.points.front().x - f.points.back().x, f.points.front().y - f.points.back().y);
  return len;
}

// The part [t0, t1] of segment a-b (t along it, 0 to 1) inside the box;
// false when none is.
bool ClipSegment(PointD a, PointD b, const BoxD& box, double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double r = q[k] / p[k];
    if (p[k] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
  }
  return t0 <= t1;
}

}  // namespace

void FillSpans(const std::vector<FlatFigure>& figures, FillRule rule, int y_lo, int y_hi,
               const std::function<void(int, int, int)>& fn, PointD offset, int x_lo, int x_hi) {
  if (y_lo >= y_hi || x_lo >= x_hi) return;
  std::vector<Edge> edges;
  for (const FlatFigure& f : figures) {
    const std::size_t n = f.points.size();
    const PointD* pt = f.points.data();
    for (std::size_t i = 0; i + 1 < n; ++i) AddEdge(edges, pt[i], pt[i + 1], y_lo, y_hi, offset.y);
    if (n > 1) AddEdge(edges, pt[n - 1], pt[0], y_lo, y_hi, offset.y);
  }
  if (edges.empty()) return;
  // Edges by first row, rows ends in order. Rows lie in [y_lo, y_hi]: when
  // they are few beside the edges, each is counted into place (edges that
  // start on one row may come in any order: a row's crossings are put in
  // order before they are used).
  const long long row_span = static_cast<long long>(y_hi) - y_lo + 1;
  const bool by_count = row_span <= 4 * static_cast<long long>(edges.size()) + 4096;
  std::vector<std::size_t> at;
  auto count_into_place = [&](auto& v, auto row_of) {
    at.assign(static_cast<std::size_t>(row_span) + 1, 0);
    for (const auto& x : v) ++at[static_cast<std::size_t>(row_of(x) - y_lo) + 1];
    for (std::size_t i = 1; i < at.size(); ++i) at[i] += at[i - 1];
    std::remove_reference_t<decltype(v)> out(v.size());
    for (const auto& x : v) out[at[static_cast<std::size_t>(row_of(x) - y_lo)]++] = x;
    v.swap(out);
  };
  if (by_count)
    count_into_place(edges, [](const Edge& e) { return e.row_start; });
  else
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.row_start < b.row_start; });
  {
    // The most edges any row crosses: past the limit the fill is refused.
    std::vector<int> ends;
    ends.reserve(edges.size());
    for (const Edge& e : edges) ends.push_back(e.row_end);
    if (by_count)
      count_into_place(ends, [](int r) { return r; });
    else
      std::sort(ends.begin(), ends.end());
    std::size_t active = 0, ended = 0;
    for (const Edge& e : edges) {
      while (ended < ends.size() && ends[ended] <= e.row_start) ++ended, --active;
      if (++active > kMaxRowCrossings) return;
    }
  }
  auto column = [&](double x) {
    const int c = ClampRow(std::ceil(x - 0.5 - offset.x));
    return c < x_lo ? x_lo : x_hi < c ? x_hi : c;
  };
  auto cross_at = [&](const Edge& e, int y) { return column(e.x0 + (y + 0.5 + offset.y - e.y0) * e.slope); };
  // An edge whose every row crosses at or left of the first column only
  // adds to the winding of the runs right of it, one at or right of the
  // last column only ends the last run there: such edges are summed per
  // row as they start and end instead of being crossed and sorted (a wide
  // pen's outline has thousands of them beside the page).
  struct Side {
    std::vector<const Edge*> starts, ends;
    std::size_t started = 0, ended = 0;
    int dir = 0, count = 0;
    void Add(const Edge& e) { starts.push_back(&e), ends.push_back(&e); }
    void Prepare() {
      std::sort(ends.begin(), ends.end(), [](const Edge* a, const Edge* b) { return a->row_end < b->row_end; });
    }
    void Advance(int y) {
      const Edge* const* s = starts.data();
      const Edge* const* e = ends.data();
      for (; started < starts.size() && s[started]->row_start <= y; ++started) dir += s[started]->dir, ++count;
      for (; ended < ends.size() && e[ended]->row_end <= y; ++ended) dir -= e[ended]->dir, --count;
    }
    bool Done() const { return started == starts.size() && count == 0; }
  } lefts, rights;
  std::vector<const Edge*> crossed;
  for (const Edge& e : edges) {
    const int a = cross_at(e, e.row_start), b = cross_at(e, e.row_end - 1);
    if (a == x_lo && b == x_lo) lefts.Add(e);
    else if (a == x_hi && b == x_hi) rights.Add(e);
    else crossed.push_back(&e);
  }
  for (Side* side : {&lefts, &rights}) {
    if (by_count)
      count_into_place(side->ends, [](const Edge* e) { return e->row_end; });
    else
      side->Prepare();
  }
  struct Cross {
    int col;
    int dir;
    const Edge* edge;
  };
  // The crossed edges' crossings, kept in the previous row's order: from
  // row to row that order changes little, so an insertion sort is near
  // linear. A crossing is kept as the first column whose sample lies at or
  // right of it, held to [x_lo, x_hi]: runs start and end only there.
  std::vector<Cross> xs;
  std::vector<int> column_dir, column_count;
  const std::size_t span = static_cast<std::size_t>(static_cast<long long>(x_hi) - x_lo + 1);
  std::size_t next = 0;
  int y = edges.front().row_start;
  while (y < y_hi && (next < crossed.size() || !xs.empty() || !lefts.Done() || !rights.Done())) {
    if (xs.empty() && lefts.count == 0 && rights.count == 0) {
      // Nothing crosses this row: on to the next row where something starts.
      int first = y_hi;
      if (next < crossed.size()) first = std::min(first, crossed[next]->row_start);
      if (lefts.started < lefts.starts.size()) first = std::min(first, lefts.starts[lefts.started]->row_start);
      if (rights.started < rights.starts.size()) first = std::min(first, rights.starts[rights.started]->row_start);
      y = std::max(y, first);
      if (y >= y_hi) break;
    }
    lefts.Advance(y);
    rights.Advance(y);
    while (next < crossed.size() && crossed[next]->row_start <= y) xs.push_back({0, crossed[next]->dir, crossed[next]}), ++next;
    // Edges that ended leave, the others keep their order and cross anew.
    {
      Cross* const v = xs.data();
      const std::size_t n = xs.size();
      std::size_t kept = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (v[i].edge->row_end <= y) continue;
        v[kept] = v[i];
        v[kept].col = cross_at(*v[kept].edge, y);
        ++kept;
      }
      xs.resize(kept);
    }
    // The row's crossings left to right: the edges summed left of the
    // columns, the crossed ones, the edges summed right of them.
    int wind = 0;
    bool crossed_one = false;
    int prev = 0;
    int rs = 0, re = 0;
    bool pending = false;
    auto cross = [&](int col, int dir, int count) {
      const bool inside = rule == FillRule::kWinding ? wind != 0 : (wind & 1) != 0;
      if (crossed_one && inside && prev < col) {
        // Touching inside intervals make one run.
        if (pending && prev <= re) {
          re = std::max(re, col);
        } else {
          if (pending) fn(y, rs, re);
          rs = prev;
          re = col;
          pending = true;
        }
      }
      wind += rule == FillRule::kWinding ? dir : count;
      prev = col;
      crossed_one = true;
    };
    if (lefts.count > 0) cross(x_lo, lefts.dir, lefts.count);
    // As many crossings as columns: summed per column, which needs no
    // order (crossings in one column bound no run between them).
    Cross* const v = xs.data();
    const std::size_t nx = xs.size();
    if (nx > 64 && span <= 8 * nx) {
      if (column_dir.size() < span) column_dir.resize(span), column_count.resize(span);
      int* const cd = column_dir.data();
      int* const cc = column_count.data();
      for (std::size_t i = 0; i < nx; ++i) cd[v[i].col - x_lo] += v[i].dir, ++cc[v[i].col - x_lo];
      for (std::size_t k = 0; k < span; ++k) {
        if (cc[k] == 0) continue;
        cross(x_lo + static_cast<int>(k), cd[k], cc[k]);
        cd[k] = cc[k] = 0;
      }
    } else {
      // Many crossings within one row (a dense self-crossing figure) would
      // make the insertion sort quadratic: a row whose order turned over in
      // many places is sorted at once, and past a budget of moves any row is.
      std::size_t descents = 0;
      for (std::size_t i = 1; i < nx; ++i) descents += v[i].col < v[i - 1].col;
      const bool sort_now = descents * 8 > nx + 64;
      auto by_col = [](const Cross& a, const Cross& b) { return a.col < b.col; };
      if (sort_now) std::sort(v, v + nx, by_col);
      std::size_t budget = 8 * nx + 64;
      for (std::size_t i = 1; i < nx && !sort_now && descents > 0; ++i) {
        const Cross c = v[i];
        std::size_t j = i;
        for (; j > 0 && c.col < v[j - 1].col && budget > 0; --j, --budget) v[j] = v[j - 1];
        v[j] = c;
        if (budget == 0) {
          std::sort(v, v + nx, by_col);
          break;
        }
      }
      for (std::size_t i = 0; i < nx; ++i) cross(v[i].col, v[i].dir, 1);
    }
    if (rights.count > 0) cross(x_hi, rights.dir, rights.count);
    if (pending) fn(y, rs, re);
    ++y;
  }
}

namespace {
bool DashPieces(const std::vector<FlatFigure>& figures, const std::vector<double>& dashes, double offset,
                const std::function<bool(const std::vector<PointD>&)>& sink);
}  // namespace

std::vector<FlatFigure> StrokeOutline(const std::vector<FlatFigure>& figures, const StrokeStyle& style,
                                      const BoxD* keep, bool stop_when_covered) {
  struct KeepScope {
    explicit KeepScope(const BoxD* k) {
      g_keep = k;
      g_keep_covered = false;
    }
    ~KeepScope() {
      g_keep = nullptr;
      g_keep_covered = false;
      g_stop_when_covered = false;
    }
  } scope(keep);
  g_stop_when_covered = stop_when_covered && keep != nullptr;
  std::vector<FlatFigure> out;
  const double hw = std::max(style.width, 1.0) / 2;
  g_reach = hw * std::max(style.miter_limit, 1.0) + hw + 1;
  // Stroked as the pieces come: once one holds the whole box (and the
  // outline may stop there) the rest cannot change what the box shows.
  // Kept from outline to outline: it grows to the largest figure, and is let
  // go after one of more than 65536 points.
  thread_local std::vector<PointD> pts;
  auto stroke = [&](const std::vector<PointD>& points, bool closed) {
    StrokeFigure(out, points, closed, style, hw, pts);
    return !(g_stop_when_covered && g_keep_covered);
  };
  bool dashed = false;
  if (!style.dashes.empty())
    dashed = DashPieces(figures, style.dashes, style.dash_offset,
                        [&](const std::vector<PointD>& piece) { return stroke(piece, false); });
  if (!dashed)
    for (const FlatFigure& f : figures)
      if (!stroke(f.points, f.closed)) break;
  if (pts.size() > 65536) std::vector<PointD>().swap(pts);
  if (g_stop_when_covered && g_keep_covered) {
    out.clear();
    AddPiece(out, {{keep->left, keep->top}, {keep->right, keep->top}, {keep->right, keep->bottom},
                   {keep->left, keep->bottom}});
  }
  return out;
}

namespace {

// Hands each drawn piece of the figures under the dash pattern to sink, in
// order, until it answers false; false when the pattern is solid (no
// pieces: the figures draw as they are).
bool DashPieces(const std::vector<FlatFigure>& figures, const std::vector<double>& dashes, double offset,
                const std::function<bool(const std::vector<PointD>&)>& sink) {
  std::vector<double> d;
  double total = 0;
  for (double v : dashes) {
    d.push_back(std::isfinite(v) ? std::max(v, 0.0) : 0.0);
    total += d.back();
  }
  if (d.empty() || total < 1e-3) return false;
  double length = 0;
  for (const FlatFigure& f : figures) length += FigureLength(f);
  // A pattern too fine for the path's length draws solid.
  if (length / total * d.size() > 1e7) return false;
  bool stopped = false;
  double start = std::isfinite(offset) ? std::fmod(offset, total) : 0;
  if (start < 0) start += total;
  for (const FlatFigure& f : figures) {
    if (stopped) break;
    const std::vector<PointD>& pts = f.points;
    if (pts.empty()) continue;
    // A closed figure ends with a segment back to its first point.
    const std::size_t segments = f.closed ? pts.size() : pts.size() - 1;
    std::size_t i = 0;
    double pos = start;
    while (pos >= d[i]) {
      pos -= d[i];
      i = (i + 1) % d.size();
    }
    double rem = d[i] - pos;
    bool on = i % 2 == 0;
    std::vector<PointD> piece;
    double piece_len = 0;
    auto emit = [&]() {
      bool keep = piece.size() >= 2 && piece_len > 0;
      if (keep && g_keep != nullptr) {
        // Pieces whose stroke cannot reach the kept box are not made.
        double x0 = piece[0].x, x1 = x0, y0 = piece[0].y, y1 = y0;
        for (const PointD& p : piece) {
          x0 = std::min(x0, p.x);
          x1 = std::max(x1, p.x);
          y0 = std::min(y0, p.y);
          y1 = std::max(y1, p.y);
        }
        keep = !Outside(x0 - g_reach, y0 - g_reach, x1 + g_reach, y1 + g_reach);
      }
      if (keep && !stopped && !sink(piece)) stopped = true;
      piece.clear();
      piece_len = 0;
    };
    if (on) piece.push_back(pts[0]);
    for (std::size_t k = 0; k < segments && !stopped; ++k) {
      const PointD a = pts[k], b = k + 1 < pts.size() ? pts[k + 1] : pts[0];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      double done = 0;
      auto at = [&](double pos) { return PointD{a.x + (b.x - a.x) * pos / len, a.y + (b.y - a.y) * pos / len}; };
      // Dashes up to `stop` along the segment.
      auto walk = [&](double stop) {
        while (stop - done > rem && !stopped) {
          done += rem;
          const PointD m = at(done);
          if (on) {
            piece_len += rem;
            piece.push_back(m);
            emit();
          } else {
            piece.assign(1, m);
          }
          on = !on;
          i = (i + 1) % d.size();
          rem = d[i];
        }
        rem -= stop - done;
        if (on) {
          piece_len += stop - done;
          piece.push_back(stop == len ? b : at(stop));
        }
        done = stop;
      };
      // A long stretch whose stroke cannot reach the kept box moves the
      // pattern on in one step: the cost follows what can be seen.
      auto pass = [&](double stop) {
        double left = stop - done;
        if (on) emit();
        if (left < rem) {
          rem -= left;
        } else {
          left -= rem;
          i = (i + 1) % d.size();
          on = !on;
          // With an odd count of lengths the pattern turns over twice.
          left = std::fmod(left, d.size() % 2 ? 2 * total : total);
          while (left > d[i]) {
            left -= d[i];
            i = (i + 1) % d.size();
            on = !on;
          }
          rem = d[i] - left;
        }
        done = stop;
        if (on) piece.assign(1, stop == len ? b : at(stop));
      };
      // The stretch [head, tail] may be seen; short stretches either side
      // are walked as they are.
      double head = 0, tail = len;
      if (g_keep != nullptr && std::isfinite(len) && len > 4 * total) {
        const BoxD near{g_keep->left - g_reach - 1, g_keep->top - g_reach - 1, g_keep->right + g_reach + 1,
                        g_keep->bottom + g_reach + 1};
        double t0 = 1, t1 = 1;
        if (!ClipSegment(a, b, near, t0, t1)) t0 = t1 = 1;
        head = t0 * len;
        tail = std::max(head, t1 * len);
      }
      if (head > 4 * total) pass(head);
      if (len - tail > 4 * total) {
        walk(tail);
        pass(len);
      } else {
        walk(len);
      }
    }
    if (on) emit();
  }
  return true;
}

}  // namespace

std::vector<FlatFigure> DashFigures(const std::vector<FlatFigure>& figures, const std::vector<double>& dashes,
                                    double offset) {
  std::vector<FlatFigure> out;
  if (!DashPieces(figures, dashes, offset, [&](const std::vector<PointD>& piece) {
        out.push_back({piece, false});
        return true;
      }))
    return figures;
  return out;
}

}  // namespace zel::ui
