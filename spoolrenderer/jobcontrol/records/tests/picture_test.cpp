// Pictures, the raster operation table, colour routines: conversions, the
// chunked list and the bounded formatting.
#include <gtest/gtest.h>

#include <limits>

#include "spoolrenderer/jobcontrol/records/colour_routines.h"
#include "spoolrenderer/jobcontrol/records/page_builder.h"
#include "spoolrenderer/jobcontrol/records/picture.h"
#include "spoolrenderer/jobcontrol/records/record_object.h"

namespace zel::jc {
namespace {

// Copies the bytes out instead of casting the pointer, so a field may lie at any address. The
// value is read in the machine's own byte order.
template <typename T>
T Rd(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

TEST(Pictures, SixteenBitsBecomeTwentyFour) {
  // Width 3, 6 bytes a row: pure red, green, blue in 5-5-5.
  Bytes pixels;
  // Stored low byte first, two bytes a pixel: 0x7C00 becomes 00 7C.
  for (std::uint16_t v : {std::uint16_t{0x7C00}, std::uint16_t{0x03E0}, std::uint16_t{0x001F}}) {
    pixels.push_back(static_cast<std::uint8_t>(v));
    pixels.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  Bytes bytes = MakePicture(4, 3, 1, 6, {}, pixels);
  Picture pic;
  LoadPictureFromRecord(pic, bytes.data(), bytes.size(), 0);
  ASSERT_TRUE(pic.Present());
  EXPECT_EQ(Rd<std::uint16_t>(pic.data), 5);
  // Three pixels of three bytes are 9, rounded up to a multiple of four: 12 bytes a row, and with
  // one row also 12 in all.
  EXPECT_EQ(Rd<std::uint32_t>(pic.data + 12), 12u);
  EXPECT_EQ(Rd<std::uint32_t>(pic.data + 20), 12u);
  const Bytes rows(pic.data + 28, pic.data + 28 + 9);
  // Bytes run blue, green, red, so the red pixel comes first as 0, 0, 255. A full five-bit value
  // of 31 becomes 255, not 248.
  EXPECT_EQ(rows, (Bytes{0, 0, 255, 0, 255, 0, 255, 0, 0}));
  EXPECT_EQ(bytes[0], 4);  // the record keeps its picture

  // 32 bits with masks in the colour table, converted in place.
  const std::uint32_t masks[3] = {0xFF000000u, 0x00FF0000u, 0x0000FF00u};
  Bytes table(12);
  std::memcpy(table.data(), masks, 12);
  Bytes thirty_two = MakePicture(7, 2, 1, 8, table, {0, 0x30, 0x20, 0x10, 0, 0xFF, 0, 0}, 0, 3);
  Picture p32;
  LoadPictureFromRecord(p32, thirty_two.data(), thirty_two.size(), 0);
  // Three bytes a pixel need less room than four, so the result fits in the record's own buffer.
  // Its pixels start at offset 28, where the masks were.
  EXPECT_EQ(p32.data, thirty_two.data());
  EXPECT_EQ(Rd<std::uint16_t>(thirty_two.data()), 5);
  EXPECT_EQ(Bytes(thirty_two.begin() + 28, thirty_two.begin() + 34), (Bytes{0x30, 0x20, 0x10, 0xFF, 0, 0}));
}

// A picture of width 0 and rows of no bytes may name any height: it is
// converted to a 24-bit picture of no pixel bytes that keeps its height.
TEST(Pictures, EmptyRowsOfAnyHeight) {
  // Both signs of the height, the private copy and the palette expansion are covered. A size
  // worked out from height times row bytes must come to 0 here and not overflow on the way.
  const struct {
    std::uint16_t kind;
    std::int32_t height;
    std::uint32_t mode;
  } cases[] = {{4, 0x7FFFFFFF, 0}, {4, -0x7FFFFFFF, 0}, {7, 0x7FFFFFFF, 0}, {7, 0x7FFFFFFF, kLoadPrivateCopy},
               {2, 0x7FFFFFFF, kLoadExpandPalette}};
  for (const auto& c : cases) {
    Bytes bytes = MakePicture(c.kind, 0, c.height, 0, c.kind == 2 ? Bytes{1, 2, 3, 0} : Bytes{}, {});
    Picture pic;
    LoadPictureFromRecord(pic, bytes.data(), bytes.size(), c.mode);
    ASSERT_TRUE(pic.Present()) << c.kind;
    EXPECT_EQ(Rd<std::uint16_t>(pic.data), 5) << c.kind;
    EXPECT_EQ(Rd<std::int32_t>(pic.data + 8), c.height) << c.kind;
    EXPECT_EQ(Rd<std::uint32_t>(pic.data + 12), 0u) << c.kind;
    EXPECT_EQ(Rd<std::uint32_t>(pic.data + 20), 0u) << c.kind;
    // The size is the head alone: neither pixels nor the palette of the expanded picture are
    // counted.
    EXPECT_EQ(pic.size, std::uint64_t{kPictureHead}) << c.kind;
  }
}

// Extents of an image record's edges, whatever edges the record names: at
// most the largest int, and the scale from them stays finite.
TEST(Pictures, ImageExtentsOfAnyEdges) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // The third pair lies 1885405184 + 368836508 = 2254241692 apart, more than an int holds, and is
  // cut to 2147483647. From kMin to 0 is one too many and is cut as well, while kMin + 1 to 0 is
  // exactly the largest int. Reversed edges give the same positive extent.
  const struct {
    std::int32_t from, to, extent;
  } cases[] = {{0, 100, 100}, {100, 0, 100}, {-368836508, 1885405184, kMax}, {kMin, kMax, kMax},
               {kMax, kMin, kMax}, {kMin, 0, kMax}, {kMin + 1, 0, kMax}, {-5, -5, 0}};
  std::uint8_t pixel[4] = {};
  for (const auto& c : cases) {
    RecordObject o;
    o.picture.data = pixel;
    o.picture.size = sizeof pixel;
    o.source[0] = o.source[1] = o.dest[0] = o.dest[1] = c.from;
    o.source[2] = o.source[3] = o.dest[2] = o.dest[3] = c.to;
    std::int32_t s[2], d[2], scale[2];
    ImageSourceSize(o, s);
    ImageDestinationSize(o, d);
    ImageScale(o, scale);
    EXPECT_EQ(s[0], c.extent) << c.from << " " << c.to;
    EXPECT_EQ(s[1], c.extent);
    EXPECT_EQ(d[0], c.extent);
    EXPECT_EQ(d[1], c.extent);
    // Source and destination have the same extents, so the scale is the value for one to one,
    // 50000. An extent of 0 answers 0 instead of dividing by it.
    EXPECT_EQ(scale[0], c.extent ? 50000 : 0);
    o.picture.data = nullptr;  // not the object's to free
  }
}

TEST(Pictures, PaletteExpansion) {
  Bytes table{10, 20, 30, 0, 40, 50, 60, 0};
  // Two rows of three indices, each padded to four bytes. The table has two colours, so index 7 in
  // the second row points past its end.
  Bytes bytes = MakePicture(2, 3, 2, 4, table, {1, 0, 1, 0, 0, 1, 7, 0});
  Picture pic;
  LoadPictureFromRecord(pic, bytes.data(), bytes.size(), kLoadExpandPalette);
  ASSERT_TRUE(pic.Present());
  EXPECT_TRUE(pic.flags & kPicPaletteExpanded);
  EXPECT_EQ(Rd<std::uint16_t>(pic.data), 5);
  EXPECT_EQ(Rd<std::uint32_t>(pic.data + 12), 12u);
  // The new width is taken from the padded row, so the three pixels of the record are reported as
  // four.
  EXPECT_EQ(Rd<std::int32_t>(pic.data + 4), 4);  // 12 / 3
  EXPECT_EQ(Bytes(pic.data + 28, pic.data + 37), (Bytes{40, 50, 60, 10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(Bytes(pic.data + 40, pic.data + 49), (Bytes{10, 20, 30, 40, 50, 60, 0, 0, 0}));  // index 7: none
}

TEST(Pictures, DensityAndTint) {
  Bytes bytes = MakePicture(5, 2, 1, 8, {}, {0, 0, 0, 255, 255, 255, 0, 0});
  Picture pic;
  pic.data = bytes.data();
  pic.size = bytes.size();
  // Density 50 moves black halfway to white, 255 / 2 rounded up to 128, and white stays at 255.
  DensityAndTint(pic, 50, 0, false);
  EXPECT_EQ(Bytes(bytes.begin() + 28, bytes.begin() + 34), (Bytes{128, 128, 128, 255, 255, 255}));
  Bytes black = MakePicture(5, 1, 1, 4, {}, {0, 0, 0, 0});
  Picture tinted;
  tinted.data = black.data();
  tinted.size = black.size();
  // The tint has red in its low byte, while the pixel is stored blue first. At half density red
  // stays 255 and the other two channels rise to 128.
  DensityAndTint(tinted, 50, 0x0000FF, true);
  EXPECT_EQ(Bytes(black.begin() + 28, black.begin() + 31), (Bytes{128, 128, 255}));  // blue, green, red
  Bytes palette = MakePicture(2, 1, 1, 4, {0, 0, 0, 0, 100, 100, 100, 0}, {0, 0, 0, 0});
  Picture pal;
  pal.data = palette.data();
  pal.size = palette.size();
  // With a palette the colours in the table are changed, not the indices. The black entry takes
  // the green tint in full, the grey of 100 is left alone, and the fourth bytes stay 0.
  DensityAndTint(pal, 100, 0x00FF00, true);
  EXPECT_EQ(Bytes(palette.begin() + 28, palette.begin() + 36), (Bytes{0, 255, 0, 0, 100, 100, 100, 0}));
}

TEST(Pictures, ColourClassOfThePalette) {
  struct Case {
    const char* name;
    Bytes groups;
    std::uint8_t rop;
    std::uint32_t expect;
  };
  // A grey among black and white still gives 0x2000, and so does one pure green among greys, but
  // black beside a true colour gives 0x4000. Two and three greys differ only in the bit 0x8000. A
  // raster operation that ignores the source answers 0 whatever the colours are.
  const Case cases[] = {
      {"black, white, grey", {0, 0, 0, 0, 255, 255, 255, 0, 10, 10, 10, 0}, 0xCC, 0x2000},
      {"two greys", {10, 10, 10, 0, 20, 20, 20, 0}, 0xCC, 0x1000 | 0x8000},
      {"three greys", {10, 10, 10, 0, 20, 20, 20, 0, 30, 30, 30, 0}, 0xCC, 0x1000},
      {"green is two-level", {0, 255, 0, 0, 9, 9, 9, 0, 8, 8, 8, 0}, 0xCC, 0x2000},
      {"colour", {1, 2, 3, 0, 0, 0, 0, 0}, 0xCC, 0x4000},
      {"0xFC uses the source", {1, 2, 3, 0}, 0xFC, 0x4000},
      {"0xF0 does not", {1, 2, 3, 0}, 0xF0, 0},
  };
  for (const Case& c : cases) {
    // The colour table is empty, so the groups passed as pixels land directly behind the head,
    // where a palette would begin.
    Bytes bytes = MakePicture(5, 1, 1, 4, {}, c.groups);
    Picture pic;
    pic.data = bytes.data();
    pic.size = bytes.size();
    EXPECT_EQ(ColourClass(pic, c.rop), c.expect) << c.name;
  }
}

TEST(Pictures, RasterOperationTable) {
  // The low three bits tell which operands the operation reads: 1 the pattern, 2 the source, 4 the
  // destination. 0xCC reads the source alone, 0xF0 the pattern, 0xAA the destination, 0x00 none
  // and 0xB8 all three.
  EXPECT_EQ(RopInfo(0xFC) & 0x7, 0x3u);  // pattern and source
  EXPECT_EQ(RopInfo(0xFC) & 0x1F0000, 0x80000u);
  EXPECT_EQ(RopInfo(0xCC), 0x10000u | 0x2);
  EXPECT_EQ(RopInfo(0xAA), 0x10000u | 0x4);
  EXPECT_EQ(RopInfo(0xF0), 0x10000u | 0x1);
  EXPECT_EQ(RopInfo(0x00), 0x10000u);
  EXPECT_EQ(RopInfo(0x5A) & 0x1F0000, 0x20000u);
  EXPECT_EQ(RopInfo(0xB8), 0x40000u | 0x7);
  EXPECT_EQ(RopInfo(0x01) & 0x1F0000, 0x100000u);
}

// Fails at the n-th pixel.
class FailingTranslator : public Translator {
 public:
  // Pixels count from 0, so -1 is a position that is not reached and the translator does not fail.
  explicit FailingTranslator(int fail_at) : fail_at_(fail_at) {}
  // Mutable because the count has to advance inside a const method. The failing call is counted
  // too: failing at 100 leaves 101.
  mutable int calls = 0;
  bool TranslatePixel(std::uint8_t bgr[3]) const override {
    if (calls++ == fail_at_) return false;
    bgr[0] = bgr[1] = bgr[2] = 0x77;
    return true;
  }
  // Refuses every block of rows, so a picture without a palette cannot be converted with this
  // class, whatever fail_at is.
  bool TranslateRows(const std::uint8_t*, std::uint8_t*, std::uint32_t, std::uint32_t) const override { return false; }

 private:
  int fail_at_;
};

TEST(ColourRoutines, AFailedPaletteEntryRestoresThePalette) {
  Bytes table(256 * 4);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
  Bytes bytes = MakePicture(2, 1, 1, 4, table, {0, 0, 0, 0});
  const Bytes before = bytes;
  // By the time entry 100 fails, the hundred before it have been translated to 0x77. The
  // comparison with the copy therefore shows that they were put back, not merely that the work
  // stopped.
  FailingTranslator fails(100);
  EXPECT_EQ(ConvertPicture(bytes.data(), bytes.size(), fails), 0);
  EXPECT_EQ(bytes, before);
  EXPECT_EQ(fails.calls, 101);
  FailingTranslator never(-1);
  EXPECT_EQ(ConvertPicture(bytes.data(), bytes.size(), never), 1);
  EXPECT_EQ(bytes[28], 0x77);
  EXPECT_EQ(bytes[31], 3);  // the fourth byte stays
  // Pixels: a refused translation leaves them.
  Bytes rgb = MakePicture(5, 1, 1, 4, {}, {1, 2, 3, 0});
  const Bytes rgb_before = rgb;
  // A 24-bit picture goes through TranslateRows, so it fails even with the translator that accepts
  // every single pixel.
  EXPECT_EQ(ConvertPicture(rgb.data(), rgb.size(), never), 0);
  EXPECT_EQ(rgb, rgb_before);
  std::uint16_t colour[3] = {1, 2, 3};
  FailingTranslator first(0);
  EXPECT_EQ(ConvertColour(colour, first), kConvertFailed);
  EXPECT_EQ(colour[0], 1);
}

TEST(ColourRoutines, BoundedWideFormatting) {
  const std::u16string path(300, u'a');
  char16_t out[260];
  // The limit counts characters including the terminator: 260 leaves room for 259, and the cut
  // text is still terminated.
  EXPECT_EQ(FormatWide(out, 260, u"%s", path.c_str()), kFormatInsufficientBuffer);
  EXPECT_EQ(std::u16string(out).size(), 259u);
  // Here %s takes 16-bit text and %S narrow text, so swapping the two would read the argument with
  // the wrong character width.
  EXPECT_EQ(FormatWide(out, 260, u"%s\\%s %d %05u %x %S %c%%", u"dir", u"name", -12, 42u, 255u, "n", u'z'), 0);
  EXPECT_EQ(std::u16string(out), u"dir\\name -12 00042 ff n z%");
  // A capacity of 0 leaves no room even for a terminator, and 0x80000000 is past the largest
  // signed 32-bit value. Both are refused as arguments, not reported as a short buffer.
  EXPECT_EQ(FormatWide(out, 0, u"x"), kFormatInvalidArgument);
  EXPECT_EQ(FormatWide(out, 0x80000000u, u"x"), kFormatInvalidArgument);
  // The full text is "7   |", the number padded on the right to four places. Three characters hold
  // "7", one space and the terminator.
  EXPECT_EQ(FormatWide(out, 3, u"%-4d|", 7), kFormatInsufficientBuffer);
  EXPECT_EQ(std::u16string(out), u"7 ");
  EXPECT_EQ(JcTraceLine(0, u"x"), 0);
  EXPECT_EQ(JcTraceLine(8, nullptr), 0);
  EXPECT_EQ(JcTraceLine(5, u"%s", u"abcdefgh"), 5);
}

TEST(ColourRoutines, ChunkedList) {
  // Static, so that the lambda can count without a capture and still convert to a plain function
  // pointer. It is reset by hand because a static keeps its value if the test runs again in the
  // same process.
  static int destroyed = 0;
  destroyed = 0;
  ChunkedList list(4, [](void* p) {
    ++destroyed;
    delete static_cast<int*>(p);
  });
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(list.Append(new int(i)));
  EXPECT_EQ(list.Count(), 10u);
  EXPECT_EQ(*static_cast<int*>(list.Get(7)), 7);
  // Get also sets the read position, and Next returns the element there before moving on: 7 once
  // more, then 8.
  EXPECT_EQ(*static_cast<int*>(list.Next()), 7);
  EXPECT_EQ(*static_cast<int*>(list.Next()), 8);
  EXPECT_EQ(list.Get(10), nullptr);
  list.Free();
  EXPECT_EQ(destroyed, 10);
  EXPECT_EQ(list.Count(), 0u);
}

// Lists of more elements than their first blocks hold, and refilled after a
// free: every element is found by index and by the read position.
TEST(ColourRoutines, ChunkedListAcrossBlocks) {
  struct Case {
    std::uint32_t block_size, count;
  };
  static int destroyed = 0;
  // The cases place the count below, at and above the block size, with 63 and 64 side by side for
  // the boundary. A block size of 0 must still work, and 0x20000 is larger than its 70000
  // elements.
  for (const Case c : {Case{0, 5}, Case{2, 7}, Case{63, 200}, Case{64, 63}, Case{64, 64}, Case{100, 1000},
                       Case{4096, 10000}, Case{0x20000, 70000}}) {
    ChunkedList list(c.block_size, [](void* p) {
      ++destroyed;
      delete static_cast<std::uint32_t*>(p);
    });
    // The second round fills the same list again, so anything Free left behind from the first
    // would show up in the count or the values.
    for (int round = 0; round < 2; ++round) {
      destroyed = 0;
      for (std::uint32_t i = 0; i < c.count; ++i) ASSERT_TRUE(list.Append(new std::uint32_t(i)));
      ASSERT_EQ(list.Count(), c.count);
      for (std::uint32_t i = 0; i < c.count; ++i)
        ASSERT_EQ(*static_cast<std::uint32_t*>(list.Get(i)), i) << c.block_size << " " << i;
      EXPECT_EQ(list.Get(c.count), nullptr);
      // The indexed reads moved the read position to the end, so it has to be set back before Next
      // can walk the list from element 0.
      list.Rewind();
      for (std::uint32_t i = 0; i < c.count; ++i) ASSERT_EQ(*static_cast<std::uint32_t*>(list.Next()), i);
      EXPECT_EQ(list.Next(), nullptr);
      list.Free();
      // Free hands each element to the callback exactly once; the list owns what was appended, and
      // the test deletes nothing itself.
      EXPECT_EQ(destroyed, static_cast<int>(c.count)) << c.block_size;
      EXPECT_EQ(list.Count(), 0u);
      EXPECT_EQ(list.Get(0), nullptr);
    }
  }
}

}  // namespace
}  // namespace zel::jc
