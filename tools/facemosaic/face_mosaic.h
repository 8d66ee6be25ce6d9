#pragma once
// The face photos of the quality set: the crops of an .npy array laid into
// mosaics of 64 x 64 cells, and PNG files of three-byte pixels.
#include <cstdint>
#include <string>
#include <vector>

namespace facemosaic {

struct Image {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> data;  // BGR or gray, rows without padding
};

// Reads a little-endian float64 .npy array of shape (n, h, w) as n gray
// images (values 0..1 scaled to 0..255).
bool ReadNpyGray(const std::string& file, std::vector<Image>* out);
// Crops scaled to 48 x 48 (bilinear) and centred in 64 x 64 cells of mid
// grey, five cells to a row, three rows (320 x 240, three bytes a pixel).
Image Mosaic(const std::vector<Image>& crops, size_t first, size_t count);
bool WritePng(const std::string& file, const Image& image);
// A three-byte image reduced to w x h by area averaging.
Image AreaReduce(const Image& in, int w, int h);

}  // namespace facemosaic
