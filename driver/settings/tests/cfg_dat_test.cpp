// The model data of a printer on a root with a driver package: builder-made
// files load and answer their queries, the loader's checks refuse files
// that are not whole, the ink set picks its file, and the installed-paper
// filter narrows the tables and is stored for the next object.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "driver/settings/cfg_dat.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/tools/model_data_builder.h"
#include "platform/text.h"
#include "testsupport/settle_period.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

// A small model: two papers, three paper kinds, modes and print settings
// of each kind, one LFP and one extension record, two ink sets.
const char kModel[] = R"(
dat 36 u32 = 4              # four inks
dat 122 u16 = 1             # default entry
dat 124 u32 = 5             # key bytes 0 and 2 name the file
dat 62 u16 = 0xBEEF
dat 64 s16 = -2
dat 88 bytes = 00112233445566778899AABBCCDDEEFF
index = 01 02 03 04
index = 0A 01 FF 00
A: 0:s16=1 8:u32=1 108:u32=0x80
A: 0:s16=2 8:u32=2 56:s16=-5
A: 0:s16=3 8:u32=3
B: 0:s16=4 8:u32=2
C: 0:s16=5 8:u32=3
paper: 0:s16=1 2:s16=10 4:s16=-1 8:bytes=0102030405060708
paper: 0:s16=2 2:s16=11
source: 0:s16=1 2:s16=0 24:u32=100 28:u32=200 40:u32=100 44:u32=200 56:bytes=A1A2A3A4A5A6A7A8
level: 0:s16=7 4:u8=2
kind: 0:u32=1 16:s16=0 40:s16=0
kind: 0:u32=2 16:s16=1
kind: 0:u32=3 16:s16=2
mode: 0:s16=1 12:u32=1 48:u16=3 56:u32=9 120:u16=11 122:u16=44 124:u16=22 126:u16=100 128:u16=110 134:u16=0x05 84:s16=-1 106:s16=-3
mode: 0:s16=2 12:u32=2 194:s16=7
mode: 0:s16=3 12:u32=3
lfp: 0:u16=5 2:u16=6 4:u32=7
ext: 2:u16=8 4:u16=9 6:u16=10
)";

// Stands in for the printer and the user: reported messages are kept as UTF-8, and the question
// about loaded papers is answered from kinds. An empty kinds makes the bind answer 0, as for a
// printer that cannot be reached.
class Recording : public CCfgDat {
 public:
  void ReportError(const char16_t* message) override { messages.push_back(zel::ToUtf8(message)); }
  int BindClientStatusLink(const char16_t*) override {
    // Counted before the answer is known, so a failed bind counts too and a test can tell whether
    // the printer was asked at all.
    ++binds;
    return kinds.empty() ? 0 : 1;
  }
  std::uint32_t GetLoadedPaperKinds(std::int32_t* list) override {
    // The caller's list has twelve slots and the unused ones stay -1, so kinds may hold at most
    // twelve entries; a longer list would be copied past the end.
    std::fill(list, list + 12, -1);
    std::copy(kinds.begin(), kinds.end(), list);
    return static_cast<std::uint32_t>(kinds.size());
  }
  std::vector<std::string> messages;
  std::vector<std::int32_t> kinds;
  int binds = 0;
};

// Tests call Install, then Bind, then query. The ASSERT checks inside those helpers end only the
// helper, not the test that called it.
class CfgDatTest : public ::testing::Test {
 protected:
  // Installs the package with the model data built from the description
  // (and one copy per ink-set suffix, with its own key in the data file).
  void Install(const std::string& description, const std::string& extra = "") {
    zel::drv::ModelDataFile file;
    std::string error;
    ASSERT_TRUE(zel::drv::BuildModelData(description, &file, &error)) << error;
    std::string lines = "CfgFileI=QM8200.dat\n";
    // One data file line per suffix ties an ink set to its own file: suffix 0AFF gives
    // "CfgFileI0AFF=QM8200_0AFF.dat". The extra text goes after these lines, so it can open a
    // section of its own.
    for (const auto& s : file.suffixes)
      if (!s.empty()) lines += "CfgFileI" + s + "=QM8200_" + s + ".dat\n";
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", lines + extra, &package_));
    zel::test::WriteFile(package_.folder / "QM8200.dat", std::string(file.bytes.begin(), file.bytes.end()));
    for (const auto& s : file.suffixes) {
      if (s.empty()) continue;
      // Each ink set's file differs from the base in model word 62.
      auto bytes = file.bytes;
      // Bytes 8 and 9 are the low half of the dat part's offset, low byte first; the model words
      // are counted from there.
      const std::size_t dat = bytes[8] | bytes[9] << 8;
      // The suffix's first two hex digits become the word, so 0AFF stores 0x0A and 0103 stores
      // 0x01. The base file keeps 0xBEEF, which lets a test tell from one query which file was
      // loaded.
      bytes[dat + 62] = static_cast<std::uint8_t>(std::stoi(s.substr(0, 2), nullptr, 16));
      bytes[dat + 63] = 0;
      zel::test::WriteFile(package_.folder / ("QM8200_" + s + ".dat"), std::string(bytes.begin(), bytes.end()));
    }
    // The base image is kept for tests that write it again or damage a copy of it.
    bytes_ = file.bytes;
  }
  void Bind(CCfgDat* data) { ASSERT_EQ(data->Init(u"Queue", u"QM-8200 Studio", package_.printer), 1); }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  std::vector<std::uint8_t> bytes_;
};

// The added line follows the model's own lines, so a dat offset given twice ends with the later
// value: 124 changes from 5 to 0xFFFFFFFF in the suffix length test.
std::string With(const std::string& line) { return std::string(kModel) + line + "\n"; }

TEST_F(CfgDatTest, LoadsABuilderMadeFileAndAnswersItsQueries) {
  Install(kModel);
  Recording data;
  Bind(&data);
  ASSERT_EQ(data.EnsureLoaded(), 1);
  std::uint32_t v = 0;
  std::int32_t s = 0;
  EXPECT_EQ(data.GetCountA(&v), 1);
  EXPECT_EQ(v, 3u);
  // The sum is 3 + 1 + 1 for groups A, B and C. The same order gives the record index: A takes 0
  // to 2, B takes 3 and C takes 4.
  EXPECT_EQ(data.GetSumABC(&v), 1);
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(data.GetPaperCount(&v), 1);
  EXPECT_EQ(v, 2u);
  EXPECT_EQ(data.GetModeCount(&v), 1);
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(data.GetInkCount(), 4u);
  EXPECT_EQ(data.GetModelShort64(&s), 1);
  EXPECT_EQ(s, -2);
  EXPECT_EQ(data.GetModelBlockByte(9, &v), 1);
  EXPECT_EQ(v, 0x99u);
  EXPECT_EQ(data.GetCfg128Word0(4, &s), 1);
  EXPECT_EQ(s, 5) << "group C follows A and B";
  EXPECT_EQ(data.GetCfg128Word56(1, &s), 1);
  EXPECT_EQ(s, -5) << "signed fields widen with their sign";
  EXPECT_EQ(data.TestCfg128Dword108(0, 0x80), 1);
  EXPECT_EQ(data.GetPaper56Word4(0, &s), 1);
  EXPECT_EQ(s, -1);
  // The field holds -1, or 0xFFFF in 16 bits. Bit 0x10000 is set only once it has been widened
  // with its sign to 0xFFFFFFFF.
  EXPECT_EQ(data.TestPaper56Word4(0, 0x10000), 1) << "a signed flag field widens before the mask";
  EXPECT_EQ(data.GetMode320Word106(0, &s), 1);
  EXPECT_EQ(s, -3);
  EXPECT_EQ(data.TestMode320Word84(0, 0x10000), 1);
  EXPECT_EQ(data.GetMode320Word194(1, &s), 1);
  EXPECT_EQ(s, 7);
  EXPECT_EQ(data.GetLevel8Byte4(0, &v), 1);
  EXPECT_EQ(v, 2u);
  std::uint8_t block[16];
  EXPECT_EQ(data.GetTable72Ptr(0, block), 1);
  EXPECT_EQ(block[7], 0xA8);
  EXPECT_EQ(data.GetLfp16Dword4(0, &v), 1);
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(data.GetRecord16Word6(0, &v), 1);
  EXPECT_EQ(v, 10u);
  EXPECT_TRUE(data.messages.empty());
}

// Model files left alone for a while are loaded from the copies kept of
// them; ones rewritten since, to the same size, or removed are loaded as
// they are now.
TEST_F(CfgDatTest, LoadsFollowTheModelFilesAsTheyAreNow) {
  Install(kModel);
  // Every call uses a new object, so the value has to come through a load and cannot be left over
  // from an earlier object.
  auto model_short = [&](std::int32_t* value) {
    Recording data;
    Bind(&data);
    *value = 0;
    return data.EnsureLoaded() == 1 && data.GetModelShort64(value) == 1;
  };
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(package_.folder))
    if (e.path().extension() == ".dat") files.push_back(e.path());
  ASSERT_FALSE(files.empty());
  // Model word 64 of every model file set to the value: the same sizes.
  auto rewrite = [&](int value) {
    // All model files are changed, the base and the suffixed ones, so the result does not depend
    // on which file the ink set picks.
    for (const auto& file : files) {
      std::string bytes = zel::test::ReadFile(file);
      const std::size_t dat = static_cast<std::uint8_t>(bytes[8]) | static_cast<std::uint8_t>(bytes[9]) << 8;
      // The value is stored as two bytes, low byte first: -7 becomes F9 FF.
      bytes[dat + 64] = static_cast<char>(value & 0xFF);
      bytes[dat + 65] = static_cast<char>((value >> 8) & 0xFF);
      zel::test::WriteFile(file, bytes);
    }
  };
  std::int32_t s = 0;
  int before = -2;
  const zel::test::ShortSettle settle;
  for (const int value : {-7, 3}) {
    // The wait makes the files count as left alone. The two loads that follow must both give the
    // value from before the rewrite, whether they read the file or a kept copy.
    std::this_thread::sleep_for(settle.Past());
    for (int load = 0; load < 2; ++load) {
      ASSERT_TRUE(model_short(&s));
      EXPECT_EQ(s, before);
    }
    rewrite(value);
    // There is no wait between the rewrite and this load, and the size is unchanged, so a loader
    // that compared sizes alone would still return the old value.
    ASSERT_TRUE(model_short(&s));
    EXPECT_EQ(s, value);
    before = value;
  }
  std::this_thread::sleep_for(settle.Past());
  ASSERT_TRUE(model_short(&s));
  // The load just before has succeeded with settled files, so a copy may exist; removing the files
  // must still make the next load fail.
  for (const auto& file : files) fs::remove(file);
  EXPECT_FALSE(model_short(&s));
}

TEST_F(CfgDatTest, QueryBoundsAndLengths) {
  // Three spare records follow the five of groups A, B and C. Indexes 5 to 7 are therefore
  // reachable through GetPrintSettingPointer but not through the indexed reads.
  Install(With("count_d = 3"));
  CCfgDat data;
  Bind(&data);
  std::int32_t s = 77;
  std::uint32_t v = 0;
  // Nothing has been loaded explicitly here; this first query brings the data in.
  EXPECT_EQ(data.GetPaperKindWord16(2, &s), 1) << "C5 - 1";
  s = 77;
  EXPECT_EQ(data.GetPaperKindWord16(3, &s), 0) << "C5";
  EXPECT_EQ(s, 77) << "a failed read leaves the destination";
  EXPECT_EQ(data.GetCfg128Word0(5, &s), 0) << "the spare records are not reachable by index";
  EXPECT_EQ(data.GetCfg128Word0(0, nullptr), 0);
  // The pointer reaches the spare records but nothing beyond, nor below 0.
  EXPECT_NE(data.GetPrintSettingPointer(7), nullptr);
  EXPECT_EQ(data.GetPrintSettingPointer(8), nullptr);
  EXPECT_EQ(data.GetPrintSettingPointer(-1), nullptr);
  EXPECT_EQ(data.GetPrintSettingPointer(0x7FFF), nullptr);
  EXPECT_EQ(data.GetPrintSettingPointer(7)[0], 0);
  EXPECT_EQ(data.GetSumABCD(&v), 1);
  EXPECT_EQ(v, 8u);

  std::uint8_t paper[57] = {};
  // The length must be exactly the record's 56 bytes. The buffer has 57, so even a wrongly
  // accepted longer copy would stay inside it.
  for (const std::uint32_t length : {55u, 57u}) EXPECT_EQ(data.CopyPaper56Block0(0, paper, length), 0) << length;
  EXPECT_EQ(data.CopyPaper56Block0(0, paper, 56), 1);
  EXPECT_EQ(paper[2], 10);
  std::uint8_t record[128];
  ASSERT_EQ(data.CopyCfg128Block0(1, record, 128), 1);
  EXPECT_EQ(data.EqualsCfg128Block0(1, record, 128), 1);
  EXPECT_EQ(data.EqualsCfg128Block0(0, record, 128), 0);
  // Length 127 is refused although those bytes are equal: the comparison wants the whole record,
  // not a matching prefix.
  EXPECT_EQ(data.EqualsCfg128Block0(1, record, 127), 0);

  // Writes live in memory only.
  const std::uint32_t pair[2] = {0x11, 0x22};
  EXPECT_EQ(data.SetPaper56Block8(1, pair, 8), 1);
  EXPECT_EQ(data.SetPaper56Block8(1, pair, 4), 0);
  std::uint8_t back[8];
  EXPECT_EQ(data.CopyPaper56Block8(1, back, 8), 1);
  EXPECT_EQ(std::memcmp(back, pair, 8), 0);
}

TEST_F(CfgDatTest, ModeQueriesByColourModeAndSource) {
  Install(kModel);
  CCfgDat data;
  Bind(&data);
  ASSERT_EQ(data.EnsureLoaded(), 1);
  EXPECT_EQ(data.GetModeSubRecord(0, 3), nullptr);
  // Both pointers lie in the same mode record, sub-record 0 at byte 144 and sub-record 1 at byte
  // 56, so the difference is -88.
  EXPECT_EQ(data.GetModeSubRecord(0, 1) - data.GetModeSubRecord(0, 0), 56 - 144);
  std::uint32_t modes = 0;
  ASSERT_EQ(data.GetModeCount(&modes), 1);
  EXPECT_NE(data.GetModeSubRecord(static_cast<std::uint16_t>(modes - 1), 2), nullptr);
  EXPECT_EQ(data.GetModeSubRecord(static_cast<std::uint16_t>(modes), 1), nullptr) << "no record past the table";
  struct Case {
    int source;
    int result;
    std::uint32_t value;
  } const cases[] = {{1, 1, 11}, {4, 1, 44}, {2, 1, 22}, {10, 1, 100}, {11, 1, 110}, {3, 0, 0}};
  // The sources do not follow the order of the fields: 1 reads word 120, 4 reads 122, 2 reads 124,
  // 10 reads 126 and 11 reads 128. Source 3 has no value, and v keeps its 0.
  for (const auto& c : cases) {
    std::uint32_t v = 0;
    EXPECT_EQ(data.GetModeSourceValue(0, &v, 1, c.source), c.result) << c.source;
    EXPECT_EQ(v, c.value) << c.source;
  }
  std::uint32_t v = 0;
  EXPECT_EQ(data.GetModeSourceValue(0, &v, 5, 1), 0);
  // Bits 0x01 (source 1) and 0x04 (source 2).
  EXPECT_EQ(data.IsModeSourceAllowed(0, 1, 1), 1);
  // Source 4 has a value, 44, but no bit in word 134, so having a value and being allowed are
  // separate questions.
  EXPECT_EQ(data.IsModeSourceAllowed(0, 1, 4), 0);
  EXPECT_EQ(data.IsModeSourceAllowed(0, 1, 2), 1);
  EXPECT_EQ(data.IsModeSourceAllowed(0, 1, 3), 0);
  // The model has modes 0 to 2, so index 3 lies past the table and is refused.
  EXPECT_EQ(data.IsModeSourceAllowed(3, 1, 1), 0);
}

TEST_F(CfgDatTest, LoaderEdgeCases) {
  struct Case {
    const char* name;
    std::string description;
    int loads;
    const char* message;
  } const cases[] = {
      {"header length 40 reads 32 bytes", With("header_length = 40"), 1, nullptr},
      {"header length 9 takes the cfg part from 0", With("header_length = 9"), 0,
       "Version Error of cfg data. Please install again."},
      {"header length 0", With("header_length = 0"), 0, nullptr},
      {"cfg version 0x811", With("cfg_version = 0x811"), 0, "Version Error of cfg data. Please install again."},
      // The index read reports first, then the load itself.
      {"dat version 0x811", With("dat_version = 0x811"), 0, "Version Error of dat data. Please install again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Install(c.description);
    Recording data;
    Bind(&data);
    EXPECT_EQ(data.EnsureLoaded(), c.loads);
    if (c.message) {
      ASSERT_FALSE(data.messages.empty());
      // The last message is compared because one failed load can report more than once; the cases
      // without a message require that nothing was reported.
      EXPECT_EQ(data.messages.back(), c.message);
    } else {
      EXPECT_TRUE(data.messages.empty());
    }
    // Starting from 5 makes the written 0 visible. Count reads differ here from the record reads,
    // which leave the destination alone when they fail.
    std::uint32_t v = 5;
    EXPECT_EQ(data.GetCountA(&v), c.loads);
    EXPECT_EQ(v, c.loads ? 3u : 0u) << "a count read writes 0 when nothing loads";
    if (std::string(c.name) == "dat version 0x811") {
      EXPECT_EQ(data.messages.front(), "Version Error of dat2 data. Please install again.");
    }
  }
}

TEST_F(CfgDatTest, FileWithoutLfpPartLoads) {
  std::string model = kModel;
  // Cuts from "lfp:" up to "ext:", which removes just the one LFP line and leaves the extension
  // record in place.
  model.erase(model.find("lfp:"), model.find("ext:") - model.find("lfp:"));
  Install(model);
  CCfgDat data;
  Bind(&data);
  EXPECT_EQ(data.EnsureLoaded(), 1);
  std::uint32_t v = 0;
  // An absent part counts as an empty table: the count query succeeds with 0, while reads of a
  // record or of the part's own words fail.
  EXPECT_EQ(data.GetLfpCount(&v), 1);
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(data.GetLfp16Word0(0, &v), 0);
  EXPECT_EQ(data.GetLfpWord0(&v), 0);
}

TEST_F(CfgDatTest, InkSetPicksTheFile) {
  Install(kModel);
  {
    // No stored ink record: the default entry (1) and its file "0AFF".
    CCfgDat data;
    Bind(&data);
    char16_t suffix[64];
    // Entry 1 is 0A 01 FF 00 and the mask at dat 124 is 5, bits 0 and 2, so key bytes 0A and FF
    // form the suffix.
    data.BuildFileSuffix(1, suffix);
    EXPECT_EQ(std::u16string(suffix), u"0AFF");
    std::uint32_t v = 0;
    EXPECT_EQ(data.GetModelWord62(&v), 1);
    EXPECT_EQ(v, 0x0Au);
  }
  {
    // A stored key matching no entry selects entry 0 ("0103").
    std::uint8_t ink[32] = {1, 0, 0, 0, 4, 0, 0, 0, 9, 9, 9, 9};
    CCfgDat data;
    Bind(&data);
    // Stored before the first query, because that query loads the data and picks the file by this
    // record. The key 9, 9, 9, 9 starts at byte 8.
    ASSERT_EQ(data.Reg().WriteStoredValue(108, ink, 32, 0), 0u);
    std::uint32_t v = 0;
    EXPECT_EQ(data.GetModelWord62(&v), 1);
    EXPECT_EQ(v, 0x01u);
  }
}

TEST_F(CfgDatTest, SuffixPositionsStopAtTheKeyEnd) {
  // An ink count of 255 with every mask bit set still names 16 key bytes.
  Install(With("dat 36 u32 = 0xFF000000\ndat 36 u16 = 0x8000\ndat 124 u32 = 0xFFFFFFFF"));
  CCfgDat data;
  Bind(&data);
  char16_t suffix[64];
  data.BuildFileSuffix(1, suffix);
  EXPECT_EQ(std::u16string(suffix), u"0A01FF00000000000000000000000000");
}

TEST_F(CfgDatTest, SecondLoadKeepsIndexAndUnfilteredKinds) {
  Install(kModel, "[ZELMediaConvertInfo]\n1=2\n2=7\n3=5\n");
  Recording data;
  data.kinds = {2, 5};
  Bind(&data);
  ASSERT_EQ(data.LoadModelData(), 1);
  std::uint32_t v = 0;
  EXPECT_EQ(data.GetPaperKindCount(&v), 1);
  EXPECT_EQ(v, 2u);
  // A different index on disk is not read again.
  zel::test::WriteFile(package_.folder / "QM8200.dat", std::string(bytes_.begin(), bytes_.end()));
  ASSERT_EQ(data.LoadModelData(), 1);
  EXPECT_EQ(data.IndexCount(), 2u);
  // The unfiltered list must still have three kinds. Had the second load taken it from the table
  // already narrowed to two, this would read 2.
  EXPECT_EQ(data.GetRawPaperKindCount(&v), 1);
  EXPECT_EQ(v, 3u);
}

TEST_F(CfgDatTest, InstalledPaperFilterIsStoredAndReadBack) {
  // Paper kinds 1, 2, 3 convert to 2, 7, 5; the printer has 2 and 5 loaded.
  Install(kModel, "[ZELMediaConvertInfo]\n1=2\n2=7\n3=5\n");
  {
    Recording data;
    data.kinds = {2, 5};
    Bind(&data);
    ASSERT_EQ(data.EnsureLoaded(), 1);
    EXPECT_EQ(data.binds, 1);
    std::uint32_t v = 0;
    std::int32_t s = 0;
    EXPECT_EQ(data.GetPaperKindCount(&v), 1);
    EXPECT_EQ(v, 2u);
    // Kinds 1 and 3 convert to 2 and 5, which are loaded; kind 2 converts to 7 and is dropped.
    // Index 1 is thus kind 3 here, but still kind 2 in the raw table below.
    EXPECT_EQ(data.GetPaperKindDword0(1, &v), 1);
    EXPECT_EQ(v, 3u);
    EXPECT_EQ(data.GetRawPaperKindCount(&v), 1);
    EXPECT_EQ(v, 3u);
    EXPECT_EQ(data.GetRawPaperKindDword0(1, &v), 1);
    EXPECT_EQ(v, 2u);
    EXPECT_EQ(data.GetModeCount(&v), 1);
    EXPECT_EQ(v, 2u);
    EXPECT_EQ(data.GetMode320Word0(1, &s), 1);
    EXPECT_EQ(s, 3);
    // Group A lost its record of kind 2; B and C moved up with it.
    EXPECT_EQ(data.GetCountA(&v), 1);
    EXPECT_EQ(v, 2u);
    EXPECT_EQ(data.GetSumABC(&v), 1);
    EXPECT_EQ(v, 4u);
    // Record 4 in group B also carries 2 at byte 8 and yet stays, so this filter takes records out
    // of group A only.
    const std::int16_t ids[] = {1, 3, 4, 5};
    for (std::uint16_t i = 0; i < 4; ++i) {
      EXPECT_EQ(data.GetCfg128Word0(i, &s), 1);
      EXPECT_EQ(s, ids[i]) << i;
    }
    std::uint32_t count = 0, list[12];
    EXPECT_EQ(data.GetInstalledPapers(&count, list, 12), 1);
    EXPECT_EQ(count, 2u);
    // The list holds the printer's own numbers, 2 and 5, not the model's kinds 1 and 3; unused
    // slots read as -1.
    EXPECT_EQ(list[1], 5u);
    EXPECT_EQ(list[2], 0xFFFFFFFFu);
    EXPECT_EQ(data.GetInstalledPapers(&count, list, 13), 0);
  }
  {
    // A new object reads the stored list without asking the printer.
    Recording data;
    Bind(&data);
    ASSERT_EQ(data.EnsureLoaded(), 1);
    // This object's kinds is empty, so asking the printer would have raised binds and found no
    // papers. The count of 2 can only come from what the first object stored.
    EXPECT_EQ(data.binds, 0);
    std::uint32_t count = 0, list[12];
    EXPECT_EQ(data.GetInstalledPapers(&count, list, 12), 1);
    EXPECT_EQ(count, 2u);
    std::uint32_t size = 4, stored = 0;
    EXPECT_EQ(data.Reg().ReadValue(nullptr, nullptr, 190, &stored, &size, 0), 0u);
    EXPECT_EQ(stored, 2u);
    // Removes the stored count, value 190, so that reading it afterwards gives an error code.
    data.ForgetInstalledPapers();
    EXPECT_NE(data.Reg().ReadValue(nullptr, nullptr, 190, &stored, &size, 0), 0u);
  }
}

TEST_F(CfgDatTest, FilterOffWithoutPrinterAnswerOrWithTooManyKinds) {
  Install(kModel, "[ZELMediaConvertInfo]\n1=2\n2=7\n3=5\n");
  for (const auto& kinds : {std::vector<std::int32_t>{}, std::vector<std::int32_t>{1, 2, 5, 7}}) {
    Recording data;
    data.kinds = kinds;
    Bind(&data);
    ASSERT_EQ(data.EnsureLoaded(), 1);
    std::uint32_t v = 0;
    EXPECT_EQ(data.GetPaperKindCount(&v), 1);
    EXPECT_EQ(v, 3u) << kinds.size();
  }
}

TEST_F(CfgDatTest, FilesThatAreNotWholeDoNotLoad) {
  Install(kModel);
  const std::vector<std::uint8_t> whole = bytes_;
  const std::size_t dat = whole[8] | whole[9] << 8;
  struct Case {
    const char* name;
    std::size_t at;   // byte to change, or the cut length when value < 0
    int value;
  } const cases[] = {
      {"cut inside the tables", whole.size() - 200, -1},
      {"cut inside the dat header", dat + 100, -1},
      {"cut after two bytes", 2, -1},
      {"dat offset past the end", 10, 0x7F},
      {"cfg offset past the end", 14, 0x7F},
      {"paper count too large", dat + 47, 0x7F},
      {"mode count too large", dat + 61, 0x7F},
      {"count A too large", 32 + 3, 0x7F},
      {"index count too large", dat + 45, 0x7F},
      {"LFP record count too large", whole.size() - 24 - 32 + 9, 0x7F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = whole;
    if (c.value < 0) bytes.resize(c.at);
    else bytes[c.at] = static_cast<std::uint8_t>(c.value);
    CCfgDat data;
    // The image is loaded without Init, so no package or printer takes part and the result depends
    // on the bytes alone.
    EXPECT_EQ(data.LoadFromImage(bytes.data(), bytes.size()), 0);
    std::uint32_t v = 9;
    EXPECT_EQ(data.GetCountA(&v), 0);
  }
  CCfgDat data;
  // The unchanged image loads the same way, which shows that the refusals above come from the
  // single change made in each case.
  EXPECT_EQ(data.LoadFromImage(whole.data(), whole.size()), 1);
}

TEST(ModelDataBuilder, RefusesUnreadableLines) {
  zel::drv::ModelDataFile file;
  std::string error;
  for (const char* bad : {"paper: 60:u8=1", "nosuch: 0:u8=1", "dat 0 u64 = 1", "index = 0G", "count_d = x", "junk"}) {
    EXPECT_FALSE(zel::drv::BuildModelData(std::string("# ok\n") + bad, &file, &error)) << bad;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
  }
}

}  // namespace

namespace {

TEST_F(CfgDatTest, OneIndexEntryNeverPassesASuffix) {
  // The suffixed key names a file that does not exist: only the base loads.
  Install("dat 36 u32 = 2\ndat 124 u32 = 3\nindex = 0A 0B\nkind: 0:u32=1\n", "CfgFileI0A0B=Missing.dat\n");
  CCfgDat data;
  Bind(&data);
  EXPECT_EQ(data.EnsureLoaded(), 1);
}

TEST(CfgDatInk, InkCountAndSummary) {
  struct Case {
    const char* ink_word;
    std::uint32_t count;
    std::uint16_t kind;
    int result;
  } const cases[] = {{"6", 6, 1, 0}, {"0x08008000", 8, 1, 0}, {"0x4006", 6, 2, -1}, {"0x0800C003", 8, 2, -1}};
  // Without bit 0x8000 the count comes from the low bits, so 0x4006 gives 6; with it the top byte
  // counts, so 0x0800C003 gives 8 and not 3. Bit 0x4000 makes the word at byte 8 a 2 and the
  // result -1.
  for (const auto& c : cases) {
    zel::drv::ModelDataFile file;
    std::string error;
    ASSERT_TRUE(zel::drv::BuildModelData(std::string("dat 36 u32 = ") + c.ink_word + "\n", &file, &error));
    CCfgDat data;
    ASSERT_EQ(data.LoadFromImage(file.bytes.data(), file.bytes.size()), 1);
    EXPECT_EQ(data.GetInkCount(), c.count) << c.ink_word;
    std::uint8_t summary[16];
    std::memset(summary, 0xAB, sizeof summary);
    // A result of -1 does not mean an empty summary: the count and the word at byte 8 are filled
    // in either way, as the checks below require.
    EXPECT_EQ(data.GetInkSummary(summary), c.result) << c.ink_word;
    std::uint32_t count;
    std::uint16_t kind;
    std::memcpy(&count, summary, 4);
    std::memcpy(&kind, summary + 8, 2);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(summary[10], 0xAB) << "two bytes left as they were";
  }
}

}  // namespace

namespace {

// The first query of a fresh object loads the data before it answers.
TEST_F(CfgDatTest, FirstCountQueryAnswersTheLoadedCount) {
  Install(With("count_d = 3"));
  using Query = int (CCfgDat::*)(std::uint32_t*);
  const struct {
    Query query;
    std::uint32_t want;
  } cases[] = {{&CCfgDat::GetCountA, 3},  {&CCfgDat::GetCountD, 3},    {&CCfgDat::GetSumABCD, 8},
               {&CCfgDat::GetPaperCount, 2}, {&CCfgDat::GetModeCount, 3}, {&CCfgDat::GetLfpCount, 1}};
  for (const auto& c : cases) {
    // A new object for each case makes every query the first one. A count picked up before the
    // load ran would not match the expected number.
    CCfgDat data;
    Bind(&data);
    std::uint32_t v = 99;
    EXPECT_EQ((data.*c.query)(&v), 1);
    EXPECT_EQ(v, c.want);
  }
}

}  // namespace

namespace {

// The model flag, the printer kind and the model number of the dat header,
// from a builder-made file and from the shipped QM-8200 description.
TEST_F(CfgDatTest, HeaderNamesPrinterKindAndModelNumber) {
  struct Case {
    std::string description;
    std::uint32_t flag, kind, number;
    int known;  // a kind the settings API binds to
  };
  // The 7 at byte 130 and the 9 at word 134 sit right after the kind and the model number. Reading
  // either field too wide would give 0x0701 or 0x00092008 instead of 1 and 8200.
  const Case cases[] = {
      {kModel, 0, 0, 0, 0},
      {With("dat 128 u8 = 1\ndat 129 u8 = 2\ndat 132 u16 = 0xFFFF"), 1, 2, 0xFFFF, 1},
      {With("dat 129 u8 = 1\ndat 130 u8 = 7\ndat 132 u16 = 8200\ndat 134 u16 = 9"), 0, 1, 8200, 1},
      {With("dat 129 u8 = 3\ndat 132 u16 = 8200"), 0, 3, 8200, 0},
      {zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model"), 0, 1, 8200, 1},
  };
  for (const auto& c : cases) {
    Install(c.description);
    Recording data;
    Bind(&data);
    std::uint32_t flag = 99, kind = 99, number = 99;
    EXPECT_EQ(data.GetModelFlag(&flag), 1);
    EXPECT_EQ(data.GetPrinterKind(&kind), 1);
    EXPECT_EQ(data.GetModelNumber(&number), 1);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(number, c.number);
    // Kinds 1 and 2 are known, while 0 and 3 are not; reading the kind itself succeeds for all of
    // them.
    EXPECT_EQ(data.HasKnownPrinterKind(), c.known) << c.kind;
    EXPECT_EQ(data.GetModelFlag(nullptr), 0);
  }
  // Without model data nothing is read.
  Recording none;
  std::uint32_t kind = 99;
  // This object was neither bound nor loaded. The read fails and leaves 99 in place, where a count
  // query would have written 0.
  EXPECT_EQ(none.GetPrinterKind(&kind), 0);
  EXPECT_EQ(kind, 99u);
  EXPECT_EQ(none.HasKnownPrinterKind(), 0);
}

}  // namespace
