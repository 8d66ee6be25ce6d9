// Writes the colour profiles the printer driver ships into a folder:
// build_profiles <folder>. The files are made from the printer model and
// are the same on every build.
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/atomic_file.h"
#include "printdata/screentables/printer_profiles.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: build_profiles <folder>\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path folder = argv[1];
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (const auto& profile : zel::screentables::ShippedProfiles()) {
    const fs::path file = folder / profile.file;
    const std::string_view bytes(reinterpret_cast<const char*>(profile.bytes.data()), profile.bytes.size());
    if (profile.bytes.empty() || !zel::WriteFileAtomic(file, bytes, false)) {
      std::fprintf(stderr, "build_profiles: cannot write %s\n", file.c_str());
      return 1;
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace, ec);
  }
  return 0;
}
