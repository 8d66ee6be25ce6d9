/*
 * Turns a page's pixels into the image that is printed: ConvertImage checks the page record
 * against the pixel buffer, then clips, turns and scales through the image scaler. Pages that need
 * no conversion are only checked. Otherwise PrepareScaling or PrepareBorderlessScaling works out
 * the scaler's destination size and output window, StartScaler sets these up, and RunScaling
 * allocates the result and pulls the lines into it. The steps share converted_band_,
 * converted_clip_ and the window size, so they have to run in that order. Failures inside the
 * steps travel as ZelError.
 */
#include "printhub/imaging/image_fitting.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <limits>
#include <new>

#include "common/trace.h"

namespace {

constexpr const char* kConvertImage = "CImageData::ConvertImage";
constexpr int kResizeMethod = kResizeReduceBicubic;
constexpr int kRgbDepth = 24;
// REFUSE_PAGE throws this value too, so the result code alone does not tell a refused page from a
// failed scaler call; the trace line does.
constexpr int kUnknownScalerFailure = -1999;

// A scaler call that fails ends the conversion with -1999.
#define RESIZE_CHECK(expr)                                             \
  do {                                                                 \
    const int nRetResize = (expr);                                     \
    if (nRetResize != EXCOM_ERR_SUCCESS) {                             \
      ZEL_TRACE_CHECK("nRetResize == EXCOM_ERR_SUCCESS", nRetResize);  \
      throw ::zel::ZelError{kUnknownScalerFailure};                    \
    }                                                                  \
  } while (0)

// A page whose numbers do not fit its pixels or buffers is refused before a
// pixel is touched.
#define REFUSE_PAGE(...)                                  \
  do {                                                    \
    ZEL_TRACE_MSG(kConvertImage, __VA_ARGS__);            \
    throw ::zel::ZelError{kUnknownScalerFailure};         \
  } while (0)

std::int64_t Width(const ImageRect& r) { return std::int64_t{r.nRight} - r.nLeft; }
std::int64_t Height(const ImageRect& r) { return std::int64_t{r.nBottom} - r.nTop; }

bool FitsInt32(std::int64_t v) { return v >= 0 && v <= std::numeric_limits<std::int32_t>::max(); }

// Rectangles come from a client's file: sums are formed wide and held at the
// ends of the 32-bit range, where the size checks refuse them.
std::int32_t Saturate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Destroys the scaler context on every way out.
struct ContextHolder {
  ResizeContext* ctx = nullptr;
  // ResizeDestroy accepts null, so this also holds when ResizeCreate fails and ctx was never
  // filled.
  ~ContextHolder() { ResizeDestroy(ctx); }
};

}  // namespace

CImageFitting::CImageFitting() = default;
CImageFitting::~CImageFitting() = default;

void CImageFitting::Release() {
  converted_.reset();
  converted_bytes_ = 0;
}

bool CImageFitting::IsSet(const ImageRect& r) {
  return r.nLeft != 0 || r.nTop != 0 || r.nRight != 0 || r.nBottom != 0;
}

// The left and top edges are moved but not cut. Band 100,50,500,450 with clip 20,10,600,200 gives
// 120,60,500,250: the right edge would be 700 and stops at the band's 500.
ImageRect CImageFitting::PlaceClipRect(const ImageRect& band, const ImageRect& clip) {
  if (!IsSet(clip)) return band;
  const std::int64_t l = band.nLeft, t = band.nTop;
  return ImageRect{Saturate(l + clip.nLeft), Saturate(t + clip.nTop),
                   Saturate(std::min<std::int64_t>(band.nRight, l + clip.nRight)),
                   Saturate(std::min<std::int64_t>(band.nBottom, t + clip.nBottom))};
}

ImageRect CImageFitting::RotateRect(const ImageRect& r, int p, int q, int angle, ImageSize frame) {
  const std::int64_t w = frame.nWidth, h = frame.nHeight;
  ImageRect out = r;
  switch (angle) {
    case 90:
      // In a 100x200 frame, 10,20,30,60 becomes 140,10,180,30: the old bottom edge gives the new
      // left, so width and height change places. The same rectangle at 270 gives 20,70,60,90.
      out = ImageRect{Saturate(h - r.nBottom), r.nLeft, Saturate(h - r.nTop), r.nRight};
      break;
    case 180:
      out = ImageRect{Saturate(w - r.nRight), Saturate(h - r.nBottom), Saturate(w - r.nLeft),
                      Saturate(h - r.nTop)};
      break;
    case 270:
      out = ImageRect{r.nTop, Saturate(w - r.nRight), r.nBottom, Saturate(w - r.nLeft)};
      break;
    default:
      break;
  }
  // Equal p and q skip the scaling, and p = 0 skips it as well, which avoids the division. The
  // result is truncated towards 0: 100 with p = 360 and q = 600 gives 166.
  if (p != q && p != 0) {
    auto scale = [&](std::int32_t v) { return Saturate(static_cast<std::int64_t>(static_cast<double>(v) * q / p)); };
    out = ImageRect{scale(out.nLeft), scale(out.nTop), scale(out.nRight), scale(out.nBottom)};
  }
  return out;
}

double CImageFitting::GetRotationDegrees(int angle) {
  return (angle == 90 || angle == 180 || angle == 270) ? static_cast<double>(angle) : 0.0;
}

int CImageFitting::CheckImageLayout(const ImagePageFields& page, std::size_t image_bytes,
                                    const char* method) {
  const std::int64_t w = page.image.nWidth, h = page.image.nHeight, depth = page.color_depth;
  // Whole bytes per pixel are required because the row size is formed from depth / 8. For example,
  // 1000x500 pixels of 24 bits need 500 rows of 3000 bytes, 1500000 in all.
  if (w <= 0 || h <= 0 || depth <= 0 || depth % 8 != 0) {
    ZEL_TRACE_MSG(method, "Page image refused: ImageSizeW=%" PRId64 ", ImageSizeH=%" PRId64
                  ", ColorDepth=%" PRId64, w, h, depth);
    return kUnknownScalerFailure;
  }
  // At most 2^31 - 1 pixels a row and rows, so the product cannot overflow.
  const std::int64_t row = w * (depth / 8);
  if (!FitsInt32(row) || static_cast<std::uint64_t>(row) * static_cast<std::uint64_t>(h) > image_bytes) {
    ZEL_TRACE_MSG(method, "Page image refused: %" PRId64 " rows of %" PRId64
                  " bytes do not fit the %zu bytes of the image file", h, row, image_bytes);
    return kUnknownScalerFailure;
  }
  return 0;
}

// A page printed from its pixels as they are: the band has to lie within the
// image the record describes.
int CImageFitting::CheckUnconverted(std::size_t image_bytes) const {
  const int rc = CheckImageLayout(*page_, image_bytes, kConvertImage);
  if (rc != 0) return rc;
  const ImageRect& b = page_->band;
  // The comparison is by size; the band's position plays no part.
  if (Width(b) <= 0 || Height(b) <= 0 || Width(b) > page_->image.nWidth ||
      Height(b) > page_->image.nHeight) {
    ZEL_TRACE_MSG(kConvertImage, "Page image refused: band %d,%d,%d,%d outside the image of %dx%d",
                  b.nLeft, b.nTop, b.nRight, b.nBottom, page_->image.nWidth, page_->image.nHeight);
    return kUnknownScalerFailure;
  }
  return 0;
}

int CImageFitting::ConvertImage(const ImagePageFields& page, const std::uint8_t* image,
                                std::size_t image_bytes, ImageSize paper, ImageRect extension) {
  return zel::ZelGuard(
      [&]() -> int {
        page_ = &page;
        image_ = image;
        if (!image) {
          ZEL_TRACE_MSG(kConvertImage, "m_pstPageInfo=%d, m_pImageData=%d", 1, 0);
          return -1000;
        }
        // RunScaling sets the clip only when the band does not start at 0, so a value from an
        // earlier page must be cleared here.
        converted_clip_ = ImageRect{};
        if (page.color_model == kUnconvertedColorModel) return CheckUnconverted(image_bytes);
        // A rotation of -1 (absent) does not match here, so such a page goes through the scaler,
        // unturned.
        if (page.band.nLeft == 0 && page.resolution == kReferenceResolution && page.rotation == 0)
          return CheckUnconverted(image_bytes);

        // The conversion reads three 8-bit channels per pixel.
        if (page.color_depth != kRgbDepth)
          REFUSE_PAGE("Page image refused: ColorDepth=%d cannot be converted", page.color_depth);
        const int layout = CheckImageLayout(page, image_bytes, kConvertImage);
        if (layout != 0) return layout;
        // The sizes are later narrowed to 32 bits for the scaler's destination. Edges of
        // -2000000000 and 2000000000 each fit, but their width of 4000000000 does not.
        if (Width(page.band) <= 0 || Height(page.band) <= 0 || !FitsInt32(Width(page.band)) ||
            !FitsInt32(Height(page.band)))
          REFUSE_PAGE("Page image refused: band %d,%d,%d,%d", page.band.nLeft, page.band.nTop,
                      page.band.nRight, page.band.nBottom);

        ContextHolder holder;
        RESIZE_CHECK(ResizeCreate(&holder.ctx));
        const int pixel_size = page.color_depth / 8;
        // The stride product cannot overflow: CheckImageLayout has already held the row to 32
        // bits.
        const ResizeSize source{page.image.nWidth, page.image.nHeight,
                                pixel_size * page.image.nWidth};
        const ImageRect r = PlaceClipRect(page.band, page.clip);
        if (!page.borderless) {
          // The band is turned within the paper, while PrepareScaling turns the clip within the
          // band, since the scaler knows nothing of the paper.
          converted_band_ = RotateRect(r, 360, 360, page.rotation, paper);
          PrepareScaling(holder.ctx, source, pixel_size);
        } else {
          // The extension's four values are amounts added to the paper's sides, not a rectangle's
          // edges: paper 2000x3000 with 10,20,10,20 gives 2020x3040.
          const std::int64_t tw = std::int64_t{paper.nWidth} + extension.nLeft + extension.nRight;
          const std::int64_t th = std::int64_t{paper.nHeight} + extension.nTop + extension.nBottom;
          if (tw <= 0 || th <= 0 || !FitsInt32(tw) || !FitsInt32(th))
            REFUSE_PAGE("Page image refused: borderless target %" PRId64 "x%" PRId64, tw, th);
          const ImageSize target{static_cast<std::int32_t>(tw), static_cast<std::int32_t>(th)};
          // This is a starting value; PrepareBorderlessScaling replaces it when its fitting type 0
          // case is reached.
          converted_band_ =
              RotateRect(ImageRect{0, 0, target.nWidth, target.nHeight}, 360, 360, page.rotation, target);
          PrepareBorderlessScaling(holder.ctx, source, pixel_size, target, r);
        }
        return 0;
      },
      -1003);
}

// The destination is given unturned. For a quarter turn ResizeSetRotation restarts the scaler with
// swapped sizes and resets its window, so the region has to be set afterwards and in turned
// coordinates.
void CImageFitting::StartScaler(ResizeContext* ctx, const ResizeSize& source, ImageSize destination,
                                int pixel_size, const ImageRect& window) {
  const ResizeSize dst{destination.nWidth, destination.nHeight,
                       Saturate(std::int64_t{pixel_size} * destination.nWidth)};
  RESIZE_CHECK(ResizeStart(&source, &dst, kResizeFormatRgb8, kResizeMethod, ctx));
  const double degrees = GetRotationDegrees(page_->rotation);
  RESIZE_CHECK(ResizeSetRotation(image_, degrees, ctx));
  // Without a window the scaler delivers its whole destination, whose sides change places on a
  // quarter turn.
  const bool turned = degrees == 90.0 || degrees == 270.0;
  window_width_ = turned ? destination.nHeight : destination.nWidth;
  window_height_ = turned ? destination.nWidth : destination.nHeight;
  if (IsSet(window)) {
    const std::int64_t w = Width(window), h = Height(window);
    if (!FitsInt32(w) || !FitsInt32(h))
      REFUSE_PAGE("Page image refused: window %d,%d,%d,%d", window.nLeft, window.nTop, window.nRight,
                  window.nBottom);
    const ResizeRect region{window.nLeft, window.nTop, static_cast<std::int32_t>(w),
                            static_cast<std::int32_t>(h)};
    RESIZE_CHECK(ResizeSetRegion(&region, ctx));
    window_width_ = region.width;
    window_height_ = region.height;
  }
}

void CImageFitting::PrepareScaling(ResizeContext* ctx, const ResizeSize& source, int pixel_size) {
  const ImageRect& band = page_->band;
  const ImageSize size{static_cast<std::int32_t>(Width(band)), static_cast<std::int32_t>(Height(band))};
  // The clip lies in the band, so it turns inside the band's frame (the
  // scaler's destination).
  ImageRect window{};
  // With a 400x300 band, clip 10,20,110,70 and 90 degrees the window is 230,10,280,110, which is
  // 50x100 pixels.
  if (IsSet(page_->clip)) window = RotateRect(page_->clip, 360, 360, page_->rotation, size);
  StartScaler(ctx, source, size, pixel_size, window);
  RunScaling(ctx, pixel_size);
}

void CImageFitting::PrepareBorderlessScaling(ResizeContext* ctx, const ResizeSize& source,
                                             int pixel_size, ImageSize target, const ImageRect& r) {
  const std::int64_t rw = Width(r), rh = Height(r);
  ImageSize s{static_cast<std::int32_t>(Width(page_->band)), static_cast<std::int32_t>(Height(page_->band))};
  std::int32_t nx = 0, ny = 0;
  const std::int64_t tw = target.nWidth, th = target.nHeight;
  auto centred = [](ImageSize outer, ImageSize inner) {
    const std::int32_t x = (outer.nWidth - inner.nWidth) / 2;
    const std::int32_t y = (outer.nHeight - inner.nHeight) / 2;
    return ImageRect{x, y, x + inner.nWidth, y + inner.nHeight};
  };
  // The window in the unturned destination, by the fitting type. A clip
  // that is not set stands for the whole band.
  const ImageRect whole{0, 0, s.nWidth, s.nHeight};
  const ImageRect clip_or_whole = IsSet(page_->clip) ? page_->clip : whole;
  ImageRect w{};
  const bool smaller = tw < rw && th < rh;
  if (tw == rw && th == rh) {
    w = page_->clip;
  } else if (smaller && page_->fitting_type != 2) {
    // Fitting types other than 0 and 2 take the centred target window too.
    w = centred(ImageSize{static_cast<std::int32_t>(rw), static_cast<std::int32_t>(rh)}, target);
  } else if (page_->fitting_type == 0) {
    w = clip_or_whole;
    converted_band_ = RotateRect(r, 360, 360, page_->rotation, target);
    // A turned rectangle can start left of or above the target. The band is cut at 0 and the cut
    // is kept in nx or ny, so that the window skips those pixels: a left edge of -50 becomes 0 and
    // the window starts at 50 or later.
    if (converted_band_.nLeft < 0) {
      nx = -converted_band_.nLeft;
      converted_band_.nLeft = 0;
    }
    if (converted_band_.nTop < 0) {
      ny = -converted_band_.nTop;
      converted_band_.nTop = 0;
    }
  } else if (page_->fitting_type == 2) {
    // Fill: scale until the target is covered, then take its centre.
    if (rw <= 0 || rh <= 0)
      REFUSE_PAGE("Page image refused: empty rectangle %d,%d,%d,%d to fill", r.nLeft, r.nTop, r.nRight,
                  r.nBottom);
    std::int64_t fw, fh;
    // Comparing the cross products picks the side that has to match exactly, and truncation still
    // leaves the other side no shorter than the target's. Target 1200x800 with a 600x600 rectangle
    // gives 720000 > 480000, so the size is 1200x1200 and the centred window 0,200,1200,1000.
    if (tw * rh > th * rw) {
      fw = tw;
      fh = tw * rh / rw;
    } else {
      fw = th * rw / rh;
      fh = th;
    }
    if (!FitsInt32(fw) || !FitsInt32(fh) || fw == 0 || fh == 0)
      REFUSE_PAGE("Page image refused: fill size %" PRId64 "x%" PRId64, fw, fh);
    s = ImageSize{static_cast<std::int32_t>(fw), static_cast<std::int32_t>(fh)};
    w = centred(s, target);
  } else {
    w = r;
  }
  // The frame is s because the window is measured in the scaler's destination, which the fill case
  // has changed.
  ImageRect turned = RotateRect(w, 360, 360, page_->rotation, s);
  turned.nLeft = std::max(turned.nLeft, nx);
  turned.nTop = std::max(turned.nTop, ny);
  // IsSet would not do here: an unset clip turned by 90 degrees becomes h,0,h,0, which is not all
  // 0 but has no width. Such a window stands for the whole destination.
  const bool region = Width(turned) != 0 && Height(turned) != 0;
  StartScaler(ctx, source, s, pixel_size, region ? turned : ImageRect{});
  RunScaling(ctx, pixel_size);
}

void CImageFitting::RunScaling(ResizeContext* ctx, int pixel_size) {
  ImageRect& cb = converted_band_;
  ImageRect& cc = converted_clip_;
  // The buffer's lines start at 0, so the left margin moves into the clip. Band 230,10,280,110
  // becomes 0,10,280,110 with clip 230,0,280,100: 280 pixels a line, of which the scaler fills the
  // last 50.
  if (cb.nLeft != 0) {
    cc = ImageRect{cb.nLeft, 0, cb.nRight, Saturate(std::int64_t{cb.nBottom} - cb.nTop)};
    cb.nLeft = 0;
  }
  // The window may have more lines than the band, and the surplus is not fetched, but with fewer
  // ResizeGetLine would fail midway.
  const std::int64_t width = Width(cb), lines = Height(cb);
  // Every scaled line has to land inside its buffer line.
  if (width <= 0 || lines <= 0 || !FitsInt32(width) || !FitsInt32(lines) || cc.nLeft < 0 ||
      std::int64_t{cc.nLeft} + window_width_ > width || window_height_ < lines)
    REFUSE_PAGE("Page image refused: %dx%d scaled lines at %d do not fit the converted band "
                "%d,%d,%d,%d", window_width_, window_height_, cc.nLeft, cb.nLeft, cb.nTop, cb.nRight,
                cb.nBottom);
  const std::size_t line_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(pixel_size);
  const std::size_t count = static_cast<std::size_t>(lines);
  if (line_bytes > std::numeric_limits<std::size_t>::max() / count) throw zel::ZelError{-1003};
  // The old image goes first, so the two do not take up memory together; after a failed allocation
  // none is left.
  Release();
  converted_.reset(new (std::nothrow) std::uint8_t[line_bytes * count]);
  if (!converted_) {
    ZEL_TRACE_CHECK("m_pConvertImageData != NULL", -1003);
    throw zel::ZelError{-1003};
  }
  converted_bytes_ = line_bytes * count;
  // White where the scaled lines do not reach.
  if ((IsSet(cc) && (cc.nLeft != cb.nLeft || cc.nRight != cb.nRight)) ||
      std::int64_t{cc.nLeft} + window_width_ < width)
    std::memset(converted_.get(), 255, converted_bytes_);
  const std::size_t offset = static_cast<std::size_t>(cc.nLeft) * static_cast<std::size_t>(pixel_size);
  for (std::size_t i = 0; i < count; ++i) RESIZE_CHECK(ResizeGetLine(converted_.get() + i * line_bytes + offset, ctx));
}
