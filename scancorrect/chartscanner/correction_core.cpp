// What every analysis step shares: pixel conversion, logging, the mapping
// of line-scan outcomes, progress, intermediate images and the line-search
// dumps, and the pattern's horizontal line pair.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>

#include "scancorrect/chartscanner/concentration.h"
#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/common/bmp_file.h"
#include "scancorrect/common/log.h"
#include "scancorrect/common/name_helpers.h"
#include "scancorrect/common/output_csv.h"

namespace scancorrect {
namespace {

// Analysis steps come here to turn millimetre settings into pixels, find horizontal lines and
// record failures. GetPatternHorzLinePos shows the main path: it sizes a window at each end of the
// image, gives both to FindLinePair and merges the left and right positions into one top and one
// bottom. A failed scan goes through LineError, and the code it returns is passed up unchanged.
// Settings, log, progress and callback are reached through m_pInfo, and image and density dumps
// appear only when their switch is 1. The image names below are indexed by ImageKind, so their
// order must follow that enum.
const char* const kImagePatterns[] = {
    "%sQRG%.2XSCN.BMP", "%sQRG%.2XPAT.BMP", "%sQRG%.2XPOS.BMP",        "%sQRG%.2XSKW.BMP",       "%sQRG%.2XSLT.BMP",
    "%sQRG%.2XTRM.BMP", "%sQRG%.2XSCL.BMP", "%sQRG%.2XPRTSKEW_L.BMP", "%sQRG%.2XPRTSKEW_R.BMP",
};

// The scale column's frame search traces its line searches.
bool TracesFrameSearch(const char* function) { return std::strcmp(function, "CreateScaleTrimImage") == 0; }

}  // namespace

// The trailing '/' must already be in the argument, because the image names join folder and "QRG"
// without a separator.
void CCorrection::SetTempFolder(const char* folder) {
  std::snprintf(temp_folder_, sizeof temp_folder_, "%s", folder ? folder : "");
}

// One pixel is 254 / res tenths, so the 127 adds only a twentieth of a pixel before the division
// cuts the fraction: 20 tenths at 300 give 60127 / 2540 = 23. The product is 32-bit and must stay
// below 2^32.
std::uint32_t CCorrection::Px(std::uint32_t tenths, std::uint32_t res) { return (tenths * res * 10 + 127) / 2540; }

// Here 127 is half the divisor, so the result is rounded to the nearest pixel: 2 mm at 300 give
// 6127 / 254 = 24, where Px gives 23 for the same length as 20 tenths.
std::uint32_t CCorrection::PxMm(std::uint32_t mm, std::uint32_t res) { return (mm * res * 10 + 127) / 254; }

std::uint32_t CCorrection::Log(const char* function, std::uint32_t code, const char* format, ...) {
  CLog* log = m_pInfo ? m_pInfo->GetLog() : nullptr;
  if (!log) return code;
  va_list args;
  va_start(args, format);
  const int rc = log->VWriteOpeLog(function, int(code), format, args);
  va_end(args);
  return std::uint32_t(rc);
}

namespace {

struct Mapped {
  std::uint32_t code;
  const char* message;
};

// Only the "no dark pixel" outcome takes its code from the caller, since the same scan result
// means a different missing line in each search.
Mapped MapOutcome(int outcome, std::uint32_t code3) {
  switch (outcome) {
    case kLineNoAverage:
      return {kCorrNoMemory, "Failed to allocate buffer for detect line."};
    case kLineNoDarkPixel:
      return {code3, "Line is not detected."};
    case kLineTooWide:
      return {kCorrLineTooThick, "Reason of many dust, line is detected, but it is too thick."};
    default:
      return {kCorrInvalid, "Unknown error is occured to detect line."};
  }
}

}  // namespace

// The context entry is logged with code 0 and only the second entry carries the mapped code, whose
// log result is returned. ReportLineDetectError instead puts the mapped code on both entries.
std::uint32_t CCorrection::LineError(const char* function, const char* context, int outcome, std::uint32_t code3) {
  if (context) Log(function, 0, "  Details : %s", context);
  const Mapped m = MapOutcome(outcome, code3);
  return Log(function, m.code, "  Details : %s", m.message);
}

std::uint32_t CCorrection::ReportLineDetectError(CLog* log, const char* function, const char* context,
                                                 int outcome) {
  if (!log || !function || !context) return kCorrInvalid;
  const Mapped m = MapOutcome(outcome, kCorrNoHorzLine);
  log->WriteOpeLog(function, int(m.code), "  Details : %s", context);
  return std::uint32_t(log->WriteOpeLog(function, int(m.code), "  Details : %s", m.message));
}

bool CCorrection::ProgressStep(std::uint32_t weight) {
  if (weight != 0) {
    // The lock spans both the read and the write, so that an update made under the same lock
    // between them is not lost.
    m_pInfo->LockStatus();
    std::uint32_t value = 0;
    m_pInfo->GetStatus(kStatusProgress, &value);
    value += weight;
    m_pInfo->SetStatus(kStatusProgress, &value);
    m_pInfo->UnlockStatus();
  }
  // The stop test also runs for weight 0, so a caller can poll for a stop without moving the
  // progress.
  return m_pInfo->RunEventSet();
}

std::uint32_t CCorrection::OutputImage(const CBmpFile* image, std::uint32_t index, std::uint32_t kind) {
  // The upper bound on kind also protects the index into kImagePatterns, which has entries 0 to 8.
  if (!image || kind > kImagePrintSkewRight || !m_pInfo) return kCorrInvalid;
  const DefData& def = m_pInfo->GetParamFilePnt()->Def;
  if (def.BMP_SWITCH != 1) return 0;
  char name[kFolderSize];
  // The index is printed as two hexadecimal digits, so index 10 appears as 0A.
  std::snprintf(name, sizeof name, kImagePatterns[kind], temp_folder_, index);
  // Save writes the picture's bytes; it does not change them.
  const int rc = const_cast<CBmpFile*>(image)->Save(name, 1);
  if (rc != kBmpOk) return std::uint32_t(rc);
  const std::uintptr_t cb = m_pInfo->GetDebugParam()->image_callback;
  // The callback runs only after a successful save, and name is a local buffer, so the host must
  // copy it to keep it beyond the call.
  if (cb != 0) reinterpret_cast<QSCN_DebugImageCallback>(cb)(name, kind);
  return 0;
}

int CCorrection::AppendDateText(char* text, std::size_t size) {
  if (!text) return 0;
  const std::size_t n = std::strlen(text);
  // Text that already fills the buffer is refused; otherwise size - n would wrap to a huge length.
  // The text must be terminated, as strlen runs first.
  if (n >= size) return 0;
  GetLocalDateText(text + n, size - n);
  return 1;
}

int CCorrection::AppendTimeText(char* text, std::size_t size) {
  if (!text) return 0;
  const std::size_t n = std::strlen(text);
  if (n >= size) return 0;
  GetLocalTimeText(text + n, size - n);
  return 1;
}

int CCorrection::CreateDateFolder(const char* base, char* text, std::size_t size) {
  if (!base || !text) return 0;
  return MakeDatedFolder(base, text, size);
}

int CCorrection::OutputDensityLineDetectPart(const CBmpFile* image, std::uint32_t x, std::uint32_t y,
                                             std::uint32_t w, std::uint32_t h, int horizontal,
                                             std::uint32_t index1, std::uint32_t index2) {
  if (!image || w == 0 || h == 0 || !m_pInfo) return 0;
  const IniData& ini = m_pInfo->GetParamFilePnt()->Ini;
  if (ini.OUTPUT_DENSITY_LINEDETECTPART_SWITCH != 1) return 0;
  char folder[kFolderSize];
  if (!CreateDateFolder(temp_folder_, folder, sizeof folder)) return 0;
  char name[kFolderSize];
  const int len = std::snprintf(name, sizeof name, "%s/%s", folder, ini.OUTPUT_DENSITY_LINEDETECTPART_FILE);
  if (len < 0 || std::size_t(len) >= sizeof name) return 0;
  AppendTimeText(name, sizeof name);
  const std::size_t n = std::strlen(name);
  // Both indexes are written from 1, so 0 and 2 end the name in "_0103.csv".
  std::snprintf(name + n, sizeof name - n, "_%.2u%.2u.csv", index1 + 1, index2 + 1);
  std::unique_ptr<CBmpFile> profile(horizontal ? image->CreateVertAverageImage(x, y, w, h)
                                               : image->CreateHorzAverageImage(x, y, w, h));
  if (!profile) return 0;
  COutputCSV csv;
  if (csv.Open(name, true) == 1) {
    // A horizontal line is found by walking down the rows, so its profile is read along y; for a
    // vertical line it is read along x.
    const std::uint32_t count = horizontal ? std::uint32_t(profile->GetHeight()) : profile->GetWidth();
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t v = horizontal ? *profile->GetPixelAddress(0, i) : *profile->GetPixelAddress(i, 0);
      if (csv.WriteInt(v) != 1 || csv.WriteLineEnd() != 1) break;
    }
    csv.Close();
  }
  return 1;
}

int CCorrection::OutputDensityBand(const CConcentration* profiles, std::uint32_t count, std::uint32_t index1,
                                   std::uint32_t index2, int revise_slant) {
  if (!profiles || count == 0 || !m_pInfo) return 0;
  const IniData& ini = m_pInfo->GetParamFilePnt()->Ini;
  if (ini.OUTPUT_DENSITY_BAND_SWITCH != 1) return 0;
  char folder[kFolderSize];
  if (!CreateDateFolder(temp_folder_, folder, sizeof folder)) return 0;
  char name[kFolderSize];
  const int len = std::snprintf(name, sizeof name, "%s/%s", folder,
                                revise_slant ? ini.OUTPUT_DENSITY_BAND_REVISESLANT_FILE : ini.OUTPUT_DENSITY_BAND_FILE);
  if (len < 0 || std::size_t(len) >= sizeof name) return 0;
  AppendTimeText(name, sizeof name);
  const std::size_t n = std::strlen(name);
  std::snprintf(name + n, sizeof name - n, "_%.2u%.2u.csv", index1 + 1, index2 + 1);
  COutputCSV csv;
  if (csv.Open(name, true) != 1) return 1;
  // index2 both selects the profile and appears in the file name, so the array must hold more than
  // index2 entries.
  const CConcentration& profile = profiles[index2];
  for (std::uint32_t i = 0; i < count; ++i)
    if (csv.WriteReal(profile.Value(profile.First() + i), 3) != 1 || csv.WriteLineEnd() != 1) break;
  csv.Close();
  return 1;
}

std::uint32_t CCorrection::FindLinePair(const char* function, const CBmpFile* image, std::uint32_t xL,
                                        std::uint32_t xR, std::uint32_t y0, std::uint32_t w, std::uint32_t h,
                                        std::uint32_t tone, std::uint32_t thick, bool upper, std::uint32_t part,
                                        std::uint32_t* first, std::uint32_t* second) {
  const char* side_texts[2][2] = {
      {"Failed to detect lower horizontal line for trimming, at left coordinate.",
       "Failed to detect lower horizontal line for trimming, at right coordinate."},
      {"Failed to detect upper horizontal line for trimming, at left coordinate.",
       "Failed to detect upper horizontal line for trimming, at right coordinate."},
  };
  const char* trace_texts[2][2] = {
      {"*** Detecting Lower Left Line Pos for Trimming ***", "*** Detecting Lower Right Line Pos for Trimming ***"},
      {"*** Detecting Upper Left Line Pos for Trimming ***", "*** Detecting Upper Right Line Pos for Trimming ***"},
  };
  const std::uint32_t xs[2] = {xL, xR};
  std::uint32_t* outs[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    if (TracesFrameSearch(function)) Log(function, 0, "  Details : %s", trace_texts[upper ? 1 : 0][i]);
    // A part of 0xFFFFFFFF turns the dump off; otherwise the left side uses part and the right
    // side part + 1. Dumping comes before the search, so the profile is available even when no
    // line is found.
    if (part != 0xFFFFFFFFu)
      OutputDensityLineDetectPart(image, xs[i], y0, w, h, 1, m_pInfo->CurrentInk(), part + std::uint32_t(i));
    const int rc = image->GetHorzLineCenter(outs[i], xs[i], y0, w, h, tone, thick);
    // The first failing side ends the search, so second may be unset when first already holds a
    // position.
    if (rc != kLineFound) return LineError(function, side_texts[upper ? 1 : 0][i], rc, kCorrNoHorzLine);
  }
  if (*first != *second) {
    // The angle is converted from radians to hundredths of a degree, the unit of
    // SKEW_ANGLE_MAX_100TH: 0.02 gives about 114.6, which passes a limit of 115 but not 114. The
    // absolute value treats both tilt directions alike.
    const double slope =
        std::fabs(CBmpFile::GetLineAngle(xL, *first, xR, *second) * 100.0 * 180.0 / std::numbers::pi);
    if (slope > double(m_pInfo->GetParamFilePnt()->Ini.SKEW_ANGLE_MAX_100TH))
      return Log(function, kCorrTooSkewed, "  Details : %s",
                 upper ? "Top line for trimming is too skewed." : "Bottom line for trimming is too skewed.");
  }
  return 0;
}

std::uint32_t CCorrection::GetPatternHorzLinePos(const CBmpFile* image, std::uint32_t resX, std::uint32_t resY,
                                                 std::uint32_t* top, std::uint32_t* bottom) {
  static const char kFn[] = "GetPatternHorzLinePos";
  if (!image || !top || !bottom) return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter");
  if (!m_pInfo || !m_pInfo->GetParamFilePnt()) return kCorrInvalid;
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  const std::uint32_t h = Px(d.SIDE_LINE_SCAN_AREA, resY), w = Px(d.LINE_SCAN_WIDTH, resX);
  const std::uint32_t xL = Px(d.SIDE_LINE_SCAN_X1_X2[0], resX), xR = Px(d.SIDE_LINE_SCAN_X1_X2[1], resX);
  // Positions are gathered in locals, so the caller's top and bottom stay untouched unless both
  // pairs are found.
  std::uint32_t tL = 0, tR = 0, bL = 0, bR = 0;
  std::uint32_t rc = FindLinePair(kFn, image, xL, xR, 0, w, h, d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, true,
                                  0xFFFFFFFFu, &tL, &tR);
  if (rc != 0) return rc;
  // The window of h rows ends one row above the last image row: height 1000 and h 100 give y0 =
  // 899. The image must be taller than h, or the unsigned subtraction wraps.
  const std::uint32_t y0 = std::uint32_t(image->GetHeight()) - h - 1;
  rc = FindLinePair(kFn, image, xL, xR, y0, w, h, d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, false, 0xFFFFFFFFu, &bL,
                    &bR);
  if (rc != 0) return rc;
  *top = ((tL + tR + 1) * d.Y_RESOLUTION - d.SCAN_RES_Y) / (2 * d.Y_RESOLUTION);
  *bottom = ((bL + bR + 1) * d.Y_RESOLUTION + d.SCAN_RES_Y) / (2 * d.Y_RESOLUTION);
  return 0;
}

}  // namespace scancorrect
