// The ink pictures of the information window built from the staged image
// folder, read back by an independent reader, and the roll and width texts.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "maintenance/carepanel/info/info_popup.h"
#include "maintenance/carepanel/info/ink_images.h"
#include "maintenance/carepanel/info/prn_info_dlg.h"
#include "maintenance/carepanel/tests/bmp_reader.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using carepaneltest::Bmp;
using zel::ToUtf16;

namespace {

// GoogleTest builds a fresh fixture for each test, so every test gets its own staged root. Inputs
// come from Maintenance/Image and results go to the install folder itself, so no step overwrites a
// staged picture.
class InkImages : public ::testing::Test {
 protected:
  std::u16string Image(const char* name) const {
    return ToUtf16((root_.InstallFolder() / "Maintenance" / "Image" / name).string());
  }
  std::u16string Out(const char* name) const { return ToUtf16((root_.InstallFolder() / name).string()); }
  zel::test::StagedRoot root_;
};

TEST_F(InkImages, TheStagedPicturesShareOneSizeWithRoomForTheBar) {
  const Bmp first = Bmp::Read(zel::ToUtf8(Image("InkCartridge.bmp")));
  ASSERT_TRUE(first.Valid());
  EXPECT_EQ(first.bits, 24);
  // The last column is an index, so the width must exceed it for that column to exist; the height
  // check leaves at least one row beyond the bar.
  EXPECT_GT(first.width, carepanel::kInkBarLastColumn);
  EXPECT_GT(first.height, carepanel::kInkBarFirstRow + carepanel::kInkBarRows);
  for (const char* name : {"INk_Mask.bmp", "InkNo.bmp", "InkWarning.bmp", "InkWarning_Mask.bmp", "InkEnd.bmp",
                           "InkEnd_Mask.bmp"}) {
    SCOPED_TRACE(name);
    const Bmp b = Bmp::Read(zel::ToUtf8(Image(name)));
    ASSERT_TRUE(b.Valid());
    // The build steps combine pictures pixel by pixel, and the overlay test reads the mask at the
    // result's coordinates, so one differing size would break both.
    EXPECT_EQ(b.width, first.width);
    EXPECT_EQ(b.height, first.height);
    EXPECT_EQ(b.bits, first.bits);
  }
}

TEST_F(InkImages, TheLevelBarFillsItsRowsFromTheBottom) {
  const std::uint8_t magenta_bgr[3] = {255, 0, 255};
  struct Case {
    int level, rows;
  };
  // A positive level gives 1 + level * 78 / 100 rows in integer arithmetic, capped at 79: 1 gives
  // 1, 50 gives 39 + 1 = 40, 99 gives 77 + 1 = 78. Zero and negative levels draw no bar, and 127
  // is held at the full 79.
  const Case cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {50, 40}, {99, 78}, {100, 79}, {127, 79}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Each case starts again from the staged cartridge and replaces level.bmp, so a lower level
    // never inherits rows from a higher one.
    ASSERT_TRUE(carepanel::BuildInkLevelImage(Image("InkCartridge.bmp"), Out("level.bmp"), magenta_bgr, c.level));
    const Bmp b = Bmp::Read(zel::ToUtf8(Out("level.bmp")));
    const Bmp base = Bmp::Read(zel::ToUtf8(Image("InkCartridge.bmp")));
    ASSERT_TRUE(b.Valid());
    ASSERT_EQ(b.bytes.size(), base.bytes.size());
    int rows = 0;
    for (int row = 0; row < b.height; ++row) {
      bool all = true;
      for (int x = carepanel::kInkBarFirstColumn; x <= carepanel::kInkBarLastColumn; ++x)
        all = all && b.Rgb(x, row) == 0xFF00FF;
      // A row counts only when all its bar columns have the colour; a partly coloured row is
      // compared with the cartridge in full and fails there. The bounds and the final count
      // together prove one unbroken block, rows 3 to 42 for level 50.
      if (all) {
        EXPECT_GE(row, 3);
        EXPECT_LT(row, 3 + c.rows);
        ++rows;
      }
      // Outside the bar every pixel is the cartridge's.
      for (int x = 0; x < b.width; ++x)
        if (!(all && x >= carepanel::kInkBarFirstColumn && x <= carepanel::kInkBarLastColumn))
          EXPECT_EQ(b.Rgb(x, row), base.Rgb(x, row)) << x << "," << row;
    }
    EXPECT_EQ(rows, c.rows);
  }
}

TEST_F(InkImages, OverlaysAndTheButtonFaceCutOut) {
  // The cartridge cut out by the mask on a background colour.
  const std::u16string update = Out("update.bmp"), work = Out("work.bmp"), cartridge = Out("cartridge.bmp");
  ASSERT_TRUE(carepanel::CombineBitmapFiles(carepanel::BitmapStep::And, Image("InkCartridge.bmp"),
                                            Image("INk_Mask.bmp"), update));
  ASSERT_TRUE(carepanel::FillBitmapFile(Image("INk_Mask.bmp"), 0x00336699, work));  // COLORREF: red 0x99
  // The OR merges without mixing bits only if the AND left black outside the mask and the fill
  // left black inside it.
  ASSERT_TRUE(carepanel::CombineBitmapFiles(carepanel::BitmapStep::Or, update, work, cartridge));
  const Bmp cut = Bmp::Read(zel::ToUtf8(cartridge));
  const Bmp base = Bmp::Read(zel::ToUtf8(Image("InkCartridge.bmp")));
  ASSERT_TRUE(cut.Valid());
  // COLORREF keeps red in its lowest byte while Rgb puts red highest, so 0x00336699 reads back as
  // 0x996633.
  EXPECT_EQ(cut.Rgb(0, 0), 0x996633u) << "outside the mask: the background";
  EXPECT_EQ(cut.Rgb(0, cut.height - 1), 0x996633u);
  EXPECT_EQ(cut.Rgb(10, 40), base.Rgb(10, 40)) << "inside: the cartridge";

  // The warning symbol over the cartridge, the cartridge elsewhere.
  ASSERT_TRUE(carepanel::CombineBitmapFiles(carepanel::BitmapStep::Select, cartridge, Image("InkWarning_Mask.bmp"),
                                            work));
  // The same rule holds here: Select has to clear the symbol's pixels in the cartridge, and
  // InkWarning.bmp has to be black everywhere else.
  ASSERT_TRUE(carepanel::CombineBitmapFiles(carepanel::BitmapStep::Or, work, Image("InkWarning.bmp"), update));
  const Bmp warned = Bmp::Read(zel::ToUtf8(update));
  const Bmp symbol = Bmp::Read(zel::ToUtf8(Image("InkWarning_Mask.bmp")));
  const Bmp warning = Bmp::Read(zel::ToUtf8(Image("InkWarning.bmp")));
  int symbol_pixels = 0;
  for (int row = 0; row < warned.height; ++row)
    for (int x = 0; x < warned.width; ++x) {
      // White in the mask marks the symbol.
      if (symbol.Rgb(x, row) == 0xFFFFFF) {
        ++symbol_pixels;
        EXPECT_EQ(warned.Rgb(x, row), warning.Rgb(x, row)) << x << "," << row;
      } else {
        EXPECT_EQ(warned.Rgb(x, row), cut.Rgb(x, row)) << x << "," << row;
      }
    }
  // With an all-black mask the symbol branch would never run and the loop would prove nothing
  // about the overlay.
  EXPECT_GT(symbol_pixels, 20);
  // A step whose input is missing writes nothing.
  EXPECT_FALSE(carepanel::CombineBitmapFiles(carepanel::BitmapStep::Or, Out("missing.bmp"), work, Out("none.bmp")));
  EXPECT_FALSE(fs::exists(zel::ToUtf8(Out("none.bmp"))));
}

TEST(InfoTexts, RollWidthsAndLengthsInBothUnits) {
  struct Case {
    std::int32_t value;
    int unit;
    const char* width;
    int length;
  };
  // Values are tenths of a millimetre. Unit 1 divides by 254 for inches: 650000 gives 2559.06,
  // shown as 2559.1. Lengths are whole metres or feet: 650000 is 65 m, or 213.25 ft cut to 213,
  // and 1520 is too short for either and gives 0.
  const Case cases[] = {
      {1520, 0, "152", 0},    {1520, 1, "6.0", 0},        {650000, 0, "65000", 65}, {650000, 1, "2559.1", 213},
      {2032, 1, "8.0", 0},    {-1520, 1, "-6.0", 0},      {0, 0, "0", 0},           {3048, 1, "12.0", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(zel::ToUtf8(carepanel::RollWidthText(c.value, c.unit)), c.width);
    EXPECT_EQ(carepanel::RollLengthValue(c.value, c.unit), c.length);
  }
}

TEST(InfoTexts, PopupWidthsInMillimetresAndInches) {
  struct Case {
    std::int32_t width;
    int unit;
    const char* text;
  };
  // 2100 / 254 is 8.27, shown as 8.3. With a null last argument the text ends at the space, where
  // the popup's rows carry "mm".
  const Case cases[] = {{2100, 0, "210 "}, {2100, 1, "8.3 "}, {1270, 1, "5.0 "}, {3050, 1, "12.0 "},
                        {1020, 0, "102 "}, {1020, 1, "4.0 "}, {2540, 1, "10.0 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(zel::ToUtf8(carepanel::PopupWidthText(c.width, c.unit, nullptr)), c.text);
  }
}

TEST(InfoTexts, InkColourCodesChooseTheirPictures) {
  // Codes 0 cyan, 1 magenta, 2 yellow, 3 and 4 black, 5 light cyan, 6 light magenta.
  const int kinds[] = {1, 4, 5, 0, 0, 3, 2, 0, 0};
  for (int code = 0; code < 9; ++code) EXPECT_EQ(carepanel::InkSlotOfColour(code), kinds[code]) << code;
  EXPECT_EQ(carepanel::InkSlotOfColour(-1), 0);
}

}  // namespace
