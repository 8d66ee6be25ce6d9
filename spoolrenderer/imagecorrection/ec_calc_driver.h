#pragma once
// Calculation driver: runs the correction calculation of one image and
// fills the manual adjustment record from its ".Manual" results.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_color_work.h"
#include "spoolrenderer/imagecorrection/ec_manual.h"
#include "spoolrenderer/imagecorrection/ec_param_data.h"
#include "spoolrenderer/imagecorrection/ec_sampling_steps.h"

#ifdef __cplusplus
extern "C" {
#endif

// Installs the default presets and clears the override mark. 0; 1105, 1102,
// 1103 for null options, image information or parameter block.
int ECCalc_MarkOptions(const ECImageInfo* info, const ECOptions* options, ECParamBlock* params);
// Presets and controls from the options, the calculation and its ".Manual"
// results read back and finished into `manual`; the scene flags of the
// options. The tree keeps only its "BasicInfo" and "Sampling" branches.
int ECCalc_ControlAndManual(const ECImageInfo* info, ECParamBlock* params, ECOptions* options, void* ignored,
                            ECManualParams* manual);
// The whole calculation: colour modes, the parameter data file's
// adjustments, noise reduction method, sharpness option and the colour work
// (null: not made). The code of the final preset step; 1102 to 1106 for a
// null image information, options, sampling results, parameter block or
// record.
int ECCalc_Run(const ECDataOptions* data_options, ECImageInfo* info, ECOptions* options, const ECSamplingResults* results,
               ECParamBlock* params, ECManualParams* manual, ECColorWork* work, const ECParamData* record,
               int32_t nr_method);

#ifdef __cplusplus
}
#endif
