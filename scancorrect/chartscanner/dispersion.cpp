/*
 * Measures how unevenly the bands of a scanned test print came out. Calc passes the picture
 * through optional location correction, deskewing, trimming to the printed frame and scaling to
 * one row per raster, each stage replacing the previous picture. CreateDispersionData then takes a
 * density profile per ink band and one for the composite band, and stores three dispersions for
 * each. Between stages the progress is advanced and the run event polled; a stop returns 0 with
 * the results still cleared, so a 0 alone does not prove that results exist. Failures go through
 * Note, which logs them and supplies the return code.
 */
#include "scancorrect/chartscanner/dispersion.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>

#include "scancorrect/chartscanner/concentration.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/location.h"
#include "scancorrect/common/bmp_file.h"
#include "scancorrect/common/log.h"

namespace scancorrect {
namespace {

constexpr char kCalc[] = "CDispersion->Calc";
constexpr char kCreate[] = "CDispersion->CreateDispersionData";
constexpr std::uint32_t kNoMemory = 12;
constexpr std::uint32_t kTooSkewed = 8;
constexpr std::uint32_t kInvalid = 203;

// Converts millimetres to dots at r dots per inch, rounded to nearest by adding half the divisor:
// 50 at 300 gives 150127 / 254 = 591. The product is formed in 32 bits, so v * r must stay below
// about 429 million.
std::uint32_t Mm(std::uint32_t v, std::uint32_t r) { return (v * r * 10 + 127) / 254; }
// Takes tenths of a millimetre: 50 at 300 gives 150127 / 2540 = 59. The same 32-bit limit on the
// product applies.
std::uint32_t Px(std::uint32_t v, std::uint32_t r) { return (v * r * 10 + 127) / 2540; }

// Indexed by the kind passed to OutputImage, in the order of Calc's stages; a new entry also needs
// the limit of 5 there raised.
const char* const kImageNames[] = {"%sQCHKSCN%d.BMP", "%sQCHKLOC%d.BMP", "%sQCHKSKW%d.BMP", "%sQCHKTRM%d.BMP",
                                   "%sQCHKSCL%d.BMP"};

// The three parts of a profile: upper, normal and lower rasters.
void PartDispersions(const CConcentration& profile, const ChkData& c, double out[3]) {
  // Half-open ranges that leave out the unused rasters at both ends. With 400 rasters, 10 unused
  // and 50 in both the upper and lower part, they are 10 to 49, 50 to 349 and 350 to 389.
  const std::uint32_t bounds[3][2] = {{c.RASTER_NOTUSE, c.RASTER_UPPER},
                                      {c.RASTER_UPPER, c.RASTER_ALL - c.RASTER_LOWER},
                                      {c.RASTER_ALL - c.RASTER_LOWER, c.RASTER_ALL - c.RASTER_NOTUSE}};
  for (int part = 0; part < 3; ++part) {
    const std::uint32_t b = bounds[part][0], e = bounds[part][1];
    // Bounds that meet or cross give an empty part, whose dispersion is 0, instead of a wrapped
    // length.
    const std::size_t n = e > b ? e - b : 0;
    std::unique_ptr<double[]> values(new (std::nothrow) double[n + 1]);
    // A failed allocation marks this part as not a number, and the other parts are still computed.
    if (!values) {
      out[part] = std::nan("");
      continue;
    }
    // Value takes absolute raster numbers; the profile itself starts at RASTER_NOTUSE.
    for (std::size_t k = 0; k < n; ++k) values[k] = profile.Value(b + std::uint32_t(k));
    out[part] = Dispersion(values.get(), n);
  }
}

}  // namespace

// Three times the sample standard deviation: 10, 12 and 14 have squares summing to 8, so 3 *
// sqrt(8 / 2) = 6. No values give 0, while a single value divides 0 by 0 and gives NaN.
double Dispersion(const double* values, std::size_t n) {
  if (n == 0) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += values[i];
  const double mean = sum / double(n);
  double squares = 0;
  for (std::size_t i = 0; i < n; ++i) squares += (values[i] - mean) * (values[i] - mean);
  // A raster outside the profile counts as +infinity: not a number.
  if (!std::isfinite(mean)) return std::nan("");
  return 3 * std::sqrt(squares / double(n - 1));
}

// Null folders become empty strings and long ones are cut to the buffer. File names are appended
// without a separator, so a folder has to end with one.
CDispersion::CDispersion(CInfo* info, const char* location_folder, const char* work_folder) : m_pInfo(info) {
  std::snprintf(location_folder_, sizeof location_folder_, "%s", location_folder ? location_folder : "");
  std::snprintf(work_folder_, sizeof work_folder_, "%s", work_folder ? work_folder : "");
}

CDispersion::~CDispersion() { Clear(); }

// Runs at the start of a calculation and after a failed band, so figures from an earlier or
// half-finished run do not remain.
void CDispersion::Clear() {
  m_pBandDisper.reset();
  band_count_ = 0;
  composite_[0] = composite_[1] = composite_[2] = 0;
}

// Returns the code unchanged without a log, otherwise whatever the log call returns. Callers
// therefore test even notes with code 0 and stop when the result is not 0.
std::uint32_t CDispersion::Note(const char* function, std::uint32_t code, const char* text) {
  CLog* log = m_pInfo != nullptr ? m_pInfo->GetLog() : nullptr;
  if (log == nullptr) return code;
  return std::uint32_t(text != nullptr ? log->WriteOpeLog(function, int(code), "  Details : %s", text)
                                       : log->WriteOpeLog(function, int(code), nullptr));
}

// Reading, adding and writing back happen under one lock, so another holder of that lock cannot
// lose the update. The result is false when the run should stop. m_pInfo must not be null.
bool CDispersion::ProgressStep() {
  const std::uint32_t weight = m_pInfo->ProgressWeight(kWeightDispersionStep);
  m_pInfo->LockStatus();
  std::uint32_t value = 0;
  m_pInfo->GetStatus(kStatusProgress, &value);
  value += weight;
  m_pInfo->SetStatus(kStatusProgress, &value);
  m_pInfo->UnlockStatus();
  return m_pInfo->RunEventSet();
}

// Writes a stage's picture to the work folder when BMP_SWITCH is 1; otherwise it succeeds without
// writing, so Calc can call it unconditionally.
std::uint32_t CDispersion::OutputImage(const CBmpFile* image, std::uint32_t kind, std::uint32_t scan) {
  if (image == nullptr || kind >= 5 || m_pInfo == nullptr || m_pInfo->GetParamFilePnt() == nullptr) return kInvalid;
  if (m_pInfo->GetParamFilePnt()->Chk.BMP_SWITCH != 1) return 0;
  char name[sizeof work_folder_ + 32];
  std::snprintf(name, sizeof name, kImageNames[kind], work_folder_, int(scan));
  // Save writes the picture's bytes; it does not change them.
  const int rc = const_cast<CBmpFile*>(image)->Save(name, 1);
  return rc == kBmpOk ? 0 : std::uint32_t(rc);
}

// Logs which search failed, then the cause, and returns the cause's code. code3 applies just to a
// line not found: 7 for deskewing, 9 for the horizontal and 10 for the vertical trimming lines.
std::uint32_t CDispersion::LineFailure(const char* context, int outcome, std::uint32_t code3) {
  if (std::uint32_t rc = Note(kCalc, 0, context)) return rc;
  switch (outcome) {
    case kLineNoAverage: return Note(kCalc, kNoMemory, "Failed to allocate buffer for detect line.");
    case kLineNoDarkPixel: return Note(kCalc, code3, "Line is not detected.");
    case kLineTooWide: return Note(kCalc, 24, "Reason of many dust, line is detected, but it is too thick.");
    default: return Note(kCalc, kInvalid, "Unknown error is occured to detect line.");
  }
}

// Finds one horizontal frame line at two x positions and refuses it when the slope between them
// exceeds the limit. The caller must already have checked the session and its parameters.
std::uint32_t CDispersion::LinePair(const CBmpFile* image, std::uint32_t x1, std::uint32_t x2, std::uint32_t y0,
                                    std::uint32_t w, std::uint32_t h, bool upper, std::uint32_t* first,
                                    std::uint32_t* second) {
  const ParamFile& p = *m_pInfo->GetParamFilePnt();
  const char* texts[2][2] = {{"Failed to detect lower horizontal line for trimming, at left coordinate.",
                              "Failed to detect lower horizontal line for trimming, at right coordinate."},
                             {"Failed to detect upper horizontal line for trimming, at left coordinate.",
                              "Failed to detect upper horizontal line for trimming, at right coordinate."}};
  const std::uint32_t xs[2] = {x1, x2};
  std::uint32_t* outs[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    const int rc = image->GetHorzLineCenter(outs[i], xs[i], y0, w, h, p.Def.LINE_TONE, p.Chk.CHK_LINE_SCAN_THICK_LIMIT);
    if (rc != kLineFound) return LineFailure(texts[upper ? 1 : 0][i], rc, 9);
  }
  if (*first != *second) {
    // The angle is turned from radians into hundredths of a degree to match the limit: 0.01
    // becomes about 57.3.
    const double slope = std::fabs(CBmpFile::GetLineAngle(x1, *first, x2, *second) * 100 * 180 / std::numbers::pi);
    if (slope > double(p.Ini.SKEW_ANGLE_MAX_100TH))
      return Note(kCalc, kTooSkewed,
                  upper ? "Top line for trimming is too skewed." : "Bottom line for trimming is too skewed.");
  }
  return 0;
}

std::uint32_t CDispersion::Calc(std::uint32_t scan, const char* folder, const char* file) {
  ParamFile* pf = m_pInfo != nullptr ? m_pInfo->GetParamFilePnt() : nullptr;
  if (pf == nullptr) return Note(kCalc, kInvalid, "if( !pParamFile )");
  if (folder == nullptr || file == nullptr)
    return Note(kCalc, kInvalid, "if( !pIniData || !pInfData || !pDefData || !pChkData )");
  const ChkData& c = pf->Chk;
  const IniData& ini = pf->Ini;
  Clear();
  if (!m_pInfo->RunEventSet()) return 0;

  if (std::uint32_t rc = Note(kCalc, 0, "Bmp File Open Start")) return rc;
  std::unique_ptr<CBmpFile> image(new (std::nothrow) CBmpFile);
  if (!image) return Note(kCalc, kNoMemory, "if( !pBmpScan )");
  if (int rc = image->Open(folder, file); rc != kBmpOk) return Note(kCalc, std::uint32_t(rc), "pBmpScan->Open");
  if (std::uint32_t rc = OutputImage(image.get(), 0, scan)) return Note(kCalc, rc, "OuputImage(pBmpScan)");
  if (!ProgressStep()) return 0;

  if (std::uint32_t rc = Note(kCalc, 0, "Open Location File Start")) return rc;
  // The location data holds for one resolution, so a file made for another is refused before any
  // correction.
  if (c.CHK_LOCATION_SWITCH == 1) {
    std::unique_ptr<CLocation> location(new (std::nothrow) CLocation);
    if (!location) return Note(kCalc, kNoMemory, "new CLocation()");
    char path[sizeof location_folder_ + kParamText];
    std::snprintf(path, sizeof path, "%s%s", location_folder_, pf->Def.LOCATION_CHECK_DATA_FILE);
    if (int rc = location->ReadFile(path)) return Note(kCalc, std::uint32_t(rc), "pLocation->ReadFile()");
    if (location->GetResolution() != c.ScanResY)
      return Note(kCalc, 15, "pLocation->GetResolution() != pChkData->ScanResY");
    if (!m_pInfo->RunEventSet()) return 0;
    if (std::uint32_t rc = Note(kCalc, 0, "Locate Correction Start")) return rc;
    // The correction starts at the sheet position, in scan rows, of the pattern this scan shows:
    // scan 0 and scan 1 have their own offsets, any other starts at 0.
    const std::uint32_t start = scan == 0   ? Mm(c.NOCORRECT_XY[1], c.ScanResY)
                                : scan == 1 ? Mm(c.CORRECTED_XY[1], c.ScanResY)
                                            : 0;
    std::unique_ptr<CBmpFile> located(location->CreateCorrectImage(image.get(), c.ScanResY, start));
    if (!located) return Note(kCalc, kNoMemory, "pLocation->CreateCorrectImage()");
    if (std::uint32_t rc = OutputImage(located.get(), 1, scan)) return Note(kCalc, rc, "OuputImage(pBmpLoc)");
    image = std::move(located);
  }

  if (!ProgressStep()) return 0;
  if (std::uint32_t rc = Note(kCalc, 0, "Skew Correction Start")) return rc;
  const std::uint32_t x1 = Px(c.HORZ_LINE_X1_X2[0], c.ScanResX), x2 = Px(c.HORZ_LINE_X1_X2[1], c.ScanResX);
  const std::uint32_t w = Px(c.CHK_LINE_SCAN_WIDTH, c.ScanResX), h = Px(c.HORZ_LINE_Y_AREA, c.ScanResY);
  std::uint32_t y1 = 0, y2 = 0;
  int outcome = image->GetHorzLineCenter(&y1, x1, 0, w, h, pf->Def.LINE_TONE, c.CHK_LINE_SCAN_THICK_LIMIT);
  if (outcome != kLineFound)
    return LineFailure("Failed to detect line for skew correct, at left coordinate.", outcome, 7);
  outcome = image->GetHorzLineCenter(&y2, x2, 0, w, h, pf->Def.LINE_TONE, c.CHK_LINE_SCAN_THICK_LIMIT);
  if (outcome != kLineFound)
    return LineFailure("Failed to detect line for skew correct, at right coordinate.", outcome, 7);
  // Equal heights mean there is nothing to rotate, so the picture goes on as it is and no deskewed
  // image is written.
  if (y1 != y2) {
    const double angle = CBmpFile::GetLineAngle(x1, y1, x2, y2);
    if (std::fabs(angle * 100 * 180 / std::numbers::pi) > double(ini.SKEW_ANGLE_MAX_100TH))
      return Note(kCalc, kTooSkewed, nullptr);
    if (!m_pInfo->RunEventSet()) return 0;
    std::unique_ptr<CBmpFile> rotated(image->CreateRotateImage(angle, ini.SKEW));
    if (!rotated) return Note(kCalc, kNoMemory, "CreateRotateImage()");
    if (std::uint32_t rc = OutputImage(rotated.get(), 2, scan)) return Note(kCalc, rc, "OutputImage(pBmpDeskew)");
    image = std::move(rotated);
  }

  if (!ProgressStep()) return 0;
  if (std::uint32_t rc = Note(kCalc, 0, "Trimming Start")) return rc;
  std::uint32_t tL = 0, tR = 0, bL = 0, bR = 0;
  // The lines are searched again because rotation moved them; the positions found for deskewing no
  // longer hold.
  if (std::uint32_t rc = LinePair(image.get(), x1, x2, 0, w, h, true, &tL, &tR)) return rc;
  // The mean of both ends, rounded, less half a printed dot in scan pixels. Ends 100 and 102 at
  // 600 scanned and 300 printed give (203 * 300 - 600) / 600 = 100. The bottom edge uses the same
  // formula, so both edges shift alike.
  const std::uint32_t top = ((tL + tR + 1) * c.PRINT_RES_Y - c.ScanResY) / (2 * c.PRINT_RES_Y);
  const std::uint32_t height = std::uint32_t(image->GetHeight());
  // A picture lower than the search strip would make the start row below wrap around. It is
  // reported as a bad argument, which LineFailure turns into kInvalid.
  if (height < h + 1)
    return LineFailure("Failed to detect lower horizontal line for trimming, at left coordinate.", kLineBadArgument,
                       9);
  if (std::uint32_t rc = LinePair(image.get(), x1, x2, height - h - 1, w, h, false, &bL, &bR)) return rc;
  const std::uint32_t bottom = ((bL + bR + 1) * c.PRINT_RES_Y - c.ScanResY) / (2 * c.PRINT_RES_Y);
  const std::uint32_t area = Px(c.VERT_LINE_X_AREA, c.ScanResX), band = Mm(c.CHK_LINE_SCAN_WIDTH, c.ScanResY);
  // Centres the search band between the two lines: top 100, bottom 1100 and band 200 start at row
  // 500 and end around 700. The guard keeps the unsigned subtraction from wrapping.
  const std::uint32_t mid = bottom + top >= band ? (bottom - band + top) / 2 : 0;
  std::uint32_t xl = 0, xr = 0;
  outcome = image->GetVertLineCenter(&xl, 0, mid, area, band, pf->Def.LINE_TONE, c.CHK_LINE_SCAN_THICK_LIMIT);
  if (outcome != kLineFound) return LineFailure("Failed to detect left vertical line for trimming.", outcome, 10);
  const std::uint32_t width = image->GetWidth();
  outcome = width > area ? image->GetVertLineCenter(&xr, width - area - 1, mid, area, band, pf->Def.LINE_TONE,
                                                    c.CHK_LINE_SCAN_THICK_LIMIT)
                         : kLineBadArgument;
  if (outcome != kLineFound) return LineFailure("Failed to detect right vertical line for trimming.", outcome, 10);
  // Half a printed dot in scan pixels; both side edges move inward by it, off the centres of the
  // vertical lines.
  const std::uint32_t q = c.ScanResX / (2 * c.PRINT_RES_X);
  const std::uint32_t left = xl + q, right = xr >= q ? xr - q : 0;
  // Edges that meet or cross skip the trimming and leave a null picture, which returns the same
  // code as a failed creation.
  std::unique_ptr<CBmpFile> trim(left < right && top < bottom ? image->CreateTrimImage(left, top, right, bottom)
                                                              : nullptr);
  if (!trim) return Note(kCalc, kNoMemory, "CreateTrimImage()");
  if (std::uint32_t rc = OutputImage(trim.get(), 3, scan)) return Note(kCalc, rc, "OutputImage(pBmpTrim)");
  // Releases the full-size picture before scaling allocates another one.
  image.reset();

  if (!ProgressStep()) return 0;
  if (std::uint32_t rc = Note(kCalc, 0, "Scaling Start")) return rc;
  // Width follows height at the same ratio: 3000 by 2000 scaled to 400 rasters becomes 600 wide.
  // The product is 64-bit and its quotient is checked before narrowing.
  const std::uint64_t scaled_w = std::uint64_t(trim->GetWidth()) * c.RASTER_ALL / std::uint64_t(trim->GetHeight());
  std::unique_ptr<CBmpFile> scaled(scaled_w > 0 && scaled_w <= 0xFFFFFFFFu && c.RASTER_ALL > 0
                                       ? trim->CreateScaleImage(std::uint32_t(scaled_w), c.RASTER_ALL, ini.RESOLUTION)
                                       : nullptr);
  if (!scaled) return Note(kCalc, kNoMemory, "CreateScaleImage()");
  if (std::uint32_t rc = OutputImage(scaled.get(), 4, scan)) return Note(kCalc, rc, "OuputImage(pBmpScale)");
  trim.reset();

  if (!ProgressStep()) return 0;
  if (std::uint32_t rc = Note(kCalc, 0, "Get Dispersion Start")) return rc;
  const std::uint32_t rc = CreateDispersionData(scaled.get(), scan);
  scaled.reset();
  // The answer is ignored here: the figures are complete, so a stop at this point no longer
  // discards them.
  ProgressStep();
  return rc;
}

std::uint32_t CDispersion::CreateDispersionData(const CBmpFile* image, std::uint32_t scan) {
  ParamFile* pf = m_pInfo != nullptr ? m_pInfo->GetParamFilePnt() : nullptr;
  if (pf == nullptr) return Note(kCreate, kInvalid, "!pParamFile");
  const ChkData& c = pf->Chk;
  Clear();
  // The ink count is limited before it is used to index the per-ink settings below.
  if (image == nullptr || c.CHECK_INK_CNT > std::uint32_t(kMaxInks)) return Note(kCreate, kInvalid, "!pBmpFile");
  const std::uint32_t n = c.CHECK_INK_CNT;
  // Three values per band, in the order upper, normal, lower, so band 2 occupies entries 6 to 8.
  // The extra element keeps the array non-empty when no inks are checked.
  m_pBandDisper.reset(new (std::nothrow) double[std::size_t(n) * 3 + 1]());
  if (!m_pBandDisper) return Note(kCreate, kNoMemory, "!m_pBandDisper");
  band_count_ = n;

  // Shared by all bands: measure holds it by reference, so the limits set before a call are the
  // ones that call uses.
  DustSettings dust{};
  const bool with_dust = c.CHK_DUSTDETECT_SWITCH == 1;
  dust.per_raster_min = c.CHK_DUSTDETECT_LIMIT_PER_RASTER_MIN;
  dust.per_raster_max = c.CHK_DUSTDETECT_LIMIT_PER_RASTER_MAX;
  dust.pattern_rasters = c.RASTER_ALL;
  dust.upper_rasters = c.RASTER_UPPER;
  dust.lower_rasters = c.RASTER_LOWER;
  dust.not_used_rasters = c.CHK_DUSTDETECT_RASTER_NOTUSE;
  dust.log = m_pInfo->GetLog();
  dust.ink = scan;
  // Leaves out the unused rasters at both ends, 400 - 2 * 10 = 380; if they exceed the whole, the
  // count is 0 instead of wrapping.
  const std::uint32_t count = c.RASTER_ALL >= 2 * c.RASTER_NOTUSE ? c.RASTER_ALL - 2 * c.RASTER_NOTUSE : 0;

  // One band: its profile, the slant revision and the three dispersions.
  const auto measure = [&](const std::uint32_t se[2], std::uint32_t average, std::uint32_t band_index,
                           double out[3]) -> std::uint32_t {
    CConcentration profile;
    dust.band = band_index;
    const int rc = profile.CollectAverageConcent(image, Mm(se[0], c.PRINT_RES_X), Mm(se[1], c.PRINT_RES_X),
                                                 c.RASTER_NOTUSE, count, average, with_dust ? &dust : nullptr);
    if (rc != 0) return Note(kCreate, std::uint32_t(rc), "Concent.CollectAverageConcent().");
    int slant = 0;
    // The slant is revised before the dispersions are taken, since a steady drift along the band
    // would otherwise count as unevenness. Values other than 1 and 2 leave the profile as
    // collected.
    if (c.CHK_DENSITYSLANT_SWITCH == 1)
      slant = profile.ReviseSlant(c.CHK_DENSITYSLANT_RASTER_START_END[0], c.CHK_DENSITYSLANT_RASTER_START_END[1]);
    else if (c.CHK_DENSITYSLANT_SWITCH == 2)
      slant = profile.ReviseSlant(c.CHK_DENSITYSLANT_RASTER_START_END[0], c.CHK_DENSITYSLANT_RASTER_START_END[1],
                                  c.CHK_DENSITYSLANT_AVERAGERASTER);
    if (slant != 0) return Note(kCreate, std::uint32_t(slant), "Concent.ReviseSlant().");
    PartDispersions(profile, c, out);
    return 0;
  };

  for (std::uint32_t i = 0; i < n; ++i) {
    dust.upper_limit = c.CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_U[i];
    dust.normal_limit = c.CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_N[i];
    dust.lower_limit = c.CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_L[i];
    // One failing band discards the figures of the bands before it as well, so callers do not see
    // a partial set.
    if (std::uint32_t rc = measure(c.OFFSET_START_END[i], c.AVERAGE_RASTER, i, &m_pBandDisper[std::size_t(i) * 3])) {
      Clear();
      return rc;
    }
  }
  dust.upper_limit = c.CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_CMP_U;
  dust.normal_limit = c.CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_CMP_N;
  dust.lower_limit = c.CHK_DUSTDETECT_LIMIT_DIFF_MIN_MAX_CMP_L;
  double composite[3] = {};
  // The composite band takes index n, right after the inks, and is measured into a local array so
  // that composite_ changes only on success.
  if (std::uint32_t rc = measure(c.OFFSET_CMP_START_END, c.AVERAGE_RASTER_CMP, n, composite)) {
    Clear();
    return rc;
  }
  for (int k = 0; k < 3; ++k) composite_[k] = composite[k];
  return 0;
}

}  // namespace scancorrect
