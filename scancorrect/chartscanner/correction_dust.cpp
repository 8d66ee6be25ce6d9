// Dust limits and dust densities of a print-scaled pattern.
#include <algorithm>
#include <memory>
#include <new>

#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/common/bmp_file.h"

namespace scancorrect {

// Averages, over the rows y1 to y2, the gap between the brightest and darkest pixel of a row,
// reading the first byte of each pixel. Both ends x2 and y2 are exclusive, and the caller must
// keep them within the picture. Maxima 50 and 60 with minima 40 and 47 give (110 - 87) / 2 = 11,
// rounded down.
std::uint32_t CCorrection::MeanRowSpread(const CBmpFile* image, std::uint32_t x1, std::uint32_t x2,
                                         std::uint32_t y1, std::uint32_t y2) {
  if (!image || !image->GetPixelHead() || y1 >= y2) return 0;
  const std::uint32_t step = image->GetBytesPerPixel();
  std::uint64_t sum_max = 0, sum_min = 0;
  for (std::uint32_t y = y1; y < y2; ++y) {
    std::uint32_t lo = 255, hi = 0;
    for (std::uint32_t x = x1; x < x2; ++x) {
      const std::uint32_t v = image->GetPixelAddress(0, y)[std::size_t(x) * step];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    sum_max += hi;
    sum_min += lo;
  }
  // With an empty column range lo stays 255 and hi stays 0, so sum_min exceeds sum_max. The inner
  // min turns that into a spread of 0 instead of letting the unsigned difference wrap.
  return std::uint32_t((sum_max - std::min(sum_min, sum_max)) / (y2 - y1));
}

// Derives the light and dark dust densities of one row group for each band. From values it takes
// the start row at 2 * group, the light and dark shares in percent at 6 and 7, and the row count
// at 9. GetPatternDustLimit has to run first for the same ink, as it stores the limits read here.
std::uint32_t CCorrection::GetRasterCtlDustDensity(const CBmpFile* image, std::uint32_t ink,
                                                   const std::uint32_t values[10], std::uint32_t group) {
  static const char kFn[] = "GetRasterCtlDustDensity";
  if (!m_pInfo || !m_pInfo->GetParamFilePnt()) return Log(kFn, kCorrInvalid, "  Details : %s", "if(!pParamFile)");
  if (group > 2 || !values || !image || !image->GetPixelHead() || image->GetHeight() <= 0 || ink >= kMaxInks)
    return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter");
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  const std::uint32_t last_row = std::uint32_t(image->GetHeight()) - 1;
  const std::uint32_t first = values[2 * group];
  const std::uint32_t start = std::min(first, last_row);
  // Added in 64 bits so that a large start or count cannot wrap before it is clipped to the
  // picture.
  const std::uint32_t end = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(first) + values[9], last_row));
  if (end <= start) return Log(kFn, kCorrInvalid, "  Details : %s", "Raster count is 0.");
  const std::uint32_t rows = end - start;
  // The percentage of rows, rounded to nearest. A share of 5 over 50 rows is 2.5 and gives (500 +
  // 100) / 200 = 3. The result is a rank counted from 1, so it is raised to at least 1 below.
  std::uint64_t nL = (std::uint64_t(values[6]) * rows * 2 + 100) / 200;
  std::uint64_t nD = (std::uint64_t(values[7]) * rows * 2 + 100) / 200;
  nL = std::max<std::uint64_t>(nL, 1);
  nD = std::max<std::uint64_t>(nD, 1);
  // A share above the whole group cannot name a value of it.
  if (nL > rows || nD > rows) return Log(kFn, kCorrInvalid, "  Details : %s", "Dust share is over 100 percent.");
  std::unique_ptr<double[]> L(new (std::nothrow) double[rows]), D(new (std::nothrow) double[rows]);
  if (!L || !D) return Log(kFn, kCorrNoMemory, "  Details : %s", "if(!pdblLimitArrayL || !pdblLimitArrayD)");
  const std::uint32_t last_col = image->GetWidth() - 1;
  const std::uint32_t step = image->GetBytesPerPixel();
  const std::uint32_t bands = std::min<std::uint32_t>(d.aPatternConcentCnt[ink], kMaxConcents);
  for (std::uint32_t i = 0; i < bands; ++i) {
    const std::uint32_t x1 = std::min(Px(d.CONCENTRATION_START_OFFSET[i], d.X_RESOLUTION), last_col);
    const std::uint32_t x2 = std::min(Px(d.CONCENTRATION_END_OFFSET[i], d.X_RESOLUTION), last_col);
    // A band with no width is passed over, and its light and dark values are not set by this call.
    if (x2 <= x1) continue;
    const std::int64_t limit = m_pInfo->GetDustLimit(ink, i, group);
    for (std::uint32_t y = start; y < end; ++y) {
      std::int64_t lo = 255, hi = 0;
      const std::uint8_t* row = image->GetPixelAddress(0, y);
      for (std::uint32_t x = x1; x < x2; ++x) {
        lo = std::min<std::int64_t>(lo, row[std::size_t(x) * step]);
        hi = std::max<std::int64_t>(hi, row[std::size_t(x) * step]);
      }
      // One value per row: the darkest pixel raised by the limit, and below it the brightest pixel
      // lowered by the limit, both held within 0 to 255.
      L[y - start] = double(std::min<std::int64_t>(lo + limit, 255));
      D[y - start] = double(std::max<std::int64_t>(hi - limit, 0));
    }
    // The nL-th largest of L and the nD-th smallest of D.
    std::sort(L.get(), L.get() + rows, [](double a, double b) { return a > b; });
    std::sort(D.get(), D.get() + rows);
    // For example, L values 110, 108, 115 and 100 sort to 115, 110, 108, 100, and nL of 2 picks
    // 110. The rank lets a few outlying rows be passed over.
    m_pInfo->SetLightDust(ink, i, group, std::uint32_t(L[nL - 1]));
    m_pInfo->SetDarkDust(ink, i, group, std::uint32_t(D[nD - 1]));
  }
  return 0;
}

// Sets a limit for each band and row group: the mean row spread plus the margin of that group.
// Where a range is empty the spread is 0 and the limit is the margin alone.
std::uint32_t CCorrection::GetPatternDustLimit(const CBmpFile* image, std::uint32_t ink,
                                               const std::uint32_t margins[3]) {
  static const char kFn[] = "GetPatternDustLimit";
  if (!m_pInfo || !m_pInfo->GetParamFilePnt()) return Log(kFn, kCorrInvalid, "  Details : %s", "if(!pParamFile)");
  if (!image || !image->GetPixelHead() || !margins || ink >= kMaxInks)
    return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter");
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  const std::uint32_t lower_start = d.PATTERN_RASTER > d.LOWER_RASTER ? d.PATTERN_RASTER - d.LOWER_RASTER : 0;
  const std::uint32_t lower_end = d.PATTERN_RASTER > d.DUSTDETECT_RASTER_NOTUSE
                                      ? d.PATTERN_RASTER - d.DUSTDETECT_RASTER_NOTUSE : 0;
  // Start and end rows of the upper, middle and lower groups, ends exclusive. With PATTERN_RASTER
  // 1000, UPPER_RASTER 100, LOWER_RASTER 150 and DUSTDETECT_RASTER_NOTUSE 20 they are 20 to 100,
  // 100 to 850 and 850 to 980. The unused rows are left out at both edges.
  const std::uint32_t rows[3][2] = {{d.DUSTDETECT_RASTER_NOTUSE, d.UPPER_RASTER},
                                    {d.UPPER_RASTER, lower_start},
                                    {lower_start, lower_end}};
  const std::uint32_t height = std::uint32_t(std::max<std::int32_t>(image->GetHeight(), 0));
  const std::uint32_t width = image->GetWidth();
  const std::uint32_t bands = std::min<std::uint32_t>(d.aPatternConcentCnt[ink], kMaxConcents);
  for (std::uint32_t i = 0; i < bands; ++i) {
    // Kept within the picture: the pattern's keys are taken as they are.
    const std::uint32_t x0 = std::min(Px(d.CONCENTRATION_START_OFFSET[i], d.X_RESOLUTION), width);
    const std::uint32_t x1 = std::min(Px(d.CONCENTRATION_END_OFFSET[i], d.X_RESOLUTION), width);
    for (std::uint32_t b = 0; b < 3; ++b) {
      const std::uint64_t limit = std::uint64_t(MeanRowSpread(image, x0, x1, std::min(rows[b][0], height),
                                                              std::min(rows[b][1], height))) + margins[b];
      // The cap keeps the limit within the 8-bit pixel range.
      m_pInfo->SetDustLimit(ink, i, b, std::uint32_t(std::min<std::uint64_t>(limit, 255)));
    }
  }
  return 0;
}

// Runs the three row groups in order and stops at the first that fails. Values already set for
// earlier groups stay, and any cause, a lack of memory included, comes back as kCorrInvalid.
std::uint32_t CCorrection::GetPatternDustDensity(const CBmpFile* image, std::uint32_t ink,
                                                 const std::uint32_t values[10]) {
  static const char* const kTexts[3] = {"Failed at GetPatternDustDensity(pBmpScale, UPPER))",
                                        "Failed at GetPatternDustDensity(pBmpScale, NORMAL))",
                                        "Failed at GetPatternDustDensity(pBmpScale, LOWER))"};
  for (std::uint32_t b = 0; b < 3; ++b)
    if (GetRasterCtlDustDensity(image, ink, values, b) != 0)
      return Log("GetPatternDustDensity", kCorrInvalid, "  Details : %s", kTexts[b]);
  return 0;
}

}  // namespace scancorrect
