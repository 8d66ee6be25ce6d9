#pragma once
// Enlargement kernels: each call turns a run of source pixels of one row
// (3-byte working pixels) into f output rows.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Arguments: unused count; first and last source column of the run (nothing
// is written when x1 < x0); the row window (4 rows for factor 2, 5 for 3)
// and the byte offsets of its first columns; two unused copies of x0, x1;
// the output row pointers (the caller's array is not changed); the number of
// output rows; bytes from block to block; bytes per output pixel; offsets of
// working byte 2, 1 and 0 within an output pixel; the weight tables.
typedef int64_t (*ECZoomKernel)(int32_t count, int32_t x0, int32_t x1, const uint8_t* const* rows,
                                const int32_t* offsets, int32_t x0_copy, int32_t x1_copy, uint8_t* const* out_rows,
                                int32_t scale, int32_t block_stride, int32_t pixel_stride, int32_t ch2_offset,
                                int32_t ch1_offset, int32_t ch0_offset, const int32_t* const* tables);

#define EC_ZOOM_KERNEL_ARGS                                                                                    \
  int32_t count, int32_t x0, int32_t x1, const uint8_t *const *rows, const int32_t *offsets, int32_t x0_copy, \
      int32_t x1_copy, uint8_t *const *out_rows, int32_t scale, int32_t block_stride, int32_t pixel_stride,    \
      int32_t ch2_offset, int32_t ch1_offset, int32_t ch0_offset, const int32_t *const *tables

// Separable enlargement by 2 (tables: outer, inner tap).
int64_t ECZoom_Linear2x(EC_ZOOM_KERNEL_ARGS);
int64_t ECZoom_CubicA2x(EC_ZOOM_KERNEL_ARGS);
int64_t ECZoom_CubicB2x(EC_ZOOM_KERNEL_ARGS);
int64_t ECZoom_CubicC2x(EC_ZOOM_KERNEL_ARGS);

// Edge-directed enlargement by 3 (tables for the tap distances 4/3, 1/3,
// 2/3, 5/3); a null output row is skipped.
int64_t ECZoom_EdgeA3x(EC_ZOOM_KERNEL_ARGS);
int64_t ECZoom_EdgeB3x(EC_ZOOM_KERNEL_ARGS);
int64_t ECZoom_EdgeC3x(EC_ZOOM_KERNEL_ARGS);

// Edge class (-1 or 0..31) of a 5 x 5 grey window (row after row).
int32_t ECZoom_EdgeClass3x(const uint8_t* grey);
// Pattern blocks of the three channels: rows[3 * r + c] is block row r of
// channel c (three values each).
void ECZoom_ClassifyEdge3x(const uint8_t* grey, const uint8_t* ch0, const uint8_t* ch1, const uint8_t* ch2,
                           int32_t* const* rows);
// One channel's block for a class (outside 0..31: no edge).
void ECZoom_EdgeBlock3x(int32_t edge_class, const uint8_t* window, int32_t* row0, int32_t* row1, int32_t* row2);

// Kernel of an interpolation kind (2, 3, 4; any other kind the default one).
ECZoomKernel ECZoom_SeparableKernel(int32_t interp_kind);
ECZoomKernel ECZoom_EdgeKernel(int32_t interp_kind);

// Byte offsets of working byte 2, 1, 0 and bytes per pixel of a pixel kind.
int ECZoom_GetChannelOffsets(uint32_t kind, int32_t* off2, int32_t* off1, int32_t* off0, int32_t* bytes);

#ifdef __cplusplus
}
#endif
