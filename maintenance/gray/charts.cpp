/*
 * Builds pattern charts by running copies of a base picture through the colour model and pasting
 * the results into one image, and prepares the pixel file and request bytes for printing a chart.
 * The Build functions size the chart, and the CColorAdjust Make methods defined here fill it.
 * Those methods work on the live model: they overwrite part of its setting for each patch and
 * write the earlier values back before returning, also when a patch fails. The rest of the setting
 * stays in force and shows in the patches.
 */
#include "maintenance/gray/charts.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "common/module_path.h"
#include "maintenance/gray/color_adjust.h"
#include "platform/text.h"

namespace ZELGray {

namespace {

constexpr int kLabelBand = 30;       // rows under a patch for its label
constexpr int kLabelX = 10;
constexpr int kGradationTile = 120;  // square of a gradation patch
constexpr int kGradationTileHeight = 150;
// Six columns of 120 make a block 720 wide, so the blocks start at 10, 730 and 1450, and the last
// one ends at 2170 of the chart's 2180.
constexpr int kGradationOffsets[3] = {10, 730, 1450};

// Writes the low byte first whatever the host's byte order; the unsigned cast makes the shift
// bring in zeros for negative values. -2 becomes FE FF FF FF.
void PutLe32(std::uint8_t* at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

}  // namespace

std::string PatternLabel(int direction, int amount) {
  if (direction <= 0 || direction >= kDirectionCount) return kDirections[0].label;
  return std::string(kDirections[direction].label) + "-" + std::to_string(amount);
}

// Each tile is an enhanced patch with a white label band below it, placed by the table's column
// and row. With a 300 × 200 base a tile is 230 high, so G (column 4, row 1) lands at (1200, 230).
bool CColorAdjust::MakeBalanceChart(RgbImage& chart, const RgbImage& base, int amount) {
  const std::int32_t red = GetRed(), green = GetGreen(), blue = GetBlue();
  const int tile_height = base.height + kLabelBand;
  bool ok = true;
  for (int d = 0; d < kDirectionCount && ok; ++d) {
    RgbImage patch, tile;
    ok = CopyImage(patch, base) && WhiteBoard(tile, base.width, tile_height);
    if (!ok) break;
    SetBalancePattern(d, amount);
    Apply(patch);
    PutImage(tile, patch, 0, 0);
    StampText(tile, PatternLabel(d, amount), kLabelX, base.height);
    PutImage(chart, tile, kDirections[d].column * base.width, kDirections[d].row * tile_height);
  }
  SetBalance(static_cast<std::int8_t>(red), static_cast<std::int8_t>(green), static_cast<std::int8_t>(blue));
  return ok;
}

bool CColorAdjust::MakeDensityChart(RgbImage& chart, const RgbImage& base) {
  const std::int32_t density = GetDensity();
  const int tile_height = base.height + kLabelBand;
  bool ok = true;
  for (const DensityEntry& e : kDensityEntries) {
    RgbImage patch, tile;
    ok = CopyImage(patch, base) && WhiteBoard(tile, base.width, tile_height);
    // Leaves only the loop, so the density is still written back below.
    if (!ok) break;
    SetDensity(e.density);
    Apply(patch);
    PutImage(tile, patch, 0, 0);
    StampText(tile, e.label, kLabelX, base.height);
    PutImage(chart, tile, e.column * base.width, e.row * tile_height);
  }
  SetDensity(density);
  return ok;
}

// Shows one gray tone with each direction added to the present balance. The gradation curve is
// flattened first by making its outputs equal to its inputs, so that it does not bend the tone as
// well.
bool CColorAdjust::MakeGradationChart(RgbImage& chart, const RgbImage& base, int amount, int x_offset) {
  const std::int32_t red = GetRed(), green = GetGreen(), blue = GetBlue();
  const std::vector<std::int32_t> outputs[3] = {GetOutputLevelsRed(), GetOutputLevelsGreen(), GetOutputLevelsBlue()};
  const std::vector<std::int32_t> inputs[3] = {GetInputLevelsRed(), GetInputLevelsGreen(), GetInputLevelsBlue()};
  // The level getters give three values or none. With none, the columns must stay untouched,
  // because writing one would create a gradation.
  const bool has_gradation = inputs[0].size() == 3;
  // The identity at the present points.
  if (has_gradation)
    for (int p = 0; p < 3; ++p) SetGradationColumn(p + 3, inputs[0][p], inputs[1][p], inputs[2][p]);
  const std::uint8_t white[3] = {255, 255, 255};
  bool ok = true;
  for (int d = 0; d < kDirectionCount && ok; ++d) {
    // AddBalancePattern adds to whatever the model holds, so each direction starts again from the
    // saved balance; otherwise the offsets would pile up.
    SetBalance(static_cast<std::int8_t>(red), static_cast<std::int8_t>(green), static_cast<std::int8_t>(blue));
    AddBalancePattern(d, amount);
    RgbImage patch;
    ok = CopyImage(patch, base);
    if (!ok) break;
    Apply(patch);
    // The rows below the square, 120 to 149 for a 120 × 150 base, become the label band. This
    // comes after Apply so that the band is not tinted.
    for (int y = base.width; y < patch.height; ++y)
      for (int x = 0; x < patch.width; ++x) patch.SetData(x, y, white);
    for (int y = 0; y < patch.height; ++y) patch.SetData(patch.width - 1, y, white);
    StampText(patch, PatternLabel(d, amount), kLabelX, base.width);
    // Centres the three rows on the chart: with a height of 1100 and a base height of 150 they
    // start at 325, 475 and 625.
    PutImage(chart, patch, x_offset + kDirections[d].column * base.width,
             chart.height / 2 + kDirections[d].row * base.height - base.height * 3 / 2);
  }
  SetBalance(static_cast<std::int8_t>(red), static_cast<std::int8_t>(green), static_cast<std::int8_t>(blue));
  if (has_gradation)
    for (int p = 0; p < 3; ++p) SetGradationColumn(p + 3, outputs[0][p], outputs[1][p], outputs[2][p]);
  return ok;
}

const char16_t* ChartTitle(int type) {
  switch (type) {
    case kChartColorBalance: return u"Gray Adjustment Color Balance";
    case kChartCheck: return u"Gray Adjustment Check";
    case kChartDensity: return u"Gray Adjustment Density";
    case kChartGradation: return u"Gray Adjustment Gradation";
    default: return u"";
  }
}

bool BuildBalancePatternChart(CColorAdjust& model, const RgbImage& sample_base, int amount, RgbImage& chart) {
  chart = RgbImage{};
  return FitImage(chart, 6 * sample_base.width, 3 * sample_base.height + 180) &&
         model.MakeBalanceChart(chart, sample_base, amount);
}

bool BuildDensityPatternChart(CColorAdjust& model, const RgbImage& sample_base, RgbImage& chart) {
  chart = RgbImage{};
  return FitImage(chart, 5 * sample_base.width, 3 * sample_base.height + 180) &&
         model.MakeDensityChart(chart, sample_base);
}

bool BuildGradationPatternChart(CColorAdjust& model, const int amounts[3], const int percents[3], RgbImage& chart) {
  if (!WhiteBoard(chart, kGradationChartWidth, kGradationChartHeight)) return false;
  for (int k = 0; k < 3; ++k) {
    const int level = PercentToLevel(percents[k]);
    RgbImage base;
    if (!WhiteBoard(base, kGradationTile, kGradationTileHeight)) return false;
    // The same byte in all three components makes a neutral gray; 25 percent fills the base with
    // 64.
    std::memset(base.pixels.data(), level, base.pixels.size());
    if (!model.MakeGradationChart(chart, base, amounts[k], kGradationOffsets[k])) return false;
    // Row 0 of a block holds only the N patch in column 0, so the place of column 2 (240 = 2 ×
    // 120) is free for the point's name.
    StampText(chart, "P" + std::to_string(k + 1), kGradationOffsets[k] + 240, 355);
  }
  return true;
}

std::string CheckChartSettingText(const CColorAdjust& model, int quality_mode) {
  char text[256];
  std::snprintf(text, sizeof text, "%s <R=%d,G=%d,B=%d> <D=%d>",
                quality_mode == 1 ? "<Image Quality Mode = Standard>" : "<Image Quality Mode = High Image Quality>",
                model.GetRed(), model.GetGreen(), model.GetBlue(), model.GetDensity());
  return text;
}

std::string CheckChartPointsText(const CColorAdjust& model) {
  const std::vector<std::int32_t> in = model.GetInputLevelsRed(), r = model.GetOutputLevelsRed(),
                                  g = model.GetOutputLevelsGreen(), b = model.GetOutputLevelsBlue();
  auto at = [](const std::vector<std::int32_t>& v, int p) { return v.size() == 3 ? v[p] : 0; };
  char text[256];
  // L is the input level turned back into percent. It is read from the red row because
  // SetGradationPattern gives all three rows the same input. The outputs are printed as plain
  // levels, and without a gradation every number is 0.
  std::snprintf(text, sizeof text,
                "<P1(L=%d,R=%d,G=%d,B=%d) P2(L=%d,R=%d,G=%d,B=%d) P3(L=%d,R=%d,G=%d,B=%d)>",
                LevelToPercent(at(in, 0)), at(r, 0), at(g, 0), at(b, 0), LevelToPercent(at(in, 1)), at(r, 1), at(g, 1),
                at(b, 1), LevelToPercent(at(in, 2)), at(r, 2), at(g, 2), at(b, 2));
  return text;
}

bool BuildCheckChart(CColorAdjust& model, const RgbImage& picture, int quality_mode, RgbImage& chart) {
  if (!CopyImage(chart, picture)) return false;
  // Comes before the two text lines so that the setting does not tint them.
  model.Apply(chart);
  StampText(chart, CheckChartSettingText(model, quality_mode), chart.width / 3, chart.height - 60);
  StampText(chart, CheckChartPointsText(model), chart.width / 3, chart.height - 30);
  return true;
}

RgbImage PrepareChartImage(const RgbImage& chart, std::int32_t paper_width) {
  // A width of 1480 turns the chart; 2100, and 2030 itself, do not.
  if (paper_width < kNarrowPaperWidth) return AddBorder(RotateCounterClockwise(chart), kChartBorder);
  return AddBorder(chart, kChartBorder);
}

std::u16string ChartDataFilePath(std::int32_t printer) {
  char16_t folder[kZELPathChars] = {};
  if (ZELUtilGetTemporaryFolder(folder, true) != 0) return {};
  std::u16string path = zel::U16Field(folder, kZELPathChars);
  if (path.empty()) return {};
  if (path.back() != u'/' && path.back() != u'\\') path += u'/';
  char number[16];
  // Printer 7 gives "_0000000007". The name varies with the printer alone, so in the same folder a
  // later chart for that printer replaces the earlier file.
  std::snprintf(number, sizeof number, "_%010d", printer);
  return path + u"GrayChartPrint" + zel::ToUtf16(number) + u".bin";
}

bool WriteChartDataFile(const std::u16string& path, const RgbImage& image) {
  std::ofstream out(zel::ToUtf8(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  // The file has no header, so its reader must learn the width and height elsewhere, such as from
  // the print record. The image must hold at least this many bytes.
  out.write(reinterpret_cast<const char*>(image.pixels.data()),
            static_cast<std::streamsize>(static_cast<std::size_t>(image.width) * image.height * 3));
  // Closing flushes the buffered rest, so a write that fails only then still makes the result
  // false.
  out.close();
  return !out.fail();
}

// Reads bytes 16 to 19, low byte first: 34 08 00 00 gives 2100. The pointer must not be null.
std::int32_t PaperWidthOf(const std::uint8_t* paper_record) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{paper_record[16 + i]} << (8 * i);
  return static_cast<std::int32_t>(v);
}

ChartPrintRecord MakeChartPrintRecord(std::int32_t quality_mode, const std::uint8_t* paper_record,
                                      const std::u16string& path, std::int32_t width, std::int32_t height, int type) {
  // Byte layout: mode at 0, paper record 4 to 55, path 56 to 1079 (512 units), width at 1080,
  // height at 1084, title 1088 to 1215 (64 units). Record and text buffers start zeroed, so the
  // paper bytes stay zero when paper_record is null.
  ChartPrintRecord record{};
  PutLe32(record.data(), quality_mode);
  if (paper_record != nullptr) std::memcpy(record.data() + 4, paper_record, kPaperRecordSize);
  char16_t file[512] = {};
  zel::U16Copy(file, 512, path);
  std::memcpy(record.data() + 56, file, sizeof file);
  PutLe32(record.data() + 1080, width);
  PutLe32(record.data() + 1084, height);
  char16_t title[64] = {};
  zel::U16Copy(title, 64, ChartTitle(type));
  std::memcpy(record.data() + 1088, title, sizeof title);
  return record;
}

}  // namespace ZELGray
