// Writes the ScreenTables resource bundle: build_screentables <output file>.
// The bundle is resource data, not an ELF object; it keeps the library file
// name by which the print server's settings and BandFeeder's resource list
// name it. It is made readable by every user of the suite.
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "platform/atomic_file.h"
#include "printdata/screentables/screen_tables.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: build_screentables <output file>\n");
    return 2;
  }
  const std::vector<std::uint8_t> bundle = zel::screentables::ScreenTablesBundle();
  const std::string_view bytes(reinterpret_cast<const char*>(bundle.data()), bundle.size());
  if (!zel::WriteFileAtomic(argv[1], bytes, false)) {
    std::fprintf(stderr, "build_screentables: cannot write %s\n", argv[1]);
    return 1;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::permissions(argv[1],
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace, ec);
  if (ec) {
    std::fprintf(stderr, "build_screentables: cannot make %s readable: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  return 0;
}
