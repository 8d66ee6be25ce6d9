// Parameter data file: files written by ypfwrite at build time, read and
// selected for a job; damaged copies of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "spoolrenderer/imagecorrection/ec_api.h"
#include "spoolrenderer/imagecorrection/ec_param_data.h"
#include "testsupport/build_folder.h"

namespace {

// The fixtures are made during the build, so they are looked up in the build folder and not in the
// source tree.
std::string Fixture(const char* name) { return (zel::test::BuildDir() / EC_YPF_DIR).string() + "/" + name; }

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test its own temporary folder for damaged copies. The record and the options stay the
// same objects across several loads in one test, so an option set for one load also applies to the
// next.
class ParamFile : public ::testing::Test {
 protected:
  // Job: S1 5, S3 7, S4 2 (Adobe RGB), S5 0, S6 0, S7 0.
  int Load(const std::string& path) {
    ECDataOptions o{};
    o.kind = 1;
    o.match1 = 5;
    o.match2 = 7;
    // Borrowed from the caller's string, which outlives the load.
    o.path = path.c_str();
    o.selector = 2;
    return ECParamFile_Load(&o, &options_, &rec_);
  }
  // For known tags only: an unknown one has number -1, which would index in front of the array.
  bool Has(uint16_t tag) const { return rec_.present[ECParamTag_Number(tag)] == 1; }
  const int32_t* Values(uint16_t tag) const { return rec_.values[ECParamTag_Number(tag)]; }
  // A damaged copy of a fixture.
  std::string Patched(const char* name, size_t at, std::vector<uint8_t> bytes, size_t truncate = 0) {
    // The bytes are replaced first and the copy is cut afterwards; a truncate of 0 keeps the full
    // length. The patch must lie inside the fixture, because the offset is not checked.
    std::vector<uint8_t> data = ReadBytes(Fixture(name));
    for (size_t i = 0; i < bytes.size(); ++i) data[at + i] = bytes[i];
    if (truncate) data.resize(truncate);
    const std::string path = (dir_ / ("patched_" + std::to_string(++patches_) + ".dat")).string();
    // The stream is a temporary, so the file is written out and closed before its path is
    // returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                               static_cast<std::streamsize>(data.size()));
    return path;
  }
  void SetUp() override {
    // The test's name is part of the folder name, so tests running side by side do not remove each
    // other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("ec_param_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  ECOptions options_{};
  ECParamData rec_{};
  std::filesystem::path dir_;
  int patches_ = 0;
};

TEST_F(ParamFile, TagTableNumbersAndSizes) {
  struct Case {
    uint16_t tag;
    int32_t number;
    int32_t payload;
  } cases[] = {{0x1201, 0, 2},  {0x1247, 70, 18}, {0x1250, 71, 2},  {0x1260, 73, 3},  {0x1261, 74, 9},
               {0x1301, 81, 8}, {0x130F, 95, 0},  {0x1311, 97, 6},  {0x2201, 98, 16}, {0x2209, 106, 2}};
  for (const Case& c : cases) {
    // Numbers run on without gaps while the tags jump: 0x1247 is 70 and 0x1250 is 71.
    EXPECT_EQ(ECParamTag_Number(c.tag), c.number) << std::hex << c.tag;
    EXPECT_EQ(ECParamTag_PayloadSize(ECParamTag_ByNumber(c.number)), c.payload) << std::hex << c.tag;
    EXPECT_EQ(ECParamTag_ByNumber(c.number)->tag, c.tag);
  }
  // Values next to the known ranges, just before, between and after them.
  for (uint16_t unknown : {0x1200, 0x1248, 0x1252, 0x1268, 0x1312, 0x2200, 0x220A}) {
    EXPECT_EQ(ECParamTag_Number(unknown), -1) << std::hex << unknown;
  }
  // The digits are read as decimal in spite of the leading zero.
  EXPECT_EQ(ECParamFile_Version("0120"), 120);
  EXPECT_EQ(ECParamFile_Version("0121"), 121);
}

// In the flat body the order in the file decides between matching entries. The tagged body below
// goes by how specific an entry's selectors are.
TEST_F(ParamFile, FlatBodyLaterEntryWinsAndInvalidSelectorsIgnored) {
  ASSERT_EQ(Load(Fixture("flat0120.dat")), 0);
  EXPECT_EQ(rec_.valid, 1);
  EXPECT_EQ(Values(0x1201)[0], 200);
  EXPECT_EQ(Values(0x1205)[0], 20);  // both apply, the later wins
  EXPECT_FALSE(Has(0x1202));         // sel5 2
  EXPECT_FALSE(Has(0x1206));         // sel2 600
  EXPECT_FALSE(Has(0x1207));         // sel1 of another job
  EXPECT_FALSE(Has(0x120C));         // for S5 1 and S6 4
  EXPECT_EQ(Values(0x1208)[3], 30);
  EXPECT_EQ(Values(0x1214)[3], -4);
  EXPECT_EQ(Values(0x1303)[0], -7);
  EXPECT_EQ(rec_.list_counts[0], 2);
  EXPECT_EQ(rec_.list_counts[2], 1);
  EXPECT_EQ(rec_.lists[0][1][1], 40);
  EXPECT_EQ(rec_.lists[2][0][0], 50);
}

TEST_F(ParamFile, TaggedBodyKeepsTheMoreSpecificEntry) {
  ASSERT_EQ(Load(Fixture("tagged0121.dat")), 0);
  EXPECT_EQ(Values(0x1205)[0], 150);  // wildcard first, specific later
  EXPECT_EQ(Values(0x1206)[0], 60);   // specific first, wildcard later
  EXPECT_EQ(Values(0x1260)[2], 3);
  // The largest signed 32-bit number must arrive uncut.
  EXPECT_EQ(Values(0x2201)[3], 2147483647);
  EXPECT_EQ(Values(0x2206)[0], -18);
  EXPECT_EQ(Values(0x1311)[0], -3);
  EXPECT_FALSE(Has(0x1209));  // sel7 1, the job's scene flags are 0
  EXPECT_FALSE(Has(0x1204));  // 600 is out of range
  ASSERT_EQ(rec_.face_count, 1);
  // -10 and 200 occur in the same record: read as signed bytes 200 would turn into -56, read as
  // unsigned bytes -10 into 246.
  const int32_t face[15] = {-10, 50, -50, 20, 30, 200, 220, 1, 2, 3, 4, 5, 6, 7, 8};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(rec_.faces[0][i], face[i]) << i;
  EXPECT_EQ(rec_.list_counts[1], 0);
  EXPECT_EQ(rec_.lists[2][1][1], 8);
}

TEST_F(ParamFile, CorrectionOptionsAreSelectors) {
  options_.scene_flags = 1;  // S7
  ASSERT_EQ(Load(Fixture("tagged0121.dat")), 0);
  EXPECT_EQ(Values(0x1209)[3], 3);
  // The scene flag set above is still on for this second load.
  options_.custom_scene = 4;  // S6
  options_.color_info = 1;    // S5 1
  ASSERT_EQ(Load(Fixture("flat0120.dat")), 0);
  EXPECT_EQ(Values(0x120C)[0], 44);
  // The entry asks for 2 in S5 and the job now has 1, so it still does not match.
  EXPECT_FALSE(Has(0x1202));
}

TEST_F(ParamFile, BigEndianEqualsLittleEndian) {
  ASSERT_EQ(Load(Fixture("tagged0121.dat")), 0);
  const ECParamData little = rec_;
  ASSERT_EQ(Load(Fixture("tagged0121mm.dat")), 0);
  // Compares the whole record, values of absent entries included, so a load must also reset what
  // the previous one left.
  EXPECT_EQ(std::memcmp(&little, &rec_, sizeof rec_), 0);
  // Makes sure that the two fixtures really differ in their bytes; otherwise the comparison above
  // would prove nothing.
  EXPECT_NE(ReadBytes(Fixture("tagged0121.dat")), ReadBytes(Fixture("tagged0121mm.dat")));
}

TEST_F(ParamFile, VersionClearsWhatItDoesNotDefine) {
  ASSERT_EQ(Load(Fixture("v0100.dat")), 0);
  EXPECT_EQ(Values(0x1201)[0], 90);
  EXPECT_FALSE(Has(0x1218));
  // Not only is the entry marked absent, its value is cleared too.
  EXPECT_EQ(Values(0x1218)[0], 0);
  EXPECT_FALSE(Has(0x1311));
}

TEST_F(ParamFile, NineFaceRecordsAreIgnored) {
  ASSERT_EQ(Load(Fixture("faces9.dat")), 0);
  // Too many records are dropped as a whole, not cut down to the number that fits, and the load
  // still succeeds.
  EXPECT_EQ(rec_.face_count, 0);
  EXPECT_FALSE(Has(0x130F));
  EXPECT_EQ(rec_.valid, 0);
}

TEST_F(ParamFile, NoOptionsOrNegativeJobLeaveTheRecordEmpty) {
  // Fills the record with junk to show that it is emptied even when there is nothing to load.
  std::memset(&rec_, 0xAB, sizeof rec_);
  EXPECT_EQ(ECParamFile_Load(nullptr, &options_, &rec_), 0);
  EXPECT_EQ(rec_.valid, 0);
  const std::string path = Fixture("flat0120.dat");
  ECDataOptions o{1, -1, 7, path.c_str(), 2, 0, 0};
  EXPECT_EQ(ECParamFile_Load(&o, &options_, &rec_), 0);
  EXPECT_EQ(rec_.valid, 0);
  // With a usable job number the file is really wanted, and only then do missing correction
  // options become an error.
  o.match1 = 5;
  EXPECT_EQ(ECParamFile_Load(&o, nullptr, &rec_), EC_PD_SELECTORS);
  EXPECT_EQ(ECParamFile_Load(&o, &options_, nullptr), EC_PD_MISSING);
}

TEST_F(ParamFile, DamagedFiles) {
  // Header offsets: byte order 24, body end 30, entry count 96; the tagged
  // directory block at 98, its entries end at 100, the first entry at 108
  // with its size at 110 and header size at 112.
  struct Case {
    const char* name;
    size_t at;
    std::vector<uint8_t> bytes;
    size_t truncate;
    int code;
  } cases[] = {
      {"other magic", 0, {'X'}, 0, EC_PD_MAGIC},
      {"byte order", 24, {'I', 'M'}, 0, EC_PD_BYTE_ORDER},
      {"header tag", 28, {0x02, 0x11}, 0, EC_PD_FORMAT},
      {"body end below the header", 30, {97, 0, 0, 0}, 0, EC_PD_FORMAT},
      {"body end past the file", 30, {0, 0, 1, 0}, 0, EC_PD_SHORT},
      {"short header", 0, {}, 60, EC_PD_SHORT},
      {"directory tag", 98, {0x01, 0x22}, 0, EC_PD_FORMAT},
      {"entries end past the file", 100, {0, 0, 1, 0}, 0, EC_PD_SHORT},
      {"entry size below its header", 110, {10, 0, 18, 0}, 0, EC_PD_FORMAT},
      {"entry size 0", 110, {0, 0}, 0, EC_PD_FORMAT},
      {"header size below its fields", 112, {6, 0}, 0, EC_PD_FORMAT},
      {"entry past the block", 110, {0xFF, 0x7F}, 0, EC_PD_SHORT},
  };
  // An offset or size that leads past the data gives EC_PD_SHORT, one that contradicts the layout
  // EC_PD_FORMAT. Numbers are patched in little-endian order, so {0, 0, 1, 0} is 65536. Entry size
  // 0 needs its own refusal, because a walk that advances by the size would never move on.
  for (const Case& c : cases) {
    const std::string path = Patched("tagged0121.dat", c.at, c.bytes, c.truncate);
    EXPECT_EQ(Load(path), c.code) << c.name;
  }
  EXPECT_EQ(Load(Fixture("flat_unknown.dat")), EC_PD_FORMAT);
  // A flat entry count beyond the body's bytes.
  EXPECT_EQ(Load(Patched("flat0120.dat", 96, {50, 0})), EC_PD_SHORT);
  // A body end of 98 with entries announced.
  EXPECT_EQ(Load(Patched("flat0120.dat", 30, {98, 0, 0, 0})), EC_PD_FORMAT);
  EXPECT_EQ(Load((dir_ / "missing.dat").string()), EC_PD_CANNOT_OPEN);
}

TEST_F(ParamFile, ReaderCallsRefuseMissingArguments) {
  ECParamReader* reader = nullptr;
  EXPECT_EQ(ECParamFile_Open(nullptr, "x"), EC_PD_MISSING);
  EXPECT_EQ(ECParamFile_Open(&reader, nullptr), EC_PD_MISSING);
  ASSERT_EQ(ECParamFile_Open(&reader, Fixture("flat0120.dat").c_str()), 0);
  ECParamSelectors s{5, 7, 2, 0, 0, 0, 0};
  // The last selector field, given, is still 0, so the set counts as not filled in. The same
  // values pass once it is 1, and the reader remains usable after the refusal.
  EXPECT_EQ(ECParamFile_Select(reader, &s, &rec_), EC_PD_SELECTORS);
  s.given = 1;
  EXPECT_EQ(ECParamFile_Select(reader, &s, &rec_), 0);
  EXPECT_EQ(ECParamFile_Close(reader), 0);
  EXPECT_EQ(ECParamFile_Close(nullptr), EC_PD_MISSING);
}

TEST_F(ParamFile, ContextOpensWithAnyFile) {
  const ECSettings settings{56, 0, 6, 0, 0, 0, {0, 0, 0, 1, 0, 0}};
  // Setting the steps returns the previous ones, which are put back at the end because they are
  // shared by the whole process.
  const ECEngineSteps before = ECApi_SetEngineSteps(nullptr);
  const ECEngineSteps defaults = ECApi_DefaultEngineSteps();
  ECApi_SetEngineSteps(&defaults);
  struct Case {
    // Held as a string because the options below keep only a pointer to its characters.
    std::string path;
    int valid;
  } cases[] = {{(zel::test::BuildDir() / EC_YPF_DIR).string() + "/staged/YPFRES.dat", 0},
               {Fixture("highlow.dat"), 1},
               {Patched("tagged0121.dat", 0, {'X'}), 0},
               {(dir_ / "missing.dat").string(), 0}};
  for (const Case& c : cases) {
    ECDataOptions o{1, 5, 7, c.path.c_str(), 2, 0, 0};
    ECContext* context = nullptr;
    // A damaged or missing parameter file does not stop the context from opening. The record is
    // there in each case, and its valid flag tells whether it holds data.
    ASSERT_EQ(ECApi_OpenContext(0, 1, &settings, &o, &context), 0) << c.path;
    ASSERT_NE(context->param_data, nullptr);
    EXPECT_EQ(static_cast<ECParamData*>(context->param_data)->valid, c.valid) << c.path;
    EXPECT_EQ(ECApi_CloseContext(context), 0);
  }
  ECApi_SetEngineSteps(&before);
}

TEST_F(ParamFile, StagedFileIsAnEmptyTaggedRecord) {
  const std::vector<uint8_t> bytes = ReadBytes((zel::test::BuildDir() / EC_YPF_DIR).string() + "/staged/YPFRES.dat");
  // The 98-byte header plus the 10 bytes of the directory block: the file ends where a first entry
  // would begin.
  ASSERT_EQ(bytes.size(), 108u);
  EXPECT_EQ(std::string(bytes.begin() + 20, bytes.begin() + 26), "0121II");
  ASSERT_EQ(Load((zel::test::BuildDir() / EC_YPF_DIR).string() + "/staged/YPFRES.dat"), 0);
  // Loading succeeds, but a record without entries is not marked valid.
  EXPECT_EQ(rec_.valid, 0);
}

}  // namespace
