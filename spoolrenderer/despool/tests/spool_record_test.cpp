/*
 * Checks the byte layout that MakeSendBuffer produces and the calls it must refuse. Make builds a
 * record in a buffer of exactly the size SpoolRecordSize gives and returns it, or nothing on
 * failure; the refusal test calls MakeSendBuffer directly, because it has to see the buffer
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "spoolrenderer/despool/spool_file_record.h"

namespace zel::despool {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Make(std::uint8_t kind, const std::u16string& path, const ProductRecordValues* v, int size_delta = 0) {
  const std::size_t size = SpoolRecordSize(kind, path.size() * 2) + size_delta;
  // The filler differs from zero, so a terminator that was not written would be noticed.
  Bytes b(size + 4, 0xAB);
  const int r = MakeSendBuffer(kind, path.c_str(), static_cast<std::uint16_t>(path.size() * 2 + 2), v, b.data(),
                               size);
  if (!r) return {};
  b.resize(size);
  return b;
}

TEST(SpoolFileRecord, PageRecordsAreTheNameAndItsTerminator) {
  struct Case {
    std::uint8_t kind;
    std::u16string path;
  } cases[] = {{2, u"C:\\a.img"}, {3, u"C:\\a.imf"}, {2, u"/tmp/x/0123_0_End.img"}, {3, u"\u00e9"}};
  for (const auto& c : cases) {
    const Bytes b = Make(c.kind, c.path, nullptr);
    ASSERT_EQ(b.size(), c.path.size() * 2 + 5);
    EXPECT_EQ(b[0], c.kind);
    EXPECT_EQ(b[1] | b[2] << 8, c.path.size() * 2 + 2);
    for (std::size_t i = 0; i < c.path.size(); ++i) EXPECT_EQ(b[3 + 2 * i] | b[4 + 2 * i] << 8, c.path[i]);
    EXPECT_EQ(b[b.size() - 2], 0);
    EXPECT_EQ(b[b.size() - 1], 0);
  }
  const Bytes a = Make(2, u"C:\\a.img", nullptr);
  // Eight characters are 16 bytes, plus 5 makes 21; the length field counts the terminator and so
  // holds 18, or 0x12.
  EXPECT_EQ(a.size(), 21u);
  EXPECT_EQ((Bytes{a.begin(), a.begin() + 3}), (Bytes{0x02, 0x12, 0x00}));
}

TEST(SpoolFileRecord, ProductRecordCarriesItsThreeValues) {
  const ProductRecordValues v{3, 1800, -2400};
  const Bytes b = Make(1, u"C:\\a.pdct", &v);
  // Nine characters of two bytes.
  const std::size_t n = 18;
  ASSERT_EQ(b.size(), n + 29);
  EXPECT_EQ(b[5 + n] | b[6 + n] << 8, 24);
  EXPECT_EQ(b[7 + n], 3);
  auto value = [&](std::size_t at) {
    std::int32_t x;
    std::memcpy(&x, b.data() + at, 4);
    return x;
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b[8 + n + 7 * i] | b[9 + n + 7 * i] << 8, 7);
    EXPECT_EQ(b[10 + n + 7 * i], i + 1);
  }
  // Values follow one another at a distance of 7, an entry's full size.
  EXPECT_EQ(value(11 + n), 3);
  EXPECT_EQ(value(18 + n), 1800);
  EXPECT_EQ(value(25 + n), -2400);
  const Bytes eight = Make(1, u"C:\\a.img", &v);
  ASSERT_EQ(eight.size(), 45u);
  EXPECT_EQ((Bytes{eight.end() - 7, eight.end() - 4}), (Bytes{0x07, 0x00, 0x03}));
  // -2400 is 0xFFFFF6A0, stored low byte first.
  EXPECT_EQ((Bytes{eight.end() - 4, eight.end()}), (Bytes{0xA0, 0xF6, 0xFF, 0xFF}));
}

TEST(SpoolFileRecord, WrongSizesAndMissingValuesWriteNothing) {
  const ProductRecordValues v{1, 2, 3};
  for (int kind : {1, 2, 3}) {
    for (int delta : {-1, 1}) {
      const std::u16string path = u"C:\\a.img";
      const std::size_t size = SpoolRecordSize(static_cast<std::uint8_t>(kind), 16) + delta;
      Bytes b(size + 2, 0xAB);
      EXPECT_EQ(MakeSendBuffer(static_cast<std::uint8_t>(kind), path.c_str(), 18, &v, b.data(), size), 0);
      // The whole buffer is compared, including the bytes past the size given.
      EXPECT_EQ(b, Bytes(size + 2, 0xAB));
    }
  }
  Bytes b(45, 0xAB);
  EXPECT_EQ(MakeSendBuffer(1, u"C:\\a.img", 18, nullptr, b.data(), 45), 0);
  // 21 would be right for a page record of this path, so the unknown kind alone causes the
  // refusal.
  EXPECT_EQ(MakeSendBuffer(4, u"C:\\a.img", 18, &v, b.data(), 21), 0);
  EXPECT_EQ(b, Bytes(45, 0xAB));
}

}  // namespace
}  // namespace zel::despool
