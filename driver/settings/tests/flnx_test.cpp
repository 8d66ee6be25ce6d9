// CFlnx on a root with a driver package and a printer: the data file's
// entries by number and their placement, the language choice, the language
// module first, the model files folder and its recorded location, the model
// data file with an ink-set suffix, and the printer's named mutex across
// processes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "driver/settings/driver_ini.h"
#include "driver/settings/flnx.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/settings/ui_core_mutex.h"
#include "platform/atomic_file.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/text.h"
#include "testsupport/settle_period.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
using zel::RegHive;

// Checks settings lookups by changing what lies under them. A test writes lines into the data
// file, installs the package and printer through the spooler, binds a CFlnx to the printer, then
// alters the file, the registry, the language module or the printer between calls. The answers
// show what an object keeps and what it reads again. Strings come back in the caller's buffer and
// the return value tells found from missing, so both are compared. The mutex tests need a second
// process, and use pipes to fix who holds the mutex first.
const std::u16string kModel = u"QM-8200 Studio";

// The locale is stored as eight hexadecimal digits, so 0x0411 becomes the string "00000411". The
// key is created before the value that goes into it.
void SetUserLanguage(std::uint16_t language) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", language);
  ASSERT_EQ(zel::RegCreateKey(RegHive::CurrentUser, u"Control Panel\\International"), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(RegHive::CurrentUser, u"Control Panel\\International", u"Locale",
                             zel::RegValue::String(zel::ToUtf16(text))),
            zel::RegResult::Ok);
}

class FlnxTest : public ::testing::Test {
 protected:
  // The package has to be installed first, because Init takes the printer handle that the
  // installation puts in package_. The extra lines land at the end of the data file's driver
  // section, so text with a header of its own can open a further section after it.
  void Install(const std::string& extra) {
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", extra, &package_));
    ASSERT_EQ(flnx_.Init(u"Queue", kModel.c_str(), package_.printer), 1);
  }
  // The prefix expected on placed values. The separator is added here because the folder comes
  // from parent_path, which leaves none at the end.
  std::u16string Folder() { return zel::ToUtf16(package_.folder.string()) + u"/"; }
  // Sets the language module's answers for a test: [Library], [Module] and [Stored] hold what it
  // gives back, and [Fail] makes the named call fail with the given code.
  void Fixture(const std::string& text) {
    fs::create_directories(root_.path() / "fixtures");
    zel::test::WriteFile(root_.path() / "fixtures" / "LanguageModule.ini", text);
  }

  // Members are made in this order and destroyed in reverse, so the root exists before the package
  // and the object and outlives both.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  CFlnx flnx_;
};

TEST_F(FlnxTest, EveryEntryNumberReadsItsKey) {
  std::string lines;
  // Each key gets a value with its own number, so reading a wrong key shows at once: entry 3 must
  // give v3. Entry 44 is left out because its key belongs to the [ExportAPI] section added below,
  // and 58 because the package already writes that key.
  for (int n = 0; n < kDriverIniEntries; ++n)
    if (const char16_t* key = DriverIniKeyName(n); key && n != 44 && n != 58)
      lines += zel::ToUtf8(key) + "=v" + std::to_string(n) + "\n";
  lines += "[ExportAPI]\nPICPreset=v44\n";
  Install(lines);
  const std::u16string data = package_.data_file.u16string();
  int with_keys = 0;
  for (int n = -1; n <= 70; ++n) {
    char16_t buf[260] = {};
    // 0 to 67 are 68 numbers; 46 to 49 and 63 have no key, which leaves 68 - 5 = 63, the count
    // checked after the loop. The loop runs from -1 to 70 to pass both ends.
    const bool has = n >= 0 && n <= 67 && !(n >= 46 && n <= 49) && n != 63;
    EXPECT_EQ(GetDriverIniKey(n, buf, 260, data.c_str()), has ? 1 : 0) << n;
    if (!has) continue;
    ++with_keys;
    // Entry 58 is the package's registry access module.
    const std::u16string value = n == 58 ? u"NVAUDF64.so" : u"v" + zel::ToUtf16(std::to_string(n));
    EXPECT_EQ(std::u16string(buf), value) << n;
    // buf is used again here, so the bare value had to be compared before. The free function gives
    // the value as written; the member puts the driver folder before it.
    EXPECT_EQ(flnx_.GetDriverIniValue(package_.printer, buf, 260, n), 1) << n;
    EXPECT_EQ(std::u16string(buf), Folder() + value) << "placed beside the data file";
  }
  EXPECT_EQ(with_keys, 63);
  EXPECT_EQ(GetDriverIniKey(1, nullptr, 0, nullptr), 0);
}

TEST_F(FlnxTest, AnErrorValueIsMissing) {
  Install("CfgFileI=Error\nNVIBSRI=Error\n");
  char16_t buf[64];
  EXPECT_EQ(GetDriverIniKey(1, buf, 64, package_.data_file.u16string().c_str()), 0);
  // The text is copied out although the call returned 0, so a caller has to go by the return value
  // and not by whether the buffer was filled.
  EXPECT_EQ(std::u16string(buf), u"Error");
  EXPECT_EQ(flnx_.GetCfgFilePath(buf, 64, nullptr), 0);
  // Without entry 41 the auxiliary program has its built-in name.
  EXPECT_EQ(flnx_.GetAuxProgramName(buf, 64), 1);
  EXPECT_EQ(std::u16string(buf), u"NVIBSR30.EXE");
}

TEST_F(FlnxTest, AChangedDataFileIsReadAgain) {
  Install("LangIDI=1041\n");
  const std::u16string data = package_.data_file.u16string();
  const auto entry3 = [&] {
    char16_t buf[64] = {};
    EXPECT_EQ(GetDriverIniKey(3, buf, 64, data.c_str()), 1);
    return std::u16string(buf);
  };
  // Rewrites in place, of the same size, as a file's times may not show.
  const auto rewrite = [&](const std::string& from, const std::string& to) {
    std::string text;
    ASSERT_TRUE(zel::ReadWholeFile(package_.data_file, &text));
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), to);
    // Opened for update, so the file is neither cut to zero length nor replaced by another: only
    // its bytes change, and its size stays the same.
    std::FILE* f = std::fopen(package_.data_file.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
  };
  EXPECT_EQ(entry3(), u"1041");
  rewrite("LangIDI=1041", "LangIDI=1042");
  EXPECT_EQ(entry3(), u"1042") << "just written";
  // A file left alone for a while is read once and kept; a change shows.
  const zel::test::ShortSettle settle;
  // Waits out the shortened settle period, so that the next two reads meet a file whose content
  // may be kept. The rewrite after them must then be noticed all the same.
  std::this_thread::sleep_for(settle.Past());
  EXPECT_EQ(entry3(), u"1042");
  EXPECT_EQ(entry3(), u"1042");
  rewrite("LangIDI=1042", "LangIDI=1043");
  EXPECT_EQ(entry3(), u"1043") << "rewritten in place";
  std::string text;
  ASSERT_TRUE(zel::ReadWholeFile(package_.data_file, &text));
  text.replace(text.find("LangIDI=1043"), 12, "LangIDI=1044");
  ASSERT_TRUE(zel::WriteFileAtomic(package_.data_file, text, false));
  EXPECT_EQ(entry3(), u"1044") << "replaced";
  fs::remove(package_.data_file);
  char16_t buf[64] = {};
  EXPECT_EQ(GetDriverIniKey(3, buf, 64, data.c_str()), 0) << "removed";
}

// A language number holds the primary language in its low ten bits and the sub-language above
// them. 17 is 0x11 with sub-language 0 and matches both 0x0411 and 0x0811. 2057 is 0x0809: it
// shares primary 0x09 with 0x0409, but its sub-language is 2 and not 1, so it fails. In the last
// case the folder part before 1041 does not disturb the match.
TEST_F(FlnxTest, TheDriverLanguageMatchesByPrimaryAndSubLanguage) {
  struct Case {
    const char* lang_id;
    std::uint16_t user;
    int expected;
  };
  for (const Case& c : {Case{"1041", 0x0411, 1}, Case{"17", 0x0411, 1}, Case{"17", 0x0811, 1},
                        Case{"2057", 0x0409, 0}, Case{"1033", 0x0409, 1}, Case{"1041", 0x0409, 0},
                        Case{"lang/1041", 0x0411, 1}}) {
    // Each case has a root, package and object of its own, so no locale or data file carries over
    // from the case before.
    zel::test::MemoryRoot root(zel::test::kTestRootRoom);
    zel::test::DriverPackage package;
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", std::string("LangIDI=") + c.lang_id +
                                                               "\nHelpFile=own.chm\nHelpFileS=other.chm\n",
                                                &package));
    SetUserLanguage(c.user);
    CFlnx flnx;
    ASSERT_EQ(flnx.Init(u"Queue", kModel.c_str(), package.printer), 1);
    EXPECT_EQ(flnx.IsDriverLanguage(package.printer), c.expected) << c.lang_id << " " << c.user;
    char16_t buf[260];
    // The match also picks the help file: HelpFile when the languages agree, HelpFileS when they
    // do not.
    ASSERT_EQ(flnx.GetHelpFile(buf, 260), 1);
    EXPECT_EQ(std::u16string(buf), zel::ToUtf16(package.folder.string()) + (c.expected ? u"/own.chm" : u"/other.chm"));
  }
}

// Only the second entry of the pair is in the data file, while the user's language equals the
// driver's. The module's library call is made to fail, so the answer can come only from the data
// file, and the entry that is there is used.
TEST_F(FlnxTest, APairFallsBackToItsOtherEntry) {
  Install("LangIDI=1041\nUIRES2ModuleI64=res2.so\n");
  SetUserLanguage(0x0411);
  Fixture("[Fail]\nLMWGetLibraryPath=-1\n");
  char16_t buf[260];
  ASSERT_EQ(flnx_.GetUiResourceModule(buf, 260), 1);
  EXPECT_EQ(std::u16string(buf), Folder() + u"res2.so");
}

TEST_F(FlnxTest, TheLanguageModuleAnswersFirstForItsKeys) {
  Install("UIRESModuleI64=res.so\nHelpFile=help.chm\n");
  Fixture("[Library]\nUIRESModuleI64=lm/res_jp.so\nHelpFile=lm/help_jp.chm\n[Module]\nWatermarkFile=NVWAT.DAT\n"
          "[Stored]\nSOFTWARE\\NORVO\\Region|Code=dword:81\n");
  char16_t buf[260];
  ASSERT_EQ(flnx_.GetUiResourceModule(buf, 260), 1);
  EXPECT_EQ(std::u16string(buf), u"lm/res_jp.so") << "as the module gives it, no folder added";
  ASSERT_EQ(flnx_.GetLanguageHelpFile(buf, 260), 1);
  EXPECT_EQ(std::u16string(buf), u"lm/help_jp.chm");
  // HelpFile has a value in both places: GetLanguageHelpFile gives the module's, GetHelpFile the
  // data file's with the folder before it.
  ASSERT_EQ(flnx_.GetHelpFile(buf, 260), 1);
  EXPECT_EQ(std::u16string(buf), Folder() + u"help.chm");
  std::uint32_t code = 0, size = 4;
  // The fixture's number is read as decimal: dword:81 comes back as 81, not as 0x81, which would
  // be 129.
  EXPECT_EQ(flnx_.QueryLanguageModule(u"SOFTWARE\\NORVO\\Region", u"Code", &code, &size), 0);
  EXPECT_EQ(code, 81u);
  EXPECT_EQ(flnx_.QueryLanguageModule(nullptr, u"Code", &code, &size), zel::drv::kEInvalidArg);
  // The watermark record file: the module's name, in the driver's files folder.
  ASSERT_EQ(flnx_.GetWatermarkFilePath(buf, 260, 0), 1);
  EXPECT_EQ(std::u16string(buf), zel::ToUtf16((zel::ProgramDataFolder() / "NORVO" / "QM-8200" / "NVWAT.DAT").string()));
}

TEST_F(FlnxTest, WithoutTheLanguageModuleTheEntriesDecide) {
  Install("WatFileI=wat.dat\nUIRESModuleI64=res.so\n");
  // The module goes after Init has already succeeded, so its absence has to be coped with at the
  // time of a lookup.
  fs::remove(package_.folder / "NVLMW64.so");
  char16_t buf[260];
  ASSERT_EQ(flnx_.GetUiResourceModule(buf, 260), 1);
  EXPECT_EQ(std::u16string(buf), Folder() + u"res.so");
  // The name now comes from WatFileI, but the folder is still the one under program data named
  // after the driver, QM-8200, and not the driver folder that other entries are placed in.
  ASSERT_EQ(flnx_.GetWatermarkFilePath(buf, 260, 0), 1);
  EXPECT_EQ(std::u16string(buf), zel::ToUtf16((zel::ProgramDataFolder() / "NORVO" / "QM-8200" / "wat.dat").string()));
}

TEST_F(FlnxTest, TheDataFilePathIsAskedOncePerObject) {
  Install("UIModuleI=ui/StudioUi.so\n");
  char16_t first[260], again[260];
  ASSERT_EQ(flnx_.GetDataFilePath(first, 260), 1);
  EXPECT_EQ(std::u16string(first), package_.data_file.u16string());
  // The printer goes: the object keeps answering from what it asked.
  ASSERT_TRUE(zel::spooler::DeletePrinter(u"Queue"));
  ASSERT_EQ(flnx_.GetDataFilePath(again, 260), 1);
  EXPECT_EQ(std::u16string(again), std::u16string(first));
  // This value was not asked for before the printer went, so it is read now through the kept data
  // file path. The folder part ui/ is dropped and no other is added.
  ASSERT_EQ(flnx_.GetUiModule(again, 260, 0), 1);
  EXPECT_EQ(std::u16string(again), u"StudioUi.so");
  CFlnx fresh;
  // Init succeeds even though the printer is gone; only the lookups fail. The auxiliary program's
  // built-in name is not given either, since it stands in for a missing entry and not for a
  // missing data file.
  ASSERT_EQ(fresh.Init(u"Queue", kModel.c_str(), package_.printer), 1);
  EXPECT_EQ(fresh.GetDataFilePath(again, 260), 0);
  EXPECT_EQ(fresh.GetAuxProgramName(again, 260), 0);
}

TEST_F(FlnxTest, ADataFileGivenAtInitIsTheOneAnswered) {
  Install("UIModuleI=ui/StudioUi.so\n");
  const std::u16string data = package_.data_file.u16string();
  CFlnx given;
  ASSERT_EQ(given.InitWithDataFile(u"Queue", kModel.c_str(), package_.printer, data.c_str()), 1);
  // The printer goes: the object answers from the file it was given.
  ASSERT_TRUE(zel::spooler::DeletePrinter(u"Queue"));
  char16_t buf[260];
  ASSERT_EQ(given.GetDataFilePath(buf, 260), 1);
  EXPECT_EQ(std::u16string(buf), data);
  ASSERT_EQ(given.GetUiModule(buf, 260, 0), 1);
  EXPECT_EQ(std::u16string(buf), u"StudioUi.so");
  CFlnx none;
  // A null data file is accepted at Init and shows only later, as 0 from each lookup that needs
  // the file.
  ASSERT_EQ(none.InitWithDataFile(u"Queue", kModel.c_str(), package_.printer, nullptr), 1);
  EXPECT_EQ(none.GetDataFilePath(buf, 260), 0);
  EXPECT_EQ(none.GetUiModule(buf, 260, 0), 0);
}

// The order of the requests is the test. Had the first suffixed call filled the cache, the plain
// one would give QM8200_K2.dat; did a suffixed call use the cache, the third would give
// QM8200.dat.
TEST_F(FlnxTest, ASuffixedModelDataRequestNeitherUsesNorFillsTheCache) {
  Install("CfgFileI=QM8200.dat\nCfgFileI_K2=QM8200_K2.dat\n");
  char16_t buf[260];
  ASSERT_EQ(flnx_.GetCfgFilePath(buf, 260, u"_K2"), 1);
  EXPECT_EQ(std::u16string(buf), Folder() + u"QM8200_K2.dat");
  ASSERT_EQ(flnx_.GetCfgFilePath(buf, 260, nullptr), 1);
  EXPECT_EQ(std::u16string(buf), Folder() + u"QM8200.dat");
  ASSERT_EQ(flnx_.GetCfgFilePath(buf, 260, u"_K2"), 1);
  EXPECT_EQ(std::u16string(buf), Folder() + u"QM8200_K2.dat");
  ASSERT_EQ(flnx_.GetCfgFilePath(buf, 260, u"_K9"), 1);
  EXPECT_EQ(std::u16string(buf), Folder() + u"QM8200.dat") << "an unknown suffix reads the plain key";
  // The cache answers the unsuffixed request after the data file changed.
  zel::test::WriteFile(package_.data_file, "[User Mode Printer Driver Information]\nCfgFileI=changed.dat\n");
  ASSERT_EQ(flnx_.GetCfgFilePath(buf, 260, nullptr), 1);
  EXPECT_EQ(std::u16string(buf), Folder() + u"QM8200.dat");
}

TEST_F(FlnxTest, TheFilesFolderIsMadeRecordedAndFoundAgain) {
  Install("UcfFileI=user.ucf\n");
  const fs::path expected = zel::ProgramDataFolder() / "NORVO" / "QM-8200 Studio";
  char16_t buf[260];
  ASSERT_EQ(flnx_.GetFilesFolder(kModel.c_str(), buf), 1);
  EXPECT_EQ(std::u16string(buf), zel::ToUtf16(expected.string()) + u"/");
  ASSERT_TRUE(fs::is_directory(expected));
  struct stat st{};
  ASSERT_EQ(::stat(expected.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07, 0u) << "not writable (nor readable) for every user";
  for (const std::u16string key : {u"SOFTWARE\\NORVO\\PRINTER\\QM-8200 Studio",
                                   u"SOFTWARE\\WOW6432Node\\NORVO\\PRINTER\\QM-8200 Studio"}) {
    zel::RegValue v;
    ASSERT_EQ(zel::RegGetValue(RegHive::LocalMachine, key, u"NVFilesPath", &v), zel::RegResult::Ok);
    EXPECT_EQ(v.AsString(), std::u16string(buf));
  }
  // A second object finds the folder through the value.
  zel::RegValue moved = zel::RegValue::String(zel::ToUtf16((zel::ProgramDataFolder() / "NORVO" / "Moved").string()) + u"/");
  // The new location lies inside the NORVO folder, which is what lets it be followed; the next
  // test stores locations that do not. Only the first of the two recorded keys is changed, and
  // that is enough.
  ASSERT_EQ(zel::RegSetValue(RegHive::LocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200 Studio", u"NVFilesPath", moved),
            zel::RegResult::Ok);
  CFlnx second;
  ASSERT_EQ(second.Init(u"Queue", kModel.c_str(), package_.printer), 1);
  ASSERT_EQ(second.GetFilesFolder(kModel.c_str(), buf), 1);
  EXPECT_EQ(std::u16string(buf), *moved.AsString()) << "taken without checking that it exists";
  ASSERT_EQ(second.GetUcfFilePath(buf, nullptr), 1);
  EXPECT_EQ(std::u16string(buf), *moved.AsString() + u"user.ucf");
}

// The same object is asked in each round and must put the value right each time, so the recorded
// location is looked at anew on every call and not kept after the first.
TEST_F(FlnxTest, AStoredFolderOutsideTheMakerFolderIsNotFollowed) {
  Install("");
  for (const std::u16string bad : {u"/tmp/elsewhere/", u"", u"../../etc/"}) {
    ASSERT_EQ(zel::RegCreateKey(RegHive::LocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200 Studio"), zel::RegResult::Ok);
    // The relative value is put behind the NORVO folder, so the stored text begins with the
    // permitted folder and yet climbs out of it. Comparing the beginnings of the paths would let
    // it through.
    const std::u16string outside = bad.empty() ? u"" : (bad[0] == u'/' ? bad : zel::ToUtf16((zel::ProgramDataFolder() / "NORVO").string()) + u"/" + bad);
    ASSERT_EQ(zel::RegSetValue(RegHive::LocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200 Studio", u"NVFilesPath",
                               zel::RegValue::String(outside)),
              zel::RegResult::Ok);
    char16_t buf[260];
    ASSERT_EQ(flnx_.GetFilesFolder(kModel.c_str(), buf), 1);
    const std::u16string ours = zel::ToUtf16((zel::ProgramDataFolder() / "NORVO" / "QM-8200 Studio").string()) + u"/";
    EXPECT_EQ(std::u16string(buf), ours) << zel::ToUtf8(outside);
    zel::RegValue v;
    ASSERT_EQ(zel::RegGetValue(RegHive::LocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200 Studio", u"NVFilesPath", &v),
              zel::RegResult::Ok);
    EXPECT_EQ(v.AsString(), ours) << "recorded anew";
  }
  // One step up from the NORVO folder is the program data folder, which is why the check below
  // looks for "escape" there.
  char16_t buf[260];
  EXPECT_EQ(flnx_.CreateFilesFolder(u"../escape", buf, 260), 0) << "a name is one folder";
  EXPECT_FALSE(fs::exists(zel::ProgramDataFolder() / "escape"));
}

TEST_F(FlnxTest, SystemAndWindowsFoldersEndInASeparator) {
  Install("");
  char16_t buf[260];
  flnx_.GetSystemFolder(buf, 260);
  EXPECT_EQ(std::u16string(buf), zel::ToUtf16(zel::SystemFolder().string()) + u"/");
  flnx_.GetWindowsFolder(buf, 260);
  EXPECT_EQ(std::u16string(buf), zel::ToUtf16((zel::MachineRoot() / "Windows").string()) + u"/");
  // Starts at 7 so that the 0 expected afterwards proves the call wrote it.
  std::uint16_t word = 7;
  EXPECT_EQ(flnx_.GetBlankWord(&word), 1);
  EXPECT_EQ(word, 0);
  ASSERT_EQ(flnx_.GetDriverName(buf), 1);
  EXPECT_EQ(std::u16string(buf), u"QM-8200");
  ASSERT_EQ(flnx_.GetDriverFolder(buf), 1);
  EXPECT_EQ(std::u16string(buf), Folder());
}

TEST(UiCoreMutex, NamesThePrinterWithCommasAndReleasesOnce) {
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  CUiCoreMutex mutex;
  EXPECT_EQ(mutex.Release(), 0);
  ASSERT_EQ(mutex.Acquire(u"\\\\srv\\Queue"), CUiCoreMutex::kSignaled);
  // Every backslash of the printer name turns into a comma: \\srv\Queue has three, two in front
  // and one in the middle.
  EXPECT_EQ(std::u16string(mutex.Name()), u"NVUICORE_,,srv,Queue");
  EXPECT_EQ(mutex.Release(), 1);
  EXPECT_EQ(mutex.Release(), 0);
}

// A second process takes the printer's mutex and holds it until told, or
// for ever.
pid_t HoldInChild(int ready_fd, int release_fd) {
  // The child never returns from here. It leaves by _exit, which runs no destructors or exit
  // handlers, so it neither takes down the root it shares with the parent nor goes on with the
  // tests.
  const pid_t pid = fork();
  if (pid != 0) return pid;
  CUiCoreMutex mutex;
  const int rc = mutex.Acquire(u"Queue");
  const char c = rc == CUiCoreMutex::kSignaled ? 'y' : 'n';
  if (write(ready_fd, &c, 1) != 1) _exit(2);
  char go;
  // One byte on release_fd is the signal to let go. With a negative release_fd the child keeps the
  // mutex and sleeps until a signal ends it.
  if (release_fd >= 0 && read(release_fd, &go, 1) == 1) mutex.Release();
  else
    pause();
  _exit(0);
}

// HoldInChild once the child holds the mutex; -1 when it could not.
pid_t Holding(int ready[2], int release_fd) {
  if (pipe(ready) != 0) return -1;
  const pid_t child = HoldInChild(ready[1], release_fd);
  char c = 0;
  if (child <= 0 || read(ready[0], &c, 1) != 1 || c != 'y') return -1;
  return child;
}

TEST(UiCoreMutex, TwoProcessesTakeTurns) {
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = HoldInChild(ready[1], release[0]);
  ASSERT_GT(child, 0);
  char c = 0;
  // Waits for the child's report; without it the parent could take the mutex first and there would
  // be no turn to wait for.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  // Release the child's hold shortly after we start waiting.
  const auto start = std::chrono::steady_clock::now();
  // The byte fits in the pipe, so this does not block. The child may let go before or after
  // Acquire begins, and both orders must end in kSignaled.
  ASSERT_EQ(write(release[1], "g", 1), 1);
  CUiCoreMutex mutex;
  EXPECT_EQ(mutex.Acquire(u"Queue"), CUiCoreMutex::kSignaled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(CUiCoreMutex::kWaitMs));
  EXPECT_EQ(mutex.Release(), 1);
  int status = 0;
  waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// The wait is ten seconds unless given; a holder that lets go within it
// is followed, one that never does is given up on at its end.
TEST(UiCoreMutex, AWaiterGoesOnAfterTheWaitWhenTheHolderNeverReleases) {
  EXPECT_EQ(CUiCoreMutex::kWaitMs, 10000);
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  const long wait_ms = 600;
  {
    int ready[2], release[2];
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = Holding(ready, release[0]);
    ASSERT_GT(child, 0);
    // The child lets go after 600 / 6 = 100 ms, well inside the 600 ms wait. The thread starts
    // only after the fork, and is joined before the pipe it writes to is closed.
    std::thread releaser([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms / 6));
      EXPECT_EQ(write(release[1], "g", 1), 1);
    });
    CUiCoreMutex mutex;
    EXPECT_EQ(mutex.Acquire(u"Queue", wait_ms), CUiCoreMutex::kSignaled) << "released within the wait";
    releaser.join();
    EXPECT_EQ(mutex.Release(), 1);
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  }
  int ready[2];
  const pid_t child = Holding(ready, -1);
  ASSERT_GT(child, 0);
  const auto start = std::chrono::steady_clock::now();
  CUiCoreMutex mutex;
  EXPECT_EQ(mutex.Acquire(u"Queue", wait_ms), CUiCoreMutex::kTimeout);
  // The wait must really have been served: at least 550 ms of the 600, with 50 ms left for timer
  // differences.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(wait_ms - 50));
  EXPECT_EQ(mutex.Release(), 1) << "the open mutex is closed";
  // The child sits in pause and would not end by itself. It is killed only after the timeout has
  // been seen, because its end would also end its hold.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
