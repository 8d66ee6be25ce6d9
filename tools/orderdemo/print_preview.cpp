#include "tools/orderdemo/print_preview.h"

#include <algorithm>
#include <cmath>
#include <memory>


namespace orderdemo {

namespace {

// Printer colour codes: black, cyan, magenta, yellow, light cyan, light magenta.
constexpr std::uint8_t kBlack = 0x00, kCyan = 0x02, kMagenta = 0x01, kYellow = 0x04, kLightCyan = 0x12,
                       kLightMagenta = 0x11;
constexpr double kLightDensity = 1.0 / 3;

}  // namespace

int PagePreview(const qm_emu::DecodedPage& page, int width, int height, Image* preview) {
  if (width <= 0 || height <= 0) return -1;
  std::int32_t top = 0, bottom = -1, right = 0;
  bool any = false;
  for (const auto& [code, plane] : page.planes)
    for (const auto& [line, row] : plane.lines) {
      const auto last = std::find_if(row.dots.rbegin(), row.dots.rend(), [](std::uint8_t d) { return d != 0; });
      if (last == row.dots.rend()) continue;
      right = std::max(right, static_cast<std::int32_t>(row.dots.rend() - last));
      top = any ? std::min(top, line) : line;
      bottom = any ? std::max(bottom, line) : line;
      any = true;
    }
  if (!any) return -1;
  const std::int64_t lines = bottom - top + 1, columns = right;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  // Ink per pixel: the dot sizes summed, and the dot places counted.
  std::vector<double> places(pixels, 0);
  for (std::int64_t y = 0; y < lines; ++y) {
    const std::int64_t py = y * height / lines;
    for (int px = 0; px < width; ++px) {
      const std::int64_t x0 = px * columns / width, x1 = (px + 1) * columns / width;
      places[static_cast<std::size_t>(py) * width + px] += static_cast<double>(x1 - x0);
    }
  }
  auto coverage = [&](std::uint8_t code) {
    std::vector<double> ink(pixels, 0);
    auto it = page.planes.find(code);
    if (it == page.planes.end()) return ink;
    for (const auto& [line, row] : it->second.lines) {
      if (line < top || line > bottom) continue;
      const std::int64_t py = static_cast<std::int64_t>(line - top) * height / lines;
      double* out = &ink[static_cast<std::size_t>(py) * width];
      const std::size_t n = std::min<std::size_t>(row.dots.size(), static_cast<std::size_t>(columns));
      for (std::size_t x = 0; x < n; ++x)
        if (row.dots[x]) out[static_cast<std::int64_t>(x) * width / columns] += std::min<int>(row.dots[x], 3) / 3.0;
    }
    for (std::size_t i = 0; i < pixels; ++i) ink[i] = places[i] > 0 ? ink[i] / places[i] : 0;
    return ink;
  };
  const auto k = coverage(kBlack), c = coverage(kCyan), m = coverage(kMagenta), y = coverage(kYellow),
             lc = coverage(kLightCyan), lm = coverage(kLightMagenta);
  Image out(width, height, 3);
  for (std::size_t i = 0; i < pixels; ++i) {
    const double paper = 1 - std::min(1.0, k[i]);
    const double r = (1 - std::min(1.0, c[i] + kLightDensity * lc[i])) * paper;
    const double g = (1 - std::min(1.0, m[i] + kLightDensity * lm[i])) * paper;
    const double b = (1 - std::min(1.0, y[i])) * paper;
    out.data[i * 3] = static_cast<std::uint8_t>(std::lround(r * 255));
    out.data[i * 3 + 1] = static_cast<std::uint8_t>(std::lround(g * 255));
    out.data[i * 3 + 2] = static_cast<std::uint8_t>(std::lround(b * 255));
  }
  *preview = std::move(out);
  return 0;
}

std::vector<double> Luminance(const Image& image) {
  std::vector<double> out(static_cast<std::size_t>(image.width) * image.height);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint8_t* p = &image.data[i * static_cast<std::size_t>(image.channels)];
    out[i] = image.channels == 3 ? (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0 : p[0] / 255.0;
  }
  return out;
}

std::vector<double> GaussianBlur(const std::vector<double>& plane, int width, int height, double sigma) {
  if (sigma <= 0 || width <= 0 || height <= 0) return plane;
  const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
  std::vector<double> kernel(static_cast<std::size_t>(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += kernel[static_cast<std::size_t>(i + radius)] =
                                             std::exp(-(i * i) / (2 * sigma * sigma));
  for (double& v : kernel) v /= sum;
  std::vector<double> across(plane.size()), out(plane.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double v = 0;
      for (int i = -radius; i <= radius; ++i)
        v += kernel[static_cast<std::size_t>(i + radius)] *
             plane[static_cast<std::size_t>(y) * width + std::clamp(x + i, 0, width - 1)];
      across[static_cast<std::size_t>(y) * width + x] = v;
    }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double v = 0;
      for (int i = -radius; i <= radius; ++i)
        v += kernel[static_cast<std::size_t>(i + radius)] *
             across[static_cast<std::size_t>(std::clamp(y + i, 0, height - 1)) * width + x];
      out[static_cast<std::size_t>(y) * width + x] = v;
    }
  return out;
}

double Pearson(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= static_cast<double>(a.size());
  mb /= static_cast<double>(b.size());
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  if (saa <= 0 || sbb <= 0) return 0;
  return sab / std::sqrt(saa * sbb);
}

Image Scaled(const Image& image, int width, int height) {
  Image out(width, height, image.channels);
  if (image.width <= 0 || image.height <= 0) return out;
  // Each output pixel: the mean of the source pixels whose centres fall in it.
  std::vector<double> sum(out.data.size(), 0), count(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < image.height; ++y) {
    const int oy = static_cast<int>(static_cast<std::int64_t>(y) * height / image.height);
    for (int x = 0; x < image.width; ++x) {
      const int ox = static_cast<int>(static_cast<std::int64_t>(x) * width / image.width);
      const std::size_t o = static_cast<std::size_t>(oy) * width + ox;
      count[o] += 1;
      for (int ch = 0; ch < image.channels; ++ch) sum[o * image.channels + ch] += image.At(x, y)[ch];
    }
  }
  // Enlarged: pixels no source centre fell in take the nearest source pixel.
  for (int oy = 0; oy < height; ++oy)
    for (int ox = 0; ox < width; ++ox) {
      const std::size_t o = static_cast<std::size_t>(oy) * width + ox;
      const int sx = static_cast<int>((ox + 0.5) * image.width / width), sy = static_cast<int>((oy + 0.5) * image.height / height);
      for (int ch = 0; ch < image.channels; ++ch) {
        const std::size_t i = o * image.channels + ch;
        out.data[i] = count[o] > 0 ? static_cast<std::uint8_t>(std::lround(sum[i] / count[o]))
                                   : image.At(std::min(sx, image.width - 1), std::min(sy, image.height - 1))[ch];
      }
    }
  return out;
}

double PreviewCorrelation(const Image& preview, const Image& photo, double sigma) {
  const Image same = photo.width == preview.width && photo.height == preview.height
                         ? photo
                         : Scaled(photo, preview.width, preview.height);
  return Pearson(GaussianBlur(Luminance(preview), preview.width, preview.height, sigma),
                 GaussianBlur(Luminance(same), preview.width, preview.height, sigma));
}

}  // namespace orderdemo
