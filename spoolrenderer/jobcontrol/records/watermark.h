#pragma once
// The watermark bitmap as an image record: a complete BMP (a file's bytes or
// a resource) checked and copied into a kind-66 record with its picture.
#include <cstdint>
#include <span>
#include <vector>

namespace zel::jc {

// 1 with buffer = the 40-byte record head (kind, flags, raster operations and
// the picture's byte count; rectangles left to the caller) and the picture,
// top row first, and source_size = width and row count; 0 when the bytes are
// not a BMP that can be drawn; 2 out of memory.
int BuildWatermarkPicture(std::span<const std::uint8_t> bmp, bool resource, std::vector<std::uint8_t>* buffer,
                          std::int64_t source_size[2]);

}  // namespace zel::jc
