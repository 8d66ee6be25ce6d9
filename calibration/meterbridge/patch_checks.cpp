/*
 * Turns chart settings into cell positions and patch checks, then judges measured colours against
 * those checks. CheckList builds definitions from the settings, ChooseCheck picks one for a
 * patch's ink values, and EvaluateCheck applies a check record to a measured triple. ModelTargets
 * computes target colours from ink values by interpolation. The functions share no state; results
 * travel through return values and caller-owned pointers.
 */
#include "calibration/meterbridge/patch_checks.h"

#include <algorithm>
#include <cmath>

namespace zel::meter {

// Offset counts row by row; the flips apply before Direction picks row-major or column-major
// numbering. With NumX 4, NumY 3, Offset 6 and OrderX 1, row 1, column 2 becomes column 1: cell 5
// when Direction is nonzero, otherwise 4.
int PlacementCell(const TiffChartGrid& grid, const TiffPatchPlacement& p) {
  int row = p.Offset / grid.NumX;
  if (p.OrderY == 1) row = grid.NumY - row - 1;
  int column = p.Offset % grid.NumX;
  if (p.OrderX == 1) column = grid.NumX - column - 1;
  return p.Direction != 0 ? column + row * grid.NumX : row + column * grid.NumY;
}

int FirstPatchCell(const CTiffSettings* settings, int* cell) {
  if (settings == nullptr || cell == nullptr) return -10;
  // PlacementCell divides by NumX, so empty grids must be refused first.
  if (settings->Chart().NumX < 1 || settings->Chart().NumY < 1) return -10;
  *cell = PlacementCell(settings->Chart(), settings->Patch());
  return 0;
}

// Takes a 1-based page and returns a 0-based one: page 5 of 6 in 2 copies gives 4 % 3 = 1.
int PageWithinCopy(int page, int page_count, int copies) {
  if (copies < 1 || page_count < copies) return 0;
  const int pages = page_count / copies;
  return pages > 0 ? (page - 1) % pages : 0;
}

std::vector<CheckDefinition> CheckList(const CTiffSettings& settings) {
  std::vector<CheckDefinition> list;
  const auto& colors = settings.Colors();
  for (std::size_t i = 0; i < colors.size(); ++i) {
    CheckDefinition d;
    d.kind = colors[i].Mode;
    for (int k = 0; k < 3; ++k) d.params[k] = colors[i].Values[k];
    // The colour's position becomes its channel, which ChooseCheck matches against the ink index.
    d.channel = static_cast<std::uint16_t>(i);
    list.push_back(d);
  }
  return list;
}

CheckDefinition ChooseCheck(const float* values, int inks, const std::vector<CheckDefinition>& checks) {
  if (values != nullptr) {
    for (int i = 0; i < inks; ++i) {
      if (values[i] == 0) continue;
      for (const auto& c : checks) {
        if ((c.channel & 0xFF) != i) continue;
        // A hue check is passed over for ink values below 64; the search goes on with later
        // checks, then later inks.
        if (c.kind == kCheckHueAngle && values[i] < 64) continue;
        return c;
      }
    }
  }
  return CheckDefinition{};
}

CheckOutcome EvaluateCheck(const CheckRecord& r, const double (&m)[3], int index, int first_cell, int patches,
                           int page, bool later_copy, double difference_limit, double hue_limit,
                           float* worst) {
  CheckOutcome out;
  // An all-zero reference means nothing to compare; this exit and the next leave worst untouched.
  if (r.lab[0] == 0 && r.lab[1] == 0 && r.lab[2] == 0) return out;
  if (index < first_cell || index >= first_cell + patches) return out;
  switch (r.kind) {
    case kCheckRange:
      if (m[0] < r.params[0] || m[0] > r.params[1]) {
        out.status = kCheckWarning;
        out.difference = m[0] - r.params[1];
      }
      break;
    case kCheckHueAngle: {
      const double h1 = std::atan2(r.params[2], r.params[1]);
      const double h2 = std::atan2(m[2], m[1]);
      double d = std::fabs(h1 - h2) * 180.0 / M_PI;
      // Takes the shorter way round the circle: 170 and -170 degrees differ by 340, hence 20.
      if (d > 180.0) d = 360.0 - d;
      out.difference = d;
      if (d >= hue_limit) out.status = kCheckWarning;
      break;
    }
    case kCheckChroma: {
      const double c = std::hypot(m[1], m[2]);
      if (c >= r.params[0]) {
        out.status = kCheckWarning;
        out.difference = c - r.params[0];
      }
      break;
    }
    case kCheckDifference: {
      const double d = std::sqrt((r.lab[0] - m[0]) * (r.lab[0] - m[0]) + (r.lab[1] - m[1]) * (r.lab[1] - m[1]) +
                                 (r.lab[2] - m[2]) * (r.lab[2] - m[2]));
      out.difference = d;
      if (d >= difference_limit) out.status = page > 1 && later_copy ? kCheckError : kCheckWarning;
      break;
    }
    default:
      break;
  }
  // Keeps a running maximum, so the caller must initialise worst before the first patch.
  if (worst != nullptr) *worst = std::max(*worst, static_cast<float>(out.difference));
  return out;
}

int ModelTargets(const float* const* sets, int count, int inks, const double (*solids)[3], float* const* out) {
  if (sets == nullptr || out == nullptr || solids == nullptr) return -10;
  // Paper white of the printer's photo paper as the model's start point.
  constexpr double kPaper[3] = {96.56, -1.08, -0.61};
  int lo = 255, hi = 0;
  for (int s = 0; s < count; ++s) {
    if (sets[s] == nullptr) return -10;
    int first = 0;
    for (int i = 0; i < inks; ++i) {
      if (sets[s][i] > 0) {
        first = static_cast<int>(sets[s][i]);
        break;
      }
    }
    lo = std::min(lo, first);
    hi = std::max(hi, first);
  }
  for (int s = 0; s < count; ++s) {
    if (out[s] == nullptr) return -10;
    double lab[3] = {kPaper[0], kPaper[1], kPaper[2]};
    for (int i = 0; i < inks && i < 6; ++i) {
      const float v = sets[s][i];
      // Ink at the lowest level leaves the patch at paper white.
      if (v == 0 || v == static_cast<float>(lo)) continue;
      for (int c = 0; c < 3; ++c) {
        const double w = kPaper[c], p = solids[i][c];
        // One step of ink range: the patch is the ink's solid.
        lab[c] = hi == lo ? p : w - (v - lo) * 255.0 / (hi - lo) * ((w - p) / 255.0);
      }
      // Only the first qualifying ink shapes the colour; later inks are ignored.
      break;
    }
    for (int c = 0; c < 3; ++c) out[s][c] = static_cast<float>(lab[c]);
  }
  return 0;
}

}  // namespace zel::meter
