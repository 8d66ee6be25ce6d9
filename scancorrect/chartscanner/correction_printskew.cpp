// The print-skew check: the distance between the upper and the lower line
// of the two measuring fields, and the slope of the upper line.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/location.h"
#include "scancorrect/common/bmp_file.h"

namespace scancorrect {

// A field is cut at the left and the right, each is optionally corrected by the location data, and
// the centres of an upper and a lower line are found in both. The slope of the upper line and the
// two line distances are then held against their limits. A null location skips the correction; 0
// means that all tests passed.
std::uint32_t CCorrection::CheckPrintSkewError(std::uint32_t index, const CBmpFile* image,
                                               const CLocation* location) {
  static const char kFn[] = "CheckPrintSkewError";
  if (!image || !image->GetPixelHead()) return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter.");
  if (!m_pInfo || !m_pInfo->GetParamFilePnt())
    return Log(kFn, kCorrInvalid, "  Details : %s", "m_pInfo->GetParamFilePnt()");
  const ParamFile& p = *m_pInfo->GetParamFilePnt();
  const DefData& d = p.Def;
  // SCAN_RES_Y and Y_RESOLUTION are divisors in the distance calculation below, so zeros must be
  // stopped here.
  if (d.SCAN_RES_X == 0 || d.SCAN_RES_Y == 0 || d.Y_RESOLUTION == 0)
    return Log(kFn, kCorrInvalid, "  Details : %s", "if( !pIniData || !pInfData || !pDefData )");
  Log(kFn, 0, "  Details : %s", "Start checking print skew error.");
  const std::uint32_t W = image->GetWidth(), H = std::uint32_t(image->GetHeight());
  const std::uint32_t fw = d.PRINTSKEW_TRIM_WIDTH_HEIGHT[0], fh = d.PRINTSKEW_TRIM_WIDTH_HEIGHT[1];
  const std::uint32_t y_top = PxMm(d.PRINTSKEW_TRIM_TOP, d.SCAN_RES_Y);
  std::uint32_t y_bottom = PxMm(d.PRINTSKEW_TRIM_TOP + fh, d.SCAN_RES_Y);
  // The bottom row is inclusive, so it may be at most H - 1.
  if (y_bottom >= H) y_bottom = H - 1;
  // This is the field's top row counted in the scanned area rather than in the image. The location
  // correction needs it because row 0 of a cut field is not row 0 of the scan. Both parts are
  // added before the conversion, so rounding happens once.
  const std::uint32_t y_origin = PxMm(d.SCAN_LEFT_TOP[0][1] + d.PRINTSKEW_TRIM_TOP, d.SCAN_RES_Y);

  // Each entry owns its field picture. The kind labels the picture for OutputImage and also
  // selects the log text when that output fails.
  struct Side {
    std::uint32_t left_mm;
    const char* cut_text;
    const char* locate_text;
    std::uint32_t kind;
    std::unique_ptr<CBmpFile> field;
  };
  Side sides[2] = {
      {d.PRINTSKEW_TRIM_L_LEFT, "Failed to left trimming-image for check print skew.",
       "Failed to correct location of left image for check print skew.", kImagePrintSkewLeft, nullptr},
      {d.PRINTSKEW_TRIM_R_LEFT, "Failed to right trimming-image for check print skew.",
       "Failed to correct location of right image for check print skew.", kImagePrintSkewRight, nullptr},
  };
  for (Side& s : sides) {
    const std::uint32_t x0 = PxMm(s.left_mm, d.SCAN_RES_X);
    std::uint32_t x1 = PxMm(s.left_mm + fw, d.SCAN_RES_X);
    if (x1 >= W) x1 = W - 1;
    s.field.reset(image->CreateTrimImage(x0, y_top, x1, y_bottom));
    if (!s.field) return Log(kFn, kCorrNoMemory, "  Details : %s", s.cut_text);
    if (location) {
      // The corrected picture is made before reset deletes the old one, so the source stays alive
      // while it is read.
      s.field.reset(location->CreateCorrectImage(s.field.get(), d.SCAN_RES_Y, y_origin));
      if (!s.field) return Log(kFn, kCorrNoMemory, "  Details : %s", s.locate_text);
    }
    const std::uint32_t rc = OutputImage(s.field.get(), index, s.kind);
    if (rc != 0) {
      if (s.kind == kImagePrintSkewLeft) return Log(kFn, rc, "  Details : %s", "OutputImage( *pBmpEdgeL )");
      return Log(kFn, rc, "%s", "");
    }
  }

  const std::uint32_t w = Px(d.LINE_SCAN_WIDTH, d.SCAN_RES_Y);
  const std::uint32_t xL = Px(d.PRINTSKEW_L_LINE_SCAN_X, d.SCAN_RES_X);
  const std::uint32_t xR = Px(d.PRINTSKEW_R_LINE_SCAN_X, d.SCAN_RES_X);
  const std::uint32_t hU = Px(d.PRINTSKEW_LINE_SCAN_AREA[0], d.SCAN_RES_Y);
  const std::uint32_t hD = Px(d.PRINTSKEW_LINE_SCAN_AREA[1], d.SCAN_RES_Y);
  std::uint32_t tL = 0, bL = 0, tR = 0, bR = 0;
  struct Search {
    const CBmpFile* field;
    std::uint32_t x;
    bool upper;
    std::uint32_t* out;
    const char* text;
  };
  // The order fixes which failure is reported first. The last search has no text, so its failure
  // is reported by LineError alone.
  const Search searches[4] = {
      {sides[0].field.get(), xL, true, &tL,
       "Failed to detect upper horizontal line for print skew check, at left coordinate."},
      {sides[0].field.get(), xL, false, &bL,
       "Failed to detect lower horizontal line for print skew check, at left coordinate."},
      {sides[1].field.get(), xR, true, &tR,
       "Failed to detect upper horizontal line for print skew check, at right coordinate."},
      {sides[1].field.get(), xR, false, &bR, nullptr},
  };
  for (const Search& s : searches) {
    const std::uint32_t fhp = std::uint32_t(s.field->GetHeight());
    // The lower search window is placed from the field's bottom: a height of 400 and an hD of 100
    // start it at row 299. The field has to be more than hD rows high for this start to lie inside
    // it.
    const std::uint32_t y0 = s.upper ? 0 : fhp - hD - 1;
    const int rc = s.field->GetHorzLineCenter(s.out, s.x, y0, w, s.upper ? hU : hD, d.LINE_TONE,
                                              d.LINE_SCAN_THICK_LIMIT);
    if (rc != kLineFound) {
      if (s.text) Log(kFn, 0, "  Details : %s", s.text);
      return LineError(kFn, nullptr, rc, kCorrSkewLine);
    }
  }
  sides[0].field.reset();
  sides[1].field.reset();

  // The columns are brought back to whole-image coordinates because the slope needs the true
  // distance between the two fields. The rows can stay relative, since both fields start at the
  // same row.
  const std::uint32_t gxL = PxMm(d.PRINTSKEW_TRIM_L_LEFT, d.SCAN_RES_X) + xL;
  const std::uint32_t gxR = PxMm(d.PRINTSKEW_TRIM_R_LEFT, d.SCAN_RES_X) + xR;
  const double angle = CBmpFile::GetLineAngle(gxL, tL, gxR, tR);
  // The angle is in radians and the limit in hundredths of a degree: 0.01 rad becomes about 57.3.
  // The absolute value treats both slope directions alike.
  if (std::fabs(angle * 100.0 * 180.0 / std::numbers::pi) > double(p.Ini.SKEW_ANGLE_MAX_100TH))
    return Log(kFn, kCorrTooSkewed, "  Details : %s", "Slope skew is bigger than limit");
  const double ratio = double(d.SCAN_RES_Y / d.Y_RESOLUTION);
  // The cosine turns the vertical gap into the distance perpendicular to the slanted lines, which
  // is then converted from scan rows to print rasters. At 1200 and 600 with no slope, ratio is 2
  // and a gap of 1000 gives (1000 + 2) * 600 / 1200 = 501. The fraction is dropped.
  const auto distance = [&](std::uint32_t top, std::uint32_t bottom) {
    const double gap = double(std::int64_t(bottom) - std::int64_t(top));
    return std::int32_t(std::trunc((gap * std::cos(angle) + ratio) * d.Y_RESOLUTION / d.SCAN_RES_Y));
  };
  const std::int32_t dl = distance(tL, bL), dr = distance(tR, bR);
  Log(kFn, 0, "  Details : %s : %d", "Left Distance  ", dl);
  Log(kFn, 0, "  Details : %s : %d", "Right Distance ", dr);
  const std::int32_t logical = std::int32_t(d.PRINTSKEW_STANDARD_LENGTH);
  const auto absdiff = [](std::int32_t a, std::int32_t b) {
    // The subtraction is done in 64 bits so that distant 32-bit values cannot overflow.
    return std::uint32_t(std::llabs(std::int64_t(a) - std::int64_t(b)));
  };
  if (absdiff(dl, logical) > d.PrintSkewPermitDiffSTD)
    return Log(kFn, kCorrPrintSkew, "  Details : %s",
               "(QSCN_UINT32)abs( DistanceL - LogicalVal ) > pDefData->PrintSkewPermitDiffSTD");
  if (absdiff(dr, logical) > d.PrintSkewPermitDiffSTD)
    return Log(kFn, kCorrPrintSkew, "  Details : %s",
               "(QSCN_UINT32)abs( DistanceR - LogicalVal ) > pDefData->PrintSkewPermitDiffSTD");
  // Both sides may pass their own test and still fail here: for a standard of 500 with a permitted
  // difference of 5, distances of 496 and 504 pass, but they differ by 8. A difference equal to a
  // limit is accepted.
  if (absdiff(dl, dr) > d.PrintSkewPermitDiffLR)
    return Log(kFn, kCorrPrintSkew, "  Details : %s",
               "(QSCN_UINT32)abs( DistanceL - DistanceR ) > pDefData->PrintSkewPermitDiffLR");
  return 0;
}

}  // namespace scancorrect
