// The ink gauges as painted: the ink band of a nearly empty gauge, the
// level of a reset gauge, the segments of a multi-colour gauge, levels out
// of range, and the dialog showing through the default background; each
// picture compared with its golden PNG (ZEL_WRITE_GOLDEN=1 writes them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/support/ink_gauge.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/surface.h"
#include "testsupport/temp_root.h"

namespace {

namespace ui = zel::ui;
using zel::drv::InkGaugeData;
using zel::drv::InkGaugeRecord;

// The size of the page's gauge controls (12 x 24 dialog units), and a
// larger one for the plain gauges, which narrow themselves by a quarter
// on each side.
constexpr int kWidth = 24, kHeight = 48;
constexpr int kPlainWidth = 40, kPlainHeight = 160;
constexpr ui::COLORREF kDialog = 0x00D4D0C8;  // the page behind the gauge

struct Painted {
  ui::Surface surface;
  InkGaugeRecord record;
  ui::COLORREF At(int x, int y) {
    ui::HDC dc = ui::CreateSurfaceDC(&surface);
    const ui::COLORREF c = ui::GetPixel(dc, x, y);
    ui::DeleteDC(dc);
    return c;
  }
};

// A gauge of that kind after the state command with these levels (slot 1
// first), painted over the dialog's colour.
void Paint(Painted* p, int kind, int state, std::initializer_list<int> levels, bool with_background = false,
           int width = kWidth, int height = kHeight) {
  ASSERT_TRUE(p->surface.Create(width, height));
  ui::HDC dc = ui::CreateSurfaceDC(&p->surface);
  ui::HBRUSH dialog = ui::CreateSolidBrush(kDialog);
  const ui::RECT all{0, 0, width, height};
  ui::FillRect(dc, &all, dialog);
  ui::DeleteObject(dialog);
  zel::drv::InitGauge(all, &p->record);
  InkGaugeData set{};
  set.word[0] = kind;
  zel::drv::SetGaugeState(&p->record, kind >= 2 && kind <= 8 && state >= 5 ? 5 : 0, set);
  if (with_background) {
    InkGaugeData colour{};
    colour.word[0] = 0x00FFFFFF;
    zel::drv::SetGaugeState(&p->record, 26, colour);
  }
  InkGaugeData data{};
  data.word[0] = kind;
  int slot = 1;
  for (int v : levels) data.word[slot++] = v;
  zel::drv::SetGaugeState(&p->record, state, data);
  zel::drv::PaintGauge(dc, &p->record);
  ui::DeleteDC(dc);
}

void MatchesGolden(const ui::Surface& surface, const std::string& name) {
  const std::filesystem::path golden = zel::test::SourceDir() / "driver/support/tests/golden" / (name + ".png");
  if (std::getenv("ZEL_WRITE_GOLDEN")) ASSERT_EQ(ui::DumpPng(surface, golden.string()), 0);
  const ui::GoldenResult r = ui::CompareWithGolden(surface, golden.string(), "");
  EXPECT_TRUE(r.Matches()) << name << ": readable " << r.readable << " differing " << r.differing;
}

// Rows of ink below the level line in the body's middle column.
int InkRows(Painted* p, ui::COLORREF ink) {
  int rows = 0;
  for (int y = p->record.level_line + 1; y < p->surface.height(); ++y)
    rows += p->At(p->surface.width() / 2, y) == ink ? 1 : 0;
  return rows;
}

TEST(InkGaugePaint, ANearlyEmptyGaugeKeepsAThreePixelBand) {
  Painted p;
  Paint(&p, 1, 1, {1}, false, kPlainWidth, kPlainHeight);
  // Below the level line: two rows of ink and the frame's last row.
  EXPECT_EQ(InkRows(&p, 0x000000), 3);
  EXPECT_EQ(p.record.level_line, kPlainHeight - 4 - 3);
  MatchesGolden(p.surface, "gauge_state1_level1");
}

TEST(InkGaugePaint, AResetGaugeShowsFivePercent) {
  Painted p;
  Paint(&p, 1, 2, {80}, false, kPlainWidth, kPlainHeight);
  EXPECT_EQ(zel::drv::GaugeShownLevel(p.record), 5);
  const int a = std::min(kPlainHeight / 10 + 1, kPlainWidth / 7 + 1);
  const int d = 3 * a / 2, area = kPlainHeight - (d + 2);
  EXPECT_EQ(p.record.level_line, (100 - 5) * area / 100 + d);
  MatchesGolden(p.surface, "gauge_state2");
}

TEST(InkGaugePaint, AThreeColourGaugeFillsItsSegmentsToTheLowestLevel) {
  Painted p;
  // Kind 4: segments of 34 % in 0xFFFF00, 0xFF00FF and 0x00FFFF; the
  // levels of slots 2-4.
  Paint(&p, 4, 6, {0, 60, 30, 90});
  EXPECT_EQ(zel::drv::GaugeShownLevel(p.record), 30);
  const int a = std::min(kHeight / 10 + 1, kWidth / 7 + 1);
  const int left = 5, right = kWidth - 2 - a, width = right + 1 - left;
  const int bounds[4] = {left, left + width * 34 / 100, left + width * 68 / 100, right};
  const ui::COLORREF colours[3] = {0xFFFF00, 0xFF00FF, 0x00FFFF};
  const int y = kHeight - 6;
  for (int i = 0; i < 3; ++i) {
    const int x = (bounds[i] + bounds[i + 1]) / 2;
    EXPECT_EQ(p.At(x, y), colours[i]) << i;
    EXPECT_EQ(p.At(x, p.record.level_line - 2), 0xFFFFFFu) << "white above the common level " << i;
  }
  MatchesGolden(p.surface, "gauge_kind4");
}

TEST(InkGaugePaint, LevelsOutOfRangeAreDrawnAtTheirLimits) {
  Painted over, full;
  Paint(&over, 1, 1, {130});
  Paint(&full, 1, 1, {100});
  EXPECT_EQ(over.record.level[1], 100);
  EXPECT_EQ(over.record.level_line, full.record.level_line);
  MatchesGolden(over.surface, "gauge_level130");
}

TEST(InkGaugePaint, WithoutABackgroundColourTheDialogShowsInTheCorners) {
  Painted plain, white;
  Paint(&plain, 3, 1, {50});
  Paint(&white, 3, 1, {50}, true);
  EXPECT_EQ(plain.At(0, 0), kDialog);
  EXPECT_EQ(plain.At(kWidth - 1, kHeight - 1), kDialog);
  EXPECT_EQ(white.At(0, 0), 0xFFFFFFu);
  MatchesGolden(plain.surface, "gauge_transparent");
  MatchesGolden(white.surface, "gauge_white_background");
}

TEST(InkGaugePaint, TheGreyPaletteRunsFromBlackToNearlyWhite) {
  InkGaugeRecord r;
  zel::drv::InitGauge(ui::RECT{0, 0, 10, 10}, &r);
  zel::drv::CreateGrayPalette(&r);
  ASSERT_NE(r.palette, nullptr);
  ui::PALETTEENTRY e[64];
  ASSERT_EQ(ui::GetPaletteEntries(r.palette, 0, 64, e), 64u);
  EXPECT_EQ(e[0].peRed, 0);
  EXPECT_EQ(e[32].peGreen, 127);
  EXPECT_EQ(e[63].peBlue, 251);
  ui::DeleteObject(r.palette);
}

}  // namespace
