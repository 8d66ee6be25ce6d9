/*
 * Checks the text form of a VrdResource by writing it, reading it and comparing the results. A
 * resource is filled through AddTag and SetValue or from a hand-written string, passes through
 * SaveToFile and LoadFromFile with a second argument of 1, which selects the text form, and is
 * then compared as text, as single field values or as the bytes of BuildBinary. Files live in a
 * TextDir made by the test, and the resources first load the output type information that names
 * inks, output types and duties. Byte equality after a round trip is the strongest check here,
 * while the hand-written inputs pin down what the reader tolerates, ignores or refuses.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calibration/calibbuilder/lutresource/rsrc_tags.h"
#include "calibration/calibbuilder/lutresource/vrd_resource.h"
#include "calibration/calibbuilder/lutresource/vrd_text_form.h"
#include "calibration/calibbuilder/lutresource/tests/lut_test_dir.h"

namespace {

namespace fs = std::filesystem;

using lut_test::ReadAll;
using TextDir = lut_test::TempDir;

// Blank lines inside the text stay as empty strings, but the newline at the end adds no extra
// element, so line indexes and totals can be counted straight from the written form.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Inks named by letters, with "R" and "V" known by their symbols.
const char kLetterInfo[] =
    "OutputTypeInfo 1000\nUpdated 2026/01/02 03:04:05\n"
    "InkCodeList 6 5\nNo Name Code Sym A B C\n"
    "1 C 1 Cy 0 0 0\n2 M 2 Ma 0 0 0\n3 Y 3 Ye 0 0 0\n4 R 6 Red 0 0 0\n5 V 7 Violet 0 0 0\n"
    "OutputTypeList 10 2\nNo Name Code V N I1 I2 I3 I4 I5 I6\n"
    "1 RGB 1 3 0 - - - - - -\n2 CMYK 2 4 3 C M Y - - -\n"
    "DutyTagList 10 1\nNo Name Second Code V C M Y R V\n1 Total TotalDuty 0 0 1 1 1 1 1\n"
    "OldDutyTagList 3 3\nNo Name Value Text\n1 OldTotal 7 Total%\n2 OldBad 19 Bad%\n3 OldLast 0 Last\n"
    "DutyList 3 1\nNo Type N D1\n1 CMYK 1 Total\n";

// Starts from a base without information and then loads it, by default from the standard path or
// from a file the test wrote. The check is an EXPECT because a fatal assertion can't be used in a
// constructor, so a failed load is reported and the test runs on.
struct Resource : VrdResource {
  explicit Resource(const std::string& info = DefaultOutputTypeInfoPath()) : VrdResource(NoInfo{}) {
    EXPECT_EQ(LoadOutputTypeInfo(info), 1);
  }
};

// Returns the whole text and leaves the file in dir, so a caller can read the same file back under
// that name. Saving again under the same name replaces it, which is why some tests pass a second
// name.
std::string WriteText(VrdResource& r, const TextDir& dir, const std::string& name = "t.txt") {
  EXPECT_EQ(r.SaveToFile(dir.Path(name), 1), 1);
  return ReadAll(dir.Path(name));
}

// Ends before the ResourceVersion line, so that a test can add the version it needs; 5000 and 5100
// lead to different duty layouts.
const std::string kHead = "LutResourceTextFormat\t002\n\n!!!!!\nModelCode\tNV\nVrdVersion\t3\nResourceType\t5\n";

// Tabs, spaces, commas and the newline separate fields, and a run of them counts as one. The
// return value is the number of fields in the line even when it exceeds the limit: "1 2 3 4 5"
// with limit 2 gives 5 but fills just two slots.
TEST(TextForm, SplitFields) {
  struct Case {
    std::string line;
    int limit;
    int count;
    std::vector<std::string> fields;
  } cases[] = {
      {"1\t2 3,4\n", 4, 4, {"1", "2", "3", "4"}},
      {"  \t,1,,  2\t\t", 4, 2, {"1", "2"}},
      {"1 2 3 4 5", 2, 5, {"1", "2"}},
      {"", 3, 0, {}},
  };
  for (auto& c : cases) {
    std::vector<char> buf(c.line.begin(), c.line.end());
    // SplitFields takes a writable C string, hence a terminated copy of the line and not the
    // string itself.
    buf.push_back('\0');
    char* slots[8];
    // Slots start non-null, so the nullptr checks below show that SplitFields itself clears the
    // slots that got no field.
    for (auto& s : slots) s = buf.data();
    EXPECT_EQ(SplitFields(buf.data(), slots, c.limit), c.count) << c.line;
    for (int i = 0; i < c.limit; ++i) {
      if (static_cast<std::size_t>(i) < c.fields.size())
        EXPECT_EQ(std::string(slots[i]), c.fields[static_cast<std::size_t>(i)]) << c.line;
      else
        EXPECT_EQ(slots[i], nullptr) << c.line;
    }
  }
}

TEST(TextForm, EmptyResourceWritesTheHeaderAndReadsBackEmpty) {
  TextDir dir;
  Resource r;
  EXPECT_EQ(WriteText(r, dir), kHead + "ResourceVersion\t5100\n");
  Resource back;
  // This tag is there to be lost: the count of 0 after the load shows that reading replaces the
  // old contents and doesn't add to them.
  back.AddTag(Sig("gama"), Sig("gama"));
  ASSERT_EQ(back.LoadFromFile(dir.Path("t.txt"), 1), 1);
  EXPECT_EQ(back.GetTagCount(), 0);
  EXPECT_EQ(back.BuildBinary(), r.BuildBinary());
}

TEST(TextForm, FormatLineAndHeaderSection) {
  TextDir dir;
  Resource r;
  // A space may stand in for the tab and the number need not be 002, but the word itself is
  // matched with its case, as the next line shows.
  EXPECT_EQ(r.LoadFromFile(dir.Write("a", "LutResourceTextFormat 007\n"), 1), 1);
  EXPECT_EQ(r.LoadFromFile(dir.Write("b", "lutresourcetextformat\t002\n"), 1), 0);
  EXPECT_EQ(r.LoadFromFile(dir.Write("c", ""), 1), 0);
  EXPECT_EQ(r.LoadFromFile(dir.Path("missing"), 1), 0);

  // Only ResourceVersion takes effect. The other header values differ from the written ones on
  // purpose, and the header still holds "NV", '3' and '5' afterwards; a repeated ModelCode is no
  // error.
  const std::string text = "LutResourceTextFormat\t002\n\n!!!!!\nModelCode\tXX\nModelCode\tAB\n"
                           "ResourceType\t9\nVrdVersion\t7\nResourceVersion\t5000\n";
  ASSERT_EQ(r.LoadFromFile(dir.Write("d", text), 1), 1);
  // The pointer is used again after the next load, so the check relies on the header keeping its
  // storage across loads.
  const std::uint8_t* h = r.GetHeader()->GetPointer(0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h), 2), "NV");
  EXPECT_EQ(h[14], '3');
  EXPECT_EQ(h[15], '5');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 16), 4), "5000");

  // A short version is padded with zero bytes; an unknown keyword fails.
  ASSERT_EQ(r.LoadFromFile(dir.Write("e", kHead + "ResourceVersion\t42\n"), 1), 1);
  EXPECT_EQ(std::memcmp(h + 16, "42\0\0", 4), 0);
  EXPECT_EQ(r.LoadFromFile(dir.Write("f", kHead + "Unknown\t1\n"), 1), 0);
}

TEST(TextForm, FixedSectionsWriteAndRead) {
  TextDir dir;
  Resource r;
  // The media id has 16 bits, so 70000 becomes 70000 - 65536 = 4464.
  r.AddTag(Sig("mdia"), Sig("mdia"))->SetValue(1, 0, 70000);
  auto* hue = r.AddTag(Sig("hucn"), Sig("hucn"));
  // A shift is one signed byte: -3 is written as "-3" but GetValue returns it unsigned, as 256 - 3
  // = 253.
  hue->SetValue(1, 0, static_cast<std::uint32_t>(-3));
  auto* cs = r.AddTag(Sig("csin"), Sig("csin"));
  // Colour space values are signed fixed-point numbers with 8192 as 1.0, so -4096 is written as
  // -0.5000. Elements 0 to 2 make up the rXYZ row.
  cs->SetValue(1, 0, 8192);
  cs->SetValue(1, 1, static_cast<std::uint32_t>(-4096));
  r.AddTag(Sig("rstp"), Sig("rstp"))->SetValue(1, 0, 128);
  const auto lines = Lines(WriteText(r, dir));
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("MediaId\t4464"));
  EXPECT_TRUE(has("ShiftR\t-3"));
  EXPECT_TRUE(has("rXYZ\t1.0000\t-0.5000\t0.0000"));
  EXPECT_TRUE(has("ResourceType\t128\t;CMYK_LUT"));
  EXPECT_TRUE(has("!csin"));

  Resource back;
  ASSERT_EQ(back.LoadFromFile(dir.Path("t.txt"), 1), 1);
  EXPECT_EQ(back.BuildBinary(), r.BuildBinary());
  EXPECT_EQ(back.FindTag(Sig("hucn"))->GetValue(1, 0), 253u);

  // A type without a known name still gets its number, with "unknown" after the semicolon.
  r.FindTag(Sig("rstp"))->SetValue(1, 0, 12);
  WriteText(r, dir, "u.txt");
  EXPECT_NE(ReadAll(dir.Path("u.txt")).find("ResourceType\t12\t;unknown\n"), std::string::npos);
}

TEST(TextForm, ValuesKeepTheirLowBitsAndShortCodesArePadded) {
  TextDir dir;
  Resource r;
  // ShiftG has no value here, and ShiftB is missing altogether; both end up as 0 and are written
  // out as such.
  const std::string text = kHead + "ResourceVersion\t5100\n\n!mdia\nMediaId\t70000\n\n!hucn\nShiftR\t-3\nShiftG\n"
                           "\n!modl\nModelCode\tAB\n";
  ASSERT_EQ(r.LoadFromFile(dir.Write("a", text), 1), 1);
  EXPECT_EQ(r.FindTag(Sig("mdia"))->GetValue(1), 4464u);
  EXPECT_EQ(r.FindTag(Sig("hucn"))->GetValue(1, 0), 253u);
  EXPECT_EQ(r.FindTag(Sig("hucn"))->GetValue(1, 1), 0u);
  // The tag's first four bytes are its signature, so the code starts at offset 4.
  EXPECT_EQ(std::memcmp(r.FindTag(Sig("modl"))->GetPointer(4), "AB\0\0", 4), 0);
  const std::string out = WriteText(r, dir);
  EXPECT_NE(out.find("\nShiftR\t-3\nShiftG\t0\nShiftB\t0\n"), std::string::npos);
  EXPECT_NE(out.find("\n!modl\nModelCode\tAB\n"), std::string::npos);
}

TEST(TextForm, TableWithoutInputsHasNoGridRows) {
  TextDir dir;
  Resource r;
  // The number of inputs stays at its initial 0. The output count is set before UpdateFieldCount,
  // since the size of the ink list in field 5 follows from it.
  auto* t = r.AddTag(Sig("clut"), Sig("clut"));
  t->SetValue(2, 0, 1);
  t->UpdateFieldCount(5, 0);
  t->SetValue(5, 0, 0);
  // With no axes the row of grid counts is blank, and the row of channel names starts with a tab
  // because no input name comes before it.
  EXPECT_NE(WriteText(r, dir).find("\n!clut\nInDim\t0\nOutDim\t1\nOutType\t0\t;CcMmYK\nLUT\n\n\tBlack\n"),
            std::string::npos);
  Resource back;
  ASSERT_EQ(back.LoadFromFile(dir.Path("t.txt"), 1), 1);
  EXPECT_EQ(back.BuildBinary(), r.BuildBinary());
}

TEST(TextForm, ColourSpaceFractions) {
  TextDir dir;
  Resource r;
  // The comma in "1,0000" doesn't split the field here as it does in SplitFields: otherwise the
  // third value would be 0 and not the 0xF000 of -0.5.
  const std::string text = kHead + "ResourceVersion\t5100\n\n!cspc\nrXYZ\t0.12345\t1,0000\t-0.5\ngXYZ\t2\n";
  ASSERT_EQ(r.LoadFromFile(dir.Write("a", text), 1), 1);
  const auto* t = r.FindTag(Sig("cspc"));
  ASSERT_TRUE(t);
  // 0.12345 * 8192 is 1011.3, stored as 1011, and 2 * 8192 is 16384. Values missing from a row,
  // and the rows that are missing, read as 0.
  const std::uint32_t expected[] = {1011, 8192, 0xF000, 16384, 0, 0, 0, 0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(t->GetValue(1, i), expected[i]) << i;
}

TEST(TextForm, MarkersOutsideTheCatalogue) {
  TextDir dir;
  Resource r;
  r.AddTag(Sig("cstp"), Sig("cstp"));
  r.AddTag(Sig("****"), Sig("****"));
  r.AddTag(Sig("zzzz"), Sig("zzzz"));
  r.AddTag(Sig("gama"), Sig("gama"))->SetValue(1, 0, 22);
  // "cstp" and "****" leave little more than their markers and "zzzz" leaves no trace, so the read
  // below restores "gama" alone.
  EXPECT_EQ(WriteText(r, dir), kHead + "ResourceVersion\t5100\n\n!cstp\nType\n\n!****\n\n!gama\nGamma\t22\n");
  Resource back;
  ASSERT_EQ(back.LoadFromFile(dir.Path("t.txt"), 1), 1);
  ASSERT_EQ(back.GetTagCount(), 1);
  EXPECT_EQ(back.GetTagSignature(0), Sig("gama"));

  // Short marker words match nothing; keywords out of place fail.
  const std::string base = kHead + "ResourceVersion\t5100\n\n!gam\nGamma\t1\n";
  // The section under the unmatched marker is skipped along with its Gamma line, so the load
  // succeeds with no tags.
  EXPECT_EQ(back.LoadFromFile(dir.Write("a", base), 1), 1);
  EXPECT_EQ(back.GetTagCount(), 0);
  EXPECT_EQ(back.LoadFromFile(dir.Write("b", kHead + "\n!mdia\nGamma\t1\n"), 1), 0);
  // The second marker follows MediaId directly, without the blank line that the written form puts
  // before a marker.
  EXPECT_EQ(back.LoadFromFile(dir.Write("c", kHead + "\n!mdia\nMediaId\t1\n!gama\n"), 1), 0);
}

TEST(TextForm, DuplicateEntriesWriteTheLastBody) {
  TextDir dir;
  Resource r;
  r.AddTag(Sig("gama"), Sig("gama"))->SetValue(1, 0, 1);
  r.AddTag(Sig("mdia"), Sig("mdia"));
  // A second entry of a signature is only made through the table.
  const int before = r.GetTagCount();
  auto bytes = r.BuildBinary();
  (void)before;
  ASSERT_EQ(r.LoadFromMemory(static_cast<int>(bytes.size()), bytes.data(), 0), 1);
  std::vector<std::uint8_t> dup(bytes.begin(), bytes.end());
  // entry 1 becomes a second "gama" whose tag holds 7
  const std::uint32_t off1 = dup[24 + 12] | dup[24 + 13] << 8 | dup[24 + 14] << 16 | dup[24 + 15] << 24;
  // The signature is changed both in the table and at the start of the tag's own data, so that the
  // two agree.
  std::memcpy(dup.data() + 24 + 8, "gama", 4);
  std::memcpy(dup.data() + off1, "gama", 4);
  // The low byte of the value follows the 4-byte signature. Entry 0 still holds 1, yet both
  // sections are written with 7.
  dup[off1 + 4] = 7;
  ASSERT_EQ(r.LoadFromMemory(static_cast<int>(dup.size()), dup.data(), 0), 1);
  const std::string text = WriteText(r, dir);
  EXPECT_EQ(text, kHead + "ResourceVersion\t5100\n\n!gama\nGamma\t7\n\n!gama\nGamma\t7\n");
}

// A colour table of InDim inputs, OutDim outputs and g points per axis.
void FillClut(RsrcTagBase* t, int in, int out, int g, int bits) {
  // The order matters: the dimensions come first, then the grid counts in field 4, and only then
  // can fields 5 to 7 be sized, as the table in field 7 has g to the power of in, times out,
  // elements.
  t->SetValue(1, 0, static_cast<std::uint32_t>(in));
  t->SetValue(2, 0, static_cast<std::uint32_t>(out));
  t->UpdateFieldCount(4, 0);
  for (int k = 0; k < in; ++k) t->SetValue(4, k, static_cast<std::uint32_t>(g));
  for (int f = 5; f <= 7; ++f) t->UpdateFieldCount(f, 0);
  for (int c = 0; c < out; ++c) t->SetValue(5, c, static_cast<std::uint32_t>(c));
  const std::uint32_t mask = (1u << bits) - 1;
  // Field 6 holds the nodes of the axes one after another. With 17 points and 8 bits, axis 1
  // starts at n = 17, where 272 & 255 gives 16, and axis 2 at n = 34, where 544 & 255 gives 32.
  for (int n = 0; n < t->GetElementCount(6); ++n) t->SetValue(6, n, static_cast<std::uint32_t>(n * 16) & mask);
  for (int e = 0; e < t->GetElementCount(7); ++e) t->SetValue(7, e, static_cast<std::uint32_t>(e * 7 + 1) & mask);
}

TEST(TextForm, ColourTableLayoutAndRoundTrip) {
  TextDir dir;
  Resource r;
  auto* t = r.AddTag(Sig("clut"), Sig("clut"));
  FillClut(t, 3, 4, 17, 8);
  t->SetValue(3, 0, 2);
  const auto lines = Lines(WriteText(r, dir));
  // header (7 lines), blank, marker, then the section
  ASSERT_EQ(lines.size(), 9u + 4 + 1 + 3 + 1 + 4913);
  // Nine lines come before the section: seven of header, a blank and the marker. Then follow four
  // keyword lines, the grid counts, three rows of nodes, the channel names and 17 * 17 * 17 = 4913
  // table rows.
  EXPECT_EQ(lines[9], "InDim\t3");
  EXPECT_EQ(lines[10], "OutDim\t4");
  EXPECT_EQ(lines[11], "OutType\t2\t;CMYK");
  EXPECT_EQ(lines[12], "LUT");
  EXPECT_EQ(lines[13], "17\t17\t17");
  EXPECT_EQ(lines[17], "R\tG\tB\tBlack\tCyan\tMagenta\tYellow");
  // The first three numbers are the nodes of this grid point, and the other four are table
  // elements 0 to 3 from e * 7 + 1.
  EXPECT_EQ(lines[18], "0\t16\t32\t1\t8\t15\t22");  // nodes of axes after axis 0 follow it
  EXPECT_EQ(lines[19], "0\t16\t48\t29\t36\t43\t50");  // the last axis fastest
  Resource back;
  ASSERT_EQ(back.LoadFromFile(dir.Path("t.txt"), 1), 1);
  EXPECT_EQ(back.BuildBinary(), r.BuildBinary());
}

TEST(TextForm, SixteenBitGrayTableKeepsItsSignature) {
  TextDir dir;
  Resource r;
  FillClut(r.AddTag(Sig("wgry"), Sig("wgry")), 4, 2, 3, 16);
  WriteText(r, dir);
  Resource back;
  ASSERT_EQ(back.LoadFromFile(dir.Path("t.txt"), 1), 1);
  auto* t = back.FindTag(Sig("wgry"));
  // The reader has to pick the 16-bit class from the marker, since the section's text has the same
  // layout for both widths.
  ASSERT_TRUE(dynamic_cast<RsrcTagTypeColorLookupTable16*>(t));
  EXPECT_EQ(t->GetSignature(), Sig("wgry"));
  EXPECT_EQ(back.BuildBinary(), r.BuildBinary());
  // Four inputs are named C M Y K, where three are named R G B and a single one Ch1. Ink codes 0
  // and 1 give Black and Cyan.
  EXPECT_NE(ReadAll(dir.Path("t.txt")).find("\nC\tM\tY\tK\tBlack\tCyan\n"), std::string::npos);
}

TEST(TextForm, ChannelNamesOfRgbAndSymbols) {
  TextDir dir;
  // The information file must exist before the Resource is built, because the constructor loads
  // it.
  const std::string info = dir.Write("OutputTypeInfo.def", kLetterInfo);
  Resource r(info);
  auto* t = r.AddTag(Sig("clut"), Sig("clut"));
  FillClut(t, 1, 4, 2, 8);
  t->SetValue(3, 0, 1);  // RGB
  // Under the RGB type the codes 1 to 3 are written as Red, Green and Blue, not as the inks C, M
  // and Y that have these codes in the list; 7 keeps its own symbol.
  const std::uint32_t codes[] = {1, 2, 3, 7};
  for (int j = 0; j < 4; ++j) t->SetValue(5, j, codes[j]);
  const std::string text = WriteText(r, dir);
  EXPECT_NE(text.find("\nCh1\tRed\tGreen\tBlue\tViolet\n"), std::string::npos);
  // The names are looked up among the inks when read, so this table doesn't come back with its
  // codes: an unmatched name becomes 255.
  Resource back(info);
  ASSERT_EQ(back.LoadFromFile(dir.Path("t.txt"), 1), 1);
  const auto* b = back.FindTag(Sig("clut"));
  // "Red" is the symbol of R; no ink is named Green or Blue.
  const std::uint32_t read[] = {6, 255, 255, 7};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(b->GetValue(5, j), read[j]) << j;

  // Outside RGB the letter inks keep their names; R is written by its symbol.
  t->SetValue(3, 0, 2);
  t->SetValue(5, 0, 6);
  EXPECT_NE(WriteText(r, dir, "u.txt").find("\nCh1\tRed\tM\tY\tViolet\n"), std::string::npos);
}

TEST(TextForm, MonochromeAndGammaSections) {
  TextDir dir;
  Resource r;
  // The dimensions and type given for "mlut" and "gmcn" are wrong on purpose, as is the Data count
  // of 100. The reader keeps to one input and one output and reads all 256 rows.
  const std::string text = kHead + "ResourceVersion\t5100\n\n!mlut\nInDim\t2\nOutDim\t3\nOutType\t9\nLUT\n3\n0\t128\t255\n"
                           "Ch1\tK\n0\t10\n128\t20\n255\t30\n\n!gmcn\nInDim\t5\nData\t100\n" +
                           [] {
                             std::string s;
                             for (int i = 0; i < 256; ++i) s += std::to_string(i) + "\t" + std::to_string(255 - i) + "\n";
                             return s;
                           }();
  ASSERT_EQ(r.LoadFromFile(dir.Write("a", text), 1), 1);
  const auto* m = r.FindTag(Sig("mlut"));
  EXPECT_EQ(m->GetValue(1), 1u);
  EXPECT_EQ(m->GetValue(2), 1u);
  EXPECT_EQ(m->GetValue(3), 3u);  // MONO of the tree's file
  ASSERT_EQ(m->GetElementCount(6), 3);
  EXPECT_EQ(m->GetValue(6, 2), 30u);
  // Field 5 holds the nodes, and field 6 the value at each of them.
  EXPECT_EQ(m->GetValue(5, 1), 128u);
  const auto* g = r.FindTag(Sig("gmcn"));
  EXPECT_EQ(g->GetValue(1), 1u);
  EXPECT_EQ(g->GetValue(3, 0), 255u);
  // This last element lies far beyond the stated 100 and so shows that the count doesn't end the
  // read.
  EXPECT_EQ(g->GetValue(3, 255), 0u);
  // and the form written from it reads back to the same bytes
  WriteText(r, dir);
  Resource back;
  ASSERT_EQ(back.LoadFromFile(dir.Path("t.txt"), 1), 1);
  EXPECT_EQ(back.BuildBinary(), r.BuildBinary());
}

TEST(TextForm, InkDutyPercentagesAndChannelCount) {
  TextDir dir;
  Resource r;
  auto* duty = dynamic_cast<RsrcTagTypeInkDuty*>(r.AddTag(Sig("inkd"), Sig("inkd")));
  ASSERT_TRUE(duty);
  // Choosing the output type also sets how many duty entries there are, so it comes before any of
  // them is filled.
  ASSERT_EQ(duty->SetDutyOutputType(2), 1);  // CMYK: six duty tags
  duty->SetValue(4, 0, 255);
  // Duties are bytes with 255 as 100 percent: 128 is written as 50, and 50 is read back as 128.
  duty->SetValue(4, 1, 128);
  duty->SetValue(3, 1, 4);
  const std::string text = WriteText(r, dir);
  EXPECT_NE(text.find("\n!inkd\nOutType\t2\t;CMYK\nInkDutyChan\t6\nTotal\t100\nBlack\t50\n"), std::string::npos);
  Resource back;
  ASSERT_EQ(back.LoadFromFile(dir.Path("t.txt"), 1), 1);
  EXPECT_EQ(back.BuildBinary(), r.BuildBinary());
  EXPECT_EQ(back.FindTag(Sig("inkd"))->GetValue(4, 1), 128u);

  // InkDutyChan allows two duties, so the third line fails the load.
  const std::string two = kHead + "ResourceVersion\t5100\n\n!inkd\nInkDutyChan\t2\nTotal\t50\nBlack\t100\nCyan\t1\n";
  EXPECT_EQ(back.LoadFromFile(dir.Write("a", two), 1), 0);
  // A failed load doesn't undo what was read before the error: the tag is still there with its
  // first two duties.
  const auto* t = back.FindTag(Sig("inkd"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetValue(4, 0), 128u);
  EXPECT_EQ(t->GetValue(4, 1), 255u);
  EXPECT_EQ(back.LoadFromFile(dir.Write("b", kHead + "ResourceVersion\t5100\n\n!inkd\nInkDutyChan\t2\nNoSuch\t1\n"), 1), 0);
}

TEST(TextForm, OldInkDutyLayout) {
  TextDir dir;
  const std::string info = dir.Write("OutputTypeInfo.def", kLetterInfo);
  Resource r(info);
  // Version 5000 selects the old layout, which has neither OutType nor InkDutyChan and uses the
  // texts of the old duty list as keywords.
  const std::string head = kHead + "ResourceVersion\t5000\n\n!inkd\n";
  ASSERT_EQ(r.LoadFromFile(dir.Write("a", head + "Total%\t50\nDy(Lk)_Duty\t100\n"), 1), 1);
  const auto* t = r.FindTag(Sig("inkd"));
  // The listed value picks the element, not the place in the list: "Total%" comes first but has
  // the value 7.
  EXPECT_EQ(t->GetValue(4, 7), 128u);
  // This word is not in the list of the information file, yet the reader knows it and fills
  // element 6.
  EXPECT_EQ(t->GetValue(4, 6), 255u);
  // written by index, the last entry left out
  EXPECT_NE(WriteText(r, dir).find("\n!inkd\nTotal%\t0\nBad%\t0\n"), std::string::npos);
  // the value 19 is beyond the layout, other words are no duty
  EXPECT_EQ(r.LoadFromFile(dir.Write("b", head + "Bad%\t50\n"), 1), 0);
  EXPECT_EQ(r.LoadFromFile(dir.Write("c", head + "Other\t50\n"), 1), 0);
}

TEST(TextForm, ToneControlNames) {
  TextDir dir;
  Resource r;
  auto* t = r.AddTag(Sig("ctcn"), Sig("ctcn"));
  // Two inks in field 1 and two tones in field 3 give 2 * 2 = 4 elements in field 7 and 2 * (2 +
  // 2) = 8 in field 8, as a Rate row has Max and Min ahead of the tones.
  t->SetValue(1, 0, 2);
  t->SetValue(3, 0, 2);
  for (int f : {5, 7, 8}) t->UpdateFieldCount(f, 0);
  // The row order follows this ink list, so Cyan (1) comes before Black (0).
  t->SetValue(5, 0, 1);
  t->SetValue(5, 1, 0);
  for (int e = 0; e < 4; ++e) t->SetValue(7, e, static_cast<std::uint32_t>(-e));
  for (int e = 0; e < 8; ++e) t->SetValue(8, e, static_cast<std::uint32_t>(e * 3));
  t->SetValue(6, 1, static_cast<std::uint32_t>(-20));
  const std::string text = WriteText(r, dir);
  EXPECT_NE(text.find("\nC_Min\t-20\n"), std::string::npos);
  // The spelling "Newtral" is part of the form and has to match exactly.
  EXPECT_NE(text.find("\nTone\tNewtral\tWarm\nCyan\t0\t-1\nBlack\t-2\t-3\n"), std::string::npos);
  EXPECT_NE(text.find("\nRate\tMax\tMin\tNewtral\tWarm\nCyan\t0\t3\t6\t9\n"), std::string::npos);
  Resource back;
  ASSERT_EQ(back.LoadFromFile(dir.Path("t.txt"), 1), 1);
  EXPECT_EQ(back.BuildBinary(), r.BuildBinary());

  t->SetValue(3, 0, 6);
  // A new tone count changes the sizes of both tables, so they are sized again before writing.
  // Tones after the fourth have no name of their own and are numbered.
  for (int f : {7, 8}) t->UpdateFieldCount(f, 0);
  EXPECT_NE(WriteText(r, dir, "u.txt").find("\tSepia\tTone5\tTone6\n"), std::string::npos);
}

// Every catalogue type once, with the system's header.
void BuildEveryType(VrdResource& r) {
  std::memcpy(r.AddTag(Sig("modl"), Sig("modl"))->GetPointer(4), "QM82", 4);
  r.AddTag(Sig("rstp"), Sig("rstp"))->SetValue(1, 0, 3);
  r.AddTag(Sig("mdia"), Sig("mdia"))->SetValue(1, 0, 512);
  auto* reso = r.AddTag(Sig("reso"), Sig("reso"));
  reso->SetValue(1, 0, 1440), reso->SetValue(1, 1, 720);
  r.AddTag(Sig("cdbg"), Sig("cdbg"))->SetValue(1, 1, 300);
  r.AddTag(Sig("mdbg"), Sig("mdbg"))->SetValue(1, 0, 100);
  r.AddTag(Sig("gama"), Sig("gama"))->SetValue(1, 0, 2200);
  for (auto s : {Sig("csin"), Sig("cspc")}) {
    auto* cs = r.AddTag(s, s);
    // The values run from -5000 to 4896, so fractions of both signs go through four decimals and
    // must come back exactly.
    for (int i = 0; i < 9; ++i) cs->SetValue(1, i, static_cast<std::uint32_t>(i * 1237 - 5000));
  }
  auto* hue = r.AddTag(Sig("hucn"), Sig("hucn"));
  hue->SetValue(1, 0, 0xFD), hue->SetValue(1, 2, 4);
  r.AddTag(Sig("chcn"), Sig("chcn"))->SetValue(1, 0, 0x90);
  auto* dn = r.AddTag(Sig("dncn"), Sig("dncn"));
  for (int i = 0; i < 7; ++i) dn->SetValue(1, i, static_cast<std::uint32_t>(i * 40));
  auto* en = r.AddTag(Sig("encd"), Sig("encd"));
  for (int f = 1; f <= 5; ++f) en->SetValue(f, 0, static_cast<std::uint32_t>(f));
  FillClut(r.AddTag(Sig("clut"), Sig("clut")), 3, 6, 5, 8);
  FillClut(r.AddTag(Sig("cgry"), Sig("cgry")), 4, 1, 3, 8);
  FillClut(r.AddTag(Sig("wlut"), Sig("wlut")), 3, 4, 4, 16);
  FillClut(r.AddTag(Sig("wgry"), Sig("wgry")), 1, 2, 9, 16);
  for (auto s : {Sig("egry"), Sig("abwp")}) {
    auto* g = r.AddTag(s, s);
    // One input, two outputs and the five grid points set below give 5 * 2 = 10 table elements.
    // The largest, 9 * 6000 = 54000, needs 16 unsigned bits.
    g->SetValue(1, 0, 1), g->SetValue(2, 0, 2), g->SetValue(3, 0, 3);
    g->UpdateFieldCount(4, 0);
    g->SetValue(4, 0, 5);
    g->SetValue(5, 0, 2200), g->SetValue(6, 0, 16), g->SetValue(7, 0, 250);
    for (int f : {9, 10, 11}) g->UpdateFieldCount(f, 0);
    g->SetValue(9, 0, 0), g->SetValue(9, 1, 4);
    for (int i = 0; i < 5; ++i) g->SetValue(10, i, static_cast<std::uint32_t>(i * 60));
    for (int e = 0; e < 10; ++e) g->SetValue(11, e, static_cast<std::uint32_t>(e * 6000));
  }
  for (auto s : {Sig("mlut"), Sig("wmlt")}) {
    auto* m = r.AddTag(s, s);
    m->SetValue(4, 0, 4);
    m->UpdateFieldCount(5, 0), m->UpdateFieldCount(6, 0);
    for (int i = 0; i < 4; ++i) m->SetValue(5, i, static_cast<std::uint32_t>(i * 80)), m->SetValue(6, i, static_cast<std::uint32_t>(200 - i));
  }
  auto* gm = r.AddTag(Sig("gmcn"), Sig("gmcn"));
  for (int i = 0; i < 256; ++i) gm->SetValue(3, i, static_cast<std::uint32_t>(255 - i));
  auto* wg = r.AddTag(Sig("wgcn"), Sig("wgcn"));
  // A falling ramp gives each element its own value, so a shifted or swapped row would change the
  // bytes.
  for (int i = 0; i < 65536; ++i) wg->SetValue(3, i, static_cast<std::uint32_t>(65535 - i));
  auto* tone = r.AddTag(Sig("ctcn"), Sig("ctcn"));
  // Three inks and four tones make 3 * 4 = 12 elements in field 7 and 3 * (4 + 2) = 18 in field 8,
  // matching the loops below.
  tone->SetValue(1, 0, 3), tone->SetValue(2, 0, 2), tone->SetValue(3, 0, 4), tone->SetValue(4, 0, 10);
  for (int f : {5, 7, 8}) tone->UpdateFieldCount(f, 0);
  for (int j = 0; j < 3; ++j) tone->SetValue(5, j, static_cast<std::uint32_t>(j + 1));
  for (int i = 0; i < 6; ++i) tone->SetValue(6, i, static_cast<std::uint32_t>(i * 100 - 250));
  for (int e = 0; e < 12; ++e) tone->SetValue(7, e, static_cast<std::uint32_t>(e - 6));
  for (int e = 0; e < 18; ++e) tone->SetValue(8, e, static_cast<std::uint32_t>(e * 11));
  auto* duty = dynamic_cast<RsrcTagTypeInkDuty*>(r.AddTag(Sig("inkd"), Sig("inkd")));
  duty->SetDutyOutputType(0);
  // Duties pass through whole percentages, so the values are 128 and 255, which come back
  // unchanged from 50 and 100.
  for (int i = 0; i < 8; ++i) duty->SetValue(3, i, static_cast<std::uint32_t>(i)), duty->SetValue(4, i, i % 2 ? 255 : 128);
}

TEST(TextForm, EveryTypeGoesBinaryTextBinaryByteForByte) {
  TextDir dir;
  Resource r;
  BuildEveryType(r);
  const auto bytes = r.BuildBinary();
  ASSERT_FALSE(bytes.empty());
  // The text is written from a copy loaded from the bytes, so the binary reader is part of the
  // chain as well.
  Resource loaded;
  ASSERT_EQ(loaded.LoadFromMemory(static_cast<int>(bytes.size()), bytes.data(), 0), 1);
  ASSERT_EQ(loaded.SaveToFile(dir.Path("a.txt"), 1), 1);
  Resource back;
  ASSERT_EQ(back.LoadFromFile(dir.Path("a.txt"), 1), 1);
  EXPECT_EQ(back.GetTagCount(), loaded.GetTagCount());
  EXPECT_EQ(back.BuildBinary(), bytes);
  // and the form reads with carriage returns too
  std::string crlf;
  for (char c : ReadAll(dir.Path("a.txt"))) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  Resource again;
  ASSERT_EQ(again.LoadFromFile(dir.Write("b.txt", crlf), 1), 1);
  EXPECT_EQ(again.BuildBinary(), bytes);
}

TEST(TextForm, BrokenBlocksFailTheRead) {
  TextDir dir;
  const std::string head = kHead + "ResourceVersion\t5100\n\n";
  // One input, one output and two grid points: the block is complete once two rows of two numbers
  // follow.
  const std::string clut = "!clut\nInDim\t1\nOutDim\t1\nLUT\n2\n0\t255\nCh1\tBlack\n";
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"ends inside LUT", clut + "0\t1\n"},
      {"short row", clut + "0\t1\n255\n"},
      {"InDim + OutDim over 100", "!clut\nInDim\t60\nOutDim\t41\n"},
      {"grid count over 100", "!clut\nInDim\t1\nOutDim\t1\nLUT\n101\n"},
      {"table over 2^24", "!wlut\nInDim\t4\nOutDim\t3\nLUT\n100\t100\t100\t100\n"},
      {"ends inside Data", "!gmcn\nData\t256\n0\t1\n"},
      {"Data line without a value", "!gmcn\nData\t256\n0\n"},
      {"ends inside Tone", "!ctcn\nOutDim\t2\nCount\t1\nTone\tNewtral\nCyan\t1\n"},
      {"Rate row short", "!ctcn\nOutDim\t1\nCount\t1\nRate\tMax\tMin\tNewtral\nCyan\t1\t2\n"},
      {"Count over 97", "!ctcn\nCount\t98\n"},
      {"mono ends in header", "!mlut\nLUT\n2\n0\t1\n"},
      {"abwp grid over 100", "!abwp\nInDim\t1\nOutDim\t1\nLUT\n200\n"},
  };
  for (const auto& c : cases) {
    // A new resource for each case keeps the remains of one failed read out of the next.
    Resource r;
    EXPECT_EQ(r.LoadFromFile(dir.Write("x", head + c.body), 1), 0) << c.what;
  }
  Resource r;
  // The same block with both rows present loads, so the failures above come from what each case
  // leaves out.
  EXPECT_EQ(r.LoadFromFile(dir.Write("ok", head + clut + "0\t1\n255\t2\n"), 1), 1);
  EXPECT_EQ(r.FindTag(Sig("clut"))->GetValue(7, 1), 2u);
}

TEST(TextForm, NothingWithoutTheInformationAndFailedWrites) {
  TextDir dir;
  VrdResource none{VrdResource::NoInfo{}};
  EXPECT_EQ(none.SaveToFile(dir.Path("a"), 1), 0);
  // Saving without the information stops before the file is created.
  EXPECT_FALSE(fs::exists(dir.Path("a")));
  Resource r;
  ASSERT_EQ(r.SaveToFile(dir.Path("a"), 1), 1);
  EXPECT_EQ(none.LoadFromFile(dir.Path("a"), 1), 0);
  EXPECT_EQ(r.SaveToFile(dir.Path("no/such/dir"), 1), 0);
  if (fs::exists("/dev/full")) {
    // /dev/full refuses data with a "no space" error, and the big table makes the text large
    // enough to overflow a stream's buffer, so the error shows up during writing. The device
    // doesn't exist on every system, hence the check.
    r.AddTag(Sig("wgcn"), Sig("wgcn"));
    EXPECT_EQ(r.SaveToFile("/dev/full", 1), 0);
  }
}

TEST(TextForm, LongLinesAreReadInParts) {
  TextDir dir;
  Resource r;
  // A 2000-character keyword line reads as two words that are no keyword.
  const std::string text = kHead + "ResourceVersion\t5100\n\n!gama\n" + std::string(2000, 'G') + "\n";
  // The load must end with a plain failure: no part of the long line may pass as a keyword of the
  // section.
  EXPECT_EQ(r.LoadFromFile(dir.Write("a", text), 1), 0);
}

}  // namespace
