// The launch sequence.
#include "setup/wizardlauncher/wizard_launcher.h"

#include <stdlib.h>

#include <cstdarg>
#include <string>
#include <system_error>

#include "platform/color/color_profile.h"
#include "platform/fs_redirection.h"
#include "platform/private_profile.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/temp_files.h"
#include "platform/text.h"
#include "setup/wizardlauncher/icc_profile_search.h"

namespace zel::wizardlauncher {

namespace fs = std::filesystem;

namespace {

// Longest setting kept, counted in bytes of UTF-8 and without the terminator, since Setting cuts
// after the conversion.
constexpr std::size_t kMaxValue = 519;

// Writes debugger lines only when the settings ask for them and there is a stream, so callers can
// call Line without checking either.
class DebugView {
 public:
  DebugView(bool on, std::FILE* out) : on_(on), out_(out) {}
  // The attribute lets the compiler check arguments against the format. The positions are 3 and 4
  // because the hidden object pointer counts as the first.
  void Line(int line, const char* fmt, ...) __attribute__((format(printf, 3, 4))) {
    if (!on_ || out_ == nullptr) return;
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    // Text beyond 1023 characters is cut, so long paths cannot overrun the buffer.
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    std::fprintf(out_, "%s(%d) : %s", "PDSetup.cpp", line, text);
    // Flushed at once, so a line is out before the launcher blocks waiting for a setup program.
    std::fflush(out_);
  }

 private:
  bool on_;
  std::FILE* out_;
};

// Started with no arguments in the launcher's current folder and waited for.
bool StartAndWait(const std::string& path, DebugView& dv) {
  fs::path program = HostPath(path);
  if (program.is_relative()) program = fs::path(".") / program;  // never searched on PATH
  const pid_t pid = SpawnProcess({program.string()});
  if (pid <= 0) {
    dv.Line(__LINE__, "* Error! CreateProcess() [ %s ]\n", path.c_str());
    return false;
  }
  // The exit code is not looked at: true means started and ended, not succeeded. RunLauncher
  // therefore searches again to learn whether the profile installer did its work.
  WaitProcess(pid);
  return true;
}

// The installer's folder copied as a whole into a new folder of the
// temporary folder; *copy_root is that new folder.
bool CopyInstallerFolder(const fs::path& installer, fs::path* copy_root, fs::path* copied_installer) {
  std::error_code ec;
  // Made absolute first, so that an installer given as a bare file name still has a parent, the
  // current folder.
  const fs::path source = fs::absolute(installer, ec).parent_path();
  if (ec || !fs::is_directory(source, ec)) return false;
  // mkdtemp writes the chosen name over the six X characters, so it needs a writable string, and
  // tmpl holds the real path afterwards.
  std::string tmpl = (UserTempFolder() / "WizardLauncher.XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) return false;
  *copy_root = tmpl;
  // The installer's folder keeps its own name below the new one: ".\Profile\setup.exe" ends up as
  // WizardLauncher.XXXXXX/Profile/setup.exe, with the X characters replaced.
  const fs::path target = *copy_root / source.filename();
  fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    // A half-made copy is removed here, because the caller returns at once on false and does no
    // cleanup.
    fs::remove_all(*copy_root, ec);
    copy_root->clear();
    return false;
  }
  *copied_installer = target / installer.filename();
  return true;
}

std::string Setting(const fs::path& ini, const char16_t* key, const std::string& fallback) {
  auto v = ProfileGet(ini, u"SETUP", key);
  if (!v) return fallback;
  std::string s = ToUtf8(*v);
  if (s.size() > kMaxValue) s.resize(kMaxValue);
  return s;
}

}  // namespace

fs::path HostPath(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  return fs::path(p);
}

LauncherSettings ReadLauncherSettings(const fs::path& ini) {
  LauncherSettings s;
  // As the integer reader of ini files: leading digits, 0 when none.
  s.debug_view = std::atoi(Setting(ini, u"DEBUG_VIEW", "0").c_str());
  // The member's current value is passed as the fallback, so the defaults are kept in one place,
  // the initialisers of LauncherSettings.
  s.profile_name = Setting(ini, u"PROFILE_NAME", s.profile_name);
  s.profile_setup32 = Setting(ini, u"PROFILE_SETUP32", s.profile_setup32);
  s.profile_setup64 = Setting(ini, u"PROFILE_SETUP64", s.profile_setup64);
  s.driver_setup32 = Setting(ini, u"DRIVER_SETUP32", s.driver_setup32);
  s.driver_setup64 = Setting(ini, u"DRIVER_SETUP64", s.driver_setup64);
  return s;
}

int RunLauncher(const LauncherSettings& settings, std::FILE* debug_out) {
  DebugView dv(settings.debug_view != 0, debug_out);
  bool wow64 = false;
  // A failed query counts as "not WOW64", which selects the 32-bit keys.
  if (QueryWow64Process(&wow64) != FacilityResult::Ok) wow64 = false;
  const std::string& profile_setup = wow64 ? settings.profile_setup64 : settings.profile_setup32;
  const std::string& driver_setup = wow64 ? settings.driver_setup64 : settings.driver_setup32;
  dv.Line(__LINE__, "IsWow64() = %d\n", wow64 ? 1 : 0);
  dv.Line(__LINE__, "Profile Name -> [ %s ]\n", settings.profile_name.c_str());
  dv.Line(__LINE__, "Profile Installer -> [ %s ]\n", profile_setup.c_str());
  dv.Line(__LINE__, "Driver Installer -> [ %s ]\n", driver_setup.c_str());

  CIccprofileSearch search;
  if (!search.SetSearchTargetDirectory(color::ColorDirectory())) {
    dv.Line(__LINE__, "* Error! CIccprofileSearch::SetSearchTargetDirectory()\n");
    return 1;
  }
  dv.Line(__LINE__, "Profile search directory -> [ %s ]\n", search.SearchTargetDirectory().string().c_str());

  bool found = false;
  // An unreadable candidate stops the launch: the profile might be there, so neither the installer
  // nor the driver setup is started.
  if (!search.SearchFileByInsideName(settings.profile_name, &found)) {
    dv.Line(__LINE__, "* Error! CIccprofileSearch::SearchFileByInsideName()\n");
    return 1;
  }
  if (found) {
    dv.Line(__LINE__, "Profile existed\n");
    return StartAndWait(driver_setup, dv) ? 0 : 1;
  }

  dv.Line(__LINE__, "Profile not existed\n");
  fs::path copy_root, copied_installer;
  if (!CopyInstallerFolder(HostPath(profile_setup), &copy_root, &copied_installer)) {
    dv.Line(__LINE__, "Error! SHFileOperation()\n");
    return 1;
  }
  // Stays 1 unless the driver setup has run. From here on the branches set result instead of
  // returning, so that the copy is removed on each of them.
  int result = 1;
  if (StartAndWait(copied_installer.string(), dv)) {
    // Lists the colour directory afresh, so a file added by the installer is seen; found is
    // overwritten.
    if (!search.SearchFileByInsideName(settings.profile_name, &found)) {
      dv.Line(__LINE__, "* Error!  CIccprofileSearch::SearchFileByInsideName()\n");
    } else if (found) {
      dv.Line(__LINE__, "Profile installed\n");
      if (StartAndWait(driver_setup, dv)) result = 0;
    } else {
      dv.Line(__LINE__, "Profile not installed\n");
    }
  }
  std::error_code ec;
  // Done last, after the programs have ended, since the installer runs from this folder. A failed
  // removal does not change the result.
  fs::remove_all(copy_root, ec);
  return result;
}

int LauncherMain() {
  // The ini file is found beside the program, whereas relative paths inside it resolve against the
  // current folder.
  const LauncherSettings settings = ReadLauncherSettings(ProgramFolder() / "setup.ini");
  return RunLauncher(settings, stderr);
}

}  // namespace zel::wizardlauncher
