#pragma once
// Checking the job's correction settings, the options derived from them and
// the needs query the despooler makes before it creates a handle.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_types.h"

#ifdef __cplusplus
extern "C" {
#endif

int ECApi_CheckSettings(const ECSettings* settings);
int ECApi_DeriveOptions(const ECSettings* settings, ECOptions* options);
int ECApi_OptionDefaults(ECOptions* options);
int ECApi_SetPasses(int32_t* kind_out, int32_t* always_out, int32_t* sampling_out, int32_t* analysis_out,
                    int32_t* enlargement_out, int image_no_enlarge, int job_enlarge, const ECSettings* settings,
                    int pixel_kind);

#ifdef __cplusplus
}
#endif
