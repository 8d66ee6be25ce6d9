// The printed-chart simulator's printer model: paper and solids, dot gain,
// a drifted printer and a correction file applied to the ink values first.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "calibration/calibbuilder/calib_file.h"
#include "calibration/chartsim/chart_sheet.h"
#include "calibration/chartsim/printer_model.h"
#include "calibration/datafiles/printer_base_info.h"
#include "testsupport/temp_root.h"

namespace zel::chartsim {
namespace {

// Euclidean distance between two Lab triples, the CIE 1976 colour difference. The first operand is
// the std::array that LabOf returns, the second a plain array like the rows of the ink table.
double Distance(const std::array<double, 3>& a, const double (&b)[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(ChartSimulator, PaperAndSolidsOfTheNominalPrinter) {
  const PrinterModel m = NominalPrinter();
  const double none[kInks] = {};
  const double paper[3] = {96.56, -1.08, -0.61};
  EXPECT_LT(Distance(LabOf(Reflectance(m, none)), paper), 0.05);
  double solids[6][3];
  CHeronPBInfo info;
  ASSERT_EQ(info.GetInkLabTargets(solids, 6), 0);
  // C, M, Y and K land on the ink table; the light inks as near as one
  // layer can come to a light colour of that chroma.
  const double limits[kInks] = {0.5, 0.5, 0.5, 1.0, 25, 20};
  for (int i = 0; i < kInks; ++i) {
    // Each round starts without ink, so a miss points at one ink.
    double inks[kInks] = {};
    inks[i] = 255;
    EXPECT_LT(Distance(LabOf(Reflectance(m, inks)), solids[i]), limits[i]) << i;
  }
}

TEST(ChartSimulator, DotGainDriftAndCorrection) {
  PrinterModel m = NominalPrinter();
  // With the gains at 0 the coverage is the ink value over 255, so 127.5 gives exactly 0.5.
  m.dot_gain.fill(0.0);
  double half[kInks] = {127.5, 0, 0, 0, 0, 0};
  const Spectrum linear = Reflectance(m, half);
  // Without gain a half-tone of 50 % mixes paper and solid halfway.
  double full[kInks] = {255, 0, 0, 0, 0, 0};
  const Spectrum solid = Reflectance(m, full);
  for (int b = 0; b < kBands; ++b) EXPECT_NEAR(linear[b], (m.paper[b] + solid[b]) / 2, 1e-5);
  // A gain of 0.2 makes c' = 0.5 + 0.2 * 0.25 = 0.55.
  m.dot_gain[0] = 0.2;
  const Spectrum gained = Reflectance(m, half);
  // The ink's factor applies to the covered part and bare paper shows in the rest: a factor of 0.2
  // gives paper * (1 - 0.55 * 0.8) = 0.56 * paper.
  for (int b = 0; b < kBands; ++b) EXPECT_NEAR(gained[b], m.paper[b] * (1 - 0.55 * (1 - m.inks[0][b])), 1e-5);

  zel::test::TempRoot root;
  const auto model = root.path() / "drift.ini";
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // LoadModel reads it.
  std::ofstream(model) << "[Model]\nDotGain=0.25,0.1,0.1,0.1,0.1,0.1\nDensity=1.2,1,1,1,1,1\n";
  PrinterModel drifted;
  std::string error;
  ASSERT_TRUE(LoadModel(model.string(), &drifted, &error)) << error;
  EXPECT_EQ(drifted.dot_gain[0], 0.25);
  EXPECT_LT(LabOf(Reflectance(drifted, half))[0], LabOf(Reflectance(NominalPrinter(), half))[0]);
  // Opening the stream again truncates the file, so nothing of the valid model is left; the new
  // text has no [Model] heading and two gains for six inks.
  std::ofstream(model) << "DotGain=0.1,0.1\n";
  EXPECT_FALSE(LoadModel(model.string(), &drifted, &error));
  EXPECT_FALSE(LoadModel((root.path() / "none.ini").string(), &drifted, &error));

  // A correction file that halves cyan: 255 prints as 127.5.
  CCalibFile file;
  std::vector<std::uint8_t> bytes(calib::kCalibHeaderSize + 6 * 256 * 2);
  const std::int32_t ids[6] = {1, 2, 3, 0, 4, 5};
  calib::WriteCalibHeader(bytes.data(), 6, 0, ids);
  auto* tables = reinterpret_cast<std::uint16_t*>(bytes.data() + calib::kCalibHeaderSize);
  // 255 becomes 255 * 16 = 4080 in the neutral tables and 255 * 8 = 2040 in the first one, half as
  // much, which is what makes cyan 255 print as 127.5.
  for (int t = 0; t < 6; ++t)
    for (int v = 0; v < 256; ++v) tables[t * 256 + v] = static_cast<std::uint16_t>((t == 0 ? v * 8 : v * 16));
  ASSERT_EQ(file.Parse(bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
  const auto calib_path = root.path() / "Calib.bin";
  ASSERT_EQ(file.Save(calib_path), 0);
  std::ofstream(model) << "[Model]\nCorrection=" << calib_path.string() << "\n";
  PrinterModel corrected;
  ASSERT_TRUE(LoadModel(model.string(), &corrected, &error)) << error;
  const double cyan[kInks] = {255, 0, 0, 0, 0, 0};
  const double plain_half[kInks] = {127.5, 0, 0, 0, 0, 0};
  // The ini names a correction and nothing else, so the two spectra agree only if paper, gain and
  // density keep their nominal values.
  const Spectrum a = Reflectance(corrected, cyan), b = Reflectance(NominalPrinter(), plain_half);
  for (int i = 0; i < kBands; ++i) EXPECT_NEAR(a[i], b[i], 1e-5);
}

TEST(ChartSimulator, CellPositionsFollowTheBridgesNumbering) {
  // The grid has 4 columns and 3 rows. Direction 1 counts along the rows, so cell 5 = 1 * 4 + 1 is
  // column 1, row 1; direction 0 counts down the columns, so cell 4 = 1 * 3 + 1 is the same place.
  // The last two cases mirror an axis: column 1 becomes 4 - 1 - 1 = 2, and row 0 becomes 3 - 1 - 0
  // = 2.
  const TiffChartGrid grid{0, 10, 10, 0, 0, 4, 3};
  const struct {
    TiffPatchPlacement p;
    int cell, column, row;
  } cases[] = {{{0, 0, 0, 0, 1}, 5, 1, 1}, {{0, 0, 0, 0, 0}, 4, 1, 1}, {{0, 0, 1, 0, 1}, 5, 2, 1},
               {{0, 0, 0, 1, 1}, 1, 1, 2}};
  for (const auto& c : cases) {
    int column, row;
    CellPosition(grid, c.p, c.cell, &column, &row);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(row, c.row);
  }
}

}  // namespace
}  // namespace zel::chartsim
