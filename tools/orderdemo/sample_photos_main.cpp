// SamplePhotos: writes the demo's sample photos as PNG files.
//   SamplePhotos <folder> <count> <width> <height>
// gives <folder>/photo-1.png .. photo-<count>.png.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/number_text.h"
#include "tools/orderdemo/sample_photos.h"

// Exits with 2 for bad arguments and 1 at the first photo that can't be written, leaving the
// earlier ones on disk.
int main(int argc, char** argv) {
  int count = 0, width = 0, height = 0;
  // The argc test comes first so that argv[2] to argv[4] exist when parsed, and the ranges are
  // tested only once all three numbers have parsed.
  if (argc != 5 || !zel::ParseInteger(std::string_view(argv[2]), count) ||
      !zel::ParseInteger(std::string_view(argv[3]), width) || !zel::ParseInteger(std::string_view(argv[4]), height) ||
      count < 1 || count > 100 || width < 1 || width > 10000 || height < 1 || height > 10000) {
    std::fprintf(stderr, "usage: SamplePhotos <folder> <count 1..100> <width> <height>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  // The error_code overload reports failure without throwing.
  std::filesystem::create_directories(folder, ec);
  for (int n = 1; n <= count; ++n) {
    const auto file = folder / ("photo-" + std::to_string(n) + ".png");
    std::string error;
    // Files count from 1 but scenes from 0, so photo-4 passes 3 and gets scene 3 % 3 = 0, as
    // photo-1 does.
    if (orderdemo::WritePng(file, orderdemo::SamplePhoto(n - 1, width, height), &error) != 0) {
      std::fprintf(stderr, "SamplePhotos: %s: %s\n", file.c_str(), error.c_str());
      return 1;
    }
  }
  return 0;
}
