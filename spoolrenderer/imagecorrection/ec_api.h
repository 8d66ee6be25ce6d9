#pragma once
// The image correction engine as the despooler drives it: one context per
// job, one handle per image.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_chain.h"
#include "spoolrenderer/imagecorrection/ec_engine.h"
#include "spoolrenderer/imagecorrection/ec_settings.h"
#include "spoolrenderer/imagecorrection/ec_types.h"

#ifdef __cplusplus
extern "C" {
#endif

int ECApi_OpenContext(int ignored, int enlargement_allowed, const ECSettings* settings,
                      const ECDataOptions* options, ECContext** result);
// With handles still open the context is released when the last one closes.
int ECApi_CloseContext(ECContext* context);
int ECApi_Create(ECContext* context, const ECSettings* settings, ECHandle** result);
int ECApi_Process(ECHandle* handle, int type, const ECImageDesc* source, ECImageDesc* target,
                  int32_t* resolution, int ignored, int32_t* left, int32_t* top, int32_t* right,
                  int32_t* bottom, int32_t* factor, int ignored2, int image_no_enlarge);
int ECApi_Sample(ECHandle* handle, int32_t x, int32_t y, const ECImageDesc* band, const void* pixels, int last);
int ECApi_SetRegion(ECHandle* handle, int ignored, int ignored2, int32_t x, int32_t y);
int ECApi_CopyBand(ECChain* chain, const ECImageDesc* band, const void* source, const ECImageDesc* target,
                   void* target_pixels);
int ECApi_Close(ECHandle* handle);

#ifdef __cplusplus
}
#endif
