#include <gtest/gtest.h>

#include <cstring>

#include "spoolrenderer/imagecorrection/face/ec_face_search.h"
#include "spoolrenderer/imagecorrection/face/tests/ec_face_test_support.h"

namespace {

using facetest::Image;

// Area-averaging reduction of a three-byte image.
Image Reduce(const Image& in, int w, int h) {
  Image out;
  out.width = w;
  out.height = h;
  out.channels = 3;
  out.data.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int x0 = x * in.width / w, x1 = std::max(x0 + 1, (x + 1) * in.width / w);
      const int y0 = y * in.height / h, y1 = std::max(y0 + 1, (y + 1) * in.height / h);
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) sum += in.data[(yy * in.width + xx) * 3 + c];
        out.data[(y * w + x) * 3 + c] = static_cast<uint8_t>(sum / ((x1 - x0) * (y1 - y0)));
      }
    }
  return out;
}

// Face crops scaled to 48 x 48 and centred in 64 x 64 cells of mid grey,
// five cells to a row, three rows (320 x 240).
Image Mosaic(const std::vector<Image>& crops, size_t first, size_t count) {
  Image out;
  out.width = 320;
  out.height = 240;
  out.channels = 3;
  out.data.assign(320 * 240 * 3, 128);
  for (size_t n = 0; n < count && first + n < crops.size(); ++n) {
    const Image& c = crops[first + n];
    const int cx = static_cast<int>(n % 5) * 64 + 8, cy = static_cast<int>(n / 5) * 64 + 8;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) {
        const double sx = std::min((x + 0.5) * c.width / 48.0 - 0.5, c.width - 1.001);
        const double sy = std::min((y + 0.5) * c.height / 48.0 - 0.5, c.height - 1.001);
        const int ix = std::max(0, static_cast<int>(sx)), iy = std::max(0, static_cast<int>(sy));
        const double fx = std::max(0.0, sx - ix), fy = std::max(0.0, sy - iy);
        auto at = [&](int px, int py) { return static_cast<double>(c.data[py * c.width + px]); };
        const double v = at(ix, iy) * (1 - fx) * (1 - fy) + at(ix + 1, iy) * fx * (1 - fy) +
                         at(ix, iy + 1) * (1 - fx) * fy + at(ix + 1, iy + 1) * fx * fy;
        for (int k = 0; k < 3; ++k) out.data[((cy + y) * 320 + cx + x) * 3 + k] = static_cast<uint8_t>(v + 0.5);
      }
  }
  return out;
}

struct Detection {
  ECFaceHandle h{};
  int rc = 0;
  Detection(const Image& image, uint16_t threshold, uint32_t mode = 3) {
    ECFace_CreateRoot(&h);
    ECFace_CreateDetector(&h);
    ECFace_CreateResults(&h);
    h.detector->threshold = threshold;
    h.detector->mode = mode;
    rc = ECFace_RunDetector(h.detector, image.data.data(), image.width, image.height, h.results);
  }
  ~Detection() { ECFace_Release(&h); }
};

TEST(FaceSearch, FindsTheAstronautsFace) {
  Image astronaut;
  ASSERT_TRUE(facetest::ReadPngBgr(std::string(ZEL_SKIMAGE_DATA) + "/astronaut.png", &astronaut));
  const Image small = Reduce(astronaut, 240, 240);
  Detection r(small, 300);
  ASSERT_EQ(r.rc, 0);
  for (int i = 0; i < r.h.results->count; ++i) {
    const ECFaceEntry& f = r.h.results->faces[i];
    std::printf("face %d: votes %d box %d,%d %dx%d view %d score %d\n", i, f.votes, f.left, f.top, f.width, f.height,
                f.view, f.score);
    const int32_t* e = r.h.results->parts[i].eyes[0];
    std::printf("  eye 1 %d,%d-%d,%d eye 2 %d,%d-%d,%d\n", e[0], e[1], e[6], e[7], e[8], e[9], e[14], e[15]);
  }
  ASSERT_GE(r.h.results->count, 1);
}

TEST(FaceSearch, FindsFacesInAMosaic) {
  std::vector<Image> crops;
  ASSERT_TRUE(facetest::ReadNpyGray(std::string(ZEL_SKIMAGE_DATA) + "/lfw_subset.npy", &crops));
  const Image m = Mosaic(crops, 0, 15);
  Detection r(m, 300);
  ASSERT_EQ(r.rc, 0);
  for (int i = 0; i < r.h.results->count; ++i) {
    const ECFaceEntry& f = r.h.results->faces[i];
    std::printf("face %d: votes %d box %d,%d %dx%d score %d\n", i, f.votes, f.left, f.top, f.width, f.height, f.score);
  }
  EXPECT_GE(r.h.results->count, 5);
}

}  // namespace
