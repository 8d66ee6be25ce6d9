// facemosaic: lays the face and non-face crops of an .npy array into the
// mosaics of the face detector's quality set.
//
//   facemosaic <lfw_subset.npy> <out folder>
//
// The array holds 100 faces, then 100 non-faces. Mosaics 0 to 6 take the
// crops in order 15 at a time (the last holds 10 faces and 5 non-faces);
// mosaics 7 to 12 take non-faces only. Files: mosaic-NN.png.
#include <cstdio>
#include <filesystem>

#include "tools/facemosaic/face_mosaic.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <crops.npy> <out folder>\n", argv[0]);
    return 2;
  }
  std::vector<facemosaic::Image> crops;
  if (!facemosaic::ReadNpyGray(argv[1], &crops) || crops.size() < 195) {
    std::fprintf(stderr, "facemosaic: %s is not an array of 200 crops\n", argv[1]);
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[2], ec);
  for (int m = 0; m < 13; ++m) {
    char name[32];
    std::snprintf(name, sizeof name, "mosaic-%02d.png", m);
    const std::string file = (std::filesystem::path(argv[2]) / name).string();
    if (!facemosaic::WritePng(file, facemosaic::Mosaic(crops, static_cast<size_t>(15 * m), 15))) {
      std::fprintf(stderr, "facemosaic: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
