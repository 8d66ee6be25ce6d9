// The measuring dialogs' arithmetic apart from windows: cell sizes, layout,
// labels, the grid's colour words, the chart parameter file, the message
// kinds and the device codes.
#include <gtest/gtest.h>

#include "calibration/meterbridge/dialogs/draw_cell_ctrl.h"
#include "calibration/meterbridge/dialogs/measure_dlg.h"
#include "calibration/meterbridge/dialogs/meter_dialogs.h"
#include "calibration/meterbridge/plugins/instrument_plugs.h"

namespace zel::meter::test {
namespace {

// The 528 pixels of grid height are shared among the rows, and a cell is capped at 24 in either
// direction. 40 rows give 528 / 40 = 13 after truncation, and the ratio of 0.5 makes the width
// 6.5, rounded to 7.
TEST(MeasureLayoutArithmetic, CellSizes) {
  struct Case {
    int rows;
    double ratio;
    int margin;
    int row_height, column_width;
  };
  const Case cases[] = {
      {24, 1.0, 1, 22, 22},   // 600 patches in 24 rows: 528 / 24
      {20, 1.0, 2, 24, 24},   // 528 / 20 = 26, capped
      {13, 1.0, 2, 24, 24},   // the Eye-One chart
      {13, 2.0, 2, 13, 24},   // a tall patch: the width caps, the height follows
      {40, 0.5, 0, 13, 7},    // a wide patch
      {0, 1.0, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    // The -1 shows whether CellSizes wrote anything: with no rows it must still set the height to
    // 0, and must not divide by the row count.
    int rh = -1, cw = -1;
    CellSizes(c.rows, c.ratio, c.margin, &rh, &cw);
    if (c.rows == 0) {
      EXPECT_EQ(rh, 0);
      continue;
    }
    EXPECT_EQ(rh, c.row_height);
    EXPECT_EQ(cw, c.column_width);
  }
}

// Arguments are 13 rows and 17 columns of 24 by 24 cells, so the grid itself takes 17 * 24 = 408
// by 13 * 24 = 312. The rest of the client area is margins, labels and the fixed parts beside and
// below the grid.
TEST(MeasureLayoutArithmetic, LayoutOfTheLabels) {
  MeasureDialogParams p;
  p.row_numbers = p.column_letters = p.numbers_right = p.letters_below = 1;
  MeasureLayout l = ComputeLayout(p, 13, 17, 24, 24);
  EXPECT_EQ(l.client_width, (24 + 32) + 24 * 17 + 308);
  EXPECT_EQ(l.client_height, 24 * 13 + 74 + 24 + 30);
  EXPECT_EQ(l.grid.left, 44);
  EXPECT_EQ(l.grid.top, 39);
  EXPECT_EQ(l.letters.top, l.grid.bottom + 6);
  EXPECT_EQ(l.numbers.left, l.grid.right + 6);
  // Labels on the other sides move the grid.
  p.numbers_right = p.letters_below = 0;
  l = ComputeLayout(p, 13, 17, 24, 24);
  // With the labels on the left and above, the grid makes room for them: it moves from 44 to 52
  // and from 39 to 69, and the letters begin one cell height above it at 45.
  EXPECT_EQ(l.grid.left, 52);
  EXPECT_EQ(l.grid.top, 24 + 45);
  EXPECT_EQ(l.letters.top, 24 + 21);
  EXPECT_EQ(l.numbers.left, 26);
  // Without labels (the reader's dialog).
  p = MeasureDialogParams{};
  l = ComputeLayout(p, 13, 17, 24, 24);
  EXPECT_EQ(l.client_width, 2 * 24 + 24 * 17 + 308);
  EXPECT_EQ(l.client_height, 24 * 13 + 74 + 2 * 24);
  EXPECT_EQ(l.letters.right, 0);
}

TEST(MeasureLayoutArithmetic, Labels) {
  // The flag reverses the order of the labels, not their spelling, so the last column or row comes
  // first.
  EXPECT_EQ(ColumnLabels(3, true), (std::vector<std::u16string>{u"C", u"B", u"A"}));
  EXPECT_EQ(ColumnLabels(3, false), (std::vector<std::u16string>{u"A", u"B", u"C"}));
  EXPECT_EQ(RowLabels(3, true), (std::vector<std::u16string>{u"3", u"2", u"1"}));
  // Past Z the labels go on through the character codes instead of starting at AA: index 27 is 'A'
  // + 27 = 92, two after Z.
  EXPECT_EQ(ColumnLabels(28, false).back(), std::u16string(1, char16_t(u'Z' + 2)));
}

TEST(PatchGridColours, LabWordsAndRounding) {
  // L* 100 (and above) is 100 * 256 / 257 * 652.8 rounded; a* and b* of 0.
  EXPECT_EQ(EncodeLabWord(0, 100.0), 65026);
  EXPECT_EQ(EncodeLabWord(0, 130.0), 65026);
  EXPECT_EQ(EncodeLabWord(0, 0.0), 0);
  // a* and b* are shifted by 128 and scaled by 255: 0 gives 128 * 255 = 32640 and -128 gives 0. A
  // channel past the three of Lab gives 0.
  EXPECT_EQ(EncodeLabWord(1, 0.0), 32640);
  EXPECT_EQ(EncodeLabWord(2, -128.0), 0);
  EXPECT_EQ(EncodeLabWord(3, 50.0), 0);
  EXPECT_EQ(EncodeLabWord(0, 50.0) >> 8, static_cast<int>(50.0 * 256 / 257 * 2.55));
  EXPECT_EQ(RgbChannel8(0), 0);
  // The 16-bit value is rounded to its high byte, so 127 goes down and 128 goes up. 0xFFFF would
  // round to 256 and is held at 255.
  EXPECT_EQ(RgbChannel8(127), 0);
  EXPECT_EQ(RgbChannel8(128), 1);
  EXPECT_EQ(RgbChannel8(0xFF7F), 255);
  EXPECT_EQ(RgbChannel8(0xFFFF), 255);
  // Unmeasured cells: black shows as 128, white as 204.
  EXPECT_EQ(FadedColour(0x000000), 0x808080u);
  EXPECT_EQ(FadedColour(0xFFFFFF), 0xCCCCCCu);
}

TEST(ChartParameterFile, KeysInTheirOrder) {
  const std::u16string good =
      u"; the reader's chart\r\nNumberOfRows=13\r\nNumberOfColumns=17\r\nChartSizeX=240.5\r\nPatchSizeX=6\r\n"
      u"PatchSizeY=6.5\r\nBarSizeX=3\r\nBarSizeY=3\r\nDistancePaperEdgeToBar=8\r\nDistBarToFirstLine=10\r\n"
      u"MarkersDistance=5\r\nMarkerPatchDistance=2\r\n";
  IsisChartGeometry g;
  ASSERT_TRUE(ParseChartParameters(good, &g));
  EXPECT_EQ(g.rows, 13);
  EXPECT_EQ(g.columns, 17);
  // The file has no key for the total; it is worked out as 13 * 17.
  EXPECT_EQ(g.total, 221);
  EXPECT_FLOAT_EQ(g.chart_size_x, 240.5f);
  EXPECT_FLOAT_EQ(g.patch_size_y, 6.5f);
  EXPECT_FLOAT_EQ(g.marker_to_patch, 2.0f);
  struct Bad {
    const char* why;
    std::u16string text;
  };
  // Returns a copy of the good text without one line. The line has to occur in it: otherwise find
  // gives npos and erase throws, so a mistyped line cannot pass unnoticed.
  auto without = [&](std::u16string_view line) {
    std::u16string t = good;
    t.erase(t.find(line), line.size());
    return t;
  };
  // Each text differs from the good one in the point named, except the last, which is a single
  // line. The first still holds each key, so it is refused for the order alone.
  const Bad bad[] = {
      {"columns before rows", u"NumberOfColumns=17\n" + without(u"NumberOfColumns=17\r\n")},
      {"a key missing", without(u"MarkersDistance=5\r\n")},
      {"not a number", u"NumberOfRows=x" + good},
      {"rows of zero", u"NumberOfRows=0" + good.substr(good.find(u"\r\nNumberOfColumns"))},
      {"a fraction of a row", u"NumberOfRows=2.5" + good.substr(good.find(u"\r\nNumberOfColumns"))},
      {"a key without its sign", u"NumberOfRows 13\n"},
  };
  for (const Bad& b : bad) EXPECT_FALSE(ParseChartParameters(b.text, &g)) << b.why;
  // The file's bytes: UTF-16 after its mark, else UTF-8.
  EXPECT_EQ(ChartParameterText(std::string("\xFF\xFE" "A\0=\0", 6)), u"A=");
  EXPECT_EQ(ChartParameterText("A="), u"A=");
}

// Kinds 3 and 4 share a window, and the kinds above them that are tried here fall back to the
// general message window.
TEST(MessageDialogKinds, WindowKeys) {
  EXPECT_EQ(std::u16string(CMessageDlg::WindowKey(0)), u"WaitDialog");
  EXPECT_EQ(std::u16string(CMessageDlg::WindowKey(1)), u"ErrMsgYESNODialog");
  EXPECT_EQ(std::u16string(CMessageDlg::WindowKey(2)), u"ErrMsgOKDialog");
  EXPECT_EQ(std::u16string(CMessageDlg::WindowKey(3)), u"MeasFinDialog");
  EXPECT_EQ(std::u16string(CMessageDlg::WindowKey(4)), u"MeasFinDialog");
  EXPECT_EQ(std::u16string(CMessageDlg::WindowKey(5)), u"MessageDialog");
  EXPECT_EQ(std::u16string(CMessageDlg::WindowKey(7)), u"MessageDialog");
}

// The same device code can mean different things for the two instruments: 3 becomes -10 for the
// Eye-One but -9 for the reader, and 100 is known to the reader alone. Codes without an entry,
// such as 1, become -14.
TEST(InstrumentPlugIns, DeviceCodes) {
  CNDPI_CBi1 i1(u"i1");
  CNDPI_CBi1iSis isis(u"i1iSis");
  const std::pair<int, int> eye_one[] = {{0, 0}, {2, -13}, {3, -10}, {1, -14}, {100, -14}};
  for (const auto& [code, result] : eye_one) EXPECT_EQ(i1.MapDeviceError(code), result) << code;
  const std::pair<int, int> reader[] = {{0, 0}, {2, -13}, {3, -9}, {4, -12}, {5, -11}, {100, -10}, {1, -14}, {7, -14}};
  for (const auto& [code, result] : reader) EXPECT_EQ(isis.MapDeviceError(code), result) << code;
  EXPECT_EQ(i1.InstrumentName(), u"Eye-One Pro");
  EXPECT_EQ(isis.InstrumentName(), u"Eye-One iSis");
  EXPECT_TRUE(isis.NeedsExtensionFile());
  EXPECT_FALSE(i1.NeedsExtensionFile());
  // The support folder hangs below the module folder, with a name of its own for each instrument,
  // so the two sets of files do not mix.
  EXPECT_EQ(i1.SupportFolder(), i1.ModuleFolder() + u"/MeterBridge/ZELCBi1");
  EXPECT_EQ(isis.SupportFolder(), isis.ModuleFolder() + u"/MeterBridge/ZELCBi1iSis");
}

}  // namespace
}  // namespace zel::meter::test
