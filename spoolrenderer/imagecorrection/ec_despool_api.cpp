// The despooler's names for the engine functions.
#include "spoolrenderer/imagecorrection/ec_despool_api.h"

// Adapts the despooler's calls to the engine: contexts are opened and closed through an untyped
// pointer, and sampling, feeding and converting are passed on to the handle or chain. The size
// checks stop the build if a shared block changes its layout size.
static_assert(sizeof(ECCorrectionParams) == 56, "the despooler's parameter block is 56 bytes");
static_assert(sizeof(ECResourceParams) == 32, "the despooler's resource parameters are 32 bytes");

extern "C" {

int ECApi_CreateSettings(int pass, int control_not_negative, const ECCorrectionParams* params,
                         const ECResourceParams* resources, void** settings_out) {
  if (!settings_out) return EC_ERR_NULL_POINTER;
  *settings_out = nullptr;
  if (!params) return EC_ERR_REFUSED;
  ECContext* context = nullptr;
  const int rc = ECApi_OpenContext(pass, control_not_negative ? 1 : 0, &params->settings, resources, &context);
  *settings_out = context;
  // The context is handed over whatever the result; it is null when the open fails.
  return rc;
}

int ECApi_SampleImage(ECHandle* handle, int32_t x, int32_t y, const ECImageDesc* image, const void* pixels,
                      int last) {
  return ECApi_Sample(handle, x, y, image, pixels, last);
}

int ECApi_FeedRegion(ECHandle* handle, int32_t x, int32_t y, const ECImageDesc* image, const void* pixels) {
  if (!handle) return EC_ERR_NULL_HANDLE;
  if (!handle->started) return EC_ERR_NOT_STARTED;
  // Stage 3 accepts regions even with `sampling_needed` set. A missing band list, tested below,
  // gives the same answer as pending sampling.
  if (handle->stage != 3 && handle->sampling_needed) return EC_ERR_SAMPLING_PENDING;
  if (!pixels || !image) return EC_ERR_NULL_POINTER;
  if (!handle->band_list) return EC_ERR_SAMPLING_PENDING;
  return ECApi_AddBand(handle->band_list, x, y, image, pixels);
}

int ECApi_CorrectRegion(ECChain* converter, const ECImageDesc* target, void* target_pixels, int32_t x, int32_t y) {
  // The chain's own function pointer selects the output routine; target and pixels are passed on
  // unchecked.
  if (!converter || !converter->band_output) return EC_ERR_NULL_POINTER;
  return converter->band_output(converter, target, target_pixels, x, y);
}

int ECApi_ConvertDirect(ECChain* converter, const ECImageDesc* source, const void* source_pixels,
                        const ECImageDesc* target, void* target_pixels) {
  return ECApi_CopyBand(converter, source, source_pixels, target, target_pixels);
}

int ECApi_FreeContext(void* context) { return ECApi_CloseContext(static_cast<ECContext*>(context)); }

}  // extern "C"
