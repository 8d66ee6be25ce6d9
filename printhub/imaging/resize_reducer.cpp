// Box pre-reduction of the image scaler: each reduced pixel is the truncated
// mean of a block of source pixels, per channel.
#include <cstdlib>
#include <cstring>

#include "printhub/imaging/resize_context.h"

namespace {

constexpr int kMinimumSize = 60;
constexpr int kMaximumFactor = 16;
constexpr int kReciprocalShift = 40;

std::int32_t Factor(std::int32_t source, std::int32_t destination) {
  if (source <= destination) return 1;
  std::int32_t f = (source - 1) / destination;
  return f < 1 ? 1 : (f > kMaximumFactor ? kMaximumFactor : f);
}

// Sums stay below 2^24 (a 16-bit sample times at most 256 pixels) and the
// block size n is at most 256, so with m = ceil(2^40 / n) the product
// sum * m >> 40 is the exact truncated quotient: the error sum * (m - 2^40/n)
// / 2^40 stays below 2^-16, less than the distance 1/n of any non-integer
// quotient from the next integer.
template <typename T>
void Divide(ResizeReducer* s) {
  const std::int32_t n = s->reduced_width * s->channels;
  const std::uint64_t m = s->reciprocal;
  const std::int32_t* acc = s->accumulator;
  auto* out = reinterpret_cast<std::uint8_t*>(s->accumulator);
  // Sample i lands at or before sum i, which has been read by then.
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint64_t q = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(acc[i])) * m) >>
                            kReciprocalShift;
    const T v = static_cast<T>(q);
    std::memcpy(out + static_cast<std::size_t>(i) * sizeof(T), &v, sizeof(T));
  }
}

template <typename T, int C, int F>
void AccumulateFixed(std::int32_t* __restrict acc, const std::uint8_t* __restrict row_bytes,
                     std::int32_t reduced_width, bool first) {
  const T* row = reinterpret_cast<const T*>(row_bytes);
  for (std::int32_t x = 0; x < reduced_width; ++x) {
    for (int c = 0; c < C; ++c) {
      std::int32_t sum = 0;
      for (int k = 0; k < F; ++k) sum += row[(x * F + k) * C + c];
      acc[x * C + c] = first ? sum : acc[x * C + c] + sum;
    }
  }
}

template <typename T>
void AccumulateAny(std::int32_t* acc, const std::uint8_t* row_bytes, std::int32_t reduced_width,
                   std::int32_t channels, std::int32_t factor, bool first) {
  for (std::int32_t x = 0; x < reduced_width; ++x) {
    for (std::int32_t c = 0; c < channels; ++c) {
      std::int32_t sum = 0;
      for (std::int32_t k = 0; k < factor; ++k) {
        T v;
        std::memcpy(&v, row_bytes + (static_cast<std::size_t>(x * factor + k) * channels + c) * sizeof(T),
                    sizeof(T));
        sum += v;
      }
      acc[x * channels + c] = first ? sum : acc[x * channels + c] + sum;
    }
  }
}

void Accumulate(ResizeReducer* s, const std::uint8_t* row, bool first) {
  const std::int32_t w = s->reduced_width;
  const std::int32_t f = s->horizontal_factor;
  if (ResizeFormatSampleBytes(s->format) == 1 && s->channels == 3) {
    switch (f) {
      case 1:
        return AccumulateFixed<std::uint8_t, 3, 1>(s->accumulator, row, w, first);
      case 2:
        return AccumulateFixed<std::uint8_t, 3, 2>(s->accumulator, row, w, first);
      case 3:
        return AccumulateFixed<std::uint8_t, 3, 3>(s->accumulator, row, w, first);
      case 4:
        return AccumulateFixed<std::uint8_t, 3, 4>(s->accumulator, row, w, first);
      default:
        break;
    }
  }
  if (ResizeFormatSampleBytes(s->format) == 1)
    AccumulateAny<std::uint8_t>(s->accumulator, row, w, s->channels, f, first);
  else
    AccumulateAny<std::uint16_t>(s->accumulator, row, w, s->channels, f, first);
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
  s->reciprocal = ((std::uint64_t{1} << kReciprocalShift) + block - 1) / block;
  s->divide = ResizeFormatSampleBytes(format) == 2 ? &Divide<std::uint16_t> : &Divide<std::uint8_t>;
  s->accumulator = static_cast<std::int32_t*>(
      std::calloc(static_cast<std::size_t>(s->reduced_width) * static_cast<std::size_t>(s->channels),
                  sizeof(std::int32_t)));
  if (!s->accumulator) {
    std::free(s);
    return EXCOM_ERR_NO_MEMORY;
  }
  *out = s;
  return EXCOM_ERR_SUCCESS;
}

void ReducerDestroy(ResizeReducer* s) {
  if (!s) return;
  std::free(s->accumulator);
  std::free(s);
}

int ReducerPutRow(ResizeReducer* s, const std::uint8_t* row, const std::uint8_t** reduced) {
  *reduced = nullptr;
  if (s->rows_accumulated >= s->reduced_height * s->vertical_factor) return EXCOM_ERR_NO_LINE;
  const std::int32_t in_block = s->rows_accumulated % s->vertical_factor;
  Accumulate(s, row, in_block == 0);
  ++s->rows_accumulated;
  s->block_complete = in_block == s->vertical_factor - 1;
  if (!s->block_complete) return 0;
  s->divide(s);
  ++s->rows_delivered;
  *reduced = reinterpret_cast<const std::uint8_t*>(s->accumulator);
  return 1;
}
