/*
 * Reads a base chart, draws a job's items into the image in memory and writes the result to
 * another path. Render runs the job: each item is first converted to pixels in place, then drawn,
 * rectangles here and texts through DrawTextItem. Items are drawn in list order over what is
 * already there. The first failure ends the job without writing, and the image is released on
 * every way out.
 */
#include "calibration/chartmaker/make_tiff.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "calibration/chartmaker/pixel_writer.h"
#include "calibration/chartmaker/text_render.h"

namespace zel::chart {
namespace {

// Adding 0.5 before truncating rounds positive sizes: 10 mm at 300 pixels per inch is 118.11, so
// 118. Pixel values pass through with their fraction, which Whole drops later.
double ToPixels(double v, uint16_t unit, double resolution) {
  if (unit == kUnitMillimetre) return std::trunc(v * resolution / 25.4 + 0.5);
  if (unit == kUnitInch) return std::trunc(v * resolution + 0.5);
  return v;
}

// Truncation toward 0 that cannot overflow.
int64_t Whole(double v) {
  // Not a number becomes -1, which DrawRect refuses as a position or size.
  if (!(v == v)) return -1;
  if (v >= 9.0e18) return INT64_MAX;
  if (v <= -9.0e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}

}  // namespace

// Picks a colour that stands out from the samples b. It writes seven entries of c whatever count
// is, so c needs room for them. With count 4, blank samples give all zeros, and colour without any
// b[3] gives c[3] = 255.
void ComplementaryColour(const int* b, uint16_t count, int32_t* c) {
  for (int i = 0; i < 7; ++i) c[i] = 0;
  if (count == 4) {
    if (b[3] != 0 || b[0] + b[1] + b[2] != 0) {
      c[3] = 255 - b[3];
      if (c[3] > 128)
        c[3] = 255;
      else
        c[2] = 255;
    }
    return;
  }
  if (b[3] != 0) {
    c[3] = 255 - b[3];
    if (c[3] > 96) {
      c[3] = 255;
    } else {
      c[3] = 0;
      c[2] = 255;
    }
  } else if (b[6] != 255) {
    // Sample 6 counts as blank at 255, not at 0. A value of 155 leaves 100 and sets c[6]; a value
    // of 55 leaves 200 and sets c[2] instead, as does a missing sample, which reads 0.
    c[6] = 255 - b[6];
    if (c[6] >= 160) {
      c[6] = 0;
      c[2] = 255;
    } else {
      c[6] = 255;
    }
  } else if (b[0] != 0 || b[1] != 0 || b[2] != 0 || b[4] != 255 || b[5] != 255) {
    c[3] = 255;
  }
}

void CNCBMakeTiff::PrepareRect(CInfoRect& rect) const {
  // Together with the change of unit at the end, this keeps a second call from scaling the item
  // again.
  if (rect.unit == kUnitPixel) return;
  double res = file_.info().x_resolution;
  rect.x = ToPixels(rect.x, rect.unit, res);
  rect.y = ToPixels(rect.y, rect.unit, res);
  rect.width = ToPixels(rect.width, rect.unit, res);
  rect.height = ToPixels(rect.height, rect.unit, res);
  rect.thickness = ToPixels(rect.thickness, rect.unit, res);
  rect.unit = kUnitPixel;
}

void CNCBMakeTiff::PrepareText(CInfoText& text) const {
  if (text.unit == kUnitPixel) return;
  double res = file_.info().x_resolution;
  for (double* v : {&text.x, &text.y, &text.width, &text.height})
    if (*v > 0) *v = ToPixels(*v, text.unit, res);
  text.unit = kUnitPixel;
}

int CNCBMakeTiff::DrawRect(CInfoRect& rect) {
  uint8_t* image = file_.image();
  const TiffImageInfo& w = file_.info();
  int64_t x = Whole(rect.x), y = Whole(rect.y);
  int64_t width = Whole(rect.width), height = Whole(rect.height);
  int64_t thick = Whole(rect.thickness);
  bool filled = rect.filled != 0;
  bool complementary = rect.supplied_count == 0;
  if (image == nullptr || rect.unit != kUnitPixel || x < 0 || y < 0 || width <= 0 || height <= 0 ||
      rect.value_count == 0 || (complementary && filled) || (!filled && thick <= 0) ||
      rect.value_count > w.samples_per_pixel)
    return kBadArgument;
  if (!complementary && rect.values.size() < rect.value_count) return kBadArgument;
  // A rectangle too wide for the image is refused, while one too tall is cut off at the last row
  // by the drawing loop.
  if (y >= w.length || x + width >= w.width) return kNoImageWidth;
  const PixelWriter* writer = SelectPixelWriter(w.bits_per_sample, w.photometric);
  if (writer == nullptr) return kBadPhotometric;
  uint32_t row_size = file_.row_size();
  std::vector<uint8_t> pixel;
  std::vector<int32_t> values;
  try {
    // At least seven entries, because ComplementaryColour clears that many even for fewer inks.
    values.assign(std::max<size_t>(7, rect.value_count), 0);
  } catch (...) {
    return kNoMemory;
  }
  const uint16_t spp = w.samples_per_pixel;
  const uint16_t bps = w.bytes_per_sample;
  if (complementary) {
    // The pixel's own samples; missing ones read 0, wide ones at most 255.
    const uint8_t* px = image + uint64_t(y) * row_size + uint64_t(x) * spp * bps;
    int b[7];
    for (int i = 0; i < 7; ++i) {
      if (i >= spp) {
        b[i] = 0;
      } else if (bps == 2) {
        uint16_t s;
        std::memcpy(&s, px + i * 2, 2);
        b[i] = std::min<int>(s, 255);
      } else {
        b[i] = px[i];
      }
    }
    ComplementaryColour(b, rect.value_count, values.data());
    // The colour found is stored in the item, so drawing it again would reuse it instead of
    // sampling the image anew.
    rect.supplied_count = rect.value_count;
    rect.values.assign(values.begin(), values.begin() + rect.value_count);
  } else {
    std::copy(rect.values.begin(), rect.values.begin() + rect.value_count, values.begin());
  }
  // Every pixel of the rectangle gets the same samples: the writer makes
  // them once, and each run of pixels is filled with copies of them.
  const size_t pixel_size = size_t{spp} * bps;
  try {
    pixel.resize(pixel_size);
  } catch (...) {
    return kNoMemory;
  }
  writer->Write(pixel.data(), 0, 0, spp, w.extra_count, values.data(), rect.value_count);
  const auto fill = [&](uint8_t* row, int64_t from, int64_t to) {
    if (from >= to) return;
    uint8_t* at = row + uint64_t(x + from) * pixel_size;
    const uint64_t count = uint64_t(to - from);
    std::memcpy(at, pixel.data(), pixel_size);
    // Doubles the filled part each time: for 10 pixels it copies 1, 2, 4 and then the remaining 2.
    // n never exceeds done, so source and target do not overlap, as memcpy requires.
    for (uint64_t done = 1; done < count;) {
      const uint64_t n = std::min(done, count - done);
      std::memcpy(at + done * pixel_size, at, n * pixel_size);
      done += n;
    }
  };
  for (int64_t r = y; r < y + height && r < w.length; ++r) {
    uint8_t* dst = image + uint64_t(r) * row_size;
    int64_t j = r - y;
    bool full = filled || j < thick || j >= height - thick;
    if (full) {
      fill(dst, 0, width);
    } else {
      fill(dst, 0, std::min(thick, width));
      // The right edge never starts before the left one ends: with width 10 and thickness 6 the
      // left covers 0 to 6 and the right 6 to 10.
      fill(dst, std::max(std::min(thick, width), width - thick), width);
    }
  }
  return kRenderOk;
}

int CNCBMakeTiff::Render(ChartImageJob& job) {
  try {
    if (job.input_path[0] == 0 || job.output_path[0] == 0) return kRenderEmptyPath;
    if (job.enlarge_x == 0 || job.enlarge_y == 0) return kBadArgument;
    int code = file_.Read(job.input_path);
    if (code == kRenderOk) {
      file_.info().compression = COMPRESSION_LZW;
      for (auto& item : job.items) {
        if (item == nullptr) continue;
        // The kind decides the cast, so it has to match the class of the item; the constructors
        // set it.
        if (item->kind == kItemRect) {
          auto& rect = static_cast<CInfoRect&>(*item);
          PrepareRect(rect);
          code = DrawRect(rect);
          if (code != kRenderOk) break;
        } else if (item->kind == kItemText) {
          auto& text = static_cast<CInfoText&>(*item);
          PrepareText(text);
          code = DrawTextItem(text, file_);
          // An empty text leaves the chart as it is.
          if (code == 1 || code == kEmptyText) code = kRenderOk;
          if (code != kRenderOk) break;
        }
      }
      if (code == kRenderOk) code = file_.Write(job.output_path);
    }
    file_.Release();
    return code;
  } catch (...) {
    file_.Release();
    return kNoMemory;
  }
}

}  // namespace zel::chart
