#pragma once
// Inner state of the image scaler: the context, the resampler and the box
// pre-reduction stage. Only the scaler's own files and its tests include this.
#include <cstddef>
#include <cstdint>

#include "printhub/imaging/image_resize.h"
#include "printhub/imaging/resize_kernels.h"

enum class ResizeKind : std::int32_t { kNearest = 0, kBilinear = 1, kBicubic = 2 };

// Bicubic positions carry a 6-bit fraction, bilinear ones a 10-bit fraction.
inline constexpr int kCubicShift = 6;
inline constexpr int kLinearShift = 10;

struct ResizeResampler;

// Puts one source row; `stable` says that the row stays readable, unchanged,
// for at least the next four puts (so the resampler may keep a pointer to it
// instead of a copy). Returns the number of destination lines now available
// or an error code.
using ResizePutRowFn = int (*)(ResizeResampler*, const std::uint8_t* row, bool stable);
// Writes the next destination line of the window.
using ResizeGetLineFn = void (*)(ResizeResampler*, std::uint8_t* line);

struct ResizeResampler {
  // Common part.
  ResizeSize source;       // working source size (W x H)
  ResizeSize destination;  // destination size (D_w x D_h)
  std::int32_t window_x;
  std::int32_t window_y;
  std::int32_t window_width;
  std::int32_t window_height;
  std::int32_t angle;  // 0 when the pre-reduction stage reads the rotated rows
  std::uint32_t format;
  std::int32_t channels;
  std::int32_t next_line;
  std::int32_t rows_received;
  std::int32_t pending;

  // Per kind.
  ResizeKind kind;
  std::int32_t sample_bytes;
  std::int32_t pixel_bytes;
  std::int32_t window_counter;
  std::int32_t ring_size;    // 1 (nearest), 2 (bilinear) or 4 (bicubic)
  std::int32_t buffer_bytes;  // bytes of one row buffer
  std::uint8_t* row_block;    // owned: ring_size row buffers
  // Ring of the rows held, oldest first; ring_row holds their row numbers.
  // slot_buffer[i] is the owned buffer that a copied row entering slot i uses.
  const std::uint8_t* ring[4];
  std::int32_t ring_row[4];
  std::uint8_t* slot_buffer[4];
  std::int32_t* column;          // per destination column: channels x source column
  std::int32_t* column_fraction;  // bilinear 10-bit, bicubic 6-bit
  std::int64_t* row_position;    // per destination line: row, or row << shift | fraction
  std::int32_t* filtered;        // bicubic: (W + 3) x channels, index 0 is pixel -1
  const std::int16_t (*kernel)[4];
  // Source columns that the window reads (bicubic vertical pass).
  std::int32_t column_first;
  std::int32_t column_last;
};

struct ResizeReducer {
  ResizeSize source;
  std::int32_t reduced_width;
  std::int32_t reduced_height;
  std::int32_t stride;
  std::int32_t angle;
  std::uint32_t format;
  std::int32_t channels;
  std::int32_t rows_delivered;
  std::int32_t rows_accumulated;
  std::int32_t block_complete;
  // Column sums of the rows of the present block (reduced width x factor x
  // channels, 16 bits each for 8-bit samples, 32 bits for 16-bit samples).
  std::int32_t* accumulator;
  std::uint8_t* reduced_row;  // the means of the last block, as samples
  std::int32_t horizontal_factor;
  std::int32_t vertical_factor;
  void (*divide)(ResizeReducer*);
  std::uint64_t reciprocal;  // ceil(2^s / block size): exact division of the sums
};

// Rotated rows of a pull-mode source, fetched a block at a time; a row stays
// in place for at least one further block.
struct ResizeRowCache {
  std::int32_t block_rows;
  std::int32_t row_bytes;
  std::int32_t first_row[2];  // first rotated row held by each half, -1 when empty
  std::uint8_t* rows;         // 2 x block_rows rows
};

struct ResizeContext {
  ResizeSize source;        // working source size (reduced when pre-reducing)
  ResizeSize destination;
  std::uint32_t format;
  ResizeSize given_source;  // as given to ResizeStart
  ResizeSize reduce_target;  // width, height and the source stride
  ResizeReducer* reducer;
  ResizeRect window;
  ResizeResampler* resampler;
  std::int32_t method;
  std::int32_t started;
  std::int32_t pending;
  ResizePutRowFn put_row;
  ResizeGetLineFn get_line;
  std::int32_t angle;  // hundredths of a degree: 0, 9000, 18000 or 27000
  const std::uint8_t* image;  // pull mode source, not owned
  ResizeRowCache* row_cache;  // pull mode, rotated sources only
};

// Resampler (resize_resampler.cpp).
int ResamplerCreate(const ResizeSize& source, const ResizeSize& destination, std::uint32_t format,
                    int method, std::int32_t angle, ResizeResampler** out);
void ResamplerDestroy(ResizeResampler* r);
ResizePutRowFn ResamplerPutRow(const ResizeResampler* r);
ResizeGetLineFn ResamplerGetLine(const ResizeResampler* r);
void ResamplerSetWindow(ResizeResampler* r, const ResizeRect& window);

// Pre-reduction stage (resize_reducer.cpp). Creates nothing (and returns
// success with *out null) when the sizes do not call for it.
int ReducerCreate(const ResizeSize& source, const ResizeSize& destination, std::uint32_t format,
                  std::int32_t angle, ResizeReducer** out);
void ReducerDestroy(ResizeReducer* s);
// Adds one source row; returns 1 with *reduced set when a block completed,
// 0 when not, or EXCOM_ERR_NO_LINE past the rows the stage uses. Blocks of a
// single pixel hand the row itself on (*reduced == row).
int ReducerPutRow(ResizeReducer* s, const std::uint8_t* row, const std::uint8_t** reduced);

// Pull-mode rows (resize_rows.cpp): rotated row b of the stored image; sets
// *stable as the resampler's put expects. Null when memory runs out.
const std::uint8_t* PullRow(ResizeContext* c, std::int32_t b, bool* stable);
void RowCacheDestroy(ResizeRowCache* cache);
