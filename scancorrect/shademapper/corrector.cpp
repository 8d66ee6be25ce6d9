/*
 * Finds dark lines in 8-bit scans and corrects or checks skew by them. Pixels count as darkness,
 * 255 minus the value; row means form a profile, runs above a threshold become lines, and a centre
 * of gravity places each line more finely than one row. ToActualPosition can then map a position
 * through a table of pairs. Methods that build arrays or pictures empty their outputs first and
 * fill them last, so a failure leaves no half-made result. Errors pass through the log of the
 * shared info object, and 0 means success.
 */
#include "scancorrect/shademapper/corrector.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "scancorrect/common/log.h"
#include "scancorrect/common/name_helpers.h"
#include "scancorrect/common/output_csv.h"
#include "scancorrect/shademapper/histogram.h"
#include "scancorrect/shademapper/info.h"

namespace scancorrect::shademapper {
namespace {

using U = std::uint32_t;

U Width(const CBmpFile& bmp) { return bmp.GetWidth(); }
U Height(const CBmpFile& bmp) { return bmp.GetHeight() > 0 ? static_cast<U>(bmp.GetHeight()) : 0; }
bool Grey(const CBmpFile& bmp) { return bmp.GetPixelHead() != nullptr && bmp.GetBytesPerPixel() == 1; }

// Area [x, x + w) x [y, y + h) inside an 8-bit picture.
bool Inside(const CBmpFile& bmp, U x, U y, U w, U h) {
  // The sums are taken in 64 bits: with x = 4294967295 and w = 2 a 32-bit sum would wrap to 1 and
  // pass. Empty areas are refused, so callers may divide by w.
  return Grey(bmp) && w > 0 && h > 0 && std::uint64_t(x) + w <= Width(bmp) && std::uint64_t(y) + h <= Height(bmp);
}

// Mean darkness of row y over columns x .. x + w - 1.
double RowDarkness(const CBmpFile& bmp, U x, U y, U w) {
  // Nothing is checked here: w must not be 0 and the columns must lie in the picture, which the
  // caller settles beforehand.
  double sum = 0;
  const std::uint8_t* p = bmp.GetPixelAddress(x, y);
  for (U i = 0; i < w; ++i) sum += 255.0 - p[i];
  return sum / w;
}

// Centre of gravity of the window values v[0 .. n) above their minimum;
// the middle index when all are equal.
double Gravity(const double* v, const U* index, U n) {
  // Taking off the minimum keeps an even background from pulling the centre to the middle. Values
  // 10, 30, 20 at rows 4, 5, 6 have h = 10 and s = 60 - 30 = 30, so the weights are 0, 2/3 and 1/3
  // and the centre is 5.33.
  double h = 255;
  for (U j = 0; j < n; ++j) h = std::min(h, v[j]);
  double s = 0;
  for (U j = 0; j < n; ++j) s += v[j];
  s -= h * n;
  if (!(s > 0)) return index[n / 2];
  double centre = 0;
  for (U j = 0; j < n; ++j) centre += (v[j] - h) / s * index[j];
  return centre;
}

}  // namespace

CCorrector::CCorrector(CInfo* info, const char* work_folder) : info_(info) {
  if (work_folder != nullptr) {
    // A longer folder is cut to leave the last byte free. No terminator is copied, so work_folder_
    // has to be zero-filled before this runs.
    const std::size_t n = strnlen(work_folder, sizeof work_folder_ - 1);
    std::memcpy(work_folder_, work_folder, n);
  }
}

CCorrector::~CCorrector() = default;

int CCorrector::Fail(const char* function, int code, const char* text) {
  CLog* log = info_ != nullptr ? info_->GetLog() : nullptr;
  // The caller gets whatever WriteLog returns, even if it differs from code; without a log it gets
  // code itself.
  return log != nullptr ? log->WriteLog(function, code, "  Details : %s", text) : code;
}

int CCorrector::LogDetectDustErr(int code, U row, double deviation, double rate, U permit) {
  constexpr const char* kFn = "LogDetectDustErr";
  CLog* log = info_ != nullptr ? info_->GetLog() : nullptr;
  if (log == nullptr) return code;
  int r = log->WriteLog(kFn, code, "  Details : %s", "*** Dust Error is occured ! ***");
  // A write that returns something other than code ends the block, and that value goes back
  // instead of the dust error.
  if (r != code) return r;
  if ((r = log->WriteLog(kFn, code, "  Details : %s : %d", "Position ", int(row))) != code) return r;
  if ((r = log->WriteLog(kFn, code, "  Details : %s : %f", "Devation ", deviation)) != code) return r;
  if ((r = log->WriteLog(kFn, code, "  Details : %s : %f", "Dust Rate ", rate)) != code) return r;
  return log->WriteLog(kFn, code, "  Details : %s : %d", "Dust Rate Permit Limit ", int(permit));
}

// Makes one darkness value per row: the mean, taken again without outlying pixels. t1 is a limit
// on the row's deviation and t2 and t3 are band half-widths in deviations, all three in
// hundredths; permit is the largest share of outliers in percent.
int CCorrector::CollectRasterConcent(const CBmpFile& bmp, U x, U y, U w, U n, U t1, U t2, U t3, U permit,
                                     std::unique_ptr<double[]>* profile, U* count) {
  constexpr const char* kFn = "CollectRasterConcent";
  if (profile == nullptr || count == nullptr) return Fail(kFn, kBadArgument, "Buffer for raster concent is NULL.");
  profile->reset();
  *count = 0;
  if (!Inside(bmp, x, y, w, n)) return Fail(kFn, kBadArgument, "Area is out of the picture.");
  std::unique_ptr<double[]> values(new (std::nothrow) double[n]);
  if (!values) return Fail(kFn, kToolNoMemory, "Failed to allocate buffer for array of raster concent.");
  const double band_limit = t1 / 100.0;
  for (U i = 0; i < n; ++i) {
    const std::uint8_t* p = bmp.GetPixelAddress(x, y + i);
    double sum = 0;
    for (U k = 0; k < w; ++k) sum += 255.0 - p[k];
    double m = sum / w;
    double sq = 0;
    for (U k = 0; k < w; ++k) sq += (255.0 - p[k] - m) * (255.0 - p[k] - m);
    const double sigma = std::sqrt(sq / w);
    // Uneven rows use t3, even ones t2; a factor of 0 switches the rejection off and keeps the
    // plain mean.
    const double t = sigma > band_limit ? t3 / 100.0 : t2 / 100.0;
    if (t != 0) {
      // Darkness 10, 10, 10, 50 has mean 20 and sigma 17.3. With a factor of 1.5 the band is about
      // -6 to 46, so 50 is the one outlier, a rate of 25 percent. A permit of 25 or more accepts
      // the row, and the mean of the rest, 10, is stored.
      const double lo = m - sigma * t, hi = m + sigma * t;
      U outliers = 0;
      double kept = 0;
      for (U k = 0; k < w; ++k) {
        const double d = 255.0 - p[k];
        if (d < lo || d > hi) {
          ++outliers;
        } else {
          kept += d;
        }
      }
      if (outliers > 0) {
        const double rate = double(outliers) / w * 100;
        // i counts from the top of the area, so the logged position is relative to y.
        if (rate > permit) return LogDetectDustErr(kDustError, i, sigma, rate, permit);
        // Every pixel outside the band (possible only with permit 100)
        // keeps the plain mean.
        if (outliers < w) m = kept / (w - outliers);
      }
    }
    values[i] = m;
  }
  *profile = std::move(values);
  *count = n;
  return 0;
}

// Each run of samples above threshold is one line, placed around its peak and moved by offset.
// With out null the lines are only counted and *count receives the number; otherwise *count is
// read as the capacity of out and left as it is.
int CCorrector::DetectLinesFromRasterConcent(double* out, U* count, const double* profile, U length, double offset,
                                             U from, U to, U threshold, U half_window) {
  constexpr const char* kFn = "DetectLinesFromRasterConcent";
  if (count == nullptr) return Fail(kFn, kBadArgument, "Buffer to store number of line is NULL.");
  if (profile == nullptr && length > 0) return Fail(kFn, kBadArgument, "Raster concent is NULL.");
  // A range beyond the profile is cut back; from at or past the end finds no lines and still
  // succeeds.
  const U end = std::min(to, length);
  const U capacity = *count;
  const U n = 2 * half_window + 1;
  std::unique_ptr<double[]> window(new (std::nothrow) double[n]);
  std::unique_ptr<U[]> index(new (std::nothrow) U[n]);
  if (!window || !index) return Fail(kFn, kToolNoMemory, "Failed to allocate buffer for window.");
  CLog* log = info_ != nullptr ? info_->GetLog() : nullptr;
  U lines = 0;
  U k = from;
  while (k < end) {
    if (!(profile[k] > threshold)) {
      ++k;
      continue;
    }
    U peak = k;
    while (k + 1 < end && profile[k + 1] > threshold) {
      ++k;
      if (profile[k] > profile[peak]) peak = k;
    }
    if (out != nullptr) {
      if (lines >= capacity) return Fail(kFn, kBadArgument, "Buffer to store line positions is insufficient.");
      // Near the start the window is moved, not shortened: peak 1 with half_window 3 reads samples
      // 0 to 6. Near the end the last index repeats, so that sample is weighted more than once and
      // the window keeps its n entries.
      const U start = peak > half_window ? peak - half_window : 0;
      for (U j = 0; j < n; ++j) {
        index[j] = std::min(start + j, end - 1);
        window[j] = profile[index[j]];
      }
      const double position = Gravity(window.get(), index.get(), n) + offset;
      out[lines] = position;
      if (log != nullptr) {
        if (int r = log->WriteLog(kFn, 0, "  Details : %s : %d", "  Line            ", int(lines + 1))) return r;
        if (int r = log->WriteLog(kFn, 0, "  Details : %s : %f", "  Position (dot)  ", position)) return r;
      }
    }
    ++lines;
    // The sample that ends the run is passed over.
    k += 2;
  }
  if (out == nullptr) *count = lines;
  return 0;
}

int CCorrector::CollectLinesFromRasterConcent(const double* profile, U length, double offset, U from, U to,
                                              U threshold, U half_window, std::unique_ptr<double[]>* lines,
                                              U* count) {
  constexpr const char* kFn = "CollectLinesFromRasterConcent";
  if (lines == nullptr || count == nullptr) return Fail(kFn, kBadArgument, "Buffer to store lines is NULL.");
  lines->reset();
  *count = 0;
  // The first pass only counts, so that the array can be made to fit; the second must get the same
  // arguments, or its capacity check could fail.
  U found = 0;
  if (int rc = DetectLinesFromRasterConcent(nullptr, &found, profile, length, offset, from, to, threshold,
                                            half_window)) {
    CLog* log = info_ != nullptr ? info_->GetLog() : nullptr;
    return log != nullptr ? log->WriteLog(kFn, rc, "  Details : %s", "Failed to find lines from raster concent.") : rc;
  }
  // At least one element is allocated, so a profile without lines still gives a non-null array
  // with count 0.
  std::unique_ptr<double[]> out(new (std::nothrow) double[std::max<U>(found, 1)]);
  if (!out) return Fail(kFn, kToolNoMemory, "Failed to allocate buffer for array of line position.");
  U capacity = found;
  if (int rc = DetectLinesFromRasterConcent(out.get(), &capacity, profile, length, offset, from, to, threshold,
                                            half_window)) {
    CLog* log = info_ != nullptr ? info_->GetLog() : nullptr;
    return log != nullptr ? log->WriteLog(kFn, rc, "  Details : %s", "Failed to find lines from raster concent.") : rc;
  }
  *lines = std::move(out);
  *count = found;
  return 0;
}

// Finds the darkest row in the centre strip, looks for the line near that row in the strips at x1
// and x2, and rotates by the angle between those two. The centre strip only places the search and
// does not enter the angle.
int CCorrector::CreateReviseSkewImage(CBmpFile& bmp, U cw, U xc, U x1, U x2, U yt, U hs, U half_window,
                                      U threshold, U angle_limit, std::unique_ptr<CBmpFile>* out, double* shift) {
  constexpr const char* kFn = "CreateReviseSkewImage";
  if (out == nullptr || shift == nullptr) return Fail(kFn, kBadArgument, "Buffer for rotated-image is NULL.");
  out->reset();
  *shift = 0;
  // The side strips are checked for their columns alone, since their rows are clipped to the
  // picture below. The first check also makes height at least 1, so height - 1 cannot wrap.
  if (!Inside(bmp, xc, yt, cw, hs) || !Inside(bmp, x1, 0, cw, 1) || !Inside(bmp, x2, 0, cw, 1))
    return Fail(kFn, kBadArgument, "Area is out of the picture.");
  const U n = 2 * half_window + 1;
  std::unique_ptr<double[]> window(new (std::nothrow) double[n]);
  std::unique_ptr<U[]> index(new (std::nothrow) U[n]);
  if (!window || !index) return Fail(kFn, kToolNoMemory, "Failed to allocate buffer for window.");
  const U height = Height(bmp);

  double best = -1;
  U p = yt;
  for (U k = 0; k < hs; ++k) {
    const double v = RowDarkness(bmp, xc, yt + k, cw);
    if (v > best) {
      best = v;
      p = yt + k;
    }
  }
  // A row exactly at threshold is accepted, unlike in DetectLinesFromRasterConcent, which asks for
  // more.
  if (best < threshold) return Fail(kFn, kNoLineAtThreshold, "Minimum concent for line is bigger than threshold at center.");

  double centre[2] = {};
  const U columns[2] = {x1, x2};
  for (int c = 0; c < 2; ++c) {
    // The search covers hs rows around p: p = 100 and hs = 40 give rows 80 to 119. Close to the
    // top it starts at row 0.
    const U ys = p > hs / 2 ? p - hs / 2 : 0;
    double top = -1;
    U q = ys;
    for (U k = 0; k < hs && ys + k < height; ++k) {
      const double v = RowDarkness(bmp, columns[c], ys + k, cw);
      if (v > top) {
        top = v;
        q = ys + k;
      }
    }
    if (top < threshold)
      return Fail(kFn, kNoLineAtThreshold, "Minimum concent for line is bigger than threshold at left or right.");
    const U w0 = q > half_window ? q - half_window : 0;
    for (U j = 0; j < n; ++j) {
      index[j] = std::min(w0 + j, height - 1);
      window[j] = RowDarkness(bmp, columns[c], index[j], cw);
    }
    centre[c] = Gravity(window.get(), index.get(), n);
  }
  const double half = cw / 2.0;
  // half cancels out in the difference, but it makes both sides double, so x2 < x1 gives a
  // negative distance and not a wrapped unsigned one.
  const double a = std::atan2(centre[1] - centre[0], (x2 + half) - (x1 + half));
  // angle_limit is in hundredths of a degree: 150 allows 1.5 degrees either way.
  if (std::fabs(a * 180 / M_PI * 100) > angle_limit) return Fail(kFn, kSkewTooLarge, "Skew angle is bigger than limit.");
  std::unique_ptr<CBmpFile> rotated(bmp.CreateRotateImage(a, kInterpBilinear));
  if (!rotated) return Fail(kFn, kToolNoMemory, "Failed to create rotated-image.");
  // The shift depends on the size of the angle, not its sign. With w = w2 = 1000 and a = 0.01 it
  // is (999.95 - 500) * 0.01, about 5; a level line gives 0.
  const double w = Width(bmp);
  const double w2 = Width(*rotated);
  *shift = (w * std::fabs(std::cos(a)) - std::floor(w2 / 2)) * std::fabs(std::tan(a));
  *out = std::move(rotated);
  return 0;
}

// Compares the distance between the rows found from y1 and y2 at x1 with the same distance at x2.
// Distances of 800 and 803 differ by 3, which a limit of 3 accepts and a limit of 2 does not.
int CCorrector::CheckPrintSkewError(const CBmpFile& bmp, U x1, U x2, U w, U y1, U y2, U h1, U h2, U limit) {
  constexpr const char* kFn = "CheckPrintSkewError";
  if (!Grey(bmp) || w == 0) return Fail(kFn, kBadArgument, "Area is out of the picture.");
  const U width = Width(bmp), height = Height(bmp);
  // Row of the largest integer mean darkness in y .. y + h - 1 (clipped).
  const auto line = [&](U x, U y, U h) {
    // A mean must reach 1 to count, so a white area gives row 0; equal means keep the upper row.
    std::int64_t best = 0;
    std::int64_t row = 0;
    const U right = std::min<std::uint64_t>(std::uint64_t(x) + w, width);
    if (x >= right) return row;
    for (std::uint64_t r = y; r < std::uint64_t(y) + h && r < height; ++r) {
      std::int64_t sum = 0;
      for (U c = x; c < right; ++c) sum += 255 - *bmp.GetPixelAddress(c, U(r));
      const std::int64_t mean = sum / (right - x);
      if (mean > best) {
        best = mean;
        row = std::int64_t(r);
      }
    }
    return row;
  };
  const std::int64_t d1 = line(x1, y2, h2) - line(x1, y1, h1);
  const std::int64_t d2 = line(x2, y2, h2) - line(x2, y1, h1);
  if (std::llabs(d1 - d2) > std::int64_t(limit)) {
    CLog* log = info_ != nullptr ? info_->GetLog() : nullptr;
    return log != nullptr ? log->WriteLog(kFn, kPrintSkew, "  Details : %s : %d", "Print skew difference",
                                          int(std::llabs(d1 - d2)))
                          : kPrintSkew;
  }
  return 0;
}

// Reads the number at the start of each of the first n lines, in file order. Text that strtod
// cannot read gives 0 and no error; too few lines fail, and further lines are ignored.
int CCorrector::ReadActualMeasureFile(U n, const char* folder, const char* name, std::unique_ptr<double[]>* out) {
  constexpr const char* kFn = "ReadActualMeasureFile";
  if (out == nullptr) return Fail(kFn, kBadArgument, "Buffer for actual line position is NULL.");
  out->reset();
  const std::string path = std::string(folder != nullptr ? folder : "") + (name != nullptr ? name : "");
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return Fail(kFn, kMeasureFileMissing, "fopen()");
  std::unique_ptr<double[]> values(new (std::nothrow) double[std::max<U>(n, 1)]);
  if (!values) {
    std::fclose(file);
    return Fail(kFn, kToolNoMemory, "Failed to allocate buffer for array of actual line position.");
  }
  char line[255];
  for (U k = 0; k < n; ++k) {
    if (std::fgets(line, sizeof line, file) == nullptr) {
      std::fclose(file);
      return Fail(kFn, kMeasureFileShort, "fopen()");
    }
    values[k] = std::strtod(line, nullptr);
  }
  std::fclose(file);
  if (info_ != nullptr) info_->AddProgress(info_->AnalysisStep());
  *out = std::move(values);
  return 0;
}

// Maps x linearly between neighbouring pairs; X has to be in rising order for the segment search
// to work. Without a table x comes back unchanged, and a single pair gives Y[0] for every x.
double CCorrector::ToActualPosition(double x, const double* X, const double* Y, U k) {
  if (X == nullptr || Y == nullptr || k == 0) return x;
  if (k == 1) return Y[0];
  // The end segments also serve values outside the table. For X = 0, 10, 20 and Y = 0, 11, 21, x =
  // 15 stops at i = 2 and gives 11 + 10 * 5 / 10 = 16; x = 25 uses the same segment and gives 26.
  U i = 1;
  while (i < k - 1 && !(x <= X[i])) ++i;
  const double span = X[i] - X[i - 1];
  if (span == 0) return Y[i];
  return Y[i - 1] + (Y[i] - Y[i - 1]) * (x - X[i - 1]) / span;
}

int CCorrector::OutputDebugImage(CBmpFile& bmp, DebugKind kind, DebugStage stage, U index) {
  constexpr const char* kFn = "OutputDebugImage";
  // Having the pictures switched off counts as success, so callers need no test of their own.
  if (info_ == nullptr || info_->GetParamFilePnt()->Def.BMP_SWITCH != 1) return 0;
  static constexpr const char* kNames[2][3] = {{"SHM_BASE_TRIM", "SHM_BASE_TURN", "SHM_BASE_SKEW"},
                                               {"SHM_TARGET_TRIM", "SHM_TARGET_TURN", "SHM_TARGET_SKEW"}};
  const char* name = kNames[kind == DebugKind::kBase ? 0 : 1][static_cast<int>(stage)];
  char path[260];
  // No separator is put between folder and name, so work_folder_ must bring its own. Index 3 gives
  // SHM_BASE_TRIM03.BMP; a path that does not fit is refused before Save, not cut.
  const int len = std::snprintf(path, sizeof path, "%s%s%.2u.BMP", work_folder_, name, index);
  if (len < 0 || std::size_t(len) >= sizeof path || bmp.Save(path, 1) != 1)
    return Fail(kFn, kToolNoMemory, "Failed to save image.");
  return 0;
}

// Builds the path from a dated folder, the name and the local time. *rc is written only when false
// is returned, and the callers return it at once because the failure is already logged.
bool CCorrector::CsvPath(const char* function, const char* name, char* path, std::size_t size, int* rc) {
  char folder[260];
  if (MakeDatedFolder(work_folder_, folder, sizeof folder) != 1) {
    *rc = Fail(function, kCsvFailed, "Failed to create folder.");
    return false;
  }
  char time[16];
  GetLocalTimeText(time, sizeof time);
  const int len = std::snprintf(path, size, "%s/%s%s.csv", folder, name, time);
  if (len < 0 || std::size_t(len) >= size) {
    *rc = Fail(function, kCsvFailed, "Failed to create file.");
    return false;
  }
  return true;
}

int CCorrector::OutputValueCsv(const double* values, U count, const char* name) {
  constexpr const char* kFn = "OutputValueCsv";
  if (values == nullptr || count == 0 || name == nullptr || name[0] == '\0')
    return Fail(kFn, kBadArgument, "Invalid argument.");
  char path[512];
  int rc = 0;
  if (!CsvPath(kFn, name, path, sizeof path, &rc)) return rc;
  COutputCSV csv;
  if (csv.Open(path, true) != 1) return Fail(kFn, kCsvFailed, "Failed to create file.");
  for (U i = 0; i < count; ++i)
    if (csv.WriteReal(values[i], 3) != 1 || csv.WriteLineEnd() != 1) return Fail(kFn, kCsvFailed, "Failed to write file.");
  return 0;
}

int CCorrector::OutputDistributionCsv(const CBmpFile& bmp, U x, U y, U w, U h, const char* name) {
  constexpr const char* kFn = "OutputDistributionCsv";
  if (name == nullptr || name[0] == '\0' || !Inside(bmp, x, y, w, h)) return Fail(kFn, kBadArgument, "Invalid argument.");
  CHistogram histogram;
  if (!histogram.SetRange(0, 255)) return Fail(kFn, kToolNoMemory, "Failed to allocate histogram.");
  char path[512];
  int rc = 0;
  if (!CsvPath(kFn, name, path, sizeof path, &rc)) return rc;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  if (fd < 0) return Fail(kFn, kCsvFailed, "Failed to create file.");
  std::string text;
  bool ok = true;
  for (U r = 0; r < h && ok; ++r) {
    const std::uint8_t* p = bmp.GetPixelAddress(x, y + r);
    for (U c = 0; c < w; ++c) histogram.Add(p[c]);
    text.clear();
    for (int v = 0; v < 255; ++v) {
      if (v > 0) text += ',';
      text += std::to_string(histogram.Count(v));
    }
    text += "\r\n";
    // A short write counts as a failure and ends the loop; the rest of the line is not retried.
    ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  // close stands first in the expression so that it runs even after a failed write, and its own
  // error also fails the call.
  ok = (::close(fd) == 0) && ok;
  return ok ? 0 : Fail(kFn, kCsvFailed, "Failed to write file.");
}

}  // namespace scancorrect::shademapper
