// The image scaler's functions: context life, start, rotation, window and
// the line traffic of push and pull mode.
#include "printhub/imaging/image_resize.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "printhub/imaging/resize_context.h"

namespace {

constexpr int kMinimumLineSize = 4;

// The pointers are cleared because both a restart and ResizeReset come through here, and a part
// destroyed once must not be destroyed again.
void FreeParts(ResizeContext* c) {
  ResamplerDestroy(c->resampler);
  c->resampler = nullptr;
  ReducerDestroy(c->reducer);
  c->reducer = nullptr;
  RowCacheDestroy(c->row_cache);
  c->row_cache = nullptr;
}

// One source row through the pre-reduction stage (when there is one) into
// the resampler; returns the lines that became available.
int PutRowInternal(ResizeContext* c, const std::uint8_t* row, bool stable) {
  if (c->reducer) {
    const std::uint8_t* reduced = nullptr;
    const int rc = ReducerPutRow(c->reducer, row, &reduced);
    // With 0 the reducer has taken the row but has none to pass on yet; pending keeps its value.
    if (rc <= 0) return rc;
    // Only the caller's own row can keep the stable mark; one handed out from another buffer loses
    // it.
    if (reduced != row) stable = false;
    row = reduced;
  }
  const int rc = c->put_row(c->resampler, row, stable);
  if (rc >= 0) c->pending = rc;
  return rc;
}

// With a reducer the resampler receives reduced rows, not source rows, so the reducer's count
// gives the index of the next source row to pull.
std::int32_t RowsFed(const ResizeContext* c) {
  return c->reducer ? c->reducer->rows_accumulated : c->resampler->rows_received;
}

}  // namespace

// The zeroed memory matters: started, angle and image at 0 are read by the other functions as not
// started, unturned and push mode.
int ResizeCreate(ResizeContext** context) {
  if (!context) return EXCOM_ERR_PARAMETER;
  *context = static_cast<ResizeContext*>(std::calloc(1, sizeof(ResizeContext)));
  return *context ? EXCOM_ERR_SUCCESS : EXCOM_ERR_NO_MEMORY;
}

int ResizeStart(const ResizeSize* source, const ResizeSize* destination, std::uint32_t format,
                int method, ResizeContext* c) {
  if (!c || !source || !destination) return EXCOM_ERR_PARAMETER;
  if (c->started) return EXCOM_ERR_SEQUENCE;
  // Parts left behind by a start that failed.
  FreeParts(c);
  c->method = method;
  c->format = format;
  const int sample_bytes = ResizeFormatSampleBytes(format);
  const int channels = ResizeFormatChannels(format);
  if (sample_bytes < 1 || sample_bytes > 2 || channels < 1 || channels > 8) return EXCOM_ERR_FORMAT;
  if (source->width <= 0 || source->height <= 0 || destination->width <= 0 ||
      destination->height <= 0)
    return EXCOM_ERR_PARAMETER;
  if (method < kResizeNearest || method > kResizeReduceBicubic2) return EXCOM_ERR_PARAMETER;
  // The context's method is changed too, since a restart by ResizeSetRotation reads it from there.
  // Nearest also skips the reducer below, so 800x600 to 800x600 or to 3x200 does not get one.
  if (destination->width < kMinimumLineSize || destination->height < kMinimumLineSize ||
      (source->width == destination->width && source->height == destination->height))
    c->method = method = kResizeNearest;

  c->source = *source;
  c->destination = *destination;
  c->given_source = *source;
  c->reduce_target = ResizeSize{destination->width, destination->height, source->stride};

  std::int32_t resampler_angle = c->angle;
  if (method == kResizeReduceBicubic || method == kResizeReduceBicubic2) {
    ResizeReducer* stage = nullptr;
    const int rc = ReducerCreate(*source, *destination, format, c->angle, &stage);
    if (rc != EXCOM_ERR_SUCCESS) return rc;
    if (stage) {
      c->reducer = stage;
      c->reduce_target.width = stage->reduced_width;
      c->reduce_target.height = stage->reduced_height;
      // From here c->source describes the reduced image, while given_source keeps the caller's
      // size for counting rows. The angle has gone to the reducer, so the resampler gets 0.
      c->source = ResizeSize{stage->reduced_width, stage->reduced_height,
                             stage->reduced_width * channels * sample_bytes};
      resampler_angle = 0;
    }
  }
  ResizeResampler* resampler = nullptr;
  const int rc = ResamplerCreate(c->source, *destination, format, method, resampler_angle, &resampler);
  if (rc != EXCOM_ERR_SUCCESS) return rc;
  c->resampler = resampler;
  c->put_row = ResamplerPutRow(resampler);
  c->get_line = ResamplerGetLine(resampler);
  c->started = 1;
  c->pending = 0;
  // Each successful start opens the window to the whole destination, so a region set before a
  // restart is lost.
  c->window = ResizeRect{0, 0, destination->width, destination->height};
  return EXCOM_ERR_SUCCESS;
}

int ResizeSetRotation(const void* image, double angle, ResizeContext* c) {
  if (!image) return EXCOM_ERR_NULL_LINE;
  if (!c) return EXCOM_ERR_PARAMETER;
  if (!c->started) return EXCOM_ERR_SEQUENCE;
  // The negated comparison refuses NaN too, and the bound keeps the conversion to an integer in
  // range.
  if (!(std::fabs(angle) <= 1.0e6)) return EXCOM_ERR_PARAMETER;
  // Hundredths of a degree, rounded to the nearest, halves away from 0.
  std::int64_t a = static_cast<std::int64_t>(angle * 1000);
  // An angle of 90.0 gives 90000, then 90005 and 9000. An angle of -90.0 gives -9000, which the
  // shift by 36000 below turns into 27000.
  a = a < 0 ? a - 5 : a + 5;
  a /= 10;
  if (a < -36000 || a > 36000) return EXCOM_ERR_PARAMETER;
  a = (a + 36000) % 36000;
  if (a % 9000 != 0) return EXCOM_ERR_PARAMETER;

  // The whole image is read through the source stride.
  const std::int64_t row_bytes = std::int64_t{c->given_source.width} *
                                 ResizeFormatChannels(c->format) * ResizeFormatSampleBytes(c->format);
  if (c->given_source.stride < row_bytes) return EXCOM_ERR_PARAMETER;

  if (a != 0) {
    // The values are copied first because ResizeReset clears the whole context, and the angle is
    // set between reset and start because ResizeStart reads it. A quarter turn swaps 800x600 to
    // 600x800, but the stride stays that of the unturned rows in memory.
    const ResizeSize given = c->given_source;
    const ResizeSize dst = c->destination;
    const std::uint32_t format = c->format;
    const int method = c->method;
    ResizeSize new_source = given;
    ResizeSize new_destination = dst;
    if (a == 9000 || a == 27000) {
      new_source = ResizeSize{given.height, given.width, given.stride};
      new_destination = ResizeSize{dst.height, dst.width, dst.stride};
    }
    ResizeReset(c);
    c->angle = static_cast<std::int32_t>(a);
    const int rc = ResizeStart(&new_source, &new_destination, format, method, c);
    if (rc != EXCOM_ERR_SUCCESS) return rc;
  }
  // This comes last because a reset would clear it. A non-null image switches ResizeGetLine to
  // pull mode.
  c->image = static_cast<const std::uint8_t*>(image);
  return EXCOM_ERR_SUCCESS;
}

int ResizeSetRegion(const ResizeRect* window, ResizeContext* c) {
  if (!c || !window) return EXCOM_ERR_PARAMETER;
  if (!c->started) return EXCOM_ERR_SEQUENCE;
  // The bounds are those of the destination as turned, and 64-bit sums keep x + w and y + h from
  // wrapping.
  const std::int64_t x = window->x, y = window->y, w = window->width, h = window->height;
  if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > c->destination.width ||
      y + h > c->destination.height)
    return EXCOM_ERR_PARAMETER;
  c->window = *window;
  ResamplerSetWindow(c->resampler, *window);
  return EXCOM_ERR_SUCCESS;
}

int ResizePutLine(const void* row, ResizeContext* c) {
  if (!row) return EXCOM_ERR_NULL_LINE;
  if (!c) return EXCOM_ERR_PARAMETER;
  // Lines already available have to be fetched before another row goes in.
  if (c->pending > 0) return EXCOM_ERR_NO_LINE;
  if (!c->started) return EXCOM_ERR_SEQUENCE;
  return PutRowInternal(c, static_cast<const std::uint8_t*>(row), false);
}

int ResizeGetLine(void* line, ResizeContext* c) {
  if (!line) return EXCOM_ERR_NULL_LINE;
  if (!c) return EXCOM_ERR_PARAMETER;
  if (!c->started) return EXCOM_ERR_SEQUENCE;
  ResizeResampler* r = c->resampler;
  // Lines past the window are not served.
  if (r->next_line >= c->window.y + c->window.height) return EXCOM_ERR_NO_LINE;
  if (c->image) {
    // Shrinking can take several source rows for one line, while enlarging can give several lines
    // per row; while some are still pending, no row is read.
    while (c->pending == 0) {
      const std::int32_t b = RowsFed(c);
      if (b >= c->given_source.height) return EXCOM_ERR_NO_LINE;
      bool stable = false;
      const std::uint8_t* row = PullRow(c, b, &stable);
      if (!row) return EXCOM_ERR_NO_MEMORY;
      const int rc = PutRowInternal(c, row, stable);
      if (rc < 0) return rc;
    }
  }
  if (c->pending == 0) return EXCOM_ERR_NO_LINE;
  c->get_line(r, static_cast<std::uint8_t*>(line));
  // The resampler's count after serving decides whether the next call needs another row.
  c->pending = r->pending;
  return EXCOM_ERR_SUCCESS;
}

int ResizeReset(ResizeContext* c) {
  if (!c) return EXCOM_ERR_PARAMETER;
  FreeParts(c);
  std::memset(c, 0, sizeof(*c));
  return EXCOM_ERR_SUCCESS;
}

int ResizeDestroy(ResizeContext* c) {
  if (!c) return EXCOM_ERR_SUCCESS;
  ResizeReset(c);
  std::free(c);
  return EXCOM_ERR_SUCCESS;
}
