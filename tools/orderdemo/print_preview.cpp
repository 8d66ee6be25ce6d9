/*
 * Turns decoded printer dots back into a picture and measures how close it comes to the photo.
 * PagePreview counts dots per pixel and asks the print model for colours; its PrintedPage goes to
 * Gate, whose figures GateFailures turns into texts. PreviewCorrelation is a separate comparison
 * built from Scaled, Luminance, GaussianBlur and Pearson. No state is kept between calls.
 */
#include "tools/orderdemo/print_preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <thread>
#include <unordered_map>


namespace orderdemo {

namespace {

namespace pm = zel::printmodel;

// Printer colour codes of the model's inks: cyan, magenta, yellow, black,
// light cyan, light magenta.
constexpr std::uint8_t kInkCodes[pm::kInks] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11};

// Runs body(first, last) over [0, n) in two halves at once. The per-pixel
// passes below are independent of each other and take seconds a page; the
// tests that run them hold two processors.
template <class Body>
void InTwoHalves(std::size_t n, const Body& body) {
  // For n = 5 the calling thread takes 0 and 1, the other 2 to 4. Both run the same body at once,
  // so a body may write only to elements of its own range or to its own locals.
  const std::size_t half = n / 2;
  std::thread other([&] { body(half, n); });
  body(0, half);
  other.join();
}

}  // namespace

// Two passes: the dots are counted into their pixels, then each pixel's colour is computed from
// the counts around it. Each -1 is returned before *out is touched.
int PagePreview(const qm_emu::DecodedPage& page, const PageGeometry& g, const pm::PrintModel& model,
                PrintedPage* out) {
  if (g.width <= 0 || g.height <= 0 || g.source_resolution <= 0 || page.horizontal_unit == 0 ||
      page.vertical_unit == 0)
    return -1;
  // A base of 1440 with units 2 and 4 gives 720 positions across and 360 lines down per inch; at a
  // 360 dpi source each pixel then spans 2 columns and 1 line.
  const std::int64_t across = page.base_resolution / page.horizontal_unit,
                     down = page.base_resolution / page.vertical_unit;
  // Positions of the page under pixel x: [x * across / source, (x + 1) * across / source).
  const std::int64_t columns = g.width * across / g.source_resolution, lines = g.height * down / g.source_resolution;
  // Decoded line of the photo's first row.
  const std::int64_t first = g.area_line + static_cast<std::int64_t>(g.top_rows) * down / g.source_resolution;
  if (columns <= 0 || lines <= 0) return -1;
  const std::size_t pixels = static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height);
  // Dots of each size per pixel and ink, counted.
  std::vector<std::array<std::uint16_t, 3>> counts(pixels * pm::kInks, {0, 0, 0});
  // The box round the dots starts inside out, so the first dot sets all four sides, and bottom
  // stays -1 when no dot falls on the photo.
  std::int64_t top = lines, bottom = -1, left = columns, right = -1;
  for (int ink = 0; ink < pm::kInks; ++ink) {
    const auto it = page.planes.find(kInkCodes[ink]);
    if (it == page.planes.end()) continue;
    for (const auto& [decoded, row] : it->second.lines) {
      const std::int64_t line = decoded - first;
      if (line < 0 || line >= lines) continue;
      const std::size_t py = static_cast<std::size_t>(line * g.source_resolution / down);
      const std::size_t n = std::min<std::size_t>(row.dots.size(), static_cast<std::size_t>(columns));
      for (std::size_t x = 0; x < n; ++x) {
        const int dot = row.dots[x];
        if (dot == 0) continue;
        const std::size_t px = static_cast<std::size_t>(static_cast<std::int64_t>(x) * g.source_resolution / across);
        // Ordered by pixel, then ink, then size: dot 1 goes to index 0, dot 2 to 1, and 3 or more
        // to 2. The second pass reads the same order.
        ++counts[(py * static_cast<std::size_t>(g.width) + px) * pm::kInks + static_cast<std::size_t>(ink)]
                [static_cast<std::size_t>(std::min(dot, 3) - 1)];
        top = std::min<std::int64_t>(top, line), bottom = std::max<std::int64_t>(bottom, line);
        left = std::min<std::int64_t>(left, static_cast<std::int64_t>(x));
        right = std::max<std::int64_t>(right, static_cast<std::int64_t>(x));
      }
    }
  }
  if (bottom < 0) return -1;
  PrintedPage page_out;
  page_out.preview = Image(g.width, g.height, 3);
  page_out.ink.assign(pixels, 0);
  page_out.covered.assign(pixels, 0);
  page_out.expected.assign(pixels, 1);
  // The model holds for patches, not single positions: light spreads in
  // the paper over about a pixel (70 microns) around a dot, so each pixel
  // sees the shares of the dots of its 3 x 3 pixels.
  std::vector<double> places(pixels);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      // Half-open ranges, so neighbouring pixels share no position. At 720 positions each way and
      // a 360 dpi source, pixel 1 spans positions 2 and 3 each way and has 2 * 2 = 4 places.
      const std::int64_t l0 = y * down / g.source_resolution, l1 = (y + 1) * down / g.source_resolution;
      const std::int64_t c0 = x * across / g.source_resolution, c1 = (x + 1) * across / g.source_resolution;
      places[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x)] =
          static_cast<double>((l1 - l0) * (c1 - c0));
      page_out.covered[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x)] =
          l1 > top && l0 <= bottom && c1 > left && c0 <= right;
      page_out.expected[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x)] =
          first + l0 >= g.area_line;
    }
  // The halves only read counts and places, and each writes its own rows of page_out. Sums and
  // factor cache are locals of each half and need no lock; model is called from both threads at
  // once.
  InTwoHalves(static_cast<std::size_t>(g.height), [&](std::size_t first_row, std::size_t last_row) {
    const auto w = static_cast<std::size_t>(g.width);
    constexpr std::size_t kCounts = pm::kInks * 3;
    // The dots of each pixel's 3 x 3 pixels: whole numbers, summed as such
    // down three rows, then across three columns.
    std::vector<std::uint32_t> down(w * kCounts), near_counts(w * kCounts);
    std::vector<double> down_places(w);
    // An ink's factor for a given count of its dots round a pixel: the same
    // counts give the same shares. An ink with no dots near leaves the
    // light as it is.
    std::unordered_map<std::uint64_t, std::array<double, 3>> factors;
    std::unordered_map<std::uint64_t, std::array<double, 3>>::const_iterator found;
    for (int y = static_cast<int>(first_row); y < static_cast<int>(last_row); ++y) {
      // The window shrinks at the page's edges, and its places shrink with it. With 4 places a
      // pixel, a corner has 4 pixels and 16 places, an inner pixel 9 and 36, so shares stay
      // comparable.
      const int y0 = std::max(0, y - 1), y1 = std::min(g.height - 1, y + 1);
      std::fill(down.begin(), down.end(), 0u);
      std::fill(down_places.begin(), down_places.end(), 0.0);
      for (int ny = y0; ny <= y1; ++ny) {
        const std::size_t row = static_cast<std::size_t>(ny) * w;
        for (std::size_t x = 0; x < w; ++x) {
          down_places[x] += places[row + x];
          std::uint32_t* to = &down[x * kCounts];
          for (std::size_t k = 0; k < pm::kInks; ++k)
            for (std::size_t d = 0; d < 3; ++d) to[k * 3 + d] += counts[(row + x) * pm::kInks + k][d];
        }
      }
      for (std::size_t x = 0; x < w; ++x) {
        std::uint32_t* to = &near_counts[x * kCounts];
        for (std::size_t j = 0; j < kCounts; ++j) to[j] = down[x * kCounts + j];
        if (x > 0)
          for (std::size_t j = 0; j < kCounts; ++j) to[j] += down[(x - 1) * kCounts + j];
        if (x + 1 < w)
          for (std::size_t j = 0; j < kCounts; ++j) to[j] += down[(x + 1) * kCounts + j];
      }
      for (int x = 0; x < g.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
        const auto ux = static_cast<std::size_t>(x);
        const double near_places = down_places[ux] + (ux > 0 ? down_places[ux - 1] : 0.0) +
                                   (ux + 1 < w ? down_places[ux + 1] : 0.0);
        const std::uint32_t* near = &near_counts[ux * kCounts];
        double own_ink = 0;
        std::array<double, 3> product = {1, 1, 1};
        for (std::size_t k = 0; k < pm::kInks; ++k) {
          // Ink load uses the pixel's own dots, not the 3 x 3 sum: two large dots on 4 places add
          // 2 * drop_ink[2] / 4.
          for (std::size_t d = 0; d < 3; ++d)
            own_ink += counts[i * pm::kInks + k][d] * model.paper().drop_ink[d] / places[i];
          const std::uint32_t* n = near + k * 3;
          if (n[0] == 0 && n[1] == 0 && n[2] == 0 && near_places > 0) continue;
          const std::array<double, 3> share = {n[0] / near_places, n[1] / near_places, n[2] / near_places};
          // Only whole numbers that fit their key fields are cached; others could share a key with
          // different counts, so they are computed afresh.
          const bool keyed = n[0] < (1u << 16) && n[1] < (1u << 16) && n[2] < (1u << 16) && near_places < (1 << 13) &&
                           near_places == std::floor(near_places);
          // Bits 61 to 63 hold the ink, 48 to 60 the places, then 16 bits each for small, medium
          // and large counts. Ink 1 with 36 places and counts 4, 0, 2 gives 1 << 61 | 36 << 48 | 4
          // << 32 | 2. The ink field ends at number 7.
          const std::uint64_t key =
              keyed ? (static_cast<std::uint64_t>(k) << 61) | (static_cast<std::uint64_t>(near_places) << 48) |
                          (static_cast<std::uint64_t>(n[0]) << 32) | (static_cast<std::uint64_t>(n[1]) << 16) | n[2]
                    : 0;
          std::array<double, 3> f;
          if (keyed && (found = factors.find(key)) != factors.end()) {
            f = found->second;
          } else {
            f = model.InkFactor(static_cast<pm::Ink>(k), share);
            if (keyed) factors.emplace(key, f);
          }
          for (std::size_t c = 0; c < 3; ++c) product[c] *= f[c];
        }
        page_out.ink[i] = own_ink;
        const auto rgb = model.SrgbOfFactors(product);
        for (std::size_t c = 0; c < 3; ++c)
          page_out.preview.data[i * 3 + c] = static_cast<std::uint8_t>(std::lround(rgb[c] * 255));
      }
    }
  });
  *out = std::move(page_out);
  return 0;
}

// Sizes or channels that do not match give figures of all zeros, which GateFailures rejects
// because the ratios and the coverage lie below their lower limits.
GateFigures Gate(const Image& photo, const PrintedPage& page, double sigma) {
  GateFigures f;
  const Image& p = page.preview;
  if (photo.width != p.width || photo.height != p.height || photo.channels != 3 || p.channels != 3 || p.width <= 0)
    return f;
  const int w = p.width, h = p.height;
  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // Linear light of each of the 256 sample values.
  std::array<double, 256> to_linear;
  for (std::size_t v = 0; v < to_linear.size(); ++v) to_linear[v] = pm::SrgbToLinear(static_cast<double>(v) / 255.0);
  auto linear = [&](const Image& image, int c) {
    std::vector<double> plane(pixels);
    for (std::size_t i = 0; i < pixels; ++i) plane[i] = to_linear[image.data[i * 3 + static_cast<std::size_t>(c)]];
    return GaussianBlur(plane, w, h, sigma);
  };
  // The photo's planes and the printed ink beside the preview's planes.
  std::array<std::vector<double>, 3> a, b;
  std::vector<double> ink;
  // This thread fills a and ink while the caller fills b; the join must come before a or ink is
  // read. An ink plane of another size is left out, and peak_ink stays 0.
  std::thread photo_side([&] {
    for (int c = 0; c < 3; ++c) a[static_cast<std::size_t>(c)] = linear(photo, c);
    if (page.ink.size() == pixels) ink = GaussianBlur(page.ink, w, h, sigma);
  });
  for (int c = 0; c < 3; ++c) b[static_cast<std::size_t>(c)] = linear(p, c);
  photo_side.join();
  const bool all = page.expected.size() != pixels;
  // Each pixel's terms worked out a block at a time in two halves, then
  // summed pixel by pixel in order: the sums are those of one pass.
  struct Terms {
    double de, ya, yb, ca, cb;
  };
  // A block of 65536 pixels with five doubles each takes about 2.6 MB whatever the page's size; 12
  // million pixels at once would take 480 MB.
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  std::vector<Terms> terms(std::min(kBlock, pixels));
  double de = 0, ya = 0, yb = 0, ca = 0, cb = 0, counted = 0, covered = 0;
  for (std::size_t start = 0; start < pixels; start += kBlock) {
    const std::size_t count = std::min(kBlock, pixels - start);
    InTwoHalves(count, [&](std::size_t first, std::size_t last) {
      for (std::size_t j = first; j < last; ++j) {
        const std::size_t i = start + j;
        if (!all && !page.expected[i]) continue;
        const auto xa = pm::LinearSrgbToXyz({a[0][i], a[1][i], a[2][i]}),
                   xb = pm::LinearSrgbToXyz({b[0][i], b[1][i], b[2][i]});
        const pm::Lab la = pm::XyzToLab(xa), lb = pm::XyzToLab(xb);
        terms[j] = {pm::DeltaE2000(la, lb), xa[1], xb[1], pm::Chroma(la), pm::Chroma(lb)};
      }
    });
    for (std::size_t j = 0; j < count; ++j) {
      const std::size_t i = start + j;
      // Must match the test in the block pass: a skipped pixel's terms were not written for this
      // block and may be left from an earlier one.
      if (!all && !page.expected[i]) continue;
      counted += 1;
      if (i < page.covered.size() && page.covered[i]) covered += 1;
      de += terms[j].de;
      ya += terms[j].ya, yb += terms[j].yb;
      ca += terms[j].ca, cb += terms[j].cb;
    }
  }
  const double n = std::max(1.0, counted);
  f.delta_e = de / n;
  // The pixel count cancels, so sums give the ratio of the means: 45 over 50 is 0.9. A zero sum
  // for the photo gives 0, not a division by zero.
  f.luminance_ratio = ya > 0 ? yb / ya : 0;
  f.chroma_ratio = ca > 0 ? cb / ca : 0;
  f.coverage = covered / n;
  for (double v : ink) f.peak_ink = std::max(f.peak_ink, v);
  return f;
}

std::vector<std::string> GateFailures(const GateFigures& f, double ink_limit) {
  std::vector<std::string> out;
  char text[160];
  // The tests here and below are negated so that a NaN, for which these comparisons are false, is
  // reported as a failure. A plain delta_e > kGateDeltaE would let it pass.
  if (!(f.delta_e <= kGateDeltaE)) {
    std::snprintf(text, sizeof text, "mean CIEDE2000 %.2f above %.1f", f.delta_e, kGateDeltaE);
    out.emplace_back(text);
  }
  if (!(f.luminance_ratio >= kGateRatioLow && f.luminance_ratio <= kGateRatioHigh)) {
    std::snprintf(text, sizeof text, "luminance ratio %.3f outside %.1f to %.1f", f.luminance_ratio, kGateRatioLow,
                  kGateRatioHigh);
    out.emplace_back(text);
  }
  if (!(f.chroma_ratio >= kGateRatioLow && f.chroma_ratio <= kGateRatioHigh)) {
    std::snprintf(text, sizeof text, "chroma ratio %.3f outside %.1f to %.1f", f.chroma_ratio, kGateRatioLow,
                  kGateRatioHigh);
    out.emplace_back(text);
  }
  if (!(f.coverage >= kGateCoverage)) {
    std::snprintf(text, sizeof text, "covers %.2f %% of the photo, below %.0f %%", 100 * f.coverage,
                  100 * kGateCoverage);
    out.emplace_back(text);
  }
  if (!(f.peak_ink <= ink_limit)) {
    std::snprintf(text, sizeof text, "ink %.2f above the paper's limit %.2f", f.peak_ink, ink_limit);
    out.emplace_back(text);
  }
  return out;
}

std::vector<double> Luminance(const Image& image) {
  std::vector<double> out(static_cast<std::size_t>(image.width) * image.height);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint8_t* p = &image.data[i * static_cast<std::size_t>(image.channels)];
    // The weights sum to 1, so white gives 1 and pure red 0.2126. They apply to the stored
    // samples, without the conversion to linear light that Gate makes.
    out[i] = image.channels == 3 ? (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0 : p[0] / 255.0;
  }
  return out;
}

// Blurs along the rows into across, then down the columns into out. This equals a two-dimensional
// Gaussian for less work: with radius 5, 22 products a pixel, not 121. A sigma of 0 or less
// returns a copy.
std::vector<double> GaussianBlur(const std::vector<double>& plane, int width, int height, double sigma) {
  if (sigma <= 0 || width <= 0 || height <= 0) return plane;
  // Weights beyond three sigma are negligible. Sigma 1.5 gives ceil(4.5) = 5, so 11 weights.
  const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
  std::vector<double> kernel(static_cast<std::size_t>(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += kernel[static_cast<std::size_t>(i + radius)] =
                                             std::exp(-(i * i) / (2 * sigma * sigma));
  // Weights that sum to 1 keep a flat plane at its value although the tails are cut.
  for (double& v : kernel) v /= sum;
  std::vector<double> across(plane.size()), out(plane.size());
  const double* k = kernel.data() + radius;  // k[-radius .. radius]
  const auto w = static_cast<std::size_t>(width);
  // Along the rows; pixels within the radius of an edge repeat the edge.
  for (int y = 0; y < height; ++y) {
    const double* in = plane.data() + static_cast<std::size_t>(y) * w;
    double* to = across.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < width; ++x) {
      double v = 0;
      if (x >= radius && x + radius < width) {
        for (int i = -radius; i <= radius; ++i) v += k[i] * in[x + i];
      } else {
        for (int i = -radius; i <= radius; ++i) v += k[i] * in[std::clamp(x + i, 0, width - 1)];
      }
      to[x] = v;
    }
  }
  // Down the columns, a row at a time.
  for (int y = 0; y < height; ++y) {
    double* to = out.data() + static_cast<std::size_t>(y) * w;
    for (int i = -radius; i <= radius; ++i) {
      const double* from = across.data() + static_cast<std::size_t>(std::clamp(y + i, 0, height - 1)) * w;
      const double f = k[i];
      for (std::size_t x = 0; x < w; ++x) to[x] += f * from[x];
    }
  }
  return out;
}

// Both planes are centred on their means, so an offset or a positive scale between them does not
// change the result: {1, 2, 3} against {2, 4, 6} gives 4 / sqrt(2 * 8) = 1.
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
    // Multiplied in 64 bits, as the product of two sides can exceed int. Rounding down keeps oy
    // below height: 3 rows into 2 go to 0, 0 and 1.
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
      // Doubling 2 columns to 4 fills only columns 0 and 2 above. Column 1 then takes source
      // int(1.5 * 2 / 4) = 0, and column 3 takes int(3.5 * 2 / 4) = 1.
      const int sx = static_cast<int>((ox + 0.5) * image.width / width), sy = static_cast<int>((oy + 0.5) * image.height / height);
      for (int ch = 0; ch < image.channels; ++ch) {
        const std::size_t i = o * image.channels + ch;
        out.data[i] = count[o] > 0 ? static_cast<std::uint8_t>(std::lround(sum[i] / count[o]))
                                   : image.At(std::min(sx, image.width - 1), std::min(sy, image.height - 1))[ch];
      }
    }
  return out;
}

// Only the photo is resized, so one sigma suits both planes. The blur evens out fine dot patterns
// before Pearson compares the larger shapes, regardless of overall brightness and contrast.
double PreviewCorrelation(const Image& preview, const Image& photo, double sigma) {
  const Image same = photo.width == preview.width && photo.height == preview.height
                         ? photo
                         : Scaled(photo, preview.width, preview.height);
  return Pearson(GaussianBlur(Luminance(preview), preview.width, preview.height, sigma),
                 GaussianBlur(Luminance(same), preview.width, preview.height, sigma));
}

}  // namespace orderdemo
