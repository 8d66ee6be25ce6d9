#pragma once
// Test helpers of the face detector: a detector with its own integral
// buffers, and the photos of the test set (PNG and .npy files).
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "spoolrenderer/imagecorrection/face/ec_face.h"
#include "tools/facemosaic/face_mosaic.h"

namespace facetest {

struct Detector {
  ECFaceHandle handle{};
  ECFaceDetector* d = nullptr;
  std::vector<uint32_t> integral, squared;
  std::vector<uint8_t> mask;

  explicit Detector(int32_t capacity = EC_FACE_MAX_INTEGRAL_W * EC_FACE_MAX_INTEGRAL_H)
      : integral(static_cast<size_t>(capacity)), squared(static_cast<size_t>(capacity)), mask(256) {
    if (ECFace_CreateRoot(&handle) != 0 || ECFace_CreateDetector(&handle) != 0) return;
    d = handle.detector;
    d->integral = integral.data();
    d->squared = squared.data();
    d->integral_capacity = capacity;
    d->row_mask = mask.data();
  }
  ~Detector() { ECFace_Release(&handle); }
  Detector(const Detector&) = delete;
  Detector& operator=(const Detector&) = delete;

  // Scan state for windows of the current size at (x, y).
  ECFaceScan Scan(int32_t optional = 0) const {
    ECFaceScan s{};
    s.rows = d->rows;
    s.sq_rows = d->sq_rows;
    s.row_mask = d->row_mask;
    s.config = d->config;
    s.cascade = d->cascade;
    s.k = d->cascade ? d->cascade->window_w : 0;
    s.bright_limit = static_cast<int64_t>(s.k) * s.k * 85;
    s.optional_stages = optional;
    return s;
  }
};

using facemosaic::Image;
using facemosaic::Mosaic;
using facemosaic::ReadNpyGray;

// Reads a PNG as three-byte blue, green, red pixels.
inline bool ReadPngBgr(const std::string& file, Image* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
  image.format = PNG_FORMAT_BGR;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->channels = 3;
  out->data.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out->data.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace facetest
