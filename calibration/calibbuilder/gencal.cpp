#include "calibration/calibbuilder/gencal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <numeric>

namespace {

// Inserts after the entries of equal or lower level: the list stays sorted
// and keeps file order among equal levels.
bool Insert(std::vector<GencalSample>& list, std::size_t capacity, const GencalSample& s) {
  if (list.size() >= capacity) return false;
  auto it = list.end();
  while (it != list.begin() && (it - 1)->level > s.level) --it;
  list.insert(it, s);
  return true;
}

}  // namespace

void CGencal::SetAdaptation(double a, double b, double p0, double q0) {
  a_ = a;
  b_ = b;
  p0_ = p0;
  q0_ = q0;
}

void CGencal::SetChannelIds(const std::int32_t* ids, int count) {
  std::memset(channel_ids_, 0, sizeof channel_ids_);
  for (int i = 0; i < count && i < 16; ++i) channel_ids_[i] = ids[i];
}

int CGencal::BuildSamples(const CBWorkRecord& w) {
  const int n = w.ink_count;
  const int patches = w.patch_count;
  // Paper colours: the mean over every patch without ink.
  double tw[3] = {}, mw[3] = {};
  int paper = 0;
  for (int p = 0; p < patches; ++p) {
    bool blank = true;
    for (int i = 0; i < n && blank; ++i) blank = w.gradation[static_cast<std::size_t>(p) * n + i] == 0;
    if (!blank) continue;
    for (int c = 0; c < 3; ++c) {
      tw[c] += w.target_lab[3 * p + c];
      mw[c] += w.measured_lab[3 * p + c];
    }
    ++paper;
  }
  if (paper == 0) return GENCAL_ERR_NO_PAPER;
  for (int c = 0; c < 3; ++c) {
    tw[c] /= paper;
    mw[c] /= paper;
  }
  target_samples_.assign(n, {});
  measured_samples_.assign(n, {});
  for (int i = 0; i < n; ++i) {
    // A list holds the paper entry and the ink's levels on the chart.
    const std::size_t capacity = std::max<std::size_t>(w.step_counts[i], 1);
    target_samples_[i].reserve(capacity);
    measured_samples_[i].reserve(capacity);
    target_samples_[i].push_back({0, {tw[0], tw[1], tw[2]}});
    measured_samples_[i].push_back({0, {mw[0], mw[1], mw[2]}});
  }
  for (int p = 0; p < patches; ++p) {
    for (int i = 0; i < n; ++i) {
      const std::int32_t v = w.gradation[static_cast<std::size_t>(p) * n + i];
      if (v == 0) continue;
      const std::size_t capacity = std::max<std::size_t>(w.step_counts[i], 1);
      const GencalSample t{static_cast<double>(v),
                           {w.target_lab[3 * p], w.target_lab[3 * p + 1], w.target_lab[3 * p + 2]}};
      const GencalSample m{static_cast<double>(v),
                           {w.measured_lab[3 * p], w.measured_lab[3 * p + 1], w.measured_lab[3 * p + 2]}};
      if (!Insert(target_samples_[i], capacity, t) || !Insert(measured_samples_[i], capacity, m))
        return GENCAL_ERR_SAMPLES;
      break;
    }
  }
  return GENCAL_OK;
}

int CGencal::Adapt() {
  if (p0_ == 0 || q0_ == 0) return GENCAL_OK;
  if (a_ < 0 || b_ < 0 || p0_ < 0 || p0_ > 200 || q0_ < 0 || q0_ > 200) return GENCAL_ERR_ADAPTATION;
  const double A = a_ == 0 ? 100 : a_;
  const double B = b_ == 0 ? 100 : b_;
  for (int ink = 0; ink < ink_count_; ++ink) {
    auto& meas = measured_samples_[ink];
    const auto& targ = target_samples_[ink];
    const GencalSample tw = targ[0];
    const GencalSample mw = meas[0];  // values from before the step
    for (std::size_t k = meas.size(); k-- > 0;) {
      GencalSample& m = meas[k];
      const double tkL = k < targ.size() ? targ[k].lab[0] : tw.lab[0];
      const double t = m.lab[0] / mw.lab[0];
      const double a = m.lab[1], b = m.lab[2];
      if (std::fabs(a) < A)
        m.lab[1] += t * (A - std::fabs(a)) * (tw.lab[1] - mw.lab[1]) / A + t * (a / p0_) * (tw.lab[0] - mw.lab[0]);
      if (std::fabs(b) < B)
        m.lab[2] += t * (B - std::fabs(b)) * (tw.lab[2] - mw.lab[2]) / B + t * (b / q0_) * (tw.lab[0] - mw.lab[0]);
      m.lab[0] += (tkL / tw.lab[0]) * (tw.lab[0] - mw.lab[0]);
    }
  }
  return GENCAL_OK;
}

void CGencal::ScanCurve(const double* target, const double* measured, std::int32_t* curve) {
  constexpr int P = calib::kCurvePositions;
  curve[0] = 0;
  curve[1] = 1;
  for (int c = 2; c < P; ++c) {
    double best = 1000.0;
    int pos = 1;
    for (int i = 1; i < P; ++i) {
      const double dL = measured[i] - target[c], da = measured[P + i] - target[P + c],
                   db = measured[2 * P + i] - target[2 * P + c];
      const double d = std::sqrt(dL * dL + da * da + db * db);
      if (d < best) {
        best = d;
        pos = i;
      }
    }
    curve[c] = pos;
  }
  for (int c = 0; c < P; ++c)
    if (curve[c] > kFullScale) curve[c] = kFullScale;
}

namespace {

// A run of consecutive curve points bounded by the chord from its first to
// its last point: no point of the run lies farther from the chord than dev,
// so none lies nearer a colour than its distance to the chord less dev.
// Measured curves are smooth: a short run hugs its chord, and the bound
// leaves out every run but the few beside the nearest point.
// Coordinates are named fields rather than arrays, and the loops below copy
// a point or bound into a local before reading it: no index arithmetic and
// one checked read per copy rather than per field.
struct Xyz {
  double x, y, z;
};

struct ChordBound {
  Xyz a;           // first point
  Xyz d;           // last point minus first
  double dd;       // squared length of d
  double dev;      // largest distance of a point from the chord, rounded up
  double scale;    // largest magnitude of a coordinate, for the rounding
};

double Abs3(const Xyz& v) { return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z))); }

// Distance of (p0, p1, p2) from the chord (not a number when the sums
// overflow). Every operand is read once into a local.
double ChordDistance(const ChordBound& bound, double p0, double p1, double p2) {
  const ChordBound b = bound;
  const double a0 = b.a.x, a1 = b.a.y, a2 = b.a.z;
  const double d0 = b.d.x, d1 = b.d.y, d2 = b.d.z;
  const double dd = b.dd;
  const double w0 = p0 - a0, w1 = p1 - a1, w2 = p2 - a2;
  double u = 0;
  if (dd > 0) u = std::clamp((w0 * d0 + w1 * d1 + w2 * d2) / dd, 0.0, 1.0);
  const double e0 = w0 - u * d0, e1 = w1 - u * d1, e2 = w2 - u * d2;
  return std::sqrt(e0 * e0 + e1 * e1 + e2 * e2);
}

double ChordDistance(const ChordBound& b, const Xyz& p) { return ChordDistance(b, p.x, p.y, p.z); }

// A measured colour and its position.
struct Point {
  Xyz c;
  int index;
};

// A half's bound as an earlier target left it (see SearchCurve).
struct Seen {
  double bound;  // at most the search's cap
  double drift;  // the way at that target
};

}  // namespace

struct CGencal::SearchScratch {
  std::vector<Point> points;
  std::vector<ChordBound> bounds;
  std::vector<Seen> seen;
};

void CGencal::SearchCurve(const double* target, const double* measured, std::int32_t* curve) {
  SearchScratch scratch;
  SearchCurve(target, measured, curve, scratch);
}

void CGencal::SearchCurve(const double* target, const double* measured, std::int32_t* curve,
                          SearchScratch& scratch) {
  constexpr int P = calib::kCurvePositions;
  const double* m[3] = {measured, measured + P, measured + 2 * P};
  // The positions 1 .. P-1 in their order, in a tree of runs halved down to
  // a few points, each run with its chord bound (ChordBound). A run whose
  // bound lies farther than the best distance so far cannot hold a nearer
  // colour. The result is that of the plain scan: the lowest position among
  // those at the smallest distance below 1000. A colour with a component
  // that is not a finite number is at no distance from anything and never
  // chosen; so is every position for such a target.
  auto& points = scratch.points;
  points.clear();
  points.reserve(P - 1);
  for (int i = 1; i < P; ++i)
    if (std::isfinite(m[0][i]) && std::isfinite(m[1][i]) && std::isfinite(m[2][i]))
      points.push_back({{m[0][i], m[1][i], m[2][i]}, i});
  // Of neighbouring positions with the very same colour (a flat stretch of
  // the curve) only the lowest can be chosen.
  points.erase(std::unique(points.begin(), points.end(),
                           [](const Point& x, const Point& y) {
                             return x.c.x == y.c.x && x.c.y == y.c.y && x.c.z == y.c.z;
                           }),
               points.end());
  // Node k of the run [lo, hi) has the children 2k+1 and 2k+2 of its
  // halves; runs this short are read whole.
  constexpr std::size_t kLeaf = 8;
  // Rounding of the bounds stays far below this share of the magnitudes.
  constexpr double kRounding = 1e-9;
  std::size_t depth = 0;
  for (std::size_t n = points.size(); n > kLeaf; n = (n + 1) / 2) ++depth;
  // Every node of the tree is written before it is read.
  auto& bounds = scratch.bounds;
  bounds.resize((std::size_t{2} << depth) - 1);
  // A distance that is not a number makes the run unbounded.
  auto farther = [](double dev, double e) { return e > dev || std::isnan(e) ? e : dev; };
  // Bounds from the halves up: a half's points lie within its dev of its
  // chord, and that chord within the larger distance of its two ends from
  // this run's chord, so the sum bounds this run's dev (a short run or half
  // is measured point by point).
  auto build = [&](auto& self, std::size_t node, std::size_t lo, std::size_t hi) -> void {
    const std::size_t mid = lo + (hi - lo) / 2;
    const bool whole = hi - lo <= kLeaf;
    if (!whole) {
      self(self, 2 * node + 1, lo, mid);
      self(self, 2 * node + 2, mid, hi);
    }
    ChordBound b;
    const Xyz first = points[lo].c;
    const Xyz last = points[hi - 1].c;
    b.a = first;
    b.d = {last.x - first.x, last.y - first.y, last.z - first.z};
    b.dd = b.d.x * b.d.x + b.d.y * b.d.y + b.d.z * b.d.z;
    double dev = 0, scale = 0;
    auto measure = [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) {
        const Xyz p = points[i].c;
        dev = farther(dev, ChordDistance(b, p));
        scale = std::max(scale, Abs3(p));
      }
    };
    if (whole) {
      measure(lo, hi);
    } else {
      const std::size_t halves[2][3] = {{2 * node + 1, lo, mid}, {2 * node + 2, mid, hi}};
      for (const auto& [child, from, to] : halves) {
        const ChordBound h = bounds[child];
        if (to - from <= kLeaf) {
          // Read whole; its scale is the half's.
          for (std::size_t i = from; i < to; ++i) dev = farther(dev, ChordDistance(b, points[i].c));
          scale = std::max(scale, h.scale);
          continue;
        }
        const double ends = farther(ChordDistance(b, points[from].c), ChordDistance(b, points[to - 1].c));
        dev = farther(dev, h.dev + ends);
        scale = std::max(scale, h.scale);
      }
    }
    b.scale = scale;
    b.dev = dev * (1 + kRounding) + kRounding * scale;
    bounds[node] = b;
  };
  if (!points.empty()) build(build, 0, 0, points.size());

  curve[0] = 0;
  curve[1] = 1;
  // The entry of the last answer: neighbouring targets lie close, so its
  // run is read first for a good first bound.
  std::size_t previous = 0;
  // A half's bound of an earlier target (its chord's, or what reading the
  // half showed), less the way the targets have gone since, still bounds
  // it: on the way up most halves are kept out without a new bound. The
  // way is summed up to kDriftLimit, then every bound is made anew.
  constexpr double kDriftLimit = 1e4, kBoundCap = 1e4;
  auto& seen = scratch.seen;
  seen.assign(bounds.size(), Seen{0, 0});
  double drift = 0;
  double last[3] = {};
  bool have_last = false;
  // A step of the way down and the other half it leaves. Its least is,
  // for the steps 0 .. k of the way, the least bound plus drift of their
  // halves: when that, less the drift since and the rounding, keeps every
  // half out (kSlack covers the sums' own rounding, far below 1e-9 for
  // values up to 1e4), the walk up ends there. Valid below least_valid.
  struct Step {
    std::size_t other, other_lo, other_hi;
    double least;
  };
  Step path[64];
  int way = 0;  // steps of path in use
  int least_valid = 0;
  constexpr double kSlack = 1e-9;
  std::size_t leaf_lo = 1, leaf_hi = 0;  // no way down yet
  for (int c = 2; c < P; ++c) {
    const double t[3] = {target[c], target[P + c], target[2 * P + c]};
    curve[c] = 1;
    if (!std::isfinite(t[0]) || !std::isfinite(t[1]) || !std::isfinite(t[2])) continue;
    const double t_scale = Abs3({t[0], t[1], t[2]});
    if (have_last) {
      const double step[3] = {t[0] - last[0], t[1] - last[1], t[2] - last[2]};
      const double way = std::sqrt(step[0] * step[0] + step[1] * step[1] + step[2] * step[2]);
      if (way <= kDriftLimit && drift + way <= kDriftLimit) {
        drift += way;
      } else {
        std::fill(seen.begin(), seen.end(), Seen{0, 0});
        least_valid = 0;
        drift = 0;
      }
    }
    std::copy(t, t + 3, last);
    have_last = true;
    // Only distances below 1000 count; among equal distances the lowest
    // position wins, as a scan that replaces only on a strictly nearer one.
    // The square root is taken only for a square within reach of the best.
    constexpr double kMargin = 1.0 + 1e-9;
    double best = 1000.0, reach = best * best * kMargin;
    int pos = -1;
    std::size_t found = previous;
    // The loops work on locals, written back at the end.
    const double t0 = t[0], t1 = t[1], t2 = t[2];
    const Point* const pts = points.data();
    const ChordBound* const nodes = bounds.data();
    // Returns the least squared distance of the run's points.
    auto scan = [&](std::size_t lo, std::size_t hi) {
      double near = best, within = reach, least_square = HUGE_VAL;
      int at = pos;
      std::size_t where = found;
      for (std::size_t i = lo; i < hi; ++i) {
        const Point q = pts[i];
        const double dL = q.c.x - t0, da = q.c.y - t1, db = q.c.z - t2;
        const double squared = dL * dL + da * da + db * db;
        least_square = std::min(least_square, squared);
        if (squared > within) continue;
        const double d = std::sqrt(squared);
        const int index = q.index;
        if (d < near || (d == near && at >= 0 && index < at)) {
          near = d;
          within = near * near * kMargin;
          at = index;
          where = i;
        }
      }
      best = near;
      reach = within;
      pos = at;
      found = where;
      return least_square;
    };
    // The nearest a run's colours can be: its chord's distance less dev,
    // less the rounding; 0 when that is not a number.
    auto lower = [&](std::size_t node) {
      const ChordBound b = nodes[node];
      const double g = ChordDistance(b, t0, t1, t2) - b.dev - kRounding * (t_scale + b.scale);
      return g > 0 ? g : 0.0;
    };
    // Reads the run's points that can be nearer than the best, and returns
    // the nearest any of its points can be: the least of its halves' bounds
    // and of the distances of the points read, less the rounding.
    auto search = [&](auto& self, std::size_t node, std::size_t lo, std::size_t hi) -> double {
      if (hi - lo <= kLeaf) {
        const double g = std::sqrt(scan(lo, hi)) - kRounding * (t_scale + nodes[node].scale);
        return g > 0 ? g : 0.0;
      }
      const std::size_t mid = lo + (hi - lo) / 2;
      const std::size_t left = 2 * node + 1, right = 2 * node + 2;
      double gl = lower(left), gr = lower(right);
      // The nearer half first, so the bound tightens early.
      if (gl <= gr) {
        if (gl * gl <= reach) gl = std::max(gl, self(self, left, lo, mid));
        if (gr * gr <= reach) gr = std::max(gr, self(self, right, mid, hi));
      } else {
        if (gr * gr <= reach) gr = std::max(gr, self(self, right, mid, hi));
        if (gl * gl <= reach) gl = std::max(gl, self(self, left, lo, mid));
      }
      return std::min(gl, gr);
    };
    if (!points.empty()) {
      // Down to the run of the last answer, that run read; then on the way
      // up each other half, unless its bound keeps it out: every point is
      // in one of them. The way down stays while the answer stays in its run.
      if (previous < leaf_lo || previous >= leaf_hi) {
        way = 0;
        least_valid = 0;
        std::size_t node = 0, lo = 0, hi = points.size();
        while (hi - lo > kLeaf) {
          const std::size_t mid = lo + (hi - lo) / 2;
          if (previous < mid) {
            path[way++] = {2 * node + 2, mid, hi, 0};
            node = 2 * node + 1;
            hi = mid;
          } else {
            path[way++] = {2 * node + 1, lo, mid, 0};
            node = 2 * node + 2;
            lo = mid;
          }
        }
        leaf_lo = lo;
        leaf_hi = hi;
      }
      scan(leaf_lo, leaf_hi);
      double least = least_valid > 0 ? path[least_valid - 1].least : HUGE_VAL;
      for (Step* step = path + least_valid; step != path + way; ++step) {
        const Seen half = seen[step->other];
        least = std::min(least, half.bound + half.drift);
        step->least = least;
      }
      least_valid = way;
      const double margin = drift + kRounding * (drift + kBoundCap) + kSlack;
      int steps = way;
      while (steps-- > 0) {
        const Step up = path[steps];
        const double all = up.least - margin;
        if (all > 0 && all * all > reach) break;
        const Seen before = seen[up.other];
        const double kept = before.bound - (drift - before.drift) - kRounding * (drift + before.bound);
        if (kept > 0 && kept * kept > reach) continue;
        double g = lower(up.other);
        if (g * g <= reach) g = std::max(g, search(search, up.other, up.other_lo, up.other_hi));
        seen[up.other] = Seen{std::min(g, kBoundCap), drift};
        least_valid = std::min(least_valid, steps);
      }
    }
    if (pos >= 0) {
      curve[c] = pos;
      previous = found;
    }
  }
  for (int c = 0; c < P; ++c)
    if (curve[c] > kFullScale) curve[c] = kFullScale;
}

int CGencal::Run(const CBWorkRecord& w) {
  try {
    const int n = w.ink_count;
    const std::size_t patches = w.patch_count;
    if (n < 1 || n > 16 || w.gradation.size() != patches * n || w.target_lab.size() != patches * 3 ||
        w.measured_lab.size() != patches * 3)
      return GENCAL_ERR_ARGUMENT;
    ink_count_ = n;
    curves_.assign(n, std::vector<std::int32_t>(calib::kCurvePositions, 0));
    int rc = BuildSamples(w);
    if (rc == GENCAL_OK) rc = Adapt();
    if (rc != GENCAL_OK) return rc;

    constexpr int P = calib::kCurvePositions;
    std::vector<double> target(3 * P), measured(3 * P);
    calib::SplineScratch scratch;
    SearchScratch search;
    for (int ink = 0; ink < n; ++ink) {
      const auto& ts = target_samples_[ink];
      const auto& ms = measured_samples_[ink];
      const int count = static_cast<int>(ts.size());
      std::vector<double> x(count), y(count);
      for (int i = 0; i < count; ++i) x[i] = ts[i].level;
      for (int c = 0; c < dimension_; ++c) {
        for (int i = 0; i < count; ++i) y[i] = ts[i].lab[c];
        calib::InterpolateCurve(x.data(), y.data(), count, target.data() + c * P, scratch);
        for (int i = 0; i < count; ++i) y[i] = ms[i].lab[c];
        calib::InterpolateCurve(x.data(), y.data(), count, measured.data() + c * P, scratch);
      }
      SearchCurve(target.data(), measured.data(), curves_[ink].data(), search);
    }
    return GENCAL_OK;
  } catch (const std::bad_alloc&) {
    return GENCAL_ERR_MEMORY;
  } catch (...) {
    return GENCAL_ERR_ARGUMENT;
  }
}
