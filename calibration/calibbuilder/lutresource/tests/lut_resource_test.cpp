/*
 * Tests the information-file reader, the tag records, the VrdResource container and ClutAccess.
 * InfoText writes small information files that one argument can spoil, while Resource loads the
 * tree's own file, since VrdResource refuses to load or save without one. FillClut and
 * BuildEightTags make the larger resource that the round-trip, refusal and failed-write tests
 * share. Expected offsets follow from a 24-byte start, 8 bytes per table entry and tags padded to
 * multiples of 4.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calibration/calibbuilder/lutresource/clut_access.h"
#include "calibration/calibbuilder/lutresource/output_type_info.h"
#include "calibration/calibbuilder/lutresource/rsrc_tags.h"
#include "calibration/calibbuilder/lutresource/vrd_resource.h"
#include "calibration/calibbuilder/lutresource/tests/lut_test_dir.h"

namespace {

namespace fs = std::filesystem;

// The tree's file, placed beside this program by the build.
std::string DataFile() { return DefaultOutputTypeInfoPath(); }

using lut_test::ReadAll;
using lut_test::TempDir;

// A small information file; parts can be replaced to build broken ones.
std::string InfoText(const std::string& version = "1000", const std::string& ink_code = "1",
                     const std::string& duty_name = "Total") {
  // The second number after a list's keyword is its row count. Later lists refer to earlier ones
  // by name: output types name inks, and the duty list names an output type and its duty tags, so
  // a changed duty_name no longer matches a tag.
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

// The table begins behind the 20-byte header and its 4-byte count; an entry is a signature and
// then an offset, so entry 1 has its offset at byte 36.
std::uint32_t Offset(const std::vector<std::uint8_t>& b, int entry) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + 24 + 8 * entry + 4, 4);
  return v;
}

TEST(OutputTypeInfo, ReadsTheRowsAndLooksUpBothWays) {
  TempDir dir;
  COutputTypeInfo info;
  // 0x1A is 26, so the lookups below also show that ink codes may be written in hexadecimal.
  ASSERT_EQ(info.LoadDefinitions(dir.Write("a.def", InfoText("1000", "0x1A"))), 1);
  EXPECT_EQ(info.InkCodeByName("Cyan"), 26);
  EXPECT_EQ(info.InkCodeByName("Nope"), 255);
  EXPECT_EQ(info.InkNameBySymbol("K"), "Black");
  EXPECT_EQ(info.SymbolByInkCode(26), "C");
  ASSERT_EQ(info.OutputTypes().size(), 2u);
  EXPECT_EQ(info.OutputTypes()[0].inks, (std::vector<std::int32_t>{26, 0}));  // two inks, four cells skipped
  EXPECT_EQ(info.OutputTypes()[1].name, "MONO");
  // CMYK is found with a digit behind it, though not in lower case.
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
  // The argument is an output type code: 2 is CMYK, whose duty row names two tags, and 3 is MONO,
  // which has no row.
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

// Each text must be refused without leaving the reader loaded. The huge row count comes with only
// the eight headings and no row behind them, so the count has to be held against the tokens
// present. The older version number 999 is accepted, while 1001 is refused.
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

// The bad name sits in the last list, so the lists before it have been read by the time the load
// fails; IsLoaded, not a working lookup, tells whether a load succeeded.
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
  // With the file gone, a second 1 can only come from the definitions already held.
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
  // Four signature bytes and one each for inputs, outputs and type; the other fields are empty
  // while there are no inputs.
  EXPECT_EQ(clut.GetSize(), 7);
  EXPECT_EQ(clut.GetSignature(), Sig("clut"));
  EXPECT_EQ(clut.GetElementCount(7), 0);
  RsrcHeader header;
  ASSERT_EQ(header.GetSize(), 20);
  // The literal is split after the zeros because \035 in one piece would be read as a single octal
  // escape.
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
  // Adding a known signature returns its old index and resets the offset, here from 99 to 0.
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
  // Nodes and table are 16 bits, low byte first, and table entry k holds k, so a test can tell
  // which entry it has read. The table has out * g^in entries: 4 * 5 * 5 * 5 = 500 for 3 inputs, 4
  // outputs and 5 grid points.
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
  // 1044 bytes: 7 fixed, 3 of grid, 4 of codes, 30 of nodes and 1000 of table.
  const std::size_t expected = 7 + 3 + 4 + 2 * 15 + 2 * 4 * 125;
  ASSERT_EQ(bytes.size(), expected);
  bytes.push_back(0xEE);  // whatever follows is not read
  RsrcTagTypeColorLookupTable16 t("/nonexistent");
  ASSERT_EQ(t.Load(bytes.data(), 0, bytes.size()), 1);
  EXPECT_EQ(static_cast<std::size_t>(t.GetSize()), expected);
  // 300 is 0x012C, so both bytes of the element must be right.
  EXPECT_EQ(t.GetValue(7, 300), 300u);
  RsrcTagTypeColorLookupTable16 cut("/nonexistent");
  // The last byte is there in memory; the limit of 1043 alone causes the refusal.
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
  // Going from 3 to 5 channels takes the record from 15 to 21 bytes, 3 bytes a channel. Field 4
  // has to move behind the longer field 3, and the values already set must survive that.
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
  // Header, count and one entry take 32 bytes; the 7-byte tag ends at 39 and one zero byte pads
  // the resource to 40.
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
  // The tags start at 24 + 2 * 8 = 40. Seven bytes are padded to 48, and the ten end at 58, padded
  // to 60.
  ASSERT_EQ(out.size(), 60u);
  EXPECT_EQ(Offset(out, 0), 40u);
  EXPECT_EQ(Offset(out, 1), 48u);
  EXPECT_EQ(std::memcmp(out.data() + 48, bytes, 10), 0);
}

// A 3-input colour table with its grid and every value set.
void FillClut(RsrcTagBase* t, int out, int g, int salt) {
  t->SetValue(1, 0, 3);
  t->SetValue(2, 0, static_cast<std::uint32_t>(out));
  // Order matters: the grid has one element per input, so field 1 is set before field 4 is
  // counted, and the grid values must stand before fields 5 to 7 are counted, as the table's size
  // is the outputs times the product of the grid.
  t->UpdateFieldCount(4, 0);
  for (int k = 0; k < 3; ++k) t->SetValue(4, k, static_cast<std::uint32_t>(g));
  for (int f = 5; f <= 7; ++f) t->UpdateFieldCount(f, 0);
  for (int c = 0; c < out; ++c) t->SetValue(5, c, static_cast<std::uint32_t>(c));
  for (int n = 0; n < t->GetElementCount(6); ++n) t->SetValue(6, n, static_cast<std::uint32_t>(n * 16 + salt));
  for (int e = 0; e < t->GetElementCount(7); ++e) t->SetValue(7, e, static_cast<std::uint32_t>(e * 7 + salt));
}

void BuildEightTags(VrdResource& r) {
  r.AddTag(Sig("rstp"), Sig("rstp"))->SetValue(1, 0, 2);
  auto* duty = dynamic_cast<RsrcTagTypeInkDuty*>(r.AddTag(Sig("inkd"), Sig("inkd")));
  // An ASSERT in a helper returns from the helper alone, not from the test.
  ASSERT_TRUE(duty);
  ASSERT_EQ(duty->SetDutyChannelCount(12), 1);
  for (int i = 0; i < 12; ++i) duty->SetValue(3, i, i), duty->SetValue(4, i, 255 - i);
  r.AddTag(Sig("cdbg"), Sig("cdbg"))->SetValue(1, 1, 300);
  r.AddTag(Sig("mdbg"), Sig("mdbg"))->SetValue(1, 0, 100);
  r.AddTag(Sig("gama"), Sig("gama"))->SetValue(1, 0, 2200);
  r.AddTag(Sig("encd"), Sig("encd"))->SetValue(1, 0, 1);
  FillClut(r.AddTag(Sig("clut"), Sig("clut")), 6, 17, 3);
  ASSERT_TRUE(r.AddTag(Sig("egry"), Sig("egry")));
}

TEST(VrdResource, EightTagsPlacedAndReadBackByteForByte) {
  TempDir dir;
  Resource r;
  BuildEightTags(r);
  const auto bytes = r.BuildBinary();
  // Eight entries end at 24 + 64 = 88. The 42 bytes of ink duty take 44, so 96 leads to 140; the
  // colour table takes 7 + 3 + 6 + 51 + 6 * 17^3 = 29545 bytes, 29548 when padded, so 176 leads to
  // 29724.
  const std::uint32_t expected[] = {88, 96, 140, 148, 156, 164, 176, 29724};
  for (int e = 0; e < 8; ++e) EXPECT_EQ(Offset(bytes, e), expected[e]) << e;
  EXPECT_EQ(bytes.size(), 29724u + 16u);
  ASSERT_EQ(r.SaveToFile(dir.Path("a.lut"), 0), 1);
  EXPECT_EQ(ReadAll(dir.Path("a.lut")), std::string(bytes.begin(), bytes.end()));

  Resource back;
  ASSERT_EQ(back.LoadFromFile(dir.Path("a.lut"), 0), 1);
  EXPECT_EQ(back.GetTagCount(), 8);
  ASSERT_EQ(back.SaveToFile(dir.Path("b.lut"), 0), 1);
  EXPECT_EQ(ReadAll(dir.Path("b.lut")), ReadAll(dir.Path("a.lut")));

  Resource mem;
  ASSERT_EQ(mem.LoadFromMemory(static_cast<int>(bytes.size()), bytes.data(), 0), 1);
  EXPECT_EQ(mem.BuildBinary(), bytes);
  EXPECT_EQ(mem.LoadFromMemory(static_cast<int>(bytes.size()), bytes.data(), 1), 0);  // text form
}

TEST(VrdResource, HeaderChecksBeforeAndAfterTheReset) {
  Resource r;
  BuildEightTags(r);
  auto bytes = r.BuildBinary();
  bytes[15] = '4';
  EXPECT_EQ(r.LoadFromMemory(static_cast<int>(bytes.size()), bytes.data(), 0), 0);
  EXPECT_EQ(r.GetTagCount(), 8);  // untouched
  bytes[15] = '5';
  // 20 bytes hold a full header but no entry count, which is noticed after the reset, so the old
  // tags are gone.
  EXPECT_EQ(r.LoadFromMemory(20, bytes.data(), 0), 0);
  EXPECT_EQ(r.GetTagCount(), 0);  // cleared before the refusal
  EXPECT_EQ(r.FindTag(Sig("clut")), nullptr);
}

TEST(VrdResource, RefusesTablesAndTagsBeyondTheBuffer) {
  Resource r;
  BuildEightTags(r);
  const auto good = r.BuildBinary();
  auto with_count = [&](std::uint32_t n) {
    auto b = good;
    std::memcpy(b.data() + 20, &n, 4);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"65 entries", with_count(65)},
      {"table past the end", with_count(64)},
      {"tag past the end", std::vector<std::uint8_t>(good.begin(), good.end() - 100)},
      {"offset past the end", [&] {
         auto b = good;
         // The size itself is the first offset outside the buffer; byte 28 is where entry 0 keeps
         // its offset.
         const std::uint32_t far = static_cast<std::uint32_t>(b.size());
         std::memcpy(b.data() + 28, &far, 4);
         return b;
       }()},
  };
  for (auto& c : cases) {
    Resource x;
    EXPECT_EQ(x.LoadFromMemory(static_cast<int>(c.bytes.size()), c.bytes.data(), 0), 0) << c.what;
  }
}

TEST(VrdResource, RefusesEverythingWithoutTheInformation) {
  TempDir dir;
  VrdResource r{VrdResource::NoInfo{}};
  EXPECT_EQ(r.IsOutputTypeInfoLoaded(), 0);
  // The smallest resource: the last four bytes, not listed, are zero and form the entry count.
  const std::uint8_t empty[24] = {'N', 'V', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '3', '5', '5', '1', '0', '0'};
  EXPECT_EQ(r.LoadFromMemory(24, empty, 0), 0);
  EXPECT_EQ(r.SaveToFile(dir.Path("x.lut"), 0), 0);
  EXPECT_FALSE(fs::exists(dir.Path("x.lut")));
  EXPECT_EQ(r.LoadOutputTypeInfo(dir.Path("none.def")), 0);
  ASSERT_EQ(r.LoadOutputTypeInfo(DataFile()), 1);
  EXPECT_EQ(r.LoadFromMemory(24, empty, 0), 1);
  EXPECT_EQ(r.LoadOutputTypeInfo(dir.Write("other.def", InfoText())), 0);
  EXPECT_EQ(r.InfoPath(), DataFile());
}

TEST(VrdResource, DefaultConstructionFindsTheFileBesideTheProgram) {
  VrdResource r;
  EXPECT_EQ(r.IsOutputTypeInfoLoaded(), 1);
  EXPECT_EQ(r.LoadOutputTypeInfo(DataFile()), 0);
}

TEST(VrdResource, AddRemoveAndFind) {
  Resource r;
  // The first signature names the table entry, the second picks the record's kind, so FindTag goes
  // by clut although the record says wlut.
  auto* w = r.AddTag(Sig("clut"), Sig("wlut"));
  ASSERT_TRUE(dynamic_cast<RsrcTagTypeColorLookupTable16*>(w));
  EXPECT_EQ(w->GetSignature(), Sig("wlut"));
  EXPECT_EQ(r.FindTag(Sig("clut")), w);
  auto* second = r.AddTag(Sig("gama"), Sig("gama"));
  auto* third = r.AddTag(Sig("reso"), Sig("reso"));
  EXPECT_EQ(r.RemoveTag(Sig("clut")), 2);
  EXPECT_EQ(r.GetTag(0), second);
  EXPECT_EQ(r.GetTag(1), third);
  EXPECT_EQ(r.GetTag(2), nullptr);
  EXPECT_EQ(r.GetTagSignature(0), Sig("gama"));
  EXPECT_EQ(r.RemoveTag(Sig("clut")), -1);

  Resource full;
  // The shift changes the last letter, which Sig puts in the top byte, so the entries get
  // signatures of their own.
  for (int i = 0; i < VrdResource::kMaxTags; ++i)
    ASSERT_TRUE(full.AddTag(Sig("t000") + static_cast<std::uint32_t>(i << 24), Sig("gama"))) << i;
  EXPECT_EQ(full.AddTag(Sig("more"), Sig("gama")), nullptr);
  EXPECT_EQ(full.GetTagCount(), VrdResource::kMaxTags);
}

TEST(VrdResource, DuplicateEntriesFindTheLater) {
  Resource r;
  r.AddTag(Sig("gama"), Sig("gama"))->SetValue(1, 0, 1);
  r.AddTag(Sig("xxxx"), Sig("gama"))->SetValue(1, 0, 2);
  auto bytes = r.BuildBinary();
  // The duplicate is written into the bytes because AddEntry reuses an entry whose signature is
  // known.
  std::memcpy(bytes.data() + 32, "gama", 4);  // second entry's signature
  Resource back;
  ASSERT_EQ(back.LoadFromMemory(static_cast<int>(bytes.size()), bytes.data(), 0), 1);
  ASSERT_NE(back.FindTag(Sig("gama")), nullptr);
  EXPECT_EQ(back.FindTag(Sig("gama")), back.GetTag(1));
  EXPECT_EQ(back.FindTag(Sig("gama"))->GetValue(1), 2u);
}

TEST(VrdResource, UnknownTagReadsBackAsItsSignature) {
  Resource r;
  auto* odd = r.AddTag(Sig("qqqq"), Sig("qqqq"));
  const std::uint8_t bytes[10] = {'q', 'q', 'q', 'q', 9, 9, 9, 9, 9, 9};
  ASSERT_EQ(odd->Load(bytes, 10), 1);
  r.AddTag(Sig("gama"), Sig("gama"))->SetValue(1, 0, 2200);
  const auto written = r.BuildBinary();
  Resource back;
  ASSERT_EQ(back.LoadFromMemory(static_cast<int>(written.size()), written.data(), 0), 1);
  // Read back without a length, the tag stops at its declared field, so six of the ten bytes are
  // not kept.
  EXPECT_EQ(back.FindTag(Sig("qqqq"))->GetSize(), 4);
  EXPECT_EQ(back.FindTag(Sig("gama"))->GetValue(1), 2200u);
  const auto again = back.BuildBinary();
  ASSERT_EQ(again.size(), 24u + 16u + 4u + 8u);
  // The first tag now takes 4 bytes at 40, so the second moves up from 52 to 44.
  EXPECT_EQ(Offset(again, 1), 44u);
}

TEST(VrdResource, SaveReportsAFailedWrite) {
  // /dev/full can be opened but fails writes for want of space; the second path below fails on
  // opening.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Resource r;
  BuildEightTags(r);
  EXPECT_EQ(r.SaveToFile("/dev/full", 0), 0);
  EXPECT_EQ(r.SaveToFile("/nonexistent-dir/x.lut", 0), 0);
}

TEST(ClutAccess, ReadsAndChecksTheTable) {
  RsrcTagTypeColorLookupTable16 w("/nonexistent");
  FillClut(&w, 4, 5, 1);
  ClutAccess a(&w);
  EXPECT_EQ(a.Kind(), 2);
  EXPECT_EQ(a.GetGridPointCount(2), 5);
  EXPECT_EQ(a.GetGridPointCount(3), -1);
  EXPECT_EQ(a.GetGridPointCount(-1), -1);
  EXPECT_EQ(a.GetChannelCodes()[3], 3);
  // Nodes run input by input: node 2 of input 1 is element 5 + 2 = 7, and FillClut stored 7 * 16 +
  // 1 = 113 there.
  EXPECT_EQ(a.GetNodeValue(2, 1), (5 + 2) * 16 + 1);
  EXPECT_EQ(a.GetNodeValue(5, 1), -1);
  const std::int32_t* values = a.GetTableValues();
  ASSERT_NE(values, nullptr);
  for (int e = 0; e < 4 * 125; ++e) ASSERT_EQ(values[e], static_cast<std::int32_t>(w.GetValue(7, e)));
  // The last coordinate runs fastest, so its next step is 4 outputs further on; (4, 4, 4) is 4 *
  // 25 + 4 * 5 + 4 = 124, the last of 125 entries.
  EXPECT_EQ(a.GetEntryAt(0, 0, 1), a.GetEntryAt(0, 0, 0) + 4);
  EXPECT_EQ(a.GetEntryAt(4, 4, 4), a.GetEntry(124));
  EXPECT_EQ(a.GetEntryAt(0, 0, 5), nullptr);
  EXPECT_EQ(a.GetEntry(125), nullptr);

  RsrcTagTypeColorLookupTable c("/nonexistent");
  ClutAccess empty(&c);
  EXPECT_EQ(empty.Kind(), 1);
  EXPECT_EQ(empty.GetTableValues(), nullptr);  // InDim 0
  // A record that is no colour table gives kind 0 and null codes, and an absent record is answered
  // with null and -1.
  RsrcTagTypeTargetGamma g;
  ClutAccess none(&g);
  EXPECT_EQ(none.Kind(), 0);
  EXPECT_EQ(none.GetChannelCodes(), nullptr);
  ClutAccess missing(nullptr);
  EXPECT_EQ(missing.GetEntryAt(0, 0, 0), nullptr);
  EXPECT_EQ(missing.GetNodeValue(0, 0), -1);
}

}  // namespace
