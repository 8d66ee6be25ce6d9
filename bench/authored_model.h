#pragma once
// The driver's model data built from the authored model file of the source
// tree (below source_root), as the benchmarks of the settings read it.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/tools/model_data_builder.h"

namespace zel::bench {

inline std::vector<std::uint8_t> AuthoredModel(const std::filesystem::path& source_root) {
  std::ifstream in(source_root / "data/driver/QM8200.model");
  std::stringstream text;
  text << in.rdbuf();
  zel::drv::ModelDataFile file;
  std::string error;
  if (!zel::drv::BuildModelData(text.str(), &file, &error)) std::fprintf(stderr, "%s\n", error.c_str());
  return file.bytes;
}

}  // namespace zel::bench
