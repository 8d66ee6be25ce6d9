#pragma once
// The adjustment charts: pattern charts of the colour balance, the density
// and the gradation, the check chart, and what goes to the printer for one
// chart (the turned and bordered picture as a raw pixel file, and the
// GrayChartPrint request record).
#include <array>
#include <cstdint>
#include <string>

#include "maintenance/gray/rgb_image.h"

namespace ZELGray {

class CColorAdjust;

enum ChartType : int {
  kChartColorBalance = 0,
  kChartCheck = 1,
  kChartDensity = 2,
  kChartGradation = 3,
};
// The printed title of a chart type; empty for another type.
const char16_t* ChartTitle(int type);

// 6 × width by 3 × height + 180, the 13 hue directions at one amount.
bool BuildBalancePatternChart(CColorAdjust& model, const RgbImage& sample_base, int amount, RgbImage& chart);
// 5 × width by 3 × height + 180, the 11 density steps.
bool BuildDensityPatternChart(CColorAdjust& model, const RgbImage& sample_base, RgbImage& chart);
// 2180 × 1100: around each point (level in percent), the 13 directions at
// that point's amount.
inline constexpr int kGradationChartWidth = 2180;
inline constexpr int kGradationChartHeight = 1100;
bool BuildGradationPatternChart(CColorAdjust& model, const int amounts[3], const int percents[3], RgbImage& chart);
// The check picture with the present setting applied and its values
// printed under it (quality mode 1 standard, otherwise high quality).
bool BuildCheckChart(CColorAdjust& model, const RgbImage& picture, int quality_mode, RgbImage& chart);
// The two lines the check chart carries.
std::string CheckChartSettingText(const CColorAdjust& model, int quality_mode);
std::string CheckChartPointsText(const CColorAdjust& model);

// Paper narrower than this (0.1 mm) takes the chart turned.
inline constexpr std::int32_t kNarrowPaperWidth = 2030;
inline constexpr int kChartBorder = 20;
// Turned counter-clockwise on narrow paper, then bordered.
RgbImage PrepareChartImage(const RgbImage& chart, std::int32_t paper_width);

// "GrayChartPrint_%010d.bin" in the temporary folder (created when
// missing); empty when the folder is unknown.
std::u16string ChartDataFilePath(std::int32_t printer);
// Exactly width × height × 3 bytes; false when the file cannot be written.
bool WriteChartDataFile(const std::u16string& path, const RgbImage& image);

inline constexpr std::size_t kPaperRecordSize = 52;
inline constexpr std::size_t kChartPrintRecordSize = 1216;
using ChartPrintRecord = std::array<std::uint8_t, kChartPrintRecordSize>;
// Quality mode, paper record, data file path, size and the type's title.
ChartPrintRecord MakeChartPrintRecord(std::int32_t quality_mode, const std::uint8_t* paper_record,
                                      const std::u16string& path, std::int32_t width, std::int32_t height, int type);

// The label under a direction's patch: "N", else the label, "-" and the amount.
std::string PatternLabel(int direction, int amount);

// The paper width of a 52-byte paper record (0.1 mm).
std::int32_t PaperWidthOf(const std::uint8_t* paper_record);

}  // namespace ZELGray
