/*
 * Records figures as segments in the caller's coordinates and turns them into lists of device
 * points. Arcs, ellipses and rounded corners are stored as Béziers, so flattening meets only
 * moves, lines, Béziers and closes. A figure starts with a move, which LineTo and BezierTo add
 * themselves when none is open; Flatten depends on this, because it appends to the latest figure.
 * Control points are transformed before the chord count is chosen, which keeps the tolerance in
 * device pixels.
 */
#include "platform/ui/gdi/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zel::ui {

// On failure out is left untouched. It must not be this same object, because out.a is written
// before a is read for out.d.
bool Affine::Invert(Affine& out) const {
  const double det = a * d - b * c;
  if (det == 0 || !std::isfinite(det)) return false;
  out.a = d / det;
  out.b = -b / det;
  out.c = -c / det;
  out.d = a / det;
  out.dx = -(out.a * dx + out.c * dy);
  out.dy = -(out.b * dx + out.d * dy);
  return true;
}

// The order matters: scaling by 2 and then moving by 5 gives dx = 5, while moving by 5 and then
// scaling by 2 gives dx = 10.
Affine Affine::Then(const Affine& n) const {
  Affine r;
  r.a = n.a * a + n.c * b;
  r.b = n.b * a + n.d * b;
  r.c = n.a * c + n.c * d;
  r.d = n.b * c + n.d * d;
  r.dx = n.a * dx + n.c * dy + n.dx;
  r.dy = n.b * dx + n.d * dy + n.dy;
  return r;
}

double Affine::LengthScale() const { return std::sqrt(std::fabs(a * d - b * c)); }

namespace {

// Chords in a run that is not split further.
constexpr int kCullRun = 16;

PointD BezierAt(PointD p0, PointD p1, PointD p2, PointD p3, double t) {
  const double u = 1 - t;
  const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
  return {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
}

// True when the piece of the cubic over [t0, t1] lies wholly to one side of
// the box: its control points (the curve's hull) do.
bool PieceOutside(PointD p0, PointD p1, PointD p2, PointD p3, double t0, double t1, const BoxD& box) {
  auto derivative = [&](double t) {
    const double u = 1 - t;
    const double a = 3 * u * u, b = 6 * u * t, c = 3 * t * t;
    return PointD{a * (p1.x - p0.x) + b * (p2.x - p1.x) + c * (p3.x - p2.x),
                  a * (p1.y - p0.y) + b * (p2.y - p1.y) + c * (p3.y - p2.y)};
  };
  const double h = (t1 - t0) / 3;
  const PointD a = BezierAt(p0, p1, p2, p3, t0), d = BezierAt(p0, p1, p2, p3, t1);
  const PointD da = derivative(t0), dd = derivative(t1);
  // The piece is itself a cubic: its inner control points lie a third of the parameter interval
  // along the end tangents. The test needs all four points beyond the same side, so a piece
  // passing a corner of the box may be kept although it misses the box.
  const PointD q[4] = {a, {a.x + h * da.x, a.y + h * da.y}, {d.x - h * dd.x, d.y - h * dd.y}, d};
  bool left = true, right = true, above = true, below = true;
  for (const PointD& p : q) {
    left = left && p.x < box.left;
    right = right && p.x > box.right;
    above = above && p.y < box.top;
    below = below && p.y > box.bottom;
  }
  return left || right || above || below;
}

}  // namespace

void FlattenBezier(PointD p0, PointD p1, PointD p2, PointD p3, std::vector<PointD>& out, const BoxD* keep) {
  const double l1 = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
  const double l2 = std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y);
  const double l = std::max(l1, l2);
  int n = 1;
  if (l > 0 && std::isfinite(l)) {
    // A second difference of 20 gives sqrt(60 / 0.4) = 12.2, so 13 chords. The clamp comes before
    // the cast, so the value fits an int; a zero or non-finite difference leaves one chord.
    const double want = std::ceil(std::sqrt(3 * l / (4 * kFlattenTolerance)));
    n = static_cast<int>(std::clamp(want, 1.0, 4096.0));
  }
  // The curve's points (at most n) are made in a buffer kept from curve to
  // curve and added to the figure at once.
  thread_local std::vector<PointD> buf;
  // The buffer only grows, and k, not its size, tells how many points belong to this curve. At
  // most n points are written, so n + 1 places are enough.
  if (buf.size() < static_cast<std::size_t>(n) + 1) buf.resize(static_cast<std::size_t>(n) + 1);
  PointD* const w = buf.data();
  std::size_t k = 0;
  auto point = [&](int i) { w[k++] = BezierAt(p0, p1, p2, p3, static_cast<double>(i) / n); };
  // Points i0 + 1 .. i1 (the last one is p3); a piece of curve away from the
  // box keeps only its end, one that may cross it is split in four.
  auto emit = [&](auto& self, int i0, int i1) -> void {
    if (keep != nullptr && i1 - i0 > 1 &&
        PieceOutside(p0, p1, p2, p3, static_cast<double>(i0) / n, static_cast<double>(i1) / n, *keep)) {
      // The end with i1 == n is left out here because p3 itself is added after the recursion,
      // exactly and once.
      if (i1 < n) point(i1);
      return;
    }
    if (keep == nullptr || i1 - i0 <= kCullRun) {
      for (int i = i0 + 1; i <= i1 && i < n; ++i) point(i);
      return;
    }
    // The quarter is rounded up so that the steps cover the run: 17 chords give q = 5 and pieces
    // of 5, 5, 5 and 2. Splitting on whole indices keeps the points on the same parameters i / n
    // as without a box.
    const int q = (i1 - i0 + 3) / 4;
    for (int j = i0; j < i1; j += q) self(self, j, std::min(j + q, i1));
  };
  emit(emit, 0, n);
  w[k++] = p3;
  out.insert(out.end(), w, w + k);
}

void Path::MoveTo(PointD p) {
  segments_.push_back({Op::kMove, {p, {}, {}}});
  first_ = p;
  open_ = true;
}

void Path::LineTo(PointD p) {
  if (!open_) {
    PointD from = p;
    // After a Close this is the closed figure's first point, so the new figure starts there. On an
    // empty path Current leaves from as it is, and the line starts and ends at p.
    Current(from);
    MoveTo(from);
  }
  segments_.push_back({Op::kLine, {p, {}, {}}});
}

void Path::BezierTo(PointD c1, PointD c2, PointD end) {
  if (!open_) {
    PointD from = c1;
    Current(from);
    MoveTo(from);
  }
  segments_.push_back({Op::kBezier, {c1, c2, end}});
}

void Path::Close() {
  if (!open_) return;
  // The first point is stored with the close so that Current can return it.
  segments_.push_back({Op::kClose, {first_, {}, {}}});
  open_ = false;
}

bool Path::Current(PointD& p) const {
  if (segments_.empty()) return false;
  const Segment& s = segments_.back();
  p = s.op == Op::kBezier ? s.p[2] : s.p[0];
  return true;
}

// Pieces of at most a quarter turn; the figure is open at the first point.
void Path::ArcPieces(PointD c, double rx, double ry, double from, double sweep) {
  // The 1e-9 keeps rounding from adding a piece when the sweep is a whole number of quarter turns.
  // A sweep of 3.5 radians is 2.23 quarters and takes 3 pieces.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
  const double step = sweep / pieces;
  // For a quarter turn k is 4/3 tan(22.5 degrees), about 0.5523. A negative sweep makes k negative
  // too, which turns the control points the right way.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  auto at = [&](double t) { return PointD{c.x + rx * std::cos(t), c.y - ry * std::sin(t)}; };
  for (int i = 0; i < pieces; ++i) {
    const double t0 = from + step * i, t1 = t0 + step;
    const PointD p0 = at(t0), p3 = at(t1);
    const PointD c1{p0.x - k * rx * std::sin(t0), p0.y - k * ry * std::cos(t0)};
    const PointD c2{p3.x + k * rx * std::sin(t1), p3.y + k * ry * std::cos(t1)};
    // Only control points and end are stored, so the caller must already have brought the path to
    // the first piece's start.
    segments_.push_back({Op::kBezier, {c1, c2, p3}});
  }
}

void Path::Arc(double left, double top, double right, double bottom, PointD start, PointD end, bool line_to_start) {
  const PointD c{(left + right) / 2, (top + bottom) / 2};
  const double rx = std::fabs(right - left) / 2, ry = std::fabs(bottom - top) / 2;
  // Parameter angle of the ellipse point on the ray through p (y grows down).
  auto angle = [&](PointD p) { return std::atan2(-(p.y - c.y) * rx, (p.x - c.x) * ry); };
  const double a0 = angle(start);
  // The difference of two atan2 results can be negative: from 90 degrees to 0 it is -90, which the
  // loop turns into 270. The small threshold makes nearly equal rays a whole turn.
  double sweep = angle(end) - a0;
  while (sweep <= 1e-12) sweep += 2 * std::numbers::pi;
  const PointD first{c.x + rx * std::cos(a0), c.y - ry * std::sin(a0)};
  if (line_to_start && open_) {
    LineTo(first);
  } else {
    MoveTo(first);
  }
  ArcPieces(c, rx, ry, a0, sweep);
}

void Path::Rectangle(double left, double top, double right, double bottom) {
  MoveTo({left, top});
  LineTo({right, top});
  LineTo({right, bottom});
  LineTo({left, bottom});
  Close();
}

void Path::Ellipse(double left, double top, double right, double bottom) {
  const PointD c{(left + right) / 2, (top + bottom) / 2};
  const double rx = std::fabs(right - left) / 2, ry = std::fabs(bottom - top) / 2;
  MoveTo({c.x + rx, c.y});
  ArcPieces(c, rx, ry, 0, 2 * std::numbers::pi);
  Close();
}

void Path::RoundRect(double left, double top, double right, double bottom, double rx, double ry) {
  // The sides are put in order first because clamp needs an upper bound not below 0.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  rx = std::clamp(rx, 0.0, (right - left) / 2);
  ry = std::clamp(ry, 0.0, (bottom - top) / 2);
  const double h = std::numbers::pi / 2;
  // The outline runs counterclockwise from the top of the right side. Each line leads to the start
  // of the next corner, and Close draws the right side.
  MoveTo({right, top + ry});
  ArcPieces({right - rx, top + ry}, rx, ry, 0, h);
  LineTo({left + rx, top});
  ArcPieces({left + rx, top + ry}, rx, ry, h, h);
  LineTo({left, bottom - ry});
  ArcPieces({left + rx, bottom - ry}, rx, ry, 2 * h, h);
  LineTo({right - rx, bottom});
  ArcPieces({right - rx, bottom - ry}, rx, ry, 3 * h, h);
  Close();
}

std::vector<FlatFigure> Path::Flatten(const Affine& t, const BoxD* keep) const {
  std::vector<FlatFigure> out;
  PointD last{};
  std::size_t done = 0;  // points of the figures before the last
  for (const Segment& s : segments_) {
    // done plus the last figure's points is the running total. Checking before each segment limits
    // the excess to what one segment adds, and the check after the loop covers the final one.
    if (!out.empty() && done + out.back().points.size() > kMaxFlatPoints) return {};
    switch (s.op) {
      case Op::kMove:
        if (!out.empty()) done += out.back().points.size();
        out.push_back({});
        last = t.Apply(s.p[0]);
        out.back().points.push_back(last);
        break;
      case Op::kLine:
        last = t.Apply(s.p[0]);
        out.back().points.push_back(last);
        break;
      case Op::kBezier: {
        const PointD p3 = t.Apply(s.p[2]);
        // last is already in device coordinates and must not be transformed again.
        FlattenBezier(last, t.Apply(s.p[0]), t.Apply(s.p[1]), p3, out.back().points, keep);
        last = p3;
        break;
      }
      case Op::kClose:
        // Closing sets a flag and does not repeat the first point in the list.
        out.back().closed = true;
        last = out.back().points.front();
        break;
    }
  }
  if (!out.empty() && done + out.back().points.size() > kMaxFlatPoints) return {};
  return out;
}

}  // namespace zel::ui
