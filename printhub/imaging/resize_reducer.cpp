// Box pre-reduction of the image scaler: each reduced pixel is the truncated
// mean of a block of source pixels, per channel.
#include <cstdlib>
#include <cstring>

#include "printhub/imaging/resize_context.h"

namespace {

constexpr int kMinimumSize = 60;
constexpr int kMaximumFactor = 16;

std::int32_t Factor(std::int32_t source, std::int32_t destination) {
  if (source <= destination) return 1;
  std::int32_t f = (source - 1) / destination;
  return f < 1 ? 1 : (f > kMaximumFactor ? kMaximumFactor : f);
}

// Block means. A block is at most 16 x 16 pixels, so its sum n x mean stays
// below 2^16 for 8-bit and below 2^24 for 16-bit samples. With
// m = ceil(2^s / n) the quotient sum * m >> s is the exact truncated mean
// when sum / 2^s < 1/n, the least distance of a non-integer quotient from
// the next integer: s = 32 for 8-bit and s = 40 for 16-bit samples do that.
// (Blocks of one pixel never get here.)
//
// The stage adds every row into column sums (sum type U per source sample)
// and, after the last row of a block, adds the columns of each block and
// divides.
template <typename T, typename U>
void AddRow(ResizeReducer* s, const std::uint8_t* row_bytes, bool first) {
  const std::int32_t n = s->reduced_width * s->horizontal_factor * s->channels;
  U* __restrict sums = reinterpret_cast<U*>(s->accumulator);
  const T* __restrict row = reinterpret_cast<const T*>(row_bytes);
  if (first) {
    for (std::int32_t i = 0; i < n; ++i) sums[i] = row[i];
  } else {
    for (std::int32_t i = 0; i < n; ++i) sums[i] = static_cast<U>(sums[i] + row[i]);
  }
}

template <typename T, typename U, int Shift, int C, int F>
void FinishBlockFixed(ResizeReducer* s) {
  const U* __restrict sums = reinterpret_cast<const U*>(s->accumulator);
  T* __restrict out = reinterpret_cast<T*>(s->reduced_row);
  const std::uint64_t m = s->reciprocal;
  const std::int32_t w = s->reduced_width;
  for (std::int32_t x = 0; x < w; ++x)
    for (int c = 0; c < C; ++c) {
      std::uint32_t sum = 0;
      for (int k = 0; k < F; ++k) sum += sums[(x * F + k) * C + c];
      out[x * C + c] = static_cast<T>((sum * m) >> Shift);
    }
}

template <typename T, typename U, int Shift>
void FinishBlockAny(ResizeReducer* s) {
  const U* sums = reinterpret_cast<const U*>(s->accumulator);
  T* out = reinterpret_cast<T*>(s->reduced_row);
  const std::uint64_t m = s->reciprocal;
  const std::int32_t w = s->reduced_width, f = s->horizontal_factor, c_count = s->channels;
  for (std::int32_t x = 0; x < w; ++x)
    for (std::int32_t c = 0; c < c_count; ++c) {
      std::uint32_t sum = 0;
      for (std::int32_t k = 0; k < f; ++k) sum += sums[(x * f + k) * c_count + c];
      out[x * c_count + c] = static_cast<T>((sum * m) >> Shift);
    }
}

void AddRow(ResizeReducer* s, const std::uint8_t* row, bool first) {
  if (ResizeFormatSampleBytes(s->format) == 1)
    AddRow<std::uint8_t, std::uint16_t>(s, row, first);
  else
    AddRow<std::uint16_t, std::uint32_t>(s, row, first);
}

void FinishBlock(ResizeReducer* s) {
  if (ResizeFormatSampleBytes(s->format) == 2)
    return FinishBlockAny<std::uint16_t, std::uint32_t, 40>(s);
  if (s->channels == 3) {
    switch (s->horizontal_factor) {
      case 1:
        return FinishBlockFixed<std::uint8_t, std::uint16_t, 32, 3, 1>(s);
      case 2:
        return FinishBlockFixed<std::uint8_t, std::uint16_t, 32, 3, 2>(s);
      case 3:
        return FinishBlockFixed<std::uint8_t, std::uint16_t, 32, 3, 3>(s);
      case 4:
        return FinishBlockFixed<std::uint8_t, std::uint16_t, 32, 3, 4>(s);
      default:
        break;
    }
  }
  FinishBlockAny<std::uint8_t, std::uint16_t, 32>(s);
}

}  // namespace

int ReducerCreate(const ResizeSize& source, const ResizeSize& destination, std::uint32_t format,
                  std::int32_t angle, ResizeReducer** out) {
  *out = nullptr;
  if (source.width <= kMinimumSize || source.height <= kMinimumSize ||
      destination.width <= kMinimumSize || destination.height <= kMinimumSize)
    return EXCOM_ERR_SUCCESS;
  auto* s = static_cast<ResizeReducer*>(std::calloc(1, sizeof(ResizeReducer)));
  if (!s) return EXCOM_ERR_NO_MEMORY;
  s->source = source;
  s->stride = source.stride;
  s->angle = angle;
  s->format = format;
  s->channels = ResizeFormatChannels(format);
  s->horizontal_factor = Factor(source.width, destination.width);
  s->vertical_factor = Factor(source.height, destination.height);
  s->reduced_width = source.width / s->horizontal_factor;
  s->reduced_height = source.height / s->vertical_factor;
  const std::uint64_t block =
      static_cast<std::uint64_t>(s->horizontal_factor) * static_cast<std::uint64_t>(s->vertical_factor);
  const int shift = ResizeFormatSampleBytes(format) == 2 ? 40 : 32;
  s->reciprocal = ((std::uint64_t{1} << shift) + block - 1) / block;
  s->divide = &FinishBlock;
  const std::size_t bytes = static_cast<std::size_t>(ResizeFormatSampleBytes(format));
  const std::size_t samples =
      static_cast<std::size_t>(s->reduced_width) * static_cast<std::size_t>(s->channels);
  // Column sums of 16 bits for 8-bit samples, 32 bits for 16-bit samples.
  s->accumulator = static_cast<std::int32_t*>(
      std::calloc(samples * static_cast<std::size_t>(s->horizontal_factor), 2 * bytes));
  s->reduced_row = static_cast<std::uint8_t*>(std::malloc(samples * bytes));
  if (!s->accumulator || !s->reduced_row) {
    ReducerDestroy(s);
    return EXCOM_ERR_NO_MEMORY;
  }
  *out = s;
  return EXCOM_ERR_SUCCESS;
}

void ReducerDestroy(ResizeReducer* s) {
  if (!s) return;
  std::free(s->accumulator);
  std::free(s->reduced_row);
  std::free(s);
}

int ReducerPutRow(ResizeReducer* s, const std::uint8_t* row, const std::uint8_t** reduced) {
  *reduced = nullptr;
  if (s->rows_accumulated >= s->reduced_height * s->vertical_factor) return EXCOM_ERR_NO_LINE;
  if (s->horizontal_factor == 1 && s->vertical_factor == 1) {
    // The mean of one pixel is the pixel.
    ++s->rows_accumulated;
    ++s->rows_delivered;
    s->block_complete = 1;
    *reduced = row;
    return 1;
  }
  const std::int32_t in_block = s->rows_accumulated % s->vertical_factor;
  AddRow(s, row, in_block == 0);
  ++s->rows_accumulated;
  s->block_complete = in_block == s->vertical_factor - 1;
  if (!s->block_complete) return 0;
  s->divide(s);
  ++s->rows_delivered;
  *reduced = s->reduced_row;
  return 1;
}
