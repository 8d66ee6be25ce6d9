// Cut-out of an ink's pattern, its band density profiles, and the line and
// paper levels and line widths of measuring windows.
#include <algorithm>
#include <memory>

#include "scancorrect/chartscanner/concentration.h"
#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/common/bmp_file.h"

namespace scancorrect {
namespace {

// The values of a 1 x h or w x 1 average picture.
std::uint32_t ProfileLength(const CBmpFile& p, bool rows) {
  // The height is signed. Clamping a negative one to 0 makes callers loop over nothing instead of
  // over a huge unsigned count.
  return rows ? std::uint32_t(std::max<std::int32_t>(p.GetHeight(), 0)) : p.GetWidth();
}
// The index k must be below ProfileLength for the same direction; there is no range test here.
std::uint32_t ProfileValue(const CBmpFile& p, bool rows, std::uint32_t k) {
  return rows ? *p.GetPixelAddress(0, k) : *p.GetPixelAddress(k, 0);
}

}  // namespace

// The ink's trimming rectangle is converted to pixels at the given resolutions, clipped to the
// image and cut out. The caller owns the result, and *out stays null on every failure.
std::uint32_t CCorrection::CutInkPattern(std::uint32_t ink, const CBmpFile* image, std::uint32_t resX,
                                         std::uint32_t resY, CBmpFile** out) {
  static const char kFn[] = "CutInkPattern";
  if (out) *out = nullptr;
  if (!m_pInfo || !m_pInfo->GetParamFilePnt()) return Log(kFn, kCorrInvalid, "  Details : %s", "if(!pParamFile)");
  if (!image || !image->GetPixelHead() || !out || ink >= kMaxInks || image->GetHeight() <= 0)
    return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter");
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  const std::uint32_t x1 = Px(d.TRIMMING_LEFT_TOP[ink][0], resX), y1 = Px(d.TRIMMING_LEFT_TOP[ink][1], resY);
  // The end coordinates are inclusive, hence the minus one: a start of 100 and a width of 50
  // pixels give 149 as the last column.
  std::uint32_t x2 = x1 + Px(d.TRIMMING_WIDTH_HEIGHT[ink][0], resX) - 1;
  std::uint32_t y2 = y1 + Px(d.TRIMMING_WIDTH_HEIGHT[ink][1], resY) - 1;
  const std::uint32_t w = image->GetWidth(), h = std::uint32_t(image->GetHeight());
  // Clipping moves only the far edges. A rectangle that starts outside the image then has its
  // start beyond its end: with w = 1000 and x1 = 1200, x2 becomes 999, nothing is cut and the
  // method reports an error.
  if (x2 >= w) x2 = w - 1;
  if (y2 >= h) y2 = h - 1;
  CBmpFile* pattern = x1 <= x2 && y1 <= y2 ? image->CreateTrimImage(x1, y1, x2, y2) : nullptr;
  if (!pattern)
    return Log(kFn, kCorrNoMemory, "  Details : %s", "CreateTrimImage() for getting pattern image");
  // The pattern is still a raw pointer here, so the failure path has to delete it by hand before
  // leaving.
  if (std::uint32_t rc = OutputImage(pattern, ink, kImagePattern)) {
    Log(kFn, rc, "  Details : %s", "OutputImage( *ppBmpPat )");
    delete pattern;
    return rc;
  }
  *out = pattern;
  return 0;
}

// One profile is filled for each density band of the ink, so the array needs at least as many
// elements as the clamped band count below. The first band that fails ends the loop; profiles
// filled before it keep their data.
std::uint32_t CCorrection::CollectPatternConcent(const CBmpFile* image, std::uint32_t ink,
                                                 CConcentration* profiles) {
  static const char kFn[] = "CollectPatternConcent";
  if (!image || !image->GetPixelHead())
    return Log(kFn, kCorrInvalid, "  Details : %s", "if( !pBmpFile || !pBmpFile->GetPixelHead() )");
  if (!profiles) return Log(kFn, kCorrInvalid, "  Details : %s", "if( !pConcentArray )");
  ParamFile* pf = m_pInfo ? m_pInfo->GetParamFilePnt() : nullptr;
  if (!pf)
    return Log(kFn, kCorrInvalid, "  Details : %s", "if( !(pParamFile = m_pInfo->GetParamFilePnt()) )");
  if (ink >= kMaxInks) return Log(kFn, kCorrInvalid, "  Details : %s", "if( !pIniData || !pInfData || !pDefData )");
  const DefData& d = pf->Def;
  DustSettings dust{};
  const bool with_dust = d.DUSTDETECT_SWITCH == 1;
  // These dust settings are the same for all bands and are filled once. The three limits and the
  // band number change per band and are set inside the loop.
  if (with_dust) {
    dust.per_raster_min = d.DUSTDETECT_LIMIT_PER_RASTER_MIN;
    dust.per_raster_max = d.DUSTDETECT_LIMIT_PER_RASTER_MAX;
    dust.pattern_rasters = d.PATTERN_RASTER;
    dust.upper_rasters = d.UPPER_RASTER;
    dust.lower_rasters = d.LOWER_RASTER;
    dust.not_used_rasters = d.DUSTDETECT_RASTER_NOTUSE;
    dust.log = m_pInfo->GetLog();
    dust.ink = ink;
  }
  // The clamp keeps the band index below kMaxConcents, whatever count the parameter file holds.
  const std::uint32_t bands = std::min<std::uint32_t>(d.aPatternConcentCnt[ink], kMaxConcents);
  for (std::uint32_t b = 0; b < bands; ++b) {
    // The offsets are converted at X_RESOLUTION, not at the scan resolution, and PATTERN_RASTER
    // rows are read from row 0. The image therefore has to be in print scale, as
    // CreatePrintScaledImage requests it, and not a raw scan.
    const std::uint32_t bgnX = Px(d.CONCENTRATION_START_OFFSET[b], d.X_RESOLUTION);
    const std::uint32_t endX = Px(d.CONCENTRATION_END_OFFSET[b], d.X_RESOLUTION);
    if (with_dust) {
      dust.upper_limit = d.DUSTDETECT_LIMIT_DIFF_MIN_MAX_U[ink][b];
      dust.normal_limit = d.DUSTDETECT_LIMIT_DIFF_MIN_MAX_N[ink][b];
      dust.lower_limit = d.DUSTDETECT_LIMIT_DIFF_MIN_MAX_L[ink][b];
      dust.band = b;
    }
    // A null settings pointer is how the collector is told that dust detection is switched off.
    const int rc = profiles[b].CollectConcent(image, bgnX, endX, 0, d.PATTERN_RASTER, with_dust ? &dust : nullptr);
    if (rc != 0) {
      const std::uint32_t code = std::uint32_t(rc);
      Log(kFn, code, "  Details : %s", "Failed at CConcentration::CollectConcent().");
      Log(kFn, code, "  Details : BandNo:%d, BmpWidth:%d, BmpHeight:%d", int(b), int(image->GetWidth()),
          int(image->GetHeight()));
      Log(kFn, code, "  Details : OffsetBgnX:%d, OffsetEndX:%d", int(bgnX), int(endX));
      return Log(kFn, code, "  Details : BgnY:%d, Raster:%d", 0, int(d.PATTERN_RASTER));
    }
    // The result of this output is not looked at, so it cannot stop the remaining bands.
    OutputDensityBand(&profiles[b], d.PATTERN_RASTER, ink, b, 0);
  }
  return 0;
}

namespace {

// Smallest value and its first place; then the smallest outside the
// exclusion band around it.
void LineAndPaper(const CBmpFile& p, bool rows, std::uint32_t exclusion, std::uint32_t* line,
                  std::uint32_t* paper) {
  const std::uint32_t n = ProfileLength(p, rows);
  // The strict comparison below keeps the first of several equal minima. A profile of nothing but
  // 255 leaves the level at 255 and the place at 0.
  std::uint32_t level = 255, at = 0;
  for (std::uint32_t k = 0; k < n; ++k)
    if (ProfileValue(p, rows, k) < level) {
      level = ProfileValue(p, rows, k);
      at = k;
    }
  // With the minimum at 40, an exclusion of 10 and 100 values, start is 35 and end is 45. The
  // paper test accepts both borders, so values 36 to 44 are left out.
  const std::uint32_t half = exclusion / 2;
  const std::uint32_t start = at > half ? at - half : 0;
  // The sum is made in 64 bits so that a large exclusion cannot wrap, and is then cut to the
  // profile length.
  const std::uint32_t end = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(start) + exclusion, n));
  // This is also the result when no value lies outside the band.
  std::uint32_t paper_level = 255;
  for (std::uint32_t k = 0; k < n; ++k)
    if (k <= start || k >= end) paper_level = std::min(paper_level, ProfileValue(p, rows, k));
  *line = level;
  *paper = paper_level;
}

}  // namespace

// Averaging across the window's width gives one value per row, so a horizontal line shows up as a
// dip in the profile. LineAndPaper then reads both levels from it, with the first line limit input
// as the exclusion width.
std::uint32_t CCorrection::GetHorzLineAndPaperConcent(const CBmpFile* image, std::uint32_t x, std::uint32_t y,
                                                      std::uint32_t w, std::uint32_t h, std::uint32_t* line,
                                                      std::uint32_t* paper) {
  static const char kFn[] = "GetHorzLineAndPaperConcent";
  if (!image || !line || !paper) return Log(kFn, kCorrInvalid, "  Details : %s", "NULL parameter");
  if (!m_pInfo || !m_pInfo->GetParamFilePnt())
    return Log(kFn, kCorrInvalid, "  Details : %s", "m_pInfo->GetParamFilePnt()");
  std::unique_ptr<CBmpFile> profile(image->CreateVertAverageImage(x, y, w, h));
  if (!profile) return Log(kFn, kCorrNoMemory, "  Details : %s", "!pBmpVert");
  LineAndPaper(*profile, true, m_pInfo->LineLimitInputs()[0], line, paper);
  return 0;
}

// Here each column is averaged over the window's height, so that a vertical line becomes the dip;
// the rest works as in the horizontal case.
std::uint32_t CCorrection::GetVertLineAndPaperConcent(const CBmpFile* image, std::uint32_t x, std::uint32_t y,
                                                      std::uint32_t w, std::uint32_t h, std::uint32_t* line,
                                                      std::uint32_t* paper) {
  static const char kFn[] = "GetVertLineAndPaperConcent";
  if (!image || !line || !paper) return Log(kFn, kCorrInvalid, "  Details : %s", "NULL parameter");
  if (!m_pInfo || !m_pInfo->GetParamFilePnt())
    return Log(kFn, kCorrInvalid, "  Details : %s", "m_pInfo->GetParamFilePnt()");
  std::unique_ptr<CBmpFile> profile(image->CreateHorzAverageImage(x, y, w, h));
  if (!profile) return Log(kFn, kCorrNoMemory, "  Details : %s", "!pBmpHorz");
  LineAndPaper(*profile, false, m_pInfo->LineLimitInputs()[0], line, paper);
  return 0;
}

// The width is the longest unbroken run of profile values below the tone. With a tone of 128, the
// values 200 90 80 200 70 hold runs of 2 and 1, so the width is 2. *width is written only on
// success. A non-zero horizontal flag measures along rows, zero along columns.
std::uint32_t CCorrection::GetLineWidth(const CBmpFile* image, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                        std::uint32_t h, std::uint32_t tone, int horizontal, std::uint32_t* width) {
  static const char kFn[] = "GetLineWidth";
  if (!image || !width || x > image->GetWidth() || w > image->GetWidth() || image->GetHeight() < 0 ||
      y > std::uint32_t(image->GetHeight()) || h > std::uint32_t(image->GetHeight()))
    return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter");
  const bool rows = horizontal != 0;
  std::unique_ptr<CBmpFile> profile(rows ? image->CreateVertAverageImage(x, y, w, h)
                                         : image->CreateHorzAverageImage(x, y, w, h));
  if (!profile) return Log(kFn, kCorrNoMemory, "  Details : %s", rows ? "!pBmpVert" : "!pBmpHorz");
  const std::uint32_t n = ProfileLength(*profile, rows);
  std::uint32_t run = 0, longest = 0;
  bool open = false, any = false;
  for (std::uint32_t k = 0; k < n; ++k) {
    if (ProfileValue(*profile, rows, k) < tone) {
      // A dark value after a light one starts a new run at 1, so separate lines are not added
      // together.
      run = open ? run + 1 : 1;
      open = any = true;
    } else if (open) {
      longest = std::max(longest, run);
      open = false;
    }
  }
  // The loop closes a run only when it meets a light value, so a run that reaches the last value
  // has to be counted here.
  if (open) longest = std::max(longest, run);
  // No dark value at all: no line in the window.
  if (!any)
    return Log(kFn, rows ? kCorrNoHorzLine : kCorrNoVertLine, "  Details : %s", "Line is not detected.");
  *width = longest;
  return 0;
}

}  // namespace scancorrect
