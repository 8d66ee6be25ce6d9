#include "printdata/screentables/colour_tables.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "printdata/screentables/byte_writer.h"

namespace zel::screentables {
namespace {

namespace pm = zel::printmodel;
using Demands = std::array<double, 4>;  // C, M, Y, K

// A cyan or magenta demand d as its light and dark ink values: light ink
// alone up to a third (it carries the highlights without a grain of dark
// dots), dark ink from a quarter, the light ink easing off to 0.3.
double LightPart(double d) { return d <= 1.0 / 3 ? 2.25 * d : 0.75 - 0.45 * (d - 1.0 / 3) * 1.5; }
double DarkPart(double d) { return d <= 0.25 ? 0 : std::pow((d - 0.25) / 0.75, 1.4); }

void ToInks(const Demands& u, double inks[kInkCount]) {
  inks[0] = DarkPart(u[0]);
  inks[1] = DarkPart(u[1]);
  inks[2] = u[2];
  inks[3] = u[3];
  inks[4] = LightPart(u[0]);
  inks[5] = LightPart(u[1]);
}

// The share of positions each dot size takes at a value, as DotScreen lays
// it: the level curve, then the dot-size rows (both interpolated).
std::array<double, 3> Shares(const DotRows& rows, const LevelCurve& curve, double value) {
  const double at = std::clamp(value, 0.0, 1.0) * 255;
  const auto i = static_cast<std::size_t>(std::min(254.0, std::floor(at)));
  const double level = (curve[i] + (curve[i + 1] - curve[i]) * (at - static_cast<double>(i))) / 256.0;
  const auto j = static_cast<std::size_t>(std::min(254.0, std::floor(level)));
  const double t = level - static_cast<double>(j);
  std::array<double, 3> s;
  for (std::size_t d = 0; d < 3; ++d) s[d] = (rows[j][d] + (rows[j + 1][d] - static_cast<double>(rows[j][d])) * t) / kFullDot;
  return s;
}

// The screen spreads a pixel's ink over its neighbours and the separation
// grid dithers between its entries: the nodes keep this share of the
// paper's ink limit, so the page stays within it after screening.
constexpr double kInkLimitShare = 0.95;

struct Solver {
  const PaperInkModel& paper;
  pm::PrintModel model;
  double ink_limit;
  double black_y = 0;  // the darkest printable luminance
  Demands black_point{0, 0, 0, 1};  // the inks that print it

  explicit Solver(const PaperInkModel& p)
      : paper(p), model(*p.paper), ink_limit(kInkLimitShare * p.paper->ink_limit) {
    // Full black with as much of the three colours as the ink limit lets in.
    black_y = 1;
    for (int step = 0; step <= 20; ++step) {
      const double t = step / 20.0;
      double inks[kInkCount];
      ToInks({t, t, t, 1}, inks);
      const pm::DotShares dots = InkDots(paper, inks);
      if (model.TotalInk(dots) > ink_limit) break;
      const double y = model.Xyz(dots)[1];
      if (y < black_y) black_y = y, black_point = {t, t, t, 1};
    }
  }

  pm::Lab Target(int red, int green, int blue) const {
    std::array<double, 3> xyz =
        pm::LinearSrgbToXyz({pm::SrgbToLinear(red / 255.0), pm::SrgbToLinear(green / 255.0), pm::SrgbToLinear(blue / 255.0)});
    // Black point compensation: sRGB black to the printer's darkest colour.
    const std::array<double, 3> white = pm::LinearSrgbToXyz({1, 1, 1});
    for (std::size_t c = 0; c < 3; ++c) xyz[c] = xyz[c] * (1 - black_y) + white[c] * black_y;
    return pm::XyzToLab(xyz);
  }

  // Grey component replacement: the black share the colour asks for.
  static double BlackShare(const pm::Lab& target) {
    const double dark = std::pow(std::clamp((40 - target.L) / 35, 0.0, 1.0), 1.5);
    const double neutral = 1 - 0.5 * std::clamp(pm::Chroma(target) / 30, 0.0, 1.0);
    return dark * neutral;
  }

  static constexpr int kResiduals = 5;
  using Residuals = std::array<double, kResiduals>;
  Residuals Evaluate(const Demands& u, const pm::Lab& target, double black) const {
    double inks[kInkCount];
    ToInks(u, inks);
    const pm::DotShares dots = InkDots(paper, inks);
    const pm::Lab lab = model.PrintedLab(dots);
    const double over = std::max(0.0, model.TotalInk(dots) - ink_limit);
    return {1.5 * (lab.L - target.L), lab.a - target.a, lab.b - target.b, 2.0 * (u[3] - black), 40 * over};
  }
  double Ink(const Demands& u) const {
    double inks[kInkCount];
    ToInks(u, inks);
    return model.TotalInk(InkDots(paper, inks));
  }
  // Within the ink limit: the three colours scaled back (black kept) as far
  // as needed.
  Demands Limited(const Demands& u) const {
    if (Ink(u) <= ink_limit) return u;
    double low = 0, high = 1;
    for (int i = 0; i < 30; ++i) {
      const double mid = (low + high) / 2;
      const Demands v = {u[0] * mid, u[1] * mid, u[2] * mid, u[3]};
      (Ink(v) <= ink_limit ? low : high) = mid;
    }
    return {u[0] * low, u[1] * low, u[2] * low, u[3]};
  }
  static double Cost(const Residuals& r) {
    double s = 0;
    for (double v : r) s += v * v;
    return s;
  }

  Demands Solve(const pm::Lab& target, int red, int green, int blue) const {
    const double black = BlackShare(target);
    Demands u = Limited({1 - red / 255.0, 1 - green / 255.0, 1 - blue / 255.0, black});
    Residuals r = Evaluate(u, target, black);
    double cost = Cost(r), lambda = 1e-3;
    for (int iteration = 0; iteration < 60 && cost > 1e-6; ++iteration) {
      // Jacobian by differences, stepping inside the box.
      double jac[kResiduals][4];
      for (std::size_t k = 0; k < 4; ++k) {
        Demands v = u;
        const double h = v[k] > 0.999 ? -1e-3 : 1e-3;
        v[k] += h;
        const Residuals rv = Evaluate(v, target, black);
        for (std::size_t i = 0; i < kResiduals; ++i) jac[i][k] = (rv[i] - r[i]) / h;
      }
      double jtj[4][4] = {}, jtr[4] = {};
      for (std::size_t i = 0; i < kResiduals; ++i)
        for (std::size_t a = 0; a < 4; ++a) {
          jtr[a] += jac[i][a] * r[i];
          for (std::size_t b = 0; b < 4; ++b) jtj[a][b] += jac[i][a] * jac[i][b];
        }
      bool improved = false;
      for (int attempt = 0; attempt < 8 && !improved; ++attempt) {
        double m[4][5];
        for (std::size_t a = 0; a < 4; ++a) {
          for (std::size_t b = 0; b < 4; ++b) m[a][b] = jtj[a][b] + (a == b ? lambda * (jtj[a][a] + 1e-6) : 0);
          m[a][4] = -jtr[a];
        }
        // Gaussian elimination with partial pivoting.
        for (std::size_t c = 0; c < 4; ++c) {
          std::size_t p = c;
          for (std::size_t q = c + 1; q < 4; ++q)
            if (std::fabs(m[q][c]) > std::fabs(m[p][c])) p = q;
          for (std::size_t k = 0; k < 5; ++k) std::swap(m[c][k], m[p][k]);
          if (std::fabs(m[c][c]) < 1e-15) m[c][c] = 1e-15;
          for (std::size_t q = c + 1; q < 4; ++q) {
            const double f = m[q][c] / m[c][c];
            for (std::size_t k = c; k < 5; ++k) m[q][k] -= f * m[c][k];
          }
        }
        double step[4];
        for (std::size_t c = 4; c-- > 0;) {
          double s = m[c][4];
          for (std::size_t k = c + 1; k < 4; ++k) s -= m[c][k] * step[k];
          step[c] = s / m[c][c];
        }
        Demands v;
        for (std::size_t k = 0; k < 4; ++k) v[k] = std::clamp(u[k] + step[k], 0.0, 1.0);
        v = Limited(v);
        const Residuals rv = Evaluate(v, target, black);
        const double cv = Cost(rv);
        if (cv < cost) {
          improved = true;
          const double gain = cost - cv;
          u = v, r = rv, cost = cv;
          lambda = std::max(1e-7, lambda / 3);
          if (gain < 1e-9) iteration = 1000;
        } else {
          lambda *= 4;
        }
      }
      if (!improved) break;
    }
    // Within a step of the table of either end is that end.
    for (double& v : u) v = v < 1.0 / 255 ? 0 : v > 254.0 / 255 ? 1 : v;
    return Limited(u);
  }

  void Inks(int red, int green, int blue, double inks[kInkCount]) const {
    // sRGB black is the black point: the inks that print it.
    if (red == 0 && green == 0 && blue == 0) return ToInks(black_point, inks);
    ToInks(Solve(Target(red, green, blue), red, green, blue), inks);
  }
};

std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

int NodeValue(int i) { return kNodeValues[i]; }

}  // namespace

pm::DotShares InkDots(const PaperInkModel& paper, const double inks[kInkCount]) {
  pm::DotShares dots;
  static constexpr pm::Ink kModelInk[kInkCount] = {pm::kCyan, pm::kMagenta, pm::kYellow,
                                                  pm::kBlack, pm::kLightCyan, pm::kLightMagenta};
  for (int i = 0; i < kInkCount; ++i) {
    const bool light = i >= 4;
    dots.share[kModelInk[i]] = Shares(light ? paper.light_rows : paper.dark_rows,
                                      light ? paper.light_curve : paper.dark_curve, inks[i]);
  }
  return dots;
}

void InkAmounts(const PaperInkModel& paper, int red, int green, int blue, double inks[kInkCount]) {
  Solver(paper).Inks(red, green, blue, inks);
}

std::vector<std::uint8_t> ColourTable(const PaperInkModel& paper) {
  const Solver solver(paper);
  ByteWriter w;
  w.Text("NV");
  w.Text("QM8200 CLUT");  // bytes 2 to 12
  w.U8(0);
  w.Text("555");          // bytes 14 to 16: tagged layout
  w.Zeros(3);
  constexpr int kTags = 5;
  w.U32(kTags);
  const std::size_t directory = w.Size();
  w.Zeros(8 * kTags);
  auto tag = [&](int i, const char* name) {
    const std::size_t at = directory + 8 * static_cast<std::size_t>(i);
    std::copy(name, name + 4, w.Data().begin() + static_cast<std::ptrdiff_t>(at));
    w.Put32At(at + 4, static_cast<std::uint32_t>(w.Size()));
    w.Text(name);
  };
  tag(0, "encd");
  w.U8(0), w.U8(0), w.U8(0), w.U8(0);  // look-up values 8-bit, gray axis 12-bit
  tag(1, "cdbg");
  w.U16(paper.dot_gain[0]), w.U16(paper.dot_gain[1]);
  tag(2, "gama");
  w.U16(static_cast<std::uint32_t>(std::lround(paper.gamma * 100)));
  tag(3, "rstp");
  w.U8(1);  // resource type: photo
  tag(4, "clut");
  w.U8(3), w.U8(kInkCount), w.U8(0);
  w.U8(kGridNodes), w.U8(kGridNodes), w.U8(kGridNodes);
  for (int ink : kTableInks) w.U8(kInkCodes[ink]);
  for (int axis = 0; axis < 3; ++axis) {
    for (int i = 0; i < kGridNodes; ++i) w.U8(static_cast<std::uint32_t>(NodeValue(i)));
  }
  for (int r = 0; r < kGridNodes; ++r) {
    for (int g = 0; g < kGridNodes; ++g) {
      for (int b = 0; b < kGridNodes; ++b) {
        double inks[kInkCount];
        solver.Inks(NodeValue(r), NodeValue(g), NodeValue(b), inks);
        for (int ink : kTableInks) w.U8(Byte(inks[ink]));
      }
    }
  }
  return std::move(w.Data());
}

}  // namespace zel::screentables
