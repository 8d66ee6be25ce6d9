// Image readers, the class chosen by extension and the drawing of images
// with and without alpha, checked pixel by pixel.
#include "maintenance/uikit/images.h"

#include <gtest/gtest.h>

#include "maintenance/uikit/errors.h"
#include "maintenance/uikit/tests/image_fixture.h"

namespace zel::uikit::test {
namespace {

// The class of the error a call throws, "" when none.
template <class Fn>
std::string ErrorOf(Fn&& fn) {
  // Handlers are tried from top to bottom, so a class derived from another one in the list has to
  // stand before it. An exception of a type not listed passes through and reaches the test
  // framework.
  try {
    fn();
  } catch (const FileNotFound&) {
    return "FileNotFound";
  } catch (const FileBroken&) {
    return "FileBroken";
  } catch (const UnknownFormat&) {
    return "UnknownFormat";
  } catch (const InsufficientMemory&) {
    return "InsufficientMemory";
  } catch (const LogicalError&) {
    return "LogicalError";
  } catch (const SystemError&) {
    return "SystemError";
  }
  return "";
}

// Column 0 is fully transparent and column 5 fully opaque, so both ends of the blend occur in a 6
// x 5 picture. Between them the value depends on x and y, for example 49 at (1,1) and at most 196
// at (4,4), so swapped axes or flipped rows are noticed.
int Alpha(int x, int y) { return x == 0 ? 0 : x == 5 ? 255 : x * 40 + y * 9; }

// Makes a PNG in memory by writing it to a scratch file in the folder, reading that back and
// deleting it. The alpha callback is evaluated in either case, but its values reach the file only
// if with_alpha is set.
Bytes PngBytes(const ImageFolder& f, int w, int h, bool with_alpha, const std::function<int(int, int)>& alpha) {
  ui::Surface s;
  s.Create(w, h);
  std::vector<std::uint8_t> a(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s.Row(y)[x] = Picture(x, y);
      // The alpha values are stored row by row from the top, w to a row, to match the surface's
      // rows.
      a[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(alpha(x, y));
    }
  const auto p = f.path() / "scratch.png";
  EXPECT_EQ(ui::WritePngFile(p.string(), s, with_alpha ? &a : nullptr), ui::kDibOk);
  const std::string text = zel::test::ReadFile(p);
  // The scratch file has to go, as the next call uses the same name and the folder should hold
  // just what the test itself wrote.
  std::filesystem::remove(p);
  return Bytes(text.begin(), text.end());
}

// The name decides the class and the bytes merely have to suit the reader chosen. Case is ignored.
TEST(ImageFactory, ChoosesTheClassByTheTextAfterTheLastDot) {
  ImageFolder f;
  const Bytes tga = Tga({.width = 2, .height = 2}, Picture, Alpha);
  const Bytes bmp = Bmp24(2, 2, Picture);
  const Bytes png = PngBytes(f, 2, 2, false, Alpha);
  // The last dot may belong to a folder: for "f.old/noext" the text is "old/noext" and the
  // platform decoder is used, while "old/bmpfile" still leads to the plain class. "plain/noext"
  // has no dot and fails, which holds only while the path of the test folder has none either.
  struct Case {
    const char* name;
    const Bytes* bytes;
    const char* kind;  // "alpha", "plain", "gdi" or the error
  } cases[] = {
      {"a.Tga", &tga, "alpha"},          {"b.TGA", &tga, "alpha"},       {"c.bmp", &bmp, "plain"},
      {"d.BmP", &bmp, "plain"},          {"e.png", &png, "gdi"},         {"f.old/noext", &png, "gdi"},
      {"g.old/bmpfile", &bmp, "plain"},  {"plain/noext", &png, "SystemError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = U16(f.Write(c.name, *c.bytes));
    std::unique_ptr<CImage> image;
    const std::string error = ErrorOf([&] { image = CreateImageFromFile(path); });
    // A failing case leaves no image, so it must skip the checks below.
    if (std::string(c.kind) == "SystemError") {
      EXPECT_EQ(error, "SystemError");
      continue;
    }
    ASSERT_EQ(error, "");
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->IsLoaded());
    // The plain class has no cast of its own; it is what remains when neither of the two derived
    // classes fits.
    const std::string kind = dynamic_cast<CImageWithAlpha*>(image.get()) != nullptr ? "alpha"
                             : dynamic_cast<CGdiImage*>(image.get()) != nullptr     ? "gdi"
                                                                                    : "plain";
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(image->Width(), 2);
    EXPECT_EQ(DibPixel(image->Color(), 1, 0), Picture(1, 0));
  }
}

TEST(ImageFactory, MissingFilesAndForeignFormats) {
  ImageFolder f;
  // The extension leads to the decoder, and the file has a signature but no picture behind it. It
  // ends in the same error as a PNG that does not exist, while missing BMP and Targa files are
  // told apart as not found.
  f.Write("text.gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0});
  EXPECT_EQ(ErrorOf([&] { CreateImageFromFile(U16(f.path() / "none.bmp")); }), "FileNotFound");
  EXPECT_EQ(ErrorOf([&] { CreateImageFromFile(U16(f.path() / "none.tga")); }), "FileNotFound");
  // A load through the platform decoder fails as one failure.
  EXPECT_EQ(ErrorOf([&] { CreateImageFromFile(U16(f.path() / "none.png")); }), "UnknownFormat");
  EXPECT_EQ(ErrorOf([&] { CreateImageFromFile(U16(f.path() / "text.gif")); }), "UnknownFormat");
}

// Each damaged file must fail with the error of its kind: FileBroken when bytes are missing,
// UnknownFormat when the header asks for something the reader does not take. In both cases the Dib
// must stay without a header.
TEST(BmpReader, RefusesWhatTheHeaderCannotBack) {
  ImageFolder f;
  using ui::test::DibSpec;
  // The number of zero bytes after the header is chosen apart from the header's size fields, so a
  // file can promise more than it holds.
  auto bmp = [](DibSpec s, std::size_t bits) { return ui::test::BmpFile(ui::test::DibHeader(s), Bytes(bits, 0)); };
  Bytes wrong_sig = Bmp24(2, 2, Picture);
  wrong_sig[0] = 'X';
  Bytes cut = Bmp24(4, 4, Picture);
  // A 24-bit row of four pixels takes 12 bytes, so the picture needs 48 and is left with 43.
  cut.resize(cut.size() - 5);
  Bytes far_offset = Bmp24(2, 2, Picture);
  // Bytes 10 and 11 are the low half of the little-endian offset to the pixels. 0xF0 and 0x10 give
  // 0x10F0 = 4336, far beyond the end of a 2 x 2 picture.
  far_offset[10] = 0xF0;
  far_offset[11] = 0x10;
  // The oversized pictures carry all their pixels, for example 20000 x 3 = 60000 bytes, so their
  // size is the sole reason to refuse them. 16384 x 16384 at 32 bits passes the limit but would
  // need 1 GiB, and must fail for its missing bytes. A height of 0 is a valid, empty picture.
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
  } cases[] = {
      {"signature", wrong_sig, "UnknownFormat"},
      {"cut short", cut, "FileBroken"},
      {"file header only", Bytes{'B', 'M', 0, 0, 0, 0}, "FileBroken"},
      {"offset past the end", far_offset, "FileBroken"},
      {"top-down", bmp(DibSpec().Width(2).Height(-2), 16), "UnknownFormat"},
      {"width 0", bmp(DibSpec().Width(0).Height(2), 0), "UnknownFormat"},
      {"too wide", bmp(DibSpec().Width(20000).Height(1), 60000), "UnknownFormat"},
      {"too high", bmp(DibSpec().Width(1).Height(20000).Bits(8).Colors(std::vector<std::uint32_t>(256)), 80000),
       "UnknownFormat"},
      {"bit count 3", bmp(DibSpec().Width(2).Height(2).Bits(3), 8), "UnknownFormat"},
      {"core header", bmp(DibSpec().Width(2).Height(2).Core(), 16), "UnknownFormat"},
      {"colour table too long", bmp(DibSpec().Width(2).Height(2).Bits(1).ClrUsed(3).Colors({0, 1, 2}), 8),
       "UnknownFormat"},
      {"colour table missing", bmp(DibSpec().Width(2).Height(2).Bits(8).Colors({0, 1}), 8), "UnknownFormat"},
      {"huge height, short file", bmp(DibSpec().Width(16384).Height(16384).Bits(32), 64), "FileBroken"},
      {"height 0", bmp(DibSpec().Width(3).Height(0), 0), ""},
      {"32 bits", bmp(DibSpec().Width(2).Height(2).Bits(32), 16), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = U16(f.Write("case.bmp", c.bytes));
    // A new Dib per case keeps a header loaded by one case from hiding a failure in the next.
    Dib dib;
    EXPECT_EQ(ErrorOf([&] { dib.LoadBmp(path); }), c.error);
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(dib.HasHeader());
    } else {
      // A failed load may not leave a half-filled picture behind.
      EXPECT_FALSE(dib.HasHeader());
    }
  }
  Dib none;
  EXPECT_EQ(ErrorOf([&] { none.LoadBmp(U16(f.path() / "missing.bmp")); }), "FileNotFound");
}

TEST(TargaReader, AcceptsOnlyUncompressedBottomUp32Bits) {
  ImageFolder f;
  Bytes cut = Tga({.width = 3, .height = 3}, Picture, Alpha);
  // One missing byte at the end of the last row is enough to make the file broken.
  cut.resize(cut.size() - 1);
  Bytes header_only = Tga({.width = 3, .height = 3}, Picture, Alpha);
  // The Targa header has 18 bytes, so ten of them do not even reach the size fields.
  header_only.resize(10);
  // The claimed pixels come to 30000 x 30000 x 4 = 3,600,000,000 bytes, more than a signed 32-bit
  // number can hold, so the size must be computed in a wider type to be compared with the file.
  Bytes huge = Tga({.width = 1, .height = 1}, Picture, Alpha);
  huge[12] = huge[14] = 0x30;
  huge[13] = huge[15] = 0x75;  // 30000 x 30000, four bytes of pixels
  // The limit of 16384 holds for an empty picture as well: 23140 x 0 is refused. The huge file
  // exceeds the limit too but is expected as FileBroken, so the missing bytes are noticed before
  // the limit is applied. Keep that order, or the error changes.
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
  } cases[] = {
      {"run-length", Tga({.width = 2, .height = 2, .image_type = 10}, Picture, Alpha), "UnknownFormat"},
      {"colour map", Tga({.width = 2, .height = 2, .map_type = 1}, Picture, Alpha), "UnknownFormat"},
      {"24 bits", Tga({.width = 2, .height = 2, .depth = 24}, Picture, Alpha), "UnknownFormat"},
      {"top-left origin", Tga({.width = 2, .height = 2, .descriptor = 0x28}, Picture, Alpha), "UnknownFormat"},
      {"image id", Tga({.width = 2, .height = 2, .id_length = 4}, Picture, Alpha), "UnknownFormat"},
      {"negative width", Tga({.width = -2, .height = 2}, Picture, Alpha), "UnknownFormat"},
      {"negative height", Tga({.width = 2, .height = -2}, Picture, Alpha), "UnknownFormat"},
      {"cut short", cut, "FileBroken"},
      {"header cut", header_only, "FileBroken"},
      {"huge, short file", huge, "FileBroken"},
      {"without alpha bits in the descriptor", Tga({.width = 2, .height = 2, .descriptor = 0}, Picture, Alpha), ""},
      {"height 0", Tga({.width = 4, .height = 0}, Picture, Alpha), ""},
      {"too wide, no rows", Tga({.width = 23140, .height = 0}, Picture, Alpha), "UnknownFormat"},
      {"too wide, all rows there", Tga({.width = 16385, .height = 1}, Picture, Alpha), "UnknownFormat"},
      {"too high", Tga({.width = 1, .height = 16385}, Picture, Alpha), "UnknownFormat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = U16(f.Write("case.tga", c.bytes));
    CImageWithAlpha image;
    EXPECT_EQ(ErrorOf([&] { image.Load(path); }), c.error);
    // Comparing with FALSE turns the BOOL into a bool, so that any non-zero value counts as
    // loaded.
    EXPECT_EQ(image.IsLoaded() != FALSE, std::string(c.error).empty());
  }
  CImageWithAlpha none;
  EXPECT_EQ(ErrorOf([&] { none.Load(U16(f.path() / "missing.tga")); }), "FileNotFound");
}

TEST(TargaReader, RowsAndAlphaLandInStorageOrder) {
  ImageFolder f;
  CImageWithAlpha image;
  image.Load(U16(f.Write("p.tga", Tga({.width = 6, .height = 5}, Picture, Alpha))));
  ASSERT_EQ(image.Width(), 6);
  ASSERT_EQ(image.Height(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(DibPixel(image.Color(), x, y), Picture(x, y));
      // The alpha plane is stored with the bottom row first, like the colour plane: picture row 0
      // lies in GetRow(4) and row 4 in GetRow(0). DibPixel takes y from the top and needs no such
      // change.
      EXPECT_EQ(image.Alpha().GetRow(4 - y)[x], Alpha(x, y));
    }
  EXPECT_TRUE(image.HasAlpha());
}

TEST(DibPixels, EightAndTwentyFourBitsAndRowsOutside) {
  ImageFolder f;
  using ui::test::DibSpec;
  // 8 bits, 3 x 2, bottom row first: indices 0 1 2 / 2 1 0.
  Bytes bits = {2, 1, 0, 0, 0, 1, 2, 0};
  const auto path8 = f.Write("eight.bmp", ui::test::BmpFile(ui::test::DibHeader(DibSpec().Width(3).Height(2).Bits(8).ClrUsed(3).Colors(
                                                                 {0x102030, 0xA0B0C0, 0xFF0001})),
                                                             bits));
  Dib d8;
  d8.LoadBmp(U16(path8));
  // GetPixel counts rows from the bottom. Its (0,0) reads the first stored byte, index 2, which is
  // the table colour 0xFF0001.
  EXPECT_EQ(d8.GetPixel(0, 0), ui::RGB(0xFF, 0x00, 0x01));
  EXPECT_EQ(d8.GetPixel(1, 0), ui::RGB(0xA0, 0xB0, 0xC0));
  EXPECT_EQ(d8.GetPixel(0, 1), ui::RGB(0x10, 0x20, 0x30));
  // Column 3 lies in the padding that fills the row up to four bytes. The byte there is 0 and
  // would give the colour 0x102030 if it were read; a point outside the width answers 0 instead.
  EXPECT_EQ(d8.GetPixel(3, 1), 0u);
  Dib d24 = MakeDib(4, 3, Picture);
  // With a height of 3, row 0 from the bottom is picture row 2. The expected pixel is converted
  // because GetPixel returns red in the low byte, while Picture gives it in the high one.
  EXPECT_EQ(d24.GetPixel(2, 0), ui::ColorFromPixel(Picture(2, 2)));
  EXPECT_EQ(d24.GetPixel(3, 2), ui::ColorFromPixel(Picture(3, 0)));
  Dib d32;
  d32.Create(2, 2, 32);
  EXPECT_EQ(d32.GetPixel(0, 0), 0u);
  // Rows run from 0 to 2 here. Anything outside throws and does not return a pointer, even the row
  // directly after the last.
  for (int row : {-1, 3, 1000}) EXPECT_EQ(ErrorOf([&] { d24.GetRow(row); }), "LogicalError") << row;
  EXPECT_EQ(ErrorOf([&] { d24.GetRow(2); }), "");
  // Consecutive rows lie one stride apart in rising order. Four pixels of three bytes fill 12
  // bytes, already a multiple of four, so three rows take 36.
  EXPECT_EQ(d24.GetRow(1) - d24.GetRow(0), d24.Stride());
  EXPECT_EQ(d24.Stride(), 12);
  EXPECT_EQ(d24.ByteSize(), 36u);
  Dib grey;
  grey.Create(2, 1, 8);
  // A new 8-bit picture starts out white and its table is a grey ramp, so index 0x40 reads as the
  // grey 0x404040.
  EXPECT_EQ(grey.GetPixel(0, 0), ui::RGB(255, 255, 255));
  grey.GetRow(0)[1] = 0x40;
  EXPECT_EQ(grey.GetPixel(1, 0), ui::RGB(0x40, 0x40, 0x40));
}

TEST(DibCopy, CutsToBothBitmapsAndRefusesOtherBitCounts) {
  Dib dest;
  dest.Create(4, 4, 24);
  const Dib src = MakeDib(3, 3, Picture);
  // The 10 x 10 request is cut to the 2 x 2 pixels left between (2,2) and the edge of the 4 x 4
  // destination.
  EXPECT_TRUE(dest.CopyRect(2, 2, 10, 10, src, 0, 0));
  // The first of the two columns falls on x = -1 and is dropped. The source start has to move
  // along with it, so (0,0) receives source pixel (2,1) and not (1,1).
  EXPECT_TRUE(dest.CopyRect(-1, 0, 2, 1, src, 1, 1));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // White is what Create left, so it marks the pixels that neither copy may touch.
      std::uint32_t want = 0xFFFFFF;
      if (x >= 2 && y >= 2) want = Picture(x - 2, y - 2);
      if (x == 0 && y == 0) want = Picture(2, 1);
      EXPECT_EQ(DibPixel(dest, x, y), want) << x << "," << y;
    }
  Dib eight;
  eight.Create(4, 4, 8);
  // A difference in bit count is a failure, while a copy cut down to nothing, as below, counts as
  // success.
  EXPECT_FALSE(eight.CopyRect(0, 0, 1, 1, src, 0, 0));
  EXPECT_TRUE(dest.CopyRect(0, 0, 2, 2, src, 5, 5));  // nothing left
}

// What the image tests draw on: a reference DC with a coloured picture and
// a white destination, 10 x 8.
struct Canvas {
  CMemDC reference{nullptr, 10, 8};
  CMemDC dest{nullptr, 10, 8};
  // The white destination makes untouched pixels recognisable, and the coloured reference shows
  // where a blended background came from.
  Canvas() {
    Fill(reference, Reference);
    Fill(dest, [](int, int) { return 0xFFFFFFu; });
  }
};

// The Targa blend, computed for each of the three channels with weights out of 256 and rounded
// down. Alpha 0 gives the background exactly, but alpha 255 leaves it a weight of 1: 255 over 0
// becomes 255 * 255 / 256 = 254.
std::uint32_t TgaBlend(std::uint32_t img, std::uint32_t bg, unsigned a) {
  std::uint32_t out = 0;
  for (int s = 0; s <= 16; s += 8)
    out |= ((((img >> s) & 0xFF) * a + (256 - a) * ((bg >> s) & 0xFF)) / 256) << s;
  return out;
}

// The ordinary source-over rule with weights out of 255. Adding 127 rounds to the nearest value:
// 255 over 0 at alpha 128 gives (32640 + 127) / 255 = 128. Unlike in the Targa blend, alpha 255
// gives the image's colour exactly.
std::uint32_t SourceOver(std::uint32_t img, std::uint32_t bg, unsigned a) {
  std::uint32_t out = 0;
  for (int s = 0; s <= 16; s += 8)
    out |= ((((img >> s) & 0xFF) * a + ((bg >> s) & 0xFF) * (255 - a) + 127) / 255) << s;
  return out;
}

// Right and bottom are exclusive, as in the RECT values passed to DrawAt.
bool Inside(int x, int y, int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; }

// The two draws overlap between (4,3) and (6,5). Both blend with the reference DC and not with
// what the destination already shows, so the first picture must not shine through the second.
TEST(ImageDrawing, TargaBlendsOverTheReference) {
  ImageFolder f;
  auto image = CreateImageFromFile(U16(f.Write("p.tga", Tga({.width = 6, .height = 5}, Picture, Alpha))));
  Canvas c;
  image->Draw(&c.dest, &c.reference);
  image->DrawAt(&c.dest, &c.reference, ui::RECT{4, 3, 10, 8});
  ExpectPicture(PixelsOf(c.dest),
                [](int x, int y) {
                  // The later draw is tested first, since it wins where the two overlap.
                  if (Inside(x, y, 4, 3, 10, 8)) return TgaBlend(Picture(x - 4, y - 3), Reference(x, y), Alpha(x - 4, y - 3));
                  if (Inside(x, y, 0, 0, 6, 5)) return TgaBlend(Picture(x, y), Reference(x, y), Alpha(x, y));
                  return 0xFFFFFFu;
                },
                "targa_over_reference");
  // Alpha 0 keeps the background; alpha 255 keeps 1/256 of it.
  EXPECT_EQ(PixelsOf(c.dest).At(0, 1), Reference(0, 1));
  const std::uint32_t opaque = PixelsOf(c.dest).At(5, 1);
  EXPECT_NE(opaque, Picture(5, 1));
  EXPECT_EQ(opaque, TgaBlend(Picture(5, 1), Reference(5, 1), 255));
}

// Goes through the platform decoder, so the expected values use SourceOver and not the Targa
// formula. Exchanging the two would make the pictures differ in small rounding steps.
TEST(ImageDrawing, PngWithAlphaIsSourceOverTheReference) {
  ImageFolder f;
  auto image = CreateImageFromFile(U16(f.Write("p.png", PngBytes(f, 6, 5, true, Alpha))));
  ASSERT_NE(dynamic_cast<CGdiImage*>(image.get()), nullptr);
  EXPECT_TRUE(image->HasAlpha());
  Canvas c;
  image->Draw(&c.dest, &c.reference);
  ExpectPicture(PixelsOf(c.dest),
                [](int x, int y) {
                  return Inside(x, y, 0, 0, 6, 5) ? SourceOver(Picture(x, y), Reference(x, y), Alpha(x, y))
                                                  : 0xFFFFFFu;
                },
                "png_over_reference");
  // The colour bitmap holds the file's colours.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(DibPixel(image->Color(), x, y), Picture(x, y));
}

TEST(ImageDrawing, PngAlphaFlagFollowsTheFileNotThePixels) {
  ImageFolder f;
  // The alpha channel is present but 255 everywhere. HasAlpha still has to say yes, without
  // scanning the pixels.
  auto opaque_rgba = CreateImageFromFile(U16(f.Write("a.png", PngBytes(f, 3, 2, true, [](int, int) { return 255; }))));
  EXPECT_TRUE(opaque_rgba->HasAlpha());
  auto rgb = CreateImageFromFile(U16(f.Write("b.png", PngBytes(f, 3, 2, false, Alpha))));
  EXPECT_FALSE(rgb->HasAlpha());
  // The text after the last dot is "old/pic", which sends a BMP file through the decoder and not
  // to the BMP reader.
  auto bmp_through_decoder = CreateImageFromFile(U16(f.Write("c.old/pic", Bmp24(3, 2, Picture))));
  EXPECT_FALSE(bmp_through_decoder->HasAlpha());
  // An opaque image draws its own pixels.
  Canvas c;
  rgb->Draw(&c.dest, &c.reference);
  EXPECT_EQ(PixelsOf(c.dest).At(2, 1), Picture(2, 1));
}

TEST(ImageDrawing, BitmapDrawAtTakesTheRectangleSizeWithoutScaling) {
  ImageFolder f;
  auto image = CreateImageFromFile(U16(f.Write("p.bmp", Bmp24(6, 5, Picture))));
  Canvas c;
  // The rectangle is 4 x 3 while the picture is 6 x 5, so its top left part is copied pixel for
  // pixel and the rest is cut off. No reference is needed without alpha.
  image->DrawAt(&c.dest, nullptr, ui::RECT{3, 2, 7, 5});
  ExpectPicture(PixelsOf(c.dest),
                [](int x, int y) { return Inside(x, y, 3, 2, 7, 5) ? Picture(x - 3, y - 2) : 0xFFFFFFu; },
                "bmp_draw_at");
  image->Draw(&c.dest, nullptr);
  EXPECT_EQ(PixelsOf(c.dest).At(5, 4), Picture(5, 4));
  // Draw covers columns 0 to 5, so (6,4) still shows the earlier DrawAt: 6 - 3 = 3 and 4 - 2 = 2.
  // Column 7 lies outside both draws.
  EXPECT_EQ(PixelsOf(c.dest).At(6, 4), Picture(3, 2));
  EXPECT_EQ(PixelsOf(c.dest).At(7, 4), 0xFFFFFFu);
}

// An image without pixels counts as loaded, and drawing it must leave the destination alone even
// when DrawAt names a real rectangle.
TEST(ImageDrawing, EmptyTargaDrawsNothing) {
  ImageFolder f;
  auto image = CreateImageFromFile(U16(f.Write("e.tga", Tga({.width = 0, .height = 0}, Picture, Alpha))));
  EXPECT_TRUE(image->IsLoaded());
  Canvas c;
  image->Draw(&c.dest, &c.reference);
  image->DrawAt(&c.dest, &c.reference, ui::RECT{1, 1, 5, 5});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(PixelsOf(c.dest).At(x, y), 0xFFFFFFu);
}

TEST(ImageDrawing, ResizeAndCloneKeepColourAndAlphaTogether) {
  ImageFolder f;
  auto image = CreateImageFromFile(U16(f.Write("p.tga", Tga({.width = 6, .height = 5}, Picture, Alpha))));
  // The clone has to be taken before the resize, so that the checks below can show that the
  // original's change does not reach it.
  std::unique_ptr<CImage> copy(image->Clone());
  ASSERT_NE(dynamic_cast<CImageWithAlpha*>(copy.get()), nullptr);
  ASSERT_TRUE(image->Resize(9, 7, 2, 1, 1, 1));
  auto* resized = dynamic_cast<CImageWithAlpha*>(image.get());
  EXPECT_EQ(resized->Alpha().Width(), 9);
  EXPECT_EQ(resized->Alpha().Height(), 7);
  EXPECT_EQ(copy->Width(), 6);  // the clone is its own
  // The rightmost column of both planes is the source's last column.
  EXPECT_EQ(DibPixel(image->Color(), 8, 0), Picture(5, 0));
  // Row 6 is the top row of the seven stored from the bottom. Column 8 comes from source column 5
  // with alpha 255, and column 0 from source column 0 with alpha 0, so the edges of the alpha
  // plane follow the colour plane.
  EXPECT_EQ(resized->Alpha().GetRow(6)[8], 255);
  EXPECT_EQ(resized->Alpha().GetRow(6)[0], 0);
  Canvas c;
  copy->Draw(&c.dest, &c.reference);
  // Blending from the clone after the resize shows that its alpha plane is still the original one,
  // too.
  EXPECT_EQ(PixelsOf(c.dest).At(1, 1), TgaBlend(Picture(1, 1), Reference(1, 1), Alpha(1, 1)));
}

}  // namespace
}  // namespace zel::uikit::test
