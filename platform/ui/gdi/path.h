#pragma once
// Paths for page rasterisation: figures of move, line, cubic Bézier,
// elliptic arc, ellipse, rounded rectangle and close, kept in the caller's
// coordinates and flattened through an affine transform when drawn.
//
// Rules that pictures depend on:
// - Coordinates are continuous: pixel (x, y) covers [x, x + 1) x [y, y + 1)
//   and its centre is (x + 0.5, y + 0.5).
// - Béziers are flattened after the transform into chords uniform in the
//   curve parameter, n = ceil(sqrt(3 L / (4 kFlattenTolerance))) of them for
//   L the larger second difference of the control points, so that no chord
//   lies more than kFlattenTolerance device pixels from the curve (n is at
//   most 4096).
// - Arcs and ellipses become Béziers first: at most a quarter turn each,
//   control distance 4/3 tan(sweep / 4) of the radius.
#include <cstddef>
#include <vector>

namespace zel::ui {

struct PointD {
  double x = 0;
  double y = 0;
  friend bool operator==(const PointD&, const PointD&) = default;
};

// x' = a x + c y + dx, y' = b x + d y + dy.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, dx = 0, dy = 0;
  PointD Apply(PointD p) const { return {a * p.x + c * p.y + dx, b * p.x + d * p.y + dy}; }
  // False when the matrix cannot be inverted.
  bool Invert(Affine& out) const;
  // This transform first, then `next`.
  Affine Then(const Affine& next) const;
  // Factor by which lengths grow: sqrt(|a d - b c|).
  double LengthScale() const;
};

constexpr double kFlattenTolerance = 0.1;

// A path that flattens to more points than this is refused: it draws
// nothing.
constexpr std::size_t kMaxFlatPoints = std::size_t{1} << 22;

struct BoxD {
  double left, top, right, bottom;
};

struct FlatFigure {
  std::vector<PointD> points;
  bool closed = false;
};

class Path {
 public:
  void MoveTo(PointD p);
  void LineTo(PointD p);
  void BezierTo(PointD c1, PointD c2, PointD end);
  // The arc of the ellipse inscribed in the box [left, right) x [top,
  // bottom), counterclockwise on the page (y down) from the ray of the
  // centre through `start` to the ray through `end`; the same ray twice
  // makes a whole turn. Starts a figure at the arc's first point, or draws a
  // line to it when line_to_start is set and a figure is open.
  void Arc(double left, double top, double right, double bottom, PointD start, PointD end, bool line_to_start);
  // Closed figures of their own.
  void Rectangle(double left, double top, double right, double bottom);
  void Ellipse(double left, double top, double right, double bottom);
  // Corners are quarter ellipses of radii rx, ry (each at most half the side).
  void RoundRect(double left, double top, double right, double bottom, double rx, double ry);
  // Closes the open figure (a line back to its first point).
  void Close();
  void Clear() {
    segments_.clear();
    open_ = false;
  }

  bool empty() const { return segments_.empty(); }
  // The last point, when there is one.
  bool Current(PointD& p) const;
  // Figures in device coordinates; a figure of a single point keeps it.
  // With a box, runs of a Bézier's chords whose piece of curve lies wholly
  // to one side of the box become one chord: what lies inside the box, and
  // the winding about any point in it, stay the same. Empty when more than
  // kMaxFlatPoints points would be made.
  std::vector<FlatFigure> Flatten(const Affine& t, const BoxD* keep = nullptr) const;

 private:
  enum class Op { kMove, kLine, kBezier, kClose };
  struct Segment {
    Op op;
    PointD p[3];
  };
  void ArcPieces(PointD c, double rx, double ry, double from, double sweep);
  std::vector<Segment> segments_;
  PointD first_{};
  bool open_ = false;
};

// Points of a flattened cubic from p0 (not included) to p3 (included); with
// a box, the points kept are among those made without it (see Flatten).
void FlattenBezier(PointD p0, PointD p1, PointD p2, PointD p3, std::vector<PointD>& out,
                   const BoxD* keep = nullptr);

}  // namespace zel::ui
