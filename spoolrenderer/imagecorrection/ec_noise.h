#pragma once
// Noise reduction kernels: a luminance plane at full resolution and two
// colour-difference planes at half resolution, filtered by method 1
// (gradient-selected kernels) or method 2 (sigma filter near skin tones),
// in the row sets and line buffers of the correction tables.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_correction.h"

#ifdef __cplusplus
extern "C" {
#endif

// What a kernel is told of the line it works on.
typedef struct ECFilterLine {
  int32_t format;  // pixel layout (EC_GetPixelLayout); 6 is YCC
  int32_t bits;    // 8 or 16 bits per sample
  int32_t width;   // pixels filtered
  int32_t row;     // image row of the output line (the window's centre)
  int32_t column;  // image column of the first pixel
} ECFilterLine;

// The filter's state between lines; the planes live in `tables`.
typedef struct ECNoiseState {
  ECCorrectionTables* tables;
  int32_t capacity;  // widest line the tables' buffers hold
  int32_t method;    // 1 or 2
  int32_t level;
  int32_t prepared;
  int32_t t1, t2, t3, t4, wide;
  int32_t chroma_block;  // block row of the newest colour-difference row
  int32_t chroma_pair;   // block row whose filtered colour differences are held
  int32_t lines;         // lines filtered since the preparation
} ECNoiseState;

// Window lines of a method and level (0 for none).
int32_t ECNoise_WindowLines(int32_t method, int32_t level);

int ECNoise_Prepare1(const ECFilterLine* stage, ECNoiseState* state, const uint8_t* const* lines);
int ECNoise_Prepare2(const ECFilterLine* stage, ECNoiseState* state, const uint8_t* const* lines);
int ECNoise_Filter1(const ECFilterLine* stage, ECNoiseState* state, const uint8_t* const* lines, uint8_t* out);
int ECNoise_Filter2(const ECFilterLine* stage, ECNoiseState* state, const uint8_t* const* lines, uint8_t* out);
// Luminance and colour differences of one line into plane rows (each padded
// by `padding` samples at both ends); parity 0 starts a block row of the
// colour-difference planes, 1 averages into it.
int ECNoise_ToPlanes(const ECFilterLine* stage, ECNoiseState* state, const uint8_t* line, uint8_t* luma, uint8_t* cr,
                     uint8_t* cb, int32_t parity, int32_t padding);
// Back to the pixel layout from filtered lines (colour differences by block).
int ECNoise_FromPlanes(const ECFilterLine* stage, ECNoiseState* state, const int32_t* luma, const int32_t* cr,
                       const int32_t* cb, uint8_t* out);

#ifdef __cplusplus
}
#endif
