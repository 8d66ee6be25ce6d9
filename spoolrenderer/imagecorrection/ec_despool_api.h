#pragma once
// The engine under the names and argument lists the despooler calls; each
// is a thin adapter over the engine function that does the work.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_api.h"

#ifdef __cplusplus
extern "C" {
#endif

// The despooler's 56-byte parameter block: the engine's settings (size,
// control word, mode, type, level, option, six further values), then 8
// bytes it does not read.
typedef struct ECCorrectionParams {
  ECSettings settings;
  uint8_t tail[8];
} ECCorrectionParams;

// The despooler's 32-byte resource parameters are the parameter data
// options field for field: kind 1, the two job values, the path of the
// parameter data module, the colour class, gamma x 10, one further value.
typedef ECDataOptions ECResourceParams;

// Opens the job's engine context into *settings_out (the first field of the
// caller's correction processor). `control_not_negative` allows enlargement.
int ECApi_CreateSettings(int pass, int control_not_negative, const ECCorrectionParams* params,
                         const ECResourceParams* resources, void** settings_out);
int ECApi_SampleImage(ECHandle* handle, int32_t x, int32_t y, const ECImageDesc* image, const void* pixels,
                      int last);
// Registers a region of the unit's pixels with the handle's correction:
// 12 no handle, 10 not started, 19 while its sampling is pending, 13 for
// null pixels; else the band list's answer.
int ECApi_FeedRegion(ECHandle* handle, int32_t x, int32_t y, const ECImageDesc* image, const void* pixels);
// Writes the corrected region starting at (x, y) into the target.
int ECApi_CorrectRegion(ECChain* converter, const ECImageDesc* target, void* target_pixels, int32_t x, int32_t y);
int ECApi_ConvertDirect(ECChain* converter, const ECImageDesc* source, const void* source_pixels,
                        const ECImageDesc* target, void* target_pixels);
int ECApi_FreeContext(void* context);

#ifdef __cplusplus
}
#endif
