// Small golden images whose every pixel is also checked by hand arithmetic:
// the drawing sequences of the toolkit, the driver's pages and the gauges,
// run on the layer. ZEL_UPDATE_GOLDEN=1 writes the golden files anew (only
// after the arithmetic check passed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/tests/canvas.h"
#include "platform/ui/tests/dib_builder.h"
#include "testsupport/temp_root.h"

#ifndef ZEL_UI_GOLDEN_DIR
#define ZEL_UI_GOLDEN_DIR "."
#endif

namespace zel::ui {
namespace {

using test::Bytes;
using test::DibSpec;

using test::Canvas;

struct Result {
  Surface picture;
  std::function<std::uint32_t(int, int)> expected;
};

Surface Take(Canvas& c) {
  Surface out;
  out.Create(c.s().width(), c.s().height());
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) out.Set(x, y, c.s().At(x, y));
  return out;
}

constexpr std::uint32_t kKey = 0xFF00FF;  // transparent key (magenta)

// Transparent blit with a key colour by four DCs: mask, inverse mask, work
// and the source itself.
Result MaskedBitmap() {
  Canvas src(4, 2, 0);
  src.Set({kKey, 0x112233, kKey, 0x00FF00, 0x445566, kKey, 0xFFFFFF, kKey});
  Canvas dst(4, 2, 0x808080);
  dst.Set({0x808080, 0x808080, 0x101010, 0x101010, 0x808080, 0x808080, 0x101010, 0x101010});
  Canvas mask(4, 2, 0, true), inverse(4, 2, 0, true), work(4, 2, 0);
  const COLORREF old_bk = SetBkColor(src.dc, ColorFromPixel(kKey));
  BitBlt(mask.dc, 0, 0, 4, 2, src.dc, 0, 0, SRCCOPY);
  SetBkColor(src.dc, old_bk);
  BitBlt(inverse.dc, 0, 0, 4, 2, mask.dc, 0, 0, NOTSRCCOPY);
  BitBlt(work.dc, 0, 0, 4, 2, dst.dc, 0, 0, SRCCOPY);
  BitBlt(work.dc, 0, 0, 4, 2, mask.dc, 0, 0, SRCAND);
  BitBlt(src.dc, 0, 0, 4, 2, inverse.dc, 0, 0, SRCAND);
  BitBlt(work.dc, 0, 0, 4, 2, src.dc, 0, 0, SRCPAINT);
  BitBlt(dst.dc, 0, 0, 4, 2, work.dc, 0, 0, SRCCOPY);
  const std::uint32_t s[8] = {kKey, 0x112233, kKey, 0x00FF00, 0x445566, kKey, 0xFFFFFF, kKey};
  const std::uint32_t d[8] = {0x808080, 0x808080, 0x101010, 0x101010, 0x808080, 0x808080, 0x101010, 0x101010};
  return {Take(dst), [s, d](int x, int y) { return s[y * 4 + x] == kKey ? d[y * 4 + x] : s[y * 4 + x]; }};
}

// A status icon put on the gauge background: the mask by (not source) or
// destination, then the icon by source and destination.
Result GaugeIcon() {
  const std::uint32_t back = PixelFromColor(0x808000);  // COLORREF 0x808000
  Canvas dst(3, 3, back);
  Canvas mask(3, 3, 0xFFFFFF);  // black where the icon is
  mask.Set({0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0, 0xFFFFFF, 0, 0xFFFFFF});
  Canvas icon(3, 3, 0xFFFFFF);  // the icon's colours, white around it
  icon.Set({0xFFFFFF, 0xFF0000, 0xFFFFFF, 0xFF0000, 0xFFFF00, 0xFF0000, 0xFFFFFF, 0xFF0000, 0xFFFFFF});
  BitBlt(dst.dc, 0, 0, 3, 3, mask.dc, 0, 0, MERGEPAINT);
  BitBlt(dst.dc, 0, 0, 3, 3, icon.dc, 0, 0, SRCAND);
  const std::uint32_t m[9] = {1, 0, 1, 0, 0, 0, 1, 0, 1};  // 1: outside the icon
  const std::uint32_t ic[9] = {0xFFFFFF, 0xFF0000, 0xFFFFFF, 0xFF0000, 0xFFFF00, 0xFF0000, 0xFFFFFF, 0xFF0000, 0xFFFFFF};
  return {Take(dst), [=](int x, int y) {
            const int i = y * 3 + x;
            // (~mask | dest) & icon: outside ~white = 0 | back, & white = back;
            // inside ~black = white, & icon = icon.
            return m[i] ? (back & 0xFFFFFF) : ic[i];
          }};
}

// An image button's shape: (cache AND NOT mask) OR (buffer AND mask) by
// invert, copy, XOR, AND, XOR.
Result ShapeComposition() {
  Canvas cache(4, 1, 0), buffer(4, 1, 0), mask(4, 1, 0), out(4, 1, 0x000000);
  cache.Set({0x102030, 0x405060, 0x708090, 0xA0B0C0});
  buffer.Set({0xFF0000, 0x00FF00, 0x0000FF, 0x123456});
  mask.Set({0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000});  // white: the button shows
  BitBlt(mask.dc, 0, 0, 4, 1, nullptr, 0, 0, DSTINVERT);
  BitBlt(out.dc, 0, 0, 4, 1, cache.dc, 0, 0, SRCCOPY);
  BitBlt(out.dc, 0, 0, 4, 1, buffer.dc, 0, 0, SRCINVERT);
  BitBlt(out.dc, 0, 0, 4, 1, mask.dc, 0, 0, SRCAND);
  BitBlt(out.dc, 0, 0, 4, 1, buffer.dc, 0, 0, SRCINVERT);
  const std::uint32_t c[4] = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
  const std::uint32_t b[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
  return {Take(out), [=](int x, int) { return x % 2 == 0 ? b[x] : c[x]; }};
}

// An 8 x 8 24-bit DIB pattern brush of a checkerboard, tiled over 10 x 10.
Result PatternBrush() {
  const std::uint32_t ink = 0x0096FF;
  Bytes dib = test::DibHeader(DibSpec().Width(8).Height(8).Bits(24));
  for (int r = 0; r < 8; ++r)  // bottom-up rows
    for (int x = 0; x < 8; ++x) {
      const int y = 7 - r;
      const std::uint32_t p = (x + y) % 2 == 0 ? 0xFFFFFF : ink;
      dib.push_back(p & 0xFF);
      dib.push_back((p >> 8) & 0xFF);
      dib.push_back((p >> 16) & 0xFF);
    }
  HBRUSH brush = CreateDIBPatternBrushPt(dib.data(), dib.size(), DIB_RGB_COLORS);
  Canvas c(10, 10, 0);
  RECT r{0, 0, 10, 10};
  FillRect(c.dc, &r, brush);
  DeleteObject(brush);
  return {Take(c), [=](int x, int y) { return (x % 8 + y % 8) % 2 == 0 ? 0xFFFFFFu : ink; }};
}

// A dotted black pen along the bottom row, gaps in the white background.
Result DottedLine() {
  Canvas c(7, 2, 0x00FF00);
  HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(c.dc, pen);
  SetBkColor(c.dc, RGB(255, 255, 255));
  MoveToEx(c.dc, 0, 1, nullptr);
  LineTo(c.dc, 7, 1);
  SelectObject(c.dc, old);
  DeleteObject(pen);
  return {Take(c), [](int x, int y) -> std::uint32_t { return y == 0 ? 0x00FF00 : (x % 2 == 0 ? 0 : 0xFFFFFF); }};
}

// A sheet: a polygon filled with the grey stock brush, outlined in black.
Result PolygonShape() {
  Canvas c(6, 5, 0xFFFFFF);
  SelectObject(c.dc, GetStockObject(GRAY_BRUSH));
  const POINT pts[] = {{0, 0}, {5, 0}, {5, 4}, {0, 4}};
  Polygon(c.dc, pts, 4);
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
  return {Take(c), [](int x, int y) -> std::uint32_t {
            if (x > 5 || y > 4) return 0xFFFFFF;
            if (x == 0 || x == 5 || y == 0 || y == 4) return 0;  // the closed outline
            return 0x808080;
          }};
}

// A page picture stretched into a polygon clip cut by a content rectangle
// (right and bottom + 1).
Result PolygonClip() {
  Canvas c(8, 8, 0xFFFFFF);
  Canvas pic(2, 2, 0);
  pic.Set({0xFF0000, 0x00FF00, 0x0000FF, 0x000000});
  const POINT sheet[] = {{0, 0}, {6, 0}, {6, 8}, {0, 8}};
  HRGN clip = CreatePolygonRgn(sheet, 4, ALTERNATE);
  HRGN content = CreateRectRgn(2, 2, 7 + 1, 5 + 1);
  CombineRgn(clip, clip, content, RGN_AND);
  SelectClipRgn(c.dc, clip);
  SetStretchBltMode(c.dc, COLORONCOLOR);
  StretchBlt(c.dc, 0, 0, 8, 8, pic.dc, 0, 0, 2, 2, SRCCOPY);
  SelectClipRgn(c.dc, nullptr);
  DeleteObject(clip);
  DeleteObject(content);
  const std::uint32_t p[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000};
  return {Take(c), [=](int x, int y) -> std::uint32_t {
            const bool in = x >= 2 && x < 6 && y >= 2 && y < 6;
            // Source pixel (2i + 1) * 2 / 16: 0 for 0..3, 1 for 4..7.
            return in ? p[(y / 4) * 2 + x / 4] : 0xFFFFFF;
          }};
}

// A picture ANDed into the page by a nearest-pixel stretch.
Result StretchAnd() {
  Canvas c(6, 3, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) c.s().Set(x, y, x < 3 ? 0xF0F0F0 : 0x0FFFF0);
  Canvas pic(3, 1, 0);
  pic.Set({0xFF00FF, 0x00FFFF, 0xFFFFFF});
  SetStretchBltMode(c.dc, COLORONCOLOR);
  StretchBlt(c.dc, 0, 0, 6, 3, pic.dc, 0, 0, 3, 1, SRCAND);
  const std::uint32_t p[3] = {0xFF00FF, 0x00FFFF, 0xFFFFFF};
  return {Take(c), [=](int x, int) {
            const std::uint32_t d = x < 3 ? 0xF0F0F0 : 0x0FFFF0;
            return d & p[(2 * x + 1) * 3 / 12];  // source (2x + 1) * 3 / (2 * 6)
          }};
}

// 1-, 4- and 8-bit DIBs with colour tables (the 1-bit one with a core
// header), each doubled in size by StretchDIBits.
Result PaletteDibs() {
  Canvas c(12, 4, 0x000000);
  SetStretchBltMode(c.dc, COLORONCOLOR);
  struct D {
    Bytes header;
    Bytes bits;
  };
  // Each 2 x 2, bottom-up: colours by position (x, y top-down).
  const D d1{test::DibHeader(DibSpec().Width(2).Height(2).Bits(1).Core().Colors({0x112233, 0xDDEEFF})),
             {0x40, 0, 0, 0, 0x80, 0, 0, 0}};  // bottom [0, 1], top [1, 0]
  const D d4{test::DibHeader(DibSpec().Width(2).Height(2).Bits(4).ClrUsed(4).Colors({0xFF0000, 0x00FF00, 0x0000FF, 0x808080})),
             {0x23, 0, 0, 0, 0x01, 0, 0, 0}};  // bottom [2, 3], top [0, 1]
  const D d8{test::DibHeader(DibSpec().Width(2).Height(2).Bits(8).ClrUsed(3).Colors({0x000000, 0x404040, 0xC0C0C0})),
             {2, 1, 0, 0, 0, 2, 0, 0}};  // bottom [2, 1], top [0, 2]
  int x0 = 0;
  for (const D* d : {&d1, &d4, &d8}) {
    StretchDIBits(c.dc, x0, 0, 4, 4, 0, 0, 2, 2, d->bits.data(), d->bits.size(),
                  reinterpret_cast<const BITMAPINFO*>(d->header.data()), d->header.size(), DIB_RGB_COLORS, SRCCOPY);
    x0 += 4;
  }
  const std::uint32_t top_down[3][2][2] = {{{0xDDEEFF, 0x112233}, {0x112233, 0xDDEEFF}},
                                           {{0xFF0000, 0x00FF00}, {0x0000FF, 0x808080}},
                                           {{0x000000, 0xC0C0C0}, {0xC0C0C0, 0x404040}}};
  return {Take(c), [=](int x, int y) { return top_down[x / 4][y / 2][(x % 4) / 2]; }};
}

// A 32-bit bitmap read back as 1 and 8 bits (the fixed tables), then drawn
// again from those DIBs.
Result ThumbnailBits() {
  Canvas src(4, 1, 0);
  src.Set({0x336699, 0x808080, 0xFA0A0A, 0x7F7F7F});
  Canvas c(4, 2, 0);
  for (int bits : {1, 8}) {
    std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biBitCount = static_cast<std::uint16_t>(bits);
    h->biHeight = 1;
    std::vector<std::uint8_t> out(4 * 4, 0);
    EXPECT_EQ(GetDIBits(c.dc, src.bm, 0, 1, out.data(), out.size(), reinterpret_cast<BITMAPINFO*>(info.data()),
                        info.size(), DIB_RGB_COLORS),
              1);
    StretchDIBits(c.dc, 0, bits == 1 ? 0 : 1, 4, 1, 0, 0, 4, 1, out.data(), out.size(),
                  reinterpret_cast<const BITMAPINFO*>(info.data()), info.size(), DIB_RGB_COLORS, SRCCOPY);
  }
  // 1 bit: white when the squared distance to white is smaller: 0x808080
  // and 0x7F7F7F fall on either side; 0xFA0A0A is 62700 from white and
  // 120075 from black. 8 bits: 0x336699 is cube entry 51 (1, 2, 3); the
  // greys nearest 128 and 127 are (20 x 255 + 19) / 39 = 131 (3 away) and
  // (19 x 255 + 19) / 39 = 124 (3 away), the cube's 102 and 153 are 25 or
  // more; 0xFA0A0A is cube (5, 0, 0) = 0xFF0000.
  const std::uint32_t one[4] = {0x000000, 0xFFFFFF, 0x000000, 0x000000};
  const std::uint32_t eight[4] = {0x336699, 0x838383, 0xFF0000, 0x7C7C7C};
  return {Take(c), [=](int x, int y) { return y == 0 ? one[x] : eight[x]; }};
}

// The raster codes the callers use, each on a 2 x 2 tile: source, solid
// pattern and destination differ in every bit pattern.
Result RasterCodes() {
  const std::uint32_t S[4] = {0x00FF00, 0xFF00FF, 0x0F0F0F, 0xF0F0F0};
  const std::uint32_t D[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xAAAAAA};
  const std::uint32_t P = 0x123456;
  struct Code {
    DWORD rop;
    std::uint32_t (*f)(std::uint32_t s, std::uint32_t p, std::uint32_t d);
  };
  static const Code codes[] = {
      {SRCCOPY, [](std::uint32_t s, std::uint32_t, std::uint32_t) { return s; }},
      {SRCAND, [](std::uint32_t s, std::uint32_t, std::uint32_t d) { return s & d; }},
      {SRCPAINT, [](std::uint32_t s, std::uint32_t, std::uint32_t d) { return s | d; }},
      {SRCINVERT, [](std::uint32_t s, std::uint32_t, std::uint32_t d) { return s ^ d; }},
      {NOTSRCCOPY, [](std::uint32_t s, std::uint32_t, std::uint32_t) { return ~s & 0xFFFFFF; }},
      {MERGEPAINT, [](std::uint32_t s, std::uint32_t, std::uint32_t d) { return (~s | d) & 0xFFFFFF; }},
      {PATCOPY, [](std::uint32_t, std::uint32_t p, std::uint32_t) { return p; }},
  };
  Canvas c(14, 2, 0);
  Canvas src(2, 2, 0);
  src.Set({S[0], S[1], S[2], S[3]});
  HBRUSH brush = CreateSolidBrush(ColorFromPixel(P));
  HGDIOBJ old = SelectObject(c.dc, brush);
  for (int k = 0; k < 7; ++k) {
    for (int i = 0; i < 4; ++i) c.s().Set(2 * k + i % 2, i / 2, D[i]);
    BitBlt(c.dc, 2 * k, 0, 2, 2, src.dc, 0, 0, codes[k].rop);
  }
  SelectObject(c.dc, old);
  DeleteObject(brush);
  return {Take(c), [=](int x, int y) {
            const int i = y * 2 + x % 2;
            return codes[x / 2].f(S[i], P, D[i]);
          }};
}

struct Case {
  const char* name;
  Result (*make)();
};

TEST(GoldenImages, Table) {
  const Case cases[] = {
      {"masked_bitmap", MaskedBitmap},   {"gauge_icon", GaugeIcon},         {"shape_composition", ShapeComposition},
      {"pattern_brush", PatternBrush},   {"dotted_line", DottedLine},       {"polygon", PolygonShape},
      {"polygon_clip", PolygonClip},     {"stretch_and", StretchAnd},       {"palette_dibs", PaletteDibs},
      {"thumbnail_bits", ThumbnailBits}, {"raster_codes", RasterCodes},
  };
  const char* update = std::getenv("ZEL_UPDATE_GOLDEN");
  const std::filesystem::path dir = zel::test::SourceDir() / ZEL_UI_GOLDEN_DIR;
  const std::filesystem::path diffs = std::filesystem::temp_directory_path() / "zel_ui_golden_diffs";
  std::filesystem::create_directories(diffs);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = c.make();
    long wrong = 0;
    for (int y = 0; y < r.picture.height(); ++y)
      for (int x = 0; x < r.picture.width(); ++x) {
        if (r.picture.At(x, y) != r.expected(x, y)) {
          if (++wrong <= 4) ADD_FAILURE() << std::hex << "pixel " << x << "," << y << " is " << r.picture.At(x, y)
                                          << ", expected " << r.expected(x, y);
        }
      }
    ASSERT_EQ(wrong, 0);
    const std::string golden = (dir / (std::string(c.name) + ".png")).string();
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_EQ(DumpPng(r.picture, golden), kDibOk);
    }
    const std::string diff = (diffs / (std::string(c.name) + ".diff.png")).string();
    const GoldenResult g = CompareWithGolden(r.picture, golden, diff);
    EXPECT_TRUE(g.Matches()) << golden << ": readable " << g.readable << ", same size " << g.same_size << ", "
                             << g.differing << " pixels differ; difference image " << diff;
  }
}

TEST(GoldenImages, MismatchWritesTheDifferenceImage) {
  Surface a, b;
  ASSERT_TRUE(a.Create(2, 1));
  ASSERT_TRUE(b.Create(2, 1));
  b.Set(1, 0, 0x00FF00);
  const auto dir = std::filesystem::temp_directory_path() / ("zel_ui_golden_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_EQ(DumpPng(a, (dir / "g.png").string()), kDibOk);
  const GoldenResult same = CompareWithGolden(a, (dir / "g.png").string(), (dir / "d.png").string());
  EXPECT_TRUE(same.Matches());
  EXPECT_FALSE(std::filesystem::exists(dir / "d.png"));
  const GoldenResult differs = CompareWithGolden(b, (dir / "g.png").string(), (dir / "d.png").string());
  EXPECT_EQ(differs.differing, 1);
  RgbaImage diff;
  ASSERT_EQ(ReadPngFile((dir / "d.png").string(), &diff), kDibOk);
  EXPECT_EQ(diff.color.At(1, 0), 0xFF0000u);
  EXPECT_EQ(diff.color.At(0, 0), 0xBFBFBFu);  // black at a quarter over white
  EXPECT_TRUE(std::filesystem::exists(dir / "d.png.actual.png"));
  const GoldenResult missing = CompareWithGolden(a, (dir / "none.png").string(), "");
  EXPECT_FALSE(missing.readable);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zel::ui
