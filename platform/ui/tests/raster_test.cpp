// Raster operations on small surfaces: every code the callers use, on a
// source, pattern and destination whose bits cover all eight minterms.
#include <gtest/gtest.h>

#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/tests/canvas.h"

namespace zel::ui {
namespace {

using test::Canvas;


// Draws into surfaces a few pixels in size and compares single pixels, so expected values can be
// worked out by hand. The tests go from the bare Rop3 function through BitBlt, PatBlt and
// StretchBlt to brushes, and end with the rules for handles, device capabilities and compatible
// bitmaps. Surface pixels are 0xRRGGBB while the GDI calls take a COLORREF, so colours cross over
// through PixelFromColor and ColorFromPixel. An object must be out of its DC before it can be
// deleted, which fixes the order of the clean-up lines.
TEST(Rop3, TruthTableGivesEveryMinterm) {
  // Bits: pattern 0xF0, source 0xCC, destination 0xAA hold every
  // combination once, so the code itself comes out.
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(Rop3(static_cast<std::uint8_t>(code), 0xF0, 0xCC, 0xAA) & 0xFF, static_cast<unsigned>(code)) << code;
  }
}

// Every byte of an operand is the same, so one byte is enough to check a row: MERGEPAINT is (not
// S) or D, 0x33 | 0xAA = 0xBB, and PATINVERT is P xor D, 0xF0 ^ 0xAA = 0x5A.
TEST(Rop3, CodesTheCallersUse) {
  struct Case {
    DWORD rop;
    std::uint32_t expected;  // with P = 0xF0F0F0, S = 0xCCCCCC, D = 0xAAAAAA
  } cases[] = {
      {SRCCOPY, 0xCCCCCC},   {SRCAND, 0x888888},   {SRCPAINT, 0xEEEEEE}, {SRCINVERT, 0x666666},
      {NOTSRCCOPY, 0x333333}, {MERGEPAINT, 0xBBBBBB}, {PATCOPY, 0xF0F0F0}, {DSTINVERT, 0x555555},
      {BLACKNESS, 0x000000}, {WHITENESS, 0xFFFFFF}, {PATINVERT, 0x5A5A5A}, {MERGECOPY, 0xC0C0C0},
  };
  for (const auto& c : cases) {
    Canvas dst(2, 1), src(2, 1);
    dst.s().Fill(0xAAAAAA);
    src.s().Fill(0xCCCCCC);
    HBRUSH brush = CreateSolidBrush(ColorFromPixel(0xF0F0F0));
    HGDIOBJ old = SelectObject(dst.dc, brush);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, c.rop));
    EXPECT_EQ(dst.s().At(0, 0), c.expected) << std::hex << c.rop;
    EXPECT_EQ(dst.s().At(1, 0), c.expected) << std::hex << c.rop;
    SelectObject(dst.dc, old);
    EXPECT_TRUE(DeleteObject(brush));
  }
}

TEST(Blit, ColourToMonochromeTakesSourceBackgroundAsWhite) {
  Canvas colour(3, 1), mono(3, 1, 0, true);
  colour.s().Set(0, 0, PixelFromColor(RGB(255, 0, 255)));
  colour.s().Set(1, 0, PixelFromColor(RGB(10, 20, 30)));
  colour.s().Set(2, 0, PixelFromColor(RGB(255, 255, 255)));
  // The key colour is read from the source DC. Only an exact match becomes white; every other
  // colour turns black, however bright.
  SetBkColor(colour.dc, RGB(255, 0, 255));
  ASSERT_TRUE(BitBlt(mono.dc, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(mono.s().At(0, 0), kWhitePixel);
  EXPECT_EQ(mono.s().At(1, 0), 0u);
  EXPECT_EQ(mono.s().At(2, 0), 0u);  // white is not the key colour
}

// The reverse direction takes its colours from the destination DC: a 0 bit becomes the text colour
// and a 1 bit the background colour.
TEST(Blit, MonochromeToColourTakesTextAndBackgroundColours) {
  Canvas mono(2, 1, 0, true), colour(2, 1);
  mono.s().Set(0, 0, 0);
  mono.s().Set(1, 0, kWhitePixel);
  SetTextColor(colour.dc, RGB(1, 2, 3));
  SetBkColor(colour.dc, RGB(4, 5, 6));
  ASSERT_TRUE(BitBlt(colour.dc, 0, 0, 2, 1, mono.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(colour.s().At(0, 0), PixelFromColor(RGB(1, 2, 3)));
  EXPECT_EQ(colour.s().At(1, 0), PixelFromColor(RGB(4, 5, 6)));
}

TEST(Blit, ClipRegionAndSurfaceBoundsLimitTheDestination) {
  Canvas dst(4, 4);
  // Right and bottom edges are exclusive, so the hole is the 2 x 2 block from (1,1) to (2,2).
  ASSERT_EQ(ExcludeClipRect(dst.dc, 1, 1, 3, 3), COMPLEXREGION);
  SelectObject(dst.dc, GetStockObject(BLACK_BRUSH));
  dst.s().Fill(kWhitePixel);
  // The rectangle reaches past the surface on all four sides; the call still succeeds and paints
  // just the part inside both surface and clip region.
  ASSERT_TRUE(PatBlt(dst.dc, -2, -2, 10, 10, PATCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool hole = x >= 1 && x < 3 && y >= 1 && y < 3;
      EXPECT_EQ(dst.s().At(x, y), hole ? kWhitePixel : 0u) << x << "," << y;
    }
  RECT box;
  // The box bounds the region, so a hole in the middle does not shrink it; the return value is
  // what tells that the region is not a plain rectangle.
  EXPECT_EQ(GetClipBox(dst.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box, (RECT{0, 0, 4, 4}));
}

TEST(Blit, OverlappingCopyWithinOneSurface) {
  Canvas c(4, 1);
  for (int x = 0; x < 4; ++x) c.s().Set(x, 0, x + 1);
  // Source and destination share pixels 1 and 2. Copying left to right in place would spread the
  // first value and give 1, 1, 1, 1 instead of 1, 1, 2, 3.
  ASSERT_TRUE(BitBlt(c.dc, 1, 0, 3, 1, c.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(c.s().At(0, 0), 1u);
  EXPECT_EQ(c.s().At(1, 0), 1u);
  EXPECT_EQ(c.s().At(2, 0), 2u);
  EXPECT_EQ(c.s().At(3, 0), 3u);
}

TEST(Stretch, NearestPixelMappingAndMirror) {
  Canvas src(4, 1), dst(2, 1), wide(8, 1), mirror(4, 1);
  for (int x = 0; x < 4; ++x) src.s().Set(x, 0, 10 + x);
  SetStretchBltMode(dst.dc, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
  // (2i + 1) * 4 / 4: source 1 and 3.
  EXPECT_EQ(dst.s().At(0, 0), 11u);
  EXPECT_EQ(dst.s().At(1, 0), 13u);
  // Destination pixel i takes source (2i + 1) * 4 / 16, rounded down: i = 1 gives 0, i = 2 gives 1
  // and i = 7 gives 3, so each source pixel appears twice.
  ASSERT_TRUE(StretchBlt(wide.dc, 0, 0, 8, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
  const std::uint32_t expected_wide[] = {10, 10, 11, 11, 12, 12, 13, 13};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(wide.s().At(x, 0), expected_wide[x]);
  // A negative width runs leftwards from x = 3, so source pixel 0 lands at 3 and source pixel 3 at
  // 0.
  ASSERT_TRUE(StretchBlt(mirror.dc, 3, 0, -4, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(mirror.s().At(x, 0), 13u - x);
}

// Each destination pixel covers a 2 x 2 box of the source. The values stay below 256 and so occupy
// the lowest channel alone, which lets them be averaged as plain numbers.
TEST(Stretch, HalftoneAveragesBoxes) {
  Canvas src(4, 2), dst(2, 1);
  const std::uint32_t v[2][4] = {{0, 100, 200, 255}, {0, 100, 0, 1}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) src.s().Set(x, y, v[y][x]);
  SetStretchBltMode(dst.dc, HALFTONE);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 2, SRCCOPY));
  EXPECT_EQ(dst.s().At(0, 0), 50u);   // (0 + 100 + 0 + 100) / 4
  EXPECT_EQ(dst.s().At(1, 0), 114u);  // (200 + 255 + 0 + 1) / 4, rounded
}

TEST(Brushes, HatchedPatternAndMonochromePattern) {
  Canvas dst(8, 8);
  dst.s().Fill(0x123456);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
  SelectObject(dst.dc, hatch);
  SetBkMode(dst.dc, TRANSPARENT);
  ASSERT_TRUE(PatBlt(dst.dc, 0, 0, 8, 8, PATCOPY));
  // The cross runs along row 0 and column 0 of the 8 x 8 cell, so (0,3) and (3,0) lie on a line
  // and (3,3) lies in the gap.
  EXPECT_EQ(dst.s().At(0, 3), 0xFF0000u);
  EXPECT_EQ(dst.s().At(3, 0), 0xFF0000u);
  EXPECT_EQ(dst.s().At(3, 3), 0x123456u);  // transparent background
  SetBkMode(dst.dc, OPAQUE);
  SetBkColor(dst.dc, RGB(0, 0, 255));
  ASSERT_TRUE(PatBlt(dst.dc, 0, 0, 8, 8, PATCOPY));
  EXPECT_EQ(dst.s().At(3, 3), 0x0000FFu);
  SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(DeleteObject(hatch));

  // 8 x 8 checkerboard (rows 0xAA, 0x55), 1 = background colour.
  std::uint8_t bits[16] = {};
  // Rows of a CreateBitmap buffer are padded to 16 bits, hence two bytes for 8 pixels. The top bit
  // is the leftmost pixel, so 0xAA starts with a 1 and 0x55 with a 0.
  for (int y = 0; y < 8; ++y) bits[2 * y] = (y % 2) ? 0x55 : 0xAA;
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, bits);
  HBRUSH brush = CreatePatternBrush(pattern);
  ASSERT_NE(brush, nullptr);
  SelectObject(dst.dc, brush);
  SetTextColor(dst.dc, RGB(0, 0, 0));
  SetBkColor(dst.dc, RGB(255, 255, 255));
  ASSERT_TRUE(PatBlt(dst.dc, 0, 0, 8, 8, PATCOPY));
  EXPECT_EQ(dst.s().At(0, 0), kWhitePixel);
  EXPECT_EQ(dst.s().At(1, 0), 0u);
  EXPECT_EQ(dst.s().At(0, 1), 0u);
  EXPECT_EQ(dst.s().At(1, 1), kWhitePixel);
  SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(pattern));
}

TEST(Objects, SelectedObjectsAreNotDeletedAndStaleHandlesAreRefused) {
  Canvas c(2, 2);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
  HGDIOBJ old = SelectObject(c.dc, pen);
  // Deleting fails while the pen is selected and leaves it current in the DC. Once it is swapped
  // out the delete works, and after that the handle is refused everywhere.
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), pen);
  SelectObject(c.dc, old);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(SelectObject(c.dc, pen), nullptr);
  // Deleting a stock object reports success but leaves the object usable.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
  EXPECT_NE(AsBrush(GetStockObject(BLACK_BRUSH)), nullptr);
  // A bitmap sits in one DC at a time.
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, c.bm), nullptr);
  DeleteDC(other);
  BITMAP info;
  ASSERT_EQ(GetObjectW(c.bm, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmBitsPixel, 32);
}

TEST(Objects, DeviceCapsAndPalettes) {
  HDC dc = CreateCompatibleDC(GetScreenDC());
  HBITMAP bm = CreateBitmap(1, 1, 1, 32, nullptr);
  SelectObject(dc, bm);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  // Capabilities describe the device, not the 1 x 1 bitmap selected into the DC.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1920);
  PALETTEENTRY e[2] = {{10, 20, 30, 0}, {40, 50, 60, 0}};
  HPALETTE pal = CreatePalette(0x300, e, 2);
  HPALETTE prev = SelectPalette(dc, pal, 0);
  EXPECT_EQ(RealizePalette(dc), 0u);
  EXPECT_NE(SetPixel(dc, 0, 0, PALETTERGB(7, 8, 9)), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(7, 8, 9));
  // PALETTERGB carries its colour directly, whereas PALETTEINDEX is looked up in the selected
  // palette: index 1 is the second entry, (40, 50, 60).
  SetPixel(dc, 0, 0, PALETTEINDEX(1));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(40, 50, 60));
  SelectPalette(dc, prev, 0);
  EXPECT_TRUE(DeleteObject(pal));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));  // keeps the bitmap
  // The bitmap is still selected here; deleting the DC releases it, so its own delete must come
  // afterwards.
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(bm));
}

}  // namespace
}  // namespace zel::ui

namespace zel::ui {
namespace {

TEST(Objects, CompatibleBitmapFollowsTheDcsSurface) {
  HDC mem = CreateCompatibleDC(GetScreenDC());
  // A fresh memory DC holds its 1 x 1 monochrome bitmap.
  HBITMAP mono = CreateCompatibleBitmap(mem, 4, 4);
  HBITMAP colour = CreateCompatibleBitmap(GetScreenDC(), 4, 4);
  BITMAP info;
  ASSERT_TRUE(GetObjectW(mono, sizeof info, &info));
  EXPECT_EQ(info.bmBitsPixel, 1);
  ASSERT_TRUE(GetObjectW(colour, sizeof info, &info));
  EXPECT_EQ(info.bmBitsPixel, 32);
  SelectObject(mem, colour);
  // The same DC that gave a 1-bit bitmap above now gives 32 bits, because the format follows the
  // bitmap currently selected.
  HBITMAP colour2 = CreateCompatibleBitmap(mem, 2, 2);
  ASSERT_TRUE(GetObjectW(colour2, sizeof info, &info));
  EXPECT_EQ(info.bmBitsPixel, 32);
  // A zero dimension does not fail: it yields a 1 x 1 monochrome bitmap, whatever the other
  // dimension and the DC's format.
  HBITMAP empty = CreateCompatibleBitmap(GetScreenDC(), 0, 5);
  ASSERT_TRUE(GetObjectW(empty, sizeof info, &info));
  EXPECT_EQ(info.bmWidth, 1);
  EXPECT_EQ(info.bmBitsPixel, 1);
  // Swapping in mono frees colour, and deleting the DC then frees mono, so all four deletes below
  // can succeed.
  SelectObject(mem, mono);
  DeleteDC(mem);
  for (HBITMAP b : {mono, colour, colour2, empty}) EXPECT_TRUE(DeleteObject(b));
}

}  // namespace
}  // namespace zel::ui
