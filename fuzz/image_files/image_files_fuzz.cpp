// Image files as the resource files name them (BMP, ICO, PNG) and packed
// DIBs as callers hand them: an accepted picture never claims more pixels
// than its bytes hold, and drawing it stays within the destination.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/gdi/raster.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;
constexpr std::size_t kMaxPixels = 1 << 20;

using namespace zel::ui;

void CheckImage(const RgbaImage& img) {
  FUZZ_CHECK(!img.color.empty());
  FUZZ_CHECK(img.color.width() <= kMaxSide && img.color.height() <= kMaxSide);
  FUZZ_CHECK(img.alpha.size() == static_cast<std::size_t>(img.color.width()) * img.color.height());
}

// Draws a decoded DIB into a small surface; nothing outside it changes.
void DrawPacked(const std::uint8_t* data, std::size_t size) {
  static HDC dc = [] {
    HDC d = CreateCompatibleDC(nullptr);
    SelectObject(d, CreateBitmap(8, 8, 1, 32, nullptr));
    return d;
  }();
  DibFormat f;
  if (ParseDibHeader(data, size, &f) != kDibOk) return;
  FUZZ_CHECK(f.header_bytes <= size);
  FUZZ_CHECK(f.width > 0 && f.height > 0 && f.width <= kMaxSide && f.height <= kMaxSide);
  if (f.image_bytes > size - f.header_bytes) {
    Surface s;
    FUZZ_CHECK(DecodeDib(f, data + f.header_bytes, size - f.header_bytes, &s) == kDibShortBits);
    return;
  }
  SetStretchBltMode(dc, HALFTONE);
  StretchDIBits(dc, -2, -2, 12, 12, 0, 0, f.width, f.height, data + f.header_bytes, size - f.header_bytes,
                reinterpret_cast<const BITMAPINFO*>(data), f.header_bytes, DIB_RGB_COLORS, SRCINVERT);
  // The header as a DIB section's: its memory takes the bits, is drawn on
  // and copied out.
  if (static_cast<std::size_t>(f.width) * f.height <= kMaxPixels) {
    void* bits = nullptr;
    if (HBITMAP sec = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(data), f.header_bytes,
                                       DIB_RGB_COLORS, &bits)) {
      FUZZ_CHECK(bits != nullptr);
      BITMAP info;
      FUZZ_CHECK(GetObjectW(sec, sizeof info, &info) == sizeof info);
      FUZZ_CHECK(static_cast<std::size_t>(info.bmWidthBytes) * info.bmHeight == f.image_bytes);
      std::memcpy(bits, data + f.header_bytes, f.image_bytes);
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, sec);
      PatBlt(mem, 1, 1, 3, 3, DSTINVERT);
      BitBlt(dc, -1, -1, 10, 10, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
      FUZZ_CHECK(DeleteObject(sec));
    }
  }
  if (HBRUSH b = CreateDIBPatternBrushPt(data, size, DIB_RGB_COLORS)) {
    HGDIOBJ old = SelectObject(dc, b);
    PatBlt(dc, 0, 0, 8, 8, PATCOPY);
    SelectObject(dc, old);
    FUZZ_CHECK(DeleteObject(b));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;

  Surface bmp;
  if (ReadBmp(data, size, &bmp) == kDibOk) {
    FUZZ_CHECK(!bmp.empty());
    // Every pixel came from the file: at least a bit per pixel of it.
    FUZZ_CHECK(static_cast<std::uint64_t>(bmp.width()) * bmp.height() <= 8ull * size);
  }

  RgbaImage ico;
  if (ReadIco(data, size, 16, 16, &ico, kMaxPixels) == kDibOk) CheckImage(ico);

  RgbaImage png;
  if (ReadPng(data, size, &png, kMaxPixels) == kDibOk) {
    CheckImage(png);
    // Written again, it reads back to the same pixels.
    if (png.color.width() * png.color.height() <= 4096) {
      const auto file = (zel::fuzz::Root() / "again.png").string();
      FUZZ_CHECK(WritePngFile(file, png.color, png.has_alpha ? &png.alpha : nullptr) == kDibOk);
      RgbaImage back;
      FUZZ_CHECK(ReadPngFile(file, &back) == kDibOk);
      FUZZ_CHECK(back.alpha == (png.has_alpha ? png.alpha : std::vector<std::uint8_t>(png.alpha.size(), 255)));
      for (int y = 0; y < png.color.height(); ++y)
        for (int x = 0; x < png.color.width(); ++x)
          if (back.alpha[static_cast<std::size_t>(y) * png.color.width() + x] == 255)
            FUZZ_CHECK(back.color.At(x, y) == png.color.At(x, y));
    }
  }

  DrawPacked(data, size);
  return 0;
}
