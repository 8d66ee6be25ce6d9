#pragma once
// The correction stages of the processing chain: tone and colour, noise
// reduction and sharpening, each a margin stage around its kernels.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_stage_margin.h"

#ifdef __cplusplus
extern "C" {
#endif

// Each answers 0, or 7 when memory is refused (the out stage is null then).
// `lines` is the consumer's window N; `want_int` whether the consumer reads
// integer lines.
int ECStage_CreateTone(ECHandle* handle, void** stage, ECStageOps* ops, int32_t lines, int32_t want_int);
int ECStage_CreateNoise(ECHandle* handle, void** stage, ECStageOps* ops, int32_t lines, int32_t want_int);
int ECStage_CreateSharpen(ECHandle* handle, void** stage, ECStageOps* ops);

// Window lines and margins of the noise reduction stage for a method and
// level; 0 when the method is neither 1 nor 2.
int ECStage_NoiseWindow(int32_t method, int32_t level, int32_t* window, int32_t margins[4]);

// The chain's stage step (ECEngineSteps.create_stage).
int ECStage_CreateCorrection(ECHandle* handle, int kind, int32_t lines, int32_t want_int, void** stage,
                             ECStageOps* ops, int32_t* producer_lines, int32_t* producer_int);

#ifdef __cplusplus
}
#endif
