/*
 * Writes measurement files with CMeasFile into a temporary directory and compares them line by
 * line, using a decoder of its own so that an error shared by the library's writer and reader
 * cannot hide. Header and Chart supply the metadata, FixedClock pins the creation time, and rows
 * are added after the data kind is set. Further tests cover refused writes, which must leave
 * nothing on disk, null arguments, the gradation file's Write and saving raw image bytes.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "calibration/datafiles/grad_file.h"
#include "calibration/datafiles/image_data.h"
#include "calibration/datafiles/meas_file.h"
#include "calibration/datafiles/tests/calib_test_files.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

// The file as text, decoded here byte by byte (not by the library's reader).
std::u16string DecodeUtf16Le(const std::string& bytes) {
  // The low byte comes first. The casts to unsigned char matter where char is signed: 0xFF would
  // otherwise widen to a negative number and set the high byte as well. An odd last byte is
  // ignored.
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return text;
}

// Checks and strips the two byte order mark bytes, then splits at CR LF. It uses EXPECT because
// ASSERT cannot be used in a function that returns a value.
std::vector<std::string> Lines(const std::string& bytes) {
  EXPECT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
  const std::string text = zel::ToUtf8(DecodeUtf16Le(bytes.substr(2)));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    // Without this stop, npos + 2 would wrap round to 1 and the loop would go through the text
    // again without end.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Stands in for the system clock, so that the CREATED line can be compared word for word.
bool FixedClock(std::tm* t) {
  *t = std::tm{};
  // std::tm counts years from 1900 and months from 0, so 126 and 2 stand for March 2026.
  t->tm_year = 2026 - 1900;
  t->tm_mon = 2;  // March
  t->tm_mday = 7;
  t->tm_hour = 9;
  t->tm_min = 5;
  return true;
}

// Fields not set here stay 0; the white base is one of them and is written as Abs.
MeasHeader Header(const char16_t* instrument) {
  MeasHeader h{};
  h.row_length = 14;
  zel::U16Copy(h.instrument, 64, instrument);
  h.source_present = 1;
  h.illumination = 1;
  h.observer = 1;
  h.filter = 2;
  h.year = 1999;  // not written: the file states the time of writing
  return h;
}

// The numbers passed to U16Copy are the field sizes. A chart id has 8 places, which its seven
// digits and the terminator fill exactly.
MeasChartInfo Chart() {
  MeasChartInfo c{};
  zel::U16Copy(c.serial, 33, u"SN0012345678");
  zel::U16Copy(c.preset, 32, u"P001");
  zel::U16Copy(c.chart_id, 8, u"3310111");
  c.temperature_unit = 1;
  c.temperature = -3;
  c.humidity = 45;
  return c;
}

TEST(MeasFileWrite, LabFileLinesInOrderAndItsSize) {
  zel::test::TempRoot root;
  const fs::path p = root.path() / "Measure.txt";
  CMeasFile m;
  // Must come before Write, which takes the time for the CREATED line from this clock.
  m.SetClock(FixedClock);
  const MeasHeader h = Header(u"Eye-One Pro");
  ASSERT_EQ(m.SetHeader(&h), 0);
  const MeasChartInfo c = Chart();
  ASSERT_EQ(m.SetChartInfo(&c), 0);
  m.SetDataKind(CMeasFile::kLab);
  // The values have more decimals than the file keeps. With no format given, Lab is written with
  // two, so 95.254 becomes 95.25 and -31.466 becomes -31.47.
  const float rows[2][3] = {{95.254f, -0.5f, 0.75f}, {45.0f, -31.466f, -60.714f}};
  for (const auto& r : rows) ASSERT_EQ(m.AddRow(r), 0);
  ASSERT_EQ(m.Write(zel::ToUtf16(p.string()).c_str(), nullptr), 0);

  const std::string bytes = zel::test::ReadFile(p);
  const auto lines = Lines(bytes);
  char size[32];
  // The size counts every byte of the file, the byte order mark and this line included. It is
  // padded to six digits, so a file of 840 bytes would state 000840, and the line keeps its length
  // whatever the number.
  std::snprintf(size, sizeof size, "FILE_SIZE\t%06zu", bytes.size());
  const std::vector<std::string> expected = {
      size,
      "LGOROWLENGTH\t14",
      "CREATED\t\"3/7/2026\"  # Time: 09:05",
      "INSTRUMENTATION\t\"Eye-One Pro\"",
      "MEASUREMENT_SOURCE\t\"Filter=UVCut\tIllumination=D65\tObserverAngle=5\xEF\xBD\xB0\tWhiteBase=Abs\"",
      "KEYWORD\t\"SampleID\"",
      "CHARTID\t\"3310111\"",
      "PRESETNO\t\"P001\"",
      "SERIALNO\t\"SN0012345678\"",
      "TEMPERATURE_UNIT\t\"C\"",
      "TEMPERATURE\t\"-3\"",
      "HUMIDITY\t\"45\"",
      "BEGIN_DATA_FORMAT",
      "SampleID\tLAB_L\tLAB_A\tLAB_B",
      "END_DATA_FORMAT",
      "NUMBER_OF_SETS\t2",
      "BEGIN_DATA",
      "1\t95.25\t-0.50\t0.75",
      "2\t45.00\t-31.47\t-60.71",
      "END_DATA",
  };
  EXPECT_EQ(lines, expected);
  // SizeLine gives the same text after the write, but ended by a single line feed instead of CR
  // LF.
  EXPECT_EQ(zel::ToUtf8(m.SizeLine()), std::string(size) + "\n");

  // Read back by the library: the same header fields, kind and values.
  const std::u16string path = zel::ToUtf16(p.string());
  // The reference holds a pointer, so the path is kept in a named string that lives until the read
  // is over.
  NCBDataRef ref = calibtest::PathRef(path);
  CMeasFile back;
  ASSERT_EQ(back.Read(&ref, u"LAB_L\tLAB_A\tLAB_B"), 0);
  MeasHeader got{};
  ASSERT_EQ(back.GetHeader(&got), 0);
  EXPECT_EQ(got.row_length, 14);
  EXPECT_EQ(zel::ToUtf8(got.instrument), "Eye-One Pro");
  EXPECT_EQ(got.filter, 2);
  EXPECT_EQ(got.illumination, 1);
  // The year comes from the clock, not from the 1999 in the header that was passed in.
  EXPECT_EQ(got.year, 2026);
  EXPECT_EQ(got.minute, 5);
  MeasChartInfo chart{};
  ASSERT_TRUE(back.GetChartInfo(&chart));
  EXPECT_EQ(zel::ToUtf8(chart.chart_id), "3310111");
  EXPECT_EQ(zel::ToUtf8(chart.serial), "SN0012345678");
  EXPECT_EQ(back.GetRowCount(), 2);
  double lab[6];
  ASSERT_EQ(back.GetLabValues(lab), 0);
  // Index 4 is a* of the second row. The value passes through float on its way to double, so it is
  // compared with -31.47f; the double -31.47 differs by more than EXPECT_DOUBLE_EQ allows.
  EXPECT_DOUBLE_EQ(lab[4], -31.47f);
}

TEST(MeasFileWrite, SpectralWithSixDecimalsInTheCLocale) {
  // A process locale with a decimal comma must not reach the file.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied, because a later setlocale call may overwrite the string that the pointer refers to.
  const std::string saved = previous ? previous : "C";
  // The locale may not be installed. The test then runs with the locale in force, and the message
  // of the last check tells which case it was.
  const bool comma_locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  zel::test::TempRoot root;
  const fs::path p = root.path() / "Spectral.txt";
  CMeasFile m;
  m.SetClock(FixedClock);
  const MeasHeader h = Header(u"Eye-One iSis");
  ASSERT_EQ(m.SetHeader(&h), 0);
  m.SetDataKind(CMeasFile::kSpectral);
  float row[36];
  // The seventh decimal forces rounding: 0.0312346 is written as 0.031235 and the next value,
  // 0.0412346, as 0.041235.
  for (int i = 0; i < 36; ++i) row[i] = 0.01f * static_cast<float>(i) + 0.0312346f;
  ASSERT_EQ(m.AddRow(row), 0);
  ASSERT_EQ(m.Write(zel::ToUtf16(p.string()).c_str(), u"%.6f"), 0);
  // The locale belongs to the whole process, so it is put back before the results are checked.
  std::setlocale(LC_NUMERIC, saved.c_str());
  const auto lines = Lines(zel::test::ReadFile(p));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "KEYWORD\t\"SampleID\""), 1);
  const auto format = std::find(lines.begin(), lines.end(), "BEGIN_DATA_FORMAT");
  ASSERT_NE(format, lines.end());
  EXPECT_EQ(format[1].substr(0, 23), "SampleID\tnm380\tnm390\tnm");
  EXPECT_EQ(format[1].substr(format[1].size() - 6), "\tnm730");
  const auto data = std::find(lines.begin(), lines.end(), "BEGIN_DATA");
  ASSERT_NE(data, lines.end());
  EXPECT_EQ(data[1].substr(0, 20), "1\t0.031235\t0.041235\t");
  // One tab stands before each of the 36 values, and none follows the last.
  EXPECT_EQ(std::count(data[1].begin(), data[1].end(), '\t'), 36);
  EXPECT_EQ(data[1].find(','), std::string::npos) << (comma_locale ? "comma locale active" : "");
}

TEST(MeasFileWrite, RefusalsLeaveNoFile) {
  zel::test::TempRoot root;
  // The expected codes separate the reasons: -4 for a file that grows too large, -3 for a format
  // that is not one short floating-point conversion, -1 for chart data without a chart id.
  struct Case {
    const char* name;
    int rows;
    const char16_t* format;
    bool empty_chart_id;
    int expected;
  };
  // A spectral row takes 660 bytes (330 UTF-16 characters): 3000 rows pass a million bytes.
  const Case cases[] = {
      {"too_large", 3000, u"%.6f", false, -4},
      {"format_too_long", 1, u"%.6f            ", false, -3},
      {"format_with_text", 1, u"%s", false, -3},
      {"two_conversions", 1, u"%f%f", false, -3},
      {"integer_format", 1, u"%d", false, -3},
      {"empty_chart_id", 1, nullptr, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMeasFile m;
    const MeasHeader h = Header(u"i1");
    ASSERT_EQ(m.SetHeader(&h), 0);
    MeasChartInfo chart = Chart();
    // SetChartInfo accepts the empty id; it is Write that refuses it.
    if (c.empty_chart_id) chart.chart_id[0] = 0;
    ASSERT_EQ(m.SetChartInfo(&chart), 0);
    m.SetDataKind(CMeasFile::kSpectral);
    std::vector<float> row(36, 0.123456f);
    for (int i = 0; i < c.rows; ++i) ASSERT_EQ(m.AddRow(row.data()), 0);
    const fs::path p = root.path() / (std::string(c.name) + ".txt");
    EXPECT_EQ(m.Write(zel::ToUtf16(p.string()).c_str(), c.format), c.expected);
    EXPECT_FALSE(fs::exists(p));
  }
  // The directory is shared by all cases, so a leftover under any name shows here, not just one
  // under the target's name.
  EXPECT_TRUE(fs::is_empty(root.path())) << "no temporary file is left behind";
  // Just under the limit is written, and states its size in six digits.
  CMeasFile m;
  const MeasHeader h = Header(u"i1");
  ASSERT_EQ(m.SetHeader(&h), 0);
  m.SetDataKind(CMeasFile::kSpectral);
  std::vector<float> row(36, 0.123456f);
  // 1400 rows of at most 660 bytes make about 922,000 bytes, and the header adds little. That lies
  // between the two bounds below.
  for (int i = 0; i < 1400; ++i) ASSERT_EQ(m.AddRow(row.data()), 0);
  const fs::path p = root.path() / "large.txt";
  ASSERT_EQ(m.Write(zel::ToUtf16(p.string()).c_str(), u"%.6f"), 0);
  const auto size = fs::file_size(p);
  ASSERT_LT(size, 1000000u);
  EXPECT_GT(size, 900000u);
  EXPECT_EQ(Lines(zel::test::ReadFile(p)).front(), "FILE_SIZE\t" + std::to_string(size));
}

TEST(MeasFileWrite, NullArgumentsAndTheGradationFile) {
  CMeasFile m;
  EXPECT_EQ(m.SetHeader(nullptr), -3);
  EXPECT_EQ(m.SetChartInfo(nullptr), -3);
  EXPECT_EQ(m.AddRow(nullptr), -3);
  MeasHeader h{};
  // All 64 places are filled and no terminator is left, which SetHeader refuses instead of reading
  // on past the field.
  for (int i = 0; i < 64; ++i) h.instrument[i] = u'x';
  EXPECT_EQ(m.SetHeader(&h), -3);
  EXPECT_EQ(m.Write(nullptr, nullptr), -3);
  EXPECT_EQ(m.Write(u"", nullptr), -3);
  char16_t out[IMeasFile::kValueChars];
  // No row has been added yet, so even row 0, column 0 is out of range.
  EXPECT_EQ(m.FormatValue(0, 0, out), -3);
  // The kind comes before the row, since it settles how many values AddRow takes from the pointer:
  // three for Lab.
  m.SetDataKind(CMeasFile::kLab);
  const float v[3] = {1, 2, 3};
  ASSERT_EQ(m.AddRow(v), 0);
  // Columns run from 0 to 2 and rows from 0; one step outside either range gives -3.
  EXPECT_EQ(m.FormatValue(0, 3, out), -3);
  EXPECT_EQ(m.FormatValue(-1, 0, out), -3);
  ASSERT_EQ(m.FormatValue(0, 2, out), 0);
  EXPECT_EQ(zel::ToUtf8(out), "3.00");

  zel::test::TempRoot root;
  const fs::path p = root.path() / "Grad.bin";
  CGradFile g;
  // The gradation file has the Write call too, but answers -1 and creates nothing.
  EXPECT_EQ(g.Write(zel::ToUtf16(p.string()).c_str(), nullptr), -1);
  EXPECT_FALSE(fs::exists(p));
}

TEST(ImageData, SetDataAndSaveRaw) {
  CImageData image;
  const unsigned char pixels[6] = {1, 2, 3, 250, 251, 252};
  // SetData receives a bare pointer, so the size must be set first to tell how many bytes belong
  // to it.
  image.SetSize(6);
  ASSERT_TRUE(image.SetData(pixels));
  image.SetLoaded(true);
  EXPECT_EQ(std::memcmp(image.Data(), pixels, 6), 0);
  zel::test::TempRoot root;
  const fs::path p = root.path() / "chart.raw";
  ASSERT_TRUE(SaveRaw(zel::ToUtf16(p.string()).c_str(), image.Data(), image));
  // The file holds the six bytes and nothing else. The length is given because the pixels have no
  // terminator.
  EXPECT_EQ(zel::test::ReadFile(p), std::string(reinterpret_cast<const char*>(pixels), 6));
  EXPECT_FALSE(SaveRaw(nullptr, image.Data(), image));
  // A missing directory is not created; the save reports false.
  EXPECT_FALSE(SaveRaw(zel::ToUtf16((root.path() / "no" / "x.raw").string()).c_str(), image.Data(), image));
}

}  // namespace
