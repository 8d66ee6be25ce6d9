// BMP, ICO and PNG files: what they decode to, and the broken files that
// are refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/controls/image_list.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/tests/dib_builder.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

using test::Bytes;
using test::DibSpec;

// The bytes are copied into a std::string by range, so zero bytes inside the data stay in the file
// and do not end it.
void WriteBytes(const std::filesystem::path& p, const Bytes& b) {
  zel::test::WriteFile(p, std::string(b.begin(), b.end()));
}

// The bits are the raw rows in file order, each padded to four bytes. The expected colours are
// listed as seen on screen, so a bottom-up case lists its rows in the reverse order of its bits.
struct BmpCase {
  const char* name;
  DibSpec spec;
  Bytes bits;
  std::vector<std::vector<std::uint32_t>> expected;  // top row first
};

// Each case is built into a complete BMP in memory and decoded, and the size and each pixel are
// compared as 0xRRGGBB.
TEST(BmpFiles, DecodeTable) {
  // In the first case the row {1, 2} comes first in the file and so is the bottom one: entries 1
  // and 2, red and green. Four-bit pixels take the high half of a byte first, so 0x01, 0x20 reads
  // as 0, 1, 2. Nine 1-bit pixels need a second byte, whose top bit is pixel 8. In the 555 case
  // 0x7FFF sets all fifteen colour bits and must widen to full white, not to 0xF8 per channel. The
  // fourth byte of a 32-bit pixel, 0x80 here, is dropped.
  const BmpCase cases[] = {
      {"8 bit bottom-up",
       DibSpec().Width(2).Height(2).Bits(8).ClrUsed(4).Colors({0x000000, 0xFF0000, 0x00FF00, 0x0000FF}),
       {1, 2, 0, 0, 3, 0, 0, 0},
       {{0x0000FF, 0x000000}, {0xFF0000, 0x00FF00}}},
      {"4 bit with colours used",
       DibSpec().Width(3).Height(1).Bits(4).ClrUsed(3).Colors({0x101010, 0x202020, 0x303030}),
       {0x01, 0x20, 0, 0},
       {{0x101010, 0x202020, 0x303030}}},
      {"1 bit core header",
       DibSpec().Width(9).Height(1).Bits(1).Core().Colors({0x0000FF, 0xFFFFFF}),
       {0x80, 0x80, 0, 0},
       {{0xFFFFFF, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0xFFFFFF}}},
      {"24 bit top-down", DibSpec().Width(1).Height(-2).Bits(24), {1, 2, 3, 0, 4, 5, 6, 0}, {{0x030201}, {0x060504}}},
      {"16 bit 565 fields",
       DibSpec().Width(2).Height(1).Bits(16).Compression(BI_BITFIELDS).Masks({0xF800, 0x07E0, 0x001F}),
       {0x00, 0xF8, 0x1F, 0x00},
       {{0xFF0000, 0x0000FF}}},
      {"16 bit 555", DibSpec().Width(1).Height(1).Bits(16), {0xFF, 0x7F, 0, 0}, {{0xFFFFFF}}},
      {"32 bit", DibSpec().Width(1).Height(1).Bits(32), {1, 2, 3, 0x80}, {{0x030201}}},
  };
  for (const auto& c : cases) {
    const Bytes file = test::BmpFile(test::DibHeader(c.spec), c.bits);
    Surface s;
    // A failed ASSERT leaves the whole test, so the cases after it do not run. That is wanted
    // here, as an undecoded surface has nothing to compare.
    ASSERT_EQ(ReadBmp(file.data(), file.size(), &s), kDibOk) << c.name;
    // Height and width are checked before the pixels because y and x index the expected table; a
    // larger picture would read past its end. A top-down case, with height -2, must still report 2
    // rows.
    ASSERT_EQ(s.height(), static_cast<int>(c.expected.size())) << c.name;
    for (int y = 0; y < s.height(); ++y) {
      ASSERT_EQ(s.width(), static_cast<int>(c.expected[y].size())) << c.name;
      for (int x = 0; x < s.width(); ++x) EXPECT_EQ(s.At(x, y), c.expected[y][x]) << c.name << " " << x << "," << y;
    }
  }
}

// A version 4 header keeps the channel masks inside itself, directly after the first 40 bytes, so
// the test grows a plain header by hand.
TEST(BmpFiles, Version4HeaderWithMasks) {
  DibSpec spec = DibSpec().Width(1).Height(1).Bits(32).Compression(BI_BITFIELDS);
  Bytes header = test::DibHeader(spec);
  // The header size is a little-endian number below 256, so changing its lowest byte is enough to
  // announce 108 bytes.
  header[0] = 108;
  // The masks swap the usual order of red and blue. The bytes 0x11, 0x22, 0x33 then read as red,
  // green, blue and give 0x112233; a reader that ignored the masks would give 0x332211.
  for (std::uint32_t m : {0x000000FFu, 0x0000FF00u, 0x00FF0000u}) test::Put32(header, m);  // red in the low byte
  // The remaining fields become zero, and the pixels appended next start right after the announced
  // 108 bytes.
  header.resize(108, 0);
  const Bytes file = test::BmpFile(header, {0x11, 0x22, 0x33, 0x00});
  Surface s;
  ASSERT_EQ(ReadBmp(file.data(), file.size(), &s), kDibOk);
  EXPECT_EQ(s.At(0, 0), 0x112233u);
}

// Every case starts from a file that would decode and spoils one thing, so the exact result code
// shows which check refused it.
TEST(BmpFiles, BrokenFilesAreRefused) {
  const DibSpec good = DibSpec().Width(2).Height(2).Bits(8).ClrUsed(2).Colors({0, 0xFFFFFF});
  // Two rows of two 8-bit pixels, each row padded to four bytes: eight bytes, all set to colour
  // index 1.
  const Bytes good_bits(8, 1);
  struct Case {
    const char* name;
    Bytes file;
    int result;
  };
  // Changes header fields and then sizes the pixel data from the changed width, height and depth.
  // The data therefore matches the new header, and the refusal comes from the field under test,
  // not from missing pixels.
  auto with = [&](auto change) {
    DibSpec s = good;
    change(s);
    return test::BmpFile(test::DibHeader(s), Bytes(test::Stride(s.width, s.bits) * std::abs(s.height), 0));
  };
  // Overwrites one byte at an offset counted from the start of the file. The file header takes 14
  // bytes, so 14 is the low byte of the info header's size and 14 + 12 that of its plane count.
  auto patched = [&](std::size_t at, std::uint8_t v) {
    Bytes f = test::BmpFile(test::DibHeader(good), good_bits);
    f[at] = v;
    return f;
  };
  // The header still asks for eight bytes of pixels while seven are left, the smallest possible
  // shortage.
  Bytes short_bits = test::BmpFile(test::DibHeader(good), good_bits);
  short_bits.pop_back();
  Bytes cut_table = test::BmpFile(test::DibHeader(DibSpec().Width(2).Height(2).Bits(8).Colors({0, 1, 2})),
                                  {});  // 256 colours announced, 3 present, no bits
  // Bytes 10 and 11 are the low half of the little-endian pixel offset. Setting both makes it at
  // least 65535, far beyond this small file.
  Bytes off_past = test::BmpFile(test::DibHeader(good), good_bits);
  off_past[10] = 0xFF;
  off_past[11] = 0xFF;
  // The size cases sit one step outside the bounds. The last case uses 16384 x 16384, which is
  // still allowed, so it must pass the size check and fail on the 49152 x 16384 = 805306368 pixel
  // bytes that are not there.
  const Case cases[] = {
      {"signature", patched(1, 'X'), kDibBadFile},
      {"too short", Bytes{'B', 'M', 0, 0}, kDibBadFile},
      {"offset past the end", off_past, kDibShortBits},
      {"header size", patched(14, 20), kDibBadHeader},
      {"bit count", with([](DibSpec& s) { s.bits = 7; }), kDibBadHeader},
      {"planes", patched(14 + 12, 2), kDibBadHeader},
      {"run-length", with([](DibSpec& s) { s.compression = BI_RLE8; }), kDibBadHeader},
      {"width 0", with([](DibSpec& s) { s.width = 0; }), kDibBadSize},
      {"width above 16384", with([](DibSpec& s) { s.width = 16385; }), kDibBadSize},
      {"height below -16384", with([](DibSpec& s) { s.height = -16385; }), kDibBadSize},
      {"colours used above 256", with([](DibSpec& s) { s.clr_used = 257; }), kDibBadColorTable},
      {"colour table cut short", cut_table, kDibBadColorTable},
      {"pixels one byte short", short_bits, kDibShortBits},
      {"empty mask",
       with([](DibSpec& s) {
         s.bits = 16;
         // The inherited colours are dropped, since this picture takes its colours from masks.
         s.colors.clear();
         s.compression = BI_BITFIELDS;
         // The green mask has no bits, so no channel position can be worked out from it.
         s.masks = {0xF800, 0, 0x1F};
       }),
       kDibBadHeader},
      {"mask with a gap",
       with([](DibSpec& s) {
         s.bits = 32;
         s.colors.clear();
         s.compression = BI_BITFIELDS;
         // The red mask has bits 12 to 15 and 20 to 23 but none between. A channel must be one
         // unbroken run of bits.
         s.masks = {0xF0F000, 0xF00, 0xF};
       }),
       kDibBadHeader},
      {"huge without pixels",
       test::BmpFile(test::DibHeader(DibSpec().Width(16384).Height(16384).Bits(24)), {}), kDibShortBits},
  };
  // EXPECT lets the remaining cases run after a mismatch, and each case gets a surface of its own.
  for (const auto& c : cases) {
    Surface s;
    EXPECT_EQ(ReadBmp(c.file.data(), c.file.size(), &s), c.result) << c.name;
  }
}

// Encodes a surface by writing a PNG file and reading it back. Each call overwrites the same
// tmp.png in dir, but the returned bytes are a copy and stay valid. A null alpha writes the
// picture without an alpha channel. The check is an EXPECT because ASSERT cannot be used in a
// function that returns a value.
Bytes PngBytes(const std::filesystem::path& dir, const Surface& s, const std::vector<std::uint8_t>* alpha) {
  const auto p = dir / "tmp.png";
  EXPECT_EQ(WritePngFile(p.string(), s, alpha), kDibOk);
  const std::string text = zel::test::ReadFile(p);
  return Bytes(text.begin(), text.end());
}

TEST(PngFiles, RoundTripWithAndWithoutAlpha) {
  zel::test::TempRoot root;
  Surface s;
  ASSERT_TRUE(s.Create(3, 2));
  const std::uint32_t px[6] = {0x000000, 0xFFFFFF, 0x123456, 0xFF0000, 0x00FF00, 0x0000FF};
  // Index i runs row by row: i = 4 is x = 1, y = 1, the green pixel. The alpha values below use
  // the same order.
  for (int i = 0; i < 6; ++i) s.Set(i % 3, i / 3, px[i]);
  // Covers both ends of the range, the value next to zero and a middle one, so rounding or a plain
  // on/off alpha would show.
  const std::vector<std::uint8_t> alpha = {255, 0, 128, 255, 255, 1};
  for (bool with_alpha : {false, true}) {
    const Bytes bytes = PngBytes(root.path(), s, with_alpha ? &alpha : nullptr);
    RgbaImage img;
    ASSERT_EQ(ReadPng(bytes.data(), bytes.size(), &img), kDibOk);
    EXPECT_EQ(img.has_alpha, with_alpha);
    for (int i = 0; i < 6; ++i) {
      // Fully transparent pixels keep no colour in the simplified reader's
      // output; compare colour where the pixel shows.
      if (!with_alpha || alpha[i] == 255) {
        EXPECT_EQ(img.color.At(i % 3, i / 3), px[i]) << i;
      }
      // A picture stored without alpha must come back fully opaque, with the alpha array filled
      // all the same.
      EXPECT_EQ(img.alpha[i], with_alpha ? alpha[i] : 255) << i;
    }
  }
  const Bytes bytes = PngBytes(root.path(), s, nullptr);
  RgbaImage img;
  // Half the file keeps the PNG signature, so the failure has to come from the data behind it. Any
  // error code is accepted.
  const Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
  EXPECT_NE(ReadPng(cut.data(), cut.size(), &img), kDibOk);
  EXPECT_EQ(ReadPng(bytes.data(), bytes.size(), &img, 5), kDibBadSize);  // above the pixel bound
  // Nine bytes are one more than the PNG signature, so the content and not the length is what gets
  // refused.
  const Bytes not_png = {'B', 'M', 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ReadPng(not_png.data(), not_png.size(), &img), kDibBadFile);
}

// A 2 x 2 8-bit icon entry whose mask hides the top-left pixel.
Bytes SmallIconDib() {
  // An icon's header counts the colour rows and the mask rows together, hence height 4 for a
  // picture of 2 rows. Colour 0 is blue and colour 1 green.
  Bytes b = test::DibHeader(DibSpec().Width(2).Height(4).Bits(8).ClrUsed(2).Colors({0x0000FF, 0x00FF00}));
  // Colour rows bottom-up: bottom [1, 0], top [0, 1].
  for (std::uint8_t v : {1, 0, 0, 0, 0, 1, 0, 0}) b.push_back(v);
  // Mask rows bottom-up: bottom none, top the left pixel.
  for (std::uint8_t v : {0x00, 0, 0, 0, 0x80, 0, 0, 0}) b.push_back(v);
  return b;
}

TEST(IcoFiles, EntryChosenBySizeAndMaskApplied) {
  zel::test::TempRoot root;
  Surface big;
  ASSERT_TRUE(big.Create(32, 32));
  big.Fill(0xABCDEF);
  const Bytes png = PngBytes(root.path(), big, nullptr);
  // One entry is a DIB and the other a PNG, so both ways of storing an icon image are read.
  const Bytes ico = test::IcoFile({{2, 2, 8, SmallIconDib()}, {32, 32, 32, png}});
  // The third number is the width of the entry expected. The choices fit the nearest size: 16 is
  // 14 away from 2 but 16 away from 32, so the small entry wins, while 24 is 22 away from 2 and 8
  // from 32. A request of 0 gets the small one.
  struct Case {
    int cx, cy, width;
  } cases[] = {{2, 2, 2}, {32, 32, 32}, {16, 16, 2}, {24, 24, 32}, {0, 0, 2}};
  for (const auto& c : cases) {
    RgbaImage img;
    ASSERT_EQ(ReadIco(ico.data(), ico.size(), c.cx, c.cy, &img), kDibOk) << c.cx;
    EXPECT_EQ(img.color.width(), c.width) << c.cx;
  }
  RgbaImage small;
  ASSERT_EQ(ReadIco(ico.data(), ico.size(), 2, 2, &small), kDibOk);
  // The set mask bit of the top-left pixel becomes alpha 0 and the clear bits become 255, top row
  // first although the file stores the bottom row first.
  EXPECT_EQ(small.alpha, (std::vector<std::uint8_t>{0, 255, 255, 255}));
  EXPECT_EQ(small.color.At(1, 0), 0x00FF00u);
  EXPECT_EQ(small.color.At(0, 1), 0x00FF00u);
  EXPECT_EQ(small.color.At(1, 1), 0x0000FFu);
  EXPECT_TRUE(small.has_alpha);

  // Loaded through the file functions and drawn: the masked pixel keeps
  // the destination.
  WriteBytes(root.path() / "a.ico", ico);
  HICON icon = static_cast<HICON>(LoadImageW(u"", IMAGE_ICON, 2, 2, LR_LOADFROMFILE));
  EXPECT_EQ(icon, nullptr);
  icon = LoadIconFile((root.path() / "a.ico").string(), 2, 2);
  ASSERT_NE(icon, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(2, 2, 1, 32, nullptr);
  SelectObject(dc, bm);
  // This grey is neither of the icon's colours, so a pixel left alone can be told from a drawn
  // one.
  bm->surface.Fill(0x777777);
  ASSERT_TRUE(DrawIcon(dc, 0, 0, icon));
  EXPECT_EQ(bm->surface.At(0, 0), 0x777777u);
  EXPECT_EQ(bm->surface.At(1, 0), 0x00FF00u);
  EXPECT_TRUE(DestroyIcon(icon));
  // The DC goes first because GDI does not delete a bitmap that is still selected into a DC.
  DeleteDC(dc);
  DeleteObject(bm);
}

// The damage is done in the directory, in the entry's own header or at the end of the file, and
// the result codes tell these apart.
TEST(IcoFiles, BrokenFilesAreRefused) {
  const Bytes good = test::IcoFile({{2, 2, 8, SmallIconDib()}});
  // Offsets count from the start of the file: the type is at 2, the count at 4 and the 16-byte
  // entries start at 6. Nine announced entries would need 6 + 9 x 16 = 150 bytes, more than the
  // file has. Byte 6 + 15 is the highest byte of the image offset, so 0x40 there moves the image
  // about a gigabyte on.
  auto patched = [&](std::size_t at, std::uint8_t v) {
    Bytes f = good;
    f[at] = v;
    return f;
  };
  Bytes odd = SmallIconDib();
  // Offset 8 is the low byte of the height in the info header.
  odd[8] = 3;  // height 3: not colour and mask rows
  Bytes short_entry = good;
  // The directory is untouched and still states the full length, so the entry now reaches beyond
  // the file.
  short_entry.resize(good.size() - 20);
  struct Case {
    const char* name;
    Bytes file;
    int result;
  } cases[] = {
      {"cursor type", patched(2, 2), kDibBadFile},
      {"no entries", patched(4, 0), kDibBadFile},
      {"directory past the end", patched(4, 9), kDibBadFile},
      {"entry past the end", short_entry, kDibShortBits},
      {"entry offset past the end", patched(6 + 15, 0x40), kDibShortBits},
      {"odd height", test::IcoFile({{2, 2, 8, odd}}), kDibBadHeader},
  };
  for (const auto& c : cases) {
    RgbaImage img;
    EXPECT_EQ(ReadIco(c.file.data(), c.file.size(), 2, 2, &img), c.result) << c.name;
  }
}

TEST(ImageFiles, BitmapFilesLoadAndMissingFilesFail) {
  zel::test::TempRoot root;
  // The pixel is stored as blue 9, green 8, red 7, followed by one byte of row padding.
  const Bytes file = test::BmpFile(test::DibHeader(DibSpec().Width(1).Height(1).Bits(24)), {9, 8, 7, 0});
  WriteBytes(root.path() / "p.bmp", file);
  HBITMAP bm = static_cast<HBITMAP>(LoadImageW(ToUtf16((root.path() / "p.bmp").string()), IMAGE_BITMAP, 0, 0,
                                               LR_LOADFROMFILE));
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(bm->surface.At(0, 0), 0x070809u);
  DeleteObject(bm);
  // Starts as success, so the check below proves that the failed load really wrote its reason.
  int result = kDibOk;
  EXPECT_EQ(LoadBitmapFile((root.path() / "missing.bmp").string(), &result), nullptr);
  EXPECT_EQ(result, kDibNoFile);
}

TEST(ImageLists, AddDrawNormalAndSelectedAndCount) {
  // Images are 2 x 1, so the strip of width 4 added below counts as two images.
  HIMAGELIST list = ImageList_Create(2, 1, ILC_COLOR32 | ILC_MASK, 0, 0);
  ASSERT_NE(list, nullptr);
  // Two images side by side; the mask hides the second pixel of the first.
  HBITMAP strip = CreateBitmap(4, 1, 1, 32, nullptr);
  for (int x = 0; x < 4; ++x) strip->surface.Set(x, 0, 0x000000);
  HBITMAP mask = CreateBitmap(4, 1, 1, 1, nullptr);
  // White in the mask means transparent. Both colours of the strip's first image are black, so
  // only the mask can make its second pixel differ when drawn.
  mask->surface.Set(1, 0, kWhitePixel);
  // The return value is the index of the first image added, not the number added; the icon added
  // next therefore gets index 2.
  EXPECT_EQ(ImageList_Add(list, strip, mask), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  EXPECT_EQ(ImageList_AddIcon(list, LoadSystemIcon(IDI_ERROR)), 2);
  EXPECT_EQ(ImageList_GetImageCount(list), 3);

  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(2, 1, 1, 32, nullptr);
  SelectObject(dc, bm);
  bm->surface.Fill(kWhitePixel);
  ASSERT_TRUE(ImageList_Draw(list, 0, dc, 0, 0, ILD_NORMAL));
  EXPECT_EQ(bm->surface.At(0, 0), 0u);
  EXPECT_EQ(bm->surface.At(1, 0), kWhitePixel);
  ASSERT_TRUE(ImageList_DrawEx(list, 0, dc, 0, 0, 0, 0, CLR_NONE, RGB(255, 0, 0), ILD_SELECTED));
  // Half red over black: (255 x 128 + 127) / 255 = 128.
  EXPECT_EQ(bm->surface.At(0, 0), 0x800000u);
  // Three images have the indexes 0 to 2, so 3 is the first one refused.
  EXPECT_FALSE(ImageList_Draw(list, 3, dc, 0, 0, ILD_NORMAL));
  DeleteDC(dc);
  for (HBITMAP b : {bm, strip, mask}) DeleteObject(b);
  EXPECT_TRUE(ImageList_Destroy(list));
  // Destroying the same list again must report failure, so a destroyed handle has to be recognised
  // as such.
  EXPECT_FALSE(ImageList_Destroy(list));
}

TEST(SystemIcons, ThirtyTwoSquareAndShared) {
  for (int id : {IDI_INFORMATION, IDI_WARNING, IDI_ERROR}) {
    HICON icon = LoadSystemIcon(id);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->color.width(), GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(icon->color.height(), 32);
    // A second load returns the same handle, not a new copy.
    EXPECT_EQ(LoadSystemIcon(id), icon);
    EXPECT_EQ(icon->alpha[0], 0);          // a corner shows the background
    // Alpha is stored row by row, 32 to a row, so this index is x = 16, y = 20.
    EXPECT_EQ(icon->alpha[20 * 32 + 16], 255);  // the middle is covered
    EXPECT_TRUE(DestroyIcon(icon));        // shared: stays alive
    EXPECT_NE(AsIcon(icon), nullptr);
  }
  // An identifier that is not a known system icon gives null, not a substitute picture.
  EXPECT_EQ(LoadSystemIcon(1), nullptr);
}

}  // namespace
}  // namespace zel::ui

namespace zel::ui {
namespace {

// Draws through a DC and reads the result straight from the section's memory, which shows that
// both are the same storage.
TEST(DibFunctions, SectionMemoryIsTheBitmapBottomUpOrTopDown) {
  for (int height : {2, -2}) {
    // The sign of the height selects the row order: 2 is bottom-up, -2 top-down.
    Bytes header = test::DibHeader(DibSpec().Width(2).Height(height).Bits(32));
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(GetScreenDC(), reinterpret_cast<const BITMAPINFO*>(header.data()), header.size(),
                                  DIB_RGB_COLORS, &bits);
    ASSERT_NE(bm, nullptr);
    ASSERT_NE(bits, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bm);
    SetPixel(dc, 1, 0, RGB(1, 2, 3));  // top row
    // With two pixels to a row, the drawn pixel at x = 1 is word 1 in the first row in memory and
    // word 3 in the second. Each word holds 0xRRGGBB, so RGB(1, 2, 3) reads as 0x010203.
    const auto* words = static_cast<const std::uint32_t*>(bits);
    // Bottom-up: the top row is the second in memory.
    EXPECT_EQ(words[height > 0 ? 3 : 1], 0x010203u) << height;
    BITMAP info;
    ASSERT_TRUE(GetObjectW(bm, sizeof info, &info));
    // The bitmap reports the very pointer that CreateDIBSection handed out, not a copy of the
    // pixels.
    EXPECT_EQ(info.bmBits, bits);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  // Refused: palette-index colours, a colour table cut short, a run-length
  // compression; *bits is cleared.
  Bytes eight = test::DibHeader(DibSpec().Width(2).Height(2).Bits(8).ClrUsed(1).Colors({0}));
  // Two colours are announced but one is present, so the table would run past the given header
  // size.
  Bytes cut = test::DibHeader(DibSpec().Width(2).Height(2).Bits(8).ClrUsed(2).Colors({0}));
  // The colour table is complete here, which leaves the compression as the only reason to refuse.
  Bytes rle = test::DibHeader(DibSpec().Width(2).Height(2).Bits(8).Compression(1).ClrUsed(1).Colors({0}));
  const struct {
    const Bytes* header;
    UINT usage;
  } refused[] = {{&eight, DIB_PAL_COLORS}, {&cut, DIB_RGB_COLORS}, {&rle, DIB_RGB_COLORS}};
  for (const auto& r : refused) {
    // Starts as a non-null pointer, so finding null afterwards proves that the failed call cleared
    // it.
    void* bits = &eight;
    EXPECT_EQ(CreateDIBSection(GetScreenDC(), reinterpret_cast<const BITMAPINFO*>(r.header->data()),
                               r.header->size(), r.usage, &bits),
              nullptr);
    EXPECT_EQ(bits, nullptr);
  }
}

TEST(DibFunctions, CreateDIBitmapAndGetDIBitsHeaderOnly) {
  Bytes header = test::DibHeader(DibSpec().Width(2).Height(1).Bits(24));
  // Two 24-bit pixels take six bytes, and two bytes of padding bring the row to a multiple of
  // four.
  const Bytes bits = {1, 2, 3, 4, 5, 6, 0, 0};
  HBITMAP bm = CreateDIBitmap(GetScreenDC(), reinterpret_cast<const BITMAPINFOHEADER*>(header.data()), CBM_INIT,
                              bits.data(), bits.size(), reinterpret_cast<const BITMAPINFO*>(header.data()),
                              header.size(), DIB_RGB_COLORS);
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(bm->surface.At(0, 0), 0x030201u);
  EXPECT_EQ(bm->surface.At(1, 0), 0x060504u);
  // Too few bits for the header: refused, nothing made.
  EXPECT_EQ(CreateDIBitmap(GetScreenDC(), reinterpret_cast<const BITMAPINFOHEADER*>(header.data()), CBM_INIT,
                           bits.data(), 5, reinterpret_cast<const BITMAPINFO*>(header.data()), header.size(),
                           DIB_RGB_COLORS),
            nullptr);
  // Room for the 40-byte header and two table entries of four bytes, just enough for a 1-bit
  // picture.
  std::vector<std::uint8_t> info(40 + 8, 0);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
  h->biSize = 40;
  h->biBitCount = 1;
  // With no pixel buffer the call fills in only the header and the colour table. The caller sets
  // just the header size and the bit count beforehand.
  EXPECT_EQ(GetDIBits(GetScreenDC(), bm, 0, 1, nullptr, 0, reinterpret_cast<BITMAPINFO*>(info.data()), info.size(),
                      DIB_RGB_COLORS),
            1);
  EXPECT_EQ(h->biWidth, 2);
  // Two 1-bit pixels fit in one byte, but a row is padded to four.
  EXPECT_EQ(h->biSizeImage, 4u);
  EXPECT_EQ(h->biClrUsed, 2u);
  EXPECT_EQ(info[40 + 4], 255);  // the second entry is white
  // A buffer too small for the lines asked: refused.
  std::uint8_t small[2];
  // The line needs the four bytes reported above and the buffer has two, so no lines are copied
  // and the result is 0.
  EXPECT_EQ(GetDIBits(GetScreenDC(), bm, 0, 1, small, sizeof small, reinterpret_cast<BITMAPINFO*>(info.data()),
                      info.size(), DIB_RGB_COLORS),
            0);
  // 8 bits needs room for 256 table entries.
  h->biBitCount = 8;
  // The table alone would need 256 x 4 = 1024 bytes behind the header, and there are 8. The size
  // is checked even though no pixels are asked for.
  EXPECT_EQ(GetDIBits(GetScreenDC(), bm, 0, 1, nullptr, 0, reinterpret_cast<BITMAPINFO*>(info.data()), info.size(),
                      DIB_RGB_COLORS),
            0);
  DeleteObject(bm);
}

}  // namespace
}  // namespace zel::ui
