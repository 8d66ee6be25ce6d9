// ShadeMapper's form of the BMP image: 1/0 results of the file operations,
// the two turns, the angle of doubles; the rest as in the newer form.
#include "scancorrect/shademapper/bmp_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

#include "scancorrect/common/tests/bmp_image_test.h"
#include "testsupport/temp_root.h"

using scancorrect::shademapper::CBmpFile;
using bmptest::Grey;
using zel::test::ReadFile;
using zel::test::TempRoot;
using zel::test::WriteFile;

namespace {
using Picture = bmptest::Owned<CBmpFile>;
}  // namespace

TEST(ShadeMapperBmp, FileOperationsGiveOneForSuccessAndZeroForFailure) {
  TempRoot root;
  const std::string folder = root.path().string() + "/";
  CBmpFile img;
  EXPECT_EQ(img.Create(0, 4, 0), 0);
  ASSERT_EQ(img.Create(5, 3, 0), 1);
  // An image that is already held is not replaced: Create answers 0 until Close has released it.
  EXPECT_EQ(img.Create(5, 3, 0), 0);
  const std::string path = folder + "a.bmp";
  EXPECT_EQ(img.Save(path.c_str(), 0), 1);
  // With 0 as second argument an existing file is left alone and the call gives 0; with 1 it is
  // overwritten.
  EXPECT_EQ(img.Save(path.c_str(), 0), 0);
  EXPECT_EQ(img.Save(path.c_str(), 1), 1);
  EXPECT_EQ(img.Close(), 1);
  EXPECT_EQ(img.Close(), 0);
  EXPECT_EQ(img.Open(folder.c_str(), "missing.bmp"), 0);
  bmptest::RawBmp raw;
  // A 24-bit file whose header names compression 3 is refused, although the file exists and can be
  // read.
  raw.bits = 24;
  raw.compression = 3;
  WriteFile(root.path() / "c.bmp", raw.Bytes());
  EXPECT_EQ(img.Open(folder.c_str(), "c.bmp"), 0);
  ASSERT_EQ(img.Open(folder.c_str(), "a.bmp"), 1);
  EXPECT_EQ(img.GetWidth(), 5u);
  // 14 + 40 header bytes and a palette of 256 x 4 make 1078; each row of 5 pixels is padded to 8
  // bytes, so the file has 1102.
  EXPECT_EQ(ReadFile(path).size(), 1078u + 8 * 3);
}

TEST(ShadeMapperBmp, TurnsAndAngle) {
  const Grey src = bmptest::RandomGrey(5, 3, 9);
  Picture img(new CBmpFile);
  ASSERT_EQ(img->Create(5, 3, 0), 1);
  bmptest::Fill(*img, src);
  Picture vert(img->CreateTurnVertImage());
  Picture both(img->CreateTurnBothImage());
  ASSERT_NE(vert, nullptr);
  ASSERT_NE(both, nullptr);
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 5; ++x) {
      // The vertical turn swaps the rows only; the other turn swaps the columns as well, which
      // equals a half turn.
      EXPECT_EQ(*vert->GetPixelAddress(x, y), src.at(x, 2 - y));
      EXPECT_EQ(*both->GetPixelAddress(x, y), src.at(4 - x, 2 - y));
    }
  // A colour source gives its first byte per pixel.
  Picture colour(new CBmpFile);
  ASSERT_EQ(colour->Create(2, 2, 1), 1);
  colour->GetPixelAddress(1, 0)[0] = 0x42;
  colour->GetPixelAddress(1, 0)[1] = 0x99;
  Picture turned(colour->CreateTurnBothImage());
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->IsColor(), 0);
  // In a 2 x 2 picture the half turn takes (1, 0) to (0, 1). The turned picture is grey, so 0x99,
  // the second byte, has no place in it.
  EXPECT_EQ(*turned->GetPixelAddress(0, 1), 0x42);
  CBmpFile empty;
  EXPECT_EQ(empty.CreateTurnVertImage(), nullptr);
  EXPECT_EQ(empty.CreateTurnBothImage(), nullptr);
  EXPECT_DOUBLE_EQ(CBmpFile::GetLineAngle(0.5, 0.5, 1.5, 1.5), std::numbers::pi / 4);
  // Straight to the left must give pi, not 0: the signs of both differences count, which a plain
  // quotient would lose.
  EXPECT_DOUBLE_EQ(CBmpFile::GetLineAngle(0, 0, -1, 0), std::numbers::pi);
  // Rotation is shared with the newer form.
  Picture same(img->CreateRotateImage(0, 2));
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(bmptest::ToGrey(*same), src);
}
