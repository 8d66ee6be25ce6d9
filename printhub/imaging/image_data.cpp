/*
 * Holds one page's pixels from loading to printing. They are mapped from the image file, may be
 * replaced by a gray-adjusted copy, and serve as the source for a converted image fitted to the
 * paper. Once that image exists, the rectangle and pixel getters answer from it and no longer from
 * the record. Gray adjustment does not touch an existing converted image, so it has to run before
 * the conversion to show in it. One recursive lock guards the page state, and the item lock guards
 * the pixel pointer together with its length.
 */
#include "printhub/imaging/image_data.h"

#include <climits>
#include <cstring>
#include <new>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/shared_file.h"
#include "platform/text.h"
#include "printhub/imaging/phototune_binding.h"

using zel::ZELERROR_MEMORY;
using zel::ZELERROR_NO_ERROR;
using zel::ZELERROR_READ_FILE;
using zel::ZELERROR_UNKNOWN;

namespace {

// A failed step of loading: trace the condition and give up with -1002.
#define LOAD_CHECK(ok, text)                          \
  do {                                                \
    if (!(ok)) {                                      \
      ZEL_TRACE_CHECK(text, ZELERROR_READ_FILE);      \
      throw ::zel::ZelError{ZELERROR_READ_FILE};      \
    }                                                 \
  } while (0)

ImageRect ToImageRect(const SZELRect& r) { return ImageRect{r.nLeft, r.nTop, r.nRight, r.nBottom}; }
SZELRect ToZelRect(const ImageRect& r) { return SZELRect{r.nLeft, r.nTop, r.nRight, r.nBottom}; }

}  // namespace

CImageData::CImageData() = default;

// Clears the base's pixel pointer before the members that own the pixels are destroyed.
CImageData::~CImageData() { UnloadImageData(); }

int CImageData::LoadPageInfo(const std::u16string& path) {
  const int rc = CZELPageInfo::LoadPageInfo(path);
  SetRotation(GetRotateAngle());
  return rc;
}

// This and the next two getters switch on the same condition, so rectangles and pixels describe
// the same image.
SZELRect CImageData::GetBandRect() {
  if (fitting_.HasConvertedImage()) return ToZelRect(fitting_.ConvertedBandRect());
  return CZELPageInfo::GetBandRect();
}

SZELRect CImageData::GetClipRect() {
  if (fitting_.HasConvertedImage()) return ToZelRect(fitting_.ConvertedClipRect());
  return CZELPageInfo::GetClipRect();
}

// The pointer is borrowed: unloading the page ends its life.
unsigned char* CImageData::GetImagePointer() {
  if (fitting_.HasConvertedImage()) return fitting_.ConvertedImage();
  return CZELPageInfo::GetImagePointer();
}

int CImageData::GetRotation() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return rotation_;
}

// Takes effect at the next conversion, which reads the angle through Fields; an image already
// converted is not rebuilt.
int CImageData::SetRotation(int angle) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  rotation_ = angle;
  return ZELERROR_NO_ERROR;
}

SZELRect CImageData::PlaceClipRect(const SZELRect& band, const SZELRect& clip) {
  return ToZelRect(CImageFitting::PlaceClipRect(ToImageRect(band), ToImageRect(clip)));
}

SZELRect CImageData::RotateRect(const SZELRect& rect, int p, int q, int angle, const SZELSize& frame) {
  return ToZelRect(
      CImageFitting::RotateRect(ToImageRect(rect), p, q, angle, ImageSize{frame.nWidth, frame.nHeight}));
}

double CImageData::GetRotationDegrees(int angle) { return CImageFitting::GetRotationDegrees(angle); }

// Takes the rectangles from the record itself and not from the getters above, so a repeated
// conversion starts from the original page and not from the last result. The angle is the one set
// on this object, which may differ from the record's.
ImagePageFields CImageData::Fields() {
  SZELPageInfo r{};
  GetPageRecord(r);
  ImagePageFields f;
  f.band = ToImageRect(r.stBandRect);
  f.clip = ToImageRect(r.stClipRect);
  f.image = ImageSize{r.stImageSize.nWidth, r.stImageSize.nHeight};
  f.color_depth = r.nColorDepth;
  f.color_model = r.eColorModel;
  f.resolution = r.nResolution;
  f.fitting_type = r.eFittingType;
  f.borderless = r.bBorderless != 0;
  f.rotation = GetRotation();
  return f;
}

// Stores pointer and length under one lock, so that a reader never pairs an old pointer with a new
// length. Ownership stays with the mapped view or the corrected buffer. The item lock is not
// recursive: do not call this or PixelsPresent while holding it.
void CImageData::SetPixels(unsigned char* pixels, std::size_t bytes) {
  std::lock_guard<std::mutex> hold(ItemLock());
  image_pointer_ = pixels;
  pixel_bytes_ = bytes;
}

bool CImageData::PixelsPresent() {
  std::lock_guard<std::mutex> hold(ItemLock());
  return image_pointer_ != nullptr;
}

int CImageData::LoadImageData() {
  ZEL_TRACE_IN("CImageData::LoadImageData");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Gray-adjusted pixels count as loaded too, so a later load does not replace them with the
  // file's.
  if (PixelsPresent()) return ZELERROR_NO_ERROR;
  const int rc = zel::ZelGuard(
      [&]() -> int {
        const auto path = std::filesystem::path(zel::ToUtf8(GetImageFileName()));
        // No sharing: nobody else opens the file while the page holds it.
        file_ = zel::SharedFile::Open(path, false, zel::FileShare::kNone);
        LOAD_CHECK(file_ != nullptr, "INVALID_HANDLE_VALUE != m_hFile");
        // An empty file has no mapping.
        LOAD_CHECK(file_->Size() > 0, "NULL != m_hMap");
        view_ = zel::FileView::Map(*file_);
        LOAD_CHECK(view_ != nullptr, "NULL != m_pImageData");
        // A file shorter than the pixels its record describes is refused
        // here, before anything reads them.
        const ImagePageFields f = Fields();
        const std::int64_t depth = f.color_depth;
        if (f.image.nWidth > 0 && f.image.nHeight > 0 && depth > 0 && depth % 8 == 0) {
          // Multiplied in 64 bits: 50000 x 50000 pixels at 24 bits need 7,500,000,000 bytes, which
          // 32 bits cannot hold. A file longer than needed is accepted.
          const std::uint64_t need = static_cast<std::uint64_t>(f.image.nWidth) *
                                     static_cast<std::uint64_t>(f.image.nHeight) *
                                     static_cast<std::uint64_t>(depth / 8);
          if (need > view_->size()) {
            ZEL_TRACE_MSG("CImageData::LoadImageData",
                          "Page image file refused: %zu bytes, the record describes %llu (%dx%d, "
                          "ColorDepth %d)",
                          view_->size(), static_cast<unsigned long long>(need), f.image.nWidth,
                          f.image.nHeight, f.color_depth);
            return ZELERROR_READ_FILE;
          }
        }
        // The base keeps a non-const pointer, but the mapping is read-only, so nothing may write
        // through it.
        SetPixels(const_cast<unsigned char*>(view_->data()), view_->size());
        return ZELERROR_NO_ERROR;
      },
      ZELERROR_READ_FILE);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CImageData::LoadImageData", "Error=%d", rc);
    // A late failure leaves the file open or mapped; unloading drops both, so that the next load
    // starts afresh. The lock is taken a second time here, which is why it is recursive.
    UnloadImageData();
  }
  return rc;
}

// Clears the pointer before freeing what it points to, and drops the view before the file beneath
// it. The converted image goes as well, so the getters fall back to the record. The angle, copy
// count and flags stay.
int CImageData::UnloadImageData() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  SetPixels(nullptr, 0);
  view_.reset();
  file_.reset();
  corrected_.reset();
  fitting_.Release();
  return ZELERROR_NO_ERROR;
}

int CImageData::ConvertImage(int paper_width, int paper_height, int extension_left,
                             int extension_top, int extension_right, int extension_bottom) {
  if (PrepareRecord() != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CImageData::ConvertImage", "m_pstPageInfo=%d, m_pImageData=%d", 0,
                  PixelsPresent() ? 1 : 0);
    return -1000;
  }
  const ImagePageFields fields = Fields();
  unsigned char* pixels;
  std::size_t bytes;
  {
    // Copies pointer and length as a pair and lets go of the lock before the conversion. The page
    // must stay loaded until the conversion returns.
    std::lock_guard<std::mutex> hold(ItemLock());
    pixels = image_pointer_;
    bytes = pixel_bytes_;
  }
  return fitting_.ConvertImage(fields, pixels, bytes, ImageSize{paper_width, paper_height},
                               ImageRect{extension_left, extension_top, extension_right, extension_bottom});
}

// Reads the parameters, opens the library handle, loads the pixels if needed, checks their layout
// and corrects them into a new buffer. The page's pixels are replaced only after the library has
// succeeded, so a failure before that leaves them as they were. A second call corrects the already
// corrected pixels again.
int CImageData::AdjustGray(const std::u16string& parameter_file) {
  PhotoTuneFunctions ptn{};
  if (!GetBoundPhotoTune(&ptn)) {
    ZEL_TRACE_MSG("CImageData::AdjustGray", "No image enhancement library: gray adjustment skipped");
    return ZELERROR_NO_ERROR;
  }
  // Declared outside the guarded block so that the handle can be closed after it, whichever step
  // returned.
  ZELPTN_HANDLE handle = nullptr;
  std::unique_ptr<std::uint8_t[]> corrected;
  const int rc = zel::ZelGuard(
      [&]() -> int {
        // The library writes 3, 1 and 18 values (the last block 72 bytes).
        std::int32_t balance[ZELPTN_BALANCE_COUNT] = {};
        std::int32_t density = 0;
        std::int32_t gradation[ZELPTN_GRADATION_COUNT] = {};
        const int got = ptn.GetParameter(balance, &density, gradation, parameter_file.c_str());
        // No adjustment in the file is a success, and it returns before any pixels are loaded.
        if (got == ZELPTN_ERROR_PARAMETER_NOTFOUND) return ZELERROR_NO_ERROR;
        if (got != ZELPTN_SUCCESS) {
          ZEL_TRACE_CHECK("ZELPTN_SUCCESS == ZELPTN_GetParameter", got);
          return kGrayAdjustmentError;
        }
        const int init = ptn.Init(balance, &density, gradation, &handle);
        if (init != ZELPTN_SUCCESS) {
          ZEL_TRACE_CHECK("ZELPTN_SUCCESS == ZELPTN_Init", init);
          // Keeps the closing call at the end from receiving a handle that was never set up.
          handle = nullptr;
          return kGrayAdjustmentError;
        }
        if (!PixelsPresent()) {
          const int nErrCode = LoadImageData();
          if (nErrCode != ZELERROR_NO_ERROR) {
            ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", nErrCode);
            return nErrCode;
          }
        }
        const ImagePageFields f = Fields();
        const unsigned char* pixels;
        std::size_t bytes;
        {
          std::lock_guard<std::mutex> hold(ItemLock());
          pixels = image_pointer_;
          bytes = pixel_bytes_;
        }
        // The library corrects three bytes per pixel of the whole image.
        if (f.color_depth != 24 ||
            CImageFitting::CheckImageLayout(f, bytes, "CImageData::AdjustGray") != 0 ||
            std::int64_t{f.image.nWidth} * f.image.nHeight > INT32_MAX) {
          ZEL_TRACE_MSG("CImageData::AdjustGray", "Page image refused: %dx%d, ColorDepth %d",
                        f.image.nWidth, f.image.nHeight, f.color_depth);
          return ZELERROR_UNKNOWN;
        }
        // Cannot overflow, because the check above refuses larger products: 46341 x 46341 =
        // 2,147,488,281 is already past the 32-bit limit.
        const std::int32_t count = f.image.nWidth * f.image.nHeight;
        // Widened before multiplying, since three bytes per pixel can exceed 32 bits even when the
        // pixel count does not.
        const std::size_t size = static_cast<std::size_t>(count) * 3;
        // The non-throwing form returns null, so that running out of memory gets its own error
        // code.
        corrected.reset(new (std::nothrow) std::uint8_t[size]);
        if (!corrected) {
          ZEL_TRACE_CHECK("pCorrectedImageData != NULL", ZELERROR_MEMORY);
          return ZELERROR_MEMORY;
        }
        if (ptn.DoEnhance(handle, count, pixels, corrected.get()) != ZELPTN_SUCCESS)
          return kGrayAdjustmentError;
        // The corrected pixels replace the mapped ones.
        std::lock_guard<std::recursive_mutex> hold(lock_);
        view_.reset();
        file_.reset();
        // An earlier corrected buffer is freed only here, after the library has finished reading
        // from it.
        corrected_ = std::move(corrected);
        SetPixels(corrected_.get(), size);
        return ZELERROR_NO_ERROR;
      },
      ZELERROR_UNKNOWN);
  if (handle) ptn.Exit(handle);
  return rc;
}

int CImageData::SetInfoFileName(const std::u16string& name) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  info_file_name_ = name;
  return ZELERROR_NO_ERROR;
}

std::u16string CImageData::GetInfoFileName() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return info_file_name_;
}

bool CImageData::IsCancelRequested() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return cancel_requested_;
}

int CImageData::SetCancelRequested(bool value) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  cancel_requested_ = value;
  return ZELERROR_NO_ERROR;
}

int CImageData::AddPrintedCopy() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  ++printed_copies_;
  return ZELERROR_NO_ERROR;
}

int CImageData::GetPrintedCopies() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return printed_copies_;
}

int CImageData::ResetPrintedCopies() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  printed_copies_ = 0;
  return ZELERROR_NO_ERROR;
}

// Nothing in this class clears the mark again; not even unloading the pixels does.
int CImageData::SetNoPrintPage() {
  ZEL_TRACE_IN("CImageData::SetNoPrintPage");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  no_print_ = true;
  return ZELERROR_NO_ERROR;
}

bool CImageData::IsNoPrintPage() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return no_print_;
}
