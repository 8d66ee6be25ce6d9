// The two bitmap transformations on real files, row padding included.
#include "maintenance/core/bitmap_transform.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A bitmap of the given depth whose rows are the given pixel bytes, each
// row padded to 4 bytes with `pad`.
Bytes Bitmap(int width, int bits, const std::vector<Bytes>& rows, unsigned char pad = 0xEE, int height = 0) {
  Bytes b(54, 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(width));
  Put32(b, 22, static_cast<std::uint32_t>(height ? height : static_cast<int>(rows.size())));
  b[26] = 1;
  b[28] = static_cast<unsigned char>(bits);
  if (bits == 8)
    for (int i = 0; i < 1024; ++i) b.push_back(static_cast<unsigned char>(i));
  for (const Bytes& row : rows) {
    b.insert(b.end(), row.begin(), row.end());
    while ((b.size() - (bits == 8 ? 1078 : 54)) % 4) b.push_back(pad);
  }
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  return b;
}

class Bitmaps : public ::testing::Test {
 protected:
  fs::path Write(const char* name, const Bytes& bytes) {
    const fs::path p = root_.path() / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  Bytes ReadBack(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  Bytes Recolour(const Bytes& source, std::uint32_t colour, int mode) {
    const fs::path in = Write("in.bmp", source), out = root_.path() / "out.bmp";
    std::FILE* s = std::fopen(in.c_str(), "rb");
    std::FILE* d = std::fopen(out.c_str(), "wb");
    RecolourBitmap(s, colour, mode, d);
    std::fclose(s);
    std::fclose(d);
    return ReadBack(out);
  }
  Bytes Combine(const Bytes& first, const Bytes& second, int mode) {
    const fs::path a = Write("a.bmp", first), b = Write("b.bmp", second), out = root_.path() / "out.bmp";
    std::FILE* fa = std::fopen(a.c_str(), "rb");
    std::FILE* fb = std::fopen(b.c_str(), "rb");
    std::FILE* d = std::fopen(out.c_str(), "wb");
    EXPECT_EQ(CombineBitmaps(fa, fb, d, mode), 1);
    std::fclose(fa);
    std::fclose(fb);
    std::fclose(d);
    return ReadBack(out);
  }
  zel::test::TempRoot root_;
};

const Bytes kK{0, 0, 0}, kW{0xFF, 0xFF, 0xFF}, kG{0x10, 0x80, 0x20};
Bytes Row(std::initializer_list<Bytes> pixels) {
  Bytes r;
  for (const Bytes& p : pixels) r.insert(r.end(), p.begin(), p.end());
  return r;
}

TEST_F(Bitmaps, RecolourKeepsTheRowsOfAThreePixelWideBitmapAligned) {
  // 24 bits, width 3: 9 pixel bytes and 3 padding bytes a row.
  const Bytes source = Bitmap(3, 24, {Row({kK, kW, kG}), Row({kW, kK, kK})});
  ASSERT_EQ(source.size(), 54u + 2 * 12);
  const Bytes c{0x33, 0x22, 0x11};
  struct Case {
    int mode;
    std::vector<Bytes> rows;
  };
  const Case cases[] = {
      {0, {Row({c, kK, kK}), Row({kK, c, c})}},  // black becomes the colour
      {1, {Row({kK, c, kK}), Row({c, kK, kK})}},  // white becomes the colour
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    EXPECT_EQ(Recolour(source, 0x112233, k.mode), Bitmap(3, 24, k.rows, 0x00));
  }
}

TEST_F(Bitmaps, CombineOfEachModeOnThreePixelWideRows) {
  const Bytes first = Bitmap(3, 24, {Row({kW, kG, kW}), Row({kG, kG, kK})});
  const Bytes second = Bitmap(3, 24, {Row({kK, kW, kG}), Row({kK, kK, kW})});
  const Bytes and_gw{0x10, 0x80, 0x20}, or_gk{0x10, 0x80, 0x20};
  struct Case {
    int mode;
    std::vector<Bytes> rows;
  };
  const Case cases[] = {
      {1, {Row({kK, and_gw, kG}), Row({kK, kK, kK})}},    // AND
      {2, {Row({kW, kK, kK}), Row({kG, kG, kK})}},        // the first where the second is black
      {0, {Row({kW, kW, kW}), Row({or_gk, kG, kW})}},     // OR
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    EXPECT_EQ(Combine(first, second, k.mode), Bitmap(3, 24, k.rows, 0x00));
  }
}

TEST_F(Bitmaps, ThirtyTwoBitPixelsTakeFourColourBytesAndCombineClearsTheFourth) {
  const Bytes k4{0, 0, 0, 0x7F}, w4{0xFF, 0xFF, 0xFF, 0x7F};
  const Bytes source = Bitmap(2, 32, {Row({k4, w4})});
  EXPECT_EQ(Recolour(source, 0xAA112233, 0), Bitmap(2, 32, {Row({{0x33, 0x22, 0x11, 0xAA}, {0, 0, 0, 0}})}, 0));
  EXPECT_EQ(Combine(source, source, 0), Bitmap(2, 32, {Row({{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}})}, 0));
}

TEST_F(Bitmaps, EightBitBitmapsKeepTheirPalette) {
  const Bytes source = Bitmap(3, 8, {Bytes{0, 5, 0}});
  EXPECT_EQ(Recolour(source, 0x07, 0), Bitmap(3, 8, {Bytes{7, 0, 7}}, 0));
}

TEST_F(Bitmaps, AHeaderNamingMoreRowsThanTheFileHoldsGivesTheHeadersOnly) {
  // The header says 50 rows, the file holds one: nothing is read past its end.
  const Bytes shortfile = Bitmap(3, 24, {Row({kK, kW, kG})}, 0xEE, 50);
  const Bytes headers(shortfile.begin(), shortfile.begin() + 54);
  EXPECT_EQ(Recolour(shortfile, 0x112233, 0), headers);
  EXPECT_EQ(Combine(shortfile, shortfile, 1), headers);
  // A whole first file with a short second one: the headers only as well.
  const Bytes whole = Bitmap(3, 24, {Row({kK, kW, kG}), Row({kK, kW, kG})});
  const Bytes cut(whole.begin(), whole.end() - 5);
  EXPECT_EQ(Combine(whole, cut, 1), Bytes(whole.begin(), whole.begin() + 54));
  // A huge width whose row size would overflow.
  const Bytes wide = Bitmap(0x7FFFFFFF, 24, {Row({kK})});
  EXPECT_EQ(Recolour(wide, 0, 0), Bytes(wide.begin(), wide.begin() + 54));
  // A depth other than 8, 24 and 32.
  const Bytes sixteen = Bitmap(2, 16, {Bytes{1, 2, 3, 4}});
  EXPECT_EQ(Recolour(sixteen, 0, 0), Bytes(sixteen.begin(), sixteen.begin() + 54));
  // A file shorter than the headers.
  EXPECT_TRUE(Recolour(Bytes(20, 0), 0, 0).size() == 0);
}

TEST_F(Bitmaps, MissingFilesDoNothing) {
  RecolourBitmap(nullptr, 0, 0, nullptr);
  EXPECT_EQ(CombineBitmaps(nullptr, nullptr, nullptr, 1), 0);
}

}  // namespace
