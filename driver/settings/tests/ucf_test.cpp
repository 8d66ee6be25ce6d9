// The user custom settings file of a model on a root with a driver
// package: named settings, user papers and profile-name keys, kept in the
// file of the model files folder and read back by new objects.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "driver/settings/tests/driver_package.h"
#include "driver/settings/ucf.h"
#include "driver/tools/model_data_builder.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "testsupport/settle_period.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

// Ten setting slots and four paper slots; two sources with their limits,
// two paper kinds and modes to derive a setting's allowed sources from.
const char kModel[] = R"(
count_d = 10
count_e = 4
A: 0:s16=1 8:u32=1
paper: 0:s16=1 2:s16=10 16:u32=0xF
paper: 0:s16=256 2:s16=11 16:u32=0xF 20:u32=0x55 44:s16=-7
source: 0:s16=1 2:s16=1 32:u32=3000 36:u32=6000 40:u32=1000 44:u32=2000
source: 0:s16=2 2:s16=2 32:u32=2540 36:u32=2540 40:u32=1 44:u32=1
kind: 0:u32=1 4:u32=0xF 8:u32=0x400000 16:s16=1
kind: 0:u32=2 4:u32=0x3 16:s16=2
mode: 0:s16=1 12:u32=1 16:u32=0x3
mode: 0:s16=1 12:u32=2 16:u32=0xC 24:u32=0x80
mode: 0:s16=1 12:u32=2 16:u32=0x6
)";

// Copies the bytes out, since a record field may sit at an offset that is not aligned for T. There
// is no bounds check: offset plus the size of T must lie within b, so tests assert the file size
// first where it matters.
template <typename T>
T At(const std::string& b, std::size_t offset) {
  T v;
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

// A zeroed setting record with just two fields filled: the paper kind at 336 and the quality at
// 334. The defaults match the first kind and the first mode line of kModel.
std::vector<std::uint8_t> Setting(std::uint32_t paper_kind = 1, std::int16_t quality = 1) {
  std::vector<std::uint8_t> r(ucf::kSetting, 0);
  std::memcpy(r.data() + 336, &paper_kind, 4);
  std::memcpy(r.data() + 334, &quality, 2);
  return r;
}

// A zeroed paper record with unit, size and name. At most 63 characters of the name are copied, so
// a longer one is cut, and a shorter one is ended by the zero fill.
std::vector<std::uint8_t> Paper(const std::u16string& name, std::int16_t unit, std::int32_t width,
                                std::int32_t length) {
  std::vector<std::uint8_t> r(ucf::kPaper, 0);
  std::memcpy(r.data() + 4, &unit, 2);
  std::memcpy(r.data() + 8, &width, 4);
  std::memcpy(r.data() + 12, &length, 4);
  std::memcpy(r.data() + 64, name.data(), 2 * std::min<std::size_t>(name.size(), 63));
  return r;
}

// Collects the reported messages as UTF-8, so a test can compare the whole list and also notice a
// message it did not expect.
class Ucf : public CUcf {
 public:
  void ReportError(const char16_t* message) override { messages.push_back(zel::ToUtf8(message)); }
  std::vector<std::string> messages;
};

// Each test gets its own root and driver package. Objects made within one test share the package's
// settings file, so a second object shows what really reached the file and not just the first
// one's memory.
class UcfTest : public ::testing::Test {
 protected:
  void SetUp() override { Install(kModel); }
  // Builds the model data from its text form and puts it in the package folder. The package is
  // installed first because that step fills in package_.folder. A test may call this again to swap
  // the model before it makes its objects.
  void Install(const std::string& description) {
    zel::drv::ModelDataFile file;
    std::string error;
    ASSERT_TRUE(zel::drv::BuildModelData(description, &file, &error)) << error;
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\n", &package_));
    zel::test::WriteFile(package_.folder / "QM8200.dat", std::string(file.bytes.begin(), file.bytes.end()));
  }
  // Runs Init only; the file is read later, by EnsureLoaded or by the first getter that needs it.
  // The check is an EXPECT because gtest's ASSERT macros work only in functions that return void.
  std::unique_ptr<Ucf> Object() {
    auto u = std::make_unique<Ucf>();
    EXPECT_EQ(u->Init(u"Queue", u"QM-8200 Studio", package_.printer), 1);
    return u;
  }
  // Loads before asking for the path. Loading also creates the file when there is none, so the
  // path returned can be read at once.
  fs::path File(Ucf& u) {
    EXPECT_EQ(u.EnsureLoaded(), 1);
    return zel::PathFromU16(u.UcfPath());
  }
  std::u16string Name(Ucf& u, std::uint32_t i) {
    char16_t name[256];
    EXPECT_EQ(u.GetSettingName(i, name, 256), 1);
    return name;
  }
  // Passes on the answer of SaveNamedRecord: 1 for saved, 2 for a known name without the replace
  // flag, 3 for no free slot and 0 for a failed save. Callers that do not need the ID leave it out
  // and a local takes it.
  int SaveNamed(Ucf& u, const std::u16string& name, int replace = 0, std::uint32_t* id = nullptr) {
    auto r = Setting();
    std::uint32_t local = 0;
    return u.SaveNamedRecord(name.c_str(), u"comment", r.data(), id ? id : &local, replace);
  }

  // Declared before package_, so it is built first and destroyed last.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
};

TEST_F(UcfTest, FreshFolderGetsAFileWithFreePaperSlots) {
  auto u = Object();
  const fs::path file = File(*u);
  EXPECT_EQ(file.filename(), "QM8200.ucf");
  const std::string b = zel::test::ReadFile(file);
  // A 16-byte header, all setting slots, all paper slots, then a 4-byte count of profile entries,
  // here with no entry after it. With records of 2256 and 192 bytes that is 16 + 22560 + 768 + 4 =
  // 23348 bytes.
  ASSERT_EQ(b.size(), 16 + 10 * ucf::kSetting + 4 * ucf::kPaper + 4);
  // The header holds the version at 0, the size and number of setting records at 4 and 6, and the
  // same pair for papers at 8 and 10.
  EXPECT_EQ(At<std::uint16_t>(b, 0), 0x1003);
  EXPECT_EQ(At<std::uint16_t>(b, 4), 2256);
  EXPECT_EQ(At<std::uint16_t>(b, 6), 10);
  EXPECT_EQ(At<std::uint16_t>(b, 8), 192);
  EXPECT_EQ(At<std::uint16_t>(b, 10), 4);
  for (std::size_t j = 0; j < 4; ++j) {
    const std::size_t p = 16 + 10 * ucf::kSetting + j * ucf::kPaper;
    // A free paper slot already carries an ID, 768 plus its position, so the four slots hold 768
    // to 771.
    EXPECT_EQ(At<std::int16_t>(b, p), 768 + static_cast<int>(j));
    EXPECT_EQ(At<std::int16_t>(b, p + 2), 11) << "copied from the model paper 256";
    EXPECT_EQ(At<std::int16_t>(b, p + 56), -1);
    // The word at 58 is the slot's state: 3 is free, and 2 marks a paper in use.
    EXPECT_EQ(At<std::int16_t>(b, p + 58), 3);
  }
  // Starts at a value the call must overwrite, so a getter that answers 1 without writing would be
  // noticed.
  std::uint32_t n = 9;
  EXPECT_EQ(u->GetSettingCount(&n), 1);
  EXPECT_EQ(n, 0u);
}

TEST_F(UcfTest, NamedSettingsFillTheirSlotsNewestFirst) {
  auto u = Object();
  std::uint32_t id = 0;
  ASSERT_EQ(SaveNamed(*u, u"A", 0, &id), 1);
  EXPECT_EQ(id, 768u);
  ASSERT_EQ(SaveNamed(*u, u"B"), 1);
  ASSERT_EQ(SaveNamed(*u, u"C"), 1);
  EXPECT_EQ(Name(*u, 0), u"C");
  EXPECT_EQ(Name(*u, 1), u"B");
  EXPECT_EQ(Name(*u, 2), u"A");
  // Seven more names, 3 to 9, fill the last of the ten slots, so the next new name has nowhere to
  // go.
  for (int i = 3; i < 10; ++i) ASSERT_EQ(SaveNamed(*u, u"N" + zel::ToUtf16(std::to_string(i))), 1) << i;
  EXPECT_EQ(SaveNamed(*u, u"Eleventh"), 3);
  const std::string before = zel::test::ReadFile(File(*u));
  EXPECT_EQ(SaveNamed(*u, u"B"), 2) << "known name without the replace flag";
  EXPECT_EQ(zel::test::ReadFile(File(*u)), before);
  // The replace flag does not help here: "b" matches no stored name, so it counts as a new setting
  // and finds the table full.
  EXPECT_EQ(SaveNamed(*u, u"b", 1), 3) << "names compare with case";
  ASSERT_EQ(SaveNamed(*u, u"B", 1, &id), 1);
  EXPECT_EQ(id, 769u) << "a replaced setting keeps its ID";
  // Replacing does not move a setting to the front. Newest first, N9 to N3 take 0 to 6, C is 7, B
  // is 8 and A is 9.
  EXPECT_EQ(u->FindRecordByName(u"B"), 8u);

  // A new object reads them back with their IDs, comments and save times.
  auto v = Object();
  std::uint32_t n = 0;
  ASSERT_EQ(v->GetSettingCount(&n), 1);
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(Name(*v, 9), u"A");
  std::uint32_t stored = 0;
  EXPECT_EQ(v->GetRecordValue2248(9, &stored), 1);
  EXPECT_EQ(stored, 768u);
  char16_t comment[256];
  EXPECT_EQ(v->GetRecordComment(9, comment, 256), 1);
  EXPECT_EQ(std::u16string(comment), u"comment");
  std::uint16_t time[8] = {};
  // The time is eight 16-bit words with the year first, so the buffer needs 16 bytes; one of 15 is
  // refused.
  EXPECT_EQ(v->GetRecordSaveTime(9, time, 16), 1);
  EXPECT_GE(time[0], 2020);
  EXPECT_EQ(v->GetRecordSaveTime(9, time, 15), 0);
  EXPECT_EQ(v->GetRecordValue2248(10, &stored), 0) << "index beyond the settings in use";
}

TEST_F(UcfTest, SettingDerivesItsSourcesFromPaperKindAndMode) {
  auto u = Object();
  // The mask is the kind's word at 4 ANDed with the mode's word at 16. Kind 1 gives 0xF & 0x3 =
  // 0x3. Kind 2 has two modes, and the one with 0x80 at 24 is passed over, so the result is 0x3 &
  // 0x6 = 0x2 and not 0x3 & 0xC = 0. Kind 9 is not in the model and gets the result of kind 1.
  struct Case {
    std::uint32_t kind;
    std::uint32_t mask;
    bool flag;
  } cases[] = {{1, 0xF & 0x3, true}, {2, 0x3 & 0x6, false}, {9, 0xF & 0x3, true}};
  for (const auto& c : cases) {
    auto r = Setting(c.kind);
    // The caller sets this bit in every case. It survives for kind 1, whose model line has
    // 0x400000 at 8, and is cleared for kind 2, which has no such word.
    const std::uint32_t set = 0x20000;
    std::memcpy(r.data() + 436, &set, 4);
    std::uint32_t id = 0;
    // The same name with the replace flag reuses one slot, so index 0 is the setting just saved on
    // each pass.
    ASSERT_EQ(u->SaveNamedRecord(u"S", u"", r.data(), &id, 1), 1);
    std::uint32_t mask = 0;
    ASSERT_EQ(u->GetSettingValue424(0, &mask), 1);
    EXPECT_EQ(mask, c.mask) << c.kind;
    EXPECT_EQ(u->TestSettingFlags436(0, 0x20000), c.flag ? 1 : 0) << c.kind;
  }
}

TEST_F(UcfTest, RemoveRecordsCountsPositionsFromTheEnd) {
  auto u = Object();
  for (const char16_t* n : {u"A", u"B", u"C", u"D"}) ASSERT_EQ(SaveNamed(*u, n), 1);
  // Refused lists remove nothing.
  for (const std::vector<std::uint32_t>& bad : std::vector<std::vector<std::uint32_t>>{{4}, {1, 1}, {2, 1}}) {
    // With four settings, position 4 is out of range, {1, 1} repeats a position and {2, 1} runs
    // backwards. A list must rise strictly and stay below the count, and one bad entry refuses the
    // whole list.
    EXPECT_EQ(u->RemoveRecords(bad.data(), static_cast<std::uint32_t>(bad.size())), 0);
    std::uint32_t n = 0;
    u->GetSettingCount(&n);
    EXPECT_EQ(n, 4u);
  }
  EXPECT_EQ(u->RemoveRecords(nullptr, 0), 0);
  // Position 0 is the oldest setting, the reverse of the index that GetSettingName takes, where 0
  // is the newest.
  const std::uint32_t last[] = {0};
  ASSERT_EQ(u->RemoveRecords(last, 1), 1);
  // D C B A less the oldest (A).
  EXPECT_EQ(Name(*u, 0), u"D");
  EXPECT_EQ(Name(*u, 2), u"B");
  const std::uint32_t two[] = {0, 2};  // B and D
  ASSERT_EQ(u->RemoveRecords(two, 2), 1);
  // Read through a new object to show that the removals reached the file.
  auto v = Object();
  std::uint32_t n = 0;
  ASSERT_EQ(v->GetSettingCount(&n), 1);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(Name(*v, 0), u"C");
}

TEST_F(UcfTest, UserPapersTakeFreeIdsAndSourceBits) {
  auto u = Object();
  auto p = Paper(u"P1", 1, 1000, 1000);
  // After the record come the replace flag, the option and the source bits that the option brings
  // into use.
  ASSERT_EQ(u->SaveUserPaper(p.data(), 0, 0, 0), 1);
  std::int32_t id = 0;
  ASSERT_EQ(u->GetPaperId(0, &id), 1);
  EXPECT_EQ(id, 768);
  p = Paper(u"P2", 1, 1000, 1000);
  ASSERT_EQ(u->SaveUserPaper(p.data(), 0, 0, 0), 1);
  // The paper's position closes up but its ID is not reused at once: P2 moves to index 0 with 769,
  // and P3 lands at index 1 with 770. Papers are listed oldest first, unlike settings.
  ASSERT_EQ(u->RemovePaperById(768), 1);
  p = Paper(u"P3", 1, 1000, 1000);
  ASSERT_EQ(u->SaveUserPaper(p.data(), 0, 0, 0), 1);
  ASSERT_EQ(u->GetPaperId(1, &id), 1);
  EXPECT_EQ(id, 770) << "769 is taken";
  // P3 is known and the replace flag is 0, so the answer is 2, as for named settings.
  EXPECT_EQ(u->SaveUserPaper(p.data(), 0, 0, 0), 2);
  EXPECT_EQ(u->RemovePaperById(999), 0);

  // Sources by size: source 1 takes 1000-3000 x 2000-6000, source 2
  // 1-2540 square; unit 2 compares against limits converted from the
  // model unit (2540 -> 1000, 1 -> 0).
  struct Case {
    // Source 1 stands for bits 0x3 and source 2 for 0xC. A 1000 x 1000 paper is too short for
    // source 1 and gets 0xC; 2000 x 3000 is too long for source 2 and gets 0x3. In unit 2 the 2540
    // limit becomes 1000, so 1000 x 1000 fits both and 1001 wide loses source 2. Orientation is 1
    // when the width exceeds the length.
    std::int16_t unit;
    std::int32_t w, l;
    int option;
    std::uint32_t want;
    std::uint32_t orientation;
  } cases[] = {{1, 1000, 1000, 0, 0xC, 0}, {1, 2000, 3000, 0, 0x3, 0}, {1, 2600, 2000, 0, 0x3, 1},
               {2, 1000, 1000, 0, 0xF, 0}, {2, 1001, 1000, 0, 0x3, 1}, {1, 9000, 9000, 0, 0, 0},
               {1, 9000, 9000, 1, 0x30, 0}};
  for (const auto& c : cases) {
    auto q = Paper(u"Size", c.unit, c.w, c.l);
    // The bits 0x30 are passed in every case but count only with option 1, where they take the
    // place of the bits found by size.
    ASSERT_EQ(u->SaveUserPaper(q.data(), 1, c.option, 0x30), 1);
    // "Size" follows P2 and P3, and replacing it by name keeps it at index 2 through all cases.
    const std::uint32_t at = 2;
    std::uint32_t sources = 0, flags = 0, orientation = 9;
    ASSERT_EQ(u->GetPaperSources(at, &sources), 1);
    EXPECT_EQ(sources, c.want) << c.unit << " " << c.w << "x" << c.l;
    ASSERT_EQ(u->GetPaperFlags(at, &flags), 1);
    EXPECT_EQ(flags & 1, static_cast<std::uint32_t>(c.option));
    ASSERT_EQ(u->GetPaperOrientation(at, &orientation), 1);
    EXPECT_EQ(orientation, c.orientation);
  }

  // A new object finds the papers after the reload, with the fields of the
  // model's paper 256.
  auto v = Object();
  std::uint32_t n = 0;
  ASSERT_EQ(v->GetPaperCount(&n), 1);
  EXPECT_EQ(n, 3u);
  char16_t name[64];
  ASSERT_EQ(v->GetPaperName(1, name, 64), 1);
  EXPECT_EQ(std::u16string(name), u"P3");
  std::int32_t w44 = 0;
  std::uint32_t v20 = 0;
  // The model holds a signed 16-bit word; the getter widens it with its sign, so -7 does not turn
  // into 65529.
  EXPECT_EQ(v->GetPaperWord44(1, &w44), 1);
  EXPECT_EQ(w44, -7);
  EXPECT_EQ(v->GetPaperValue20(1, &v20), 1);
  EXPECT_EQ(v20, 0x55u);
  std::int32_t index = 9;
  EXPECT_EQ(v->GetPaperIndex(1, &index), 1);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(v->GetPaperIndex(3, &index), 0) << "beyond the papers in use";
}

TEST_F(UcfTest, ProfileNameKeys) {
  auto u = Object();
  ASSERT_EQ(u->EnsureLoaded(), 1);
  // A key is "ECFN" and the entry's position as four hex digits, eight characters in all, so 16
  // leaves room for the end.
  char16_t key[16];
  for (int i = 0; i < 51; ++i) {
    const std::u16string name = u"Profile" + zel::ToUtf16(std::to_string(i)) + u".icc";
    ASSERT_EQ(u->GetProfileNameKey(name.c_str(), key, 16), 1);
    if (i == 0) {
      EXPECT_EQ(std::u16string(key), u"ECFN0000");
    }
    if (i == 10) {
      EXPECT_EQ(std::u16string(key), u"ECFN000a");
    }
    // The table grows in steps of 50: the fiftieth name (i = 49) still fits, and the fifty-first
    // raises the capacity to 100.
    EXPECT_EQ(u->ProfileNameCapacity(), i < 50 ? 50u : 100u);
  }
  ASSERT_EQ(u->GetProfileNameKey(u"PROFILE3.ICC", key, 16), 1);
  EXPECT_EQ(std::u16string(key), u"ECFN0003") << "A to Z compare without case";
  ASSERT_EQ(u->GetProfileNameKey(u"\u00e9.icc", key, 16), 1);
  ASSERT_EQ(u->GetProfileNameKey(u"\u00c9.icc", key, 16), 1);
  // The names 0 to 50 came first, and "PROFILE3.ICC" matched one of them without adding an entry.
  // The small letter then took position 51 (0x33) and the capital one 52 (0x34).
  EXPECT_EQ(std::u16string(key), u"ECFN0034") << "other letters compare with case";
  ASSERT_EQ(u->Save(1), 1);

  auto v = Object();
  char16_t name[260];
  // Keys are looked up without regard to case: the stored key is "ECFN000a".
  ASSERT_EQ(v->GetProfileName(u"ecfn000A", name), 1);
  EXPECT_EQ(std::u16string(name), u"Profile10.icc");
  EXPECT_EQ(v->ProfileNameCount(), 53u);
  EXPECT_EQ(v->GetProfileName(u"ECFN9999", name), 0);
}

TEST_F(UcfTest, OtherVersionStartsOverAndKeepsTheOldFile) {
  fs::path file;
  {
    // The first object is gone before the file is edited by hand, so only the new object below
    // deals with the changed version.
    auto u = Object();
    file = File(*u);
    ASSERT_EQ(SaveNamed(*u, u"Old"), 1);
  }
  std::string old = zel::test::ReadFile(file);
  old[0] = 0x02;  // version 0x1002
  zel::test::WriteFile(file, old);
  auto u = Object();
  std::uint32_t n = 9;
  ASSERT_EQ(u->GetSettingCount(&n), 1);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(u->messages, std::vector<std::string>{"Version Error of ucf file"});
  // The old file is kept byte for byte under its name plus ".bak", while the file itself is made
  // anew with the current version.
  EXPECT_EQ(zel::test::ReadFile(fs::path(file) += ".bak"), old);
  EXPECT_EQ(At<std::uint16_t>(zel::test::ReadFile(file), 0), 0x1003);
}

TEST_F(UcfTest, NewObjectsReadTheFileAsItIsNow) {
  fs::path file;
  {
    auto u = Object();
    file = File(*u);
    ASSERT_EQ(SaveNamed(*u, u"First"), 1);
  }
  // The named setting's name in the file, as its UTF-16 bytes.
  auto bytes_of = [](const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), 2 * text.size());
  };
  // Makes a new object for each read. It returns an empty name unless there is exactly one
  // setting, so a failed or reset load cannot pass for a name.
  auto named = [&]() {
    auto u = Object();
    std::uint32_t n = 0;
    EXPECT_EQ(u->GetSettingCount(&n), 1);
    return n == 1 ? Name(*u, 0) : std::u16string();
  };
  const zel::test::ShortSettle settle;
  for (const char16_t* next : {u"Other", u"Third"}) {
    std::this_thread::sleep_for(settle.Past());
    const std::u16string before = named();
    // Reading twice without a change must give the same name, which ties the different answer
    // after the rewrite to the edit alone.
    EXPECT_EQ(named(), before);
    // Rewritten in place with the same size: only the name differs.
    std::string b = zel::test::ReadFile(file);
    const std::size_t at = b.find(bytes_of(before));
    ASSERT_NE(at, std::string::npos);
    // "First", "Other" and "Third" all have five letters, so ten bytes replace ten and the file
    // size gives no hint of the change.
    b.replace(at, 2 * before.size(), bytes_of(next));
    zel::test::WriteFile(file, b);
    EXPECT_EQ(named(), next);
  }
  std::this_thread::sleep_for(settle.Past());
  EXPECT_EQ(named(), u"Third");
  fs::remove(file);
  auto fresh = Object();
  std::uint32_t n = 9;
  ASSERT_EQ(fresh->GetSettingCount(&n), 1);
  EXPECT_EQ(n, 0u) << "a file no longer there is made afresh";
}

TEST_F(UcfTest, FileSlotCountsLayTheRecordsOut) {
  fs::path file;
  {
    auto u = Object();
    file = File(*u);
  }
  // A file of two setting slots and one paper slot, with a setting and a
  // paper in use, a profile entry, and a count of entries it does not hold.
  std::string b(16 + 2 * ucf::kSetting + 1 * ucf::kPaper + 4 + ucf::kProfileEntry, '\0');
  auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&b[at], &v, 2); };
  put16(0, 0x1003);
  put16(4, 2256);
  put16(6, 2);
  put16(8, 192);
  put16(10, 1);
  // Slot 0 stays zeroed and so is not in use. The one setting sits in the second slot, and the
  // count must come from the state words, not from the number of slots.
  put16(16 + ucf::kSetting + 452, 2);  // slot 1 in use
  // Ten bytes are the four characters of the name and its end.
  std::memcpy(&b[16 + ucf::kSetting + 1208], u"Kept", 10);
  const std::size_t paper = 16 + 2 * ucf::kSetting;
  put16(paper, 800);
  put16(paper + 58, 2);
  const std::size_t count = paper + ucf::kPaper;
  // The count claims 1000 entries while the file ends after one. The reader has to limit it by the
  // bytes that are there.
  const std::uint32_t k = 1000;
  std::memcpy(&b[count], &k, 4);
  // An entry starts with the key in a field of 32 bytes, and the name follows. Only the characters
  // are copied here; the zeroed buffer ends both texts.
  std::memcpy(&b[count + 4], u"ECFN0000", 16);
  std::memcpy(&b[count + 4 + 32], u"a.icc", 10);
  zel::test::WriteFile(file, b);

  auto u = Object();
  std::uint32_t n = 0;
  ASSERT_EQ(u->GetSettingCount(&n), 1);
  EXPECT_EQ(n, 1u);
  ASSERT_EQ(u->GetPaperCount(&n), 1);
  EXPECT_EQ(n, 1u);
  std::int32_t id = 0;
  ASSERT_EQ(u->GetPaperId(0, &id), 1);
  EXPECT_EQ(id, 800);
  EXPECT_EQ(u->ProfileNameCount(), 1u) << "no more entries than the file holds";
  char16_t name[260];
  EXPECT_EQ(u->GetProfileName(u"ECFN0000", name), 1);

  // Written back with the model's slot counts: the missing paper slots are free.
  ASSERT_EQ(u->Save(1), 1);
  const std::string w = zel::test::ReadFile(file);
  // The layout now follows the model, ten settings and four papers, and the one real profile entry
  // is kept behind its count.
  ASSERT_EQ(w.size(), 16 + 10 * ucf::kSetting + 4 * ucf::kPaper + 4 + ucf::kProfileEntry);
  const std::size_t papers = 16 + 10 * ucf::kSetting;
  EXPECT_EQ(At<std::int16_t>(w, papers), 800);
  EXPECT_EQ(At<std::int16_t>(w, papers + ucf::kPaper + 58), 3);
  // The paper read from the file keeps its ID 800 in the first slot. The slots added behind it are
  // numbered by position, so the second is 768 + 1.
  EXPECT_EQ(At<std::int16_t>(w, papers + ucf::kPaper), 769);
}

TEST_F(UcfTest, CountSettersStayWithinTheTables) {
  auto u = Object();
  ASSERT_EQ(SaveNamed(*u, u"A"), 1);
  // The tables hold ten settings and four papers, so 11 and 5 are each one too many, while 10 is
  // the highest setting count allowed.
  const std::uint16_t too_many = 11, all = 10, papers = 5;
  EXPECT_EQ(u->SetSettingCount(&too_many), 0);
  EXPECT_EQ(u->SetPaperCount(&papers), 0);
  EXPECT_EQ(u->SetSettingCount(nullptr), 0);
  std::uint32_t n = 0;
  u->GetSettingCount(&n);
  EXPECT_EQ(n, 1u);
  // The setter checks only against the size of the table: ten is accepted although a single
  // setting was saved.
  EXPECT_EQ(u->SetSettingCount(&all), 1);
  u->GetSettingCount(&n);
  EXPECT_EQ(n, 10u);
}

TEST_F(UcfTest, FieldProtocol) {
  auto u = Object();
  ASSERT_EQ(SaveNamed(*u, u"A"), 1);
  // 1208 bytes is the part of a setting that lies before its name. The fill makes each untouched
  // word in it recognisable, such as 0x5A5A at 334 further down.
  std::vector<std::uint8_t> record(1208, 0x5A);
  EXPECT_EQ(u->SetSettingDevmode(0, record.data(), 1207), 0);
  ASSERT_EQ(u->SetSettingDevmode(0, record.data(), 1208), 1);
  EXPECT_EQ(u->EqualsSettingDevmode(0, record.data(), 1208), 1);
  record[5] = 0;
  EXPECT_EQ(u->EqualsSettingDevmode(0, record.data(), 1208), 0);
  const std::uint32_t mode = 3;
  EXPECT_EQ(u->SetSettingValue752(0, &mode), 1);
  // Only index 0 is in use, so index 1 is refused although its slot exists.
  EXPECT_EQ(u->SetSettingValue752(1, &mode), 0);
  EXPECT_EQ(u->SetSettingValue752(0, nullptr), 0);
  std::uint32_t got = 0;
  EXPECT_EQ(u->GetSettingValue752(0, &got), 1);
  EXPECT_EQ(got, 3u);
  std::int32_t signed_word = 0;
  EXPECT_EQ(u->GetSettingWord334(0, &signed_word), 1);
  EXPECT_EQ(signed_word, 0x5A5A);
  // Texts: 16-character profile fields; a cut text answers 0.
  EXPECT_EQ(u->SetSettingText544(0, u"ECFN0001"), 1);
  char16_t text[16];
  EXPECT_EQ(u->GetSettingText544(0, text, 16), 1);
  EXPECT_EQ(std::u16string(text), u"ECFN0001");
  // Eight characters do not fit into four, and the cut is reported as 0.
  EXPECT_EQ(u->GetSettingText544(0, text, 4), 0);
  // The field holds 15 characters and the end. Of these 19 the first 15 are stored all the same,
  // so an answer of 0 does not mean that the field is unchanged.
  EXPECT_EQ(u->SetSettingText576(0, u"0123456789abcdefXYZ"), 0);
  EXPECT_EQ(u->GetSettingText576(0, text, 16), 1);
  EXPECT_EQ(std::u16string(text), u"0123456789abcde");
}

class UcfWithoutSlotsTest : public UcfTest {
 protected:
  // Without count_d and count_e the model has no setting slots and no paper slots.
  void SetUp() override { Install("A: 0:s16=1\npaper: 0:s16=1\n"); }
};

TEST_F(UcfWithoutSlotsTest, ModelWithoutSlotsLoadsNothing) {
  auto u = Object();
  // Having no slots is not an error: loading answers 1 and the count is 0, but saving a paper
  // fails and the path stays empty.
  EXPECT_EQ(u->EnsureLoaded(), 1);
  std::uint32_t n = 5;
  EXPECT_EQ(u->GetSettingCount(&n), 1);
  EXPECT_EQ(n, 0u);
  auto p = Paper(u"P", 1, 1, 1);
  EXPECT_EQ(u->SaveUserPaper(p.data(), 0, 0, 0), 0);
  EXPECT_EQ(u->UcfPath()[0], 0);
}

}  // namespace

namespace {

// A save that cannot write the file says so; memory keeps the change.
TEST_F(UcfTest, FailedSaveIsReported) {
  auto u = Object();
  const fs::path file = File(*u);
  fs::remove(file);
  fs::create_directory(file);  // nothing can be renamed over it
  EXPECT_EQ(u->Save(1), 0);
  // The answer is 0 because the file cannot be written, yet the setting stays in memory; the count
  // of 1 below shows it.
  EXPECT_EQ(SaveNamed(*u, u"A"), 0);
  std::uint32_t n = 0;
  ASSERT_EQ(u->GetSettingCount(&n), 1);
  EXPECT_EQ(n, 1u);
  fs::remove(file);
  // With the directory out of the way, the next save writes the setting kept from the failed
  // attempt, and a new object finds it.
  EXPECT_EQ(u->Save(1), 1);
  auto v = Object();
  ASSERT_EQ(v->GetSettingCount(&n), 1);
  EXPECT_EQ(n, 1u);
}

}  // namespace

namespace {

// A key made for a long name is in the file at once: another object (or
// process) resolves it to the same name and gives its own names other keys.
TEST_F(UcfTest, AProfileKeyIsSavedWhenMade) {
  char16_t first[16] = {}, second[16] = {};
  {
    auto u = Object();
    ASSERT_EQ(u->EnsureLoaded(), 1);
    // No Save call follows: making the key must write the file by itself.
    ASSERT_EQ(u->GetProfileNameKey(u"QM8200 Premium Glossy Photo.icc", first, 16), 1);
  }
  auto v = Object();
  ASSERT_EQ(v->EnsureLoaded(), 1);
  char16_t name[260] = {};
  ASSERT_EQ(v->GetProfileName(first, name), 1);
  EXPECT_EQ(std::u16string(name), u"QM8200 Premium Glossy Photo.icc");
  ASSERT_EQ(v->GetProfileNameKey(u"AdobeRGB1998.icc", second, 16), 1);
  EXPECT_NE(std::u16string(first), std::u16string(second));
  char16_t again[16] = {};
  // The same name in another case gets the existing key back, not a new one.
  ASSERT_EQ(v->GetProfileNameKey(u"qm8200 premium glossy photo.ICC", again, 16), 1);
  EXPECT_EQ(std::u16string(again), std::u16string(first));
}

// One object's change does not undo what another object saved meanwhile:
// a removal here keeps the other's addition and its key.
TEST_F(UcfTest, ASaveKeepsWhatAnotherObjectSavedMeanwhile) {
  auto u = Object();
  ASSERT_EQ(SaveNamed(*u, u"Kept"), 1);
  ASSERT_EQ(SaveNamed(*u, u"Removed"), 1);
  auto v = Object();
  // Loads now, so that v holds the state with two settings while u goes on to change the file.
  ASSERT_EQ(v->EnsureLoaded(), 1);
  ASSERT_EQ(SaveNamed(*u, u"Added elsewhere"), 1);
  char16_t key[16] = {};
  ASSERT_EQ(u->GetProfileNameKey(u"A Long Profile Name Elsewhere.icc", key, 16), 1);
  ASSERT_EQ(u->SaveUserPaper(Paper(u"Card", 1, 1500, 2500).data(), 0, 0, 0), 1);

  const std::uint32_t newest = 1;  // "Removed": positions count from the oldest
  // v has not seen the later additions. Its removal must be applied to the file as it now stands,
  // or writing back its own older tables would drop the setting, the key and the paper that u
  // saved.
  ASSERT_EQ(v->RemoveRecords(&newest, 1), 1);
  auto w = Object();
  std::uint32_t n = 0;
  ASSERT_EQ(w->GetSettingCount(&n), 1);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(Name(*w, 0), u"Added elsewhere");
  EXPECT_EQ(Name(*w, 1), u"Kept");
  char16_t name[260] = {};
  ASSERT_EQ(w->GetProfileName(key, name), 1);
  EXPECT_EQ(std::u16string(name), u"A Long Profile Name Elsewhere.icc");
  ASSERT_EQ(w->GetPaperCount(&n), 1);
  EXPECT_EQ(n, 1u);
}

// Two processes add named settings (half of the shipped model's slots
// each) and ten long profile names each to one file at the same moment:
// every setting and every key survives and no key names two profiles.
TEST_F(UcfTest, TwoProcessesAddingAtOnceLoseNothing) {
  Install(zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model"));
  fs::path file;
  std::uint32_t slots = 0;
  {
    auto u = Object();
    file = File(*u);
    ASSERT_EQ(u->GetCountD(&slots), 1);
  }
  ASSERT_GE(slots, 2u);
  const std::uint32_t each = slots / 2;
  for (int round = 0; round < 3; ++round) {
    // Each round starts without a file, so the two processes also meet while creating it.
    fs::remove(file);
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // The read below returns only when every write end of the pipe is closed, so a child that
        // kept its own copy open would wait forever.
        close(gate[1]);
        char go;
        (void)!read(gate[0], &go, 1);  // both start when the gate closes
        // Object() is not used here because a gtest failure in a child would not reach the parent.
        // The exit code tells the step instead: 2 for loading, 3 for a setting and 4 for a key.
        auto u = std::make_unique<Ucf>();
        if (u->Init(u"Queue", u"QM-8200 Studio", package_.printer) != 1 || u->EnsureLoaded() != 1) _exit(2);
        std::string keys;
        for (int i = 0; i < 10; ++i) {
          // Settings are added within the ten passes for the profile names, so the total checked
          // below holds for a share of up to ten settings.
          if (i < static_cast<int>(each)) {
            auto r = Setting();
            std::uint32_t id = 0;
            const std::u16string name = u"Process " + zel::ToUtf16(std::to_string(c)) + u" setting " +
                                        zel::ToUtf16(std::to_string(i));
            if (u->SaveNamedRecord(name.c_str(), u"", r.data(), &id, 0) != 1) _exit(3);
          }
          const std::string profile =
              "Process " + std::to_string(c) + " long profile name " + std::to_string(i) + ".icc";
          char16_t key[16] = {};
          if (u->GetProfileNameKey(zel::ToUtf16(profile).c_str(), key, 16) != 1) _exit(4);
          keys += zel::ToUtf8(key) + "=" + profile + "\n";
        }
        // The keys go to the parent through a file for each child. It is written before the exit,
        // so it is complete once waitpid returns.
        zel::test::WriteFile(fs::path(file).replace_filename("keys" + std::to_string(c)), keys);
        // Leaves without running destructors or exit handlers, so the child does not tear down its
        // copy of the fixture.
        _exit(0);
      }
      children.push_back(pid);
    }
    close(gate[0]);
    // Closing the last write end lets both children start together.
    close(gate[1]);
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << " status " << status;
    }

    auto u = Object();
    std::uint32_t n = 0;
    ASSERT_EQ(u->GetSettingCount(&n), 1);
    EXPECT_EQ(n, 2 * each) << "round " << round;
    std::set<std::u16string> names;
    std::set<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < n; ++i) {
      names.insert(Name(*u, i));
      cfgdat::Wide<std::uint32_t> id = 0;
      ASSERT_EQ(u->GetRecordValue2248(i, &id), 1);
      ids.insert(id);
    }
    EXPECT_EQ(names.size(), 2 * each);
    EXPECT_EQ(ids.size(), 2 * each) << "IDs unique";
    EXPECT_EQ(u->ProfileNameCount(), 20u) << "round " << round;
    std::set<std::string> keys;
    for (int c = 0; c < 2; ++c) {
      std::istringstream lines(zel::test::ReadFile(fs::path(file).replace_filename("keys" + std::to_string(c))));
      for (std::string line; std::getline(lines, line);) {
        // Each line is the key, "=" and the profile name. The split is at the first "=", which a
        // key never contains.
        const std::string key = line.substr(0, line.find('='));
        keys.insert(key);
        char16_t name[260] = {};
        ASSERT_EQ(u->GetProfileName(zel::ToUtf16(key).c_str(), name), 1) << key;
        EXPECT_EQ(zel::ToUtf8(name), line.substr(line.find('=') + 1)) << "the key handed out names its profile";
      }
    }
    // The set drops duplicates, so a key given to two profiles would leave fewer than 20.
    EXPECT_EQ(keys.size(), 20u) << "no key shared";
  }
}

}  // namespace
