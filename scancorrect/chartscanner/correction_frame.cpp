// The first steps of an analysis: open the scan, measure and remove its
// skew, find the ruled-line frame and cut the image to it.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/common/bmp_file.h"

namespace scancorrect {

// Loads one scan and hands it to the caller, who owns it from then on. *out is nulled after the
// argument check and filled last, so an error from Open() or OutputImage() leaves it null and the
// unique_ptr frees the bitmap. A failing OutputImage() thus rejects a scan that opened well.
std::uint32_t CCorrection::OpenBRSPattern(std::uint32_t scan_index, const char* folder, const char* file,
                                          CBmpFile** out) {
  static const char kFn[] = "OpenBRSPattern";
  if (!folder || !file || !out) return kCorrInvalid;
  *out = nullptr;
  // The index counts from 0 but is logged from 1, so scan_index 0 shows up as 1.
  Log(kFn, 0, "  Details : %s : %d", "Open Scan Image->ScanIndex", int(scan_index + 1));
  std::unique_ptr<CBmpFile> bmp(new (std::nothrow) CBmpFile);
  if (!bmp) return Log(kFn, kCorrNoMemory, "  Details : %s", "new CBmpFile()");
  const int rc = bmp->Open(folder, file);
  if (rc != kBmpOk) return Log(kFn, std::uint32_t(rc), "  Details : %s", "(*ppBmpScan)->Open()");
  const std::uint32_t orc = OutputImage(bmp.get(), scan_index, kImageScan);
  if (orc != 0) return Log(kFn, orc, "  Details : %s", "OutputImage( *ppBmpScan )");
  *out = bmp.release();
  return 0;
}

// Measures the tilt from the upper ruled line alone: its centre row is found in two windows of
// equal size starting at row 0, one at x1 and one at x2, and the two points give the angle, in
// radians as sin() needs. The shift stays 0 unless the left point lies lower than the right one
// (y1 > y2). With a height of 7000 and an angle of -0.01 it is 7000 * sin(0.01) = 69.99, stored as
// 69.
std::uint32_t CCorrection::CalcSkew(const CBmpFile* image, std::uint32_t tone, std::uint32_t thick, double* angle,
                                    std::uint32_t* shift) {
  static const char kFn[] = "CalcSkew";
  if (!m_pInfo || !m_pInfo->GetParamFilePnt()) return Log(kFn, kCorrInvalid, "  Details : %s", "if(!pParamFile)");
  if (!image || !angle || !shift) return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter.");
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  const std::uint32_t h = Px(d.SIDE_LINE_SCAN_AREA, d.SCAN_RES_Y), w = Px(d.LINE_SCAN_WIDTH, d.SCAN_RES_X);
  const std::uint32_t x1 = Px(d.SIDE_LINE_SCAN_X1_X2[0], d.SCAN_RES_X);
  const std::uint32_t x2 = Px(d.SIDE_LINE_SCAN_X1_X2[1], d.SCAN_RES_X);
  // The two points must lie apart and in left-to-right order, or there is no baseline to take a
  // slope from.
  if (x1 >= x2) return Log(kFn, kCorrSkewLine, "  Details : %s", "if( x1 >= x2 )");
  std::uint32_t y1 = 0, y2 = 0;
  // The last argument numbers the windows: 0 and 1 for the skew, 6 and 7 for the vertical lines in
  // RuledLines(), which starts its two FindLinePair() calls at 2 and 4.
  OutputDensityLineDetectPart(image, x1, 0, w, h, 1, m_pInfo->CurrentInk(), 0);
  int rc = image->GetHorzLineCenter(&y1, x1, 0, w, h, tone, thick);
  if (rc != kLineFound)
    return LineError(kFn, "Failed to detect horizontal line for skew correct, at left coordinate.", rc,
                     kCorrSkewLine);
  OutputDensityLineDetectPart(image, x2, 0, w, h, 1, m_pInfo->CurrentInk(), 1);
  rc = image->GetHorzLineCenter(&y2, x2, 0, w, h, tone, thick);
  if (rc != kLineFound)
    return LineError(kFn, "Failed to detect horizontal line for skew correct, at right coordinate.", rc,
                     kCorrSkewLine);
  *angle = CBmpFile::GetLineAngle(x1, y1, x2, y2);
  *shift = y1 > y2 ? std::uint32_t(double(image->GetHeight()) * std::sin(-*angle)) : 0;
  return 0;
}

// The rotated copy is a separate bitmap that belongs to the caller on success. A null from
// CreateRotateImage() is reported as out of memory, whatever its cause.
std::uint32_t CCorrection::CreateDeskewedImage(std::uint32_t index, CBmpFile* image, CBmpFile** out, double angle,
                                               std::uint32_t method) {
  static const char kFn[] = "CreateDeskewedImage";
  if (!image || !out) return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter.");
  *out = nullptr;
  std::unique_ptr<CBmpFile> rotated(image->CreateRotateImage(angle, method));
  if (!rotated) return Log(kFn, kCorrNoMemory, "  Details : %s", "CreateRotateImage()");
  const std::uint32_t rc = OutputImage(rotated.get(), index, kImageDeskew);
  if (rc != 0) return Log(kFn, rc, "  Details : %s", "OutputImage( *ppBmpDeskew )");
  *out = rotated.release();
  return 0;
}

// Finds the upper line, then the lower one, then the two vertical lines half-way between them, so
// the vertical search depends on both earlier results. Outputs are written as they are found:
// after an error some may already be set and must not be used. The output pointers are not checked
// here. Errors are logged under the caller's name, so callers pass the code on without logging it
// again.
std::uint32_t CCorrection::RuledLines(const char* function, const CBmpFile* image, std::uint32_t tone,
                                      std::uint32_t thick, std::uint32_t x_offset, bool limit_bottom,
                                      std::uint32_t* left, std::uint32_t* top, std::uint32_t* right,
                                      std::uint32_t* bottom) {
  if (!m_pInfo || !m_pInfo->GetParamFilePnt())
    return Log(function, kCorrInvalid, "  Details : %s", "if(!pParamFile)");
  if (!image || !image->GetPixelHead())
    return Log(function, kCorrInvalid, "  Details : %s", "Invalid parameter.");
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  const std::uint32_t W = image->GetWidth(), H = std::uint32_t(image->GetHeight());
  const std::uint32_t h = Px(d.SIDE_LINE_SCAN_AREA, d.SCAN_RES_Y), w = Px(d.LINE_SCAN_WIDTH, d.SCAN_RES_X);
  const std::uint32_t xL = Px(d.SIDE_LINE_SCAN_X1_X2[0], d.SCAN_RES_X) + x_offset;
  const std::uint32_t xR = Px(d.SIDE_LINE_SCAN_X1_X2[1], d.SCAN_RES_X) + x_offset;
  std::uint32_t tL = 0, tR = 0, bL = 0, bR = 0;
  // The top edge is the mean of the two centres moved up by half a dot of Y_RESOLUTION, with one
  // division at the end to keep the fractions. For SCAN_RES_Y 600, Y_RESOLUTION 300 and centres 40
  // and 42: (83 * 300 - 600) / 600 = 40, one pixel above the mean of 41.
  std::uint32_t rc = FindLinePair(function, image, xL, xR, 0, w, h, tone, thick, true, 2, &tL, &tR);
  if (rc != 0) return rc;
  *top = ((tL + tR + 1) * d.Y_RESOLUTION - d.SCAN_RES_Y) / (2 * d.Y_RESOLUTION);
  // The two position lines are logged for a caller of exactly this name, so the function argument
  // is more than a log prefix.
  const bool trace = std::strcmp(function, "CreateScaleTrimImage") == 0;
  if (trace) Log(function, 0, "  Details : %s : %d", "Upper Trim Line Pos", int(*top));
  // The lower edge moves the other way: centres 6900 and 6902 give (13803 * 300 + 600) / 600 =
  // 6902, one pixel below their mean.
  rc = FindLinePair(function, image, xL, xR, H - h - 1, w, h, tone, thick, false, 4, &bL, &bR);
  if (rc != 0) return rc;
  *bottom = ((bL + bR + 1) * d.Y_RESOLUTION + d.SCAN_RES_Y) / (2 * d.Y_RESOLUTION);
  if (trace) Log(function, 0, "  Details : %s : %d", "Lower Trim Line Pos", int(*bottom));
  // Clamped before yMid is derived from it. The same flag also governs the right edge further
  // down.
  if (limit_bottom && *bottom > H - 1) *bottom = H - 1;
  const std::uint32_t area = Px(d.VERTICAL_LINE_SCAN_AREA, d.SCAN_RES_X);
  const std::uint32_t band = Px(d.LINE_SCAN_WIDTH, d.SCAN_RES_X);
  // Centres the band between the two lines: top 100, bottom 6900 and band 40 give 3480, so the
  // rows 3480 to 3519 lie around 3500.
  const std::uint32_t yMid = (*bottom - band + *top) >> 1;
  std::uint32_t xl = 0, xr = 0;
  OutputDensityLineDetectPart(image, 0, yMid, area, band, 0, m_pInfo->CurrentInk(), 6);
  int lrc = image->GetVertLineCenter(&xl, 0, yMid, area, band, tone, thick);
  if (lrc != kLineFound)
    return LineError(function, "Failed to detect left vertical line for trimming.", lrc, kCorrNoVertLine);
  OutputDensityLineDetectPart(image, W - area - 1, yMid, area, band, 0, m_pInfo->CurrentInk(), 7);
  lrc = image->GetVertLineCenter(&xr, W - area - 1, yMid, area, band, tone, thick);
  if (lrc != kLineFound)
    return LineError(function, "Failed to detect right vertical line for trimming.", lrc, kCorrNoVertLine);
  // Whole pixels, rounded down: 600 / (2 * 300) = 1, while equal resolutions give 0. Left and
  // right move outwards by it.
  const std::uint32_t half_dot = d.SCAN_RES_X / (2 * d.X_RESOLUTION);
  *left = xl - half_dot;
  *right = xr + half_dot;
  if (limit_bottom && *right > W - 1) *right = W - 1;
  return 0;
}

std::uint32_t CCorrection::GetRuledLinePosition(std::uint32_t* left, std::uint32_t* top, std::uint32_t* right,
                                                std::uint32_t* bottom, const CBmpFile* image, std::uint32_t tone,
                                                std::uint32_t thick, std::uint32_t x_offset) {
  static const char kFn[] = "GetRuledLinePosition";
  if (!left || !top || !right || !bottom) return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter.");
  return RuledLines(kFn, image, tone, thick, x_offset, true, left, top, right, bottom);
}

std::uint32_t CCorrection::CreateRuledLineTrimImage(std::uint32_t index, const CBmpFile* image, std::uint32_t tone,
                                                    std::uint32_t thick, CBmpFile** out, std::uint32_t x_offset) {
  static const char kFn[] = "CreateRuledLineTrimImage";
  if (!out) return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter.");
  *out = nullptr;
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
  const std::uint32_t rc = RuledLines(kFn, image, tone, thick, x_offset, false, &left, &top, &right, &bottom);
  if (rc != 0) return rc;
  // The size can be read here because RuledLines() has already refused a null image. It ran with
  // limit_bottom false, so the lower and right edges are limited here: with W = 5000, a right edge
  // of 5000 becomes 4999.
  const std::uint32_t W = image->GetWidth(), H = std::uint32_t(image->GetHeight());
  if (bottom > H - 1) bottom = H - 1;
  if (right > W - 1) right = W - 1;
  std::unique_ptr<CBmpFile> trim(image->CreateTrimImage(left, top, right, bottom));
  if (!trim) return Log(kFn, kCorrNoMemory, "CreateTrimImage()");
  const std::uint32_t orc = OutputImage(trim.get(), index, kImageTrim);
  if (orc != 0) return Log(kFn, orc, "  Details : %s", "OutputImage( *ppBmpTrim )");
  *out = trim.release();
  return 0;
}

}  // namespace scancorrect
