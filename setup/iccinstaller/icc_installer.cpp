// IccInstaller's modes over the colour stand-in.
#include "setup/iccinstaller/icc_installer.h"

#include "platform/color/color_profile.h"
#include "platform/text.h"

namespace zel::iccinstaller {

namespace {

void PrintUsage(std::FILE* out) {
  std::fputs("IccInstaller [Mode][ICC Profile Path]\n\n", out);
  std::fputs("  /INST        Install ICC Profile.\n", out);
  std::fputs("  /UNINST      Uninstall ICC Profile.\n", out);
  std::fputs("  /DELETE      Uninstall & Delete ICC Profile.\n\n", out);
  std::fprintf(out, "  color path : %s\n", color::ColorDirectory().string().c_str());
  std::fflush(out);
}

// The colour calls take "\\" and "/" as separators alike.
std::u16string Wide(const std::string& path) { return ToUtf16(path); }

// Only a file LittleCMS takes as a profile is installed.
bool IsProfileFile(const std::string& path) {
  std::string host = path;
  for (char& c : host)
    if (c == '\\') c = '/';
  auto p = color::ColorProfile::Open(host);
  return p && p->Valid();
}

}  // namespace

std::string ProfilePath(const std::string& arg) {
  if (!arg.empty() && arg[0] == '/') return arg;
  return color::ColorDirectory().string() + "\\" + arg;
}

int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* in) {
  if (args.size() != 2) {
    PrintUsage(out);
    std::fgetc(in);
    return 1;
  }
  const std::string& mode = args[0];
  const std::string path = ProfilePath(args[1]);
  bool ok = false;
  if (mode == "/INST") {
    ok = IsProfileFile(path) && color::InstallColorProfile(nullptr, Wide(path));
  } else if (mode == "/UNINST") {
    ok = color::UninstallColorProfile(nullptr, Wide(path), false);
  } else if (mode == "/DELETE") {
    ok = color::UninstallColorProfile(nullptr, Wide(path), true);
  } else {
    return 1;
  }
  return ok ? 0 : 1;
}

}  // namespace zel::iccinstaller
