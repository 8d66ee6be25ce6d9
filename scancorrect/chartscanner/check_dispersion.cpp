// The two evaluations of the correction-effect check.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "scancorrect/chartscanner/check_correct.h"
#include "scancorrect/chartscanner/dispersion.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/common/log.h"

namespace scancorrect {
namespace {

// Stands in the function-name argument of the entries that carry measured values, while headings,
// limits and counts go out under the name of the check itself.
constexpr char kValue[] = "Dispersion Value";
constexpr const char* kOk = "OK.";
constexpr const char* kNg = "NG ...";

// One "  Details : %s" entry with a text formatted into 1024 characters.
int Line(CInfo* info, const char* function, int code, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Returns what the log returns for the entry, or the given code when there is no log. Callers pass
// 0 for progress entries and stop on a non-zero result, so without a log the checks still run to
// their verdict. The text holds at most 1023 characters plus the terminator, and a longer one is
// cut. It reaches the log as a "%s" argument, so a percent sign in it is not read as a conversion.
int Line(CInfo* info, const char* function, int code, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  CLog* log = info->GetLog();
  return log != nullptr ? log->WriteOpeLog(function, code, "  Details : %s", text) : code;
}

// A measured dispersion of a band and part, or the largest double when the
// scan measured fewer bands.
double BandValue(const CDispersion& d, std::uint32_t band, int part) {
  // The largest double lies above every limit that Passes can form from 32 bits, so an unmeasured
  // band counts as a failure. In the log it shows as INT_MIN, because DispersionHundredths
  // overflows to infinity on it.
  return band < d.BandCount() ? d.BandDispersion(band, part) : DBL_MAX;
}

// The limit is in hundredths and inclusive: 250 lets 2.5 pass. A NaN compares false and so fails,
// which the average over zero bands relies on.
bool Passes(double value, std::uint32_t limit_100th) { return value <= double(limit_100th) / 100.0; }

// Formats for one part of the sheet. They are picked at run time by part index, so the conversions
// in each must agree in number, order and type with the arguments at the place of use.
struct PartTexts {
  const char* limit;
  const char* value;
  const char* avg_limit;
  const char* avg_value;
  const char* diff_limit;
  const char* diff_value;
  const char* count;
};

// Indexed 0 Upper, 1 Normal, 2 Lower, the same order as the limit arrays in CheckNormalDispersion
// and the part argument of BandValue. Reordering one without the others would judge a part by the
// wrong limits. The count text serves the results of both checks.
const PartTexts kSingle[3] = {
    {"ColorBand_%.3d Upper  Limit100th %6d", "ColorBand_%.3d Upper Dispersion100th  : %6d - %s",
     "ColorBand_Avg Upper  Limit100th %6d", "ColorBand_Avg Upper Dispersion100th  : %6d - %s",
     "ColorBand_%.3d Upper  DiffLimit100th %6d", "ColorBand_%.3d Upper  NoCorrect-Corrected : %6d - %6d = %6d - %s",
     "Upper  ErrCount/ErrCountLimit : %d/%d - %s"},
    {"ColorBand_%.3d Normal Limit100th %6d", "ColorBand_%.3d Normal Dispersion100th : %6d - %s",
     "ColorBand_Avg Normal Limit100th %6d", "ColorBand_Avg Normal Dispersion100th : %6d - %s",
     "ColorBand_%.3d Normal DiffLimit100th %6d", "ColorBand_%.3d Normal NoCorrect-Corrected : %6d - %6d = %6d - %s",
     "Normal ErrCount/ErrCountLimit : %d/%d - %s"},
    {"ColorBand_%.3d Lower  Limit100th %6d", "ColorBand_%.3d Lower Dispersion100th  : %6d - %s",
     "ColorBand_Avg Lower  Limit100th %6d", "ColorBand_Avg Lower  Dispersion100th : %6d - %s",
     "ColorBand_%.3d Lower  DiffLimit100th %6d", "ColorBand_%.3d Lower  NoCorrect-Corrected : %6d - %6d = %6d - %s",
     "Lower  ErrCount/ErrCountLimit : %d/%d - %s"},
};

struct CompositeTexts {
  const char* limit;
  const char* value;
  const char* diff_limit;
  const char* diff_value;
};

// Same part order as kSingle. There is no count text, since the composite check tolerates no
// failing part and so counts nothing.
const CompositeTexts kComposite[3] = {
    {"ColorBand_CMP Upper  Limit100th %6d", "ColorBand_CMP Upper Dispersion100th  : %6d - %s",
     "ColorBand_CMP Upper  DiffLimit100th %6d", "ColorBand_CMP Upper  NoCorrect-Corrected : %6d - %6d = %6d - %s"},
    {"ColorBand_CMP Normal Limit100th %6d", "ColorBand_CMP Normal Dispersion100th : %6d - %s",
     "ColorBand_CMP Normal DiffLimit100th %6d", "ColorBand_CMP Normal NoCorrect-Corrected : %6d - %6d = %6d - %s"},
    {"ColorBand_CMP Lower  Limit100th %6d", "ColorBand_CMP Lower Dispersion100th  : %6d - %s",
     "ColorBand_CMP Lower  DiffLimit100th %6d", "ColorBand_CMP Lower  NoCorrect-Corrected : %6d - %6d = %6d - %s"},
};

}  // namespace

int DispersionHundredths(double value) {
  // Cuts toward zero, so 1.239 gives 123 and -0.456 gives -45. This is for the log only: the
  // verdicts compare the uncut value, so 1.239 against a limit of 123 is logged as 123 and still
  // marked NG.
  const double v = std::trunc(value * 100.0);
  // Converting a NaN or an out-of-range double to int is undefined, so these are caught first and
  // shown as INT_MIN.
  if (!std::isfinite(v) || v < double(INT_MIN) || v > double(INT_MAX)) return INT_MIN;
  return int(v);
}

// Judges the single-ink bands in two independent ways: the corrected scan against absolute limits,
// then the gain of the corrected scan over the uncorrected one. Both are evaluated and logged even
// when the first has already passed. A non-zero result from a progress entry ends the function at
// once and is returned in place of a verdict.
int CheckNormalDispersion(CInfo* info, const CDispersion& n_disp, const CDispersion& c_disp) {
  static const char kFn[] = "CheckNormalDispersion";
  const ChkData& c = info->GetParamFilePnt()->Chk;
  // The band count comes from the parameter file and indexes the per-band limit arrays below, so
  // it is capped at kMaxInks.
  const std::uint32_t bands = c.CHECK_INK_CNT < std::uint32_t(kMaxInks) ? c.CHECK_INK_CNT : std::uint32_t(kMaxInks);
  const std::uint32_t* limits[3] = {c.PERMIT_STDEV_LIMIT_100TH_U, c.PERMIT_STDEV_LIMIT_100TH_N,
                                    c.PERMIT_STDEV_LIMIT_100TH_L};
  const std::uint32_t avg_limits[3] = {c.PERMIT_STDEV_LIMIT_100TH_AVG_U, c.PERMIT_STDEV_LIMIT_100TH_AVG_N,
                                       c.PERMIT_STDEV_LIMIT_100TH_AVG_L};
  const std::uint32_t err_limits[3] = {c.PERMIT_STDEV_ERR_NUM_U, c.PERMIT_STDEV_ERR_NUM_N, c.PERMIT_STDEV_ERR_NUM_L};
  const std::uint32_t* diff_limits[3] = {c.PERMIT_STDEV_DIFF_LIMIT_100TH_U, c.PERMIT_STDEV_DIFF_LIMIT_100TH_N,
                                         c.PERMIT_STDEV_DIFF_LIMIT_100TH_L};
  const std::uint32_t diff_err_limits[3] = {c.PERMIT_STDEV_DIFF_ERR_NUM_U, c.PERMIT_STDEV_DIFF_ERR_NUM_N,
                                            c.PERMIT_STDEV_DIFF_ERR_NUM_L};
  if (int rc = Line(info, kFn, 0, "%s", std::string(48, '/').c_str())) return rc;
  if (int rc = Line(info, kFn, 0, "%s", "Check Dispersions for bands of single ink.")) return rc;
  if (int rc = Line(info, kFn, 0, "%s", "Check - 1 - Checking Dispersion Level.")) return rc;

  // Failures per part: one for each band over its limit, plus one if the average over the bands is
  // over its own.
  std::uint32_t errors[3] = {};
  for (int part = 0; part < 3; ++part) {
    double sum = 0;
    for (std::uint32_t b = 0; b < bands; ++b) {
      if (int rc = Line(info, kFn, 0, kSingle[part].limit, int(b + 1), int(limits[part][b]))) return rc;
      const double d = BandValue(c_disp, b, part);
      const bool ok = Passes(d, limits[part][b]);
      if (!ok) ++errors[part];
      if (int rc = Line(info, kValue, 0, kSingle[part].value, int(b + 1), DispersionHundredths(d), ok ? kOk : kNg))
        return rc;
      sum += d;
    }
    if (int rc = Line(info, kFn, 0, kSingle[part].avg_limit, int(avg_limits[part]))) return rc;
    // With no bands the average is NaN and fails. An unmeasured band adds DBL_MAX to the sum, so
    // it normally costs its part two errors, its own and that of the average.
    const double avg = bands != 0 ? sum / bands : std::nan("");
    const bool ok = Passes(avg, avg_limits[part]);
    if (!ok) ++errors[part];
    if (int rc = Line(info, kValue, 0, kSingle[part].avg_value, DispersionHundredths(avg), ok ? kOk : kNg)) return rc;
  }
  if (int rc = Line(info, kFn, 0, "%s", "Check - 1 - Result.")) return rc;
  bool check1 = true;
  for (int part = 0; part < 3; ++part) {
    // The comparison is strict: a limit of 1 allows no failure, a limit of 2 allows one, and a
    // limit of 0 can't be met.
    const bool ok = errors[part] < err_limits[part];
    check1 = check1 && ok;
    if (int rc = Line(info, kFn, 0, kSingle[part].count, int(errors[part]), int(err_limits[part]), ok ? kOk : kNg))
      return rc;
  }

  if (int rc = Line(info, kFn, 0, "%s", "Check - 2 - Compareing NoCorrect/Corrected Dispersion.")) return rc;
  // Counted apart from the first check and held against separate limits. Here only bands count;
  // there is no average entry.
  std::uint32_t diff_errors[3] = {};
  for (int part = 0; part < 3; ++part) {
    for (std::uint32_t b = 0; b < bands; ++b) {
      if (int rc = Line(info, kFn, 0, kSingle[part].diff_limit, int(b + 1), int(diff_limits[part][b]))) return rc;
      const double dn = BandValue(n_disp, b, part), dc = BandValue(c_disp, b, part);
      // A band that either scan did not measure shows no improvement.
      const bool measured = b < n_disp.BandCount() && b < c_disp.BandCount();
      // The measured flag matters when only the uncorrected scan lacks the band: DBL_MAX minus a
      // normal value would otherwise look like a huge gain. With a limit of 50, going from 2.0 to
      // 1.4 gains 0.6 and passes, as at least 0.5 is needed.
      const bool ok = measured && double(diff_limits[part][b]) / 100.0 <= dn - dc;
      if (!ok) ++diff_errors[part];
      // The three numbers are cut separately, so the logged sum need not add up: 1.25 and 1.008
      // appear as 125 - 100 = 24.
      if (int rc = Line(info, kValue, 0, kSingle[part].diff_value, int(b + 1), DispersionHundredths(dn),
                        DispersionHundredths(dc), DispersionHundredths(dn - dc), ok ? kOk : kNg))
        return rc;
    }
  }
  if (int rc = Line(info, kFn, 0, "%s", "Check - 2 - Result.")) return rc;
  bool check2 = true;
  for (int part = 0; part < 3; ++part) {
    const bool ok = diff_errors[part] < diff_err_limits[part];
    check2 = check2 && ok;
    if (int rc = Line(info, kFn, 0, kSingle[part].count, int(diff_errors[part]), int(diff_err_limits[part]),
                      ok ? kOk : kNg))
      return rc;
  }
  // One passed check is enough: either the corrected level is good in all three parts or the gain
  // is.
  if (check1 || check2) return Line(info, kFn, kEffectOk, "%s", "Correct Effect : OK (Check Composite ink)");
  return Line(info, kFn, kEffectNonImprove, "%s", "Correct Effect : NG (QSCN_STS_EFFECT_NON_IMPROVE_ERR)");
}

// Works like CheckNormalDispersion but on one composite value per part. With no error allowance, a
// check passes only if all three parts do, and again one of the two checks suffices. Failure has
// its own code, kEffectBlur, so a caller can tell it from the single-ink result.
int CheckCompositeDispersion(CInfo* info, const CDispersion& n_disp, const CDispersion& c_disp) {
  static const char kFn[] = "CheckCompositeDispersion";
  const ChkData& c = info->GetParamFilePnt()->Chk;
  const std::uint32_t limits[3] = {c.PERMIT_STDEV_LIMIT_100TH_CMP_U, c.PERMIT_STDEV_LIMIT_100TH_CMP_N,
                                   c.PERMIT_STDEV_LIMIT_100TH_CMP_L};
  const std::uint32_t diff_limits[3] = {c.PERMIT_STDEV_DIFF_LIMIT_100TH_CMP_U, c.PERMIT_STDEV_DIFF_LIMIT_100TH_CMP_N,
                                        c.PERMIT_STDEV_DIFF_LIMIT_100TH_CMP_L};
  if (int rc = Line(info, kFn, 0, "%s", std::string(48, '/').c_str())) return rc;
  if (int rc = Line(info, kFn, 0, "%s", "Check Dispersions for a band of composite ink.")) return rc;
  if (int rc = Line(info, kFn, 0, "%s", "Check - 1 - Checking Dispersion Level.")) return rc;
  bool check1 = true;
  for (int part = 0; part < 3; ++part) {
    if (int rc = Line(info, kFn, 0, kComposite[part].limit, int(limits[part]))) return rc;
    const double d = c_disp.CompositeDispersion(part);
    const bool ok = Passes(d, limits[part]);
    check1 = check1 && ok;
    if (int rc = Line(info, kValue, 0, kComposite[part].value, DispersionHundredths(d), ok ? kOk : kNg)) return rc;
  }
  if (int rc = Line(info, kFn, 0, "%s", "Check - 2 - Compareing NoCorrect/Corrected Dispersion.")) return rc;
  bool check2 = true;
  for (int part = 0; part < 3; ++part) {
    if (int rc = Line(info, kFn, 0, kComposite[part].diff_limit, int(diff_limits[part]))) return rc;
    const double dn = n_disp.CompositeDispersion(part), dc = c_disp.CompositeDispersion(part);
    // The gain must reach the limit, equality included. A corrected value worse than the
    // uncorrected one gives a negative gain, which fails even a limit of 0.
    const bool ok = double(diff_limits[part]) / 100.0 <= dn - dc;
    check2 = check2 && ok;
    if (int rc = Line(info, kValue, 0, kComposite[part].diff_value, DispersionHundredths(dn),
                      DispersionHundredths(dc), DispersionHundredths(dn - dc), ok ? kOk : kNg))
      return rc;
  }
  if (check1 || check2) return Line(info, kFn, kEffectOk, "%s", "Correct Effect : OK (QSCN_STS_OK)");
  return Line(info, kFn, kEffectBlur, "%s", "Correct Effect : NG (QSCN_STS_EFFECT_BLUR_ERR)");
}

}  // namespace scancorrect
