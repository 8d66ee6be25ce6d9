// The scale column cut out of a scanned sheet (beside the patterns, or a
// separate scale sheet) and the location data made from it.
#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <string>

#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/common/bmp_file.h"

namespace scancorrect {

// The scale column is located from the ruled lines and stretched by the measured width of the
// pattern. Unlike the neighbouring methods, this one refuses a non-null *out instead of clearing
// it, so the caller must initialise it to null.
std::uint32_t CCorrection::CreateScaleTrimImage(std::uint32_t scan_index, const CBmpFile* image, CBmpFile** out,
                                                std::uint32_t x_offset) {
  static const char kFn[] = "CreateScaleTrimImage";
  if (!image || !image->GetPixelHead() || !out || *out)
    return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter.");
  if (!m_pInfo || !m_pInfo->GetParamFilePnt()) return Log(kFn, kCorrInvalid, "  Details : %s", "if(!pParamFile)");
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  if (d.X_RESOLUTION == 0 || d.Y_RESOLUTION == 0 || d.PATTERN_WIDTH == 0 || d.SCAN_RES_X == 0)
    return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter.");
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
  if (const std::uint32_t rc = RuledLines(kFn, image, d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, x_offset, false, &left,
                                          &top, &right, &bottom))
    return rc;
  const std::uint32_t W = image->GetWidth(), H = std::uint32_t(image->GetHeight());
  if (right > W - 1) right = W - 1;
  // The difference right - left is unsigned and is the basis of the stretch factor, so it has to
  // be positive.
  if (right <= left) return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter.");
  // The factor is the measured width over the nominal one. A PATTERN_WIDTH of 4800 at 600 is 2400
  // pixels in a 300 scan; if the lines are 2424 apart, k is 1.01 and an offset of 3000 pixels
  // becomes 3030.
  const double k = double(right - left) * d.X_RESOLUTION / (double(d.PATTERN_WIDTH) * d.SCAN_RES_X);
  const std::uint32_t c1 = left + std::uint32_t(Px(d.LOCATION_SCAN_X, d.SCAN_RES_X) * k);
  std::uint32_t c2 = left + std::uint32_t(Px(d.LOCATION_SCAN_X + d.LOCATION_SCAN_W, d.SCAN_RES_X) * k);
  // Only the right column is clipped. If the column would start beyond the image, c1 exceeds c2,
  // no cut is made and an error is returned.
  if (c2 > W - 1) c2 = W - 1;
  std::unique_ptr<CBmpFile> scale(c1 <= c2 ? image->CreateTrimImage(c1, 0, c2, H - 1) : nullptr);
  if (!scale) return Log(kFn, kCorrNoMemory, "  Details : %s", "Failed to create trimming image.");
  if (const std::uint32_t rc = OutputImage(scale.get(), scan_index, kImageSlit))
    return Log(kFn, rc, "  Details : %s", "OutputImage( *ppBmpScale )");
  *out = scale.release();
  return 0;
}

// The column is placed at fixed offsets from the left ruled line, without the stretch factor of
// CreateScaleTrimImage, and is then cut to the slit's rows. When a stop is requested before the
// cut, the result is 0 with *out null.
std::uint32_t CCorrection::TrimScaleFromVerticalStandardLine(std::uint32_t scan_index, const CBmpFile* image,
                                                             std::uint32_t weight, std::uint32_t* head,
                                                             CBmpFile** out, std::uint32_t x_offset) {
  static const char kFn[] = "TrimScaleFromVerticalStandardLine";
  if (!image || !image->GetPixelHead() || !head || !out)
    return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter.");
  *out = nullptr;
  if (!m_pInfo || !m_pInfo->GetParamFilePnt())
    return Log(kFn, kCorrInvalid, "  Details : %s", "m_pInfo->GetParamFilePnt()");
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  if (!ProgressStep(weight)) return 0;
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
  if (const std::uint32_t rc =
          GetRuledLinePosition(&left, &top, &right, &bottom, image, d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, x_offset))
    return rc;
  if (!m_pInfo->RunEventSet()) return 0;
  const std::uint32_t W = image->GetWidth(), H = std::uint32_t(image->GetHeight());
  const std::uint32_t c1 = left + Px(d.LOCATION_SCAN_X, d.SCAN_RES_X);
  std::uint32_t c2 = left + Px(d.LOCATION_SCAN_X + d.LOCATION_SCAN_W, d.SCAN_RES_X);
  // The columns are logged before and after clipping. In this method a non-zero result from the
  // log itself ends the work.
  if (std::uint32_t rc = Log(kFn, 0, "  Details : %s : %d", "Old TrimLeft :", int(c1))) return rc;
  if (std::uint32_t rc = Log(kFn, 0, "  Details : %s : %d", "Old TrimRight :", int(c2))) return rc;
  if (c2 > W - 1) c2 = W - 1;
  if (std::uint32_t rc = Log(kFn, 0, "  Details : %s : %d", "New TrimLeft :", int(c1))) return rc;
  if (std::uint32_t rc = Log(kFn, 0, "  Details : %s : %d", "New TrimRight :", int(c2))) return rc;
  // The column keeps the full image height, so the slit head found in it is also a row of the
  // original image and can be returned as *head.
  std::unique_ptr<CBmpFile> column(c1 <= c2 ? image->CreateTrimImage(c1, 0, c2, H - 1) : nullptr);
  if (!column) return Log(kFn, kCorrNoMemory, "  Details : %s", "CreateTrimImage()");
  if (!m_pInfo->RunEventSet()) return 0;
  std::uint32_t first = 0, last = 0;
  if (const std::uint32_t rc =
          SearchSlitRange(column.get(), &first, &last, d.LOCATION_SLIT_TONE, d.SCAN_RES_Y, d.LOCATION_SCALE_RES))
    return Log(kFn, rc, "  Details : %s", "Failed to search slit range.");
  std::unique_ptr<CBmpFile> trim(first <= last ? column->CreateTrimImage(0, first, column->GetWidth() - 1, last)
                                               : nullptr);
  if (!trim) return Log(kFn, kCorrNoMemory, "  Details : %s", "Failed to create trimming image.");
  *head = first;
  column.reset();
  // From here on the progress results are ignored, because the trimmed picture is ready and only
  // has to be output and handed over.
  ProgressStep(weight);
  if (const std::uint32_t rc = OutputImage(trim.get(), scan_index, kImageSlit))
    return Log(kFn, rc, "  Details : %s", "OutputImage( *ppBmpTrim )");
  *out = trim.release();
  ProgressStep(weight);
  return 0;
}

// A scanned scale sheet is opened, reduced to its scale window and turned into a location file.
// Kind 0 makes the correction data and kind 1 the check data, each with its own resolutions and
// target name. The file written for kind 0 is the one OpenLocationData reads back.
std::uint32_t CCorrection::GetLocation(const char* folder, const char* file, std::uint32_t kind) {
  static const char kFn[] = "GetLocation";
  if (!folder || !file) return Log(kFn, kCorrInvalid, "  Details : %s", "if( !pszDirPath || !pszFileName )");
  if (kind > 1) return Log(kFn, kCorrInvalid, "  Details : %s", "ScanIndex is invalid value.");
  if (!m_pInfo || !m_pInfo->GetParamFilePnt())
    return Log(kFn, kCorrInvalid, "  Details : %s", "m_pInfo->GetParamFilePnt()");
  const ParamFile& p = *m_pInfo->GetParamFilePnt();
  // A scale sheet of the effect check is measured at the check resolution
  // and makes the check's location data.
  const std::uint32_t resX = kind == 0 ? p.Def.SCAN_RES_X : p.Chk.ScanResX;
  const std::uint32_t resY = kind == 0 ? p.Def.SCAN_RES_Y : p.Chk.ScanResY;
  const char* target = kind == 0 ? p.Def.LOCATION_CORRECT_DATA_FILE : p.Def.LOCATION_CHECK_DATA_FILE;
  if (resX == 0 || resY == 0) return Log(kFn, kCorrInvalid, "  Details : %s", "if( !pIniData || !pInfData || !pDefData )");
  if (const std::uint32_t rc = Log(kFn, 0, "  Details : %s", "Source Image File Open")) return rc;
  std::unique_ptr<CBmpFile> scan(new (std::nothrow) CBmpFile);
  if (!scan) return Log(kFn, kCorrNoMemory, "  Details : %s", "new CBmpFile()");
  if (const int rc = scan->Open(folder, file); rc != kBmpOk)
    return Log(kFn, std::uint32_t(rc), "  Details : %s", "pBmpScan->Open()");
  // The same weight is used for the step here and for each step inside the two methods called
  // below, so adding or removing a step changes the total progress.
  const std::uint32_t weight = m_pInfo->ProgressWeight(kWeightLocationStep);
  if (!ProgressStep(weight)) return 0;
  // The head is added to the scan start to give the row where the scale image begins. The start is
  // rounded to the nearest row by adding 127 before dividing by 254: LOCATION_SCAN_Y = 51 at 600
  // gives 1204.7, rounded to 1205, and a head of 30 makes 1235.
  std::uint32_t head = 0;
  CBmpFile* raw = nullptr;
  // The trim method fills a raw pointer, which stays null on failure. It goes into a smart pointer
  // directly after success, so no later return can leak it.
  if (const std::uint32_t rc = TrimScaleFromHorizontalGravityCenter(scan.get(), resX, resY, weight, &head, &raw))
    return Log(kFn, rc, "  Details : %s", "TrimScaleFromHorizontalGravityCenter()");
  std::unique_ptr<CBmpFile> scale(raw);
  // The full scan is no longer needed and is freed before the location is computed.
  scan.reset();
  // No picture together with a zero code normally means a stop. RunEventSet is asked again to tell
  // this apart: a stop returns 0, anything else is an error.
  if (!scale) return m_pInfo->RunEventSet() ? Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter.") : 0;
  // The scale image starts at the slit head: its row 0 is that row of the
  // scanned area.
  const std::uint32_t rc = CreateLocationFromImage(scale.get(), (p.Def.LOCATION_SCAN_Y * resY * 10 + 127) / 254 + head,
                                                   resY, target, weight);
  // A location warning also arrives here as a non-zero code, although the file has already been
  // written in that case.
  if (rc != 0) return Log(kFn, rc, "  Details : %s", "Failed at CreateLocationFromImage()");
  return 0;
}

}  // namespace scancorrect
