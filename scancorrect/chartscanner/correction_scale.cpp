// The print-scaled pattern image and the slit scale: the slit's head and
// tail, its gravity centre, the shape tests and the scale window.
#include <cstdint>
#include <memory>

#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/common/bmp_file.h"

namespace scancorrect {
namespace {

// Only versions 0 and 1 pass the test in CreatePrintScaledImage; beyond that test the version does
// not influence the scaling.
constexpr std::uint32_t kPatternVersionCount = 2;
// Returned in place of a column number, so callers must compare with it before using the result in
// arithmetic.
constexpr std::uint32_t kNoCentre = 0xFFFFFFFFu;

// Where the tone is crossed between rows (ya, va) and (yb, vb).
double Cross(double ya, double va, double yb, double vb, double tone) {
  // Equal values would divide by zero, so the midpoint is used. Otherwise the crossing is
  // interpolated linearly: row 10 at 200 and row 11 at 100 cross a tone of 150 at 10.5. The two
  // rows may be given in either order.
  if (va == vb) return (ya + yb) * 0.5;
  return (ya * vb - yb * va + tone * (yb - ya)) / (vb - va);
}

}  // namespace

// The pattern is rescaled to PATTERN_WIDTH by PATTERN_RASTER, which is the raster count
// CollectPatternConcent reads. The caller owns the result, and *out stays null if scaling or
// output fails.
std::uint32_t CCorrection::CreatePrintScaledImage(std::uint32_t index, const CBmpFile* image, std::uint32_t version,
                                                  CBmpFile** out) {
  static const char kFn[] = "CreatePrintScaledImage";
  if (!image || !out) return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter.");
  *out = nullptr;
  if (version >= kPatternVersionCount)
    return Log(kFn, kCorrInvalid, "  Details : %s", "if(PatternVersion >= QSCN_ENUM_PATTERN_VER_CNT)");
  if (!m_pInfo || !m_pInfo->GetParamFilePnt()) return Log(kFn, kCorrInvalid, "  Details : %s", "if(!pParamFile)");
  const ParamFile& p = *m_pInfo->GetParamFilePnt();
  std::unique_ptr<CBmpFile> scaled(
      image->CreateScaleImage(p.Def.PATTERN_WIDTH, p.Def.PATTERN_RASTER, p.Ini.RESOLUTION));
  if (!scaled) return Log(kFn, kCorrNoMemory, "  Details : %s", "CreateScaleImage()");
  const std::uint32_t rc = OutputImage(scaled.get(), index, kImageScaled);
  if (rc != 0) return Log(kFn, rc, "  Details : %s", "OutputImage( *ppBmpScale )");
  *out = scaled.release();
  return 0;
}

// The image is averaged to one value per row. The centre of the first dark run from the top, less
// half a scale pitch, is the head; the centre of the first run from the bottom, plus half a pitch,
// is the tail. Both are rows of the given image.
std::uint32_t CCorrection::SearchSlitRange(const CBmpFile* image, std::uint32_t* head, std::uint32_t* tail,
                                           std::uint32_t tone, std::uint32_t res, std::uint32_t scale_res) {
  static const char kFn[] = "SearchSlitRange";
  if (!image || !image->GetPixelHead() || !head || !tail || scale_res == 0)
    return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter.");
  const std::uint32_t H = std::uint32_t(image->GetHeight());
  std::unique_ptr<CBmpFile> profile(image->CreateVertAverageImage(0, 0, image->GetWidth(), H));
  if (!profile) return Log(kFn, kCorrNoMemory, "  Details : %s", "Failed to create average image.");
  const auto P = [&](std::uint32_t y) { return double(*profile->GetPixelAddress(0, y)); };
  const double t = tone;
  // Head: the first dark run from the top.
  double prev_y = 0, prev_v = P(0);
  std::uint32_t y = 0;
  while (y < H && !(P(y) < t)) {
    prev_y = y;
    prev_v = P(y);
    ++y;
  }
  if (y == H) return Log(kFn, kCorrInvalid, "  Details : %s", "Not found the head position that over limit.");
  // If row 0 is already dark, the previous and the current row are the same, and Cross returns 0
  // through its equal-value branch.
  const double h1 = Cross(prev_y, prev_v, y, P(y), t);
  std::uint32_t e = y;
  while (e < H && P(e) < t) ++e;
  // The run must end inside the image, because its centre needs both crossings.
  if (e == H) return Log(kFn, kCorrInvalid, "  Details : %s", "Not found the head position that under limit.");
  const double h2 = Cross(e - 1, P(e - 1), e, P(e), t);
  // With res 600 and a scale_res of 10, half a pitch is 30 rows. Crossings at 99.5 and 109.5 have
  // their centre at 104.5, which puts the head at 74.5, stored as 74.
  const double half = 0.5 * double(res) / double(scale_res);
  double hv = (h1 + h2) * 0.5 - half;
  if (hv < 0) hv = 0;
  *head = std::uint32_t(hv);
  Log(kFn, 0, "  Details : %s : %d", "Slit head position", int(*head));
  // Tail: the first dark run from the bottom.
  prev_y = H - 1;
  prev_v = P(H - 1);
  // The counter is signed because it has to reach -1 when no dark row exists.
  std::int64_t z = std::int64_t(H) - 1;
  while (z >= 0 && !(P(std::uint32_t(z)) < t)) {
    prev_y = double(z);
    prev_v = P(std::uint32_t(z));
    --z;
  }
  if (z < 0) return Log(kFn, kCorrInvalid, "  Details : %s", "Not found the tail position that over limit.");
  const double t1 = Cross(prev_y, prev_v, double(z), P(std::uint32_t(z)), t);
  std::int64_t f = z;
  while (f >= 0 && P(std::uint32_t(f)) < t) --f;
  // Searching upwards, the run must be closed by a light row above it, so a run that reaches row 0
  // is refused.
  if (f < 0) return Log(kFn, kCorrInvalid, "  Details : %s", "Not found the tail position that under limit.");
  const double t2 = Cross(double(f + 1), P(std::uint32_t(f + 1)), double(f), P(std::uint32_t(f)), t);
  double tv = (t1 + t2) * 0.5 + half;
  // The tail is an inclusive row for the later trim, so it may not pass the last row.
  if (tv > double(H - 1)) tv = double(H - 1);
  *tail = std::uint32_t(tv);
  Log(kFn, 0, "  Details : %s : %d", "Slit tail position", int(*tail));
  return 0;
}

// The centre is the column at which half of the darkness has been passed, not the mean position.
// Column averages are inverted to darkness, and the smallest is subtracted as background. Darkness
// 10 10 50 30 10 has a background of 10 and a remaining sum of 60; the running sum first exceeds
// 30 at column 2.
std::uint32_t CCorrection::GetSlitGravityCenter(const CBmpFile* image) {
  if (!image || !image->GetPixelHead()) return kNoCentre;
  const std::uint32_t W = image->GetWidth();
  std::unique_ptr<CBmpFile> profile(image->CreateHorzAverageImage(0, 0, W, std::uint32_t(image->GetHeight())));
  if (!profile) return kNoCentre;
  std::uint32_t m = 255, sum = 0;
  for (std::uint32_t x = 0; x < W; ++x) {
    const std::uint32_t d = 255u - *profile->GetPixelAddress(x, 0);
    if (d < m) m = d;
    sum += d;
  }
  // An evenly toned image leaves nothing after the background is removed. The running sum then
  // never exceeds 0, and the method ends with kNoCentre.
  const std::uint32_t half = (sum - W * m) >> 1;
  std::uint32_t run = 0;
  for (std::uint32_t x = 0; x < W; ++x) {
    run += 255u - *profile->GetPixelAddress(x, 0) - m;
    if (run > half) return x;
  }
  return kNoCentre;
}

// True means that no edge was found in column x. Unusable arguments give false, which the caller
// treats as a rejected scale.
bool CCorrection::CheckVerticalOutOfBound(const CBmpFile* image, std::uint32_t x) {
  if (!image || !image->GetPixelHead() || x >= image->GetWidth() || !m_pInfo) return false;
  return image->FindEdge(x, 0, 1, m_pInfo->GetParamFilePnt()->Def.LOCATION_SLIT_TONE) < 0;
}

// The first edge in column x, sought from the top or from the bottom, must lie within the
// permitted distance of that end. A column without any edge fails.
bool CCorrection::CheckEdgeDistance(const CBmpFile* image, std::uint32_t res, std::uint32_t x, bool from_top) {
  if (!image || !image->GetPixelHead() || x >= image->GetWidth() || !m_pInfo || !m_pInfo->GetParamFilePnt())
    return false;
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  const std::uint32_t dist = Px(d.LOCATION_DIST_CHK_SEPARATE, res);
  const std::int32_t row = image->FindEdge(x, 0, from_top ? 1 : 0, d.LOCATION_SLIT_TONE);
  if (row < 0) return false;
  if (from_top) return dist >= std::uint32_t(row);
  // For a height of 1000 and a distance of 20, an edge at row 985 leaves 14 rows below it and
  // passes; one at row 970 leaves 29 and fails.
  return std::int64_t(dist) >= std::int64_t(image->GetHeight()) - row - 1;
}

// A long dark run down the first or last column rejects the scale. The caller passes the
// resolution as length and the scale resolution as divisor, so the limit is one scale pitch: at
// 600 / 10, 60 dark rows pass and the 61st rejects.
std::uint32_t CCorrection::CheckScaleImageSideEdge(const CBmpFile* image, std::uint32_t tone, std::uint32_t divisor,
                                                   std::uint32_t length) {
  static const char kFn[] = "CheckScaleImageSideEdge";
  if (!image || !image->GetPixelHead() || divisor == 0)
    return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter.");
  const std::uint32_t limit = length / divisor;
  const std::uint32_t W = image->GetWidth(), H = std::uint32_t(image->GetHeight());
  std::uint32_t left = 0, right = 0;
  for (std::uint32_t y = 0; y < H; ++y) {
    // A single light pixel restarts the count, so short marks spread along an edge do not add up.
    left = *image->GetPixelAddress(0, y) < tone ? left + 1 : 0;
    right = *image->GetPixelAddress(W - 1, y) < tone ? right + 1 : 0;
    if (left > limit)
      return Log(kFn, kCorrScaleRejected, "  Details : %s", "Dark pixels are continued long at left edge of scale.");
    if (right > limit)
      return Log(kFn, kCorrScaleRejected, "  Details : %s",
                 "Dark pixels are continued long at right edge of scale.");
  }
  return 0;
}

// The slit is first cut to its rows, then its centre column is found, checked against its
// surroundings and used to place the final window. A stop reported by ProgressStep returns 0 with
// *out still null, so callers must test the picture too. *head is a row of the input image and can
// already be set when a later step fails.
std::uint32_t CCorrection::TrimScaleFromHorizontalGravityCenter(const CBmpFile* image, std::uint32_t resX,
                                                                std::uint32_t resY, std::uint32_t weight,
                                                                std::uint32_t* head, CBmpFile** out) {
  static const char kFn[] = "TrimScaleFromHorizontalGravityCenter";
  if (out) *out = nullptr;
  if (!image || !image->GetPixelHead() || !head || !out)
    return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter.");
  if (!m_pInfo || !m_pInfo->GetParamFilePnt())
    return Log(kFn, kCorrInvalid, "  Details : %s", "m_pInfo->GetParamFilePnt()");
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  if (!ProgressStep(weight)) return 0;
  std::uint32_t top = 0, tail = 0;
  std::uint32_t rc = SearchSlitRange(image, &top, &tail, d.LOCATION_SLIT_TONE, resY, d.LOCATION_SCALE_RES);
  if (rc != 0) return Log(kFn, rc, "  Details : %s", "Failed to search slit range.");
  std::unique_ptr<CBmpFile> slit(image->CreateTrimImage(0, top, image->GetWidth() - 1, tail));
  if (!slit) return Log(kFn, kCorrNoMemory, "  Details : %s", "Failed to create trimming image.");
  *head = top;
  if (!ProgressStep(weight)) return 0;
  const std::uint32_t g = GetSlitGravityCenter(slit.get());
  if (g == kNoCentre) return Log(kFn, kCorrNoMemory, "  Details : %s", "GravCenter == 0xFFFFFFFF");
  if (!ProgressStep(weight)) return 0;
  const std::uint32_t sw = slit->GetWidth();
  // A distance of 0 switches this side's test off. Otherwise the column that far left of the
  // centre must exist and be free of edges.
  const std::uint32_t dL = Px(d.LOCATION_DIST_CHK_OB_L, resX);
  if (dL != 0) {
    // The columns are unsigned, so this test must come before g - dL is formed.
    if (dL > g) return Log(kFn, kCorrScaleRejected, "  Details : %s", "if( Dist > GravCenter");
    if (!CheckVerticalOutOfBound(slit.get(), g - dL))
      return Log(kFn, kCorrScaleRejected, "  Details : %s", "CheckVerticalOutOfBound( ... - Dist )");
  }
  const std::uint32_t dR = Px(d.LOCATION_DIST_CHK_OB_R, resX);
  if (dR != 0) {
    // This keeps g + dR below the slit width, so the tested column exists.
    if (dR >= sw - g)
      return Log(kFn, kCorrScaleRejected, "  Details : %s", "Dist >= pBmpSlit->GetWidth() - GravCenter )");
    if (!CheckVerticalOutOfBound(slit.get(), g + dR))
      return Log(kFn, kCorrScaleRejected, "  Details : %s", "CheckVerticalOutOfBound( ... + Dist )");
  }
  if (!CheckEdgeDistance(slit.get(), resY, g, true))
    return Log(kFn, kCorrScaleRejected, "  Details : %s", "CheckEdgeDistance( ..., TRUE)");
  if (!CheckEdgeDistance(slit.get(), resY, g, false))
    return Log(kFn, kCorrScaleRejected, "  Details : %s", "CheckEdgeDistance( ..., FALSE)");
  if (!ProgressStep(weight)) return 0;
  Log(kFn, 0, "  Details : %s : %d", "ScanBmpWidth :", int(sw));
  Log(kFn, 0, "  Details : %s : %d", "GravCenter :", int(g));
  const std::int64_t V = std::int64_t(d.LOCATION_SCALE_W) * resX;
  // The window is centred on g, using half the width to the left and the full width from there.
  // LOCATION_SCALE_W = 100 at 600 gives 118 and 236, so a centre of 500 yields columns 382 to 618.
  // Signed 64-bit values let the left edge go below 0 until it is clipped.
  std::int64_t left = std::int64_t(g) - (V * 10 + 127) / 5080;
  std::int64_t right = left + (V * 10 + 127) / 2540;
  Log(kFn, 0, "  Details : %s : %d", "Old TrimL :", int(left));
  Log(kFn, 0, "  Details : %s : %d", "Old TrimR :", int(right));
  // The right edge was derived from the unclipped left one, so clipping narrows the window without
  // shifting it.
  if (left < 0) left = 0;
  if (right > std::int64_t(sw) - 1) right = std::int64_t(sw) - 1;
  Log(kFn, 0, "  Details : %s : %d", "New TrimL :", int(left));
  Log(kFn, 0, "  Details : %s : %d", "New TrimR :", int(right));
  std::unique_ptr<CBmpFile> scale(slit->CreateTrimImage(std::uint32_t(left), 0, std::uint32_t(right),
                                                        std::uint32_t(slit->GetHeight()) - 1));
  if (!scale) return Log(kFn, kCorrNoMemory, "  Details : %s", "CreateTrimImage()");
  slit.reset();
  if (d.LOCATION_SWITCH_SIDE_EDGE == 1) {
    rc = CheckScaleImageSideEdge(scale.get(), d.LOCATION_SLIT_TONE, d.LOCATION_SCALE_RES, resY);
    if (rc != 0) return Log(kFn, rc, "  Details : %s", "CheckScaleImageSideEdge()");
  }
  // The picture is complete, so it is handed over whatever this step reports.
  ProgressStep(weight);
  *out = scale.release();
  return 0;
}

}  // namespace scancorrect
