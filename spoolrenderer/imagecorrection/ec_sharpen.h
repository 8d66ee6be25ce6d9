#pragma once
// Sharpening kernels: an edge-thresholded unsharp mask on the luminance of a
// five-line window, the change added to R, G and B alike.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_correction.h"
#include "spoolrenderer/imagecorrection/ec_engine.h"
#include "spoolrenderer/imagecorrection/ec_noise.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ECSharpenState {
  ECCorrectionTables* tables;  // tables.sharp_rows: the five luminance rows
  int32_t capacity;            // widest line the rows hold
  int32_t enabled;
  int32_t amount;     // A (signed); a negative amount softens
  int32_t threshold;  // T
  int32_t weights[25];
  int32_t weight_sum;
} ECSharpenState;

// State from the tables' sharpness amount and threshold.
void ECSharpen_InitState(ECCorrectionTables* tables, int32_t capacity, ECSharpenState* state);
int ECSharpen_Prepare(const ECFilterLine* stage, ECSharpenState* state, const uint8_t* const* lines);
int ECSharpen_Line(const ECFilterLine* stage, const ECParamBlock* params, ECSharpenState* state,
                   const uint8_t* const* window, uint8_t* out);

#ifdef __cplusplus
}
#endif
