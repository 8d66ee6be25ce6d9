// The scale column cut from a sheet's ruled-line frame: stretched with the
// frame, or from the left line to the scale's slit range.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scancorrect/chartscanner/tests/chart_fixture.h"

using namespace scancorrect;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A white 720-dpi sheet of 4800 x 2000 pixels framed by 3-pixel lines whose
// middle rows and columns are 354 and 1645, 354 and 354 + frame_width.
constexpr std::uint32_t kW = 4800, kH = 2000, kFrameLeft = 354, kFrameTop = 354, kFrameBottom = 1645;

std::unique_ptr<CBmpFile> FramedSheet(std::uint32_t frame_width) {
  auto bmp = std::make_unique<CBmpFile>();
  if (bmp->Create(kW, kH, 0) != kBmpOk) return nullptr;
  for (std::uint32_t y = 0; y < kH; ++y) {
    std::uint8_t* row = bmp->GetPixelAddress(0, y);
    std::fill_n(row, kW, std::uint8_t(255));
    if ((y + 1 >= kFrameTop && y <= kFrameTop + 1) || (y + 1 >= kFrameBottom && y <= kFrameBottom + 1))
      std::fill_n(row, kW, std::uint8_t(0));
    for (const std::uint32_t x : {kFrameLeft, kFrameLeft + frame_width}) row[x - 1] = row[x] = row[x + 1] = 0;
  }
  return bmp;
}

// A dark column of x (a mark to find in the cut image).
void MarkColumn(CBmpFile& bmp, std::uint32_t x, std::uint8_t grey) {
  for (std::uint32_t y = 0; y < kH; ++y) bmp.GetPixelAddress(x, y)[0] = grey;
}

struct TrimSession : test::ChartSession {
  TrimSession() : test::ChartSession(1) {
    info->InitProgressInfo();
    DefData& d = Def();
    // The column 20 mm right of the left line, 11 mm wide (tenths of a
    // millimetre): 566 to 878 pixels at 720 dpi.
    d.LOCATION_SCAN_X = 200;
    d.LOCATION_SCAN_W = 110;
  }
};

}  // namespace

TEST(ScaleTrim, TheColumnStretchesWithTheFrame) {
  TrimSession s;
  ASSERT_EQ(s.load_result, 0);
  DefData& d = s.Def();
  ASSERT_EQ(d.SCAN_RES_X, 720u);
  ASSERT_EQ(d.X_RESOLUTION, 720u);
  struct Case {
    const char* name;
    std::uint32_t pattern_width;  // print dots
    std::uint32_t c1, c2;         // left + trunc(px * k)
  };
  // The frame measures 4080 pixels: k = 1 and k = 1.02.
  const Case cases[] = {{"nominal", 4080, kFrameLeft + 566, kFrameLeft + 878},
                        {"2 % wide", 4000, kFrameLeft + 577, kFrameLeft + 895}};
  for (const Case& c : cases) {
    d.PATTERN_WIDTH = c.pattern_width;
    std::unique_ptr<CBmpFile> sheet = FramedSheet(4080);
    ASSERT_TRUE(sheet);
    MarkColumn(*sheet, c.c1, 10);
    MarkColumn(*sheet, c.c2, 20);
    CBmpFile* raw = nullptr;
    ASSERT_EQ(s.engine->CreateScaleTrimImage(0, sheet.get(), &raw, 0), 0u) << c.name << "\n" << s.OpeLog();
    std::unique_ptr<CBmpFile> scale(raw);
    EXPECT_EQ(scale->GetWidth(), c.c2 - c.c1 + 1) << c.name;
    EXPECT_EQ(std::uint32_t(scale->GetHeight()), kH) << c.name;
    EXPECT_EQ(scale->GetPixelAddress(0, 1000)[0], 10) << c.name;
    EXPECT_EQ(scale->GetPixelAddress(scale->GetWidth() - 1, 1000)[0], 20) << c.name;
  }
  const std::string log = s.OpeLog();
  EXPECT_TRUE(Contains(log, "*** Detecting Upper Left Line Pos for Trimming ***"));
  EXPECT_TRUE(Contains(log, "Upper Trim Line Pos : 354"));
  EXPECT_TRUE(Contains(log, "Lower Trim Line Pos : 1646"));
  // An out-argument that already holds an image, and a sheet without its
  // lower line.
  std::unique_ptr<CBmpFile> sheet = FramedSheet(4080);
  CBmpFile* held = sheet.get();
  EXPECT_EQ(s.engine->CreateScaleTrimImage(0, sheet.get(), &held, 0), kCorrInvalid);
  for (std::uint32_t y = kFrameBottom - 1; y <= kFrameBottom + 1; ++y)
    std::fill_n(sheet->GetPixelAddress(0, y), kW, std::uint8_t(255));
  CBmpFile* raw = nullptr;
  EXPECT_EQ(s.engine->CreateScaleTrimImage(0, sheet.get(), &raw, 0), kCorrNoHorzLine);
  EXPECT_EQ(raw, nullptr);
  EXPECT_TRUE(Contains(s.OpeLog(), "Failed to detect lower horizontal line for trimming, at left coordinate."));
}

TEST(ScaleTrim, FromTheLeftLineToTheSlitRange) {
  TrimSession s;
  ASSERT_EQ(s.load_result, 0);
  DefData& d = s.Def();
  std::unique_ptr<CBmpFile> sheet = FramedSheet(4080);
  ASSERT_TRUE(sheet);
  // Scale ticks across the column, 3 rows thick, ten per inch: middle rows
  // 400 + 72 i up to 1552.
  const std::uint32_t c1 = kFrameLeft + 566, c2 = kFrameLeft + 878;
  for (std::uint32_t mid = 400; mid <= 1552; mid += 72)
    for (std::uint32_t y = mid - 1; y <= mid + 1; ++y) std::fill_n(sheet->GetPixelAddress(c1, y), c2 - c1 + 1, 0);
  ASSERT_EQ(d.LOCATION_SCALE_RES, 10u);
  std::uint32_t head = 0;
  CBmpFile* raw = nullptr;
  const std::uint32_t zero = 0;
  s.info->SetStatus(kStatusProgress, &zero);
  ASSERT_EQ(s.engine->TrimScaleFromVerticalStandardLine(0, sheet.get(), 5, &head, &raw, 0), 0u) << s.OpeLog();
  std::unique_ptr<CBmpFile> trim(raw);
  // The column crosses the frame's lines, its first and last slits: half a
  // tick period (36 rows) above the upper line's middle to as far below the
  // lower one's.
  EXPECT_EQ(head, kFrameTop - 36);
  EXPECT_EQ(trim->GetWidth(), c2 - c1 + 1);
  EXPECT_EQ(std::uint32_t(trim->GetHeight()), kFrameBottom + 36 - head + 1);
  std::uint32_t progress = 0;
  s.info->GetStatus(kStatusProgress, &progress);
  EXPECT_EQ(progress, 15u);  // the weight before, after the cut and at the end
  std::string log = s.OpeLog();
  EXPECT_TRUE(Contains(log, "Old TrimLeft : : " + std::to_string(c1)));
  EXPECT_TRUE(Contains(log, "New TrimRight : : " + std::to_string(c2)));

  // A column reaching past the sheet: the right bound is the last column,
  // the left one stays.
  d.LOCATION_SCAN_X = 1500;
  d.LOCATION_SCAN_W = 600;
  const std::uint32_t far_left = kFrameLeft + CCorrection::Px(1500, 720);
  for (std::uint32_t mid = 400; mid <= 1552; mid += 72)
    for (std::uint32_t y = mid - 1; y <= mid + 1; ++y)
      std::fill_n(sheet->GetPixelAddress(far_left, y), kW - far_left, 0);
  raw = nullptr;
  ASSERT_EQ(s.engine->TrimScaleFromVerticalStandardLine(0, sheet.get(), 0, &head, &raw, 0), 0u) << s.OpeLog();
  trim.reset(raw);
  EXPECT_EQ(trim->GetWidth(), kW - far_left);
  log = s.OpeLog();
  EXPECT_TRUE(Contains(log, "New TrimRight : : " + std::to_string(kW - 1)));
  EXPECT_TRUE(Contains(log, "New TrimLeft : : " + std::to_string(far_left)));

  // No slit in the column (the frame's lines broken off there): the search
  // fails and names itself.
  d.LOCATION_SCAN_X = 200;
  d.LOCATION_SCAN_W = 110;
  std::unique_ptr<CBmpFile> blank = FramedSheet(4080);
  for (const std::uint32_t mid : {kFrameTop, kFrameBottom})
    for (std::uint32_t y = mid - 1; y <= mid + 1; ++y) std::fill_n(blank->GetPixelAddress(c1, y), c2 - c1 + 1, 255);
  raw = nullptr;
  EXPECT_EQ(s.engine->TrimScaleFromVerticalStandardLine(0, blank.get(), 0, &head, &raw, 0), kCorrInvalid);
  EXPECT_EQ(raw, nullptr);
  EXPECT_TRUE(Contains(s.OpeLog(), "Failed to search slit range."));
  // A stop request before the frame search: 0 and no image.
  s.info->ResetRunEvent();
  EXPECT_EQ(s.engine->TrimScaleFromVerticalStandardLine(0, sheet.get(), 1, &head, &raw, 0), 0u);
  EXPECT_EQ(raw, nullptr);
}
