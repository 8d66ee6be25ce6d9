// Writes the print set-up resources as plain files, one per
// resource id (<folder>/4000_<id>.bin), for callers without the bundle.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "printdata/rasterwriter/setup_data/qm8200_setup.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (const auto& [id, bytes] : zel::rstr::Qm8200SetupResources()) {
    auto path = folder / ("4000_" + std::to_string(id) + ".bin");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
