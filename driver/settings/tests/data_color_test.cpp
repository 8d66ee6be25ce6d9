// The settings object's colour management over a real colour directory:
// the profile lists and their flags, the default output profile, short
// names and profile-name keys, repair, the modes and the path queries.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/tools/model_data_builder.h"
#include "platform/color/color_profile.h"
#include "platform/process.h"
#include "platform/text.h"
#include "testsupport/build_folder.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

// Folder of ready-made standard profiles; Standard() copies from here into the test's own colour
// directory, so the originals stay untouched.
const fs::path kFixtures = zel::test::BuildDir() / ZEL_ICC_FIXTURES;

// Paper kinds 5 and 6 carry the flag that allows a media profile; 7 does not.
const char kModel[] = R"(
count_d = 10
count_e = 4
A: 0:s16=1 8:u32=1
paper: 0:s16=1 2:s16=10 16:u32=0xF
source: 0:s16=1 2:s16=1 32:u32=3000 36:u32=6000 40:u32=1000 44:u32=2000
kind: 0:u32=5 4:u32=0xF 8:u32=0x800 16:s16=1
kind: 0:u32=6 4:u32=0xF 8:u32=0x800 16:s16=1
kind: 0:u32=7 4:u32=0xF 16:s16=1
mode: 0:s16=1 12:u32=1 16:u32=0x3
mode: 0:s16=1 12:u32=5 16:u32=0x3
)";

// Fixture whose members tie a test's objects together: Object() hands each new object the same
// record_ and the same installed package. That is how a second object in a test can read back what
// a first one stored. GoogleTest builds a new fixture for each test, so the record starts out
// zeroed every time.
class DataColorTest : public ::testing::Test {
 protected:
  // The ASSERT macros matter here: a fatal failure in SetUp makes GoogleTest skip the test body,
  // so no test runs against a half-installed driver.
  void SetUp() override {
    zel::drv::ModelDataFile file;
    std::string error;
    ASSERT_TRUE(zel::drv::BuildModelData(kModel, &file, &error)) << error;
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\n", &package_));
    // Has to follow the installation, which fills in package_.folder, and the file name has to
    // match the CfgFileI entry given above.
    zel::test::WriteFile(package_.folder / "QM8200.dat", std::string(file.bytes.begin(), file.bytes.end()));
    dir_ = zel::color::ColorDirectory();
  }

  // EXPECT_NE records a null object but does not stop the test, since an ASSERT cannot be used in
  // a function that returns a value. Callers that go on to dereference the pointer check it with
  // their own ASSERT_NE.
  std::unique_ptr<CData> Object() {
    std::unique_ptr<CData> data(CData::Create(record_.data(), package_.printer, u"Queue", u"QM-8200"));
    EXPECT_NE(data, nullptr);
    return data;
  }

  // A printer profile written by the fixture tool into the colour directory.
  void Printer(const std::string& name, std::vector<std::string> args = {}) {
    // The tool's argument order is the kind, the target path and then the caller's options, which
    // are passed through unread.
    std::vector<std::string> argv = {(zel::test::BinDir() / "zel_icc_fixture").string(), "printer",
                                     (dir_ / name).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // A failed ASSERT leaves only this helper, not the calling test, which carries on without the
    // profile; the name in the message tells which file is absent when later checks fail too.
    ASSERT_EQ(zel::RunProcess(argv, nullptr, std::chrono::seconds(120)), 0) << name;
  }
  void Standard(const std::string& name) { fs::copy_file(kFixtures / name, dir_ / name); }
  void ClearDirectory() {
    // Empties the directory but keeps it, so profiles can be written again at once. remove_all
    // also copes with entries that are folders.
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
  }

  // Turns a pointer into a string so that EXPECT_EQ compares the characters; two char16_t pointers
  // would be compared by address.
  static std::u16string Text(const char16_t* s) { return s; }

  // Declared first, so it is constructed before the other members and destroyed after them.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  fs::path dir_;
  // The size is given in parentheses because braces would be read as a list of two elements. The
  // names in a zeroed record read back as empty.
  std::vector<std::uint8_t> record_ = std::vector<std::uint8_t>(1208, 0);
};

// Five files belong in the lists and five do not. The whole lists are compared at the end, so a
// file wrongly let in fails the test just as a lost one does.
TEST_F(DataColorTest, ListsHoldValidProfilesWithFlagsInFileNameOrder) {
  Standard("sRGB Color Space Profile.icm");
  Standard("AdobeRGB1998.icc");
  // The driver name is second in its list and in lower case, yet the row below expects the profile
  // to count as this driver's: the match looks at each name and ignores case.
  Printer("QM Glossy.icc", {"--driver", "Other Model", "--driver", "qm-8200", "--media", "7,5", "--desc", "Glossy"});
  Printer("Other.icc", {"--driver", "Other Model", "--luti", "3"});
  Printer("Scanner.icc", {"--class", "scnr"});
  // This file and the next two are written by the same tool with the same options as a proper
  // profile, so it is their names that keep them out of the lists.
  Printer("Camera.camp", {"--luti", "1"});
  Printer("Gamut.GMMP", {"--luti", "1"});
  Printer("a\\b.icc", {"--luti", "1"});
  // 300 bytes are more than the 128 of an ICC header, so the file has to be turned down for its
  // content and not for being too short.
  zel::test::WriteFile(dir_ / "Broken.icc", std::string(300, 'x'));
  // A folder with a profile's extension: the extension alone must not put an entry in the lists.
  fs::create_directory(dir_ / "Folder.icc");

  struct Row {
    std::u16string name;
    bool input, output;
    std::uint32_t flags;
  };
  // Bit 0x100 is in each row and 0x200 in just the rows listed as output. Other.icc, with a LUT
  // and no media, has 0x040; QM Glossy.icc, with media, has 0x400 instead. Bit 0x008 marks the
  // default output, which goes to the profile naming this driver although Other.icc has the LUT.
  const std::vector<Row> rows = {
      {u"AdobeRGB1998.icc", true, false, 0x102},
      {u"Other.icc", true, true, 0x100 | 0x200 | 0x080 | 0x040},
      {u"QM Glossy.icc", true, true, 0x100 | 0x200 | 0x080 | 0x400 | 0x010 | 0x008 | 0x001},
      {u"Scanner.icc", true, false, 0x100},
      {u"sRGB Color Space Profile.icm", true, false, 0x106},
  };

  auto data = Object();
  ASSERT_NE(data, nullptr);
  // The result tells how the lists came about: 2 for built without descriptions, 1 for built with
  // them, 3 for already there and 0 when there are no profiles.
  EXPECT_EQ(data->EnsureProfileLists(0), 2);
  EXPECT_EQ(data->EnsureProfileLists(1), 3) << "built once";
  std::vector<std::u16string> inputs, outputs;
  for (std::uint32_t i = 0; i < data->GetInputProfileCount(0); ++i) {
    char16_t name[260] = {};
    ASSERT_EQ(data->GetInputProfileName(i, name, 260, 0), 1);
    inputs.push_back(name);
  }
  for (std::uint32_t i = 0; i < data->GetOutputProfileCount(0); ++i) {
    char16_t name[260] = {};
    ASSERT_EQ(data->GetOutputProfileName(i, name, 260, 0), 1);
    outputs.push_back(name);
  }
  std::vector<std::u16string> want_inputs, want_outputs;
  for (const Row& row : rows) {
    if (row.input) want_inputs.push_back(row.name);
    if (row.output) want_outputs.push_back(row.name);
    // Flags are read through the input list because each row is in it; an input index is no use
    // for the output list, where QM Glossy.icc is 1 and not 2.
    const std::uint32_t in = data->FindInputProfile(row.name.c_str());
    // Walks the eleven bits from 0x001 to 0x400 one by one, so a bit that is set without being
    // expected fails as well.
    for (std::uint32_t bit = 1; bit <= 0x400; bit <<= 1)
      EXPECT_EQ(data->TestInputProfileFlag(in, bit), (row.flags & bit) ? 1 : 0)
          << zel::ToUtf8(row.name) << " bit " << bit;
  }
  EXPECT_EQ(inputs, want_inputs);
  EXPECT_EQ(outputs, want_outputs);

  // Media of the glossy profile; descriptions only when built with them.
  const std::uint32_t glossy = data->FindOutputProfile(u"qm glossy.ICC");
  EXPECT_EQ(glossy, 1u);
  // The profile was written with media 7 and 5, so kind 5 matches and kind 6 does not.
  data->Set336(5);
  EXPECT_EQ(data->IsOutputProfileForCurrentPaper(glossy), 1);
  data->Set336(6);
  EXPECT_EQ(data->IsOutputProfileForCurrentPaper(glossy), 0);
  // The filler shows that the call really writes an empty string: it succeeds for a known profile
  // even when no description was read.
  char16_t text[260] = {u'?'};
  EXPECT_EQ(data->GetOutputProfileDescriptionByName(u"QM Glossy.icc", text, 260), 1);
  EXPECT_EQ(Text(text), u"");
  // A new object is needed to get descriptions, because asking the first one again with 1 returned
  // 3 and left its lists as they were.
  auto described = Object();
  EXPECT_EQ(described->EnsureProfileLists(1), 1);
  EXPECT_EQ(described->GetOutputProfileDescriptionByName(u"QM Glossy.icc", text, 260), 1);
  EXPECT_EQ(Text(text), u"Glossy");

  // Starts at a value that neither profile has, so each index must come from the call. The indexes
  // count in the input list: AdobeRGB1998.icc is 0 and sRGB is 4.
  std::uint32_t index = 9;
  EXPECT_EQ(data->GetSrgbProfileIndex(&index), 1);
  EXPECT_EQ(index, 4u);
  EXPECT_EQ(data->GetAdobeRgbProfileIndex(&index), 1);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(data->GetColorMatchProfileIndex(&index), 0);
  EXPECT_EQ(data->IsLutProfile(u"Other.icc"), 1);
  EXPECT_EQ(data->IsLutProfile(u"QM Glossy.icc"), 0) << "a media profile";
  EXPECT_EQ(data->IsMediaOutputProfile(u"QM Glossy.icc"), 0);
  // IsMediaOutputProfile goes by bit 0x020, which building the lists leaves clear even for a
  // profile with media tags; setting the bit is what turns the answer to 1.
  data->SetOutputProfileFlag(glossy, 0x020, 1, 0);
  EXPECT_EQ(data->IsMediaOutputProfile(u"QM Glossy.icc"), 1);
}

TEST_F(DataColorTest, NoProfilesGiveEmptyLists) {
  auto data = Object();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->EnsureProfileLists(0), 0);
  EXPECT_EQ(data->GetInputProfileCount(1), 0u);
  // A failed lookup must also clear the caller's buffer, so the filler may not survive.
  char16_t name[260] = {u'?'};
  EXPECT_EQ(data->GetDefaultInputProfile(name, 260), 0);
  EXPECT_EQ(Text(name), u"");
  EXPECT_EQ(data->GetDefaultOutputProfile(name, 260, 1), 0);
  EXPECT_EQ(Text(name), u"");
  // With no profile at all the query returns 2, where a size query that finds one returns 0.
  std::uint32_t size = 0;
  EXPECT_EQ(data->GetDefaultIccProfilePath(nullptr, &size), 2);
}

TEST_F(DataColorTest, LatestDriverLutProfileIsTheDefaultOutput) {
  // The text in what is more than a label: the loop below searches it for "without LUT" to decide
  // whether the profiles get LUT tags, so rewording a row can change what it tests.
  struct Row {
    const char* what;
    std::string date_a, date_b;
    std::vector<std::string> extra_a, extra_b;
    std::u16string want;
  };
  // In the third row A.icc is an hour later on the same day and still loses, so only the day
  // counts and a tie goes to the later file. In the fourth A.icc is three years newer but has a
  // media tag, so B.icc wins.
  const std::vector<Row> rows = {
      {"later first", "2023-05-02", "2023-05-01", {}, {}, u"A.icc"},
      {"later second", "2022-12-31", "2023-01-01", {}, {}, u"B.icc"},
      {"equal dates: later in directory order", "2023-05-01T10:00:00", "2023-05-01T09:00:00", {}, {}, u"B.icc"},
      {"a media tag loses", "2023-01-01", "2020-01-01", {"--media", "5"}, {}, u"B.icc"},
      {"without LUT tags the latest driver profile", "2020-01-01", "2021-01-01", {}, {}, u"B.icc"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClearDirectory();
    std::vector<std::string> a = {"--driver", "QM-8200", "--date", row.date_a};
    std::vector<std::string> b = {"--driver", "QM-8200", "--date", row.date_b};
    if (std::string(row.what).find("without LUT") == std::string::npos) {
      a.insert(a.end(), {"--luti", "1"});
      b.insert(b.end(), {"--luti", "1"});
    }
    a.insert(a.end(), row.extra_a.begin(), row.extra_a.end());
    b.insert(b.end(), row.extra_b.begin(), row.extra_b.end());
    Printer("A.icc", a);
    Printer("B.icc", b);
    // Each row needs its own object, since an object keeps the lists it has built and would not
    // see the new files.
    auto data = Object();
    ASSERT_NE(data, nullptr);
    // Kind 7 matches no profile here. With kind 5 the media profile in the fourth row would come
    // first as the paper's own.
    data->Set336(7);
    char16_t name[260] = {};
    EXPECT_EQ(data->GetDefaultOutputProfile(name, 260, 1), 1);
    EXPECT_EQ(Text(name), row.want);
    // The list holds A.icc at 0 and B.icc at 1, so other is the loser's index and 1 - other the
    // winner's.
    const std::uint32_t other = row.want == u"A.icc" ? 1 : 0;
    EXPECT_EQ(data->TestOutputProfileFlag(1 - other, 0x008), 1);
    EXPECT_EQ(data->IsSelectableOutputProfile(row.want.c_str(), 1), 1);
    // The loser's default bit is checked only where A.icc has no extra tags; the media row makes
    // no claim about it.
    if (row.extra_a.empty()) {
      EXPECT_EQ(data->TestOutputProfileFlag(other, 0x008), 0);
    }
  }

  // A LUT profile of no driver is chosen when no profile names this one.
  ClearDirectory();
  Printer("Generic.icc", {"--luti", "1"});
  Printer("Foreign.icc", {"--luti", "1", "--driver", "Other Model"});
  auto data = Object();
  char16_t name[260] = {};
  EXPECT_EQ(data->GetDefaultOutputProfile(name, 260, 1), 1);
  EXPECT_EQ(Text(name), u"Generic.icc");
}

TEST_F(DataColorTest, LongNamesAreStoredUnderTheirKeys) {
  Standard("sRGB Color Space Profile.icm");
  Standard("AdobeRGB1998.icc");
  Printer("Std.icc", {"--driver", "QM-8200", "--luti", "1"});
  {
    // The enclosing block destroys this object before the next one is made, so the later reads
    // cannot rely on anything held in its memory.
    auto data = Object();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->EnsureProfileLists(0), 2);
    ASSERT_EQ(data->SetInputProfile1(u"AdobeRGB1998.icc"), 1);
    // The record has no room for the 16 characters of AdobeRGB1998.icc and holds a key starting
    // with ECFN instead; GetInputProfile1 turns the key back into the name. Std.icc, with 7
    // characters, is stored as it is.
    EXPECT_EQ(Text(data->GetDmProfileName1()).substr(0, 4), u"ECFN");
    char16_t name[260] = {};
    EXPECT_EQ(data->GetInputProfile1(name), 1);
    EXPECT_EQ(Text(name), u"AdobeRGB1998.icc");
    ASSERT_EQ(data->SetOutputProfile4(u"Std.icc"), 1);
    EXPECT_EQ(Text(data->GetDmProfileName4()), u"Std.icc") << "short enough to be its own short form";
  }
  // Another object reads the key from the saved user custom file.
  auto data = Object();
  char16_t name[260] = {};
  EXPECT_EQ(data->GetInputProfile1(name), 1);
  EXPECT_EQ(Text(name), u"AdobeRGB1998.icc");
  char16_t key[260] = u"AdobeRGB1998.icc";
  // Shortens in place, and must give the key already in the record: one name keeps one key across
  // objects.
  EXPECT_EQ(data->ShortenProfileName(key), 1);
  EXPECT_EQ(Text(key), Text(data->GetDmProfileName1()));
  char16_t empty[260] = {};
  EXPECT_EQ(data->ShortenProfileName(empty), 0);
  EXPECT_EQ(data->ResolveProfileName(empty), 0);
}

// A long name stored before any profile list was built keeps its key: the
// next settings object, building its lists, gives the other long names of
// the colour directory other keys, and the record's name reads back as
// stored, not as another profile.
TEST_F(DataColorTest, AKeyMadeForARecordNamesTheSameProfileInTheNextObject) {
  Standard("sRGB Color Space Profile.icm");
  Standard("AdobeRGB1998.icc");
  Printer("QM8200 Premium Glossy.icc", {"--driver", "QM-8200", "--luti", "1"});
  {
    // No list has been built when the name is stored, and that order is the case under test; a
    // call to EnsureProfileLists before it would hand out the keys differently.
    auto data = Object();
    ASSERT_EQ(data->SetOutputProfile4(u"QM8200 Premium Glossy.icc"), 1);
    EXPECT_EQ(Text(data->GetDmProfileName4()).substr(0, 4), u"ECFN");
  }
  auto data = Object();
  ASSERT_EQ(data->EnsureProfileLists(0), 2);
  char16_t name[260] = {};
  ASSERT_EQ(data->GetOutputProfile4(name), 1);
  EXPECT_EQ(Text(name), u"QM8200 Premium Glossy.icc");
  char16_t adobe[260] = u"AdobeRGB1998.icc";
  ASSERT_EQ(data->ShortenProfileName(adobe), 1);
  EXPECT_NE(Text(adobe), Text(data->GetDmProfileName4()));
}

TEST_F(DataColorTest, NamesWithAFolderPartAreNoProfile) {
  Standard("sRGB Color Space Profile.icm");
  auto data = Object();
  ASSERT_NE(data, nullptr);
  // Covers both kinds of slash, a plain subfolder, the two dot names and an absolute path.
  for (const std::u16string bad : {u"../x.icc", u"..\\x.icc", u"sub/x.icc", u"..", u".", u"/etc/x.icc"}) {
    SCOPED_TRACE(zel::ToUtf8(bad));
    // Puts a name in first, so that the empty field afterwards shows the setter cleared it and did
    // not just leave it alone. The setter still returns 1.
    data->SetDmProfileName1(u"before.icc");
    EXPECT_EQ(data->SetInputProfile1(bad.c_str()), 1);
    EXPECT_EQ(Text(data->GetDmProfileName1()), u"") << "stored as no profile";
    // A record that holds such a name already.
    data->SetDmProfileName2(bad.c_str());
    char16_t name[260] = {u'?'};
    EXPECT_EQ(data->GetInputProfile2(name), 0);
    EXPECT_EQ(Text(name), u"");
  }
  // A key whose stored name leaves the colour directory.
  char16_t key[16] = {};
  ASSERT_EQ(data->EnsureLoaded(), 1);
  // Making a key does not check the name. The key itself has no folder part, so the reader must
  // check the name it stands for after looking it up.
  ASSERT_EQ(data->GetProfileNameKey(u"../../../etc/passwd.icc", key, 16), 1);
  data->SetDmProfileName3(key);
  char16_t name[260] = {u'?'};
  EXPECT_EQ(data->GetInputProfile3(name), 0);
  EXPECT_EQ(Text(name), u"");
}

TEST_F(DataColorTest, MissingInputNameIsRepairedToSrgb) {
  Standard("AdobeRGB1998.icc");
  Standard("sRGB Color Space Profile.icm");
  Printer("Std.icc", {"--driver", "QM-8200", "--luti", "1"});
  auto data = Object();
  ASSERT_NE(data, nullptr);
  data->SetDmColorManagementMode(3);
  // Bits 0x08 and 0x10 put pairs 1 and 2 in force; 0x20, for pair 3, stays clear, so its stale
  // name is emptied rather than replaced.
  data->Set748(0x08 | 0x10);
  data->SetDmProfileName1(u"Missing.icc");
  data->SetDmProfileName2(u"Other.icc");
  data->SetDmProfileName3(u"Stale.icc");
  EXPECT_EQ(data->ProfilesNeedRepair(), 1);
  // Handles the input names only. AdobeRGB1998.icc is first in the list, so getting sRGB here
  // shows the replacement is not simply the first entry.
  data->RepairInputProfiles();
  char16_t name[260] = {};
  EXPECT_EQ(data->GetInputProfile1(name), 1);
  EXPECT_EQ(Text(name), u"sRGB Color Space Profile.icm");
  EXPECT_EQ(data->GetInputProfile2(name), 1);
  EXPECT_EQ(Text(name), u"sRGB Color Space Profile.icm");
  EXPECT_EQ(Text(data->GetDmProfileName3()), u"") << "pair 3 not in force";

  // Fills in the output side, which is still empty after the input repair; ProfilesNeedRepair is
  // asked again only once both steps are done.
  EXPECT_EQ(data->ChooseOutputProfiles(1), 1);
  EXPECT_EQ(data->GetOutputProfile4(name), 1);
  EXPECT_EQ(Text(name), u"Std.icc");
  EXPECT_EQ(data->TestBits748(0x40), 1) << "chosen automatically";
  EXPECT_EQ(data->ProfilesNeedRepair(), 0);
  EXPECT_EQ(data->GetCurrentOutputProfile(name, 260), 1);
  EXPECT_EQ(Text(name), u"Std.icc");
  EXPECT_EQ(data->GetCurrentInputProfile(name, 260), 1);
  EXPECT_EQ(Text(name), u"sRGB Color Space Profile.icm");
}

// A switch to modes 1 to 3 applies the default sub-mode through item 12,
// which takes the profiles the data file names: the record ends in mode 2
// with all three pairs in force.
TEST_F(DataColorTest, ModeSwitches) {
  Standard("sRGB Color Space Profile.icm");
  Printer("Std.icc", {"--driver", "QM-8200", "--luti", "1"});
  // Has no LUT tag, so Std.icc would be the default output. Finding Paper.icc in the pairs
  // therefore shows that the data file's entry decides.
  Printer("Paper.icc", {"--driver", "QM-8200"});
  // Paper kind 5 has no text of its own: its output key is "Output".
  std::ofstream(package_.data_file, std::ios::app)
      << "[ZELProfiles]\nsRGBInput=sRGB Color Space Profile.icm\nOutput=Paper.icc\n";
  // The stream above is a temporary that closes at the end of its statement, so the added section
  // is on disk before this object is made.
  auto data = Object();
  ASSERT_NE(data, nullptr);
  // Starts at 0x34, with pair 1 not in force. After a switch the bits under mask 0x3C must read
  // 0x38: 0x04 is gone and 0x08 has been added.
  data->Set748(0x04 | 0x10 | 0x20);
  // A selection of a mode record, which the sub-mode change keeps; the
  // mode has no colour block, so the sub-mode (sRGB input) stays.
  data->Set336(5);
  data->Set334(1);
  data->Set346(1);
  char16_t name[260] = {};
  // Shared by the switches to modes 1 and 3, which must end in the same state.
  auto expect_data_file_profiles = [&](const char* step) {
    EXPECT_EQ(data->GetDmColorManagementMode(), 2u) << step;
    EXPECT_EQ(data->GetDmICMMethod(), 3u) << step;
    EXPECT_EQ(data->Get748() & 0x3C, 0x38u) << step;
    for (auto get : {&CData::GetInputProfile1, &CData::GetInputProfile2, &CData::GetInputProfile3}) {
      // unique_ptr has no ->* operator, so the member pointer is called through the raw pointer.
      EXPECT_EQ((data.get()->*get)(name), 1) << step;
      EXPECT_EQ(Text(name), u"sRGB Color Space Profile.icm") << step;
    }
    for (auto get : {&CData::GetOutputProfile4, &CData::GetOutputProfile5, &CData::GetOutputProfile6}) {
      EXPECT_EQ((data.get()->*get)(name), 1) << step;
      EXPECT_EQ(Text(name), u"Paper.icc") << step;
    }
  };
  EXPECT_EQ(data->SetColorManagementMode1(0), 1);
  expect_data_file_profiles("mode 1");
  EXPECT_EQ(data->GetDmMediaType(), 5u) << "the current paper kind's code";
  EXPECT_EQ(data->Get344(), 1u);
  EXPECT_EQ(data->Get340(), 1);
  EXPECT_EQ(data->Get736(), 2u) << "the LUT profile chosen on the way sets the pair's value";

  // A switch to the mode in force changes nothing.
  data->SetDmProfileName1(u"");
  // Blanks a name and a value that a switch would fill in, so that any reapplying would show. The
  // record is already in mode 2, and the call answers 2 for no change instead of 1.
  data->Set344(0);
  EXPECT_EQ(data->SetColorManagementMode2(1), 2);
  EXPECT_EQ(Text(data->GetDmProfileName1()), u"");
  EXPECT_EQ(data->Get344(), 0u);

  // Switching to another mode fills in again what was blanked above: the name of pair 1 and the
  // value 1.
  EXPECT_EQ(data->SetColorManagementMode3(0), 1);
  expect_data_file_profiles("mode 3");
  EXPECT_EQ(data->Get344(), 1u);

  // Mode 0 is kept as it is instead of ending in mode 2, and the ICM method stays at 3 from the
  // earlier switches.
  EXPECT_EQ(data->SetColorManagementMode0(0), 1);
  EXPECT_EQ(data->GetDmColorManagementMode(), 0u);
  EXPECT_EQ(data->GetDmICMMethod(), 3u);
  EXPECT_EQ(data->ProfilesNeedRepair(), 0);
  EXPECT_EQ(data->HasPlainOutputProfile(), 0);
}

TEST_F(DataColorTest, ProfilesOfUserCustomSettings) {
  Standard("sRGB Color Space Profile.icm");
  Standard("AdobeRGB1998.icc");
  Printer("Std.icc", {"--driver", "QM-8200", "--luti", "1"});
  auto data = Object();
  ASSERT_NE(data, nullptr);
  std::vector<std::uint8_t> setting(2256, 0);
  const std::uint32_t mode = 1, flags = 0x08;
  // The saved setting is a raw byte block: the mode goes in at offset 752 and the pair bits at
  // 748, where 0x08 means pair 1. memcpy writes them without needing the buffer to be aligned for
  // integers.
  std::memcpy(setting.data() + 752, &mode, 4);
  std::memcpy(setting.data() + 748, &flags, 4);
  std::uint32_t id = 0;
  ASSERT_NE(data->SaveNamedRecord(u"Mine", u"", setting.data(), &id, 0), 0);
  EXPECT_EQ(data->UserProfilesNeedRepair(0), 1) << "pair 1 in force without names";

  // The first argument is the record's position, and 0 is the one just saved. Both names of pair 1
  // have to be set before the repair check can answer 0.
  ASSERT_EQ(data->SetUserProfile1(0, u"AdobeRGB1998.icc"), 1);
  ASSERT_EQ(data->SelectUserOutputProfile4(0, u"Std.icc"), 1);
  char16_t name[260] = {};
  EXPECT_EQ(data->GetUserProfile1(0, name), 1);
  EXPECT_EQ(Text(name), u"AdobeRGB1998.icc");
  EXPECT_EQ(data->GetUserProfile4(0, name), 1);
  EXPECT_EQ(Text(name), u"Std.icc");
  std::uint32_t value = 0;
  EXPECT_EQ(data->GetSettingValue736(0, &value), 1);
  EXPECT_EQ(value, 2u) << "a LUT profile sets the pair's value";
  EXPECT_EQ(data->UserProfilesNeedRepair(0), 0);
  EXPECT_EQ(Text(data->GetDmProfileName1()), u"") << "the object's own record is untouched";

  // As with the object's own record, a name with a folder part is accepted by the setter but reads
  // back as no profile.
  EXPECT_EQ(data->SetUserProfile2(0, u"../x.icc"), 1);
  EXPECT_EQ(data->GetUserProfile2(0, name), 0);
  EXPECT_EQ(data->GetUserProfile1(5, name), 0) << "no such record";
  EXPECT_EQ(data->SetUserProfile1(5, u"Std.icc"), 0);
}

TEST_F(DataColorTest, PathQueries) {
  Printer("Media.icc", {"--driver", "QM-8200", "--media", "5"});
  Printer("Plain.icc", {"--driver", "QM-8200", "--luti", "1"});
  auto data = Object();
  ASSERT_NE(data, nullptr);
  const std::string media_path = (dir_ / "Media.icc").string();
  const std::string plain_path = (dir_ / "Plain.icc").string();

  // With a null buffer: the path's bytes, its NUL, plus one.
  std::uint32_t size = 0;
  // Media.icc names this driver too, but no paper kind has been set yet, so the answer is the LUT
  // profile Plain.icc.
  EXPECT_EQ(data->GetDefaultIccProfilePath(nullptr, &size), 0);
  EXPECT_EQ(size, plain_path.size() + 2);
  std::vector<char16_t> buffer(size, u'?');
  // Kept apart from size, which the next call still needs. For a path of 30 bytes the query
  // reports 32; a room of 31 is refused with 3 and 32 is enough.
  std::uint32_t exact = static_cast<std::uint32_t>(plain_path.size() + 1);
  EXPECT_EQ(data->GetDefaultIccProfilePath(buffer.data(), &exact), 3) << "the NUL needs a place too";
  EXPECT_EQ(data->GetDefaultIccProfilePath(buffer.data(), &size), 0);
  EXPECT_EQ(zel::ToUtf8(buffer.data()), plain_path);

  // The two queries differ when no media profile fits: the media one reports why, with 2 for none
  // found and 1 for not allowed, while the paper one falls back to the default profile and still
  // returns 1.
  struct Row {
    std::int32_t kind;
    int media_result;
    std::string media_path;
    std::string paper_path;
  };
  const std::vector<Row> rows = {
      {5, 0, media_path, media_path},
      {6, 2, "", plain_path},  // allowed, but no profile has the kind
      {7, 1, "", plain_path},  // the model does not allow a media profile
      {99, 1, "", plain_path},  // not a paper kind of the model
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    std::vector<char16_t> out(300, 0);
    std::uint32_t n = 300;
    EXPECT_EQ(data->GetIccProfilePathForMedia(row.kind, out.data(), &n), row.media_result);
    if (row.media_result == 0) {
      EXPECT_EQ(zel::ToUtf8(out.data()), row.media_path);
    }
    // The count is passed by pointer and may have been changed by the call before, so the full
    // room is set again.
    n = 300;
    EXPECT_EQ(data->GetProfilePathForPaper(row.kind, out.data(), &n), 1);
    EXPECT_EQ(zel::ToUtf8(out.data()), row.paper_path);
  }
  // Same two files as at the start; only the paper kind has changed, and that moves the default
  // from Plain.icc to Media.icc.
  data->Set336(5);
  char16_t name[260] = {};
  EXPECT_EQ(data->GetDefaultOutputProfile(name, 260, 1), 1);
  EXPECT_EQ(Text(name), u"Media.icc") << "the media profile of the current paper kind first";
}

}  // namespace
