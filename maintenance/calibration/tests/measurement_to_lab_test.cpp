// Measurement files converted to Lab, the written file read back by the
// independent reader of measurement files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "calibration/chartsim/printer_model.h"
#include "calibration/datafiles/meas_file.h"
#include "calibration/datafiles/tests/calib_test_files.h"
#include "calibration/meterbridge/tests/meas_file_reader.h"
#include "maintenance/calibration/measurement_to_lab.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace zel::calib {
namespace {

namespace fs = std::filesystem;


// A written row: its sample number and L*, a*, b* as numbers (the two
// decimals written; a tiny negative b* is written "-0.00").
void ExpectRow(const std::vector<std::string>& row, int sample, double l, double a, double b) {
  // The assertion leaves only this helper, not the calling test, but it keeps the indexing below
  // within the row.
  ASSERT_EQ(row.size(), 4u);
  EXPECT_EQ(row[0], std::to_string(sample));
  const double want[3] = {l, a, b};
  for (int i = 0; i < 3; ++i) {
    // In "76.07" the point is at 2 and the size is 5; a number without a point gives npos and
    // fails too.
    EXPECT_EQ(row[1 + i].find('.'), row[1 + i].size() - 3) << row[1 + i] << ": two decimals";
    EXPECT_NEAR(std::stod(row[1 + i]), want[i], 0.001) << "sample " << sample << " value " << i;
  }
}

// Writes the input files below a temporary root and runs the conversion on them. The tests then
// compare the returned path and, where a file is written, its rows.
class MeasurementToLab : public ::testing::Test {
 protected:
  // Writes a measurement file under the test root: each row a spectrum when
  // spectral is set, else an L*, a*, b* triple.
  fs::path Measurement(const char* name, const std::vector<std::vector<float>>& rows, bool spectral) {
    const fs::path p = root_.path() / name;
    CMeasFile f;
    MeasHeader h{};
    h.sets = static_cast<std::int32_t>(rows.size());
    h.row_length = 13;
    U16Copy(h.instrument, 64, u"Eye-One Pro");
    h.source_present = 1;
    h.filter = 1;
    EXPECT_EQ(f.SetHeader(&h), 0);
    f.SetDataKind(spectral ? CMeasFile::kSpectral : CMeasFile::kLab);
    // AddRow gets a bare pointer without a count, so the row must be as long as its kind needs:
    // the tests pass 36 values for a spectrum and three for Lab.
    for (const auto& r : rows) EXPECT_EQ(f.AddRow(r.data()), 0);
    // Two tests lean on these six decimals: one searches the file for "0.500000", the other rounds
    // its spectra the same way.
    EXPECT_EQ(f.Write(ToUtf16(p.string()).c_str(), u"%.6f"), 0);
    return p;
  }
  // A gradation file of six inks, one set per row of amounts.
  fs::path Gradation(const char* name, const std::vector<std::vector<int>>& sets) {
    // The set count comes from the rows themselves, so header and data agree; a test that wants a
    // mismatch with the measurement passes fewer sets.
    std::string s = "INK_NUM\t6\nNUMBER_OF_GRAD\t33\t33\t33\t33\t33\t33\n"
                    "BEGIN_DATA_FORMAT\nCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm\nEND_DATA_FORMAT\n"
                    "NUMBER_OF_SETS\t" + std::to_string(sets.size()) + "\nBEGIN_DATA\n";
    for (const auto& r : sets) {
      for (std::size_t i = 0; i < r.size(); ++i) s += (i ? "\t" : "") + std::to_string(r[i]);
      s += "\n";
    }
    s += "END_DATA\n";
    const fs::path p = root_.path() / name;
    calibtest::WriteText(p, s);
    return p;
  }
  std::u16string Convert(const fs::path& out, const fs::path& in, const fs::path& grad, bool normalise) {
    // The starting text tells a conversion that never sets its result from one that sets it to
    // empty.
    std::u16string result = u"not set";
    ConvertMeasurementToLab(&result, ToUtf16(out.string()).c_str(), ToUtf16(in.string()).c_str(),
                            ToUtf16(grad.string()).c_str(), normalise);
    return result;
  }
  static std::vector<float> Flat(float v, std::size_t n = 36) { return std::vector<float>(n, v); }

  zel::test::TempRoot root_;
};

TEST_F(MeasurementToLab, ALabFileIsTheResultAndNothingIsWritten) {
  const fs::path in = Measurement("Lab.txt", {{50, 1, 2}, {60, 3, 4}}, false);
  const fs::path out = root_.path() / "Out.txt";
  for (bool normalise : {false, true}) {
    // The gradation is missing in both rounds, so a Lab input must be settled before normalising
    // asks for one.
    EXPECT_EQ(Convert(out, in, root_.path() / "missing.txt", normalise), ToUtf16(in.string()));
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(MeasurementToLab, WhiteGivesOneHundredAndNoColour) {
  const fs::path in = Measurement("White.txt", {Flat(1), Flat(1), Flat(1)}, true);
  const fs::path out = root_.path() / "WhiteL.txt";
  // Without normalising the gradation is not read: it may be missing.
  ASSERT_EQ(Convert(out, in, root_.path() / "missing.txt", false), ToUtf16(out.string()));
  const zel::test::MeasFileReading r = zel::test::ReadMeasFileIndependently(out);
  ASSERT_EQ(r.rows.size(), 3u);
  for (int i = 0; i < 3; ++i) ExpectRow(r.rows[i], i + 1, 100.0, 0.0, 0.0);
  EXPECT_EQ(std::count(r.keywords.begin(), r.keywords.end(), "NORMALIZED"), 0);
}

TEST_F(MeasurementToLab, NormalisedToThePaper) {
  // Two paper patches of a yellowish paper, one of half its reflectance.
  std::vector<float> paper(36), other(36), half(36);
  for (int b = 0; b < 36; ++b) {
    // The first band gives 0.6 and 0.588, mean 0.594, and so 0.297 for the half patch; the bands
    // rise to 0.95, which gives the paper its tint.
    paper[b] = 0.6f + 0.01f * static_cast<float>(b);
    other[b] = paper[b] * 0.98f;
    half[b] = (paper[b] + other[b]) / 4.0f;  // half the mean paper
  }
  const fs::path in = Measurement("Paper.txt", {paper, other, half}, true);
  // One set for each measured row, in the same order: the two sets without ink mark the paper, the
  // third is a printed patch.
  const fs::path grad = Gradation("Grad.txt", {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 128, 0, 0, 0, 0}});
  const fs::path out = root_.path() / "PaperL.txt";
  ASSERT_EQ(Convert(out, in, grad, true), ToUtf16(out.string()));
  const zel::test::MeasFileReading r = zel::test::ReadMeasFileIndependently(out);
  ASSERT_EQ(r.rows.size(), 3u);
  ExpectRow(r.rows[0], 1, 100.0, 0.0, 0.0);
  // Merely dividing by the mean would leave this patch at 0.98 / 0.99, an L* of about 99.61. The
  // expected 100 holds paper rows to full white, whatever their own deviation from the mean.
  ExpectRow(r.rows[1], 2, 100.0, 0.0, 0.0);
  // Half the paper's reflectance in every band gives Y = 0.5, so L* = 116 * 0.7937 - 16 = 76.07,
  // and the paper's tint cancels out.
  ExpectRow(r.rows[2], 3, 76.07, 0.0, 0.0);
  EXPECT_EQ(std::count(r.keywords.begin(), r.keywords.end(), "NORMALIZED"), 1);
}

TEST_F(MeasurementToLab, FailuresGiveTheEmptyResultAndNoFile) {
  const fs::path in = Measurement("Spectra.txt", {Flat(0.5f), Flat(0.8f)}, true);
  // Two sets for two spectra, so the count fits and only the lack of an ink-free set can fail;
  // Short.txt turns this round, with a paper set but one set too few.
  const fs::path no_paper = Gradation("NoPaper.txt", {{1, 0, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0}});
  const fs::path short_grad = Gradation("Short.txt", {{0, 0, 0, 0, 0, 0}});
  // 35 values in a spectral row: the file is refused when read.
  const fs::path narrow = root_.path() / "Narrow.txt";
  {
    std::string text;
    std::ifstream f(in, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    text = s.str();
    // The first two bytes are the byte order mark; the rest is taken as UTF-16 code units in the
    // machine's order, which must be little-endian here.
    std::u16string u(reinterpret_cast<const char16_t*>(text.data() + 2), (text.size() - 2) / 2);
    // Only the first spectrum holds 0.5, so the first match is the end of that row, and cutting it
    // leaves 35 of 36 values.
    const std::u16string last = u"\t0.500000\r\n";
    const std::size_t at = u.find(last);
    ASSERT_NE(at, std::u16string::npos);
    u.replace(at, last.size(), u"\r\n");
    std::ofstream o(narrow, std::ios::binary);
    o << "\xFF\xFE";
    o.write(reinterpret_cast<const char*>(u.data()), static_cast<std::streamsize>(u.size() * 2));
  }
  const std::string long_name(300, 'x');
  const struct {
    const char* what;
    fs::path input, gradation;
    bool normalise;
  } cases[] = {
      {"a gradation without a paper row", in, no_paper, true},
      {"a gradation of a row fewer", in, short_grad, true},
      {"a missing gradation when normalising", in, root_.path() / "missing.txt", true},
      {"a spectral row of 35 values", narrow, root_.path() / "missing.txt", false},
      {"a missing measurement", root_.path() / "none.txt", no_paper, false},
      {"an input path longer than a reference holds", root_.path() / long_name, no_paper, false},
  };
  // The cases share one output path, so a file left by one would also fail those after it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = root_.path() / "Failed.txt";
    EXPECT_EQ(Convert(out, c.input, c.gradation, c.normalise), u"");
    EXPECT_FALSE(fs::exists(out));
  }
}

// The nominal printer's patches as the chart simulator prints them: the
// converted file holds the simulator's own L*, a*, b* (to its two decimals).
TEST_F(MeasurementToLab, SimulatedPatchesGiveTheSimulatorsLab) {
  const chartsim::PrinterModel printer = chartsim::NominalPrinter();
  std::vector<std::vector<float>> spectra;
  std::vector<std::array<double, 3>> expected;
  // Six levels for each ink, 0 to 255 in steps of 51, with the other inks at 0; level 0 is
  // therefore the bare paper, repeated once per ink.
  for (int ink = 0; ink < chartsim::kInks; ++ink)
    for (int level = 0; level <= 255; level += 51) {
      double inks[chartsim::kInks] = {};
      inks[ink] = level;
      const chartsim::Spectrum s = chartsim::Reflectance(printer, inks);
      spectra.emplace_back(s.begin(), s.end());
      // The simulator's colour of the spectrum as the file holds it (six
      // decimals).
      chartsim::Spectrum written{};
      // A band of 0.1234567 is written as 0.123457; without the same rounding here the expected
      // colour would come from a slightly different spectrum.
      for (std::size_t b = 0; b < s.size(); ++b) written[b] = std::round(s[b] * 1e6f) / 1e6f;
      expected.push_back(chartsim::LabOf(written));
    }
  const fs::path in = Measurement("Sheet.txt", spectra, true);
  const fs::path out = root_.path() / "SheetL.txt";
  ASSERT_EQ(Convert(out, in, root_.path() / "missing.txt", false), ToUtf16(out.string()));
  const zel::test::MeasFileReading r = zel::test::ReadMeasFileIndependently(out);
  ASSERT_EQ(r.rows.size(), expected.size());
  // Column 0 is the sample number, hence 1 + i. Writing two decimals alone can shift a value by
  // 0.005, so the tolerance is wider than that.
  for (std::size_t k = 0; k < expected.size(); ++k)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::stod(r.rows[k][1 + i]), expected[k][i], 0.01) << "patch " << k;
}

TEST_F(MeasurementToLab, PaperWhiteCodes) {
  const SpectrumRows two = {Flat(0.5f, 3), Flat(0.7f, 3)};
  std::vector<float> mean;
  // Code 1: two spectra against one set of ink amounts.
  EXPECT_EQ(ComputePaperWhite(two, {{0, 0}}, &mean), 1);
  // Code 2 means no paper row was found. Empty input gets it as well, since its counts agree at
  // zero.
  EXPECT_EQ(ComputePaperWhite({}, {}, &mean), 2);
  EXPECT_EQ(ComputePaperWhite(two, {{1, 0}, {0, 1}}, &mean), 2);
  // Code 3: the mean paper has a band of 0, by which no spectrum could be divided.
  EXPECT_EQ(ComputePaperWhite({{0.5f, 0.0f, 0.5f}, {0.7f, 0.0f, 0.7f}}, {{0, 0}, {0, 0}}, &mean), 3);
  ASSERT_EQ(ComputePaperWhite(two, {{0, 0}, {0, 0}}, &mean), 0);
  // The mean is taken band by band, (0.5 + 0.7) / 2 = 0.6, and compared exactly, so a change in
  // the float arithmetic can show here.
  EXPECT_EQ(mean, (std::vector<float>{0.6f, 0.6f, 0.6f}));
  SpectrumRows out;
  // Only the first row is paper, so its 0.5 is the white: the second row becomes 0.3 / 0.5 = 0.6.
  ASSERT_EQ(NormalizeByPaperWhite({Flat(0.5f, 3), Flat(0.3f, 3)}, {{0, 0}, {5, 0}}, &out), 0);
  EXPECT_EQ(out, (SpectrumRows{Flat(1.0f, 3), Flat(0.6f, 3)}));
}

}  // namespace
}  // namespace zel::calib
