/*
 * Averages the colour distance between target and measured values over the patches that carry ink,
 * optionally after moving the measured colours towards the target's paper white. CheckCalibration
 * takes one CCalibPaperWhite through Fill, Adapt and MeanDifference in that order and stops at the
 * first non-zero code. Fill builds two sets of Lab rows with the mean paper colour in row 0, Adapt
 * changes the measured set in place, and MeanDifference reads both.
 */
#include "calibration/calibbuilder/calib_check.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace calib {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Largest shift, in either direction, that Adapt takes over from the paper's a and b differences.
constexpr double kChromaClamp = 0.8;

double Deg(double rad) { return rad * 180.0 / kPi; }
double Rad(double deg) { return deg * kPi / 180.0; }

// Hue angle in degrees, from 0 up to 360; a colour without chroma gets 0. Negative atan2 results
// are wrapped: a = 1, b = -1 gives -45, hence 315.
double Hue(double a, double b) {
  if (a == 0) return b == 0 ? 0 : b < 0 ? 270 : 90;
  const double h = Deg(std::atan2(b, a));
  return h < 0 ? h + 360 : h;
}

// Paper means that no ink has a gradation value; with an ink count of 0 every patch qualifies.
bool IsPaper(const CBWorkRecord& w, int p) {
  for (int i = 0; i < w.ink_count; ++i)
    if (w.gradation[static_cast<std::size_t>(p) * w.ink_count + i] != 0) return false;
  return true;
}

}  // namespace

double DeltaE2000(const double x[3], const double y[3]) {
  const double p25_7 = 6103515625.0;  // 25^7
  const double c1 = std::hypot(x[1], x[2]), c2 = std::hypot(y[1], y[2]);
  const double cm7 = std::pow((c1 + c2) / 2, 7);
  // Runs from 0.5 for neutral colours down towards 0 for strong ones, so a is stretched by up to
  // half near grey.
  const double g = 0.5 * (1 - std::sqrt(cm7 / (cm7 + p25_7)));
  const double a1 = (1 + g) * x[1], a2 = (1 + g) * y[1];
  const double cp1 = std::hypot(a1, x[2]), cp2 = std::hypot(a2, y[2]);
  const double h1 = Hue(a1, x[2]), h2 = Hue(a2, y[2]);
  const double dL = y[0] - x[0];
  const double dC = cp2 - cp1;
  double dh = 0;
  if (cp1 * cp2 != 0) {
    dh = h2 - h1;
    // Takes the short way round the circle: from 350 to 10 the raw -340 becomes 20. If either
    // colour has no chroma, its hue means nothing and dh stays 0.
    if (dh > 180) dh -= 360;
    else if (dh < -180) dh += 360;
  }
  const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(Rad(dh / 2));
  const double lm = (x[0] + y[0]) / 2;
  const double cm = (cp1 + cp2) / 2;
  double hm;
  if (cp1 * cp2 == 0) {
    // At least one hue belongs to a neutral colour and is 0, so the sum is simply the other hue.
    hm = h1 + h2;
  } else if (std::fabs(h1 - h2) <= 180) {
    hm = (h1 + h2) / 2;
  } else {
    // Averages across the 0/360 seam: 340 and 10 sum to 350 and give 355, while 350 and 20 sum to
    // 370 and give 5.
    hm = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
  }
  const double t = 1 - 0.17 * std::cos(Rad(hm - 30)) + 0.24 * std::cos(Rad(2 * hm)) +
                   0.32 * std::cos(Rad(3 * hm + 6)) - 0.20 * std::cos(Rad(4 * hm - 63));
  const double dtheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
  const double cm7p = std::pow(cm, 7);
  const double rc = 2 * std::sqrt(cm7p / (cm7p + p25_7));
  const double l50 = (lm - 50) * (lm - 50);
  const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
  const double sc = 1 + 0.045 * cm;
  const double sh = 1 + 0.015 * cm * t;
  const double rt = -std::sin(Rad(2 * dtheta)) * rc;
  const double fl = dL / sl, fc = dC / sc, fh = dH / sh;
  return std::sqrt(fl * fl + fc * fc + fh * fh + rt * fc * fh);
}

double DeltaE76(const double x[3], const double y[3]) {
  return std::sqrt((x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) + (x[2] - y[2]) * (x[2] - y[2]));
}

int CheckCalibration(const CBWorkRecord& work, bool adaptation, bool de2000, double* result) {
  try {
    CCalibPaperWhite pw;
    // Without this call p0 and q0 stay 0, which makes Adapt return 0 and leave the rows alone.
    if (adaptation) pw.SetAdaptation(110, 110, 51, 79);
    int rc = pw.Fill(work);
    if (rc == 0) rc = pw.Adapt();
    if (rc == 0) rc = pw.MeanDifference(work, de2000, result);
    return rc;
  } catch (const std::bad_alloc&) {
    return -2;
  } catch (...) {
    return -1;
  }
}

}  // namespace calib

void CCalibPaperWhite::SetAdaptation(double a, double b, double p0, double q0) {
  a_ = a;
  b_ = b;
  p0_ = p0;
  q0_ = q0;
}

int CCalibPaperWhite::Fill(const CBWorkRecord& w) {
  try {
    lightness_clamp_ = 1.5;
    patch_count_ = w.patch_count;
    ink_count_ = w.ink_count;
    const std::size_t p_count = w.patch_count;
    // Checked before any indexing, since the loops below trust the patch and ink counts.
    if (w.gradation.size() < p_count * w.ink_count || w.target_lab.size() < p_count * 3 ||
        w.measured_lab.size() < p_count * 3)
      return -3;
    target_.assign(p_count + 1, Lab{});
    measured_.assign(p_count + 1, Lab{});
    int paper = 0;
    for (std::size_t p = 0; p < p_count; ++p) {
      for (int c = 0; c < dimension_; ++c) {
        target_[p + 1][c] = w.target_lab[3 * p + c];
        measured_[p + 1][c] = w.measured_lab[3 * p + c];
      }
      if (!calib::IsPaper(w, static_cast<int>(p))) continue;
      for (int c = 0; c < dimension_; ++c) {
        target_[0][c] += target_[p + 1][c];
        measured_[0][c] += measured_[p + 1][c];
      }
      ++paper;
    }
    // Without a paper patch there is no mean, and the division below would be by zero.
    if (paper == 0) return -3;
    for (int c = 0; c < dimension_; ++c) {
      target_[0][c] /= paper;
      measured_[0][c] /= paper;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return -2;
  } catch (...) {
    return -1;
  }
}

// Works on the rows Fill left behind and overwrites them, so a second call without a new Fill
// would shift them again.
int CCalibPaperWhite::Adapt() {
  if (p0_ == 0 || q0_ == 0) return 0;
  if (a_ < 0 || b_ < 0 || p0_ < 0 || p0_ > 200 || q0_ < 0 || q0_ > 200) return -3;
  if (measured_.empty()) return -3;
  const double A = a_ == 0 ? 100 : a_;
  const double B = b_ == 0 ? 100 : b_;
  const Lab tw = target_[0];
  const Lab mw = measured_[0];
  // A paper target of 95 against a measured 92 differs by 3, but only 1.5 is applied.
  const double dL = std::clamp(tw[0] - mw[0], -lightness_clamp_, lightness_clamp_);
  const double da = std::clamp(tw[1] - mw[1], -calib::kChromaClamp, calib::kChromaClamp);
  const double db = std::clamp(tw[2] - mw[2], -calib::kChromaClamp, calib::kChromaClamp);
  // Runs downwards so that row 0 changes last: t divides by its lightness, which must keep the
  // measured value until the other rows are done.
  for (std::size_t i = measured_.size(); i-- > 0;) {
    Lab& m = measured_[i];
    const double t = m[0] / measured_[0][0];
    // The paper shift fades out as the colour nears the limit: with A = 110, m[1] = 55, t = 1 and
    // da = 0.8 the first term adds 0.4, and from 110 on nothing changes.
    if (std::fabs(m[1]) < A) m[1] += t * da * (A - std::fabs(m[1])) / A + t * dL * m[1] / p0_;
    if (std::fabs(m[2]) < B) m[2] += t * db * (B - std::fabs(m[2])) / B + t * dL * m[2] / q0_;
    m[0] += dL * target_[i][0] / tw[0];
  }
  return 0;
}

// Expects the record that Fill was given, because paper patches are recognised from its gradation
// again. Before Fill the sets are empty and the result is -3; *result is written only on success.
int CCalibPaperWhite::MeanDifference(const CBWorkRecord& w, bool de2000, double* result) const {
  double sum = 0;
  int count = 0;
  for (int p = 0; p < patch_count_ && static_cast<std::size_t>(p + 1) < target_.size(); ++p) {
    if (calib::IsPaper(w, p)) continue;
    const Lab& t = target_[p + 1];
    const Lab& m = measured_[p + 1];
    sum += de2000 ? calib::DeltaE2000(t.data(), m.data()) : calib::DeltaE76(t.data(), m.data());
    ++count;
  }
  if (count == 0) return -3;
  if (result) *result = sum / count;
  return 0;
}
