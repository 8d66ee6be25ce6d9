// RLE4 and RLE8 decoding against hand-decoded rows, its cuts at the row,
// the bitmap and the data's end, run-length encoded images drawn, and
// pictures of each kind turned into pattern pixels.
#include <gtest/gtest.h>

#include "spoolrenderer/device/draw_internal.h"
#include "spoolrenderer/device/rle_decode.h"
#include "spoolrenderer/device/tests/device_fixture.h"

namespace zel::dspl::test {
namespace {

using Rows = std::vector<Bytes>;

Rows Decode(int bits, const Bytes& data, std::int32_t width, std::int32_t height) {
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  const std::int32_t rows = height < 0 ? -height : height;
  // Guard bytes on both sides catch a write outside the rows.
  Bytes out(stride * rows + 32, 0xEE);
  DecodeRle(bits, data.data(), data.size(), width, rows, height > 0, out.data() + 16, stride);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(out[i], 0xEE);
    EXPECT_EQ(out[out.size() - 1 - i], 0xEE);
  }
  Rows r;
  for (std::int32_t y = 0; y < rows; ++y)
    r.emplace_back(out.begin() + 16 + y * stride, out.begin() + 16 + (y + 1) * stride);
  return r;
}

Bytes Row(std::size_t n, std::initializer_list<std::pair<std::size_t, std::uint8_t>> set) {
  Bytes r(n, 0);
  for (auto [i, v] : set) r[i] = v;
  return r;
}

const Bytes kRle8 = {0x03, 0x04, 0x05, 0x06, 0x00, 0x03, 0x45, 0x56, 0x67, 0x00, 0x02, 0x78,
                     0x00, 0x02, 0x05, 0x01, 0x02, 0x78, 0x00, 0x00, 0x09, 0x1E, 0x00, 0x01};
const Bytes kRle4 = {0x03, 0x04, 0x05, 0x06, 0x00, 0x06, 0x45, 0x56, 0x67, 0x00, 0x04, 0x78,
                     0x00, 0x02, 0x05, 0x01, 0x04, 0x78, 0x00, 0x00, 0x09, 0x1E, 0x00, 0x01};

TEST(RleDecode, EightBitsBothHeights) {
  const Bytes line0 = {0x04, 0x04, 0x04, 0x06, 0x06, 0x06, 0x06, 0x06, 0x45, 0x56, 0x67, 0x78, 0x78, 0, 0, 0, 0, 0, 0, 0};
  const Bytes line1 = Row(20, {{18, 0x78}, {19, 0x78}});
  Bytes line2(20, 0);
  for (int i = 0; i < 9; ++i) line2[i] = 0x1E;
  const Bytes blank(20, 0);
  EXPECT_EQ(Decode(8, kRle8, 20, 4), (Rows{line0, line1, line2, blank}));
  EXPECT_EQ(Decode(8, kRle8, 20, -4), (Rows{blank, line2, line1, line0}));
}

TEST(RleDecode, FourBitsBothHeights) {
  const Bytes line0 = {0x04, 0x00, 0x60, 0x60, 0x45, 0x56, 0x67, 0x78, 0x78, 0, 0, 0, 0, 0, 0, 0};
  const Bytes line1 = Row(16, {{11, 0x07}, {12, 0x87}, {13, 0x80}});
  const Bytes line2 = Row(16, {{0, 0x1E}, {1, 0x1E}, {2, 0x1E}, {3, 0x1E}, {4, 0x10}});
  const Bytes blank(16, 0);
  EXPECT_EQ(Decode(4, kRle4, 32, 4), (Rows{line0, line1, line2, blank}));
  EXPECT_EQ(Decode(4, kRle4, 32, -4), (Rows{blank, line2, line1, line0}));
}

TEST(RleDecode, RunsDeltasAndDataAreCut) {
  struct Case {
    const char* name;
    int bits;
    Bytes data;
    std::int32_t width, height;
    Rows rows;
  };
  const std::vector<Case> cases = {
      {"an encoded run stops at the row's end", 8, {0x06, 0xAA, 0x02, 0xBB, 0x00, 0x00, 0x01, 0xCC}, 4, 2,
       {{0xAA, 0xAA, 0xAA, 0xAA}, {0xCC, 0, 0, 0}}},
      {"an absolute run stops at the row's end", 8, {0x00, 0x06, 1, 2, 3, 4, 5, 6, 0x01, 0x07}, 4, 1, {{1, 2, 3, 4}}},
      {"an odd absolute run is padded", 8, {0x00, 0x03, 1, 2, 3, 0x00, 0x02, 0x09}, 8, 1, {{1, 2, 3, 9, 9, 0, 0, 0}}},
      {"a four-bit absolute run of three", 4, {0x00, 0x03, 0x12, 0x30, 0x02, 0x07}, 8, 1, {{0x12, 0x30, 0x70, 0}}},
      {"a delta below the bitmap ends it", 8, {0x00, 0x02, 0x00, 0x05, 0x01, 0x11}, 4, 2, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"a delta past the row's end stays in the row", 8, {0x00, 0x02, 0x09, 0x00, 0x01, 0x11, 0x00, 0x00, 0x01, 0x22},
       4, 2, {{0, 0, 0, 0}, {0x22, 0, 0, 0}}},
      {"data that end inside an absolute run", 8, {0x00, 0x05, 1, 2}, 8, 1, {{1, 2, 0, 0, 0, 0, 0, 0}}},
      {"data that end inside a delta", 8, {0x01, 0x05, 0x00, 0x02, 0x01}, 4, 1, {{5, 0, 0, 0}}},
      {"lines after the end of the bitmap stay 0", 8, {0x02, 0x07, 0x00, 0x01, 0x02, 0x08}, 4, 2,
       {{7, 7, 0, 0}, {0, 0, 0, 0}}},
      {"no data", 8, {}, 4, 1, {{0, 0, 0, 0}}},
      {"too many lines", 8, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x05}, 4, 2, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bits, c.data, c.width, c.height), c.rows) << c.name;
}

// Every window of rows, of both heights and depths and of data with deltas
// and runs cut at the end, holds the rows the whole bitmap's decoding gives
// there, and nothing is written beside it.
TEST(RleDecode, AWindowOfRowsHoldsThoseRowsOfTheWholeBitmap) {
  struct Case {
    const char* name;
    int bits;
    Bytes data;
    std::int32_t width, rows;
  };
  const std::vector<Case> cases = {
      {"eight bits", 8, kRle8, 20, 4},
      {"four bits", 4, kRle4, 32, 4},
      {"a delta over rows", 8, {0x02, 0x07, 0x00, 0x02, 0x01, 0x03, 0x03, 0x09, 0x00, 0x00, 0x00, 0x03, 1, 2, 3, 0x00},
       6, 7},
      {"an absolute run cut by the data", 4, {0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x12, 0x34}, 8, 5},
      {"no end of bitmap", 8, {0x01, 0x01, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x01, 0x03}, 2, 6},
  };
  for (const Case& c : cases) {
    const std::size_t stride = (static_cast<std::size_t>(c.width) * c.bits + 31) / 32 * 4;
    for (const bool bottom_up : {true, false}) {
      const Rows whole = Decode(c.bits, c.data, c.width, bottom_up ? c.rows : -c.rows);
      for (std::int32_t first = 0; first <= c.rows; ++first)
        for (std::int32_t count = 0; first + count <= c.rows; ++count) {
          SCOPED_TRACE(testing::Message() << c.name << (bottom_up ? " bottom up" : " top down") << " rows " << first
                                          << "+" << count);
          Bytes out(stride * count + 32, 0xEE);
          DecodeRleRows(c.bits, c.data.data(), c.data.size(), c.width, c.rows, bottom_up, first, count, out.data() + 16,
                        stride);
          for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(out[i], 0xEE);
            EXPECT_EQ(out[out.size() - 1 - i], 0xEE);
          }
          for (std::int32_t y = 0; y < count; ++y)
            EXPECT_EQ(Bytes(out.begin() + 16 + y * stride, out.begin() + 16 + (y + 1) * stride), whole[first + y]);
        }
    }
  }
}

TEST(RleDecode, ImagesDrawTheDecodedRows) {
  RecordedPage p = StartRecordedPage(JobShape{});
  Draw d = DrawOn(*p.job);
  // Eight bits, bottom up: rows of the source rectangle's visual rows 1-2
  // are memory rows 1 and 2 of four.
  const Bytes rle8 = Picture(2, 1, 20, 4, 0, std::vector<std::uint32_t>(256, 0), kRle8);
  const std::int16_t source[4] = {8, 1, 12, 3};
  ASSERT_EQ(d.Image(ImageRec16(0xCC, 0xCC, 0, 0, 4, 2), rle8, source), 1);
  EXPECT_EQ(Recorder::Get().Lines().back(), "1700 4 2 4 8 0 0 4 2");
  EXPECT_EQ(Recorder::Get().BytesOf(1700), (Bytes{0, 0, 0, 0, 0x1E, 0, 0, 0}));
  // Four bits, top down.
  Recorder::Get().Clear();
  const Bytes rle4 = Picture(1, 2, 32, -4, 0, std::vector<std::uint32_t>(16, 0), kRle4);
  ASSERT_EQ(d.Image(ImageRec16(0xCC, 0xCC, 0, 0, 32, 4), rle4), 1);
  EXPECT_EQ(Recorder::Get().Lines().back(), "1700 32 -4 16 4 0 0 32 4");
  const Bytes rows = Recorder::Get().BytesOf(1700);
  ASSERT_EQ(rows.size(), 64u);
  EXPECT_EQ(Bytes(rows.begin() + 48, rows.begin() + 52), (Bytes{0x04, 0x00, 0x60, 0x60}));
  // RLE data on a kind that takes none, and a header without a data size.
  EXPECT_EQ(d.Image(ImageRec16(0xCC, 0xCC, 0, 0, 32, 4), Picture(3, 1, 4, 1, 0, {}, {0x01, 0x05})), 0);
  Recorder::Get().Clear();
  Bytes sizeless = Picture(2, 1, 4, 1, 0, std::vector<std::uint32_t>(256, 0), {});
  ASSERT_EQ(d.Image(ImageRec16(0xCC, 0xCC, 0, 0, 4, 1), sizeless), 1);
  EXPECT_EQ(Recorder::Get().BytesOf(1700), (Bytes{0, 0, 0, 0}));
}

// A picture (header, palette, pixels) of each kind as pattern pixels: red,
// green, blue and a zero byte each, rows top down whichever way the
// picture stores them.
TEST(PictureWords, EachKindGivesRedGreenBlueTopDown) {
  auto header = [](std::uint16_t kind, std::uint16_t compression, std::int32_t w, std::int32_t h,
                   std::uint32_t stride, std::uint32_t palette, std::uint32_t pixels) {
    Bytes b(28, 0);
    std::memcpy(b.data(), &kind, 2);
    std::memcpy(b.data() + 2, &compression, 2);
    std::memcpy(b.data() + 4, &w, 4);
    std::memcpy(b.data() + 8, &h, 4);
    std::memcpy(b.data() + 12, &stride, 4);
    std::memcpy(b.data() + 16, &palette, 4);
    std::memcpy(b.data() + 20, &pixels, 4);
    return b;
  };
  // Palette entries 0x00RRGGBB: 0 = 0x112233, 1 = 0x445566, 2 = 0x778899.
  const Bytes palette{0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0, 0x99, 0x88, 0x77, 0};
  struct Case {
    const char* name;
    Bytes picture;
    Bytes want;  // 3 x 2 pixels, top row first
  } cases[] = {
      {"4 bits, bottom up", header(1, 0, 3, 2, 4, 12, 8), {}},
      {"8 bits, top down", header(2, 0, 3, -2, 4, 12, 8), {}},
      {"24 bits, blue first, top down", header(5, 0, 3, -2, 12, 0, 24), {}},
      {"24 bits, red first, bottom up", header(6, 0, 3, 2, 12, 0, 24), {}},
  };
  const Bytes rgb_top{0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0, 0x77, 0x88, 0x99, 0,
                      0x77, 0x88, 0x99, 0, 0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0};
  // Top row: entries 0 1 2; second row: 2 0 1.
  auto add = [](Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); };
  add(cases[0].picture, palette);
  add(cases[0].picture, {0x20, 0x10, 0, 0, 0x01, 0x20, 0, 0});  // stored bottom row first
  add(cases[1].picture, palette);
  add(cases[1].picture, {0, 1, 2, 0, 2, 0, 1, 0});
  add(cases[2].picture, {0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77, 0, 0, 0,
                         0x99, 0x88, 0x77, 0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0, 0, 0});
  add(cases[3].picture, {0x77, 0x88, 0x99, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0, 0,
                         0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0, 0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> words;
    int w = 0, h = 0;
    ASSERT_TRUE(PictureToWords(c.picture.data(), c.picture.size(), words, w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(words, rgb_top);
  }
  // Too short for its pixels: refused.
  std::vector<std::uint8_t> words;
  int w = 0, h = 0;
  EXPECT_FALSE(PictureToWords(cases[1].picture.data(), cases[1].picture.size() - 1, words, w, h));
  // Run-length encoded rows of a few bytes may claim any height: a side the
  // rasterising module takes (16384) is turned, one past it refused.
  for (const std::int32_t rows : {16384, 16385, -16385, 100000}) {
    SCOPED_TRACE(rows);
    Bytes rle = header(2, 1, 2, rows, 0, 12, 4);
    add(rle, palette);
    add(rle, {2, 1, 0, 1});  // two pixels of entry 1, then the end of the bitmap
    words.clear();
    const bool fits = rows == 16384;
    EXPECT_EQ(PictureToWords(rle.data(), rle.size(), words, w, h), fits);
    if (fits) {
      ASSERT_EQ(words.size(), 2u * 16384 * 4);
      // Stored bottom up: the first row stored is the last one out.
      const std::size_t last = (16384 - 1) * 2 * 4;
      EXPECT_EQ(Bytes(words.begin() + last, words.begin() + last + 4), (Bytes{0x44, 0x55, 0x66, 0}));
      // Rows the data leave out are of entry 0.
      EXPECT_EQ(Bytes(words.begin(), words.begin() + 4), (Bytes{0x11, 0x22, 0x33, 0}));
    }
  }
}

}  // namespace
}  // namespace zel::dspl::test
