/*
 * Feeds measurement texts to CMeasFile and checks the header fields, data kind, values, return
 * codes and error flags that come out. LabFile builds one good Lab text, and the tests derive
 * their variants from it by replacing or cutting pieces. ReadText hands a text over as a block
 * together with the column names in kLab, and the object is then queried through its getters. One
 * test calls ParseHeaderLine directly, without any read.
 */
#include "calibration/datafiles/meas_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration/datafiles/tests/calib_test_files.h"
#include "testsupport/temp_root.h"

namespace {

// The sample number is not named here. The spectral test passes the same names and still reads
// with 0, so they do not force a file to be Lab.
constexpr const char16_t* kLab = u"LAB_L\tLAB_A\tLAB_B";

// A Lab file as the writer lays it out, with CR LF line ends.
std::string LabFile(int rows = 3, const std::string& format = "SampleID\tLAB_L\tLAB_A\tLAB_B") {
  // The stated size stays 000512 whatever the row count, and the reads still return 0, so a size
  // that does not match is no reason for refusal.
  std::string s =
      "FILE_SIZE\t000512\r\nLGOROWLENGTH\t7\r\nCREATED\t\"12/18/2026\"  # Time: 09:05\r\n"
      "INSTRUMENTATION\t\"i1Pro2\"\r\n"
      "MEASUREMENT_SOURCE\t\"Filter=UVCut\tIllumination=D50\tObserverAngle=2\xef\xbd\xb0\tWhiteBase=Abs\"\r\n"
      "KEYWORD\t\"SampleID\"\r\nCHARTID\t\"3310111\"\r\nPRESETNO\t\"P1a2\"\r\nSERIALNO\t\"SN123456\"\r\n"
      "BEGIN_DATA_FORMAT\r\n" + format + "\r\nEND_DATA_FORMAT\r\nNUMBER_OF_SETS\t" + std::to_string(rows) +
      "\r\nBEGIN_DATA\r\n";
  // Every value depends on its row and column, so a mixed-up index shows. Row r = 1 becomes "2,
  // 85.25, -1.5, 2.75" with tabs between.
  for (int r = 0; r < rows; ++r)
    s += std::to_string(r + 1) + "\t" + std::to_string(95 - 10 * r) + ".25\t-" + std::to_string(r) + ".5\t" +
         std::to_string(2 * r) + ".75\r\n";
  return s + "END_DATA\r\n";
}

using Read = calibtest::ReadResult;

// The object belongs to the caller, who queries it after the read; the result carries the return
// code in rc.
Read ReadText(CMeasFile& f, const std::string& text) { return calibtest::ReadBlock(f, text, kLab); }

// Runs for the file and for the block, so it may rest on nothing but the text of LabFile(). It
// returns void because the ASSERT macros leave the function with a plain return.
void ExpectLab(CMeasFile& m) {
  MeasHeader h{};
  ASSERT_EQ(m.GetHeader(&h), 0);
  EXPECT_EQ(h.sets, 3);
  // This is the 7 of the LGOROWLENGTH line, reported as stated and not worked out from the three
  // data columns.
  EXPECT_EQ(h.row_length, 7);
  EXPECT_EQ(zel::ToUtf8(h.instrument), "i1Pro2");
  EXPECT_EQ(h.source_present, 1);
  // The four source fields are codes: D50 gives 0 here and D65 gives 1 in MeasurementSourceValues,
  // while UVCut gives filter 2.
  EXPECT_EQ(h.illumination, 0);
  EXPECT_EQ(h.observer, 0);
  EXPECT_EQ(h.white_base, 0);
  EXPECT_EQ(h.filter, 2);
  EXPECT_EQ(h.year, 2026);
  EXPECT_EQ(h.month, 12);
  EXPECT_EQ(h.day, 18);
  EXPECT_EQ(h.hour, 9);
  EXPECT_EQ(h.minute, 5);
  EXPECT_EQ(m.GetDataKind(), CMeasFile::kLab);
  // The format line names four columns, but SampleID is not counted.
  EXPECT_EQ(m.GetColumnCount(), 3);
  EXPECT_EQ(m.GetRowCount(), 3);
  std::vector<double> lab(9);
  ASSERT_EQ(m.GetLabValues(lab.data()), 0);
  EXPECT_EQ(lab, (std::vector<double>{95.25, -0.5, 0.75, 85.25, -1.5, 2.75, 75.25, -2.5, 4.75}));
  MeasChartInfo chart{};
  ASSERT_TRUE(m.GetChartInfo(&chart));
  EXPECT_EQ(zel::ToUtf8(chart.chart_id), "3310111");
  EXPECT_EQ(zel::ToUtf8(chart.preset), "P1a2");
  EXPECT_EQ(zel::ToUtf8(chart.serial), "SN123456");
}

TEST(MeasFile, ReadsAFileAndTheSameBlock) {
  calibtest::ReadAsFileAndBlock<CMeasFile>("TargetL.bin", LabFile(), kLab, ExpectLab);
}

TEST(MeasFile, OtherSeparatorsAndColumnOrders) {
  std::string text = LabFile();
  // Lines now end with a blank before the line feed, so keywords such as BEGIN_DATA must be
  // recognised with a blank behind them.
  for (auto& c : text)
    if (c == '\r') c = ' ';
  CMeasFile blanks;
  ASSERT_EQ(ReadText(blanks, text).rc, 0);
  std::vector<double> lab(9);
  ASSERT_EQ(blanks.GetLabValues(lab.data()), 0);
  EXPECT_EQ(lab[3], 85.25);

  CMeasFile reordered;
  ASSERT_EQ(ReadText(reordered, LabFile(3, "LAB_B\tLAB_A\tLAB_L\tSampleID")).rc, 0);
  ASSERT_EQ(reordered.GetLabValues(lab.data()), 0);
  // b* now comes from the first column (the sample number), L* from the third.
  EXPECT_EQ(lab[0], -0.5);
  // The first data row is still 1, 95.25, -0.5, 0.75, so a* takes the second number and 0.75 falls
  // to SampleID.
  EXPECT_EQ(lab[1], 95.25);
  EXPECT_EQ(lab[2], 1.0);
}

TEST(MeasFile, SpectralFilesReadButGiveNoLabValues) {
  std::string format = "SampleID";
  std::string row = "1";
  // 380 to 730 in steps of 10 gives 36 bands. Each value repeats its wavelength, 0.380 for nm380,
  // so a shifted column is noticed.
  for (int nm = 380; nm <= 730; nm += 10) {
    format += "\tnm" + std::to_string(nm);
    row += "\t0." + std::to_string(nm);
  }
  const std::string text = "BEGIN_DATA_FORMAT\n" + format + "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n" + row +
                           "\nEND_DATA\n";
  CMeasFile m;
  ASSERT_EQ(ReadText(m, text).rc, 0);
  EXPECT_EQ(m.GetDataKind(), CMeasFile::kSpectral);
  EXPECT_EQ(m.GetColumnCount(), 36);
  std::vector<float> values(36);
  // GetData fills through one pointer per row; the single row needs one.
  float* rows[] = {values.data()};
  ASSERT_EQ(m.GetData(rows), 0);
  // Index 17 is 380 + 17 * 10 = 550 nm.
  EXPECT_FLOAT_EQ(values[17], 0.550f);
  double lab[3];
  EXPECT_EQ(m.GetLabValues(lab), -4);
}

TEST(MeasFile, FailuresAndTheirFlags) {
  const std::string good = LabFile();
  auto replace = [&](const std::string& from, const std::string& to) { return calibtest::Replaced(good, from, to); };
  // Each case ends with the expected return code and flags. In these cases 0x20 joins 0x40 when
  // the read fails before a usable format line has been accepted, as with the overlong chart id in
  // the header; failures among the data rows give 0x40 alone. The searches include the CR, because
  // "BEGIN_DATA" by itself would also match BEGIN_DATA_FORMAT.
  std::vector<calibtest::FailedRead> cases = {
      {"BEGIN_DATA before the format", "BEGIN_DATA\n1 2 3\nEND_DATA\n", -4, 0x60},
      {"END_DATA right after BEGIN_DATA", good.substr(0, good.find("BEGIN_DATA\r")) + "BEGIN_DATA\nEND_DATA\n", -4,
       0x40},
      {"a value fewer", replace("\t-0.5", ""), -4, 0x40},
      {"exponent", replace("95.25", "1.2e3"), -4, 0x40},
      {"neither Lab nor spectrum", LabFile(3, "SampleID\tX\tY\tZ"), -4, 0x60},
      {"spectrum without nm550", "BEGIN_DATA_FORMAT\nnm380 nm390\nEND_DATA_FORMAT\n", -4, 0x60},
      {"chart id of eight characters", replace("3310111", "33101112"), -4, 0x60},
      {"no END_DATA", good.substr(0, good.find("END_DATA\r", good.find("BEGIN_DATA\r"))), -4, 0x40},
      {"empty text", "\n\n", -4, 0x60},
  };
  calibtest::ExpectFailedReads<CMeasFile>(cases, kLab);
}

TEST(MeasFile, SetCountMismatchFailsTheValuesNotTheRead) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"ten sets announced, nine rows", LabFile(9)},
      {"no NUMBER_OF_SETS", LabFile(3)},
  };
  // Six characters, "SETS", the tab and "9", make way for the announced ten, while nine rows
  // remain in the text.
  cases[0].text.replace(cases[0].text.find("SETS\t9"), 6, "SETS\t10");
  // The line becomes "X", a tab and 3. An unknown keyword does not fail the read, but the set
  // count is then missing.
  cases[1].text.replace(cases[1].text.find("NUMBER_OF_SETS"), 14, "X");
  for (const auto& c : cases) {
    CMeasFile m;
    ASSERT_EQ(ReadText(m, c.text).rc, 0) << c.what;
    // Room for the ten announced sets of three values, not just for the nine rows present.
    std::vector<double> lab(30);
    EXPECT_EQ(m.GetLabValues(lab.data()), -4) << c.what;
    std::uint32_t flags = 0;
    m.GetErrorFlags(&flags);
    EXPECT_EQ(flags, 0x40u) << c.what;
  }
  CMeasFile m;
  ASSERT_EQ(ReadText(m, LabFile()).rc, 0);
  // The null results differ: GetDataFlatInt answers -1 where the other two answer -3.
  EXPECT_EQ(m.GetLabValues(nullptr), -3);
  EXPECT_EQ(m.GetData(nullptr), -3);
  EXPECT_EQ(m.GetDataFlatInt(nullptr), -1);
}

TEST(MeasFile, MeasurementSourceValues) {
  // What a line leaves out has its own result: illumination 1, observer 1, white base 0 and filter
  // -1 in these cases. ObserverAngle named without a value gives -1 instead. Quotes around the
  // list are optional, and tabs or blanks may part the entries.
  struct Case {
    const char* line;
    int illumination, observer, white_base, filter;
  } cases[] = {
      {"MEASUREMENT_SOURCE \"Filter=No\tIllumination=D65\tObserverAngle=10\tWhiteBase=Paper\"", 1, 1, 1, 1},
      {"MEASUREMENT_SOURCE Filter=Unknown WhiteBase=Automatic", 1, 1, 0, 2},
      // A filter value that is no filter is read again as a name.
      {"MEASUREMENT_SOURCE Filter=Illumination D50", 0, 1, 0, -1},
      {"MEASUREMENT_SOURCE Illumination=D50 ObserverAngle", 0, -1, 0, -1},
  };
  for (const auto& c : cases) {
    CMeasFile m;
    // The line is parsed on a new object, and GetHeader answers 0 afterwards although no file was
    // read.
    ASSERT_EQ(m.ParseHeaderLine(zel::ToUtf16(c.line).c_str()), 0);
    MeasHeader h{};
    ASSERT_EQ(m.GetHeader(&h), 0);
    EXPECT_EQ(h.source_present, 1) << c.line;
    EXPECT_EQ(h.illumination, c.illumination) << c.line;
    EXPECT_EQ(h.observer, c.observer) << c.line;
    EXPECT_EQ(h.white_base, c.white_base) << c.line;
    EXPECT_EQ(h.filter, c.filter) << c.line;
  }
}

}  // namespace
