#pragma once
// Pictures written as BMP, Targa and PNG files for the image tests, memory
// DCs filled from a pixel function, and the pixel-by-pixel golden check.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "maintenance/uikit/dib.h"
#include "maintenance/uikit/mem_dc.h"
#include "platform/text.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/tests/dib_builder.h"
#include "testsupport/temp_root.h"

namespace zel::uikit::test {

using Bytes = std::vector<std::uint8_t>;
using PixelFn = std::function<std::uint32_t(int x, int y)>;  // 0xRRGGBB, top-down

inline std::u16string U16(const std::filesystem::path& p) { return ToUtf16(p.string()); }

inline void WriteBytes(const std::filesystem::path& p, const Bytes& b) {
  zel::test::WriteFile(p, std::string(b.begin(), b.end()));
}

// A 24-bit BMP, rows bottom-up.
inline Bytes Bmp24(int w, int h, const PixelFn& px) {
  const std::size_t stride = ui::test::Stride(w, 24);
  Bytes bits(stride * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = bits.data() + (h - 1 - y) * stride + 3 * x;
      const std::uint32_t c = px(x, y);
      p[0] = c & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = (c >> 16) & 0xFF;
    }
  return ui::test::BmpFile(ui::test::DibHeader(ui::test::DibSpec().Width(w).Height(h).Bits(24)), bits);
}

struct TgaSpec {
  int width = 1;
  int height = 1;
  std::uint8_t id_length = 0, map_type = 0, image_type = 2, depth = 32, descriptor = 8;
};

// Header and width x height BGRA pixels, file rows bottom row first.
inline Bytes Tga(const TgaSpec& s, const PixelFn& px, const std::function<int(int, int)>& alpha) {
  Bytes b(18, 0);
  b[0] = s.id_length;
  b[1] = s.map_type;
  b[2] = s.image_type;
  b[12] = s.width & 0xFF;
  b[13] = (s.width >> 8) & 0xFF;
  b[14] = s.height & 0xFF;
  b[15] = (s.height >> 8) & 0xFF;
  b[16] = s.depth;
  b[17] = s.descriptor;
  for (int r = 0; r < s.height; ++r)
    for (int x = 0; x < s.width; ++x) {
      const int y = s.height - 1 - r;
      const std::uint32_t c = px(x, y);
      b.push_back(c & 0xFF);
      b.push_back((c >> 8) & 0xFF);
      b.push_back((c >> 16) & 0xFF);
      b.push_back(static_cast<std::uint8_t>(alpha(x, y)));
    }
  return b;
}

// The picture of a Dib, top-down, as 0xRRGGBB.
inline std::uint32_t DibPixel(const Dib& d, int x, int y) {
  return ui::PixelFromColor(d.GetPixel(x, d.Height() - 1 - y));
}

inline ui::Surface SurfaceOf(const Dib& d) {
  ui::Surface s;
  s.Create(d.Width(), d.Height());
  for (int y = 0; y < d.Height(); ++y)
    for (int x = 0; x < d.Width(); ++x) s.Row(y)[x] = DibPixel(d, x, y);
  return s;
}

inline Dib MakeDib(int w, int h, const PixelFn& px) {
  Dib d;
  d.Create(w, h, 24);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = d.GetRow(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = px(x, y);
      row[3 * x] = c & 0xFF;
      row[3 * x + 1] = (c >> 8) & 0xFF;
      row[3 * x + 2] = (c >> 16) & 0xFF;
    }
  }
  return d;
}

// A colour memory DC of the size holding the picture.
inline ui::Surface& PixelsOf(CMemDC& dc) { return dc.ColorBitmap()->surface; }
inline void Fill(CMemDC& dc, const PixelFn& px) {
  ui::Surface& s = PixelsOf(dc);
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) s.Row(y)[x] = px(x, y);
}

// Every pixel against the arithmetic, then against the golden PNG
// (ZEL_UPDATE_GOLDEN=1 writes it anew).
inline void ExpectPicture(const ui::Surface& actual, const PixelFn& expected, const std::string& golden_name) {
  SCOPED_TRACE(golden_name);
  long wrong = 0;
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x)
      if (actual.At(x, y) != expected(x, y) && ++wrong <= 4)
        ADD_FAILURE() << std::hex << "pixel " << std::dec << x << "," << y << std::hex << " is " << actual.At(x, y)
                      << ", expected " << expected(x, y);
  EXPECT_EQ(wrong, 0);
  const std::filesystem::path dir = zel::test::SourceDir() / UIKIT_GOLDEN_DIR;
  const std::string golden = (dir / (golden_name + ".png")).string();
  const char* update = std::getenv("ZEL_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_EQ(ui::DumpPng(actual, golden), ui::kDibOk);
  }
  const auto diffs = std::filesystem::temp_directory_path() / "zel_uikit_golden_diffs";
  std::filesystem::create_directories(diffs);
  const std::string diff = (diffs / (golden_name + ".diff.png")).string();
  const ui::GoldenResult g = ui::CompareWithGolden(actual, golden, diff);
  EXPECT_TRUE(g.Matches()) << golden << ": readable " << g.readable << ", same size " << g.same_size << ", "
                           << g.differing << " pixels differ; difference image " << diff;
}

// A scratch folder without dots in its path.
class ImageFolder {
 public:
  ImageFolder() {
    char name[] = "/tmp/zeluikitXXXXXX";
    const char* made = ::mkdtemp(name);
    if (made != nullptr) dir_ = made;
  }
  ~ImageFolder() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  ImageFolder(const ImageFolder&) = delete;
  ImageFolder& operator=(const ImageFolder&) = delete;
  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path Write(const std::string& name, const Bytes& b) const {
    const auto p = dir_ / name;
    std::filesystem::create_directories(p.parent_path());
    WriteBytes(p, b);
    return p;
  }

 private:
  std::filesystem::path dir_;
};

// Pictures of the tests.
inline std::uint32_t Picture(int x, int y) {
  return (static_cast<std::uint32_t>(x * 37 + 20) & 0xFF) << 16 | (static_cast<std::uint32_t>(y * 45 + 10) & 0xFF) << 8 |
         static_cast<std::uint32_t>((x * 11 + y * 23) & 0xFF);
}
inline std::uint32_t Reference(int x, int y) {
  return 0x300000u | (static_cast<std::uint32_t>(x * 9) & 0xFF) << 8 | static_cast<std::uint32_t>(200 - y * 7);
}

}  // namespace zel::uikit::test
