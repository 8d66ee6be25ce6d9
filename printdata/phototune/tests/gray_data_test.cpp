// The gray data file: writing, reading, paper kind, and files that are
// missing, foreign or too short.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "printdata/phototune/phototune.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using zel::test::ReadFile;
using zel::test::WriteFile;

namespace {

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

// The three parameter blocks in one aggregate. kSetting is brace-initialised, so it depends on
// this member order.
struct Values {
  std::array<std::int32_t, 3> balance;
  std::int32_t density;
  std::array<std::int32_t, 18> gradation;
};

// Lies far outside what a stored byte can give (-128 to 255), so a field that still holds it was
// not written by a read.
constexpr std::int32_t kUnset = 0x5A5A5A5A;

Values Sentinels() {
  Values v;
  v.balance.fill(kUnset);
  v.density = kUnset;
  v.gradation.fill(kUnset);
  return v;
}

std::int32_t Read(const std::u16string& path, Values* v) {
  return ZELPTN_GetParameter(v->balance.data(), &v->density, v->gradation.data(), path.c_str());
}

// Writes v into an existing file through a corrector made from it.
std::int32_t Update(const Values& v, char kind, const std::u16string& path) {
  // Init leaves the handle null when it refuses a setting, so there is nothing to destroy on that
  // path. The -1 is none of the ZELPTN codes and so can't be mistaken for an answer of the update
  // itself.
  ZELPTN_HANDLE h = nullptr;
  if (ZELPTN_Init(v.balance.data(), &v.density, v.gradation.data(), &h) != 0) return -1;
  const std::int32_t rc = ZELPTN_ColorBaseUpdate(h, kind, path.c_str());
  ZELPTN_Exit(h);
  return rc;
}

// True only if all 22 values are untouched; one overwritten value is enough to fail.
bool IsSentinel(const Values& v) {
  for (auto b : v.balance)
    if (b != kUnset) return false;
  for (auto g : v.gradation)
    if (g != kUnset) return false;
  return v.density == kUnset;
}

// k = 0 covers the input levels and k = 1 the output levels. With the same 64, 128, 191 on both
// sides the curve is the identity; the last value checked is at 2 * 6 + 1 * 3 + 2 = 17.
void ExpectDefaults(const Values& v) {
  EXPECT_EQ(v.balance, (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(v.density, 0);
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(v.gradation[c * 6 + k * 3 + 0], 64);
      EXPECT_EQ(v.gradation[c * 6 + k * 3 + 1], 128);
      EXPECT_EQ(v.gradation[c * 6 + k * 3 + 2], 191);
    }
}

// Every value fits its stored byte (balance and density signed, gradation 0 to 255), so a round
// trip must lose nothing. The limits 127, 0 and 255 are included, and the components differ so
// that a swap would show.
const Values kSetting = {{-5, 3, 127},
                         -20,
                         {60, 120, 200, 40, 100, 250,   //
                          64, 128, 191, 70, 130, 180,   //
                          10, 128, 240, 0, 140, 255}};

TEST(PhotoTuneGrayData, WriteThenReadGivesTheSameValuesAndKeepsTheRest) {
  zel::test::TempRoot root;
  const fs::path file = root.path() / "ColorInfo.dat";
  // The update refuses a file shorter than 26 bytes, so the room has to exist first. The four
  // bytes behind it show that the rest of the file stays.
  WriteFile(file, std::string(26, '\0') + "TAIL");
  ASSERT_EQ(Update(kSetting, 'L', U(file)), 0);

  const std::string bytes = ReadFile(file);
  // Layout: mark, paper kind, two zero bytes, three balance bytes (-5 is 0xFB), density (-20 is
  // 0xEC), then the nine input levels of all components and after them the nine output levels. In
  // memory, by contrast, each component's inputs and outputs stand together.
  const unsigned char expected[26] = {'G', 'L', 0,  0,   0xFB, 3,   127, 0xEC, 60,
                                      120, 200, 64, 128, 191,  10,  128, 240,  40,
                                      100, 250, 70, 130, 180,  0,   140, 255};
  ASSERT_EQ(bytes.size(), 30u);
  // The length is passed explicitly because the block contains zero bytes, which would end a C
  // string early.
  EXPECT_EQ(bytes.substr(0, 26), std::string(reinterpret_cast<const char*>(expected), 26));
  EXPECT_EQ(bytes.substr(26), "TAIL");

  Values back = Sentinels();
  ASSERT_EQ(Read(U(file), &back), 0);
  EXPECT_EQ(back.balance, kSetting.balance);
  EXPECT_EQ(back.density, kSetting.density);
  EXPECT_EQ(back.gradation, kSetting.gradation);

  std::int32_t kind = 0;
  ASSERT_EQ(ZELPTN_GetPaperKind(&kind, U(file).c_str()), 0);
  EXPECT_EQ(kind, 'L');
  // 'G' as the kind equals the mark byte and must still come back as the kind. 0xF0 has the top
  // bit set and must read as -16; the cast to int8_t keeps that expectation even where plain char
  // is unsigned.
  for (char k : {'-', 'G', static_cast<char>(0xF0)}) {
    ASSERT_EQ(Update(kSetting, k, U(file)), 0);
    ASSERT_EQ(ZELPTN_GetPaperKind(&kind, U(file).c_str()), 0);
    EXPECT_EQ(kind, static_cast<std::int8_t>(k));
  }
}

TEST(PhotoTuneGrayData, ValuesBeyondAByteAreStoredAsBytes) {
  zel::test::TempRoot root;
  const fs::path file = root.path() / "g.dat";
  WriteFile(file, std::string(26, '\0'));
  Values wide = kSetting;
  // 200 comes back as 200 - 256 = -56 and -200 as -200 + 256 = 56. The file therefore gets the low
  // byte of the value given, not the value clamped to -128..127 that the correction works with.
  wide.balance = {200, -200, 0};  // stored as signed bytes
  // 300 - 256 = 44. Init accepts this level although it lies above the next input level, 120.
  wide.gradation[0] = 300;        // stored as an unsigned byte
  ASSERT_EQ(Update(wide, 'G', U(file)), 0);
  Values back = Sentinels();
  ASSERT_EQ(Read(U(file), &back), 0);
  EXPECT_EQ(back.balance, (std::array<std::int32_t, 3>{-56, 56, 0}));
  EXPECT_EQ(back.gradation[0], 44);
}

TEST(PhotoTuneGrayData, UnsetCorrectionsAreWrittenAsNoChange) {
  zel::test::TempRoot root;
  const fs::path file = root.path() / "g.dat";
  // The filler reads as 120, which is none of the expected values, so a byte the update failed to
  // write would show.
  WriteFile(file, std::string(26, 'x'));
  const std::int32_t balance[3] = {1, 2, 3};
  ZELPTN_HANDLE h = nullptr;
  ASSERT_EQ(ZELPTN_Init(balance, nullptr, nullptr, &h), 0);
  ASSERT_EQ(ZELPTN_ColorBaseUpdate(h, 'G', U(file).c_str()), 0);
  ZELPTN_Exit(h);
  Values back = Sentinels();
  ASSERT_EQ(Read(U(file), &back), 0);
  EXPECT_EQ(back.balance, (std::array<std::int32_t, 3>{1, 2, 3}));
  // The balance was given and has been checked; clearing it lets ExpectDefaults check the density
  // and gradation that were not given.
  back.balance = {0, 0, 0};
  ExpectDefaults(back);
}

TEST(PhotoTuneGrayData, FileWithoutMarkGivesDefaultsAndNotFound) {
  zel::test::TempRoot root;
  // The mark is tested before the length: the empty file counts as one without gray data, not as
  // too short. The last entry shows that a lower-case g is no mark.
  const std::string contents[] = {std::string(26, '\0'), "X" + std::string(25, '\x7F'), "",
                                  "g" + std::string(30, '\x01')};
  for (const auto& content : contents) {
    const fs::path file = root.path() / "g.dat";
    WriteFile(file, content);
    Values v = Sentinels();
    EXPECT_EQ(Read(U(file), &v), ZELPTN_ERROR_PARAMETER_NOTFOUND);
    ExpectDefaults(v);
  }
}

TEST(PhotoTuneGrayData, MissingFile) {
  zel::test::TempRoot root;
  const fs::path file = root.path() / "none.dat";
  Values v = Sentinels();
  EXPECT_EQ(Read(U(file), &v), ZELPTN_ERROR_PARAMETER_NOTFOUND);
  // Unlike a file without the mark, a missing one leaves the outputs alone. A null path is treated
  // the same way.
  EXPECT_TRUE(IsSentinel(v));
  EXPECT_EQ(ZELPTN_GetParameter(v.balance.data(), &v.density, v.gradation.data(), nullptr),
            ZELPTN_ERROR_PARAMETER_NOTFOUND);
  EXPECT_TRUE(IsSentinel(v));

  std::int32_t kind = kUnset;
  EXPECT_EQ(ZELPTN_GetPaperKind(&kind, U(file).c_str()), ZELPTN_ERROR_READ);
  EXPECT_EQ(ZELPTN_GetPaperKind(&kind, nullptr), ZELPTN_ERROR_READ);
  EXPECT_EQ(kind, kUnset);

  EXPECT_EQ(Update(kSetting, 'G', U(file)), ZELPTN_ERROR_UPDATE);
  // The update only overwrites and must not create the file.
  EXPECT_FALSE(fs::exists(file));
}

TEST(PhotoTuneGrayData, ShortFilesAreRefusedAndLeftAlone) {
  zel::test::TempRoot root;
  const fs::path file = root.path() / "short.dat";

  // 25 bytes, one too few: the mark is accepted and the length then fails.
  WriteFile(file, "G" + std::string(24, '\x05'));
  Values v = Sentinels();
  EXPECT_EQ(Read(U(file), &v), ZELPTN_ERROR_READ);
  EXPECT_TRUE(IsSentinel(v));
  EXPECT_EQ(Update(kSetting, 'G', U(file)), ZELPTN_ERROR_UPDATE);
  // The refusal comes before any byte is changed.
  EXPECT_EQ(ReadFile(file), "G" + std::string(24, '\x05'));

  std::int32_t kind = kUnset;
  WriteFile(file, "G");
  EXPECT_EQ(ZELPTN_GetPaperKind(&kind, U(file).c_str()), ZELPTN_ERROR_READ);
  EXPECT_EQ(kind, kUnset);
  // Two bytes are enough for the paper kind, although the full block needs 26.
  WriteFile(file, "GL");
  EXPECT_EQ(ZELPTN_GetPaperKind(&kind, U(file).c_str()), 0);
  EXPECT_EQ(kind, 'L');
}

TEST(PhotoTuneGrayData, FolderInPlaceOfTheFileIsAFailure) {
  zel::test::TempRoot root;
  const fs::path dir = root.path() / "folder";
  fs::create_directories(dir);
  Values v = Sentinels();
  // On Linux a folder can be opened for reading and only the read fails, hence the read error and
  // not "not found".
  EXPECT_EQ(Read(U(dir), &v), ZELPTN_ERROR_READ);
  EXPECT_TRUE(IsSentinel(v));
  std::int32_t kind = kUnset;
  EXPECT_EQ(ZELPTN_GetPaperKind(&kind, U(dir).c_str()), ZELPTN_ERROR_READ);
  EXPECT_EQ(Update(kSetting, 'G', U(dir)), ZELPTN_ERROR_UPDATE);
}

TEST(PhotoTuneGrayData, UpdateWithoutHandleOrPathWritesNothing) {
  zel::test::TempRoot root;
  const fs::path file = root.path() / "g.dat";
  WriteFile(file, std::string(26, '\0'));
  EXPECT_EQ(ZELPTN_ColorBaseUpdate(nullptr, 'G', U(file).c_str()), 0);
  ZELPTN_HANDLE h = nullptr;
  const std::int32_t d = 1;
  // A density alone is enough to build a corrector, so here the null path is the only thing
  // lacking.
  ASSERT_EQ(ZELPTN_Init(nullptr, &d, nullptr, &h), 0);
  EXPECT_EQ(ZELPTN_ColorBaseUpdate(h, 'G', nullptr), 0);
  ZELPTN_Exit(h);
  EXPECT_EQ(ReadFile(file), std::string(26, '\0'));
}

TEST(PhotoTuneGrayData, BackslashPathsAreAccepted) {
  zel::test::TempRoot root;
  const fs::path file = root.path() / "sub" / "g.dat";
  WriteFile(file, std::string(26, '\0'));
  // On Linux a backslash is an ordinary character in a file name, so unless the library converts
  // the separators this path names no existing file.
  std::string text = file.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  ASSERT_EQ(Update(kSetting, 'G', zel::ToUtf16(text)), 0);
  Values v = Sentinels();
  EXPECT_EQ(Read(zel::ToUtf16(text), &v), 0);
  EXPECT_EQ(v.density, kSetting.density);
}

TEST(PhotoTuneGrayData, ParametersReadFromAFileDriveTheCorrection) {
  // The print server's path: read, build, correct a page, end.
  zel::test::TempRoot root;
  const fs::path file = root.path() / "g.dat";
  WriteFile(file, std::string(26, '\0'));
  Values setting = kSetting;
  setting.balance = {10, 0, 0};
  setting.density = 0;
  // Input and output levels are equal, so the gradation changes nothing and only the balance acts.
  const std::int32_t identity[6] = {64, 128, 191, 64, 128, 191};
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 6; ++k) setting.gradation[c * 6 + k] = identity[k];
  ASSERT_EQ(Update(setting, 'G', U(file)), 0);

  Values v = Sentinels();
  ASSERT_EQ(Read(U(file), &v), 0);
  ZELPTN_HANDLE h = nullptr;
  ASSERT_EQ(ZELPTN_Init(v.balance.data(), &v.density, v.gradation.data(), &h), 0);
  std::uint8_t page[3 * 3] = {250, 250, 250, 0, 0, 0, 100, 100, 100};
  std::uint8_t out[3 * 3] = {};
  EXPECT_EQ(ZELPTN_DoEnhance(h, 3, page, out), 0);
  EXPECT_EQ(ZELPTN_Exit(h), 0);
  // Only the first component is shifted: 250 + 10 is limited to 255, 0 becomes 10 and 100 becomes
  // 110.
  const std::uint8_t expected[9] = {255, 250, 250, 10, 0, 0, 110, 100, 100};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

}  // namespace
