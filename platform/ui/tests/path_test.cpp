// Paths, scan conversion, strokes, dashes and the path canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

#include "platform/ui/gdi/path_canvas.h"

namespace zel::ui {
namespace {

std::set<std::pair<int, int>> Pixels(const std::vector<FlatFigure>& figures, FillRule rule, PointD offset = {}) {
  std::set<std::pair<int, int>> out;
  FillSpans(
      figures, rule, -100, 100,
      [&](int y, int x0, int x1) {
        for (int x = x0; x < x1; ++x) out.insert({x, y});
      },
      offset);
  return out;
}

FlatFigure Closed(std::vector<PointD> p) { return {std::move(p), true}; }

TEST(PathFill, CentresInsideByEachRule) {
  // A pentagram: its centre is inside by winding, outside by alternation.
  const FlatFigure star = Closed({{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}});
  EXPECT_EQ(Pixels({star}, FillRule::kWinding).count({20, 20}), 1u);
  EXPECT_EQ(Pixels({star}, FillRule::kAlternate).count({20, 20}), 0u);
  EXPECT_EQ(Pixels({star}, FillRule::kAlternate).count({20, 8}), 1u);
  // Centres on the left and top edges are in, on the right and bottom out.
  const auto square = Pixels({Closed({{0.5, 0.5}, {3.5, 0.5}, {3.5, 2.5}, {0.5, 2.5}})}, FillRule::kWinding);
  EXPECT_EQ(square, (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
  // Two squares turned opposite ways overlap: winding keeps the overlap only when they agree.
  const FlatFigure a = Closed({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  const FlatFigure b = Closed({{2, 2}, {2, 6}, {6, 6}, {6, 2}});
  EXPECT_EQ(Pixels({a, b}, FillRule::kWinding).count({3, 3}), 0u);
  EXPECT_EQ(Pixels({a, b}, FillRule::kAlternate).count({3, 3}), 0u);
  // Runs of a row are apart even where figures touch.
  std::vector<std::pair<int, int>> runs;
  FillSpans({Closed({{0, 0}, {2, 0}, {2, 1}, {0, 1}}), Closed({{2, 0}, {4, 0}, {4, 1}, {2, 1}})},
            FillRule::kWinding, 0, 1, [&](int, int x0, int x1) { runs.push_back({x0, x1}); });
  EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{0, 4}}));
}

// Edges that cross one another many times between two rows (the row order
// of the crossings turns over): the runs still equal a point test of every
// pixel centre.
TEST(PathFill, DenseCrossingsMatchAPointTestOfEveryCentre) {
  std::vector<PointD> pts;
  const int n = 240;
  for (int i = 0; i < n; ++i) {
    const double a = 0.0137 + i * 0.4171, b = 0.0137 + (n - 1 - i) * 0.4171;
    pts.push_back({i % 2 == 0 ? a : b, i % 2 == 0 ? 0.1 : 9.9});
  }
  const std::vector<FlatFigure> figures{Closed(pts)};
  for (const FillRule rule : {FillRule::kAlternate, FillRule::kWinding}) {
    std::set<std::pair<int, int>> want;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 101; ++x) {
        const double cx = x + 0.5, cy = y + 0.5;
        int wind = 0, cross = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
          const PointD p = pts[i], q = pts[(i + 1) % pts.size()];
          if ((p.y <= cy) == (q.y <= cy)) continue;
          const double at = p.x + (cy - p.y) * (q.x - p.x) / (q.y - p.y);
          if (at < cx) {
            ++cross;
            wind += q.y > p.y ? 1 : -1;
          }
        }
        if (rule == FillRule::kWinding ? wind != 0 : cross % 2 != 0) want.insert({x, y});
      }
    EXPECT_EQ(Pixels(figures, rule), want) << (rule == FillRule::kWinding ? "winding" : "alternate");
  }
}

// Runs cut to a band of columns are the whole fill's runs cut to them,
// whether the edges lie across the columns, wholly beside them (summed per
// row, not crossed) or outnumber the columns (summed per column).
TEST(PathFill, RunsCutToColumnsAreTheWholeFillsRunsCut) {
  std::vector<PointD> zigzag;
  for (int i = 0; i < 300; ++i) zigzag.push_back({20.0 + 7 * std::sin(i * 0.7), 3.0 + i * 0.11});
  StrokeStyle wide;
  wide.width = 400;
  wide.join = LineJoin::kBevel;
  const BoxD keep{-1, -1, 41, 41};
  std::vector<PointD> star;
  for (int i = 0; i < 240; ++i) {
    const double a = 0.0137 + i * 0.4171, b = 0.0137 + (239 - i) * 0.4171;
    star.push_back({i % 2 == 0 ? a : b - 30, i % 2 == 0 ? 0.1 : 39.9});
  }
  struct Case {
    const char* name;
    std::vector<FlatFigure> figures;
  } cases[] = {
      {"wide pen outline", StrokeOutline({{zigzag, false}}, wide, &keep)},
      {"dense crossings", {Closed(star)}},
      {"beside the columns", {Closed({{-50, 2}, {-10, 5}, {-30, 30}}), Closed({{60, 2}, {90, 5}, {70, 30}}),
                              Closed({{-50, 10}, {90, 10}, {90, 20}, {-50, 20}})}},
      {"opposite turns", {Closed({{-60, 0}, {100, 0}, {100, 30}, {-60, 30}}),
                          Closed({{5, 5}, {5, 25}, {35, 25}, {35, 5}}), Closed({{-70, 8}, {-70, 12}, {-65, 12}})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const FillRule rule : {FillRule::kAlternate, FillRule::kWinding}) {
      for (const auto& [lo, hi] : std::vector<std::pair<int, int>>{{0, 40}, {7, 9}, {-5, 3}, {12, 200}}) {
        std::vector<std::tuple<int, int, int>> whole, cut;
        FillSpans(c.figures, rule, 0, 40, [&](int y, int x0, int x1) {
          x0 = std::max(x0, lo);
          x1 = std::min(x1, hi);
          if (x0 < x1) whole.emplace_back(y, x0, x1);
        });
        FillSpans(
            c.figures, rule, 0, 40, [&](int y, int x0, int x1) { cut.emplace_back(y, x0, x1); }, {}, lo, hi);
        EXPECT_EQ(cut, whole) << lo << ".." << hi << (rule == FillRule::kWinding ? " winding" : " alternate");
        EXPECT_FALSE(c.figures.empty());
      }
    }
  }
}

// A fill whose rows cross more edges than the limit draws nothing; one at
// the limit draws every figure.
TEST(PathFill, RowsOfTooManyCrossingsAreRefused) {
  auto bars = [](std::size_t n) {
    std::vector<FlatFigure> f;
    for (std::size_t i = 0; i < n; ++i) {
      const double x = static_cast<double>(i) * 2;
      f.push_back(Closed({{x, 0}, {x + 1, 0}, {x + 1, 10}, {x, 10}}));
    }
    return f;
  };
  const auto at_limit = Pixels(bars(kMaxRowCrossings / 2), FillRule::kWinding);
  EXPECT_EQ(at_limit.size(), kMaxRowCrossings / 2 * 10);
  EXPECT_TRUE(Pixels(bars(kMaxRowCrossings / 2 + 1), FillRule::kWinding).empty());
  // Crossings of different rows do not add up.
  std::vector<FlatFigure> staggered = bars(kMaxRowCrossings / 2);
  for (FlatFigure& f : bars(kMaxRowCrossings / 2)) {
    for (PointD& p : f.points) p.y += 20;
    staggered.push_back(std::move(f));
  }
  EXPECT_EQ(Pixels(staggered, FillRule::kWinding).size(), kMaxRowCrossings * 10);
}

TEST(PathFlatten, BeziersStayWithinTheTolerance) {
  const PointD p0{0, 0}, p1{300, -200}, p2{-100, 400}, p3{250, 120};
  std::vector<PointD> pts{p0};
  FlattenBezier(p0, p1, p2, p3, pts);
  ASSERT_GT(pts.size(), 10u);
  EXPECT_EQ(pts.back(), p3);
  for (int i = 0; i <= 2000; ++i) {
    const double t = i / 2000.0, u = 1 - t;
    const PointD c{u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                   u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y};
    double best = 1e9;
    for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
      const PointD a = pts[k], b = pts[k + 1];
      const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
      const double s = len2 > 0 ? std::clamp(((c.x - a.x) * dx + (c.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
      best = std::min(best, std::hypot(a.x + s * dx - c.x, a.y + s * dy - c.y));
    }
    ASSERT_LE(best, kFlattenTolerance + 1e-9) << t;
  }
  // A whole ellipse stays within its box and reaches each side.
  Path e;
  e.Ellipse(10, 20, 50, 40);
  const auto figs = e.Flatten(Affine{});
  ASSERT_EQ(figs.size(), 1u);
  EXPECT_TRUE(figs[0].closed);
  double x_lo = 1e9, x_hi = -1e9, y_lo = 1e9, y_hi = -1e9;
  for (const PointD& p : figs[0].points) {
    x_lo = std::min(x_lo, p.x);
    x_hi = std::max(x_hi, p.x);
    y_lo = std::min(y_lo, p.y);
    y_hi = std::max(y_hi, p.y);
  }
  EXPECT_NEAR(x_lo, 10, 1e-9);
  EXPECT_NEAR(x_hi, 50, 1e-9);
  EXPECT_NEAR(y_lo, 20, 1e-9);
  EXPECT_NEAR(y_hi, 40, 1e-9);
}

TEST(PathFlatten, ALineAfterClearStartsAFigure) {
  Path p;
  p.MoveTo({1, 1});
  p.Clear();
  p.LineTo({5, 5});
  p.LineTo({9, 1});
  const auto figs = p.Flatten(Affine{});
  ASSERT_EQ(figs.size(), 1u);
  EXPECT_EQ(figs[0].points, (std::vector<PointD>{{5, 5}, {5, 5}, {9, 1}}));
}

TEST(PathFlatten, CurvesAwayFromTheBoxBecomeChordsOfTheSamePoints) {
  const BoxD box{0, 8, 48, 32};
  struct Case {
    const char* name;
    double left, top, right, bottom;
  } cases[] = {
      {"huge ellipse around the box", -2e9, -2e9, 2e9, 2e9},
      {"huge ellipse crossing the box", -2e9, 20, 2e9, 4e9},
      {"ellipse inside the box", 4, 10, 40, 30},
      {"ellipse beside the box", 100, 0, 300, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Path e;
    e.Ellipse(c.left, c.top, c.right, c.bottom);
    const auto all = e.Flatten(Affine{});
    const auto kept = e.Flatten(Affine{}, &box);
    ASSERT_EQ(all.size(), 1u);
    ASSERT_EQ(kept.size(), 1u);
    // The points kept are points made without the box, in their order.
    std::size_t j = 0;
    for (const PointD& p : kept[0].points) {
      while (j < all[0].points.size() && !(all[0].points[j] == p)) ++j;
      ASSERT_LT(j, all[0].points.size());
    }
    // The fill of the box's rows is the same.
    auto inside = [](const std::vector<FlatFigure>& figures) {
      std::set<std::pair<int, int>> px;
      FillSpans(figures, FillRule::kWinding, 8, 32, [&](int y, int x0, int x1) {
        for (int x = std::max(x0, 0); x < std::min(x1, 48); ++x) px.insert({x, y});
      });
      return px;
    };
    EXPECT_EQ(inside(all), inside(kept));
  }
  // A curve far from the box keeps few of its thousands of points.
  Path huge;
  huge.Ellipse(-2e9, -2e9, 2e9, 2e9);
  EXPECT_GT(huge.Flatten(Affine{})[0].points.size(), 10000u);
  EXPECT_LT(huge.Flatten(Affine{}, &box)[0].points.size(), 100u);
}

TEST(PathFlatten, APathOfTooManyPointsIsRefused) {
  Path p;
  p.MoveTo({0, 0});
  // Each of these curves flattens to the most chords a curve gets.
  const std::size_t curves = kMaxFlatPoints / 4096 + 1;
  for (std::size_t i = 0; i < curves; ++i) p.BezierTo({1e6, 1e6}, {-1e6, 1e6}, {0, 0});
  EXPECT_TRUE(p.Flatten(Affine{}).empty());
  Path fewer;
  fewer.MoveTo({0, 0});
  for (std::size_t i = 0; i + 2 < curves; ++i) fewer.BezierTo({1e6, 1e6}, {-1e6, 1e6}, {0, 0});
  EXPECT_EQ(fewer.Flatten(Affine{}).size(), 1u);
}

// Renders into a white surface through the canvas.
Surface Render(int w, int h, const Affine& t, const std::function<void(PathCanvas&)>& draw) {
  Surface s;
  s.Create(w, h);
  s.Fill(kWhitePixel);
  PathCanvas c;
  c.Attach(&s, w, h, 0);
  c.SetTransform(t);
  draw(c);
  return s;
}

// The path stroked on rows [top, bottom) of a w x h page alone shows what
// the whole page shows there, and something is painted.
void ExpectBandShowsThePage(const Path& path, const StrokeStyle& pen, int w, int h, int top, int bottom) {
  const Surface page = Render(w, h, Affine{}, [&](PathCanvas& canvas) {
    canvas.SetPen(pen);
    canvas.StrokePath(path);
  });
  Surface band;
  band.Create(w, bottom - top);
  band.Fill(kWhitePixel);
  PathCanvas canvas;
  canvas.Attach(&band, w, h, top);
  canvas.SetPen(pen);
  canvas.StrokePath(path);
  int painted = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(band.At(x, y - top), page.At(x, y)) << x << "," << y;
      painted += page.At(x, y) != kWhitePixel;
    }
  EXPECT_GT(painted, 0);
}

RECT Box(const Surface& s) {
  RECT r{1 << 20, 1 << 20, -1, -1};
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.At(x, y) != kWhitePixel) r = {std::min<int>(r.left, x), std::min<int>(r.top, y), std::max<int>(r.right, x + 1),
                                          std::max<int>(r.bottom, y + 1)};
  return r;
}

TEST(PathStroke, WidthsAndCapsOfAHorizontalLine) {
  struct Case {
    double width;
    LineCap cap;
    RECT box;
  } cases[] = {
      {1, LineCap::kFlat, {2, 5, 12, 6}},   {0, LineCap::kFlat, {2, 5, 12, 6}},
      {3, LineCap::kFlat, {2, 4, 12, 7}},   {3, LineCap::kSquare, {1, 4, 14, 7}},
      {10, LineCap::kFlat, {2, 0, 12, 10}}, {10, LineCap::kSquare, {0, 0, 17, 10}},
      {3, LineCap::kRound, {1, 4, 14, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const Surface s = Render(24, 12, Affine{}, [&](PathCanvas& canvas) {
      StrokeStyle pen;
      pen.width = c.width;
      pen.cap = c.cap;
      canvas.SetPen(pen);
      Path p;
      p.MoveTo({2, 5});
      p.LineTo({12, 5});
      canvas.StrokePath(p);
    });
    EXPECT_EQ(Box(s), c.box);
  }
}

TEST(PathStroke, MiterLimitCutsSharpJoinsToBevels) {
  auto draw = [](double limit) {
    return Render(40, 40, Affine{}, [&](PathCanvas& canvas) {
      StrokeStyle pen;
      pen.width = 6;
      pen.cap = LineCap::kFlat;
      pen.join = LineJoin::kMiter;
      pen.miter_limit = limit;
      canvas.SetPen(pen);
      Path p;
      p.MoveTo({5, 35});
      p.LineTo({20, 10});
      p.LineTo({35, 35});
      canvas.StrokePath(p);
    });
  };
  const RECT sharp = Box(draw(10)), cut = Box(draw(1));
  EXPECT_LT(sharp.top, cut.top);  // the miter tip reaches above the bevel
  EXPECT_EQ(sharp.bottom, cut.bottom);
}

TEST(PathDash, PiecesFollowThePatternAndItsOffset) {
  const std::vector<FlatFigure> line{{{{0, 0}, {100, 0}}, false}};
  auto starts = [&](std::vector<double> dashes, double offset) {
    std::vector<std::pair<double, double>> out;
    for (const auto& f : DashFigures(line, dashes, offset)) out.push_back({f.points.front().x, f.points.back().x});
    return out;
  };
  const auto plain = starts({10, 5}, 0);
  ASSERT_EQ(plain.size(), 7u);
  EXPECT_EQ(plain[0], (std::pair<double, double>{0, 10}));
  EXPECT_EQ(plain[6], (std::pair<double, double>{90, 100}));
  const auto shifted = starts({10, 5}, 12);
  ASSERT_FALSE(shifted.empty());
  EXPECT_EQ(shifted[0], (std::pair<double, double>{3, 13}));
  // The gaps of the pattern: zero-length dashes draw nothing.
  const auto gaps = starts({0, 10, 5, 0}, 0);
  ASSERT_EQ(gaps.size(), 6u);
  EXPECT_EQ(gaps[0], (std::pair<double, double>{10, 15}));
  EXPECT_TRUE(starts({0, 5}, 0).empty());
  EXPECT_EQ(starts({0, 0}, 0).size(), 1u);  // a pattern of nothing is solid
}

// A band of rows drawn on its own shows what the whole page shows there,
// for dashed strokes and curves that reach far beyond it.
TEST(PathCanvas, ABandShowsWhatThePageShowsForFarReachingDashesAndCurves) {
  struct Case {
    const char* name;
    std::function<void(Path&)> make;
    std::vector<double> dashes;
  } cases[] = {
      {"long dashed line", [](Path& p) { p.MoveTo({-5e6, 21}); p.LineTo({5e6, 23}); }, {3, 2}},
      {"odd pattern", [](Path& p) { p.MoveTo({-3e5, -2e5}); p.LineTo({3e5, 2e5}); }, {4, 1, 2}},
      {"dashed ellipse", [](Path& p) { p.Ellipse(-1e5, 20, 1e5, 4e5); }, {5, 3}},
      {"solid huge ellipse", [](Path& p) { p.Ellipse(-2e9, 20, 2e9, 4e9); }, {}},
  };
  constexpr int kW = 48, kH = 40, kTop = 16, kBottom = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Path path;
    c.make(path);
    StrokeStyle pen;
    pen.width = 3;
    pen.cap = LineCap::kSquare;
    pen.dashes = c.dashes;
    pen.dash_offset = 1;
    ExpectBandShowsThePage(path, pen, kW, kH, kTop, kBottom);
  }
}

// Round joins and caps of a wide pen whose circles hold the whole band: the
// band, drawn on its own, shows what the page (where the circles do not
// hold everything) shows there; a zigzag of thousands of such joins too.
TEST(PathCanvas, WidePenRoundJoinsShowOnABandAsOnThePage) {
  struct Case {
    const char* name;
    double width;
    std::function<void(Path&)> make;
  } cases[] = {
      {"one join", 60, [](Path& p) { p.MoveTo({-40, 60}); p.LineTo({24, 23}); p.LineTo({90, 60}); }},
      {"a dot", 60, [](Path& p) { p.MoveTo({24, 23}); p.LineTo({24, 23}); }},
      {"zigzag", 70,
       [](Path& p) {
         p.MoveTo({0, 23});
         for (int i = 1; i < 3000; ++i) p.LineTo({24 + (i % 2 ? 0.5 : -0.5), 23 + (i % 3) * 0.25});
       }},
      {"far joins", 60, [](Path& p) { p.MoveTo({24, -200}); p.LineTo({30, -150}); p.LineTo({24, 23}); }},
  };
  constexpr int kW = 48, kH = 40, kTop = 16, kBottom = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Path path;
    c.make(path);
    StrokeStyle pen;
    pen.width = c.width;
    ExpectBandShowsThePage(path, pen, kW, kH, kTop, kBottom);
  }
}

// The outline of such a stroke holds the kept box once, not a circle of
// thousands of points per join.
TEST(PathStroke, JoinsRoundTheKeptBoxMakeOnePiece) {
  std::vector<PointD> zigzag;
  for (int i = 0; i < 1000; ++i) zigzag.push_back({10.0 + (i % 2), 10.0 + (i % 3)});
  StrokeStyle pen;
  pen.width = 1e5;
  const BoxD keep{0, 0, 20, 20};
  const auto outline = StrokeOutline({{zigzag, false}}, pen, &keep);
  // A piece per segment, and the box for every join and both caps.
  ASSERT_EQ(outline.size(), 999u + 1);
  int boxes = 0;
  for (const FlatFigure& f : outline) {
    EXPECT_EQ(f.points.size(), 4u);
    bool is_box = f.points.size() == 4;
    for (const PointD& p : f.points)
      is_box = is_box && (p.x == keep.left || p.x == keep.right) && (p.y == keep.top || p.y == keep.bottom);
    boxes += is_box;
  }
  EXPECT_EQ(boxes, 1);
}

// An outline that may stop at the first piece holding the whole box is that
// box when a round join or cap holds it, dashed or not, and else the whole
// outline; either way it fills the box's pixels as the whole outline does.
TEST(PathStroke, AnOutlineStoppedAtACoveringPieceFillsTheSame) {
  std::vector<PointD> zigzag;
  for (int i = 0; i < 400; ++i) zigzag.push_back({10.0 + 30 * std::sin(i * 0.9), -40.0 + i * 0.3});
  const BoxD keep{-1, 9, 41, 31};
  struct Case {
    const char* name;
    double width;
    LineJoin join;
    LineCap cap;
    std::vector<double> dashes;
    bool closed;
    bool covered;
  } cases[] = {
      {"wide round joins", 1e4, LineJoin::kRound, LineCap::kFlat, {}, false, true},
      {"wide round caps of dashes", 1e4, LineJoin::kBevel, LineCap::kRound, {3, 5}, false, true},
      {"wide bevel joins", 1e4, LineJoin::kBevel, LineCap::kFlat, {}, false, false},
      {"wide miter joins of a closed figure", 1e4, LineJoin::kMiter, LineCap::kRound, {}, true, false},
      {"narrow round pen", 3, LineJoin::kRound, LineCap::kRound, {}, false, false},
      {"narrow dashes", 2, LineJoin::kRound, LineCap::kRound, {4, 2}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StrokeStyle pen;
    pen.width = c.width;
    pen.join = c.join;
    pen.cap = c.cap;
    pen.dashes = c.dashes;
    const std::vector<FlatFigure> figures{{zigzag, c.closed}};
    const auto whole = StrokeOutline(figures, pen, &keep);
    const auto stopped = StrokeOutline(figures, pen, &keep, true);
    if (c.covered) {
      ASSERT_EQ(stopped.size(), 1u);
      EXPECT_EQ(stopped[0].points.size(), 4u);
      EXPECT_GT(whole.size(), 100u);
    } else {
      ASSERT_EQ(stopped.size(), whole.size());
      for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(stopped[i].points, whole[i].points) << i;
    }
    auto pixels = [&](const std::vector<FlatFigure>& outline) {
      std::vector<std::tuple<int, int, int>> runs;
      FillSpans(outline, FillRule::kWinding, 10, 30, [&](int y, int x0, int x1) { runs.emplace_back(y, x0, x1); },
                {}, 0, 40);
      return runs;
    };
    EXPECT_EQ(pixels(stopped), pixels(whole));
    EXPECT_FALSE(pixels(whole).empty());
  }
}

TEST(PathCanvas, TiesAreDecidedAsOnTheUprightPage) {
  // Edges through pixel centres, drawn upright and turned a quarter and a half turn.
  auto draw = [](PathCanvas& c) {
    Path p;
    p.MoveTo({1, 1});
    p.LineTo({13, 5});
    p.LineTo({4, 11});
    p.Close();
    c.FillPath(p, FillRule::kAlternate);
  };
  const Surface up = Render(16, 12, Affine{}, draw);
  const Surface half = Render(16, 12, Affine{-1, 0, 0, -1, 15, 11}, draw);
  const Surface quarter = Render(12, 16, Affine{0, 1, -1, 0, 11, 0}, draw);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(half.At(15 - x, 11 - y), up.At(x, y)) << x << "," << y;
      ASSERT_EQ(quarter.At(11 - y, x), up.At(x, y)) << x << "," << y;
    }
}

TEST(PathCanvas, PatternsRasterCodesClipsAndImages) {
  const std::uint8_t checker[2] = {0x80, 0x40};  // 2 x 2 diagonal
  Surface s = Render(8, 4, Affine{}, [&](PathCanvas& c) {
    c.SetColor(0x000000FF);
    c.SetBackColor(0x00FF0000);
    // Transparent pattern over the left half, opaque over the right.
    ASSERT_TRUE(c.SetMonoPattern(checker, 2, 2, 1, false));
    Path left;
    left.Rectangle(0, 0, 4, 2);
    c.FillPath(left, FillRule::kWinding);
    ASSERT_TRUE(c.SetMonoPattern(checker, 2, 2, 1, true));
    Path right;
    right.Rectangle(4, 0, 8, 2);
    c.FillPath(right, FillRule::kWinding);
    c.ClearPattern();
    // Exclusive-or inside a clip that is given back.
    c.Save();
    Path clip;
    clip.Rectangle(0, 2, 2, 4);
    c.ClipToPath(clip, FillRule::kWinding);
    c.SetRop(0x5A);
    c.SetColor(0x00FFFFFF);
    Path all;
    all.Rectangle(0, 2, 8, 4);
    c.FillPath(all, FillRule::kWinding);
    EXPECT_TRUE(c.Restore());
    EXPECT_FALSE(c.Restore());
    // Two source pixels stretched over three: a b b.
    c.SetRop(0xCC);
    const std::uint32_t src[2] = {0x00112233, 0x00445566};
    c.DrawImage(src, 2, 1, 4, 3, 3, 1);
  });
  EXPECT_EQ(s.At(0, 0), 0x000000FFu);
  EXPECT_EQ(s.At(1, 0), kWhitePixel);
  EXPECT_EQ(s.At(4, 0), 0x000000FFu);
  EXPECT_EQ(s.At(5, 0), 0x00FF0000u);
  EXPECT_EQ(s.At(0, 2), 0u);  // white xor white
  EXPECT_EQ(s.At(2, 2), kWhitePixel);
  EXPECT_EQ(s.At(4, 3), 0x00112233u);
  EXPECT_EQ(s.At(5, 3), 0x00445566u);
  EXPECT_EQ(s.At(6, 3), 0x00445566u);
  EXPECT_EQ(s.At(7, 3), kWhitePixel);
}


// Upright and turned pages take a shortcut through per-column tables (and
// unscaled images on upright pages a row copy); a shear too small to move
// any pixel sends the same drawing down the general per-pixel path, which
// must give the same picture.
TEST(PathCanvas, ImagesOnUprightAndTurnedPagesMatchTheGeneralPath) {
  std::vector<std::uint32_t> src(7 * 5);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint32_t>(i * 0x0A0B0C + 0x010203);
  const std::uint8_t dots[2] = {0x80, 0x40};
  const Affine transforms[] = {
      {1, 0, 0, 1, 0, 0},          {1.37, 0, 0, 1.37, 0.313, 0.271}, {-1.37, 0, 0, 1.21, 39.313, 0.271},
      {-1, 0, 0, -1, 39, 29},       {0, 1.37, -1.37, 0, 29.313, 0.271}, {0, -1.21, 1.37, 0, 0.313, 29.271},
  };
  for (const Affine& t : transforms) {
    for (const std::uint8_t rop : {std::uint8_t{0xCC}, std::uint8_t{0x66}}) {
      SCOPED_TRACE(testing::Message() << t.a << " " << t.b << " " << t.c << " " << t.d << " rop " << int(rop));
      auto draw = [&](PathCanvas& c) {
        c.SetRop(rop);
        c.SetColor(0x00336699);
        if (rop != 0xCC) {
          ASSERT_TRUE(c.SetMonoPattern(dots, 2, 2, 1, true));
        }
        c.DrawImage(src.data(), 7, 5, 2.37, 1.29, 17.5, 13);
        c.DrawImage(src.data(), 7, 5, 3.11, 15.17, 4, 3);
        c.DrawImage(src.data(), 7, 5, 20.37, 3.29, 7, 5);  // unscaled
      };
      const Surface fast = Render(40, 30, t, draw);
      Affine slanted = t;
      slanted.b += 1e-9;
      slanted.c += 1e-9;
      const Surface general = Render(40, 30, slanted, draw);
      int drawn = 0;
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
          ASSERT_EQ(fast.At(x, y), general.At(x, y)) << x << "," << y;
          drawn += fast.At(x, y) != kWhitePixel;
        }
      EXPECT_GT(drawn, 200);
    }
  }
}

}  // namespace
}  // namespace zel::ui
