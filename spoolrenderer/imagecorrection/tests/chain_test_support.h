#pragma once
// What the chain tests share: pictures in every pixel kind and an engine
// session with one started handle.
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/ec_api.h"
#include "spoolrenderer/imagecorrection/ec_chain.h"
#include "spoolrenderer/imagecorrection/zoom/tests/zoom_reference.h"

namespace chaintest {

constexpr int32_t Dpi(int32_t d) { return d << 16; }

inline int32_t BytesOf(uint32_t kind) { return (kind & EC_KIND_MASK) >= 4 ? 4 : 3; }

inline ECImageDesc Desc(int32_t w, int32_t h, uint32_t kind, int32_t extra = 0) {
  const int32_t bytes = BytesOf(kind);
  return ECImageDesc{w, h, bytes * 8, kind, w * bytes + extra, {0, 0, 0}};
}

// Byte positions of R, G, B in a pixel of a kind.
inline void Positions(uint32_t kind, int32_t pos[3]) {
  int32_t bytes = 0;
  EC_ChannelPositions(kind, &pos[0], &pos[1], &pos[2], &bytes);
}

inline zoomref::Image RandomRgb(int32_t w, int32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  zoomref::Image img{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  // Smooth areas, hard edges and noise, so that every path of the kernels runs.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        uint8_t v;
        const int zone = (x / 97 + y / 61) % 3;
        if (zone == 0) {
          v = static_cast<uint8_t>((x * 3 + y * (ch + 1)) & 255);
        } else if (zone == 1) {
          v = ((x / 7 + y / 5) & 1) ? 230 : 15;
        } else {
          v = static_cast<uint8_t>(rng() & 255);
        }
        img.px[(static_cast<size_t>(y) * w + x) * 3 + ch] = v;
      }
  return img;
}

// An image stored in a pixel kind (rows bottom-up with bit 19).
inline std::vector<uint8_t> Store(const zoomref::Image& img, const ECImageDesc& d) {
  std::vector<uint8_t> out(static_cast<size_t>(d.bytes_per_line) * d.height, 0x5A);
  int32_t pos[3];
  Positions(d.kind, pos);
  const int32_t bytes = BytesOf(d.kind);
  for (int32_t y = 0; y < img.height; ++y) {
    const int32_t stored = (d.kind & EC_KIND_BOTTOM_UP) ? d.height - 1 - y : y;
    for (int32_t x = 0; x < img.width; ++x)
      for (int ch = 0; ch < 3; ++ch)
        out[static_cast<size_t>(stored) * d.bytes_per_line + x * bytes + pos[ch]] =
            img.px[(static_cast<size_t>(y) * img.width + x) * 3 + ch];
  }
  return out;
}

inline const ECSettings kOff = {56, 0, -1, -1, 0, 0, {0, 0, 0, 1, 0, 0}};

// One context and one handle, closed at the end.
struct Session {
  ECContext* context = nullptr;
  ECHandle* handle = nullptr;
  int process_rc = -99;
  int32_t factor = 0;
  ECImageDesc target{};

  Session(const ECImageDesc& source, int32_t target_height, int32_t dpi, int type = 1,
          const ECSettings& settings = kOff) {
    EXPECT_EQ(0, ECApi_OpenContext(0, 1, &settings, nullptr, &context));
    EXPECT_EQ(0, ECApi_Create(context, &settings, &handle));
    target = source;
    target.height = target_height;
    int32_t res = Dpi(dpi), l = 0, t = 0, r = 0, b = 0;
    process_rc = ECApi_Process(handle, type, &source, &target, &res, 0, &l, &t, &r, &b, &factor, 0, 0);
  }
  ~Session() {
    if (handle) ECApi_Close(handle);
    if (context) ECApi_CloseContext(context);
  }
  ECReader* reader() const { return static_cast<ECReader*>(handle->band_list); }
  int Output(const ECImageDesc& band, void* pixels, int32_t x, int32_t y) const {
    return handle->chain->band_output(handle->chain, &band, pixels, x, y);
  }
};

// The engine's steps without its sampling and calculation: the chain tests
// finish sampling without pixels, on images smaller than the sampling image,
// and compare the chain's pixels with references.
inline ECEngineSteps ChainSteps() {
  ECEngineSteps steps = ECApi_DefaultEngineSteps();
  steps.write_basic_info = nullptr;
  steps.sample_line = nullptr;
  steps.sampling_finish = nullptr;
  steps.finish_sampling_object = nullptr;
  steps.noise_levels = nullptr;
  steps.calculate = nullptr;
  steps.release_calculation = nullptr;
  return steps;
}

class EcChain : public ::testing::Test {
 protected:
  void SetUp() override {
    const ECEngineSteps steps = ChainSteps();
    before_ = ECApi_SetEngineSteps(&steps);
  }
  void TearDown() override { ECApi_SetEngineSteps(&before_); }
  ECEngineSteps before_{};
  std::vector<std::vector<uint8_t>> keep_;  // band pixels that must outlive their registration
};

}  // namespace chaintest
