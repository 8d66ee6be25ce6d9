/*
 * Gives the chart tests predictable input and a way to inspect the result. A test describes a
 * chart in BaseChart, WriteBase turns it into a file whose samples follow the BaseSample formula,
 * and ReadBack loads a finished chart into an Output for comparison. Because the formula can be
 * evaluated for any pixel, a test can tell untouched base samples from drawn ones.
 */
#pragma once
// Base charts written with libtiff for the chart tests, and their outputs
// read back with libtiff.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "calibration/chartmaker/chart_items.h"

namespace zel::chart::test_charts {

struct BaseChart {
  uint32_t width = 40;
  uint32_t length = 30;
  uint16_t bits = 8;
  uint16_t samples = 6;
  uint16_t extra = 0;
  uint16_t photometric = PHOTOMETRIC_SEPARATED;
  uint16_t compression = COMPRESSION_NONE;
  uint32_t rows_per_strip = 3;
  uint16_t planar = PLANARCONFIG_CONTIG;
  float resolution = 720;
};

// Sample s of pixel (x, y) in the base chart.
inline uint32_t BaseSample(const BaseChart& c, uint32_t x, uint32_t y, uint32_t s) {
  // The remainder is at most 250, so it fits in a byte. Pixel (1, 2), sample 3 gives 7 + 26 + 87 =
  // 120; at 16 bits that is 120 x 257 = 30840, with the same value in both bytes, and the maximum
  // of 64250 still fits.
  uint32_t v = (x * 7 + y * 13 + s * 29) % 251;
  return c.bits == 16 ? v * 257 : v;
}

// Rows are packed without padding and samples are interleaved. Needs a depth of 8 or 16, since
// bits / 8 is the sample size.
inline std::vector<uint8_t> BaseImage(const BaseChart& c) {
  uint32_t bps = c.bits / 8;
  std::vector<uint8_t> img(size_t{c.width} * c.length * c.samples * bps);
  for (uint32_t y = 0; y < c.length; ++y)
    for (uint32_t x = 0; x < c.width; ++x)
      for (uint32_t s = 0; s < c.samples; ++s) {
        // In the default chart, sample 2 of pixel (1, 1) is at (40 + 1) x 6 + 2 = 248.
        size_t at = ((size_t{y} * c.width + x) * c.samples + s) * bps;
        uint32_t v = BaseSample(c, x, y, s);
        if (bps == 2) {
          uint16_t w = static_cast<uint16_t>(v);
          std::memcpy(&img[at], &w, 2);
        } else {
          img[at] = static_cast<uint8_t>(v);
        }
      }
  return img;
}

// A failed ASSERT returns from this helper only; the calling test goes on unless it checks for the
// failure itself.
inline void WriteBase(const std::filesystem::path& path, const BaseChart& c) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, c.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, c.length);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, c.samples);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.photometric);
  TIFFSetField(t, TIFFTAG_COMPRESSION, c.compression);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, c.planar);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, c.rows_per_strip);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<double>(c.resolution));
  TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<double>(c.resolution));
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (c.extra > 0) {
    std::vector<uint16_t> types(c.extra, EXTRASAMPLE_UNSPECIFIED);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, c.extra, types.data());
  }
  if (c.photometric == PHOTOMETRIC_PALETTE) {
    // libtiff takes three colour maps of 2^bits entries each; one zeroed array serves for all
    // three.
    std::vector<uint16_t> map(size_t{1} << c.bits, 0);
    TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
  }
  // This setting belongs to the JPEG codec, so libtiff knows it only once the compression tag has
  // been set.
  if (c.compression == COMPRESSION_JPEG) TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RAW);
  // Asked for after the tags, because the size follows from width, depth, samples and planar
  // layout.
  tmsize_t row = TIFFScanlineSize(t);
  std::vector<uint8_t> buf(static_cast<size_t>(row));
  if (c.planar == PLANARCONFIG_CONTIG && (c.bits == 8 || c.bits == 16)) {
    std::vector<uint8_t> img = BaseImage(c);
    for (uint32_t y = 0; y < c.length; ++y) {
      std::memcpy(buf.data(), &img[size_t{y} * row], static_cast<size_t>(row));
      ASSERT_EQ(TIFFWriteScanline(t, buf.data(), y, 0), 1);
    }
  } else {
    // Other layouts get zeroed rows, one pass per plane when the samples are separate.
    // CMakeTiffFile refuses such charts by their tags, before it reads a row.
    for (uint16_t s = 0; s < (c.planar == PLANARCONFIG_SEPARATE ? c.samples : 1); ++s)
      for (uint32_t y = 0; y < c.length; ++y) ASSERT_EQ(TIFFWriteScanline(t, buf.data(), y, s), 1);
  }
  TIFFClose(t);
}

struct Output {
  uint32_t width = 0, length = 0, rows_per_strip = 0;
  uint16_t bits = 0, samples = 0, photometric = 0, compression = 0, planar = 0, unit = 0;
  std::vector<uint16_t> extra;
  float xres = 0, yres = 0;
  std::vector<uint8_t> image;
};

// Uses EXPECT because ASSERT cannot return from a function with a result. If the file does not
// open, the caller gets an Output with zero sizes and an empty image.
inline Output ReadBack(const std::filesystem::path& path) {
  Output o;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(t, nullptr);
  if (t == nullptr) return o;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &o.width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &o.length);
  TIFFGetField(t, TIFFTAG_ROWSPERSTRIP, &o.rows_per_strip);
  TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &o.bits);
  TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &o.samples);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &o.photometric);
  TIFFGetField(t, TIFFTAG_COMPRESSION, &o.compression);
  TIFFGetField(t, TIFFTAG_PLANARCONFIG, &o.planar);
  TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &o.unit);
  TIFFGetField(t, TIFFTAG_XRESOLUTION, &o.xres);
  TIFFGetField(t, TIFFTAG_YRESOLUTION, &o.yres);
  uint16_t n = 0;
  uint16_t* types = nullptr;
  // The array belongs to the library and goes away with TIFFClose, so its entries are copied.
  if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &n, &types) == 1) o.extra.assign(types, types + n);
  tmsize_t row = TIFFScanlineSize(t);
  o.image.resize(static_cast<size_t>(row) * o.length);
  for (uint32_t y = 0; y < o.length; ++y) TIFFReadScanline(t, &o.image[size_t{y} * row], y, 0);
  TIFFClose(t);
  return o;
}

inline std::unique_ptr<CInfoRect> Rect(double x, double y, double w, double h, std::vector<int32_t> values,
                                bool filled = true, double thickness = 0) {
  auto r = std::make_unique<CInfoRect>();
  r->x = x;
  r->y = y;
  r->width = w;
  r->height = h;
  r->filled = filled ? 1 : 0;
  r->thickness = thickness;
  // The counts are taken before values is moved from below; afterwards its size could not be
  // relied on.
  r->value_count = static_cast<uint16_t>(values.size());
  r->supplied_count = r->value_count;
  r->values = std::move(values);
  return r;
}

}  // namespace zel::chart::test_charts
