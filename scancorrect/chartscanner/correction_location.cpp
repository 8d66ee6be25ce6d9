// Location data made from a scale image, read back and applied.
#include <cstdio>
#include <memory>
#include <new>

#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/location.h"
#include "scancorrect/common/bmp_file.h"

namespace scancorrect {

// This overload runs the raw-pointer version and hands its result to the smart pointer. A location
// already held there is destroyed, and the pointer ends up empty after a failure or when location
// data is switched off.
std::uint32_t CCorrection::OpenLocationData(std::unique_ptr<CLocation>* out) {
  CLocation* raw = nullptr;
  const std::uint32_t rc = OpenLocationData(&raw);
  out->reset(raw);
  return rc;
}

// A return of 0 does not promise a location: when LOCATION_SWITCH is not 1, *out stays null and
// the result is still 0. Callers must test the pointer as well as the code. On full success the
// caller owns the object.
std::uint32_t CCorrection::OpenLocationData(CLocation** out) {
  static const char kFn[] = "OpenLocationData";
  if (!out) return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter.");
  *out = nullptr;
  if (!m_pInfo || !m_pInfo->GetParamFilePnt()) return Log(kFn, kCorrNoMemory, "  Details : %s", "if(!pParamFile)");
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  if (d.LOCATION_SWITCH != 1) return 0;
  // The smart pointer frees the object on each early return below; it is released to the caller
  // only after both the read and the resolution test have passed.
  std::unique_ptr<CLocation> location(new (std::nothrow) CLocation);
  if (!location) return Log(kFn, kCorrNoMemory, "  Details : %s", "new CLocation()");
  char path[kFolderSize * 2];
  std::snprintf(path, sizeof path, "%s%s", temp_folder_, d.LOCATION_CORRECT_DATA_FILE);
  const int rc = location->ReadFile(path);
  if (rc != 0) return Log(kFn, std::uint32_t(rc), "  Details : %s", "(*ppLocation)->ReadFile()");
  // CreateFixedLocationImage and CheckPrintSkewError apply a location with SCAN_RES_Y, so data
  // made at another resolution is refused here.
  if (location->GetResolution() != d.SCAN_RES_Y)
    return Log(kFn, kCorrLocationResolution, "  Details : %s",
               "(*ppLocation)->GetResolution() != pInfData->ResolutionY");
  *out = location.release();
  return 0;
}

// The image is reduced to one averaged value per row, and the location is computed from that
// profile and written to the temp folder. The length is the row at which the image starts in the
// scanned area, as GetLocation passes it. A false ProgressStep before the computation ends the
// method with 0 and no file written.
std::uint32_t CCorrection::CreateLocationFromImage(const CBmpFile* image, std::uint32_t length, std::uint32_t res,
                                                   const char* file, std::uint32_t weight) {
  static const char kFn[] = "CreateLocationFromImage";
  if (!image || !image->GetPixelHead() || !file)
    return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter.");
  if (!m_pInfo || !m_pInfo->GetParamFilePnt())
    return Log(kFn, kCorrInvalid, "  Details : %s", "m_pInfo->GetParamFilePnt()");
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  if (!ProgressStep(weight)) return 0;
  std::unique_ptr<CBmpFile> profile(
      image->CreateVertAverageImage(0, 0, image->GetWidth(), std::uint32_t(image->GetHeight())));
  if (!profile) return Log(kFn, kCorrNoMemory, "  Details : %s", "CreateVertAverageImage()");
  if (!ProgressStep(weight)) return 0;
  std::unique_ptr<CLocation> location(new (std::nothrow) CLocation);
  if (!location) return Log(kFn, kCorrNoMemory, "  Details : %s", "pLocation = new CLocation()");
  const int rc = location->Create(profile.get(), res, d.LOCATION_SCALE_RES, length, d.LOCATION_SLIT_TONE,
                                  d.LOCATION_RATIO_SEARCH_RANGE, d.LOCATION_DATA_CHECK_SWITCH,
                                  d.LOCATION_HEAD_TOLERANCE, d.LOCATION_DATA_TOLERANCE);
  std::uint32_t kept = 0;
  if (rc != 0) {
    const std::uint32_t logged = Log(kFn, std::uint32_t(rc), "  Details : %s", "pLocation->Create()");
    // A warning does not stop the work: the file is still written and the warning code is returned
    // at the end. Other non-zero codes leave before the file is touched.
    if (rc != kLocationWarning) return logged;
    kept = kLocationWarning;
  }
  profile.reset();
  ProgressStep(weight);
  char path[kFolderSize * 2];
  std::snprintf(path, sizeof path, "%s%s", temp_folder_, file);
  const int wrc = location->WriteFile(path);
  // A write failure takes precedence over a kept warning.
  if (wrc != 0) return Log("pLocation->WriteFile()", std::uint32_t(wrc), "  Details : %s", path);
  location.reset();
  ProgressStep(weight);
  return kept;
}

// The caller owns the corrected image. *out is set only after OutputImage has succeeded, so a
// failure there frees the image and leaves null.
std::uint32_t CCorrection::CreateFixedLocationImage(std::uint32_t index, std::uint32_t length,
                                                    const CLocation* location, const CBmpFile* image,
                                                    CBmpFile** out) {
  static const char kFn[] = "CreateFixedLocationImage";
  if (!location || !image || !out) return kCorrInvalid;
  *out = nullptr;
  if (!m_pInfo || !m_pInfo->GetParamFilePnt()) return Log(kFn, kCorrInvalid, "  Details : %s", "if(!pParamFile)");
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  std::unique_ptr<CBmpFile> fixed(location->CreateCorrectImage(image, d.SCAN_RES_Y, length));
  if (!fixed) return Log(kFn, kCorrNoMemory, "  Details : %s", "pLocation->CreateCorrectImage()");
  const std::uint32_t rc = OutputImage(fixed.get(), index, kImageLocation);
  if (rc != 0) return Log(kFn, rc, "  Details : %s", "OutputImage( *ppBmpLoc )");
  *out = fixed.release();
  return 0;
}

}  // namespace scancorrect
