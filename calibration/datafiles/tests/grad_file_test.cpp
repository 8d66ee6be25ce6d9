/*
 * Checks that CGradFile reads a gradation text into a header and a table of ink values, and that
 * bad text, column lists and arguments give the expected result codes and error flags. Gradation
 * builds a valid chart whose column line, header lines and set count can be swapped; ReadText
 * passes a text as a memory block with the columns of kInks. Several tests alter the valid text by
 * a replacement before reading it.
 */
#include "calibration/datafiles/grad_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration/datafiles/tests/calib_test_files.h"
#include "testsupport/temp_root.h"

namespace {

constexpr const char16_t* kInks = u"CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm";

// A chart of paper, then two levels of each of the six inks.
std::string Gradation(const std::string& format = "CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm",
                      const std::string& header = "INK_NUM\t6\nNUMBER_OF_GRAD\t3\t3\t3\t3\t3\t3\n",
                      int sets = 13) {
  // sets changes only the declared NUMBER_OF_SETS; the rows written stay 13 in number.
  std::string s = "FILE_SIZE\t000000\nKEYWORD\t\"SampleID\"\n" + header + "BEGIN_DATA_FORMAT\n" + format +
                  "\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t" + std::to_string(sets) + "\nBEGIN_DATA\n0\t0\t0\t0\t0\t0\n";
  // After the paper row, ink i has 128 in row 1 + 2i and 255 in row 2 + 2i, so the second ink's
  // 255 is in row 4 and the last row is 12.
  for (int ink = 0; ink < 6; ++ink)
    for (int level : {128, 255}) {
      for (int c = 0; c < 6; ++c) s += (c ? "\t" : "") + std::to_string(c == ink ? level : 0);
      s += "\n";
    }
  return s + "END_DATA\n";
}

using Read = calibtest::ReadResult;

Read ReadText(CGradFile& f, const std::string& text) { return calibtest::ReadBlock(f, text, kInks); }

void ExpectChart(CGradFile& g) {
  GradHeader h{};
  ASSERT_EQ(g.GetHeader(&h), 0);
  EXPECT_EQ(h.sets, 13);
  EXPECT_EQ(h.ink_number, 6);
  EXPECT_EQ(h.steps[0], 3);
  EXPECT_EQ(h.steps[5], 3);
  EXPECT_EQ(h.steps[6], 0);
  // Filled with -1 so that an expected 0 proves the value was written.
  std::vector<std::int32_t> flat(13 * 6, -1);
  ASSERT_EQ(g.GetDataFlatInt(flat.data()), 0);
  EXPECT_EQ(flat[0], 0);
  EXPECT_EQ(flat[1 * 6 + 0], 128);
  EXPECT_EQ(flat[12 * 6 + 5], 255);
  std::vector<std::int32_t> store(13 * 6);
  // The row pointers lead into one continuous block, which makes both integer forms comparable as
  // a whole.
  std::vector<std::int32_t*> rows;
  for (int r = 0; r < 13; ++r) rows.push_back(store.data() + r * 6);
  ASSERT_EQ(g.GetDataInt(rows.data()), 0);
  EXPECT_EQ(store, flat);
  std::vector<float> fstore(13 * 6);
  ASSERT_EQ(g.GetDataFlat(fstore.data()), 0);
  EXPECT_EQ(fstore[4 * 6 + 1], 255.0f);
}

TEST(GradFile, ReadsAFileAndTheSameBlock) {
  calibtest::ReadAsFileAndBlock<CGradFile>("Grad.bin", Gradation(), kInks, ExpectChart);
}

TEST(GradFile, ColumnsAreMappedByNameInAnyOrderAndCase) {
  CGradFile g;
  // Space, comma and tab all separate column names here.
  ASSERT_EQ(ReadText(g, Gradation("cmyk_lm CMYK_LC,CMYK_K\tCMYK_Y CMYK_M CMYK_C")).rc, 0);
  std::vector<std::int32_t> flat(13 * 6);
  ASSERT_EQ(g.GetDataFlatInt(flat.data()), 0);
  // Row 1 has 128 in the file's first column, which is light magenta.
  EXPECT_EQ(flat[1 * 6 + 5], 128);
  EXPECT_EQ(flat[1 * 6 + 0], 0);
}

TEST(GradFile, FailuresAndTheirFlags) {
  const std::string good = Gradation();
  auto replace = [&](const std::string& from, const std::string& to) { return calibtest::Replaced(good, from, to); };
  // Faults in the columns, the format block or the ink count are expected with 0x60, those in the
  // data block with 0x40. The searches for BEGIN_DATA include the line feed because the same word
  // also starts BEGIN_DATA_FORMAT.
  std::vector<calibtest::FailedRead> cases = {
      {"seventh column", Gradation("CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm\tCMYK_x"), -5, 0x60},
      {"column missing", Gradation("CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc"), -5, 0x60},
      {"unknown column", Gradation("CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tOther"), -5, 0x60},
      {"column twice", Gradation("CMYK_C\tCMYK_C\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm"), -5, 0x60},
      {"decimal point", replace("128\t0", "12.8\t0"), -4, 0x40},
      {"short row", replace("0\t0\t0\t0\t0\t0\n", "0\t0\t0\t0\t0\n"), -4, 0x40},
      {"no data block", good.substr(0, good.find("BEGIN_DATA\n")), -4, 0x40},
      {"no format block", replace("BEGIN_DATA_FORMAT", "XX"), -4, 0x60},
      {"empty data block", good.substr(0, good.find("BEGIN_DATA\n")) + "BEGIN_DATA\nEND_DATA\n", -4, 0x40},
      {"no END_DATA", good.substr(0, good.find("END_DATA\n", good.find("BEGIN_DATA\n"))), -4, 0x40},
      {"ink count above 16", Gradation(), -4, 0x60},
      {"ink count above the columns", Gradation(), -4, 0x60},
  };
  // Indexes 10 and 11 are the last two cases, so a case inserted before them shifts these numbers.
  cases[10].text = replace("INK_NUM\t6", "INK_NUM\t17");
  cases[11].text = replace("INK_NUM\t6", "INK_NUM\t7");
  calibtest::ExpectFailedReads<CGradFile>(cases, kInks);
}

TEST(GradFile, SetCountChecksOfTheValueForms) {
  // NUMBER_OF_SETS 14 with 13 rows, and no NUMBER_OF_SETS at all.
  struct Case {
    std::string text;
    std::uint32_t row_flags, flat_flags;
  } cases[] = {
      {Gradation(), 0x40, 0x80},
      {Gradation(), 0x80, 0x80},
  };
  cases[0].text.replace(cases[0].text.find("SETS\t13"), 7, "SETS\t14");
  cases[1].text.replace(cases[1].text.find("NUMBER_OF_SETS"), 14, "X");
  for (const auto& c : cases) {
    CGradFile g;
    // The read itself succeeds; a declared count that differs from the 13 rows, or is absent,
    // shows only when values are fetched.
    ASSERT_EQ(ReadText(g, c.text).rc, 0);
    std::vector<std::int32_t> store(16 * 16);
    std::vector<std::int32_t*> rows(16, store.data());
    std::uint32_t flags = 0;
    EXPECT_EQ(g.GetDataInt(rows.data()), -5);
    g.GetErrorFlags(&flags);
    EXPECT_EQ(flags, c.row_flags);
    // A second object keeps the flags of the flat form apart from those of the row form.
    CGradFile g2;
    ASSERT_EQ(ReadText(g2, c.text).rc, 0);
    EXPECT_EQ(g2.GetDataFlatInt(store.data()), -5);
    g2.GetErrorFlags(&flags);
    EXPECT_EQ(flags, c.flat_flags);
  }
  CGradFile g;
  ASSERT_EQ(ReadText(g, Gradation()).rc, 0);
  EXPECT_EQ(g.GetDataFlatInt(nullptr), -3);
  EXPECT_EQ(g.GetDataInt(nullptr), -3);
  EXPECT_EQ(g.GetHeader(nullptr), -3);
}

TEST(GradFile, GradationStepsKeepSixteenAndSkipOthers) {
  std::string steps = "NUMBER_OF_GRAD";
  // The x after the 2 must not take a place, so the third step is 3. Of the 20 numbers the first
  // 16 stay, and 17 to 20 are dropped.
  for (int i = 1; i <= 20; ++i) steps += "\t" + std::to_string(i) + (i == 2 ? "\tx" : "");
  CGradFile g;
  ASSERT_EQ(ReadText(g, Gradation("CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm", "INK_NUM 6\n" + steps + "\n"))
                .rc,
            0);
  GradHeader h{};
  ASSERT_EQ(g.GetHeader(&h), 0);
  EXPECT_EQ(h.steps[0], 1);
  EXPECT_EQ(h.steps[2], 3);
  EXPECT_EQ(h.steps[15], 16);
}

TEST(GradFile, ColumnListsOfTheCaller) {
  const std::u16string block = zel::ToUtf16(Gradation());
  NCBDataRef ref = calibtest::MemoryRef(block);
  CGradFile g;
  EXPECT_EQ(g.Read(&ref, u" , "), -5);
  EXPECT_EQ(g.Read(&ref, nullptr), -3);
  EXPECT_EQ(g.Read(&ref, std::u16string(1024, u'a').c_str()), -3);
  // The same object reads correctly after three refusals. Here = and a line feed separate names as
  // well.
  EXPECT_EQ(g.Read(&ref, u"CMYK_C=CMYK_M,CMYK_Y CMYK_K\nCMYK_lc\tCMYK_lm"), 0);
  EXPECT_EQ(g.GetColumnCount(), 6);
  EXPECT_EQ(g.GetRowCount(), 13);
}

}  // namespace
