// zelresources: compiles a resource-only module's description into its
// resource bundle.
//   zelresources <description> <output.res>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/tools/resource_script.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zelresources <description> <output.res>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zelresources: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::uint8_t> bundle;
  std::string error;
  if (!zel::drv::CompileResourceScript(text.str(), std::filesystem::path(argv[1]).parent_path(), &bundle, &error)) {
    std::fprintf(stderr, "zelresources: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // Written beside and renamed, so a failed build leaves no half bundle.
  const std::string tmp = std::string(argv[2]) + ".~tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bundle.data()), static_cast<std::streamsize>(bundle.size()));
    if (!out) {
      std::fprintf(stderr, "zelresources: cannot write %s\n", argv[2]);
      std::remove(tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "zelresources: cannot write %s\n", argv[2]);
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
