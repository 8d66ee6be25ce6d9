/*
 * Gives sampling tests their inputs and lets them look at the results. A picture goes into Rgb
 * from a PNG file or from Photo, and Engine passes it to the C API band by band; Root then gives
 * the parameter tree, from which Ints copies values by key. Tree and Block serve tests that build
 * a tree by hand, with the values placed in the tree's own zone. Tree and Engine own what they
 * open, give it back in reverse order and cannot be copied.
 */
#pragma once
// Test helpers of the sampling steps: a tree of its own zone, photos read
// from PNG files and made up, and small tree readers.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <cstring>
#include <string>
#include <vector>

#include "spoolrenderer/imagecorrection/ec_api.h"
#include "spoolrenderer/imagecorrection/ec_engine.h"
#include "spoolrenderer/imagecorrection/ec_memory.h"
#include "spoolrenderer/imagecorrection/ec_param_tree.h"

namespace smptest {

struct Tree {
  // Must stay declared before root, since members are initialised in declaration order and root is
  // made from this zone.
  ECZone* zone = ECMem_ZoneCreate();
  ECParamNode* root = ECParam_NewNode(zone, "Root");
  ~Tree() {
    ECParam_Release(root);
    ECMem_ZoneDestroy(zone);
  }
  Tree() = default;
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
};

// Rows are packed without padding, width * 3 bytes apart. ReadPng with bgr set stores B, G, R
// instead.
struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> data;  // R, G, B
};

inline bool ReadPng(const std::string& file, Rgb* out, bool bgr = false) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // A failure here leaves *out untouched; a failure in the later read leaves it with the new size
  // but no usable pixels.
  if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
  // The format has to be set before PNG_IMAGE_SIZE, which works out the byte count from it.
  image.format = bgr ? PNG_FORMAT_BGR : PNG_FORMAT_RGB;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->data.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out->data.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

// Sky over a field with a warm disc and some noise.
inline Rgb Photo(int w, int h) {
  Rgb img{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  uint32_t seed = 99;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      // Noise runs from -15 to 15 and is shared by the three channels. The fixed seed makes
      // pictures of equal size identical.
      const int n = static_cast<int>((seed >> 16) % 31) - 15;
      int r, g, b;
      if (y < h / 2) {
        r = 70 + y * 90 / h;
        g = 120 + y * 70 / h;
        b = 235 - y * 50 / h;
      } else {
        r = 60 + x * 80 / w;
        g = 110 + (x + y) % 60;
        b = 40 + y * 40 / h;
      }
      const int dx = x - w / 3, dy = y - h / 3;
      // For h = 60 the radius is 10 around row 20, so the disc covers rows 11 to 29 and stays in
      // the sky half.
      if (dx * dx + dy * dy < (h / 6) * (h / 6)) r = 235, g = 170 + dx * 20 / w, b = 70;
      uint8_t* p = &img.data[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(std::clamp(r + n, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(g + n, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(b + n, 0, 255));
    }
  return img;
}

// Returns a copy, read as 32-bit values for both node types. A missing key, a node without data
// and another node type all give an empty vector.
inline std::vector<int32_t> Ints(ECParamNode* root, const std::string& key) {
  ECParamNode* n = ECParam_Find(root, key.c_str());
  if (!n || !n->data || (n->type != EC_NODE_INTS && n->type != EC_NODE_BUFFER)) return {};
  const auto* v = static_cast<const int32_t*>(n->data);
  return std::vector<int32_t>(v, v + ECParam_GetElementCount(n, nullptr));
}

// The memory belongs to the root's zone, so it must not be freed by the caller or used after the
// zone is destroyed. Three values ask for 12 bytes.
inline int32_t* Block(ECParamNode* root, std::initializer_list<int32_t> values) {
  auto* b = static_cast<int32_t*>(ECMem_ZoneAlloc(ECParam_Zone(root), static_cast<uint32_t>(values.size() * 4), 1));
  std::copy(values.begin(), values.end(), b);
  return b;
}

// An engine context and one handle that samples an image in 64-row bands.
class Engine {
 public:
  Engine() {
    const ECSettings s{56, 0, 6, 0, 0, 0, {0, 0, 0, 1, 0, 0}};
    // If either call fails handle_ may stay null, so check Handle() before using Root(), which
    // dereferences it.
    if (ECApi_OpenContext(0, 1, &s, nullptr, &context_) == 0) ECApi_Create(context_, nullptr, &handle_);
  }
  ~Engine() {
    if (handle_) ECApi_Close(handle_);
    if (context_) ECApi_CloseContext(context_);
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  int Start(int32_t w, int32_t h) {
    ECImageDesc src{w, h, 24, 1, w * 3, {0, 0, 0}};
    ECImageDesc dst = src;
    // The resolution is 300 with 16 fraction bits. The margins and the factor are received but
    // dropped.
    int32_t resolution = 300 << 16, m[4], factor = 0;
    return ECApi_Process(handle_, 0, &src, &dst, &resolution, 0, &m[0], &m[1], &m[2], &m[3], &factor, 0, 0);
  }
  // Every band; the first failing answer, or the last band's.
  int Sample(const Rgb& img, int rows = 64) {
    int rc = 0;
    for (int y = 0; y < img.height; y += rows) {
      const int n = std::min(rows, img.height - y);
      const ECImageDesc band{img.width, n, 24, 1, img.width * 3, {0, 0, 0}};
      const bool last = y + n >= img.height;
      rc = ECApi_Sample(handle_, 0, y, &band, img.data.data() + static_cast<size_t>(y) * img.width * 3, last);
      if (rc != 0) return rc;
    }
    return rc;
  }
  ECParamNode* Root() const { return handle_->params.root; }
  ECHandle* Handle() const { return handle_; }

 private:
  ECContext* context_ = nullptr;
  ECHandle* handle_ = nullptr;
};

}  // namespace smptest
