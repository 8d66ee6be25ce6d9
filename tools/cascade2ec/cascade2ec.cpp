// cascade2ec: converts cascade files into the face detector's table source.
//
//   cascade2ec <out.cpp> <symbol> <cascade.xml> <class weights> [<symbol> <cascade.xml> <class weights>]...
//
// Class weights are the configuration's seven 1/1024 weights, separated by
// commas (for example 0,-1023,1024,2048,3072,1792,9216).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/cascade2ec/cascade_convert.h"

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 2) % 3 != 0) {
    std::fprintf(stderr, "usage: %s <out.cpp> <symbol> <cascade.xml> <class weights> [...]\n", argv[0]);
    return 2;
  }
  std::vector<std::pair<std::string, cascade2ec::Tables>> cascades;
  std::string origin;
  for (int i = 2; i + 2 < argc; i += 3) {
    std::vector<int32_t> classes;
    std::istringstream in(argv[i + 2]);
    std::string item;
    while (std::getline(in, item, ',')) classes.push_back(static_cast<int32_t>(std::strtol(item.c_str(), nullptr, 10)));
    cascade2ec::Tables t;
    std::string error;
    if (cascade2ec::ConvertCascade(argv[i + 1], classes, &t, &error) != 0) {
      std::fprintf(stderr, "cascade2ec: %s: %s\n", argv[i + 1], error.c_str());
      return 1;
    }
    std::printf("cascade2ec: %s: side %d, %zu stages, %zu features, %zu rectangle references, %zu rectangles\n",
                argv[i], t.side, t.stage_sizes.size(), t.feature_thresholds.size(), t.codes.size(),
                t.rects.size() / 4);
    if (!origin.empty()) origin += " and ";
    origin += std::filesystem::path(argv[i + 1]).filename().string();
    cascades.emplace_back(argv[i], std::move(t));
  }
  const std::string out = argv[1];
  const std::string tmp = out + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << cascade2ec::WriteSource(cascades, origin);
    if (!f) {
      std::fprintf(stderr, "cascade2ec: cannot write %s\n", tmp.c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, out, ec);
  if (ec) {
    std::fprintf(stderr, "cascade2ec: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
