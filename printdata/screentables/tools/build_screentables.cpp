// Writes the ScreenTables resource bundle: build_screentables <output file>.
#include <cstdio>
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
  return 0;
}
