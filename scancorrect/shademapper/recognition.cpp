/*
 * Turns a scanned picture into the printer ID text kept in the status items. Read holds the
 * current picture in one smart pointer, and each image stage replaces it with its result, so a
 * later stage works on the corrected pixels. Between stages Step adds progress and tells Read to
 * leave with 0 once the run event is reset, while Output saves the intermediate picture if
 * BMP_SWITCH is 1. The final bytes go through CallRecognitionModule, and its text is checked for
 * length before it is stored under the status lock.
 */
#include "scancorrect/shademapper/recognition.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/module_loader.h"
#include "scancorrect/shademapper/bmp_file.h"
#include "scancorrect/common/log.h"
#include "scancorrect/shademapper/info.h"

namespace scancorrect::shademapper {
namespace {

constexpr char kFn[] = "CRecognition->Read";
constexpr int kNoMemory7 = 7;
constexpr int kSkew = 6;
constexpr int kModuleFailed = 203;

// Converts tenths of a millimetre to pixels at res dots per inch and cuts off the fraction: 100 at
// 300 dpi is 10 mm, 118.11, so 118.
std::uint32_t PxT(std::uint32_t v, std::uint32_t res) { return std::uint32_t(v / 10.0 * res / 25.4); }

// The darkness-weighted row of the line in the band x .. x + w - 1.
bool LineRow(const CBmpFile& bmp, std::uint32_t x, std::uint32_t w, std::uint32_t t, std::uint32_t n, double* row) {
  const std::uint32_t height = bmp.GetHeight() > 0 ? std::uint32_t(bmp.GetHeight()) : 0;
  // The sums are made in 64 bits so that a large offset cannot wrap round and pass the bounds
  // test.
  if (w == 0 || n == 0 || std::uint64_t(x) + w > bmp.GetWidth() || std::uint64_t(t) + n > height) return false;
  std::vector<double> v(n);
  double b = 255, sum = 0;
  for (std::uint32_t j = 0; j < n; ++j) {
    const std::uint8_t* p = bmp.GetPixelAddress(x, t + j);
    double s = 0;
    for (std::uint32_t i = 0; i < w; ++i) s += 255.0 - p[i];
    v[j] = s / w;
    // The lightest row's mean darkness is taken as the background level and subtracted from each
    // row below, so an even tint does not pull the result towards the middle.
    b = std::min(b, v[j]);
    sum += v[j];
  }
  // Row means of 10, 60 and 60 give b = 10 and total = 130 - 30 = 100; rows 1 and 2 weigh one half
  // each, so the result is t + 1.5. A uniform band has no weight to divide by and yields t, still
  // with true.
  const double total = sum - n * b;
  double y = t;
  if (total > 0)
    for (std::uint32_t j = 0; j < n; ++j) y += (v[j] - b) / total * j;
  *row = y;
  return true;
}

}  // namespace

int CallRecognitionModule(const char* folder, const BWImage& image, char* text, std::uint32_t* size,
                          std::uint32_t first_line, std::uint32_t last_line) {
  // The folder and module name are joined without a separator, so folder has to end with one.
  zel::ModuleHandle module = zel::LoadModule(std::string(folder) + kRecognitionModule);
  if (module == nullptr) return -1;
  auto get = zel::GetModuleFunction<NVGetIDFn>(module, "NVGetID");
  // A missing entry point gives the same -1 as a failed load, and Read reports both alike.
  int rc = -1;
  if (get != nullptr) rc = get(image.width, image.height, image.bytes.data(), text, size, first_line, last_line);
  zel::FreeModule(module);
  return rc;
}

// The caller gets what WriteOpeLog returns for code, or code itself when there is no log.
int CRecognition::Fail(int code, const char* text) {
  CLog* log = info_->GetLog();
  return log != nullptr ? log->WriteOpeLog(kFn, code, "  Details : %s", text) : code;
}

// True means stop: the progress is added first, then the run event is tested.
bool CRecognition::Step() {
  info_->AddProgress(info_->IdRecognitionStep());
  return !info_->RunEventSet();
}

int CRecognition::Output(CBmpFile& bmp, const char* work_folder, const char* name, const char* failure) {
  if (info_->GetParamFilePnt()->Rid.BMP_SWITCH != 1) return 0;
  char path[300];
  const int n = std::snprintf(path, sizeof path, "%s%s.BMP", work_folder, name);
  // snprintf returns the length it needed, so 300 or more means a cut path, which is refused
  // rather than saved under a wrong name.
  if (n < 0 || std::size_t(n) >= sizeof path || bmp.Save(path, 1) != 1) return Fail(kNoMemory7, failure);
  return 0;
}

int CRecognition::Read(const char* folder, const char* name, const char* work_folder) {
  if (info_ == nullptr || name == nullptr) return kModuleFailed;
  if (!info_->RunEventSet()) return 0;
  const RidData& rid = info_->GetParamFilePnt()->Rid;
  std::unique_ptr<CBmpFile> picture(new (std::nothrow) CBmpFile());
  if (!picture) return Fail(kNoMemory7, "if( !pBmpScan )");
  if (picture->Open(folder, name) != 1) return Fail(kNoMemory7, "Failed at pBmpScan->Open()");
  if (Step()) return 0;

  if (rid.TURN_SWITCH == 1) {
    std::unique_ptr<CBmpFile> turned(picture->CreateTurnBothImage());
    if (!turned) return Fail(kNoMemory7, "Failed at CreateTurnBothImage().");
    picture = std::move(turned);
    if (int rc = Output(*picture, work_folder, "SHM_ID_TURN", "OuputImage(pBmpTurn)")) return rc;
  }
  if (Step()) return 0;

  // Skew revision by the straightening line at two columns.
  const std::uint32_t wb = PxT(rid.DETECT_WIDTH_HEIGHT[0], rid.RES_X), n = PxT(rid.DETECT_WIDTH_HEIGHT[1], rid.RES_Y);
  const std::uint32_t x1 = PxT(rid.DETECT_X1_LEFT, rid.RES_X), x2 = PxT(rid.DETECT_X2_LEFT, rid.RES_X);
  const std::uint32_t t = PxT(rid.DETECT_TOP, rid.RES_Y);
  double y1 = 0, y2 = 0;
  if (!LineRow(*picture, x1, wb, t, n, &y1) || !LineRow(*picture, x2, wb, t, n, &y2)) {
    Fail(kNoMemory7, "Failed to detect line for skew revision.");
    return Fail(kNoMemory7, "Failed at SkewRevision().");
  }
  const double angle = CBmpFile::GetLineAngle(double(x1), y1, double(x2), y2);
  // The angle is converted from radians to hundredths of a degree before the comparison: 0.02 is
  // about 114.6, which exceeds an ANGLE_LIMIT of 100.
  if (std::fabs(angle * 100 * 180 / M_PI) > rid.ANGLE_LIMIT) {
    Fail(kSkew, "Skew angle is bigger than limit.");
    return Fail(kSkew, "Failed at SkewRevision().");
  }
  std::unique_ptr<CBmpFile> level(picture->CreateRotateImage(angle, 0));
  if (!level) return Fail(kNoMemory7, "Failed at SkewRevision().");
  picture = std::move(level);
  if (int rc = Output(*picture, work_folder, "SHM_ID_SKEW", "OuputImage( pBmpDeskew )")) return rc;
  if (Step()) return 0;

  const std::uint32_t left = PxT(rid.TRIM_LEFT_TOP[0], rid.RES_X), top = PxT(rid.TRIM_LEFT_TOP[1], rid.RES_Y);
  const std::uint32_t w = PxT(rid.TRIM_WIDTH_HEIGHT[0], rid.RES_X), h = PxT(rid.TRIM_WIDTH_HEIGHT[1], rid.RES_Y);
  // The corners are inclusive, hence the - 1; a zero width or height is caught first because the
  // unsigned subtraction could wrap.
  std::unique_ptr<CBmpFile> trim(w > 0 && h > 0 ? picture->CreateTrimImage(left, top, left + w - 1, top + h - 1)
                                                : nullptr);
  if (!trim) return Fail(kNoMemory7, "TrimIDPattern()");
  picture = std::move(trim);
  if (int rc = Output(*picture, work_folder, "SHM_ID_TRIM", "OuputImage(pBmpTrim)")) return rc;
  if (Step()) return 0;

  BWImage bw;
  bw.width = picture->GetWidth();
  bw.height = std::uint32_t(picture->GetHeight());
  bw.bytes.resize(std::size_t(bw.width) * bw.height);
  for (std::uint32_t y = 0; y < bw.height; ++y) {
    const std::uint8_t* p = picture->GetPixelAddress(0, y);
    const std::uint32_t bpp = picture->GetBytesPerPixel();
    // Darkness is 255 minus the pixel's first byte: with a BW_LIMIT of 100, a byte of 200 gives 55
    // and so 1, a byte of 100 gives 155 and so 0.
    for (std::uint32_t x = 0; x < bw.width; ++x)
      bw.bytes[std::size_t(y) * bw.width + x] = (255u - p[x * bpp]) <= rid.BW_LIMIT ? 1 : 0;
  }
  if (rid.BMP_SWITCH == 1) {
    CBmpFile mon;
    // An 8-bit grey picture (colour 0), black and white.
    if (mon.Create(bw.width, bw.height, 0) != 1) return Fail(kNoMemory7, "CreateBmpFileFromBWImage()");
    for (std::uint32_t y = 0; y < bw.height; ++y) {
      std::uint8_t* p = mon.GetPixelAddress(0, y);
      for (std::uint32_t x = 0; x < bw.width; ++x) p[x] = bw.bytes[std::size_t(y) * bw.width + x] ? 255 : 0;
    }
    if (int rc = Output(mon, work_folder, "SHM_ID_MON", "OuputImage(pBmpBW)")) return rc;
  }
  if (Step()) return 0;

  // One byte beyond the size told to the module leaves room for the terminator even when all 24
  // are filled.
  char text[kRecognitionBufferSize + 1] = {};
  std::uint32_t size = kRecognitionBufferSize;
  const int result = CallRecognitionModule(info_->ParamFolder(), bw, text, &size, rid.STRLINE_BGN, rid.STRLINE_END);
  if (result == -1) return Fail(kModuleFailed, "Failed to Load Recognition Module");
  // The module's length is trusted only within the buffer and its 0 byte.
  const std::size_t length = std::min<std::size_t>({size, strnlen(text, kRecognitionBufferSize)});
  text[length] = '\0';
  CLog* log = info_->GetLog();
  if (result != 0) {
    if (rid.LOG_SWITCH == 1 && log != nullptr) log->WriteOpeLog(kFn, 0, "  Details : %s : %s", "USB ID", text);
    return Fail(result == 2 ? kNoMemory7 : kModuleFailed, "Failed at Recognition Module");
  }
  // The reported size is tested as well as the measured length, so a module claiming a longer text
  // fails even if the text itself ends early.
  if (size >= kPrinterIdSize - 1 || length >= kPrinterIdSize - 1) {
    if (rid.LOG_SWITCH == 1 && log != nullptr) log->WriteOpeLog(kFn, 0, "  Details : %s : %s", "USB ID", text);
    return Fail(kNoMemory7, "Printer ID is too long.");
  }
  if (rid.LOG_SWITCH == 1 && log != nullptr) {
    if (int rc = log->WriteOpeLog(kFn, 0, "  Details : %s : %s", "USB ID", text)) return rc;
  }
  info_->LockStatus();
  info_->SetStatus(kStatusPrinterId, text);
  info_->UnlockStatus();
  // The ID is already stored, so a reset run event no longer matters and the result is ignored.
  Step();
  return 0;
}

}  // namespace scancorrect::shademapper
