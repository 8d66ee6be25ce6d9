// WizardLauncher run from a media folder as a user runs it, with recorder
// programs in setup.ini's places: what starts, from where, in which order,
// what is left in the temporary folder, and its debugger lines.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/color/color_profile.h"
#include "platform/fs_redirection.h"
#include "platform/process.h"
#include "platform/temp_files.h"
#include "setup/wizardlauncher/icc_profile_search.h"
#include "setup/wizardlauncher/wizard_launcher.h"
#include "testsupport/build_folder.h"
#include "testsupport/temp_root.h"

namespace zel::wizardlauncher {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = zel::test::BuildDir() / ZEL_ICC_FIXTURES;

// The launcher starts these files directly, not through a shell, so each needs the interpreter
// line and the execute permission.
void Script(const fs::path& p, const std::string& body) {
  test::WriteFile(p, "#!/bin/sh\n" + body);
  fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// The newline is dropped from each line, so expected texts are written without it. Empty text
// gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A media folder: the launcher, setup.ini, a profile installer that logs
// where it runs from and installs the profile with IccInstaller, and the
// driver setup recorder.
struct Media {
  // Declared first because the initialisers of media and log read it; members are built in order
  // of declaration and destroyed in reverse.
  test::TempRoot root;
  fs::path media = root.path() / "media";
  fs::path log = root.path() / "started.log";

  // With installer_installs false the profile installer still runs and logs, but puts nothing into
  // the colour directory. That separates "was started" from "did its work".
  explicit Media(bool installer_installs = true, int debug_view = 1) {
    fs::create_directories(media / "Profile");
    fs::create_directories(media / "WINX86/WINX86/SETUP");
    fs::copy_file(test::BinDir() / "WizardLauncher", media / "WizardLauncher");
    fs::copy_file(kFixtures / "AdobeRGB1998.icc", media / "Profile/AdobeRGB1998.icc");
    // Written as a Windows ini file, with CRLF line ends and backslash paths, so every launch also
    // goes through the path conversion. Only the 32-bit keys are set.
    test::WriteFile(media / "setup.ini", "[SETUP]\r\nDEBUG_VIEW=" + std::to_string(debug_view) +
                                             "\r\nPROFILE_NAME=Adobe RGB (1998)\r\n"
                                             "PROFILE_SETUP32=.\\Profile\\setup.exe\r\n"
                                             "DRIVER_SETUP32=.\\WINX86\\WINX86\\SETUP\\DriverWizard.EXE\r\n");
    // The dollar expressions are expanded when the script runs, not here: the first gives the
    // folder the script itself lies in, the second the folder it was started in. The tests need
    // both to tell the temporary copy from the original on the media.
    std::string install = "echo \"profile $(cd \"$(dirname \"$0\")\" && pwd) cwd $(pwd)\" >> '" + log.string() + "'\n";
    if (installer_installs)
      install += "'" + (test::BinDir() / "IccInstaller").string() + "' /INST \"$(dirname \"$0\")/AdobeRGB1998.icc\"\n";
    Script(media / "Profile/setup.exe", install);
    // Logs to the same file as the profile installer, so the order of the lines is the order of
    // the starts.
    Script(media / "WINX86/WINX86/SETUP/DriverWizard.EXE", "echo \"driver cwd $(pwd)\" >> '" + log.string() + "'\n");
  }

  struct Run {
    int code = -1;
    std::vector<std::string> debug;
    std::vector<std::string> started;
  };
  // Runs the real program with the media folder as current folder, since the relative paths in
  // setup.ini resolve against it. LauncherMain sends its debugger lines to stderr, which is caught
  // in a file here.
  Run Launch() {
    const fs::path err = root.path() / "stderr.txt";
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    SpawnOptions opts;
    opts.working_dir = media.string();
    opts.stderr_fd = fd;
    Run r;
    r.code = RunProcess({(media / "WizardLauncher").string()}, nullptr, std::chrono::seconds(60), opts);
    ::close(fd);
    r.debug = Lines(test::ReadFile(err));
    // The log exists only once a recorder has run, so a missing file means that nothing was
    // started and the list stays empty.
    if (fs::exists(log)) r.started = Lines(test::ReadFile(log));
    return r;
  }

  // Sorted so that two snapshots of the temporary folder can be compared as lists, whatever order
  // the iteration gives.
  std::vector<fs::path> TempEntries() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(UserTempFolder())) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
};

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST(WizardLauncher, ProfilePresentUnderAnotherNameStartsTheDriverSetupAtOnce) {
  Media m;
  // The file name has nothing in common with the profile name and the extension is in capitals, so
  // only the description text can lead to the match.
  fs::copy_file(kFixtures / "AdobeRGB1998.icc", color::ColorDirectory() / "Studio RGB.ICM");
  fs::copy_file(kFixtures / "QM8200 Standard.icc", color::ColorDirectory() / "QM8200 Standard.icc");
  const auto r = m.Launch();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.started, (std::vector<std::string>{"driver cwd " + m.media.string()}));
  // The line number in the output changes with edits of the launcher, so it is taken from the
  // first line itself: the prefix "PDSetup.cpp(" is 12 characters long, and the number runs from
  // there to the closing bracket.
  EXPECT_TRUE(HasLine(r.debug, "PDSetup.cpp(" + r.debug.front().substr(12, r.debug.front().find(')') - 12) +
                                   ") : IsWow64() = 0"));
  bool existed = false;
  for (const auto& l : r.debug) existed |= l.find(") : Profile existed") != std::string::npos;
  EXPECT_TRUE(existed);
  EXPECT_TRUE(m.TempEntries().empty());
}

TEST(WizardLauncher, MissingProfileRunsTheInstallersCopyThenTheDriverSetup) {
  Media m;
  fs::copy_file(kFixtures / "QM8200 Standard.icc", color::ColorDirectory() / "QM8200 Standard.icc");
  // A folder of the installer folder's name that was there before.
  const fs::path before = UserTempFolder() / "Profile";
  // It has the same name as the installer's folder on the media. Copying straight into the
  // temporary folder would mix the two, and the cleanup would then delete the user's file.
  fs::create_directories(before);
  test::WriteFile(before / "keep.txt", "mine");
  const auto entries_before = m.TempEntries();

  const auto r = m.Launch();
  EXPECT_EQ(r.code, 0);
  ASSERT_EQ(r.started.size(), 2u);
  // The copy ran, from a folder of the temporary folder other than the one
  // that was there, in the launcher's current folder.
  const std::string prefix = "profile " + UserTempFolder().string() + "/";
  EXPECT_EQ(r.started[0].rfind(prefix, 0), 0u) << r.started[0];
  // The recorder writes a space after its folder, so the space here limits the check to exactly
  // this folder; a longer name that merely begins with "Profile" would not be taken for it.
  EXPECT_EQ(r.started[0].find(before.string() + " "), std::string::npos) << r.started[0];
  EXPECT_NE(r.started[0].find(" cwd " + m.media.string()), std::string::npos) << r.started[0];
  EXPECT_EQ(r.started[1], "driver cwd " + m.media.string());
  // The recorder passes the profile beside itself, so this also shows that the whole installer
  // folder was copied, not just setup.exe.
  EXPECT_TRUE(fs::exists(color::ColorDirectory() / "AdobeRGB1998.icc"));
  bool installed = false;
  for (const auto& l : r.debug) installed |= l.find(") : Profile installed") != std::string::npos;
  EXPECT_TRUE(installed);
  // The copy is gone; the folder that was there stays with its file.
  EXPECT_EQ(m.TempEntries(), entries_before);
  EXPECT_EQ(test::ReadFile(before / "keep.txt"), "mine");
}

TEST(WizardLauncher, InstallerThatDoesNotInstallStartsNoDriverSetup) {
  Media m(/*installer_installs=*/false);
  const auto r = m.Launch();
  EXPECT_EQ(r.code, 1);
  // One line only: the profile installer ran, and the second search found no profile, so the
  // driver setup was held back.
  ASSERT_EQ(r.started.size(), 1u);
  EXPECT_EQ(r.started[0].rfind("profile ", 0), 0u);
  bool not_installed = false;
  for (const auto& l : r.debug) not_installed |= l.find(") : Profile not installed") != std::string::npos;
  EXPECT_TRUE(not_installed);
  EXPECT_TRUE(m.TempEntries().empty());
}

TEST(WizardLauncher, BrokenIcmEndsTheSearchAndStartsNothing) {
  Media m;
  fs::copy_file(kFixtures / "AdobeRGB1998.icc", color::ColorDirectory() / "AdobeRGB1998.icc");
  // The 200 bytes are no profile. As an "*.icm" file it is read before the "*.icc" file that would
  // match, so the search fails before it gets there, and a failed search is not treated as a
  // missing profile: not even the installer runs.
  test::WriteFile(color::ColorDirectory() / "broken.icm", std::string(200, 'x'));
  const auto r = m.Launch();
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.started.empty());
  bool error = false;
  for (const auto& l : r.debug)
    error |= l.find(") : * Error! CIccprofileSearch::SearchFileByInsideName()") != std::string::npos;
  EXPECT_TRUE(error);
  EXPECT_TRUE(m.TempEntries().empty());
}

TEST(WizardLauncher, DebuggerLinesOnlyWhenDebugViewIsSet) {
  // Both rounds take the same path through the launcher and must return 0; only the output may
  // differ.
  for (int debug_view : {0, 1}) {
    Media m(true, debug_view);
    fs::copy_file(kFixtures / "AdobeRGB1998.icc", color::ColorDirectory() / "AdobeRGB1998.icc");
    const auto r = m.Launch();
    EXPECT_EQ(r.code, 0);
    if (debug_view == 0) {
      EXPECT_TRUE(r.debug.empty());
      continue;
    }
    const std::vector<std::string> texts{
        "IsWow64() = 0",
        "Profile Name -> [ Adobe RGB (1998) ]",
        "Profile Installer -> [ .\\Profile\\setup.exe ]",
        "Driver Installer -> [ .\\WINX86\\WINX86\\SETUP\\DriverWizard.EXE ]",
        "Profile search directory -> [ " + color::ColorDirectory().string() + " ]",
        "Profile existed",
    };
    // An equal count means that an extra line fails the test as surely as a missing one.
    ASSERT_EQ(r.debug.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string& l = r.debug[i];
      ASSERT_EQ(l.rfind("PDSetup.cpp(", 0), 0u) << l;
      // For "PDSetup.cpp(57) : Profile existed" close is 14: the number is the two characters from
      // 12, and the text starts at 18, after the four characters of the separator.
      const std::size_t close = l.find(") : ");
      ASSERT_NE(close, std::string::npos) << l;
      EXPECT_GT(std::stoi(l.substr(12, close - 12)), 0);
      EXPECT_EQ(l.substr(close + 4), texts[i]);
    }
  }
}

TEST(WizardLauncher, MissingDriverSetupIsReported) {
  Media m;
  fs::copy_file(kFixtures / "AdobeRGB1998.icc", color::ColorDirectory() / "AdobeRGB1998.icc");
  // The profile is present, so the launcher goes straight to the driver setup and fails at that
  // start.
  fs::remove(m.media / "WINX86/WINX86/SETUP/DriverWizard.EXE");
  const auto r = m.Launch();
  EXPECT_EQ(r.code, 1);
  // The source name and line number are borrowed from the last line of output, so the message is
  // compared in full without fixing its number. The path appears as written in setup.ini, with
  // backslashes.
  EXPECT_TRUE(
      HasLine(r.debug, r.debug.back().substr(0, r.debug.back().find(" : ")) +
                           " : * Error! CreateProcess() [ .\\WINX86\\WINX86\\SETUP\\DriverWizard.EXE ]"));
}

// The 64-bit keys are used when the launcher runs as a WOW64 process.
TEST(WizardLauncher, WordSizeChoosesTheKeys) {
  test::TempRoot root;
  // With the profile already installed RunLauncher starts only the driver setup, so the log shows
  // nothing but the choice of key.
  fs::copy_file(kFixtures / "AdobeRGB1998.icc", color::ColorDirectory() / "AdobeRGB1998.icc");
  const fs::path log = root.path() / "log";
  LauncherSettings s;
  s.driver_setup32 = (root.path() / "x86.sh").string();
  s.driver_setup64 = (root.path() / "x64.sh").string();
  Script(s.driver_setup32, "echo x86 >> '" + log.string() + "'\n");
  Script(s.driver_setup64, "echo x64 >> '" + log.string() + "'\n");
  for (bool wow64 : {false, true}) {
    // The replaced answer holds within this process, so RunLauncher is called directly here
    // instead of starting the program. The null stream is allowed because DebugView checks for it.
    ReplaceWow64Answer(wow64);
    EXPECT_EQ(RunLauncher(s, nullptr), 0);
  }
  // Takes the replacement back so that it does not reach later tests in this process.
  ReplaceWow64Answer(std::nullopt);
  EXPECT_EQ(Lines(test::ReadFile(log)), (std::vector<std::string>{"x86", "x64"}));
  // Starts as true so that the check below proves the query writes false even when it answers
  // Missing.
  bool wow64 = true;
  EXPECT_EQ(QueryWow64Process(&wow64), FacilityResult::Missing);
  EXPECT_FALSE(wow64);
}

// The driver media as laid by the build: its profile installer installs
// the profile from the temporary copy, then the driver setup runs.
TEST(WizardLauncher, DriverMediaInstallsTheProfileThenStartsTheDriverSetup) {
  test::TempRoot root;
  const fs::path media = root.path() / "drivermedia";
  fs::copy(zel::test::BuildDir() / ZEL_DRIVER_MEDIA, media, fs::copy_options::recursive);
  const fs::path log = root.path() / "started.log";
  const fs::path driver = media / "WINX86/WINX86/SETUP/DriverWizard.EXE";
  std::error_code ec;
  // Whatever the media holds in this place gives way to the recorder, so the test ends with a
  // logged line and not with a driver setup.
  fs::remove(driver, ec);
  Script(driver, "echo driver >> '" + log.string() + "'\n");
  SpawnOptions opts;
  opts.working_dir = media.string();
  EXPECT_EQ(RunProcess({(media / "WizardLauncher").string()}, nullptr, std::chrono::seconds(60), opts), 0);
  EXPECT_EQ(Lines(test::ReadFile(log)), (std::vector<std::string>{"driver"}));
  EXPECT_TRUE(fs::exists(color::ColorDirectory() / "AdobeRGB1998.icc"));
  const auto listed = color::RegisteredColorProfiles();
  // Exactly one entry: the installer must register the profile under its file name, as well as
  // copy it to the colour directory.
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"AdobeRGB1998.icc"}));
  EXPECT_TRUE(fs::is_empty(UserTempFolder()));
}

TEST(WizardLauncher, SettingsDefaultsAndValues) {
  test::TempRoot root;
  // No such file exists, so each value comes from the initialisers of LauncherSettings.
  const LauncherSettings d = ReadLauncherSettings(root.path() / "none.ini");
  EXPECT_EQ(d.debug_view, 0);
  EXPECT_EQ(d.profile_name, "Adobe RGB (1998)");
  EXPECT_EQ(d.profile_setup32, ".\\Profile\\setup.exe");
  EXPECT_EQ(d.profile_setup64, ".\\Profile\\setup.exe");
  EXPECT_EQ(d.driver_setup32, ".\\WINX86\\WINX86\\SETUP\\DriverWizard.EXE");
  EXPECT_EQ(d.driver_setup64, ".\\WINX64\\WINX64\\SETUP\\DriverWizard64.EXE");
  const fs::path ini = root.path() / "setup.ini";
  // Three rules in one file: the section name matches in any case, "12abc" reads as 12 from its
  // leading digits, and a value of 600 characters is cut to 519.
  test::WriteFile(ini, "[setup]\nDEBUG_VIEW=12abc\nPROFILE_NAME=" + std::string(600, 'n') + "\n");
  const LauncherSettings s = ReadLauncherSettings(ini);
  EXPECT_EQ(s.debug_view, 12);
  EXPECT_EQ(s.profile_name, std::string(519, 'n'));
  EXPECT_EQ(HostPath(".\\Profile\\setup.exe"), fs::path("./Profile/setup.exe"));
}

TEST(WizardLauncher, SearchOrderAndDescriptionText) {
  test::TempRoot root;
  const fs::path dir = root.path() / "color";
  fs::create_directories(dir);
  fs::copy_file(kFixtures / "AdobeRGB1998.icc", dir / "b.icc");
  fs::copy_file(kFixtures / "AdobeRGB1998.icc", dir / "A.ICC");
  // Its name sorts last, yet it must come first in the list, because the "*.icm" group goes before
  // the "*.icc" group. The mixed case also tests the extension match.
  fs::copy_file(kFixtures / "QM8200 Standard.icc", dir / "z.Icm");
  test::WriteFile(dir / "notes.txt", "not a profile");
  CIccprofileSearch search;
  EXPECT_FALSE(search.SetSearchTargetDirectory(dir / "none"));
  ASSERT_TRUE(search.SetSearchTargetDirectory(dir));
  bool found = false;
  ASSERT_TRUE(search.SearchFileByInsideName("Adobe RGB (1998)", &found));
  EXPECT_TRUE(found);
  // Three, not four: notes.txt is left out by its extension and never opened, otherwise it would
  // make the whole search fail.
  ASSERT_EQ(search.Candidates().size(), 3u);
  EXPECT_EQ(search.Candidates()[0].filename(), "z.Icm");
  EXPECT_EQ(search.Candidates()[1].filename(), "A.ICC");
  // A.ICC and b.icc hold the same profile. The name sort ignores case and puts A.ICC first, so the
  // match is index 1 and b.icc is not reached.
  EXPECT_EQ(search.MatchIndex(), 1);
  // The same object searches again: the list is rebuilt and the match replaced. The text asked for
  // has a hyphen that the file name lacks.
  ASSERT_TRUE(search.SearchFileByInsideName("QM-8200 Standard", &found));
  EXPECT_TRUE(found);
  EXPECT_EQ(search.MatchIndex(), 0);
  // Compared byte for byte: case counts.
  ASSERT_TRUE(search.SearchFileByInsideName("adobe rgb (1998)", &found));
  EXPECT_FALSE(found);
  EXPECT_EQ(search.MatchIndex(), -1);
}

}  // namespace
}  // namespace zel::wizardlauncher
