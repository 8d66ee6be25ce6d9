#pragma once
// The BMP image of the scanner libraries (8-bit grey with a palette, or
// 24-bit), built in memory or mapped straight from a file, and the image
// primitives the chart analysis is made of. Every primitive that makes a
// picture returns a new object owned by the caller and leaves its source
// unchanged. ShadeMapper's older form (scancorrect/shademapper/bmp_file.h)
// stands on this class.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "scancorrect/common/mmf.h"

namespace scancorrect {

inline constexpr int kBmpOk = 0;
inline constexpr int kBmpInvalid = 203;
inline constexpr int kBmpNoMemory = 12;
inline constexpr int kBmpWriteFailed = 4;

// Results of the line-centre searches.
inline constexpr int kLineFound = 0;
inline constexpr int kLineBadArgument = 1;
inline constexpr int kLineNoAverage = 2;
inline constexpr int kLineNoDarkPixel = 3;
inline constexpr int kLineTooWide = 4;

// Interpolation modes of rotation and resizing.
inline constexpr std::uint32_t kInterpBilinear = 0;
inline constexpr std::uint32_t kInterpBilinearToo = 1;
inline constexpr std::uint32_t kInterpNearest = 2;
inline constexpr std::uint32_t kInterpTable = 3;

inline constexpr std::size_t kBmpFileHeaderSize = 14;
inline constexpr std::size_t kBmpHeadersSize = 54;
inline constexpr std::uint32_t kBmpSavePiece = 16777216;

class CBmpFile : public CMMF {
 public:
  CBmpFile() = default;
  virtual ~CBmpFile();
  CBmpFile(const CBmpFile&) = delete;
  CBmpFile& operator=(const CBmpFile&) = delete;

  // colour 0: 8-bit grey with a 256-entry ramp; 1: 24-bit. 0, 203 or 12.
  int Create(std::uint32_t width, std::uint32_t height, std::uint32_t colour);
  // folder and name joined as they stand; mapped read/write. 0, 203 or 12.
  int Open(const char* folder, const char* name);
  // overwrite 0 refuses an existing file. 0, 203 or 4.
  int Save(const char* path, int overwrite);
  // 0, or 203 when there is no image.
  int Close();

  std::uint32_t GetWidth() const;
  std::int32_t GetHeight() const;
  std::uint32_t GetBytesPerPixel() const;
  std::uint32_t GetLineBytes() const;
  std::uint8_t* GetPixelHead() const { return pixels_; }
  int IsColor() const;
  // y counts from the top row; no range check.
  std::uint8_t* GetPixelAddress(std::uint32_t x, std::uint32_t y) const;

  // The first y in [yFrom, yTo) with the smallest value, when that value is
  // below threshold; else -1.
  std::int32_t FindDarkestInColumn(std::uint32_t x, std::uint32_t yFrom, std::uint32_t yTo,
                                   std::uint32_t threshold) const;
  // axis 0 walks column index, any other axis row index; fromStart 0 walks
  // from the far end. The first coordinate below threshold, or -1.
  std::int32_t FindEdge(std::uint32_t index, std::uint32_t axis, std::uint32_t fromStart,
                        std::uint32_t threshold) const;

  // The inclusive rectangle [x0, x1] x [y0, y1], same bit depth; or null.
  CBmpFile* CreateTrimImage(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) const;

  // w x 1: the column sums of the band over h rows, truncated.
  CBmpFile* CreateHorzAverageImage(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) const;
  // 1 x h: the row sums of the band over w columns, truncated.
  CBmpFile* CreateVertAverageImage(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) const;

  // Centre row of a dark horizontal line in the band; kLine* codes.
  int GetHorzLineCenter(std::uint32_t* result, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                        std::uint32_t threshold, std::uint32_t maxWidth) const;
  // Centre column of a dark vertical line in the band; kLine* codes.
  int GetVertLineCenter(std::uint32_t* result, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                        std::uint32_t threshold, std::uint32_t maxWidth) const;

  static double GetLineAngle(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2, std::uint32_t y2);

  // Rotation by angle (radians) of an 8-bit picture: mode 0 or 1 bilinear,
  // 2 nearest, 3 table. Sources outside the picture give 255.
  CBmpFile* CreateRotateImage(double angle, std::uint32_t mode);

  // Resizing of an 8-bit picture: mode 0 or 1 bilinear, 2 nearest.
  CBmpFile* CreateScaleImage(std::uint32_t newWidth, std::uint32_t newHeight, std::uint32_t mode) const;

 protected:
  // An empty picture of this object's own form: the pictures made from an
  // image are of the image's form.
  virtual CBmpFile* NewImage() const;
  // An 8-bit picture of the rows in reverse order, each mirrored too when
  // mirror is set (the first byte of a colour pixel); or null.
  CBmpFile* Turned(bool mirror) const;

 private:
  // A new 8-bit picture of this form, or null when it cannot be had.
  CBmpFile* NewGrey(std::uint32_t width, std::uint32_t height) const;
  int CreateImage(std::uint32_t width, std::uint32_t height, std::uint32_t colour);
  int OpenImage(const char* folder, const char* name);
  int SaveImage(const char* path, int overwrite);
  int CloseImage();
  bool IsGrey() const { return pixels_ != nullptr && GetBytesPerPixel() == 1; }
  const std::uint8_t* Row(std::uint32_t y) const;
  CBmpFile* RotateBilinear(double angle, std::uint32_t outW, std::uint32_t outH) const;
  CBmpFile* RotateNearest(double angle, std::uint32_t outW, std::uint32_t outH) const;
  CBmpFile* RotateTable(double angle, std::uint32_t outW, std::uint32_t outH) const;

  std::uint8_t* file_header_ = nullptr;
  std::uint8_t* info_header_ = nullptr;
  std::uint8_t* palette_ = nullptr;
  std::uint32_t palette_entries_ = 0;
  std::uint8_t* pixels_ = nullptr;
  // Length of the block (mapped file or allocation) and whether it is mapped.
  std::size_t block_size_ = 0;
  bool mapped_ = false;
};

}  // namespace scancorrect
