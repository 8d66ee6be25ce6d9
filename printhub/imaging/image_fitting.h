#pragma once
// Fitting of a page image to its page on the paper: the conversion steps of
// the page image data (clip, quarter-turn rotation, scaling to the band or to
// the borderless target, fitting type) through the image scaler, into the
// converted image that the page renderer sends band by band.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "printhub/imaging/image_resize.h"

// (left, top, right, bottom) in pixels, right and bottom exclusive; all four
// 0 means not set.
struct ImageRect {
  std::int32_t nLeft;
  std::int32_t nTop;
  std::int32_t nRight;
  std::int32_t nBottom;
};

struct ImageSize {
  std::int32_t nWidth;
  std::int32_t nHeight;
};

// What the conversion reads of a page: its record's fields and the page
// object's rotation angle (RotateAngle as read, -1 when absent).
struct ImagePageFields {
  ImageRect band{};
  ImageRect clip{};
  ImageSize image{};
  std::int32_t color_depth = 0;
  std::int32_t color_model = -1;
  std::int32_t resolution = 0;
  std::int32_t rotation = -1;
  std::int32_t fitting_type = 0;
  bool borderless = false;
};

inline constexpr std::int32_t kReferenceResolution = 360;
inline constexpr std::int32_t kUnconvertedColorModel = 2;

class CImageFitting {
 public:
  CImageFitting();
  ~CImageFitting();
  CImageFitting(const CImageFitting&) = delete;
  CImageFitting& operator=(const CImageFitting&) = delete;

  // Builds the converted image of the page from its pixels (image_bytes of
  // them readable at image) for the paper size (pixels) and the borderless
  // extension (left, top, right, bottom). 0 also when the page needs no
  // conversion; -1000 without pixels; -1999 for a failed scaler call or a
  // page whose sizes and rectangles do not fit its pixels or its converted
  // image; -1003 when memory runs out.
  int ConvertImage(const ImagePageFields& page, const std::uint8_t* image, std::size_t image_bytes,
                   ImageSize paper, ImageRect extension);

  bool HasConvertedImage() const { return converted_ != nullptr; }
  std::uint8_t* ConvertedImage() const { return converted_.get(); }
  std::size_t ConvertedBytes() const { return converted_bytes_; }
  ImageRect ConvertedBandRect() const { return converted_band_; }
  ImageRect ConvertedClipRect() const { return converted_clip_; }
  // Deletes the converted image.
  void Release();

  static bool IsSet(const ImageRect& r);
  // The clip rectangle (relative to the band) placed on the band and cut at
  // the band's right and bottom edges; the band when the clip is not set.
  static ImageRect PlaceClipRect(const ImageRect& band, const ImageRect& clip);
  // Turns r clockwise by 90, 180 or 270 degrees inside a frame of the size
  // given; other angles leave it. With p other than q every value is then
  // scaled by q / p.
  static ImageRect RotateRect(const ImageRect& r, int p, int q, int angle, ImageSize frame);
  // 90, 180 or 270 for those angles, else 0.
  static double GetRotationDegrees(int angle);
  // Checks, before any pixel is read, that the pixels the page's record
  // describes (ImageSizeH rows of ImageSizeW pixels of ColorDepth bits) lie
  // within image_bytes. 0 or -1999 with a trace line under `method`.
  static int CheckImageLayout(const ImagePageFields& page, std::size_t image_bytes, const char* method);

 private:
  void PrepareScaling(ResizeContext* ctx, const ResizeSize& source, int pixel_size);
  void PrepareBorderlessScaling(ResizeContext* ctx, const ResizeSize& source, int pixel_size,
                                ImageSize target, const ImageRect& r);
  void RunScaling(ResizeContext* ctx, int pixel_size);
  void StartScaler(ResizeContext* ctx, const ResizeSize& source, ImageSize destination,
                   int pixel_size, const ImageRect& window);
  int CheckUnconverted(std::size_t image_bytes) const;

  const ImagePageFields* page_ = nullptr;
  const std::uint8_t* image_ = nullptr;
  std::unique_ptr<std::uint8_t[]> converted_;
  std::size_t converted_bytes_ = 0;
  ImageRect converted_band_{};
  ImageRect converted_clip_{};
  // Pixels and lines of the scaler's output window.
  std::int32_t window_width_ = 0;
  std::int32_t window_height_ = 0;
};
