// The correction calculation of the chart scan: base lines from the base
// scales, target line positions mapped through them to millimetres, the
// intervals against their logical values and the table's DC and AC values.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <new>

#include "scancorrect/common/log.h"
#include "scancorrect/shademapper/corrector.h"
#include "scancorrect/shademapper/info.h"

namespace scancorrect::shademapper {
namespace {

using U = std::uint32_t;

// Result codes of this calculation. They travel up through Ope, so each level that passes one on
// also logs it under its own function name.
constexpr int kTrimFailed = 5;
constexpr int kBaseTooFew = 13;
constexpr int kAcLineCount = 14;
constexpr int kDcLineCount = 15;
constexpr int kAcOutOfRange = 16;
constexpr int kDcOutOfRange = 17;

// Both turn tenths of a millimetre into pixels; PxT truncates and PxR rounds to nearest. For 105
// at 720 dpi the value is 10.5 * 720 / 25.4 = 297.64, so PxT gives 297 and PxR 298. The base
// scales are cut with PxT and the target with PxR, so swapping them can move a cut by a pixel.
U PxT(double v, U res) { return static_cast<U>(v / 10 * res / 25.4); }
U PxR(double v, U res) { return static_cast<U>(std::floor(v / 10 * res / 25.4 + 0.5)); }
// The picture's height is signed; zero or negative counts as empty, so the unsigned comparisons in
// Trim never see a wrapped value.
U Height(const CBmpFile& bmp) { return bmp.GetHeight() > 0 ? static_cast<U>(bmp.GetHeight()) : 0; }

// The inclusive cut-out, its right and bottom kept inside the picture.
CBmpFile* Trim(const CBmpFile& bmp, U left, U right, U bottom) {
  if (bmp.GetWidth() == 0 || Height(bmp) == 0) return nullptr;
  if (right >= bmp.GetWidth()) right = bmp.GetWidth() - 1;
  if (bottom >= Height(bmp)) bottom = Height(bmp) - 1;
  // After the clamping, a left edge beyond the picture ends up greater than right; the caller gets
  // null and reports a failed trim.
  if (left > right) return nullptr;
  return bmp.CreateTrimImage(left, 0, right, bottom);
}

// Gives diagnostics files a suffix of at least two digits, counted from zero: "line" with index 0
// becomes "line_00". The log messages count the same parts from one. Names are cut at 299
// characters.
std::string Indexed(const char* name, U index) {
  char text[300];
  std::snprintf(text, sizeof text, "%s_%.2u", name, index);
  return text;
}

// The settings that differ between the two base scales, gathered so that CollectScaleLines can
// serve both. The detect pointer refers into the DefData it was made from, which must outlive this
// struct.
struct ScaleKeys {
  U left, width, line_limit, average_left, average_width, gravity_top, gravity_range;
  const SkewDetect* detect;
};

ScaleKeys Scale(const DefData& d, int w) {
  if (w == 0)
    return {d.BASE_1_LEFT,          d.BASE_1_WIDTH,       d.LINE_LIMIT_BASE_1,    d.BASE_1_AVERAGE_LEFT,
            d.BASE_1_AVERAGE_WIDTH, d.BASE_1_GRAVITY_TOP, d.BASE_1_GRAVITY_RANGE, &d.BASE_1_DETECT};
  return {d.BASE_2_LEFT,          d.BASE_2_WIDTH,       d.LINE_LIMIT_BASE_2,    d.BASE_2_AVERAGE_LEFT,
          d.BASE_2_AVERAGE_WIDTH, d.BASE_2_GRAVITY_TOP, d.BASE_2_GRAVITY_RANGE, &d.BASE_2_DETECT};
}

}  // namespace

// Logs and hands back a result in one step. With a log, the return value is the log's own, not
// necessarily the code passed in; without one it is the code. That is why callers test even lines
// logged with code 0: a non-zero answer ends the calculation.
int CCorrector::Ope(const char* function, int code, const char* format, ...) {
  CLog* log = info_ != nullptr ? info_->GetLog() : nullptr;
  if (log == nullptr) return code;
  va_list args;
  va_start(args, format);
  const int rc = log->VWriteOpeLog(function, code, format, args);
  va_end(args);
  return rc;
}

// True when the run event is no longer set, meaning the calculation should stop. It also sets
// stopped_, because the methods return 0 both for a stop and for success, and callers can tell
// them apart only by that flag.
bool CCorrector::EventReset() {
  if (info_ == nullptr || info_->RunEventSet()) return false;
  stopped_ = true;
  return true;
}

// Advances the progress by one analysis step before looking for a stop. Adding or removing a call
// therefore changes the progress the whole analysis reaches.
bool CCorrector::Checkpoint() {
  if (info_ != nullptr) info_->AddProgress(info_->AnalysisStep());
  return EventReset();
}

// Runs the calculation in the order its data needs: base line positions in pixels, then their
// measured positions for the same number of lines, then the correction that uses both. A stop at
// any point returns 0.
int CCorrector::InputScanImage(const char* folder, const char* name) {
  constexpr const char* kFn = "InputScanImage";
  // Cleared here because a stop in an earlier run would otherwise end this one after the base
  // lines.
  stopped_ = false;
  if (EventReset()) return 0;
  if (info_ == nullptr) return kBadArgument;
  std::unique_ptr<CBmpFile> scan(new (std::nothrow) CBmpFile());
  if (!scan) return Ope(kFn, kToolNoMemory, "  Details : %s", "new CBmpFile");
  if (scan->Open(folder, name) != 1) return Ope(kFn, kToolNoMemory, "  Details : %s", "pBmpScan->Open");
  std::unique_ptr<double[]> base;
  U k = 0;
  if (int rc = CollectBaseLine(*scan, &base, &k))
    return Ope(kFn, rc, "  Details : %s", "Failed to get base pattern line position.");
  // A stop inside CollectBaseLine also returns 0, possibly with no lines, so the flag is tested
  // before base and k are used.
  if (stopped_ || EventReset()) return 0;
  std::unique_ptr<double[]> measured;
  if (int rc = ReadActualMeasureFile(k, info_->ParamFolder(), info_->GetParamFilePnt()->Def.ACTUAL_MEASURE_FILE,
                                     &measured))
    return Ope(kFn, rc, "  Details : %s", "Failed to read actual measurement file.");
  if (EventReset()) return 0;
  return CalculateCorrection(*scan, k, base.get(), measured.get());
}

// Finds the line positions of one base scale (w 0 or 1): cut out its strip, turn it if configured,
// level it, average it to a profile by row, and detect lines in that profile. Positions are in
// pixel rows with fractions. A return of 0 may also mean a stop, with lines left unset.
int CCorrector::CollectScaleLines(const CBmpFile& scan, int w, std::unique_ptr<double[]>* lines, U* count) {
  constexpr const char* kFn = "CollectBaseLine";
  const ParamFile& p = *info_->GetParamFilePnt();
  const DefData& d = p.Def;
  const ScaleKeys s = Scale(d, w);
  const U rx = d.RES_X, ry = d.RES_Y, index = U(w);
  const U left = PxT(s.left, rx);
  const U height = PxT(d.WIDTH_HEIGHT[1], ry);
  // The cut-out is inclusive, hence the - 1 on both edges. A height of 0 is caught first, as
  // height - 1 would wrap to a huge row number.
  std::unique_ptr<CBmpFile> picture(height > 0 ? Trim(scan, left, left + PxT(s.width, rx) - 1, height - 1) : nullptr);
  if (!picture) return Ope(kFn, kTrimFailed, "  Details : %s", "Failed to trimming base pattern.");
  if (int rc = OutputDebugImage(*picture, DebugKind::kBase, DebugStage::kTrim, index))
    return Ope(kFn, rc, "  Details : %s", "Failed to output trimming image for base pattern.");
  if (Checkpoint()) return 0;
  if (d.TURN_VERT_SWITCH == 1) {
    std::unique_ptr<CBmpFile> turned(picture->CreateTurnVertImage());
    if (!turned) return Ope(kFn, kToolNoMemory, "  Details : %s", "Failed to turn image in vertical for base pattern.");
    picture = std::move(turned);
    if (int rc = OutputDebugImage(*picture, DebugKind::kBase, DebugStage::kTurn, index))
      return Ope(kFn, rc, "  Details : %s", "Failed to output vertical-turned image for base pattern.");
  }
  if (Checkpoint()) return 0;
  std::unique_ptr<CBmpFile> level;
  double shift = 0;
  const SkewDetect& k = *s.detect;
  // Yields the levelled strip and the shift that the line detection below subtracts again from the
  // row positions.
  if (int rc = CreateReviseSkewImage(*picture, PxT(k.COMMON_WIDTH, rx), PxT(k.CENTER_LEFT, rx), PxT(k.X1_LEFT, rx),
                                     PxT(k.X2_LEFT, rx), PxT(k.CENTER_TOP, ry), PxT(k.PEAK_HEIGHT, ry),
                                     k.GRAVITY_RANGE, s.line_limit, d.ANGLE_LIMIT, &level, &shift))
    return Ope(kFn, rc, "  Details : %s", "Failed to create fix-skew image for base pattern.");
  picture.reset();
  if (int rc = OutputDebugImage(*level, DebugKind::kBase, DebugStage::kSkew, index))
    return Ope(kFn, rc, "  Details : %s", "Failed to output fix-skew image for base pattern.");
  if (Checkpoint()) return 0;

  const U ax = PxT(s.average_left, rx), aw = PxT(s.average_width, rx);
  std::unique_ptr<double[]> profile;
  U n = 0;
  if (int rc = CollectRasterConcent(*level, ax, 0, aw, height, d.BASE_THRESHOLD[0], d.BASE_THRESHOLD[1],
                                    d.BASE_THRESHOLD[2], d.BASE_PERMIT_RATE, &profile, &n))
    return Ope(kFn, rc, "  Details : %s", "Failed to collect raster concent for base pattern.");
  if (p.Ini.OUTPUT_DISTRIBUTION_BASE_SWITCH == 1) {
    if (int rc = OutputDistributionCsv(*level, ax, 0, aw, height,
                                       Indexed(p.Ini.OUTPUT_DISTRIBUTION_BASE_FILE, index).c_str()))
      return Ope(kFn, rc, "  Details : %s : %d",
                 "Failed to outout density distribution to CSV File for Base Scale. Linearscale Index", w + 1);
  }
  if (p.Ini.OUTPUT_DENSITY_BASE_SWITCH == 1) {
    if (int rc = OutputValueCsv(profile.get(), n, Indexed(p.Ini.OUTPUT_DENSITY_BASE_FILE, index).c_str()))
      return Ope(kFn, rc, "  Details : %s : %d",
                 "Failed to outout CSV raster concent for base pattern. Linearscale Index", w + 1);
  }
  if (Checkpoint()) return 0;

  if (int rc = Ope(kFn, 0, "  Details : %s", "== Start detecting lines for Base Pattern.")) return rc;
  // The profile starts at row 0 of the levelled strip, so its offset is just -shift. The target
  // stacks use the same convention with their own top row added, which keeps both sets of lines
  // comparable.
  if (int rc = CollectLinesFromRasterConcent(profile.get(), n, -shift, PxR(s.gravity_top, ry),
                                             PxR(d.WIDTH_HEIGHT[1], ry), s.line_limit, s.gravity_range, lines, count))
    return Ope(kFn, rc, "  Details : %s", "Failed to collect lines from raster concent for base pattern.");
  profile.reset();
  if (p.Ini.OUTPUT_RAWLINE_BASE_SWITCH == 1) {
    if (int rc = OutputValueCsv(lines->get(), *count, Indexed(p.Ini.OUTPUT_RAWLINE_BASE_FILE, index).c_str()))
      return Ope(kFn, rc, "  Details : %s", "Failed to output line position for base pattern.");
  }
  // The limits are in microns and become pixel rows here: 1000 microns at 720 dpi is 720 * 1 /
  // 25.4 = 28.35 rows.
  const double low = ry * (d.LIMIT_RANGE_BASE[0] / 1000.0) / 25.4;
  const double high = ry * (d.LIMIT_RANGE_BASE[1] / 1000.0) / 25.4;
  // Written as i + 1 < count so that zero or one line gives no pass; count - 1 would wrap at zero.
  for (U i = 0; i + 1 < *count; ++i) {
    const double gap = (*lines)[i + 1] - (*lines)[i];
    // The negated form also refuses a gap that is not a number, since every comparison with NaN is
    // false.
    if (!(gap >= low && gap <= high))
      return Ope(kFn, kNoLineAtThreshold, "  Details : %s : %d", "Line interval is out of range. Index ", int(i + 1));
  }
  return 0;
}

// Delivers one set of base lines for the target. With two scales, each line is interpolated across
// the sheet to the target's centre, so a difference between the scales is taken into account where
// the target lies; any other scale count uses the first scale alone.
int CCorrector::CollectBaseLine(const CBmpFile& scan, std::unique_ptr<double[]>* lines, U* count) {
  constexpr const char* kFn = "CalculateBaseLineOnTargetPatternPosition";
  if (lines == nullptr || count == nullptr || info_ == nullptr) return kBadArgument;
  lines->reset();
  *count = 0;
  const ParamFile& p = *info_->GetParamFilePnt();
  const DefData& d = p.Def;
  if (d.BASESCALE_COUNT != 2) {
    int rc = CollectScaleLines(scan, 0, lines, count);
    if (rc != 0) {
      lines->reset();
      return Ope(kFn, rc, "  Details : %s", "CollectBaseLine()");
    }
    return 0;
  }
  std::unique_ptr<double[]> l1, l2;
  U k1 = 0, k2 = 0;
  if (int rc = CollectScaleLines(scan, 0, &l1, &k1))
    return Ope(kFn, rc, "  Details : %s", "Failed at CollectBaseLine() for Linearscale 1.");
  // The first scale may have returned 0 because of a stop; going on would interpolate with missing
  // lines.
  if (stopped_) return 0;
  if (int rc = CollectScaleLines(scan, 1, &l2, &k2))
    return Ope(kFn, rc, "  Details : %s", "Failed at CollectBaseLine() for Linearscale 2.");
  if (stopped_) return 0;
  // Lines are paired by index from the top, so surplus lines of the longer scale are dropped.
  const U k = std::min(k1, k2);
  // Horizontal centres of the target and the two scales. All three are in the same unit as the
  // settings, and only their ratio is used, so no conversion to pixels is needed.
  const double ct = d.TARGET_WIDTH * 0.5 + d.TARGET_LEFT;
  const double c1 = d.BASE_1_WIDTH * 0.5 + d.BASE_1_LEFT;
  const double c2 = d.BASE_2_WIDTH * 0.5 + d.BASE_2_LEFT;
  // Scales at one centre: the first alone.
  const double r = c2 != c1 ? (ct - c1) / (c2 - c1) : 0.0;
  std::unique_ptr<double[]> out(new (std::nothrow) double[k > 0 ? k : 1]);
  if (!out) return Ope(kFn, kToolNoMemory, "  Details : %s", "Failed to allocate buffer for base line.");
  // With centres c1 = 100, c2 = 900 and ct = 300, r is 0.25; a line at row 50 on the first scale
  // and 54 on the second lands at 51. A target outside the two scales gives r below 0 or above 1
  // and is extrapolated.
  for (U i = 0; i < k; ++i) out[i] = l1[i] + r * (l2[i] - l1[i]);
  // The combined lines go to the plain file name; the files of the single scales carry the _00 and
  // _01 suffixes.
  if (p.Ini.OUTPUT_RAWLINE_BASE_SWITCH == 1) {
    if (int rc = OutputValueCsv(out.get(), k, p.Ini.OUTPUT_RAWLINE_BASE_FILE)) return rc;
  }
  *lines = std::move(out);
  *count = k;
  return 0;
}

// Levels the target strip, then measures it twice: AC parts with many line intervals each, and DC
// parts with one. Each line is found in pixels, mapped to millimetres through base and measured (k
// entries each), and the intervals are averaged over the parts. The AC table values are written
// before the DC measurement starts.
int CCorrector::CalculateCorrection(const CBmpFile& scan, U k, const double* base, const double* measured) {
  constexpr const char* kFn = "CalculateCorrection";
  constexpr const char* kCalc = "CalcurateCorrection";
  // k must be at least 1, since base[k - 1] is read below as the last base line.
  if (info_ == nullptr || base == nullptr || measured == nullptr || k == 0) return kBadArgument;
  if (EventReset()) return 0;
  const ParamFile& p = *info_->GetParamFilePnt();
  const IniData& ini = p.Ini;
  const DefData& d = p.Def;
  const U rx = d.RES_X, ry = d.RES_Y;
  const U height = PxR(d.WIDTH_HEIGHT[1], ry);

  const U left = PxR(d.TARGET_LEFT, rx);
  std::unique_ptr<CBmpFile> picture(height > 0 ? Trim(scan, left, left + PxR(d.TARGET_WIDTH, rx) - 1, height - 1)
                                               : nullptr);
  if (!picture) return Ope(kFn, kTrimFailed, "  Details : %s", "Failed to trimming target pattern.");
  if (int rc = OutputDebugImage(*picture, DebugKind::kTarget, DebugStage::kTrim, 0))
    return Ope(kFn, rc, "  Details : %s", "Failed to ouput trimming image of target pattern for debug.");
  if (Checkpoint()) return 0;
  if (d.TURN_VERT_SWITCH == 1) {
    std::unique_ptr<CBmpFile> turned(picture->CreateTurnVertImage());
    if (!turned) return Ope(kFn, kToolNoMemory, "  Details : %s", "Failed to turn target pattern image in vertical.");
    picture = std::move(turned);
    if (int rc = OutputDebugImage(*picture, DebugKind::kTarget, DebugStage::kTurn, 0))
      return Ope(kFn, rc, "  Details : %s", "Failed to ouput vertical-turned target image for debug.");
  }
  if (Checkpoint()) return 0;
  std::unique_ptr<CBmpFile> level;
  double s = 0;
  const SkewDetect& t = d.TARGET_DETECT;
  // s is the target strip's own shift; the stack lambda subtracts it so that target rows line up
  // with the base rows.
  if (int rc = CreateReviseSkewImage(*picture, PxR(t.COMMON_WIDTH, rx), PxR(t.CENTER_LEFT, rx), PxR(t.X1_LEFT, rx),
                                     PxR(t.X2_LEFT, rx), PxR(t.CENTER_TOP, ry), PxR(t.PEAK_HEIGHT, ry),
                                     t.GRAVITY_RANGE, d.LINE_LIMIT_TARGET, d.ANGLE_LIMIT, &level, &s))
    return Ope(kFn, rc, "  Details : %s", "Failed at CreateReviceSkewImage().");
  picture.reset();
  if (int rc = OutputDebugImage(*level, DebugKind::kTarget, DebugStage::kSkew, 0))
    return Ope(kFn, rc, "  Details : %s", "Failed to ouput skew-fixed target image for debug.");
  if (Checkpoint()) return 0;
  // Runs on the levelled picture, after the skew of the whole strip has been taken out. Whatever
  // non-zero result comes back is reported as kPrintSkew.
  if (CheckPrintSkewError(*level, PxR(d.DETECT_X1_LEFT, rx), PxR(d.DETECT_X2_LEFT, rx), PxR(d.DETECT_WIDTH, rx),
                          PxR(d.DETECT_Y1_TOP, ry), PxR(d.DETECT_Y2_TOP, ry), PxR(d.DETECT_Y1_HEIGHT, ry),
                          PxR(d.DETECT_Y2_HEIGHT, ry), d.DIFF_LIMIT) != 0)
    return Ope(kFn, kPrintSkew, "  Details : %s", "Failed at CheckPrintSkewError().");
  if (Checkpoint()) return 0;

  // One stack: its profile, diagnostics and lines.
  const auto stack = [&](U x, U y, U w, U n, U from, U half, const char* dist_file, const char* dens_file,
                         const char* raw_file, U part, bool ac, std::unique_ptr<double[]>* lines, U* count) -> int {
    std::unique_ptr<double[]> profile;
    U rows = 0;
    // The window's top y is not row 0, so row 0 of the profile is row y of the levelled picture.
    if (int rc = CollectRasterConcent(*level, x, y, w, n, d.TARGET_THRESHOLD[0], d.TARGET_THRESHOLD[1],
                                      d.TARGET_THRESHOLD[2], d.TARGET_PERMIT_RATE, &profile, &rows))
      return Ope(kFn, rc, "  Details : %s",
                 ac ? "Failed at CollectRasterConcent() for AC." : "Failed to collect raster concent for DC.");
    if (ini.OUTPUT_DISTRIBUTION_TARGET_SWITCH == 1) {
      if (int rc = OutputDistributionCsv(*level, x, y, w, n, Indexed(dist_file, part).c_str()))
        return Ope(kFn, rc, "  Details : %s : %d",
                   ac ? "Failed to outout density distribution to CSV File for AC. Part"
                      : "Failed to outout density distribution to CSV File for DC. Part",
                   int(part + 1));
    }
    if (ini.OUTPUT_DENSITY_TARGET_SWITCH == 1) {
      if (int rc = OutputValueCsv(profile.get(), rows, Indexed(dens_file, part).c_str()))
        return Ope(ac ? kFn : kCalc, rc, "  Details : %s : %d",
                   ac ? "Failed to output raster concent for AC. Part No."
                      : "Failed to output CSV raster concent for DC. Part No.",
                   int(part + 1));
    }
    // Leaves lines unset on a stop while returning 0; both callers test stopped_ before they look
    // at the count.
    if (Checkpoint()) return 0;
    if (int rc = Ope(kFn, 0, "  Details : %s : %d",
                     ac ? "== Start detecting lines for AC Correction, Part" : "== Start detecting lines for DC Correction, Part",
                     int(part + 1)))
      return rc;
    // The offset puts the rows in the coordinates of the base lines: the window's top less the
    // skew shift, so y = 200 and s = 1.5 pass 198.5.
    if (int rc = CollectLinesFromRasterConcent(profile.get(), rows, double(y) - s, from, n, d.LINE_LIMIT_TARGET, half,
                                               lines, count))
      return Ope(kFn, rc, "  Details : %s",
                 ac ? "Failed to collect lines from raster concent for AC."
                    : "Failed to collect lines form raster concent for DC.");
    if (ini.OUTPUT_RAWLINE_TARGET_SWITCH == 1) {
      if (int rc = OutputValueCsv(lines->get(), *count, Indexed(raw_file, part).c_str()))
        return Ope(kFn, rc, "  Details : %s : %d",
                   ac ? "Failed to output line gravity position for AC. Part No."
                      : "Failed to output line gravity position for DC. Part No.",
                   int(part + 1));
    }
    return 0;
  };
  // Maps lines to millimetres and logs each interval; 10 outside limits.
  const auto intervals = [&](const double* lines, U n_lines, const U* limits, bool ac, double* mm) -> int {
    // Maps every line first, because each interval needs both of its ends.
    for (U j = 0; j < n_lines; ++j) mm[j] = ToActualPosition(lines[j], base, measured, k);
    for (U j = 0; j + 1 < n_lines; ++j) {
      const double gap = mm[j + 1] - mm[j];
      if (ac) {
        if (int rc = Ope(kCalc, 0, "  Details : %s : %d", "No.", int(j + 1))) return rc;
      }
      // Both positions and the interval are logged before the limit test, so the log shows the
      // values of a refused interval.
      if (int rc = Ope(kCalc, 0, "  Details : %s : %f", "  Line 1 (micron)  ", mm[j] * 1000)) return rc;
      if (int rc = Ope(kCalc, 0, "  Details : %s : %f", "  Line 2 (micron)  ", mm[j + 1] * 1000)) return rc;
      if (int rc = Ope(kCalc, 0, "  Details : %s : %f", "  Interval (micron)", gap * 1000)) return rc;
      // The limits are in microns while mm holds millimetres, hence the factor of 1000. A NaN
      // interval fails this test as well.
      if (!(gap * 1000 >= limits[0] && gap * 1000 <= limits[1]))
        return Ope(kCalc, kNoLineAtThreshold, "  Details : %s",
                   ac ? "Line interval for AC is out of range." : "Line interval for DC is out of range.");
    }
    return 0;
  };

  // AC.
  if (int rc = Ope(kFn, 0, "  Details : %s", "Start to calculate AC correction.")) return rc;
  // Multiplied in 64 bits because two large 32-bit settings could wrap to a small number: 65536 *
  // 65536 would become 0.
  const std::uint64_t n64 = std::uint64_t(d.AC_DIVISION_CNT) * d.AC_REPEAT_CNT;
  // The largest 32-bit value is refused too, so that n + 1, the number of lines, still fits.
  if (n64 == 0 || n64 >= std::numeric_limits<U>::max())
    return Ope(kFn, kBadArgument, "  Details : %s", "Number of AC line interval is out of range.");
  const U n = U(n64);
  // The trailing parentheses zero the array, which the parts below add to.
  std::unique_ptr<double[]> sums(new (std::nothrow) double[n]());
  if (!sums) return Ope(kFn, kToolNoMemory, "  Details : %s", "Failed to allocate buffer for array of line interval for AC.");
  // n intervals have n + 1 lines, and the base scale has to offer at least that many.
  if (k < n + 1)
    return Ope(kFn, kBaseTooFew, "  Details : %s",
               "Base pattern line number is smaller than logical line number of target pattern for AC.");
  // The second bound keeps part inside the per-part setting arrays.
  for (U part = 0; part < d.AC_PART_CNT && part < U(kMaxParts); ++part) {
    std::unique_ptr<double[]> lines;
    U count = 0;
    if (int rc = stack(PxR(d.AC_AVERAGE_LEFT[part], rx), PxR(d.AC_AVERAGE_TOP, ry), PxR(d.AC_AVERAGE_WIDTH[part], rx),
                       PxR(d.AC_AVERAGE_HEIGHT, ry), PxR(d.AC_GRAVITY_TOP, ry), d.AC_GRAVITY_RANGE,
                       ini.OUTPUT_DISTRIBUTION_TARGET_AC_FILE, ini.OUTPUT_DENSITY_TARGET_AC_FILE,
                       ini.OUTPUT_RAWLINE_TARGET_AC_FILE, part, true, &lines, &count))
      return rc;
    if (stopped_) return 0;
    // Must come before the next test, which reads lines[n]; with fewer lines that element would
    // not exist.
    if (count != n + 1)
      return Ope(kFn, kAcLineCount, "  Details : %s", "Found AC line number is not equal with logical line number.");
    // Target lines have to lie within the span of the base lines, as only there does a line have
    // base lines on both sides to be placed between.
    if (base[0] > lines[0] || base[k - 1] < lines[n])
      return Ope(kFn, kBaseTooFew, "  Details : %s",
                 "Top of AC line is smaller than top of baseline, or Bottom of AC line is bigger than bottom of baseline.");
    if (Checkpoint()) return 0;
    if (int rc = Ope(kCalc, 0, "  Details : %s : %d", "== Start Calcurating Interval of AC Line, for Part", int(part + 1)))
      return rc;
    std::unique_ptr<double[]> mm(new (std::nothrow) double[n + 1]);
    if (!mm)
      return Ope(kCalc, kToolNoMemory, "  Details : %s",
                 "Failed to allocate buffer for store micron data of line position for AC.");
    if (int rc = intervals(lines.get(), n + 1, d.LIMIT_RANGE_AC, true, mm.get())) return rc;
    // Adds this part's intervals, in millimetres, at the same index as those of the other parts.
    for (U j = 0; j < n; ++j) sums[j] += mm[j + 1] - mm[j];
    if (ini.OUTPUT_LINE_TARGET_SWITCH == 1) {
      if (int rc = OutputValueCsv(mm.get(), n + 1, Indexed(ini.OUTPUT_LINE_TARGET_AC_FILE, part).c_str()))
        return Ope(kCalc, rc, "  Details : %s : %d", "Failed to output actual line position for AC. Part No.",
                   int(part + 1));
    }
    if (Checkpoint()) return 0;
  }
  // Turns the totals over the parts into millimetres per part; WriteACCorrectData converts to
  // microns.
  for (U j = 0; j < n; ++j) sums[j] /= d.AC_PART_CNT;
  // The first limit is stored as a magnitude and negated: settings of 100 and 120 allow -100 to
  // 120. Both are read as signed 16-bit values.
  if (int rc = WriteACCorrectData(d.AC_RES, d.AC_DIVISION_CNT, d.AC_REPEAT_CNT, n, sums.get(), d.LOGICAL_MICRON_AC,
                                  -int(std::int16_t(d.CORRECT_LIMIT_RANGE_AC[0])),
                                  int(std::int16_t(d.CORRECT_LIMIT_RANGE_AC[1]))))
    return Ope(kCalc, rc, "  Details : %s", "Failed at write AC correct data to table.");

  // DC.
  if (int rc = Ope(kFn, 0, "  Details : %s", "Start to calculate DC correction.")) return rc;
  double dc_sum = 0;
  for (U part = 0; part < d.DC_PART_CNT && part < U(kMaxParts); ++part) {
    std::unique_ptr<double[]> lines;
    U count = 0;
    if (int rc = stack(PxR(d.DC_AVERAGE_LEFT[part], rx), PxR(d.DC_AVERAGE_TOP[part], ry),
                       PxR(d.DC_AVERAGE_WIDTH[part], rx), PxR(d.DC_AVERAGE_HEIGHT, ry), PxR(d.DC_GRAVITY_TOP, ry),
                       d.DC_GRAVITY_RANGE, ini.OUTPUT_DISTRIBUTION_TARGET_DC_FILE, ini.OUTPUT_DENSITY_TARGET_DC_FILE,
                       ini.OUTPUT_RAWLINE_TARGET_DC_FILE, part, false, &lines, &count))
      return rc;
    if (stopped_) return 0;
    // A DC part is a single interval between two lines, so mm and the tests below work with
    // exactly two.
    if (count != 2)
      return Ope(kFn, kDcLineCount, "  Details : %s", "Found DC line number is not equal with logical number.");
    if (base[0] > lines[0] || base[k - 1] < lines[1])
      return Ope(kFn, kBaseTooFew, "  Details : %s",
                 "Top of DC line is smaller than top of baseline, or Bottom of DC line is bigger than bottom of baseline.");
    if (Checkpoint()) return 0;
    if (int rc = Ope(kCalc, 0, "  Details : %s : %d", "== Start Calcurating Interval of DC Line, for Part", int(part + 1)))
      return rc;
    double mm[2];
    if (int rc = intervals(lines.get(), 2, d.LIMIT_RANGE_DC, false, mm)) return rc;
    dc_sum += mm[1] - mm[0];
    if (ini.OUTPUT_LINE_TARGET_SWITCH == 1) {
      if (int rc = OutputValueCsv(mm, 2, Indexed(ini.OUTPUT_LINE_TARGET_DC_FILE, part).c_str()))
        return Ope(kCalc, rc, "  Details : %s : %d", "Failed to output actual line position for DC. Part No.",
                   int(part + 1));
    }
    if (Checkpoint()) return 0;
  }
  // With no parts the mean is NaN, which passes through the arithmetic of WriteDCCorrectData and
  // is refused by its range test, so no DC value is set.
  const double mean = d.DC_PART_CNT > 0 ? dc_sum / d.DC_PART_CNT : std::numeric_limits<double>::quiet_NaN();
  if (int rc = WriteDCCorrectData(d.DC_RES, mean, d.LOGICAL_MICRON_DC, d.DC_UNIT_DIVISION_100TH,
                                  -int(std::int16_t(d.CORRECT_LIMIT_RANGE_DC[0])),
                                  int(std::int16_t(d.CORRECT_LIMIT_RANGE_DC[1]))))
    return Ope(kCalc, rc, "  Details : %s", "Failed at write DC correct data to table.");
  return 0;
}

// Turns mean intervals into the AC entries of the table: deviation from the logical interval per
// division, average removed, smoothed around the cycle, then rounded to device units with the
// remainder carried on. The entries add up to zero.
int CCorrector::WriteACCorrectData(U ac_res, U divisions, U repeats, U count, const double* sums, U logical_micron,
                                   int lower, int upper) {
  constexpr const char* kFn = "WriteACCorrectData";
  // sums is read as repeats blocks of divisions values, so count has to be exactly their product;
  // it is computed in 64 bits to avoid a wrapped match.
  if (info_ == nullptr || sums == nullptr || divisions == 0 || repeats == 0 ||
      std::uint64_t(divisions) * repeats != count)
    return Ope(kFn, kBadArgument, "  Details : %s",
               "Number of line interval is not equal with Number of Division x Number of Repeat.");
  if (int rc = Ope(kFn, 0, "  Details : %s", "== Start Calcurating AC Correct Quantity.")) return rc;
  std::unique_ptr<double[]> q(new (std::nothrow) double[divisions]);
  std::unique_ptr<double[]> m(new (std::nothrow) double[divisions]);
  if (!q || !m) return Ope(kFn, kToolNoMemory, "  Details : %s", "Failed to allocate buffer for AC Correct Quantity.");
  double total = 0;
  for (U g = 0; g < divisions; ++g) {
    double mean = 0;
    // Averages the same division over the repeats. With 4 divisions and 3 repeats, division 1
    // takes the entries 1, 5 and 9.
    for (U r = 0; r < repeats; ++r) mean += sums[g + r * divisions] / repeats;
    // Positive when the printed interval is too short: a logical 1000 microns with a mean of 0.998
    // mm gives 2.
    q[g] = logical_micron - mean * 1000;
    total += q[g];
    if (int rc = Ope(kFn, 0, "  Details : %s : %d", "Division Area", int(g + 1))) return rc;
    if (int rc = Ope(kFn, 0, "  Details : %s : %f", "AC Correct Quantity (micron)", q[g])) return rc;
  }
  const double average = total / divisions;
  if (int rc = Ope(kFn, 0, "  Details : %s : %f", "Average of AC Correct Quantity (micron)", average)) return rc;
  for (U g = 0; g < divisions; ++g) {
    // Leaves only the variation between divisions; an error common to all of them cancels out
    // here.
    q[g] -= average;
    if (int rc = Ope(kFn, 0, "  Details : %s : %f", "AC Correct Interval (Before Moving Average) (micron)", q[g]))
      return rc;
  }
  // Held as a signed 64-bit value so that -range in the loop below is really negative.
  const std::int64_t range = info_->GetParamFilePnt()->Def.AC_MOVING_AVERAGE_RANGE;
  for (U i = 0; i < divisions; ++i) {
    double sum = 0;
    for (std::int64_t t = -range; t <= range; ++t) {
      // Wraps the index around the cycle. For 8 divisions, i = 0 and t = -1, the remainder is -1,
      // plus 8 is 7. The inner remainder is needed too, as the range may exceed the number of
      // divisions.
      const std::int64_t at = ((std::int64_t(i) + t) % std::int64_t(divisions) + divisions) % divisions;
      sum += q[at];
    }
    // Goes to a separate array, because later windows still need the unsmoothed q. A range of 0
    // leaves the values as they are.
    m[i] = sum / double(2 * range + 1);
    if (int rc = Ope(kFn, 0, "  Details : %s : %f", "AC Correct Interval (After Moving Average) (micron)", m[i]))
      return rc;
  }
  CSHMTable& table = info_->Table();
  // Number of AC entries the table takes, read from its entry 2. Divisions beyond it are still
  // computed and checked but not stored.
  const std::int64_t stored = table.Value(2);
  double acc = 0;
  std::int64_t written = 0;
  for (U i = 0; i < divisions; ++i) {
    // Converts microns to steps of 1/ac_res inch and adds them to the remainder carried from
    // earlier divisions. Steps of 0.4 each give 0, 1, 0: the sums are 0.4, then 0.8 rounded to 1
    // leaving -0.2, then 0.2.
    acc += m[i] * ac_res / 25400;
    double v = std::floor(acc + 0.5);
    // The last entry cancels the sum of those before it, so rounding can't leave a drift over a
    // full cycle: after 3 and -1 it is -2.
    if (i + 1 == divisions) v = -double(written);
    // Tested before the cast, since converting a double outside the 16-bit range is undefined; NaN
    // is refused as well.
    if (!(v >= -32768.0 && v <= 32767.0))
      return Ope(kFn, kAcOutOfRange, "  Details : %s : %f", "AC Correct data is out of range.", v);
    const auto value = static_cast<std::int16_t>(v);
    // The configured limits apply to the last, cancelling entry too. Entries ahead of a refused
    // one have already been set in the table.
    if (value < lower || value > upper)
      return Ope(kFn, kAcOutOfRange, "  Details : %s : %d", "AC Correct data is out of range.", int(value));
    if (std::int64_t(i) < stored) table.SetValue(4 + i, value);
    written += value;
    // Keeps the rounding remainder for the next division instead of losing it.
    acc -= value;
  }
  return 0;
}

// Computes the single DC value from the mean interval in millimetres and stores it in table entry
// 0, after both range tests have passed.
int CCorrector::WriteDCCorrectData(U dc_res, double mean_mm, U logical_micron, U unit_division_100th, int lower,
                                   int upper) {
  constexpr const char* kFn = "WriteDCCorrectData";
  if (info_ == nullptr) return kBadArgument;
  if (int rc = Ope(kFn, 0, "  Details : %s", "== Start Calcurating DC Correct Quantity.")) return rc;
  // Scales the error of one interval by the division count: with 10 divisions, a logical 5000
  // microns and a mean of 5.002 mm, q is 10 * (5000 - 5002) = -20.
  const double q = info_->GetParamFilePnt()->Def.DC_PAT_DIV_CNT * (logical_micron - mean_mm * 1000);
  if (int rc = Ope(kFn, 0, "  Details : %s : %f", "DC Correct Quantity (micron)", q)) return rc;
  // Microns become steps of 1/dc_res inch, then units given in hundredths of a step. For dc_res
  // 2540, q = -20 and a unit of 50, this is -2 / 0.5 = -4. A unit of 0 gives infinity or NaN,
  // which the next test refuses.
  const double u = std::floor(dc_res * q / 25400 / (unit_division_100th / 100.0) + 0.5);
  if (!(u >= -32768.0 && u <= 32767.0))
    return Ope(kFn, kDcOutOfRange, "  Details : %s : %f", "DC Correct data is out of range.", u);
  const auto value = static_cast<std::int16_t>(u);
  if (value < lower || value > upper)
    return Ope(kFn, kDcOutOfRange, "  Details : %s : %d", "DC Correct data is out of range.", int(value));
  info_->Table().SetValue(0, value);
  return 0;
}

}  // namespace scancorrect::shademapper
