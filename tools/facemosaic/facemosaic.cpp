// facemosaic: lays the face and non-face crops of an .npy array into the
// mosaics of the face detector's quality set.
//
//   facemosaic <lfw_subset.npy> <out folder>
//   facemosaic --natural <skimage data folder> <out folder>
//
// The array holds 100 faces, then 100 non-faces. Mosaics 0 to 6 take the
// crops in order 15 at a time (the last holds 10 faces and 5 non-faces);
// mosaics 7 to 12 take non-faces only. Files: mosaic-NN.png.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/facemosaic/face_mosaic.h"
#include "tools/facemosaic/natural_set.h"

namespace {

// The natural set as natural-NN.png files, and faces.txt with the boxes.
int WriteNaturalSet(const char* data, const char* folder) {
  std::vector<facemosaic::Sample> set;
  if (!facemosaic::NaturalSet(data, &set)) {
    std::fprintf(stderr, "facemosaic: the photos of %s cannot be read\n", data);
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::FILE* boxes = std::fopen((std::filesystem::path(folder) / "faces.txt").string().c_str(), "w");
  if (!boxes) return 1;
  for (size_t i = 0; i < set.size(); ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "natural-%02u.png", static_cast<unsigned>(i % 100));
    if (!facemosaic::WritePng((std::filesystem::path(folder) / name).string(), set[i].image)) {
      std::fclose(boxes);
      return 1;
    }
    std::fprintf(boxes, "%s %s", name, set[i].name.c_str());
    for (const facemosaic::Box& b : set[i].faces) std::fprintf(boxes, " [%d %d %d]", b.left, b.top, b.side);
    std::fprintf(boxes, "\n");
  }
  std::fclose(boxes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--natural") return WriteNaturalSet(argv[2], argv[3]);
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
