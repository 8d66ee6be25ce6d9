/*
 * Produces the bytes of one resize job in two ways, so that a test can compare them.
 * ReferenceResize first unpacks the rotated source into a Plane, may shrink it by whole-number box
 * averaging, and then computes each window sample from that plane with integer arithmetic.
 * LibraryResize drives the library's context through create, start, optional rotation and region,
 * line reads and destroy. Both return the window's rows without padding, so the two vectors can be
 * compared directly.
 */
#include "printhub/imaging/tests/resize_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "printhub/imaging/resize_kernels.h"

namespace zel::test {
namespace {

// Samples are widened to 64 bits, so the weighted sums below need no casts. at() checks no bounds;
// callers clamp or stay inside.
struct Plane {
  std::int64_t width = 0, height = 0, channels = 0;
  std::vector<std::int64_t> samples;  // row-major, interleaved
  std::int64_t at(std::int64_t x, std::int64_t y, std::int64_t c) const {
    return samples[static_cast<std::size_t>((y * width + x) * channels + c)];
  }
};

// memcpy is used because a 16-bit sample may lie at an odd address. The value is in the machine's
// byte order, and put() writes it back the same way.
std::int64_t ReadSample(const std::uint8_t* p, int bytes) {
  if (bytes == 1) return *p;
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace

std::vector<std::uint8_t> ReferenceResize(const std::uint8_t* image, const ResizeJob& job) {
  const int channels = ResizeFormatChannels(job.format);
  const int bytes = ResizeFormatSampleBytes(job.format);
  const std::int64_t e = channels * bytes;
  const bool turned = job.angle == 9000 || job.angle == 27000;
  // The stride counts bytes per source row, so it may exceed width * e when rows are padded.
  const std::int64_t d = job.source.stride;

  // The rotated source.
  Plane rot;
  rot.width = turned ? job.source.height : job.source.width;
  rot.height = turned ? job.source.width : job.source.height;
  rot.channels = channels;
  const std::int64_t w = rot.width, h = rot.height;
  for (std::int64_t b = 0; b < h; ++b) {
    for (std::int64_t k = 0; k < w; ++k) {
      std::int64_t offset = 0;
      // Each formula maps pixel (k, b) of the rotated plane to a source byte. For a source 3 wide
      // and 2 high at 9000, w is 2 and h is 3: (0, 0) reads row 1, column 0, and (1, 0) reads row
      // 0, column 0.
      switch (job.angle) {
        case 0: offset = b * d + k * e; break;
        case 9000: offset = b * e + (w - 1) * d - k * d; break;
        case 18000: offset = (h - b - 1) * d + (w - 1) * e - k * e; break;
        case 27000: offset = (h - 1 - b) * e + k * d; break;
      }
      for (int c = 0; c < channels; ++c)
        rot.samples.push_back(ReadSample(image + offset + c * bytes, bytes));
    }
  }
  // The job gives its destination in the unrotated orientation, so it is swapped like the source.
  // The window is already in rotated coordinates.
  const std::int64_t dw = turned ? job.destination.height : job.destination.width;
  const std::int64_t dh = turned ? job.destination.width : job.destination.height;

  int method = job.method;
  // Equal sizes make the nearest branch a plain copy. The lower limit of 4 also keeps the divisors
  // dw - 1 and dh - 1 below from being zero.
  if (dw < 4 || dh < 4 || (w == dw && h == dh)) method = 0;

  // Box pre-reduction.
  Plane src = rot;
  if ((method == 5 || method == 6) && w > 60 && h > 60 && dw > 60 && dh > 60) {
    auto factor = [](std::int64_t s, std::int64_t t) {
      // A factor of 1 leaves that axis alone. From 1000 to 300 gives 999 / 300 = 3, while from 600
      // to 300 gives 599 / 300 = 1, so an exact halving is not pre-reduced.
      return s > t ? std::clamp<std::int64_t>((s - 1) / t, 1, 16) : std::int64_t{1};
    };
    const std::int64_t hf = factor(w, dw), vf = factor(h, dh);
    // The division drops the remainder: 1000 columns with factor 3 give 333, and column 999 is not
    // read.
    src.width = w / hf;
    src.height = h / vf;
    src.samples.assign(static_cast<std::size_t>(src.width * src.height * channels), 0);
    for (std::int64_t y = 0; y < src.height; ++y)
      for (std::int64_t x = 0; x < src.width; ++x)
        for (int c = 0; c < channels; ++c) {
          std::int64_t sum = 0;
          for (std::int64_t j = 0; j < vf; ++j)
            for (std::int64_t i = 0; i < hf; ++i) sum += rot.at(x * hf + i, y * vf + j, c);
          // The mean is cut, not rounded; a bit-exact match depends on it.
          src.samples[static_cast<std::size_t>((y * src.width + x) * channels + c)] = sum / (hf * vf);
        }
  }
  const std::int64_t sw = src.width, sh = src.height;
  // Edge pixels repeat outwards, since the four-tap branch reads from x - 1 to x + 2.
  auto s = [&](std::int64_t x, std::int64_t y, int c) {
    return src.at(std::clamp<std::int64_t>(x, 0, sw - 1), std::clamp<std::int64_t>(y, 0, sh - 1), c);
  };

  ResizeRect win = job.has_window ? job.window
                                  : ResizeRect{0, 0, static_cast<std::int32_t>(dw), static_cast<std::int32_t>(dh)};
  const std::int64_t max_value = bytes == 1 ? 255 : 65535;
  std::vector<std::uint8_t> out;
  auto put = [&](std::int64_t v) {
    if (bytes == 1) {
      out.push_back(static_cast<std::uint8_t>(v));
    } else {
      const std::uint16_t u = static_cast<std::uint16_t>(v);
      const auto* p = reinterpret_cast<const std::uint8_t*>(&u);
      out.insert(out.end(), p, p + 2);
    }
  };
  // Methods 3 and 4 have their own table; the other methods that reach the last branch use table
  // 0.
  const int kernel = method == 3 ? 1 : (method == 4 ? 2 : 0);
  for (std::int64_t j = win.y; j < win.y + win.height; ++j) {
    for (std::int64_t i = win.x; i < win.x + win.width; ++i) {
      for (int c = 0; c < channels; ++c) {
        if (method == 0) {
          put(src.at(i * sw / dw, j * sh / dh, c));
        } else if (method == 1) {
          // First and last pixels map onto each other in 1/1024 steps. With sw = 5 and dw = 9, i =
          // 3 gives 1536, so x = 1 and fx = 512; i = 8 gives 4096, so x = 4 and fx = 0.
          const std::int64_t vx = i * (1024 * sw - 1024) / (dw - 1);
          const std::int64_t vy = j * (1024 * sh - 1024) / (dh - 1);
          const std::int64_t x = vx >> 10, fx = vx & 1023, y = vy >> 10, fy = vy & 1023;
          const std::int64_t top = s(x, y, c) * (1024 - fx) + (fx ? s(x + 1, y, c) * fx : 0);
          const std::int64_t bottom =
              s(x, y + 1, c) * (1024 - fx) + (fx ? s(x + 1, y + 1, c) * fx : 0);
          // The weights of both axes multiply to 1 << 20, so adding half of that rounds to
          // nearest.
          put((top * (1024 - fy) + bottom * fy + (1 << 19)) >> 20);
        } else {
          const std::int64_t vx = i * (64 * sw - 64) / (dw - 1);
          const std::int64_t vy = j * (64 * sh - 64) / (dh - 1);
          const std::int64_t x = vx >> 6, fx = vx & 63, y = vy >> 6, fy = vy & 63;
          const auto& kv = kResizeKernels.kernel[kernel][fy];
          const auto& kh = kResizeKernels.kernel[kernel][fx];
          // Starting from half of 1 << 20 rounds the final shift. The column sums v keep full
          // precision, so rounding happens once.
          std::int64_t sum = 1 << 19;
          for (int a = 0; a < 4; ++a) {
            std::int64_t v = 0;
            for (int b = 0; b < 4; ++b) v += kv[b] * s(x - 1 + a, y - 1 + b, c);
            sum += kh[a] * v;
          }
          // Negative coefficients can push the sum outside the sample range, and put() would then
          // keep just its low bits.
          put(std::clamp<std::int64_t>(sum >> 20, 0, max_value));
        }
      }
    }
  }
  return out;
}

// A gtest ASSERT cannot be used in a function that returns a value, so errors are recorded with
// EXPECT and the loops break by hand.
std::vector<std::uint8_t> LibraryResize(const std::uint8_t* image, const ResizeJob& job, bool pull) {
  std::vector<std::uint8_t> out;
  ResizeContext* ctx = nullptr;
  EXPECT_EQ(ResizeCreate(&ctx), EXCOM_ERR_SUCCESS);
  EXPECT_EQ(ResizeStart(&job.source, &job.destination, job.format, job.method, ctx), EXCOM_ERR_SUCCESS);
  // In pull mode this call hands over the whole image, so it is made at angle 0 too.
  if (pull || job.angle != 0) {
    EXPECT_EQ(ResizeSetRotation(image, job.angle / 100.0, ctx), EXCOM_ERR_SUCCESS);
  }
  const bool turned = job.angle == 9000 || job.angle == 27000;
  ResizeRect win{0, 0, turned ? job.destination.height : job.destination.width,
                 turned ? job.destination.width : job.destination.height};
  if (job.has_window) {
    EXPECT_EQ(ResizeSetRegion(&job.window, ctx), EXCOM_ERR_SUCCESS);
    win = job.window;
  }
  const std::size_t line_bytes = static_cast<std::size_t>(win.width) *
                                 ResizeFormatChannels(job.format) * ResizeFormatSampleBytes(job.format);
  // The extra byte keeps the buffer non-empty even for a window of width 0.
  std::vector<std::uint8_t> line(line_bytes + 1);
  std::int32_t next_row = 0;
  for (std::int32_t j = 0; j < win.height; ++j) {
    int rc = ResizeGetLine(line.data(), ctx);
    // A row is pushed only after the library has answered that it has no line ready, so output is
    // drained before more input goes in.
    while (!pull && job.angle == 0 && rc == EXCOM_ERR_NO_LINE && next_row < job.source.height) {
      const int put = ResizePutLine(image + static_cast<std::size_t>(next_row) * job.source.stride, ctx);
      EXPECT_GE(put, 0);
      if (put < 0) break;
      ++next_row;
      rc = ResizeGetLine(line.data(), ctx);
    }
    EXPECT_EQ(rc, EXCOM_ERR_SUCCESS) << "line " << j;
    // Stopping here avoids one failure per remaining line; the result is then shorter than the
    // reference.
    if (rc != EXCOM_ERR_SUCCESS) break;
    out.insert(out.end(), line.begin(), line.begin() + static_cast<std::ptrdiff_t>(line_bytes));
  }
  // Nothing past the window.
  EXPECT_EQ(ResizeGetLine(line.data(), ctx), EXCOM_ERR_NO_LINE);
  EXPECT_EQ(ResizeDestroy(ctx), EXCOM_ERR_SUCCESS);
  return out;
}

}  // namespace zel::test
