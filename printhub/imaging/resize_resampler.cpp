// The resampler of the image scaler: coordinate tables, row storage, line
// availability and the nearest, bilinear and bicubic line computations.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "printhub/imaging/resize_context.h"
#include "printhub/imaging/resize_simd.h"

namespace {

// Turns source rows, pushed one at a time, into the lines of a scaled window. ResamplerCreate
// tabulates a source position for each destination column and line. PutRow keeps the row in a
// small ring and returns how many lines can now be computed; the function chosen by
// ResamplerGetLine writes line next_line and steps on through Finish. Both sides share next_line,
// pending and the ring, so ready lines have to be fetched before the next put, or rows they need
// may drop out. kNoRow marks an unfilled slot and equals no row number.
constexpr std::int32_t kNoRow = -0x7fffffff;

std::size_t RoundUp4(std::size_t n) { return (n + 3) & ~static_cast<std::size_t>(3); }

std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Integer source row of destination line j.
std::int32_t RowOf(const ResizeResampler* r, std::int32_t j) {
  const std::int64_t p = r->row_position[j];
  switch (r->kind) {
    case ResizeKind::kNearest:
      return static_cast<std::int32_t>(p);
    case ResizeKind::kBilinear:
      return static_cast<std::int32_t>(p >> kLinearShift);
    default:
      return static_cast<std::int32_t>(p >> kCubicShift);
  }
}

// The last source row destination line j reads.
std::int32_t NeededRow(const ResizeResampler* r, std::int32_t j) {
  const std::int32_t y = RowOf(r, j);
  const std::int32_t last = r->source.height - 1;
  switch (r->kind) {
    case ResizeKind::kNearest:
      return y;
    case ResizeKind::kBilinear:
      return std::min(y + 1, last);
    default:
      // Two rows below are needed, cut off at the bottom edge: with 100 rows, a line at row 98
      // waits for row 99, not for row 100, which never comes.
      return std::min(y + 2, last);
  }
}

// The held row with number q (rows past the edges were clamped before).
const std::uint8_t* HeldRow(const ResizeResampler* r, std::int32_t q) {
  // The search is by row number, newest slot first, and falls back to the newest row when no slot
  // matches. Row 0 may sit in two slots, but both point to the same samples.
  for (int i = r->ring_size - 1; i >= 0; --i)
    if (r->ring_row[i] == q) return r->ring[i];
  return r->ring[r->ring_size - 1];
}

// Takes the row into the newest ring slot, by pointer when it stays readable,
// else as a copy into that slot's own buffer.
void StoreNewest(ResizeResampler* r, const std::uint8_t* row, bool stable, std::int32_t y) {
  const int n = r->ring_size;
  // The row in slot 0 leaves the ring with this put, so its buffer is the one that can be
  // overwritten. Moving the buffers along with the rows keeps a copy from landing on a row that is
  // still held.
  std::uint8_t* oldest_buffer = r->slot_buffer[0];
  for (int i = 0; i + 1 < n; ++i) {
    r->ring[i] = r->ring[i + 1];
    r->ring_row[i] = r->ring_row[i + 1];
    r->slot_buffer[i] = r->slot_buffer[i + 1];
  }
  r->slot_buffer[n - 1] = oldest_buffer;
  if (stable) {
    // Only the pointer is kept. A ring of four drops the row on the fourth put after this one,
    // which is as long as a stable row has to last.
    r->ring[n - 1] = row;
  } else {
    std::memcpy(oldest_buffer, row,
                static_cast<std::size_t>(r->source.width) * static_cast<std::size_t>(r->pixel_bytes));
    r->ring[n - 1] = oldest_buffer;
  }
  r->ring_row[n - 1] = y;
  // Row 0 also stands in for row -1.
  if (y == 0 && n > 1) {
    r->ring[n - 2] = r->ring[n - 1];
    r->ring_row[n - 2] = 0;
  }
}

// Takes source row number rows_received. The result counts from next_line, so lines left unfetched
// are counted again and pending is replaced, not added to. Once the destination lines or the
// source rows are used up, it returns EXCOM_ERR_NO_LINE and changes nothing.
int PutRow(ResizeResampler* r, const std::uint8_t* row, bool stable) {
  if (r->next_line >= r->destination.height) return EXCOM_ERR_NO_LINE;
  if (r->rows_received >= r->source.height) return EXCOM_ERR_NO_LINE;
  const std::int32_t y = r->rows_received;
  if (r->kind == ResizeKind::kNearest) {
    // Rows that the next line does not use are counted but not stored. Scaling 10 rows to 5 lines
    // uses rows 0, 2, 4, 6 and 8. The test reads next_line, so it only finds the right row if the
    // ready lines were fetched first.
    if (y == RowOf(r, r->next_line)) {
      if (stable) {
        r->ring[0] = row;
      } else {
        std::memcpy(r->slot_buffer[0], row,
                    static_cast<std::size_t>(r->source.width) *
                        static_cast<std::size_t>(r->pixel_bytes));
        r->ring[0] = r->slot_buffer[0];
      }
      r->ring_row[0] = y;
    }
  } else {
    StoreNewest(r, row, stable, y);
  }
  r->rows_received = y + 1;
  r->window_counter = r->kind == ResizeKind::kBicubic ? r->rows_received - 2 : r->rows_received;

  std::int32_t count = 0;
  // NeededRow never exceeds the last row, so after that row no remaining line has to wait. This
  // count runs to the end of the destination, not of the window.
  if (y == r->source.height - 1) {
    count = r->destination.height - r->next_line;
  } else {
    const std::int32_t end = r->window_y + r->window_height;
    // Stopping at the first line that has to wait is right because row positions never decrease.
    // Bilinear, 3 rows to 5 lines: the lines need rows 1, 1, 2, 2, 2, so the puts return 0, 2 and
    // 3 when each batch is fetched in between.
    for (std::int32_t j = r->next_line; j < end && NeededRow(r, j) <= y; ++j) ++count;
  }
  r->pending = count;
  return count;
}

// Each line function ends here, even for an empty window; without this step the next call would
// compute the same line again.
void Finish(ResizeResampler* r) {
  --r->pending;
  ++r->next_line;
}

// --- Nearest -------------------------------------------------------------

void NearestLine(ResizeResampler* r, std::uint8_t* out) {
  const std::uint8_t* row = r->ring[0];
  const std::size_t px = static_cast<std::size_t>(r->pixel_bytes);
  const std::int32_t sb = r->sample_bytes;
  const std::int32_t* col = r->column + r->window_x;
  const std::int32_t n = r->window_width;
  // Three-byte pixels have one-byte samples, so the sample offset in col[i] is already a byte
  // offset; the general branch has to multiply it by the sample size.
  if (px == 3) {
    for (std::int32_t i = 0; i < n; ++i) {
      const std::uint8_t* s = row + col[i];
      out[0] = s[0];
      out[1] = s[1];
      out[2] = s[2];
      out += 3;
    }
  } else {
    for (std::int32_t i = 0; i < n; ++i) {
      std::memcpy(out, row + static_cast<std::size_t>(col[i]) * sb, px);
      out += px;
    }
  }
  Finish(r);
}

// --- Bilinear ------------------------------------------------------------

template <typename T>
T LoadSample(const std::uint8_t* base, std::int32_t index) {
  T v;
  // Rows are plain byte pointers with no promised alignment, so wider samples are copied out
  // instead of read through a cast pointer.
  std::memcpy(&v, base + static_cast<std::size_t>(index) * sizeof(T), sizeof(T));
  return v;
}

template <typename T>
void StoreSample(std::uint8_t* base, std::int32_t index, T v) {
  std::memcpy(base + static_cast<std::size_t>(index) * sizeof(T), &v, sizeof(T));
}

// out = ((s00 (1024 - fx) + s01 fx)(1024 - fy) + (s10 (1024 - fx) + s11 fx) fy
//        + 2^19) >> 20; the sample right of X is not read when fx is 0.
template <typename T, typename Acc>
void BilinearLine(ResizeResampler* r, std::uint8_t* out) {
  const std::int32_t y = static_cast<std::int32_t>(r->row_position[r->next_line] >> kLinearShift);
  const Acc fy = static_cast<Acc>(r->row_position[r->next_line] & 1023);
  const std::int32_t last = r->source.height - 1;
  const std::uint8_t* r0 = HeldRow(r, Clamp(y, 0, last));
  const std::uint8_t* r1 = HeldRow(r, Clamp(y + 1, 0, last));
  const std::int32_t c_count = r->channels;
  const std::int32_t n = r->window_width;
  std::int32_t o = 0;
  for (std::int32_t i = r->window_x; i < r->window_x + n; ++i) {
    const std::int32_t x = r->column[i];
    const Acc fx = static_cast<Acc>(r->column_fraction[i]);
    for (std::int32_t c = 0; c < c_count; ++c) {
      const Acc s00 = LoadSample<T>(r0, x + c);
      const Acc s10 = LoadSample<T>(r1, x + c);
      Acc top = s00 * (1024 - fx);
      Acc bottom = s10 * (1024 - fx);
      // The last source column only occurs with fraction 0, so this test keeps the loop from
      // reading a pixel past the end of the row, which a row held by pointer need not have.
      if (fx != 0) {
        top += static_cast<Acc>(LoadSample<T>(r0, x + c_count + c)) * fx;
        bottom += static_cast<Acc>(LoadSample<T>(r1, x + c_count + c)) * fx;
      }
      // The weights of each direction sum to 1024, so the result cannot exceed the largest sample
      // and needs no clamp. Samples 10 and 20 with fx = 512 and fy = 0 give 15360 * 1024 + 2^19,
      // and shifted by 20 that is 15.
      const Acc v = (top * (1024 - fy) + bottom * fy + (Acc{1} << 19)) >> 20;
      StoreSample<T>(out, o++, static_cast<T>(v));
    }
  }
  Finish(r);
}

// --- Bicubic -------------------------------------------------------------

// v = k0 r0 + k1 r1 + k2 r2 + k3 r3 over samples [first, last).
void VerticalPass8(const std::uint8_t* __restrict r0, const std::uint8_t* __restrict r1,
                   const std::uint8_t* __restrict r2, const std::uint8_t* __restrict r3,
                   const std::int16_t* k, std::int32_t* __restrict v, std::int32_t first,
                   std::int32_t last) {
  const std::int32_t k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3];
  // Kernel rows sum to 1024, so when the other three weights are zero k1 must be 1024. This is the
  // case of a line that falls exactly on a source row.
  if (k0 == 0 && k2 == 0 && k3 == 0) {
    for (std::int32_t s = first; s < last; ++s) v[s] = 1024 * static_cast<std::int32_t>(r1[s]);
    return;
  }
  for (std::int32_t s = first; s < last; ++s)
    v[s] = k0 * r0[s] + k1 * r1[s] + k2 * r2[s] + k3 * r3[s];
}

template <int C>
void HorizontalPass8(const std::int32_t* __restrict v, const std::int32_t* __restrict column,
                     const std::int32_t* __restrict fraction, const std::int16_t (*kernel)[4],
                     std::int32_t count, std::uint8_t* __restrict out) {
  for (std::int32_t i = 0; i < count; ++i) {
    // v has one pixel in front, so v + column[i] is the sample of pixel X-1.
    const std::int32_t* p = v + column[i];
    const std::int16_t* h = kernel[fraction[i]];
    const std::int32_t h0 = h[0], h1 = h[1], h2 = h[2], h3 = h[3];
    for (int c = 0; c < C; ++c) {
      // 32 bits are enough: the largest sum of absolute weights in a kernel row is 2160 (284 + 796
      // + 796 + 284), and 255 * 2160 * 2160 is about 1.19e9. Both passes scale by 1024, hence the
      // shift by 20 with 2^19 for rounding.
      std::int32_t s = h0 * p[c] + h1 * p[C + c] + h2 * p[2 * C + c] + h3 * p[3 * C + c] +
                       (1 << 19);
      s >>= 20;
      // Negative outer weights can overshoot the sample range. Pixels 0, 255, 255, 0 under weights
      // -284, 796, 796, -284 come to 396 and are cut to 255.
      out[c] = static_cast<std::uint8_t>(s < 0 ? 0 : (s > 255 ? 255 : s));
    }
    out += C;
  }
}

// Same arithmetic as HorizontalPass8, with the channel count known only at run time; it serves the
// counts that have no fixed version.
void HorizontalPass8Any(const std::int32_t* v, const std::int32_t* column,
                        const std::int32_t* fraction, const std::int16_t (*kernel)[4],
                        std::int32_t count, std::int32_t channels, std::uint8_t* out) {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t* p = v + column[i];
    const std::int16_t* h = kernel[fraction[i]];
    for (std::int32_t c = 0; c < channels; ++c) {
      std::int32_t s = h[0] * p[c] + h[1] * p[channels + c] + h[2] * p[2 * channels + c] +
                       h[3] * p[3 * channels + c] + (1 << 19);
      s >>= 20;
      out[c] = static_cast<std::uint8_t>(s < 0 ? 0 : (s > 255 ? 255 : s));
    }
    out += channels;
  }
}

// Fills the copies of the first pixel in front of the filtered row and of
// the last pixel behind it when the window reads them.
void PadFiltered(ResizeResampler* r) {
  const std::int32_t c = r->channels;
  std::int32_t* v = r->filtered;
  // Copying filtered values gives the same result as filtering a repeated edge pixel, so this has
  // to run after the vertical pass and before the horizontal one.
  if (r->column_first == 0)
    for (std::int32_t k = 0; k < c; ++k) v[k] = v[c + k];
  const std::int32_t w = r->source.width;
  if (r->column_last == w - 1)
    for (std::int32_t k = 0; k < c; ++k) v[(w + 1) * c + k] = v[(w + 2) * c + k] = v[w * c + k];
}

// What the next line's bicubic passes work on: its four source rows, the
// kernel row of its row fraction and the filtered samples of the source
// columns the window reads (the sample of pixel x, channel ch, sits at
// v[x * channels + ch]; v[-channels] is pixel -1).
struct BicubicStep {
  const std::uint8_t* rows[4];
  const std::int16_t* k;
  std::int32_t* v;
  std::int32_t first, last;  // samples [first, last)
};

BicubicStep PrepareBicubic(const ResizeResampler* r) {
  BicubicStep s;
  const std::int64_t pos = r->row_position[r->next_line];
  const std::int32_t y = static_cast<std::int32_t>(pos >> kCubicShift);
  const std::int32_t last = r->source.height - 1;
  // Clamping repeats the edge rows: y = 0 reads rows 0, 0, 1, 2, and the last row h-1 reads h-2,
  // h-1, h-1, h-1.
  for (int i = 0; i < 4; ++i) s.rows[i] = HeldRow(r, Clamp(y - 1 + i, 0, last));
  s.k = r->kernel[pos & 63];
  s.v = r->filtered + r->channels;
  // Limiting the vertical pass to the columns the window reads saves work when the window is
  // narrow; samples outside this range keep values from earlier lines.
  s.first = r->column_first * r->channels;
  s.last = (r->column_last + 1) * r->channels;
  return s;
}

void HorizontalPass8For(const ResizeResampler* r, bool vector, std::uint8_t* out) {
  const std::int32_t* col = r->column + r->window_x;
  const std::int32_t* frac = r->column_fraction + r->window_x;
  const std::int32_t n = r->window_width;
#if defined(__x86_64__)
  if (vector && r->channels == 3) return HorizontalPass8Avx2<3>(r->filtered, col, frac, r->kernel, n, out);
  if (vector && r->channels == 4) return HorizontalPass8Avx2<4>(r->filtered, col, frac, r->kernel, n, out);
#else
  (void)vector;
#endif
  switch (r->channels) {
    case 1:
      return HorizontalPass8<1>(r->filtered, col, frac, r->kernel, n, out);
    case 3:
      return HorizontalPass8<3>(r->filtered, col, frac, r->kernel, n, out);
    case 4:
      return HorizontalPass8<4>(r->filtered, col, frac, r->kernel, n, out);
    default:
      return HorizontalPass8Any(r->filtered, col, frac, r->kernel, n, r->channels, out);
  }
}

void BicubicLine8(ResizeResampler* r, std::uint8_t* out) {
  // ResamplerSetWindow leaves column_first and column_last alone for an empty window, so they must
  // not be used here; the line still counts as delivered.
  if (r->window_width > 0) {
    const BicubicStep s = PrepareBicubic(r);
    const bool vector = ResizeSimdLevel() >= kResizeSimdAvx2;
#if defined(__x86_64__)
    if (vector)
      VerticalPass8Avx2(s.rows[0], s.rows[1], s.rows[2], s.rows[3], s.k, s.v, s.first, s.last);
    else
#endif
      VerticalPass8(s.rows[0], s.rows[1], s.rows[2], s.rows[3], s.k, s.v, s.first, s.last);
    PadFiltered(r);
    HorizontalPass8For(r, vector, out);
  }
  Finish(r);
}

// 16-bit samples: the same formulas with 64-bit sums.
void BicubicLine16(ResizeResampler* r, std::uint8_t* out) {
  if (r->window_width > 0) {
    const BicubicStep s = PrepareBicubic(r);
    const std::int32_t c = r->channels;
    for (std::int32_t i = s.first; i < s.last; ++i) {
      // One pass would fit 32 bits (65535 * 2160 is about 1.4e8), which is why the sum can be
      // stored in v, but the second pass multiplies by up to 2160 again and needs 64.
      std::int64_t sum = 0;
      for (int t = 0; t < 4; ++t) sum += std::int64_t{s.k[t]} * LoadSample<std::uint16_t>(s.rows[t], i);
      s.v[i] = static_cast<std::int32_t>(sum);
    }
    PadFiltered(r);
    std::int32_t o = 0;
    for (std::int32_t i = r->window_x; i < r->window_x + r->window_width; ++i) {
      const std::int32_t* p = r->filtered + r->column[i];
      const std::int16_t* h = r->kernel[r->column_fraction[i]];
      for (std::int32_t ch = 0; ch < c; ++ch) {
        std::int64_t sum = std::int64_t{1} << 19;
        for (int t = 0; t < 4; ++t) sum += std::int64_t{h[t]} * p[t * c + ch];
        sum >>= 20;
        StoreSample<std::uint16_t>(out, o++, static_cast<std::uint16_t>(std::clamp<std::int64_t>(sum, 0, 65535)));
      }
    }
  }
  Finish(r);
}

}  // namespace

// Builds the tables and buffers for one scaling job, with the whole destination as the first
// window. On failure *out stays null and nothing remains allocated; on success the caller releases
// the result with ResamplerDestroy.
int ResamplerCreate(const ResizeSize& source, const ResizeSize& destination, std::uint32_t format,
                    int method, std::int32_t angle, ResizeResampler** out) {
  *out = nullptr;
  if (method < kResizeNearest || method > kResizeReduceBicubic2) return EXCOM_ERR_PARAMETER;
  auto* r = static_cast<ResizeResampler*>(std::calloc(1, sizeof(ResizeResampler)));
  if (!r) return EXCOM_ERR_NO_MEMORY;
  r->source = source;
  r->destination = destination;
  r->window_x = 0;
  r->window_y = 0;
  r->window_width = destination.width;
  r->window_height = destination.height;
  r->angle = angle;
  r->format = format;
  r->channels = ResizeFormatChannels(format);
  r->sample_bytes = ResizeFormatSampleBytes(format);
  r->pixel_bytes = r->channels * r->sample_bytes;
  r->kind = method == kResizeNearest    ? ResizeKind::kNearest
            : method == kResizeBilinear ? ResizeKind::kBilinear
                                        : ResizeKind::kBicubic;
  // Methods other than these two, the reducing bicubic ones included, take kernel 0; nearest and
  // bilinear never read it.
  const int kernel_index = method == kResizeBicubic ? 1 : (method == kResizeBicubicSharp ? 2 : 0);
  r->kernel = kResizeKernels.kernel[kernel_index];

  const std::size_t w = static_cast<std::size_t>(source.width);
  const std::size_t px = static_cast<std::size_t>(r->pixel_bytes);
  switch (r->kind) {
    case ResizeKind::kNearest:
      r->ring_size = 1;
      r->buffer_bytes = static_cast<std::int32_t>(w * px);
      break;
    case ResizeKind::kBilinear:
      r->ring_size = 2;
      r->buffer_bytes = static_cast<std::int32_t>(RoundUp4((w + 1) * px));
      break;
    case ResizeKind::kBicubic:
      r->ring_size = 4;
      r->buffer_bytes = static_cast<std::int32_t>(RoundUp4(w * px));
      break;
  }
  const std::size_t dw = static_cast<std::size_t>(destination.width);
  const std::size_t dh = static_cast<std::size_t>(destination.height);
  r->row_block = static_cast<std::uint8_t*>(
      std::calloc(static_cast<std::size_t>(r->ring_size), static_cast<std::size_t>(r->buffer_bytes)));
  r->column = static_cast<std::int32_t*>(std::malloc(dw * sizeof(std::int32_t)));
  r->row_position = static_cast<std::int64_t*>(std::malloc(dh * sizeof(std::int64_t)));
  bool ok = r->row_block && r->column && r->row_position;
  if (ok && r->kind != ResizeKind::kNearest) {
    r->column_fraction = static_cast<std::int32_t*>(std::malloc(dw * sizeof(std::int32_t)));
    ok = r->column_fraction != nullptr;
  }
  if (ok && r->kind == ResizeKind::kBicubic) {
    // A few values of slack for the vector loads past the last tap.
    r->filtered = static_cast<std::int32_t*>(
        std::calloc((w + 3) * static_cast<std::size_t>(r->channels) + 8, sizeof(std::int32_t)));
    ok = r->filtered != nullptr;
  }
  if (!ok) {
    // The struct came zeroed from calloc, so pointers not yet allocated are null and freeing them
    // does nothing.
    ResamplerDestroy(r);
    return EXCOM_ERR_NO_MEMORY;
  }
  for (int i = 0; i < r->ring_size; ++i) {
    r->slot_buffer[i] = r->row_block + static_cast<std::size_t>(i) * r->buffer_bytes;
    r->ring[i] = r->slot_buffer[i];
    r->ring_row[i] = kNoRow;
  }

  // Coordinate tables, 64-bit intermediates.
  const std::int64_t sw = source.width, sh = source.height;
  const std::int64_t ddw = destination.width, ddh = destination.height;
  if (r->kind == ResizeKind::kNearest) {
    // The source column is truncated, then scaled to a sample offset: 10 columns to 4 pick 0, 2,
    // 5, 7, stored as 0, 6, 15, 21 for three channels.
    for (std::int64_t i = 0; i < ddw; ++i)
      r->column[i] = static_cast<std::int32_t>(r->channels * (i * sw / ddw));
    for (std::int64_t j = 0; j < ddh; ++j) r->row_position[j] = j * sh / ddh;
  } else {
    const std::int64_t one = r->kind == ResizeKind::kBilinear ? 1024 : 64;
    const int shift = r->kind == ResizeKind::kBilinear ? kLinearShift : kCubicShift;
    for (std::int64_t i = 0; i < ddw; ++i) {
      // First and last columns map exactly onto the first and last source pixels. Bicubic, 4
      // columns to 6: v is 0, 38, 76, 115, 153, 192, so X is 0, 0, 1, 1, 2, 3 with fractions 0,
      // 38, 12, 51, 25, 0.
      const std::int64_t v = i * (one * sw - one) / (ddw - 1);
      r->column[i] = static_cast<std::int32_t>(r->channels * (v >> shift));
      r->column_fraction[i] = static_cast<std::int32_t>(v & (one - 1));
    }
    for (std::int64_t j = 0; j < ddh; ++j) r->row_position[j] = j * (one * sh - one) / (ddh - 1);
  }
  // Has to follow the column table, from which the bicubic column range is worked out.
  ResamplerSetWindow(r, ResizeRect{0, 0, destination.width, destination.height});
  *out = r;
  return EXCOM_ERR_SUCCESS;
}

// Also accepts null and a partly built resampler. The ring and slot_buffer entries are not freed
// on their own: they point into row_block or to rows the caller owns.
void ResamplerDestroy(ResizeResampler* r) {
  if (!r) return;
  std::free(r->row_block);
  std::free(r->column);
  std::free(r->column_fraction);
  std::free(r->row_position);
  std::free(r->filtered);
  std::free(r);
}

// The window must lie inside the destination, since its edges index the column table. The ring and
// rows_received are not reset, so source rows that have already passed do not come back for a new
// window.
void ResamplerSetWindow(ResizeResampler* r, const ResizeRect& window) {
  r->window_x = window.x;
  r->window_y = window.y;
  r->window_width = window.width;
  r->window_height = window.height;
  r->next_line = window.y;
  if (r->kind == ResizeKind::kBicubic && window.width > 0) {
    const std::int32_t first = r->column[window.x] / r->channels;
    const std::int32_t last = r->column[window.x + window.width - 1] / r->channels;
    // Bicubic taps reach one column left and two right. With 4 source columns, a window over X = 1
    // to 2 reads columns 0 to 3, the right end being cut from 4.
    r->column_first = std::max(first - 1, 0);
    r->column_last = std::min(last + 2, r->source.width - 1);
  }
}

// One put function serves all kinds, as PutRow itself branches on the kind.
ResizePutRowFn ResamplerPutRow(const ResizeResampler*) { return &PutRow; }

ResizeGetLineFn ResamplerGetLine(const ResizeResampler* r) {
  const bool wide = r->sample_bytes == 2;
  switch (r->kind) {
    case ResizeKind::kNearest:
      return &NearestLine;
    case ResizeKind::kBilinear:
      // Bilinear sums reach 255 * 2^20 for 8-bit samples, which fits 32 bits, but 65535 * 2^20 for
      // 16-bit ones, which needs the 64-bit accumulator.
      return wide ? &BilinearLine<std::uint16_t, std::uint64_t> : &BilinearLine<std::uint8_t, std::uint32_t>;
    default:
      return wide ? &BicubicLine16 : &BicubicLine8;
  }
}
