// Correction values from the density profiles of an ink's patterns, into
// the session's correction table.
#include <algorithm>
#include <cmath>

#include "scancorrect/chartscanner/concentration.h"
#include "scancorrect/chartscanner/correct_table.h"
#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/info.h"

namespace scancorrect {
namespace {

// The cell byte of a row mean: truncated, its low byte, 128 inside the
// ineffective range.
std::uint8_t CellByte(double mean, const IniData& ini) {
  // The cast goes through a 64-bit integer because casting a double beyond 255 straight to a byte
  // is undefined. Callers pass a mean already checked with Usable or clamped to 1..255. Before the
  // range test, 130.9 becomes 130 and 256.0 would become 0.
  const std::uint8_t byte = std::uint8_t(static_cast<std::int64_t>(mean) & 0xFF);
  if (ini.INEFFECTIVE_MIN_MAX[0] <= byte && byte <= ini.INEFFECTIVE_MIN_MAX[1]) return kNeutral;
  return byte;
}

// A finite value that an integer conversion keeps.
bool Usable(double v) { return std::isfinite(v) && std::fabs(v) < 9.0e15; }

}  // namespace

// Rejects a negative pattern, so the -1 that MapSamplingPatterns leaves for "no such pattern" ends
// here as kCorrLookup instead of indexing the tone table.
std::uint32_t CCorrection::GetPatternTone(const ParamFile* records, std::uint32_t ink, std::int32_t pattern,
                                          std::uint32_t* tone) {
  if (!records || !tone) return kCorrInvalid;
  const DefData& d = records->Def;
  if (ink >= d.InkCnt || ink >= kMaxInks || pattern < 0 || std::uint32_t(pattern) >= d.aPatternConcentCnt[ink] ||
      pattern >= kMaxConcents)
    return kCorrLookup;
  *tone = d.PATTERN_CONCENT[ink][pattern];
  return 0;
}

// The raster counts from the profile's own first raster, not from raster 0 of the picture. The
// pattern has no upper check here; callers bound it beforehand through GetPatternTone or
// MapSamplingPatterns.
std::uint32_t CCorrection::GetPatternDensity(const CConcentration* profiles, std::int32_t pattern,
                                             std::uint32_t raster, double* density) {
  if (!profiles || !density || pattern < 0) return kCorrLookup;
  const CConcentration& p = profiles[pattern];
  if (raster >= p.Count()) return kCorrLookup;
  *density = p.Value(p.First() + raster);
  return 0;
}

// Returns the first column of the session's table with this tone, or -1 when there is no session,
// no block or no match. Callers rely on the -1 to stop before they touch a cell of a table without
// a block.
int CCorrection::FindSamplingColumn(std::uint32_t tone) {
  if (!m_pInfo) return -1;
  const CCorrectTable& t = m_pInfo->CorrectTable();
  if (!t.HasBlock()) return -1;
  for (std::uint32_t j = 0; j < t.SamplingCount(); ++j)
    if (t.SamplingTone(j) == std::int64_t(tone)) return int(j);
  return -1;
}

// Compares the mean densities of the ink's first and last patterns with the order of their tones:
// the higher tone must not have the higher density value. With tones 200 and 50, means of 60 and
// 180 pass, while 180 and 60 give kCorrEdgeConcent. Equal means pass.
std::uint32_t CCorrection::CheckEdgeConcent(std::uint32_t ink, const CConcentration* profiles) {
  static const char kFn[] = "CheckEdgeConcent";
  if (!m_pInfo || !m_pInfo->GetParamFilePnt() || !profiles || ink >= kMaxInks)
    return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter");
  const ParamFile* pf = m_pInfo->GetParamFilePnt();
  const DefData& d = pf->Def;
  const std::uint32_t c = std::min<std::uint32_t>(d.aPatternConcentCnt[ink], kMaxConcents);
  // With fewer than two patterns there is no order to compare; leaving here also keeps c - 1 from
  // wrapping at 0.
  if (c < 2) return 0;
  auto mean = [&](std::uint32_t pattern) {
    double sum = 0;
    for (std::uint32_t r = 0; r < d.PATTERN_RASTER; ++r) sum += profiles[pattern].Value(r);
    return d.PATTERN_RASTER ? sum / d.PATTERN_RASTER : 0.0;
  };
  const double aFirst = mean(0), aLast = mean(c - 1);
  // A raster outside a profile reads as infinity, so a profile that was not collected over the
  // whole pattern shows up as a mean that is not finite.
  if (!std::isfinite(aFirst) || !std::isfinite(aLast))
    return Log(kFn, kCorrInvalid, "  Details : %s", "Density is not collected.");
  const std::uint32_t tFirst = d.PATTERN_CONCENT[ink][0], tLast = d.PATTERN_CONCENT[ink][c - 1];
  const bool wrong = tFirst >= tLast ? aLast < aFirst : aLast > aFirst;
  if (wrong) return Log(kFn, kCorrEdgeConcent, "  Details : %s", "Density of the edge patterns is reversed.");
  return 0;
}

// Translates the tones of each sampling column into pattern indexes of the current ink: its own
// tone, and the two tones in entries 2 and 3 of CALC_PROC. -1 stands for no match, and the last of
// several equal tones wins because the scan does not stop early.
std::uint32_t CCorrection::MapSamplingPatterns(std::int32_t own[], std::int32_t toneA[], std::int32_t toneB[]) {
  if (!m_pInfo || !own || !toneA || !toneB) return kCorrInvalid;
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  const std::uint32_t n = m_pInfo->CurrentInk();
  if (n >= kMaxInks) return kCorrLookup;
  const std::uint32_t patterns = std::min<std::uint32_t>(d.aPatternConcentCnt[n], kMaxConcents);
  for (std::uint32_t m = 0; m < d.SAMPLING_CNT && m < kMaxSamplings; ++m) {
    own[m] = toneA[m] = toneB[m] = -1;
    for (std::uint32_t j = 0; j < patterns; ++j) {
      const std::uint32_t t = d.PATTERN_CONCENT[n][j];
      if (t == d.SAMPLING[m]) own[m] = std::int32_t(j);
      if (t == d.CALC_PROC[n][m][2]) toneA[m] = std::int32_t(j);
      if (t == d.CALC_PROC[n][m][3]) toneB[m] = std::int32_t(j);
    }
    // A column with 0 in the first CALC_PROC entry must have a pattern of its own tone. A missing
    // neighbour is not an error yet; it fails later in CalcCorrectValue, if that side is needed.
    if (d.CALC_PROC[n][m][0] == 0 && own[m] < 0) return kCorrLookup;
  }
  return 0;
}

// Averages each sampling's own pattern over the rasters left after skipping some at both ends. A
// column without an own pattern keeps 0.
std::uint32_t CCorrection::AverageSamplingDensity(const CConcentration* profiles, double averages[],
                                                  const std::int32_t own[]) {
  if (!m_pInfo || !profiles || !averages || !own) return kCorrInvalid;
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  const std::uint64_t from = d.SKIP_RASTER_U;
  // The last raster is inclusive: 100 rasters with 10 skipped above and 5 below run from 10 to 94,
  // which is 85 values. Signed arithmetic lets skips larger than the pattern come out below the
  // start and be refused.
  const std::int64_t to = std::int64_t(d.PATTERN_RASTER) - d.SKIP_RASTER_L - 1;
  if (to < std::int64_t(from)) return kCorrInvalid;
  for (std::uint32_t m = 0; m < d.SAMPLING_CNT && m < kMaxSamplings; ++m) {
    averages[m] = 0;
    if (own[m] < 0) continue;
    double sum = 0;
    for (std::int64_t r = std::int64_t(from); r <= to; ++r) {
      double v = 0;
      if (std::uint32_t rc = GetPatternDensity(profiles, own[m], std::uint32_t(r), &v)) return rc;
      sum += v;
    }
    averages[m] = sum / double(to - std::int64_t(from) + 1);
    if (!std::isfinite(averages[m])) return kCorrInvalid;
  }
  return 0;
}

// Finds the tone that would print the target density at this raster, on a line through the own
// pattern and one neighbour, and codes its ratio to the own tone around 128. Own tone 100 at
// density 50, target 55 and neighbour tone 80 at density 70 give tone 95, so 0.95 becomes 115.2.
std::uint32_t CCorrection::CalcCorrectValue(const CConcentration* profiles, std::uint32_t raster, double target,
                                            std::int32_t own, std::int32_t a, std::int32_t b, double* value) {
  const ParamFile* pf = m_pInfo ? m_pInfo->GetParamFilePnt() : nullptr;
  if (!pf || !value) return kCorrInvalid;
  const std::uint32_t n = m_pInfo->CurrentInk();
  std::uint32_t t_o = 0, t_p = 0;
  double d_o = 0, d_p = 0;
  if (std::uint32_t rc = GetPatternTone(pf, n, own, &t_o)) return rc;
  if (std::uint32_t rc = GetPatternDensity(profiles, own, raster, &d_o)) return rc;
  // A target above the own density uses a, otherwise b. An equal target also needs a valid b,
  // although the result is then 128.
  const std::int32_t p = target > d_o ? a : b;
  // The tone lookup comes before the density lookup because it is the one that checks the pattern
  // against the ink's pattern count.
  if (std::uint32_t rc = GetPatternTone(pf, n, p, &t_p)) return rc;
  if (std::uint32_t rc = GetPatternDensity(profiles, p, raster, &d_p)) return rc;
  double v = 128.0;
  // Two patterns of the same density give no line: no correction there.
  if (d_p != d_o) {
    // The tones are widened before subtracting; as unsigned numbers, 80 - 100 would wrap.
    const double T = double(t_o) + (target - d_o) * (double(t_p) - double(t_o)) / (d_p - d_o);
    v = (T / double(t_o) - 1.0) * 256.0 + 128.0;
  }
  // An own tone of 0 divides to infinity or NaN. The test must precede the limits, which would
  // turn an infinity into an ordinary-looking value.
  if (!Usable(v)) return kCorrInvalid;
  v = std::max(v, double(pf->Ini.CORRECTION_MIN_MAX[0]));
  v = std::min(v, double(pf->Ini.CORRECTION_MIN_MAX[1]));
  *value = v;
  return 0;
}

// Fills column m from measured densities, with the column's own average density as the target for
// its rasters. One table row covers IN_OUT_RESOLUTION rasters and stores the mean of their values.
// On an error, rows already stored stay in the table.
std::uint32_t CCorrection::CalcCorrectDataMeasured(const CConcentration* profiles, std::uint32_t m, int upper,
                                                   int normal, int lower) {
  static const char kFn[] = "CalcCorrectDataMeasured";
  const ParamFile* pf = m_pInfo ? m_pInfo->GetParamFilePnt() : nullptr;
  if (!pf || !profiles) return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter");
  const DefData& d = pf->Def;
  const std::uint32_t n = m_pInfo->CurrentInk();
  if (m >= kMaxSamplings || m >= d.SAMPLING_CNT || n >= kMaxInks) return Log(kFn, kCorrLookup, nullptr);
  std::int32_t own[kMaxSamplings], toneA[kMaxSamplings], toneB[kMaxSamplings];
  if (std::uint32_t rc = MapSamplingPatterns(own, toneA, toneB)) return Log(kFn, rc, nullptr);
  double averages[kMaxSamplings] = {};
  if (std::uint32_t rc = AverageSamplingDensity(profiles, averages, own)) return Log(kFn, rc, nullptr);
  const double D = averages[m];
  CCorrectTable& t = m_pInfo->CorrectTable();
  // The ink order counts from 1. An order of 0 wraps to a huge number, which the check against
  // InkCount then refuses.
  const std::uint32_t c = d.PATTERN_INK_ORDER[n] - 1;
  const std::uint32_t ior = d.IN_OUT_RESOLUTION;
  if (ior == 0 || !t.HasBlock() || c >= t.InkCount() || m >= t.SamplingCount())
    return Log(kFn, kCorrLookup, nullptr);
  // Mean of the values of a list of rasters.
  auto row_mean = [&](auto&& rasters, std::uint32_t count, double* mean) -> std::uint32_t {
    double sum = 0;
    std::uint32_t k = 0;
    for (; k < count; ++k) {
      double v = 0;
      if (std::uint32_t rc = CalcCorrectValue(profiles, rasters(k), D, own[m], toneA[m], toneB[m], &v)) return rc;
      sum += v;
    }
    *mean = sum / count;
    // An empty list divides 0 by 0, and the NaN is reported as kCorrInvalid rather than stored.
    return Usable(*mean) ? 0 : kCorrInvalid;
  };
  auto store = [&](int part, std::uint32_t row, double mean) {
    if (std::uint8_t* cell = t.Cell(part, row, c, m)) *cell = CellByte(mean, pf->Ini);
  };
  if (upper && t.PartData(CCorrectTable::kUpper)) {
    // Rasters beyond the last full group are left out: 50 rasters in groups of 4 fill 12 rows and
    // drop two.
    for (std::uint32_t k = 0; k < d.UPPER_RASTER / ior; ++k) {
      double mean = 0;
      if (std::uint32_t rc = row_mean([&](std::uint32_t j) { return ior * k + j; }, ior, &mean))
        return Log(kFn, rc, nullptr);
      store(CCorrectTable::kUpper, k, mean);
    }
  }
  if (normal && t.PartData(CCorrectTable::kNormal)) {
    const std::uint32_t reps = d.NORMAL_RASTER_CNT;
    for (std::uint32_t k = 0; k < d.NORMAL_RASTER / ior; ++k) {
      double mean = 0;
      // Walks the same row through all repeats of the Normal part. With 40 upper rasters, a period
      // of 180, groups of 2 and 3 repeats, row 5 averages rasters 50, 51, 230, 231, 410 and 411.
      auto raster = [&](std::uint32_t q) { return d.UPPER_RASTER + d.NORMAL_RASTER * (q / ior) + ior * k + q % ior; };
      if (std::uint32_t rc = row_mean(raster, reps * ior, &mean)) return Log(kFn, rc, nullptr);
      store(CCorrectTable::kNormal, k, mean);
    }
  }
  if (lower && t.PartData(CCorrectTable::kLower)) {
    const std::uint32_t base = d.PATTERN_RASTER - d.LOWER_RASTER;
    // Unlike the upper part, a remainder gets its own row: 50 rasters in groups of 4 make 12 full
    // rows and a 13th averaged over 2.
    const std::uint32_t full = d.LOWER_RASTER / ior, rest = d.LOWER_RASTER % ior;
    for (std::uint32_t k = 0; k < full + (rest ? 1 : 0); ++k) {
      double mean = 0;
      const std::uint32_t count = k < full ? ior : rest;
      if (std::uint32_t rc = row_mean([&](std::uint32_t j) { return base + ior * k + j; }, count, &mean))
        return Log(kFn, rc, nullptr);
      store(CCorrectTable::kLower, k, mean);
    }
  }
  return 0;
}

namespace {

// The cell that tells whether a column was computed: the Normal part's
// first row, or the first stored part's without a Normal part.
const std::uint8_t* ComputedCell(const CCorrectTable& t, std::uint32_t c, std::uint32_t column) {
  // Callers read a 0 in this cell as "not computed yet".
  for (int part : {CCorrectTable::kNormal, CCorrectTable::kUpper, CCorrectTable::kLower})
    if (t.PartData(part) && t.Rasters(part)) return t.Cell(part, 0, c, column);
  return nullptr;
}

}  // namespace

// Copies the column whose tone is in entry 2 of CALC_PROC into column m, for the requested parts.
// The source column must be computed first, so the order in which columns are processed matters.
std::uint32_t CCorrection::CalcCorrectDataCopied(const CConcentration* profiles, std::uint32_t m, int upper,
                                                 int normal, int lower) {
  static const char kFn[] = "CalcCorrectDataCopied";
  (void)profiles;
  const ParamFile* pf = m_pInfo ? m_pInfo->GetParamFilePnt() : nullptr;
  if (!pf) return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter");
  const DefData& d = pf->Def;
  const std::uint32_t n = m_pInfo->CurrentInk();
  CCorrectTable& t = m_pInfo->CorrectTable();
  if (n >= kMaxInks || m >= kMaxSamplings) return Log(kFn, kCorrLookup, nullptr);
  const std::uint32_t c = d.PATTERN_INK_ORDER[n] - 1;
  const int s = FindSamplingColumn(d.CALC_PROC[n][m][2]);
  if (s < 0) return Log(kFn, kCorrInvalid, "  Details : %s", "Source column is not found.");
  if (c >= t.InkCount() || m >= t.SamplingCount()) return Log(kFn, kCorrLookup, nullptr);
  const std::uint8_t* probe = ComputedCell(t, c, std::uint32_t(s));
  if (!probe || *probe == 0) return Log(kFn, kCorrLookup, "  Details : %s", "Source column is not computed yet.");
  // The index into these flags is also the table's part number, so their order has to follow the
  // part numbering.
  const int flags[3] = {upper, normal, lower};
  for (int part = 0; part < 3; ++part) {
    if (!flags[part] || !t.PartData(part)) continue;
    for (std::uint32_t k = 0; k < t.Rasters(part); ++k) *t.Cell(part, k, c, m) = *t.Cell(part, k, c, std::uint32_t(s));
  }
  return 0;
}

// Computes column m from two finished columns, row by row, on the straight line through their
// tones and cell values. Both sources must be filled before this call.
std::uint32_t CCorrection::CalcCorrectDataInterpolated(const CConcentration* profiles, std::uint32_t m, int upper,
                                                       int normal, int lower) {
  static const char kFn[] = "CalcCorrectDataInterpolated";
  (void)profiles;
  const ParamFile* pf = m_pInfo ? m_pInfo->GetParamFilePnt() : nullptr;
  if (!pf) return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter");
  const DefData& d = pf->Def;
  const std::uint32_t n = m_pInfo->CurrentInk();
  CCorrectTable& t = m_pInfo->CorrectTable();
  if (n >= kMaxInks || m >= kMaxSamplings) return Log(kFn, kCorrLookup, nullptr);
  const std::uint32_t c = d.PATTERN_INK_ORDER[n] - 1;
  const std::uint32_t tA = d.CALC_PROC[n][m][2], tB = d.CALC_PROC[n][m][3];
  const int a = FindSamplingColumn(tA), b = FindSamplingColumn(tB);
  if (a < 0 || b < 0) return Log(kFn, kCorrInvalid, "  Details : %s", "Source column is not found.");
  if (c >= t.InkCount() || m >= t.SamplingCount()) return Log(kFn, kCorrLookup, nullptr);
  const std::uint8_t* pa = ComputedCell(t, c, std::uint32_t(a));
  const std::uint8_t* pb = ComputedCell(t, c, std::uint32_t(b));
  if (!pa || !pb || *pa == 0 || *pb == 0)
    return Log(kFn, kCorrLookup, "  Details : %s", "Source column is not computed yet.");
  const double tone = d.SAMPLING[m];
  const int flags[3] = {upper, normal, lower};
  for (int part = 0; part < 3; ++part) {
    if (!flags[part] || !t.PartData(part)) continue;
    for (std::uint32_t k = 0; k < t.Rasters(part); ++k) {
      const double va = *t.Cell(part, k, c, std::uint32_t(a)), vb = *t.Cell(part, k, c, std::uint32_t(b));
      // Tones 100 and 50 with cells 140 and 120 give 130 at tone 75; a tone outside the pair is
      // extrapolated. Equal source tones would divide by 0, so the first cell is taken.
      double v = tA == tB ? va : (vb * tA + (va - vb) * tone - va * tB) / (double(tA) - double(tB));
      // The lower limit of 1 keeps a computed cell from holding 0, the mark of a column not yet
      // computed.
      v = std::clamp(v, 1.0, 255.0);
      *t.Cell(part, k, c, m) = CellByte(v, pf->Ini);
    }
  }
  return 0;
}

}  // namespace scancorrect
