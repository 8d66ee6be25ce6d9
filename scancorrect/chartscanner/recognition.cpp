/*
 * Turns a scanned picture into a printer ID in a chain of steps that CRecognition::Read drives.
 * One image object is handed from step to step and the former one is released as soon as its
 * successor exists, which keeps memory use down. Between steps StepDone raises the session's
 * progress and looks for a stop request, which ends the reading with 0. Note logs the steps and
 * the failures, and a failing log ends the reading too. The session's CInfo supplies the
 * parameters, the area selector, the log and the place for the finished ID.
 */
#include "scancorrect/chartscanner/recognition.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <numbers>
#include <string>

#include "platform/module_loader.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/common/bmp_file.h"
#include "scancorrect/common/log.h"

namespace scancorrect {
namespace {

constexpr char kFn[] = "CRecognition->Read";
constexpr int kNoMemory = 12;
constexpr int kNoLine = 7;
constexpr int kTooSkewed = 8;
constexpr int kThickLine = 24;
constexpr int kInvalid = 203;

// Whole millimetres to pixels, mm * dpi / 25.4 in integers; the 127 is half the divisor and rounds
// to the nearest. 10 mm at 300 dpi gives 30127 / 254 = 118. The product mm * dpi * 10 must fit 32
// bits.
std::uint32_t PxMm(std::uint32_t mm, std::uint32_t dpi) { return (mm * dpi * 10 + 127) / 254; }
// Tenths of a millimetre to pixels. The rounding happens at ten times the scale and the last
// division cuts off: 15 tenths at 300 dpi give 45127 / 254 = 177, then 17.
std::uint32_t PxTenths(std::uint32_t tenths, std::uint32_t dpi) { return ((tenths * dpi * 10 + 127) / 254) / 10; }

// The ID parameters of one column of the table (selector 0 "correct", 1
// "check").
struct IdArea {
  // The first three are in tenths of a millimetre; thick goes to the line search unconverted. The
  // trim pointers refer into the RidData, which must outlive this record.
  std::uint32_t x1, x2, band, thick;
  const std::uint32_t* trim_xy;
  const std::uint32_t* trim_wh;
};

// Any selector other than 1 yields the "correct" column.
IdArea AreaOf(const RidData& r, std::uint32_t selector) {
  if (selector == 1)
    return {r.LINE_DETECT_CHECK_X1X2[0], r.LINE_DETECT_CHECK_X1X2[1], r.RID_LINE_SCAN_WIDTH_CHECK,
            r.RID_LINE_SCAN_THICK_LIMIT_CHECK, r.CHECK_TRIM_XY, r.CHECK_TRIM_WH};
  return {r.LINE_DETECT_CORRECT_X1X2[0], r.LINE_DETECT_CORRECT_X1X2[1], r.RID_LINE_SCAN_WIDTH_CORRECT,
          r.RID_LINE_SCAN_THICK_LIMIT_CORRECT, r.CORRECT_TRIM_XY, r.CORRECT_TRIM_WH};
}

struct Mapped {
  int code;
  const char* text;
};

// For failed searches only: kLineFound has no case here and would come out as the unknown error.
Mapped MapLineOutcome(int outcome) {
  switch (outcome) {
    case kLineNoAverage: return {kNoMemory, "Failed to allocate buffer for detect line."};
    case kLineNoDarkPixel: return {kNoLine, "Line is not detected."};
    case kLineTooWide: return {kThickLine, "Reason of many dust, line is detected, but it is too thick."};
    default: return {kInvalid, "Unknown error is occured to detect line."};
  }
}

}  // namespace

// Compares only the first byte of a pixel. With a limit of 128, 127 becomes 0 and 128 becomes 1; a
// limit of 0 turns the whole picture to 1, one above 255 to 0. A height of 0 or less is refused
// before it is converted to unsigned.
std::unique_ptr<BlackWhiteImage> CreateBlackWhiteImage(const CBmpFile& image, std::uint32_t limit) {
  if (image.GetPixelHead() == nullptr || image.GetHeight() <= 0) return nullptr;
  const std::uint32_t w = image.GetWidth(), h = std::uint32_t(image.GetHeight());
  const std::uint32_t bpp = image.GetBytesPerPixel();
  std::unique_ptr<BlackWhiteImage> bw(new (std::nothrow) BlackWhiteImage);
  if (!bw) return nullptr;
  // Widened before the multiplication, so that a large picture does not wrap at 32 bits.
  bw->bytes.reset(new (std::nothrow) std::uint8_t[std::size_t(w) * h]);
  if (!bw->bytes) return nullptr;
  bw->width = w;
  bw->height = h;
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = image.GetPixelAddress(0, y);
    std::uint8_t* out = &bw->bytes[std::size_t(y) * w];
    for (std::uint32_t x = 0; x < w; ++x) out[x] = row[std::size_t(x) * bpp] >= limit ? 1 : 0;
  }
  return bw;
}

// The caller owns the returned picture. Until release() the unique_ptr frees it on a failing path.
CBmpFile* CreateBmpFileFromBWImage(const BlackWhiteImage& image) {
  std::unique_ptr<CBmpFile> bmp(new (std::nothrow) CBmpFile);
  if (!bmp || !image.bytes || bmp->Create(image.width, image.height, 0) != kBmpOk) return nullptr;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::uint8_t* row = bmp->GetPixelAddress(0, y);
    const std::uint8_t* in = &image.bytes[std::size_t(y) * image.width];
    for (std::uint32_t x = 0; x < image.width; ++x) row[x] = in[x] != 0 ? 255 : 0;
  }
  return bmp.release();
}

// Works without an info or a log. With a log its result replaces code, so even Note(0, ...) can
// return a failure, which is why callers test it.
int CRecognition::Note(int code, const char* text) {
  CLog* log = m_pInfo != nullptr ? m_pInfo->GetLog() : nullptr;
  if (log == nullptr) return code;
  return text != nullptr ? log->WriteOpeLog(kFn, code, "  Details : %s", text) : log->WriteOpeLog(kFn, code, nullptr);
}

// Reading and writing the progress under one lock keeps an update by another thread from being
// lost in between. A complete reading passes here six times and so adds the weight six times.
bool CRecognition::StepDone() {
  const std::uint32_t weight = m_pInfo->ProgressWeight(kWeightIdStep);
  m_pInfo->LockStatus();
  std::uint32_t progress = 0;
  m_pInfo->GetStatus(kStatusProgress, &progress);
  progress += weight;
  m_pInfo->SetStatus(kStatusProgress, &progress);
  m_pInfo->UnlockStatus();
  return !m_pInfo->RunEventSet();
}

// The pattern takes the folder first and the selector second and puts no separator between folder
// and name, so the folder must end with one. A failed save ends the reading, although the image is
// only for debugging.
int CRecognition::OutputImage(CBmpFile& image, const char* work_folder, const char* pattern, std::uint32_t selector,
                              const char* failure) {
  if (m_pInfo->GetParamFilePnt()->Rid.BMP_SWITCH != 1) return 0;
  char name[CInfo::kFolderSize + 32];
  std::snprintf(name, sizeof name, pattern, work_folder, int(selector));
  const int rc = image.Save(name, 1);
  return rc == kBmpOk ? 0 : Note(rc, failure);
}

// text must have room for kRecognitionTextSize bytes. The module is loaded for this one call and
// freed before the result is judged, so no return path leaves it loaded.
int CRecognition::CallModule(const BlackWhiteImage& image, char* text) {
  const std::string path = std::string(m_pInfo->ParamFolder()) + kRecognitionModuleName;
  zel::ModuleHandle module = zel::LoadModule(path);
  NVGetIDFunction get = module != nullptr ? zel::GetModuleFunction<NVGetIDFunction>(module, "NVGetID") : nullptr;
  if (get == nullptr) {
    if (module != nullptr) zel::FreeModule(module);
    return Note(kInvalid, "Failed to Load Recognition Module");
  }
  std::uint32_t size = kRecognitionTextSize;
  const int result = get(image.width, image.height, image.bytes.get(), text, &size, 1, 1);
  zel::FreeModule(module);
  if (result != 0) return Note(result == 2 ? kNoMemory : kInvalid, "Failed at Recognition Module");
  // Only the buffer is read: a text without its 0 byte there is no ID.
  if (std::memchr(text, 0, kRecognitionTextSize) == nullptr)
    return Note(kInvalid, "Recognition Module returned a text without its end.");
  return 0;
}

int CRecognition::Read(const char* folder, const char* file, const char* work_folder) {
  if (folder == nullptr || file == nullptr || m_pInfo == nullptr) {
    CLog* log = m_pInfo != nullptr ? m_pInfo->GetLog() : nullptr;
    return log != nullptr ? log->WriteOpeLog("CRecognition->GetID", kInvalid, "  Details : %s",
                                             "if( !pszBmpFile ||!m_pInfo )")
                          : kInvalid;
  }
  if (work_folder == nullptr) work_folder = folder;
  std::uint32_t selector = 0;
  m_pInfo->LockStatus();
  m_pInfo->GetStatus(kStatusIdArea, &selector);
  m_pInfo->UnlockStatus();
  // A stop that came before the start ends here, before the file is opened.
  if (!m_pInfo->RunEventSet()) return 0;
  const ParamFile& p = *m_pInfo->GetParamFilePnt();
  const RidData& r = p.Rid;
  const IdArea a = AreaOf(r, selector);

  if (int rc = Note(0, "Recognition Character Start")) return rc;
  std::unique_ptr<CBmpFile> scan(new (std::nothrow) CBmpFile);
  if (!scan) return Note(kNoMemory, "if( !pBmpScan )");
  if (int rc = scan->Open(folder, file); rc != kBmpOk) return Note(rc, "Failed at pBmpScan->Open()");
  if (int rc = OutputImage(*scan, work_folder, "%sQRIDSCN%d.BMP", selector, "OuputImage(pBmpScan)")) return rc;
  if (StepDone()) return 0;

  // Deskew by the horizontal line at the two columns.
  if (int rc = Note(0, "Exchange Image Type")) return rc;
  const std::uint32_t x1 = PxTenths(a.x1, r.RESOLUTION_X), x2 = PxTenths(a.x2, r.RESOLUTION_X);
  const std::uint32_t band = PxTenths(a.band, r.RESOLUTION_X);
  const std::uint32_t height = std::uint32_t(scan->GetHeight());
  std::uint32_t y1 = 0, y2 = 0;
  // The right column is searched only after the left one succeeded, so outcome describes the first
  // column that failed.
  int outcome = scan->GetHorzLineCenter(&y1, x1, 0, band, height, r.LINE_DETECT_TONE, a.thick);
  if (outcome != kLineFound) {
    if (int rc = Note(0, "Failed to detect horizontal line for skew correct, at left coordinate.")) return rc;
  } else {
    outcome = scan->GetHorzLineCenter(&y2, x2, 0, band, height, r.LINE_DETECT_TONE, a.thick);
  }
  if (outcome != kLineFound) {
    const Mapped m = MapLineOutcome(outcome);
    CLog* log = m_pInfo->GetLog();
    return log != nullptr ? log->WriteOpeLog("CDispersion->Calc", m.code, "  Details : %s", m.text) : m.code;
  }
  // From here level owns the image, whether or not it gets rotated; scan is empty.
  std::unique_ptr<CBmpFile> level = std::move(scan);
  if (y1 != y2) {
    const double angle = CBmpFile::GetLineAngle(x1, y1, x2, y2);
    // Radians become hundredths of a degree: 0.02 rad gives about 114.6, which exceeds a limit of
    // 100, that is one degree.
    if (std::fabs(angle * 100 * 180 / std::numbers::pi) > double(p.Ini.SKEW_ANGLE_MAX_100TH))
      return Note(kTooSkewed, nullptr);
    std::unique_ptr<CBmpFile> rotated(level->CreateRotateImage(angle, p.Ini.SKEW));
    if (!rotated) return Note(kNoMemory, "CreateRotateImage()");
    level = std::move(rotated);
    if (int rc = OutputImage(*level, work_folder, "%sQRIDSKW%d.BMP", selector, "OuputImage( pBmpDeskew )"))
      return rc;
  }
  if (StepDone()) return 0;

  // The trim area.
  if (int rc = Note(0, "Exchange Image Type")) return rc;
  const std::uint32_t left = PxMm(a.trim_xy[0], r.RESOLUTION_X), top = PxMm(a.trim_xy[1], r.RESOLUTION_Y);
  const std::uint32_t tw = PxMm(a.trim_wh[0], r.RESOLUTION_X), th = PxMm(a.trim_wh[1], r.RESOLUTION_Y);
  std::unique_ptr<CBmpFile> trim;
  // The sums are made in 64 bits so that a large offset cannot wrap past the test. The right and
  // bottom edges are inclusive: left 118 and width 236 end at 353. An area outside the image
  // leaves trim null and is reported with the no-memory code.
  if (tw > 0 && th > 0 && std::uint64_t(left) + tw <= level->GetWidth() &&
      std::uint64_t(top) + th <= std::uint64_t(level->GetHeight()))
    trim.reset(level->CreateTrimImage(left, top, left + tw - 1, top + th - 1));
  if (!trim) return Note(kNoMemory, "CreateTrimImage()");
  level.reset();
  if (int rc = OutputImage(*trim, work_folder, "%sQRIDTRM%d.BMP", selector, "OuputImage(pBmpTrim)")) return rc;
  if (StepDone()) return 0;

  if (int rc = Note(0, "Exchange Image Type")) return rc;
  std::unique_ptr<BlackWhiteImage> bw = CreateBlackWhiteImage(*trim, r.BW_LIMIT);
  if (!bw) return Note(kNoMemory, "if( !pImageObj )");
  trim.reset();
  // Tested here as well as in OutputImage, to spare building a picture that would not be written.
  if (r.BMP_SWITCH == 1) {
    std::unique_ptr<CBmpFile> picture(CreateBmpFileFromBWImage(*bw));
    if (!picture) return Note(kNoMemory, "CreateBmpFileFromBWImage()");
    if (int rc = OutputImage(*picture, work_folder, "%sQRIDBW%d.BMP", selector, "OuputImage(pBmpBW)")) return rc;
  }
  if (StepDone()) return 0;

  if (int rc = Note(0, "Call Recognition Module")) return rc;
  char text[kRecognitionTextSize] = {};
  if (int rc = CallModule(*bw, text)) return rc;
  bw.reset();
  if (StepDone()) return 0;

  if (int rc = Note(0, "Set Gotten ID.")) return rc;
  m_pInfo->LockStatus();
  m_pInfo->SetStatus(kStatusPrinterId, text);
  m_pInfo->UnlockStatus();
  // The result is ignored: the ID is already stored, and a stop would return 0 as well.
  StepDone();
  return 0;
}

}  // namespace scancorrect
