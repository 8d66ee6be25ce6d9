// The setup's file, folder, path, shortcut, process and system functions on
// a private machine root.
#include "setup/driverwizard/common/cmn_func.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <thread>

#include "driver/support/shortcuts.h"
#include "platform/atomic_file.h"
#include "platform/module_loader.h"
#include "platform/pending_removal.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform/ui/resources/resource_sources.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/common/text_functions.h"
#include "testsupport/python.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;
using zel::ToUtf16;
using zel::ToUtf8;

std::u16string P(const fs::path& p) { return PathText(p); }

// Runs the Python reader on the link with a 30 second limit. Its error output is merged into the
// result, so a failed run returns "failed: ..." and the comparison that then fails prints the
// reason.
std::string ReadLink(const fs::path& file) {
  std::string out;
  zel::SpawnOptions opts;
  opts.stderr_to_stdout = true;
  const int rc = zel::RunProcess(
      {zel::test::Python(), (zel::test::SourceDir() / "setup/driverwizard/common/tests/read_shell_link.py").string(),
       file.string()},
      &out, std::chrono::seconds(30), opts);
  return rc == 0 ? out : "failed: " + out;
}

// gtest builds a new fixture for each test, so root_ is set up before the body and destroyed after
// it, and no test may count on files left by another.
class CmnFuncTest : public ::testing::Test {
 protected:
  zel::test::TempRoot root_;
};

TEST_F(CmnFuncTest, ShortcutsReadByAnIndependentReader) {
  const fs::path tool = root_.path() / "Program Files" / "Norvo" / "CarePanel";
  fs::create_directories(tool.parent_path());
  zel::test::WriteFile(tool, "");
  const fs::path icon = root_.path() / "Program Files" / "Norvo" / "CarePanel.res";
  zel::test::WriteFile(icon, "");
  const fs::path menu = root_.path() / "menu";
  fs::create_directories(menu);
  // One row per shortcut variant. A null argument text leaves the Arguments line out, while an
  // empty one writes an empty line. The index 3 is passed for every row but shows only where an
  // icon is recorded: not without a source, nor for none.ico, which does not exist. For
  // progman.exe neither the folder nor the case of the given path matters.
  struct Case {
    const char* name;
    const char16_t* arguments;
    const char16_t* description;
    std::u16string icon_source;
    bool has_icon_source;
    std::string want;
  } cases[] = {
      {"all.lnk", u"/p:1", u"保守 ツール", P(icon), true,
       "Target: " + tool.string() + "\nArguments: /p:1\nDescription: 保守 ツール\nIcon: " + icon.string() +
           "\nIconIndex: 3\n"},
      {"bare.lnk", nullptr, nullptr, u"", false, "Target: " + tool.string() + "\n"},
      {"progman.lnk", nullptr, nullptr, u"D:\\ANY\\ProgMan.EXE", true,
       "Target: " + tool.string() + "\nIcon: " + (zel::SystemFolder() / "progman.exe").string() + "\nIconIndex: 3\n"},
      {"missing-icon.lnk", u"", nullptr, P(root_.path() / "none.ico"), true,
       "Target: " + tool.string() + "\nArguments: \n"},
  };
  for (const Case& c : cases) {
    const fs::path link = menu / c.name;
    ASSERT_EQ(CreateShortcut(P(tool), c.arguments, P(link), c.description,
                             c.has_icon_source ? c.icon_source.c_str() : nullptr, 3),
              1)
        << c.name;
    EXPECT_EQ(ReadLink(link), c.want) << c.name;
    std::u16string target;
    // Starts as the opposite of the expected answer, so the check below proves that the call wrote
    // it.
    bool folder = true;
    ASSERT_EQ(GetShortcutTarget(&target, &folder, P(link)), 1) << c.name;
    EXPECT_EQ(target, P(tool));
    EXPECT_FALSE(folder);
  }
  // An empty target is refused.
  EXPECT_EQ(CreateShortcut(u"", nullptr, P(menu / "x.lnk"), nullptr, nullptr, 0), 0);

  // An internet shortcut has no target.
  const fs::path url = menu / "Norvo on the web.url";
  ASSERT_EQ(CreateUrlShortcut(P(url), u"https://www.norvo.example/qm8200"), 1);
  EXPECT_EQ(ReadLink(url), "URL: https://www.norvo.example/qm8200\n");
  // Both outputs may be null here; the answer 0 is the same for a link without a target and for a
  // link file that does not exist.
  EXPECT_EQ(GetShortcutTarget(nullptr, nullptr, P(url)), 0);
  EXPECT_EQ(GetShortcutTarget(nullptr, nullptr, P(menu / "none.lnk")), 0);

  // A folder target, and the driver's own Start-menu link.
  ASSERT_EQ(CreateShortcut(P(root_.path() / "Program Files"), nullptr, P(menu / "folder.lnk"), nullptr, nullptr, 0), 1);
  bool folder = false;
  std::u16string target;
  ASSERT_EQ(GetShortcutTarget(&target, &folder, P(menu / "folder.lnk")), 1);
  EXPECT_TRUE(folder);
  CNVShortcutHelper helper;
  // The "Driver" folder does not exist yet, so the helper has to make it. It answers 0 for
  // success, unlike CreateShortcut above, which answers 1.
  ShortcutEntry entry{P(menu / "Driver" / "Status.lnk"), P(tool), u"/status"};
  ASSERT_EQ(helper.CreateShortcut(&entry), 0);
  EXPECT_EQ(ReadLink(menu / "Driver" / "Status.lnk"), "Target: " + tool.string() + "\nArguments: /status\n");
  // folder is still true from the folder link, so the false expected below must come from this
  // call.
  ASSERT_EQ(GetShortcutTarget(&target, &folder, P(menu / "Driver" / "Status.lnk")), 1);
  EXPECT_EQ(target, P(tool));
  EXPECT_FALSE(folder);
}

// Removes the file, timing the attempts; exit 0 when it was scheduled after
// about a second, 1 when deleted, 2 neither, 3 too fast.
[[noreturn]] void RemoveAndTime(const fs::path& file) {
  const auto start = std::chrono::steady_clock::now();
  const std::uint32_t r = FileRemoveEx(PathText(file), nullptr, false);
  const auto spent = std::chrono::steady_clock::now() - start;
  // _exit ends the forked child without running destructors or exit handlers, so the child does
  // not tear down the fixture that the parent still uses.
  if (r == 0) _exit(1);
  if (r != kRemoveScheduled) _exit(2);
  // Ten attempts 100 ms apart have nine waits between them, which makes 900 ms the least time a
  // full set of retries can take.
  _exit(spent >= std::chrono::milliseconds(900) ? 0 : 3);
}

TEST_F(CmnFuncTest, FileRemoveExRetriesThenSchedules) {
  const fs::path dir = root_.path() / "locked";
  fs::create_directories(dir);
  const fs::path file = dir / "in use.dll";
  zel::test::WriteFile(file, "x");
  // A missing file is not retried but still scheduled.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FileRemoveEx(P(dir / "missing.dll"), nullptr, false), kRemoveScheduled);
  // Less than a single 100 ms wait, so one retry would already fail this.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
  // A file whose folder the remover may not write: ten attempts 100 ms
  // apart, then left for the restart.
  ::chmod(dir.c_str(), 0555);
  // The child may run as another user and must still write the pending list, so the run folder has
  // to exist and be open to everyone before the fork.
  fs::create_directories(zel::RunFolder());
  ::chmod(root_.path().c_str(), 0777);
  ::chmod(zel::RunFolder().c_str(), 0777);
  // Scheduling missing.dll may already have made the list under the parent's user; without write
  // rights for others the child could not add its entry.
  if (fs::exists(zel::PendingRemovalFile())) ::chmod(zel::PendingRemovalFile().c_str(), 0666);
  const pid_t child = ::fork();
  if (child == 0) {
    // Root ignores the 0555 mode and would simply delete the file, so a root child first becomes
    // user 65534. Groups and group id go before the user id, because after setuid the process may
    // no longer change them. Exit code 20 keeps a failure here apart from the codes 0 to 3 of
    // RemoveAndTime.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(20);
    RemoveAndTime(file);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  // 0 means scheduled and not too fast; any other value names the step that went wrong.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::chmod(dir.c_str(), 0755);
  EXPECT_TRUE(fs::exists(file));
  // Parent and child wrote to the same list, so finding both names also shows that the child's
  // entry did not replace the parent's.
  std::string pending;
  ASSERT_TRUE(zel::ReadWholeFile(zel::PendingRemovalFile(), &pending));
  EXPECT_NE(pending.find("missing.dll"), std::string::npos);
  EXPECT_NE(pending.find("in use.dll"), std::string::npos);
  // A plain file goes at once, its read-only mark cleared when asked.
  const fs::path plain = root_.path() / "plain.txt";
  zel::test::WriteFile(plain, "x");
  ::chmod(plain.c_str(), 0444);
  EXPECT_EQ(FileRemoveEx(P(plain), nullptr, true), 0u);
  EXPECT_FALSE(fs::exists(plain));
}

TEST_F(CmnFuncTest, FoldersAndPatterns) {
  const fs::path a = root_.path() / "A";
  fs::create_directories(a);
  CPtrArrayEx created;
  // The base has "/" and the new part "\", so the call must split at both. A exists already and
  // only B and C are made, listed parent first.
  const std::u16string abc = P(a) + u"\\B\\C";
  ASSERT_EQ(CreateFolderPath(abc, &created), 1);
  ASSERT_EQ(created.GetSize(), 2u);
  // The listed texts join with "\\"; they name the folders made.
  EXPECT_EQ(FsPath(created.StringAt(0)), a / "B");
  EXPECT_EQ(FsPath(created.StringAt(1)), a / "B" / "C");
  EXPECT_TRUE(fs::is_directory(a / "B" / "C"));
  // A second run succeeds as well but lists nothing: the list holds folders made by that call, not
  // folders found.
  CPtrArrayEx again;
  ASSERT_EQ(CreateFolderPath(abc, &again), 1);
  EXPECT_EQ(again.GetSize(), 0u);
  // An empty path counts as done, and the list may be null.
  EXPECT_EQ(CreateFolderPath(u"", nullptr), 1);

  // A holds only the nested folders B and C. Folders alone do not count as content, and a folder
  // that does not exist is also without files.
  EXPECT_EQ(IsFolderWithoutFiles(P(a)), 1);
  EXPECT_EQ(IsFolderWithoutFiles(P(root_.path() / "nothing")), 1);
  zel::test::WriteFile(a / "B" / "C" / "x.icm", "x");
  // x.icm lies two levels down, so the search has to go through subfolders.
  EXPECT_EQ(IsFolderWithoutFiles(P(a)), 0);

  // The last part may be a pattern, matched without regard to case, and want_folder chooses which
  // kind counts. C is a folder without a dot in its name, so "*.*" does not find it under B but
  // "*" does; B itself is not found when a file is wanted.
  struct Case {
    std::u16string path;
    bool want_folder;
    int exists;
  } cases[] = {
      {P(a) + u"/B/*.*", true, 0},      {P(a) + u"/B/C/*.*", false, 1}, {P(a) + u"/B/C/*.ICM", false, 1},
      {P(a) + u"/B/C/x.ic?", false, 1}, {P(a) + u"/B/*", true, 1},      {P(a) + u"\\B", true, 1},
      {P(a) + u"/B", false, 0},         {P(a) + u"/none", false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PathExists(c.path, c.want_folder), c.exists) << ToUtf8(c.path);

  // 0 is the number of entries left behind. The folder itself goes too, which is why the second
  // call answers -1.
  EXPECT_EQ(RemoveDirectoryTree(P(a), true), 0);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(RemoveDirectoryTree(P(a), true), -1);
}

TEST_F(CmnFuncTest, FolderNumbersAndProtectedFolders) {
  std::u16string out;
  ASSERT_EQ(GetDirIdPath(&out, nullptr, 53), 1);
  // The last part is taken from the answer itself, so this checks only that the folder lies
  // directly under Users, whatever its name.
  EXPECT_EQ(out, P(zel::MachineRoot() / "Users") + u"/" + out.substr(out.rfind(u'/') + 1));
  std::u16string profile;
  ASSERT_EQ(GetSpecialFolderPath(&profile, 40), 1);
  EXPECT_EQ(out, profile);
  // A number without a folder gives 0.
  EXPECT_EQ(GetDirIdPath(&out, nullptr, 2), 0);
  ASSERT_EQ(GetDirIdPath(&out, nullptr, 12), 1);
  EXPECT_EQ(out, P(zel::SystemFolder() / "drivers"));
  ASSERT_EQ(GetDirIdPath(&out, nullptr, 20), 1);
  EXPECT_EQ(out, P(zel::MachineRoot() / "Windows"));
  ASSERT_EQ(GetDirIdPath(&out, nullptr, 1), 1);
  EXPECT_EQ(out, P(zel::test::BinDir()));
  std::u16string drivers;
  ASSERT_EQ(GetDirIdPath(&drivers, nullptr, 52), 1);
  // 66000 and 52 must lead to the same folder.
  ASSERT_EQ(GetDirIdPath(&out, nullptr, 66000), 1);
  EXPECT_EQ(out, drivers);

  std::u16string startup;
  ASSERT_EQ(GetSpecialFolderPath(&startup, 7), 1);
  EXPECT_EQ(IsProtectedFolder(nullptr, startup), 1);
  // A closing separator must not hide a protected folder from the comparison.
  EXPECT_EQ(IsProtectedFolder(nullptr, drivers + u"/"), 1);
  EXPECT_EQ(IsProtectedFolder(nullptr, P(zel::SystemFolder())), 1);
  // A product folder below Program Files is not protected.
  EXPECT_EQ(IsProtectedFolder(nullptr, P(root_.path() / "Program Files" / "Norvo")), 0);
}

TEST_F(CmnFuncTest, PathTexts) {
  // A "\" is added only where the base lacks a separator, and not after "C:". A leading "..\"
  // drops the last part of the base and ".\" is skipped. The last row needs 6 + 1 + 300 = 307
  // units, more than the 260 allowed, so it fails and its output is not compared.
  struct Join {
    std::u16string base, name;
    std::size_t size;
    int ok;
    std::u16string out;
  } joins[] = {
      {u"/opt/a", u"b", 260, 1, u"/opt/a\\b"},       {u"/opt/a/", u"b", 260, 1, u"/opt/a/b"},
      {u"/opt/a", u"..\\b", 260, 1, u"/opt\\b"},      {u"/opt/a", u".\\b", 260, 1, u"/opt/a\\b"},
      {u"C:", u"b", 260, 1, u"C:b"},                   {u"/opt/a", u"/b", 260, 1, u"/opt/a/b"},
      {u"/opt/a", std::u16string(300, u'x'), 260, 0, u""},
  };
  for (const Join& j : joins) {
    std::u16string out;
    EXPECT_EQ(JoinPath(j.base, &out, j.name, j.size), j.ok) << ToUtf8(j.base) << " + " << ToUtf8(j.name);
    if (j.ok) EXPECT_EQ(out, j.out) << ToUtf8(j.base) << " + " << ToUtf8(j.name);
  }
  std::u16string out;
  EXPECT_EQ(IsUncPath(u"\\\\server\\share"), 1);
  EXPECT_EQ(IsUncPath(u"//server/share"), 1);
  EXPECT_EQ(IsUncPath(u"/opt"), 0);
  ASSERT_EQ(GetPathRoot(u"\\\\server\\share\\x", &out), 1);
  // The root of a network path ends after the server; the share is not part of it.
  EXPECT_EQ(out, u"\\\\server");
  ASSERT_EQ(GetPathRoot(u"C:\\x", &out), 1);
  EXPECT_EQ(out, u"C:");
  ASSERT_EQ(GetPathRoot(u"/opt/x", &out), 1);
  EXPECT_EQ(out, u"/");
  EXPECT_EQ(GetPathRoot(u"relative", &out), 0);
  ASSERT_EQ(GetLocalDrive(u"D:\\media\\x", &out), 1);
  EXPECT_EQ(out, u"D:");
  ASSERT_EQ(GetLocalDrive(u"/media/x", &out), 1);
  EXPECT_EQ(out, u"/");
  EXPECT_EQ(GetLocalDrive(u"\\\\server\\share", &out), 0);
  // The last separator of either kind divides folder and name.
  ASSERT_EQ(GetFolderOfPath(u"/opt/a\\b.eif", &out), 1);
  EXPECT_EQ(out, u"/opt/a");
  ASSERT_EQ(GetFileNameOfPath(&out, u"/opt/a\\b.eif"), 1);
  EXPECT_EQ(out, u"b.eif");
  // Without an extension the new one is appended.
  std::u16string p = u"/opt/DriverWizard";
  ReplaceExtension(&p, u".dat");
  EXPECT_EQ(p, u"/opt/DriverWizard.dat");
  // The dot in "opt.d" belongs to a folder and must stay, and an extension given without its dot
  // gets one.
  p = u"/opt.d/setup.exe";
  ReplaceExtension(&p, u"dat");
  EXPECT_EQ(p, u"/opt.d/setup.dat");
  p = u"rel\\x";
  ASSERT_EQ(MakeAbsolutePath(&p, u"/base", 260), 1);
  EXPECT_EQ(p, u"/base\\rel\\x");
  p = u"/abs";
  ASSERT_EQ(MakeAbsolutePath(&p, u"/base", 260), 1);
  EXPECT_EQ(p, u"/abs");
  // The root keeps its separator, as in "C:\", while a closing separator is no part of its own:
  // "/a/b/" loses "b". Texts without a part to remove stay as they are.
  struct Cut {
    std::u16string in, out;
  } cuts[] = {{u"C:\\a", u"C:\\"}, {u"C:\\a\\b", u"C:\\a"}, {u"/a/b/", u"/a"}, {u"name", u"name"}, {u"\\\\", u"\\\\"}};
  for (const Cut& c : cuts) {
    std::u16string t = c.in;
    PathRemoveLastPart(&t);
    EXPECT_EQ(t, c.out) << ToUtf8(c.in);
  }
}

TEST_F(CmnFuncTest, ProcessesRunInTheirFolder) {
  const fs::path dir = root_.path() / "kick module";
  fs::create_directories(dir);
  const fs::path program = dir / "deviceop";
  // The script writes its working folder, then its argument count and first two arguments, into
  // "ran" beside itself. That shows both where the process was started and how the argument text
  // was split.
  zel::test::WriteFile(program, "#!/bin/sh\npwd > \"$(dirname \"$0\")/ran\"\necho \"$#:$1:$2\" >> \"$(dirname \"$0\")/ran\"\n");
  ::chmod(program.c_str(), 0755);
  // The blanks at both ends must not become arguments: the count is 2, and the quoted name arrives
  // as one argument without its quotes.
  const pid_t pid = StartProcess(P(program), u"  /install \"QM-8200 Lab\"  ");
  ASSERT_GT(pid, 0);
  // The file is complete only once the process has ended, so the wait must come before the read; a
  // null window is accepted.
  WaitProcessWithPump(pid, nullptr);
  EXPECT_EQ(zel::test::ReadFile(dir / "ran"), dir.string() + "\n2:/install:QM-8200 Lab\n");
  // A quoted value inside the first argument is grouped like any other.
  fs::remove(dir / "ran");
  const pid_t quoted = StartProcess(P(program), u"/DRV:\"NORVO QM-8200\" /W32:0x1");
  ASSERT_GT(quoted, 0);
  WaitProcessWithPump(quoted, nullptr);
  EXPECT_EQ(zel::test::ReadFile(dir / "ran"), dir.string() + "\n2:/DRV:NORVO QM-8200:/W32:0x1\n");
  // A program that does not exist gives 0, not a process id.
  EXPECT_EQ(StartProcess(P(dir / "missing"), u""), 0);
}

TEST_F(CmnFuncTest, ResourcesAndVersionsOfTheBundleBeside) {
  // The program is an empty file, so everything read below can come only from the .res file copied
  // beside it.
  const fs::path program = root_.path() / "Media" / "DriverWizard";
  fs::create_directories(program.parent_path());
  zel::test::WriteFile(program, "");
  fs::copy_file(zel::test::BinDir() / "DriverWizard.res", root_.path() / "Media" / "DriverWizard.res");
  ResourceHolder holder;
  // The number 128 travels in the pointer itself, in the manner of Windows integer resource names;
  // it is not the address of a text.
  ASSERT_EQ(LoadModuleResource(P(program), u"SETUPDAT", reinterpret_cast<const char16_t*>(128), &holder), 1);
  const fs::path written = root_.path() / "settings.dat";
  ASSERT_EQ(WriteResourceToFile(P(written), holder), 1);
  EXPECT_EQ(zel::test::ReadFile(written), zel::test::ReadFile(zel::test::SourceDir() / "data/setup/DriverWizard.dat"));
  // An empty holder is refused. The size check at the end of this test shows that the earlier file
  // keeps its content.
  EXPECT_EQ(WriteResourceToFile(P(written), ResourceHolder{}), 0);
  VersionNumbers v;
  ASSERT_EQ(GetFileVersionNumbers(nullptr, &v, P(program)), 1);
  EXPECT_EQ(v.major, 7u);  // the bundle's version 7.60.0.0
  EXPECT_EQ(v.minor, 60u);
  std::u16string comments;
  ASSERT_EQ(GetVersionComments(P(program), nullptr, &comments), 1);
  EXPECT_EQ(comments, u"Norvo QM-8200 Setup");
  EXPECT_FALSE(GetVersionBlock(P(program), nullptr).empty());
  // No bundle, no version.
  EXPECT_EQ(GetFileVersionNumbers(nullptr, &v, P(written)), 0);
  EXPECT_TRUE(GetVersionBlock(P(written), nullptr).empty());
  EXPECT_EQ(LoadModuleResource(P(written), u"SETUPDAT", reinterpret_cast<const char16_t*>(128), &holder), 0);
  // The shell's animations come from its bundle in the system folder.
  EXPECT_EQ(LoadShellAvi(&holder, 161), 0);
  zel::ui::ResourceSources shell;
  // The length is given because the text holds NUL bytes, at which a plain literal would be cut: 4
  // + 4 + 8 = 16 bytes.
  const std::string avi("RIFF\x08\0\0\0AVI LIST", 16);
  shell.AddData(zel::ResourceKey(u"AVI"), zel::ResourceKey(std::uint16_t{161}),
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(avi.data()), avi.size()));
  const auto bundle = shell.Bytes();
  fs::create_directories(zel::SystemFolder());
  zel::test::WriteFile(zel::SystemFolder() / "shell32.res", std::string(bundle.begin(), bundle.end()));
  ASSERT_EQ(LoadShellAvi(&holder, 161), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(holder.data), holder.size), avi);
  ASSERT_EQ(WriteResourceToFile(P(root_.path() / "FileCopy.avi"), holder), 1);
  EXPECT_EQ(zel::test::ReadFile(root_.path() / "FileCopy.avi"), avi);
  // The bundle is there now but holds only number 161.
  EXPECT_EQ(LoadShellAvi(&holder, 160), 0);
  std::uint64_t time = 0, size = 0;
  ASSERT_EQ(GetFileCreationTime(P(written), &time), 1);
  // 130000000000000000 steps of 100 ns are about 412 years, counted from 1601.
  EXPECT_GT(time, 130000000000000000ull);  // after 2012
  ASSERT_EQ(GetFileSize64(P(written), &size), 1);
  EXPECT_GT(size, 20000u);
}

TEST_F(CmnFuncTest, EntryPointsByWideName) {
  void* libm = zel::LoadModule("libm.so.6");
  ASSERT_NE(libm, nullptr) << zel::LastModuleError();
  EXPECT_NE(GetProcAddressW(nullptr, libm, u"cos"), nullptr);
  EXPECT_EQ(GetProcAddressW(nullptr, libm, u"DriverInstallExtensionW"), nullptr);
  // A null module gives null instead of a lookup in the program itself.
  EXPECT_EQ(GetProcAddressW(nullptr, nullptr, u"cos"), nullptr);
  // The name in the system's code page must fit.
  constexpr std::u16string_view kNls = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, kNls), zel::RegResult::Ok);
  // 932 selects the Japanese code page, in which each of the two characters below takes two bytes.
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kNls, u"ACP", zel::RegValue::String(u"932")),
            zel::RegResult::Ok);
  std::string ansi;
  // The size counts the closing NUL: four bytes of text do not fit in 4 but do in 5.
  EXPECT_EQ(ToAnsi(u"写真", &ansi, 4), 0);
  ASSERT_EQ(ToAnsi(u"写真", &ansi, 5), 1);
  EXPECT_EQ(ansi, "\x8E\xCA\x90\x5E");
}

TEST_F(CmnFuncTest, ArchitectureAndRights) {
  constexpr std::u16string_view kKey = u"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, kKey), zel::RegResult::Ok);
  // AMD64 answers 0 to both questions, as x86 does, so callers must not read the first answer as
  // "any 64-bit system". ALPHA64 shows that it can be 1 without Itanium.
  struct Case {
    const char16_t* architecture;
    int native64, itanium;
  } cases[] = {{u"AMD64", 0, 0}, {u"x86", 0, 0}, {u"IA64", 1, 1}, {u"ALPHA64", 1, 0}};
  for (const Case& c : cases) {
    // The value changes between rows within one process, so both functions have to read the
    // registry on each call; an answer kept from the first row would fail at IA64.
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kKey, u"PROCESSOR_ARCHITECTURE",
                               zel::RegValue::String(c.architecture)),
              zel::RegResult::Ok);
    EXPECT_EQ(IsNative64BitSystem(nullptr), c.native64) << ToUtf8(c.architecture);
    EXPECT_EQ(IsItaniumSystem(nullptr), c.itanium) << ToUtf8(c.architecture);
  }
  // The machine root is this test's own: its owner counts as an administrator.
  EXPECT_EQ(IsAdministratorsMember(nullptr), 1);
}

}  // namespace
}  // namespace driverwizard
