// The sampling reducer: crops the image to the sampling aspect, takes one
// source line per sampling line and averages the pixels of each column.
#include <algorithm>
#include <cstring>

#include "spoolrenderer/imagecorrection/analysis/ec_sampling.h"

namespace {

// Shrinks an image line by line into a packed sampling image. ECSmp_ReducerInit must come first:
// it stores both geometries and crops the source through ECSmp_FitAspect. ECSmp_ReducerAttach then
// supplies the conversion buffer and, for differing colour families, creates the converter that
// SourceRun uses. ECSmp_ReducerFeedLine keeps nothing between calls, so lines may come in any
// order. ECSmp_MapPoint turns sampling positions back into image positions with the same crop, and
// ECSmp_ReducerRelease destroys the converter.
bool Valid(const ECSmpReducer* r) { return r && r->self == r; }

bool Family(uint32_t format, uint32_t bit) { return (format & bit) != 0; }

// True when exactly one of the formats carries the RGB bit or exactly one carries the YCC bit;
// such a pair needs a converter.
bool OtherFamily(uint32_t a, uint32_t b) {
  return Family(a, EC_PIX_FAMILY_RGB) != Family(b, EC_PIX_FAMILY_RGB) ||
         Family(a, EC_PIX_FAMILY_YCC) != Family(b, EC_PIX_FAMILY_YCC);
}

bool RefusedTarget(uint32_t f) {
  return f == EC_PIX_XRGB32 || f == EC_PIX_BGRX32 || f == EC_PIX_XRGB64 || f == EC_PIX_BGRX64;
}

// Size left after the margins. On the reducer's own source this is the cropped area, as
// ECSmp_FitAspect adds the crop to the margins.
int64_t AreaWidth(const ECSmpGeometry& g) { return static_cast<int64_t>(g.width) - g.left - g.right; }
int64_t AreaHeight(const ECSmpGeometry& g) { return static_cast<int64_t>(g.height) - g.top - g.bottom; }

// Component reader and writer for one pixel layout.
struct Layout {
  int bpc;
  int bpp;
  int pos[3];
  explicit Layout(uint32_t f) : bpc(ECPix_BytesPerComponent(f)), bpp(ECPix_BytesPerPixel(f)) {
    for (int c = 0; c < 3; ++c) pos[c] = ECPix_ComponentPosition(f, c);
  }
  // Components as 16-bit values.
  void Read(const uint8_t* p, uint32_t out[3]) const {
    // 8-bit samples are moved to the high byte, so 0x80 becomes 0x8000, and Write takes the high
    // byte back unchanged. 16-bit samples are read low byte first.
    for (int c = 0; c < 3; ++c) {
      const uint8_t* q = p + pos[c] * bpc;
      out[c] = bpc == 2 ? static_cast<uint32_t>(q[0] | (q[1] << 8)) : static_cast<uint32_t>(q[0]) << 8;
    }
  }
  // Writes the three colour components only; an extra sample in the target pixel keeps its old
  // content.
  void Write(uint8_t* p, const uint32_t v[3]) const {
    for (int c = 0; c < 3; ++c) {
      uint8_t* q = p + pos[c] * bpc;
      if (bpc == 2) {
        q[0] = static_cast<uint8_t>(v[c]);
        q[1] = static_cast<uint8_t>(v[c] >> 8);
      } else {
        q[0] = static_cast<uint8_t>(v[c] >> 8);
      }
    }
  }
};

// Pixels of the other colour family come through the converter in runs that
// fit the conversion buffer (or one at a time without it).
class SourceRun {
 public:
  SourceRun(const ECSmpReducer* r, const uint8_t* pixels)
      : r_(r), pixels_(pixels), layout_(r->source.format), converted_(EC_PIX_RGB24) {
    if (!r->converter) return;
    const uint32_t rgb = ECPix_BytesPerComponent(r->source.format) == 2 ? EC_PIX_RGB48 : EC_PIX_RGB24;
    converted_ = Layout(rgb);
    const int64_t larger = std::max(ECPix_BytesPerPixel(r->source.format), ECPix_BytesPerPixel(r->target.format));
    // The conversion buffer must hold this many bytes: the larger pixel size times the target's
    // pixel count. For YCC24 to RGB24 at 160 x 120 that is 3 * 19200 = 57600 bytes, or runs of
    // 19200 pixels.
    const int64_t bytes = larger * r->target.width * r->target.height;
    if (r->conversion) {
      buffer_ = static_cast<uint8_t*>(r->conversion);
      capacity_ = static_cast<int32_t>(std::min<int64_t>(bytes / std::max(layout_.bpp, converted_.bpp), 1 << 30));
    }
    if (capacity_ <= 0) {
      // One pixel at a time needs at most 6 bytes, for RGB48, which fits the 8 bytes of single_.
      buffer_ = single_;
      capacity_ = 1;
    }
  }
  // Reads source pixel x as 16-bit components; 0 or a converter failure.
  int Read(int32_t x, uint32_t out[3]) {
    if (!r_->converter) {
      layout_.Read(pixels_ + static_cast<int64_t>(x) * layout_.bpp, out);
      return 0;
    }
    // Converts from x up to the capacity or the end set by SetEnd, so ascending reads convert each
    // pixel once. With a converter, SetEnd must be called before the first Read, because the end
    // starts at 0.
    if (x < run_start_ || x >= run_start_ + run_count_) {
      run_start_ = x;
      run_count_ = std::min(capacity_, run_end_ - x);
      const int rc = ECColor_Convert(r_->converter, run_count_, pixels_ + static_cast<int64_t>(x) * layout_.bpp,
                                     buffer_);
      if (rc != 0) return rc;
    }
    converted_.Read(buffer_ + static_cast<int64_t>(x - run_start_) * converted_.bpp, out);
    return 0;
  }
  void SetEnd(int32_t end) { run_end_ = end; }

 private:
  const ECSmpReducer* r_;
  const uint8_t* pixels_;
  Layout layout_;
  Layout converted_;
  uint8_t* buffer_ = nullptr;
  int32_t capacity_ = 0;
  int32_t run_start_ = 0;
  int32_t run_count_ = 0;
  int32_t run_end_ = 0;
  uint8_t single_[8] = {};
};

}  // namespace

extern "C" {

// Adds margins until the area has the proportions of t by s. An area smaller than the target in
// either direction is refused, so the reducer never enlarges.
int ECSmp_FitAspect(ECSmpGeometry* g, int32_t t, int32_t s) {
  if (!g || t <= 0 || s <= 0) return EC_SMP_REFUSED;
  const int64_t u = AreaWidth(*g);
  const int64_t v = AreaHeight(*g);
  if (u < t || v < s) return EC_SMP_REFUSED;
  // True when the area is too wide. For 4000 x 3000 and a 160 x 160 target, 480000 < 640000, so
  // the surplus is 4000 - 3000 = 1000 columns, 500 on each side. An odd surplus puts the extra
  // column on the right, or the extra line at the bottom. Equal proportions take the other branch
  // with surplus 0.
  if (static_cast<int64_t>(t) * v < static_cast<int64_t>(s) * u) {
    const int64_t surplus = u - static_cast<int64_t>(t) * v / s;
    g->left += static_cast<int32_t>(surplus / 2);
    g->right += static_cast<int32_t>(surplus - surplus / 2);
  } else {
    const int64_t surplus = v - static_cast<int64_t>(s) * u / t;
    g->top += static_cast<int32_t>(surplus / 2);
    g->bottom += static_cast<int32_t>(surplus - surplus / 2);
  }
  return 0;
}

int ECSmp_ReducerInit(ECSmpReducer* reducer, const ECSmpGeometry* source, const ECSmpGeometry* target) {
  if (!reducer) return EC_SMP_BAD_REDUCER;
  std::memset(reducer, 0, sizeof *reducer);
  // The address serves as a validity mark: a reducer copied to another place fails Valid. The
  // memset above also drops the converter pointer, so a reducer in use must be released before it
  // is set up again.
  reducer->self = reducer;
  if (!source || !target) return EC_SMP_REFUSED;
  reducer->source = *source;
  reducer->target = *target;
  // Layout handles one or two bytes per component and reads three components, so gray sources and
  // other depths are refused.
  if (ECPix_Components(source->format) < 3 || ECPix_BytesPerComponent(source->format) < 1 ||
      ECPix_BytesPerComponent(source->format) > 2)
    return EC_SMP_REFUSED;
  if (RefusedTarget(target->format) || ECPix_BytesPerComponent(target->format) < 1 ||
      ECPix_BytesPerComponent(target->format) > 2)
    return EC_SMP_REFUSED;
  if (source->width <= 0 || source->height <= 0 || source->top < 0 || source->bottom < 0 || source->left < 0 ||
      source->right < 0)
    return EC_SMP_REFUSED;
  // Works on the reducer's copy, leaving the caller's geometry as it was.
  const int rc = ECSmp_FitAspect(&reducer->source, target->width, target->height);
  if (rc != 0) return rc;
  const bool same = AreaWidth(reducer->source) == target->width && AreaHeight(reducer->source) == target->height;
  // Only the sizes are compared here, not the component order; ECPix_ConvertLine decides later
  // whether a direct copy is possible.
  if (same && ECPix_BytesPerPixel(source->format) == ECPix_BytesPerPixel(target->format)) {
    reducer->copy = 1;
    reducer->scaling = 0;
  } else {
    reducer->copy = 0;
    reducer->scaling = 1;
  }
  return 0;
}

// The buffer is stored but not owned, and must outlive the feeding of lines.
int ECSmp_ReducerAttach(ECSmpReducer* reducer, void* conversion) {
  if (!Valid(reducer)) return EC_SMP_BAD_REDUCER;
  const uint32_t s = reducer->source.format;
  const uint32_t t = reducer->target.format;
  if (!OtherFamily(s, t)) {
    reducer->conversion = conversion;
    return 0;
  }
  // Without a buffer, a change of family is accepted only between pixels of equal size.
  if (!conversion && ECPix_BytesPerPixel(s) != ECPix_BytesPerPixel(t)) return EC_SMP_REFUSED;
  // A repeated call keeps the existing converter and just replaces the buffer.
  if (!reducer->converter) {
    const int32_t bits = ECPix_BytesPerComponent(s) * 8;
    const ECColorDesc desc{EC_SPACE_YCC, bits, EC_SPACE_RGB, bits};
    if (ECColor_Create(nullptr, &desc, &reducer->converter) != 0) {
      reducer->converter = nullptr;
      return EC_SMP_NO_CONVERTER;
    }
  }
  reducer->conversion = conversion;
  return 0;
}

// May be called again, as the pointer is cleared.
void ECSmp_ReducerRelease(ECSmpReducer* reducer) {
  if (!Valid(reducer)) return;
  if (reducer->converter) ECColor_Destroy(reducer->converter);
  reducer->converter = nullptr;
}

// pixels points at column first_column of the source line, while target is the start of the whole
// sampling image. Lines outside the crop, or not chosen for a sampling line, return 0 with a
// zeroed result.
int ECSmp_ReducerFeedLine(ECSmpReducer* reducer, const void* pixels, uint8_t* target, int32_t line,
                          int32_t first_column, int32_t count, ECSmpLineResult* result) {
  if (!Valid(reducer)) return EC_SMP_BAD_REDUCER;
  const ECSmpGeometry& src = reducer->source;
  const ECSmpGeometry& dst = reducer->target;
  if (!pixels || !target) return EC_SMP_REFUSED;
  if (line < 0 || line >= src.height || first_column < 0 || count < 0 ||
      static_cast<int64_t>(first_column) + count > src.width)
    return EC_SMP_REFUSED;
  if (result) std::memset(result, 0, sizeof *result);
  if (line < src.top || line > src.height - src.bottom - 1) return 0;
  const int64_t u = AreaWidth(src);
  const int64_t v = AreaHeight(src);
  const int64_t t = dst.width;
  const int64_t s = dst.height;
  const int64_t r = line - src.top;

  int64_t target_line;
  if (reducer->scaling) {
    target_line = std::clamp<int64_t>((s * r * 256 / v + 128) >> 8, 0, s - 1);
    if (((v * target_line * 256 / s + 128) >> 8) != r) return 0;
  } else {
    target_line = r;
  }

  const int32_t x0 = std::max(first_column, src.left);
  const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(first_column) + count,
                                                            static_cast<int64_t>(src.width) - src.right));
  if (x1 <= x0) return 0;
  // Shifted back so that the pointer can be indexed by absolute source column.
  const auto* in = static_cast<const uint8_t*>(pixels) - static_cast<int64_t>(first_column) *
                                                             ECPix_BytesPerPixel(src.format);
  const Layout out(dst.format);
  uint8_t* row = target + target_line * t * out.bpp;

  if (reducer->copy) {
    const int32_t column = x0 - src.left;
    if (ECPix_ConvertLine(src.format, dst.format, x1 - x0,
                          in + static_cast<int64_t>(x0) * ECPix_BytesPerPixel(src.format),
                          row + static_cast<int64_t>(column) * out.bpp) == 0) {
      if (result) *result = {row + static_cast<int64_t>(column) * out.bpp, column,
                             static_cast<int32_t>(target_line), x1 - x0};
      return 1;
    }
    // Other layouts go through the column rule below, which maps one to one here.
  }

  SourceRun run(reducer, in);
  run.SetEnd(x1);
  // Source columns per target column in 1/256 steps; above 256, several columns have to be
  // averaged.
  const int64_t scale = (u << 8) / t;
  // Never decreases as x grows, which lets a column be finished as soon as the value changes. With
  // u = 4000 and t = 160, x = 24 gives 0 and x = 25 gives 1, so 25 source columns share a target
  // column.
  auto column_of = [&](int32_t x) { return std::min<int64_t>(t - 1, (t * (x - src.left) * 256 / u) >> 8); };
  int64_t first = -1;
  int64_t last = -1;
  int32_t produced = 0;
  uint32_t px[3];
  if (scale > 256) {
    uint64_t sum[3] = {0, 0, 0};
    uint32_t n = 0;
    int64_t current = column_of(x0);
    // n is at least 1 here, as a pixel is read before each flush. The average covers this call's
    // pixels only; sums do not carry over to the next call.
    auto flush = [&]() {
      const uint32_t avg[3] = {static_cast<uint32_t>(sum[0] / n), static_cast<uint32_t>(sum[1] / n),
                               static_cast<uint32_t>(sum[2] / n)};
      out.Write(row + current * out.bpp, avg);
      if (first < 0) first = current;
      last = current;
      ++produced;
    };
    for (int32_t x = x0; x < x1; ++x) {
      const int64_t c = column_of(x);
      if (c != current) {
        flush();
        current = c;
        sum[0] = sum[1] = sum[2] = 0;
        n = 0;
      }
      if (run.Read(x, px) != 0) return EC_SMP_REFUSED;
      sum[0] += px[0];
      sum[1] += px[1];
      sum[2] += px[2];
      ++n;
    }
    // The loop writes a column only when the next one begins, so the last is still pending.
    flush();
  } else {
    for (int32_t x = x0; x < x1; ++x) {
      const int64_t c = column_of(x);
      if (run.Read(x, px) != 0) return EC_SMP_REFUSED;
      out.Write(row + c * out.bpp, px);
      if (first < 0) first = c;
      // At ratios just above 1, two source columns can fall on one target column; the later
      // overwrites the earlier and the column is counted once.
      if (c != last) ++produced;
      last = c;
    }
  }
  if (result) *result = {row + first * out.bpp, static_cast<int32_t>(first), static_cast<int32_t>(target_line),
                         produced};
  return 1;
}

// Uses the rounding of the line choice in ECSmp_ReducerFeedLine, then adds the crop. With u =
// 3000, t = 160 and left = 500, x = 80 gives 1500 + 500 = 2000. The point is not checked against
// the sampling size.
int ECSmp_MapPoint(const ECSmpReducer* reducer, const ECSmpPoint* sampling, ECSmpPoint* image) {
  if (!Valid(reducer)) return EC_SMP_BAD_REDUCER;
  if (!sampling || !image) return EC_SMP_REFUSED;
  const int64_t u = AreaWidth(reducer->source);
  const int64_t v = AreaHeight(reducer->source);
  const int64_t t = reducer->target.width;
  const int64_t s = reducer->target.height;
  image->x = static_cast<int32_t>(((u * sampling->x * 256 / t + 128) >> 8) + reducer->source.left);
  image->y = static_cast<int32_t>(((v * sampling->y * 256 / s + 128) >> 8) + reducer->source.top);
  return 0;
}

}  // extern "C"
