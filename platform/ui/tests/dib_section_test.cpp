// DIB sections of every bit count: drawing shows in their memory in the
// header's format, and what the caller writes there shows in drawing.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/tests/canvas.h"
#include "platform/ui/tests/dib_builder.h"

namespace zel::ui {
namespace {

using test::Bytes;
using test::DibSpec;

// Owns a DIB section and the memory DC it is selected into. The constructor asserts nothing, so a
// test checks bm or bits before it touches the memory.
struct Section {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  HGDIOBJ old = nullptr;
  std::uint8_t* bits = nullptr;
  explicit Section(const Bytes& header) {
    // Starts null so that bits is null too if creation fails without setting it.
    void* p = nullptr;
    bm = CreateDIBSection(GetScreenDC(), reinterpret_cast<const BITMAPINFO*>(header.data()), header.size(),
                          DIB_RGB_COLORS, &p);
    bits = static_cast<std::uint8_t*>(p);
    dc = CreateCompatibleDC(GetScreenDC());
    if (bm != nullptr) old = SelectObject(dc, bm);
  }
  ~Section() {
    // The first bitmap goes back before the deletes, because GDI does not delete a bitmap that is
    // still selected. The memory behind bits goes with bm.
    if (old != nullptr) SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  // A copy would release the same handles twice.
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
};

// The right and bottom edges are excluded, so {0, 0, 3, 2} covers exactly 3 x 2 pixels.
void Fill(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// A 3 x 2 bottom-up section filled with colour a, then b at (0, 0) and c at
// (2, 1): memory row 0 is the picture's row 1 (a a c), row 1 is b a a.
struct FormatCase {
  const char* name;
  DibSpec spec;
  COLORREF a, b, c;
  Bytes memory;                     // both rows, stride-padded
  // These differ from a, b and c where the format is coarser: a stored colour is rounded to a
  // table entry or cut to 5 or 6 bits a channel.
  COLORREF a_read, b_read, c_read;  // the colours the stored values give
};

// Leftmost pixels sit in the highest bits of a byte: at 4 bits the indices 1 1 2 are stored as
// 0x11 0x20, at 1 bit 1 1 0 is 0xC0. In 5-5-5, RGB(255, 128, 8) becomes 31, 16, 1, that is 0x7E01,
// stored 01 7E. Reading widens each channel by repeating its top bits, so green 16 returns as 16 x
// 8 + 16 / 4 = 0x84. With 6 bits green is 32 and returns as 32 x 4 + 32 / 16 = 0x82.
const FormatCase kFormats[] = {
    {"1 bit, nearest of black and white", DibSpec().Bits(1).Colors({0x000000, 0xFFFFFF}), RGB(250, 250, 250),
     RGB(10, 0, 0), RGB(0, 0, 0), {0xC0, 0, 0, 0, 0x60, 0, 0, 0}, RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0)},
    {"4 bits, four used entries", DibSpec().Bits(4).ClrUsed(4).Colors({0x000000, 0xFF0000, 0x00FF00, 0x0000FF}),
     RGB(200, 0, 0), RGB(0, 0, 250), RGB(0, 180, 0), {0x11, 0x20, 0, 0, 0x31, 0x10, 0, 0}, RGB(255, 0, 0),
     RGB(0, 0, 255), RGB(0, 255, 0)},
    {"8 bits, three used entries", DibSpec().Bits(8).ClrUsed(3).Colors({0x102030, 0x808080, 0xFFFF00}),
     RGB(0x7F, 0x7F, 0x7F), RGB(0xFF, 0xF0, 0x10), RGB(0x10, 0x20, 0x31), {1, 1, 0, 0, 2, 1, 1, 0},
     RGB(0x80, 0x80, 0x80), RGB(0xFF, 0xFF, 0), RGB(0x10, 0x20, 0x30)},
    {"16 bits, 5-5-5", DibSpec().Bits(16), RGB(255, 128, 8), RGB(0, 0, 0), RGB(8, 16, 24),
     {0x01, 0x7E, 0x01, 0x7E, 0x43, 0x04, 0, 0, 0, 0, 0x01, 0x7E, 0x01, 0x7E, 0, 0}, RGB(0xFF, 0x84, 0x08),
     RGB(0, 0, 0), RGB(8, 16, 24)},
    {"16 bits, 5-6-5 bit fields", DibSpec().Bits(16).Compression(BI_BITFIELDS).Masks({0xF800, 0x07E0, 0x001F}),
     RGB(255, 128, 8), RGB(0, 0, 0), RGB(8, 16, 24),
     {0x01, 0xFC, 0x01, 0xFC, 0x83, 0x08, 0, 0, 0, 0, 0x01, 0xFC, 0x01, 0xFC, 0, 0}, RGB(0xFF, 0x82, 0x08),
     RGB(0, 0, 0), RGB(8, 16, 24)},
    {"24 bits", DibSpec().Bits(24), RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9),
     {3, 2, 1, 3, 2, 1, 9, 8, 7, 0, 0, 0, 6, 5, 4, 3, 2, 1, 3, 2, 1, 0, 0, 0}, RGB(1, 2, 3), RGB(4, 5, 6),
     RGB(7, 8, 9)},
    {"32 bits, red in the low byte", DibSpec().Bits(32).Compression(BI_BITFIELDS).Masks({0xFF, 0xFF00, 0xFF0000}),
     RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9),
     {1, 2, 3, 0, 1, 2, 3, 0, 7, 8, 9, 0, 4, 5, 6, 0, 1, 2, 3, 0, 1, 2, 3, 0}, RGB(1, 2, 3), RGB(4, 5, 6),
     RGB(7, 8, 9)},
};

TEST(DibSection, DrawingLandsInTheMemoryInTheHeadersFormat) {
  for (const auto& t : kFormats) {
    SCOPED_TRACE(t.name);
    // The table is const and the setters modify their object, so the size is set on a copy.
    DibSpec spec = t.spec;
    Section sec(test::DibHeader(spec.Width(3).Height(2)));
    ASSERT_NE(sec.bm, nullptr);
    ASSERT_NE(sec.bits, nullptr);
    // The fill must come first, since it covers the two pixels set after it.
    Fill(sec.dc, RECT{0, 0, 3, 2}, t.a);
    SetPixel(sec.dc, 0, 0, t.b);
    SetPixel(sec.dc, 2, 1, t.c);
    // Compares the padding as well, so drawing must leave it zero: at 24 bits each row is 9 colour
    // bytes and 3 zeros.
    EXPECT_EQ(Bytes(sec.bits, sec.bits + t.memory.size()), t.memory);
    EXPECT_EQ(GetPixel(sec.dc, 1, 0), t.a_read);
    EXPECT_EQ(GetPixel(sec.dc, 0, 0), t.b_read);
    EXPECT_EQ(GetPixel(sec.dc, 2, 1), t.c_read);
  }
}

// The other direction: the same bytes are put in by hand and must come out as the *_read colours,
// not as the colours first drawn.
TEST(DibSection, MemoryWrittenByTheCallerShowsInDrawing) {
  for (const auto& t : kFormats) {
    SCOPED_TRACE(t.name);
    DibSpec spec = t.spec;
    Section sec(test::DibHeader(spec.Width(3).Height(2)));
    ASSERT_NE(sec.bits, nullptr);
    // Fresh memory is zeroed.
    EXPECT_EQ(Bytes(sec.bits, sec.bits + t.memory.size()), Bytes(t.memory.size(), 0));
    // No GDI call announces this write; the blit has to read the memory as it stands now.
    std::memcpy(sec.bits, t.memory.data(), t.memory.size());
    // 0x123456 is not an expected colour in any case.
    test::Canvas out(3, 2, 0x123456);
    ASSERT_TRUE(BitBlt(out.dc, 0, 0, 3, 2, sec.dc, 0, 0, SRCCOPY));
    const std::uint32_t a = PixelFromColor(t.a_read), b = PixelFromColor(t.b_read), c = PixelFromColor(t.c_read);
    // b comes from the start of memory row 1, which is the top row of a bottom-up section.
    EXPECT_EQ(out.s().At(0, 0), b);
    EXPECT_EQ(out.s().At(1, 0), a);
    EXPECT_EQ(out.s().At(2, 0), a);
    EXPECT_EQ(out.s().At(0, 1), a);
    EXPECT_EQ(out.s().At(1, 1), a);
    EXPECT_EQ(out.s().At(2, 1), c);
  }
}

TEST(DibSection, GetObjectReportsTheSectionsFormat) {
  // Most widths end off a 4-byte boundary, so an unpadded row would show: 5 pixels of 24 bits are
  // 15 bytes and must report 16.
  const struct {
    int bits;
    int width;
    int stride;
  } cases[] = {{1, 33, 8}, {4, 9, 8}, {8, 5, 8}, {16, 3, 8}, {24, 5, 16}, {32, 3, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    // A negative height asks for top-down rows, yet bmHeight is expected as plain 2.
    DibSpec spec = DibSpec().Width(c.width).Height(-2).Bits(c.bits);
    // Formats up to 8 bits need a colour table. The count must match the one entry supplied, since
    // a count of 0 stands for a full table of 2^bits entries.
    if (c.bits <= 8) spec.ClrUsed(1).Colors({0});
    Section sec(test::DibHeader(spec));
    ASSERT_NE(sec.bm, nullptr);
    BITMAP info;
    ASSERT_TRUE(GetObjectW(sec.bm, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, c.width);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(info.bmBitsPixel, c.bits);
    EXPECT_EQ(info.bmWidthBytes, c.stride);
    // The very pointer handed out at creation, not a copy of the pixels.
    EXPECT_EQ(info.bmBits, sec.bits);
  }
}

// The background is copied into a 24-bit section, blended there byte by
// byte with an image, and the result copied back out.
TEST(DibSection, TwentyFourBitBlendThroughTheMemory) {
  test::Canvas ref(4, 2, 0);
  ref.Set({0x000000, 0x204060, 0xFFFFFF, 0x000000,  //
           0x000000, 0x102030, 0x405060, 0x000000});
  Section sec(test::DibHeader(DibSpec().Width(2).Height(2).Bits(24)));
  ASSERT_NE(sec.bits, nullptr);
  // Takes columns 1 and 2 of the 4-wide canvas, so a source offset that was ignored would bring in
  // the black edge.
  ASSERT_TRUE(BitBlt(sec.dc, 0, 0, 2, 2, ref.dc, 1, 0, SRCCOPY));
  // Image 0xFF8000 everywhere; alpha per picture pixel, top row first.
  const int alpha[2][2] = {{128, 0}, {255, 64}};
  const std::uint8_t image[3] = {0x00, 0x80, 0xFF};  // blue, green, red
  for (int row = 0; row < 2; ++row) {               // memory rows run bottom-up
    // Two pixels are 6 bytes, padded to a stride of 8.
    std::uint8_t* p = sec.bits + 8 * row;
    for (int x = 0; x < 2; ++x)
      for (int k = 0; k < 3; ++k) {
        // Memory row 0 is picture row 1, hence the flipped index.
        const int a = alpha[1 - row][x];
        // The weights add up to 256, so the result stays within 255 and alpha 0 leaves the byte
        // unchanged. Alpha 255 still lets 1/256 of the background through.
        p[3 * x + k] = static_cast<std::uint8_t>((image[k] * a + (256 - a) * p[3 * x + k]) / 256);
      }
  }
  test::Canvas out(2, 2, 0);
  ASSERT_TRUE(BitBlt(out.dc, 0, 0, 2, 2, sec.dc, 0, 0, SRCCOPY));
  // (255 x 128 + 128 x 0x20) / 256 = 143, (128 x 128 + 128 x 0x40) / 256 = 96,
  // (0 + 128 x 0x60) / 256 = 48.
  EXPECT_EQ(out.s().At(0, 0), 0x8F6030u);
  // Alpha 0: 256 x 255 / 256 = 255, so the white survives exactly.
  EXPECT_EQ(out.s().At(1, 0), 0xFFFFFFu);
  // Alpha 255: (255 x 255 + 1 x 0x10) / 256 = 254, (128 x 255 + 0x20) / 256 = 127,
  // (0 + 0x30) / 256 = 0.
  EXPECT_EQ(out.s().At(0, 1), 0xFE7F00u);
  // Alpha 64: (255 x 64 + 192 x 0x40) / 256 = 111, (128 x 64 + 192 x 0x50) / 256 = 92,
  // (192 x 0x60) / 256 = 72.
  EXPECT_EQ(out.s().At(1, 1), 0x6F5C48u);
}

TEST(DibSection, CopiesWithinOneSectionAndReadsAsASource) {
  // One top-down row of four 8-bit indices fills its 4-byte stride, so the memory can be compared
  // without padding.
  Section sec(test::DibHeader(DibSpec().Width(4).Height(-1).Bits(8).ClrUsed(4).Colors(
      {0x000000, 0x0000FF, 0x00FF00, 0xFF0000})));
  ASSERT_NE(sec.bits, nullptr);
  const std::uint8_t row[4] = {1, 2, 3, 0};
  std::memcpy(sec.bits, row, 4);
  // Overlapping copy one pixel to the right.
  ASSERT_TRUE(BitBlt(sec.dc, 1, 0, 3, 1, sec.dc, 0, 0, SRCCOPY));
  // Indices 1 2 3 move to places 1 to 3. A plain left-to-right copy would read its own output and
  // give 1 1 1 1.
  EXPECT_EQ(Bytes(sec.bits, sec.bits + 4), (Bytes{1, 1, 2, 3}));

  // The caller's memory as a pattern brush and through GetDIBits.
  sec.bits[0] = 3;
  // The memory now holds 3 1 2 3, so both ends of the pattern are entry 3, red. Pixel 0 is red
  // only if the direct write above is seen.
  HBRUSH brush = CreatePatternBrush(sec.bm);
  ASSERT_NE(brush, nullptr);
  test::Canvas out(4, 1, 0);
  const RECT all{0, 0, 4, 1};
  FillRect(out.dc, &all, brush);
  EXPECT_EQ(out.s().At(0, 0), 0xFF0000u);
  EXPECT_EQ(out.s().At(3, 0), 0xFF0000u);
  // Deleting a pattern brush leaves its bitmap alive, and GetDIBits still reads sec.bm below.
  DeleteObject(brush);
  // Kept in a variable because GetDIBits takes a writable BITMAPINFO.
  Bytes info = test::DibHeader(DibSpec().Width(4).Height(1).Bits(24));
  // Four pixels of 3 bytes need no padding. 0xEE does not occur in the expected bytes, so one left
  // unwritten would show.
  Bytes bits(12, 0xEE);
  ASSERT_EQ(GetDIBits(out.dc, sec.bm, 0, 1, bits.data(), bits.size(), reinterpret_cast<BITMAPINFO*>(info.data()),
                      info.size(), DIB_RGB_COLORS),
            1);
  // Indices 3 1 2 3 through the colour table: red, blue, green, red, each stored blue first.
  EXPECT_EQ(bits, (Bytes{0, 0, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}));
}

}  // namespace
}  // namespace zel::ui
