#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calibration/calibbuilder/lutresource/output_type_info.h"
#include "calibration/calibbuilder/lutresource/rsrc_tags.h"
#include "calibration/calibbuilder/lutresource/vrd_resource.h"

namespace {

namespace fs = std::filesystem;

// The tree's file, placed beside this program by the build.
std::string DataFile() { return DefaultOutputTypeInfoPath(); }

class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("lutres-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string Write(const std::string& name, const std::string& text) const {
    const auto p = path_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A small information file; parts can be replaced to build broken ones.
std::string InfoText(const std::string& version = "1000", const std::string& ink_code = "1",
                     const std::string& duty_name = "Total") {
  return "OutputTypeInfo " + version +
         "\nUpdated 2026/01/02 03:04:05\n"
         "InkCodeList 6 2\nNo Name Code Sym A B C\n"
         "1 Cyan " + ink_code + " C 1 2 3\n2 Black 0 K 4 5 6\n"
         "OutputTypeList 10 2\nNo Name Code V N I1 I2 I3 I4 I5 I6\n"
         "1 CMYK 2 4 2 Cyan Black x x x x\n2 MONO 3 1 1 Black x x x x x\n"
         "DutyTagList 7 2\nNo Name Second Code V Cyan Black\n"
         "1 Total TotalDuty 0 0 1 1\n2 Black BlackDuty 4 0 0 1\n"
         "OldDutyTagList 3 1\nNo Name Value Text\n1 OldTotal 7 Total%\n"
         "DutyList 5 1\nNo Type N D1 D2 D3\n1 CMYK 2 " + duty_name + " Black -\n";
}

// A resource with the information file of the tree.
struct Resource : VrdResource {
  Resource() : VrdResource(NoInfo{}) { EXPECT_EQ(LoadOutputTypeInfo(DataFile()), 1); }
};

std::uint32_t Offset(const std::vector<std::uint8_t>& b, int entry) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + 24 + 8 * entry + 4, 4);
  return v;
}

TEST(OutputTypeInfo, ReadsTheRowsAndLooksUpBothWays) {
  TempDir dir;
  COutputTypeInfo info;
  ASSERT_EQ(info.LoadDefinitions(dir.Write("a.def", InfoText("1000", "0x1A"))), 1);
  EXPECT_EQ(info.InkCodeByName("Cyan"), 26);
  EXPECT_EQ(info.InkCodeByName("Nope"), 255);
  EXPECT_EQ(info.InkNameBySymbol("K"), "Black");
  EXPECT_EQ(info.SymbolByInkCode(26), "C");
  ASSERT_EQ(info.OutputTypes().size(), 2u);
  EXPECT_EQ(info.OutputTypes()[0].inks, (std::vector<std::int32_t>{26, 0}));  // two inks, four cells skipped
  EXPECT_EQ(info.OutputTypes()[1].name, "MONO");
  EXPECT_EQ(info.OutputTypeCodeByName("CMYK3"), 2);
  EXPECT_EQ(info.OutputTypeCodeByName("CMYK2"), 2);
  EXPECT_EQ(info.OutputTypeCodeByName("cmyk"), -1);
  EXPECT_EQ(info.OutputTypeNameByCode(3), "MONO");
  EXPECT_EQ(info.DutyTagCodeByName("Black"), 4);
  EXPECT_EQ(info.DutyTagNameByCode(0), "Total");
  EXPECT_EQ(info.OldDutyTagValue("OldTotal"), 7);
  EXPECT_EQ(info.OldDutyTagValue("Total%"), 7);
  EXPECT_EQ(info.OldDutyTagText(0), "Total%");
  EXPECT_EQ(info.OldDutyTagText(1), "");
  EXPECT_EQ(info.DutyTagCount(2), 2);
  EXPECT_EQ(info.DutyTagCount(3), 0);
  EXPECT_EQ(info.UpdateDate(), "2026/01/02");
}

TEST(OutputTypeInfo, DecimalInkCode) {
  TempDir dir;
  COutputTypeInfo info;
  ASSERT_EQ(info.LoadDefinitions(dir.Write("a.def", InfoText("1000", "26"))), 1);
  EXPECT_EQ(info.InkCodeByName("Cyan"), 26);
}

TEST(OutputTypeInfo, RefusesBrokenFiles) {
  TempDir dir;
  const std::string full = InfoText();
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"newer version", InfoText("1001")},
      {"empty", ""},
      {"wrong keyword", "OutputTypeInfX 1000 Updated a b"},
      {"cut short", full.substr(0, full.size() / 2)},
      {"rows beyond the tokens", "OutputTypeInfo 1000 Updated a b InkCodeList 7 100000000 h h h h h h h h"},
      {"negative rows", "OutputTypeInfo 1000 Updated a b InkCodeList 7 -1 h h h h h h h h"},
  };
  for (const auto& c : cases) {
    COutputTypeInfo info;
    EXPECT_EQ(info.LoadDefinitions(dir.Write("b.def", c.text)), 0) << c.what;
    EXPECT_FALSE(info.IsLoaded()) << c.what;
  }
  COutputTypeInfo older;
  EXPECT_EQ(older.LoadDefinitions(dir.Write("c.def", InfoText("999"))), 1);
  COutputTypeInfo missing;
  EXPECT_EQ(missing.LoadDefinitions(dir.Path("none.def")), 0);
}

TEST(OutputTypeInfo, UnknownDutyTagFailsAfterTheFirstLists) {
  TempDir dir;
  COutputTypeInfo info;
  EXPECT_EQ(info.LoadDefinitions(dir.Write("a.def", InfoText("1000", "1", "Bogus"))), 0);
  EXPECT_FALSE(info.IsLoaded());
  EXPECT_EQ(info.InkCodeByName("Black"), 0);  // the first lists stay read
  EXPECT_EQ(info.DutyTagCount(2), 0);
}

TEST(OutputTypeInfo, SecondLoadReturnsAtOnce) {
  TempDir dir;
  COutputTypeInfo info;
  const auto path = dir.Write("a.def", InfoText());
  ASSERT_EQ(info.LoadDefinitions(path), 1);
  fs::remove(path);
  EXPECT_EQ(info.LoadDefinitions(path), 1);
}

TEST(OutputTypeInfo, TheTreesFileNamesTheSystemsInks) {
  COutputTypeInfo info;
  ASSERT_EQ(info.LoadDefinitions(DataFile()), 1);
  EXPECT_EQ(info.InkCodeByName("Cyan"), 1);
  EXPECT_EQ(info.InkCodeByName("Magenta"), 2);
  EXPECT_EQ(info.InkCodeByName("Yellow"), 3);
  EXPECT_EQ(info.InkCodeByName("Black"), 0);
  EXPECT_EQ(info.InkCodeByName("LightCyan"), 4);
  EXPECT_EQ(info.InkCodeByName("LightMagenta"), 5);
  for (const char* name : {"RGB", "CMYK", "MONO", "Lab", "CcMmYK"}) EXPECT_GE(info.OutputTypeCodeByName(name), 0) << name;
  EXPECT_EQ(info.OutputTypeCodeByName("LAB"), info.OutputTypeCodeByName("Lab"));
  EXPECT_GT(info.DutyTagCount(info.OutputTypeCodeByName("CcMmYK")), 0);
}

TEST(TagRecords, NewRecordDefaults) {
  RsrcTagTypeColorLookupTable clut("/nonexistent");
  EXPECT_EQ(clut.GetSize(), 7);
  EXPECT_EQ(clut.GetSignature(), Sig("clut"));
  EXPECT_EQ(clut.GetElementCount(7), 0);
  RsrcHeader header;
  ASSERT_EQ(header.GetSize(), 20);
  EXPECT_EQ(std::memcmp(header.GetPointer(0), "NV\0\0\0\0\0\0\0\0\0\0\0\0" "35" "5100", 20), 0);
  RsrcTagTable table;
  EXPECT_EQ(table.GetSize(), 4);
  EXPECT_EQ(table.GetCount(), 0);
  RsrcTagTypeMonochromeTable mono(DataFile());
  COutputTypeInfo info;
  info.LoadDefinitions(DataFile());
  EXPECT_EQ(mono.GetValue(3), static_cast<std::uint32_t>(info.OutputTypeCodeByName("MONO")));
  EXPECT_EQ(mono.GetValue(1), 1u);
}

TEST(TagRecords, TableEntries) {
  RsrcTagTable t;
  EXPECT_EQ(t.AddEntry(Sig("clut")), 0);
  EXPECT_EQ(t.AddEntry(Sig("gama")), 1);
  t.SetEntryOffset(0, 99);
  EXPECT_EQ(t.AddEntry(Sig("clut")), 0);
  EXPECT_EQ(t.GetEntryOffset(0), 0u);
  EXPECT_EQ(t.GetSize(), 4 + 16);
  t.RemoveEntry(2);  // equal to the count: nothing
  EXPECT_EQ(t.GetCount(), 2);
  t.RemoveEntry(0);
  EXPECT_EQ(t.GetCount(), 1);
  EXPECT_EQ(t.GetEntrySignature(0), Sig("gama"));
  EXPECT_EQ(t.FindEntry(Sig("clut")), -1);
}

// Bytes of a 16-bit table: signature, in, out, type, grid, codes, nodes, table.
std::vector<std::uint8_t> WlutBytes(int in, int out, int g) {
  std::vector<std::uint8_t> b = {'w', 'l', 'u', 't', static_cast<std::uint8_t>(in), static_cast<std::uint8_t>(out), 0};
  for (int k = 0; k < in; ++k) b.push_back(static_cast<std::uint8_t>(g));
  for (int k = 0; k < out; ++k) b.push_back(static_cast<std::uint8_t>(k));
  for (int k = 0; k < in * g; ++k) b.push_back(static_cast<std::uint8_t>(k)), b.push_back(0);
  int entries = out;
  for (int k = 0; k < in; ++k) entries *= g;
  for (int k = 0; k < entries; ++k) b.push_back(static_cast<std::uint8_t>(k)), b.push_back(static_cast<std::uint8_t>(k >> 8));
  return b;
}

TEST(TagRecords, SelfDelimitingLoadTakesExactlyItsBytes) {
  auto bytes = WlutBytes(3, 4, 5);
  const std::size_t expected = 7 + 3 + 4 + 2 * 15 + 2 * 4 * 125;
  ASSERT_EQ(bytes.size(), expected);
  bytes.push_back(0xEE);  // whatever follows is not read
  RsrcTagTypeColorLookupTable16 t("/nonexistent");
  ASSERT_EQ(t.Load(bytes.data(), 0, bytes.size()), 1);
  EXPECT_EQ(static_cast<std::size_t>(t.GetSize()), expected);
  EXPECT_EQ(t.GetValue(7, 300), 300u);
  RsrcTagTypeColorLookupTable16 cut("/nonexistent");
  EXPECT_EQ(cut.Load(bytes.data(), 0, expected - 1), 0);
}

TEST(TagRecords, InkDutyLayoutFollowsTheVersion) {
  RsrcTagTypeInkDuty old(DataFile(), "5099");
  EXPECT_EQ(old.GetSize(), 4 + 38);
  EXPECT_EQ(old.SetDutyChannelCount(3), 0);
  RsrcTagTypeInkDuty duty(DataFile(), "5100");
  ASSERT_EQ(duty.IsInfoLoaded(), 1);
  EXPECT_EQ(duty.GetSize(), 6);
  ASSERT_EQ(duty.SetDutyChannelCount(3), 1);
  for (int i = 0; i < 3; ++i) duty.SetValue(3, i, 10 + i), duty.SetValue(4, i, 200 + i);
  ASSERT_EQ(duty.SetDutyChannelCount(5), 1);
  EXPECT_EQ(duty.GetSize(), 6 + 5 + 10);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(duty.GetValue(3, i), 10u + i);
    EXPECT_EQ(duty.GetValue(4, i), 200u + i);
  }
  RsrcTagTypeInkDuty without("/nonexistent", "5100");
  EXPECT_EQ(without.SetDutyOutputType(0), 0);
}

TEST(TagRecords, UnknownSignatureKeepsOnlyItsSignature) {
  auto tag = CreateTag(Sig("zzzz"), "", "5100");
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->GetSize(), 4);
  auto cgry = CreateTag(Sig("cgry"), "/nonexistent", "5100");
  ASSERT_TRUE(dynamic_cast<RsrcTagTypeColorLookupTable*>(cgry.get()));
  EXPECT_EQ(cgry->GetSignature(), Sig("cgry"));
}

TEST(VrdResource, EmptyAndOneTagLayouts) {
  Resource r;
  auto empty = r.BuildBinary();
  ASSERT_EQ(empty.size(), 24u);
  r.AddTag(Sig("clut"), Sig("clut"));
  auto one = r.BuildBinary();
  ASSERT_EQ(one.size(), 40u);
  EXPECT_EQ(Offset(one, 0), 32u);
  EXPECT_EQ(one[39], 0);
}

TEST(VrdResource, TwoTagsOfSevenAndTen) {
  Resource r;
  r.AddTag(Sig("hucn"), Sig("hucn"));  // 7 bytes
  auto* ten = r.AddTag(Sig("abcd"), Sig("abcd"));
  ASSERT_TRUE(ten);
  const std::uint8_t bytes[10] = {'a', 'b', 'c', 'd', 1, 2, 3, 4, 5, 6};
  ASSERT_EQ(ten->Load(bytes, 10), 1);
  ASSERT_EQ(ten->GetSize(), 10);
  const auto out = r.BuildBinary();
  ASSERT_EQ(out.size(), 60u);
  EXPECT_EQ(Offset(out, 0), 40u);
  EXPECT_EQ(Offset(out, 1), 48u);
  EXPECT_EQ(std::memcmp(out.data() + 48, bytes, 10), 0);
}

}  // namespace
