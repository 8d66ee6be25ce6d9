#pragma once
// Chart pictures as plain RGB pixels, and the operations the charts are
// built with.
#include <cstdint>
#include <string>
#include <vector>

namespace ZELGray {

// Width × height pixels of red, green, blue, rows from the top without gaps.
struct RgbImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t count = 0;  // width × height
  std::vector<std::uint8_t> pixels;

  // The pixel's three bytes; black (and a console note) outside the image.
  void GetData(int x, int y, std::uint8_t rgb[3]) const;
  // Writes the pixel; nothing (and a console note) outside the image.
  void SetData(int x, int y, const std::uint8_t rgb[3]);
};

// width × height white pixels; false when the memory cannot be had.
bool WhiteBoard(RgbImage& image, int width, int height);
// A copy of source; false when source holds no pixels.
bool CopyImage(RgbImage& destination, const RgbImage& source);
// Exactly width × height: pixels inside the old size stay, the rest white.
bool FitImage(RgbImage& image, int width, int height);
// Copies source into destination with its top-left pixel at (x, y).
void PutImage(RgbImage& destination, const RgbImage& source, int x, int y);
// Black text in the chart font (height 30) with its top-left at (x, y);
// only the text's own pixels change.
bool StampText(RgbImage& image, const std::string& text, int x, int y);
// Turned 90 degrees counter-clockwise: old (row i, column j) goes to
// (row old width - 1 - j, column i).
RgbImage RotateCounterClockwise(const RgbImage& image);
// A white border of the given width on every side.
RgbImage AddBorder(const RgbImage& image, int border);

// The resource libraries of a file-name pattern ("GrayRes%02d.res": the
// files whose %02d stands for two digits), in sorted name order.
class CResourceLibrarySet {
 public:
  explicit CResourceLibrarySet(const std::u16string& pattern);
  bool Empty() const { return m_Libraries.empty(); }
  // The picture of that name: an RCDATA entry, looked for from the last
  // library to the first, else the file of that name; its first 18 bytes
  // are skipped and the rest decoded. False when it cannot be found or read.
  bool LoadPicture(const std::u16string& name, RgbImage& image) const;

 private:
  std::vector<void*> m_Libraries;
};

// Loads the picture of the library pattern; false when it cannot be had.
bool LoadPicture(const std::u16string& pattern, RgbImage& image, const std::u16string& name);

}  // namespace ZELGray
