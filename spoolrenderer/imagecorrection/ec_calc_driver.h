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

// Scene flags from ".Calculation.SceneInfo.Confidence": bit 0 portrait, bit 1
// scenery, bit 2 night (only without scenery).
int32_t ECCalc_SceneFlags(ECParamNode* root);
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

// What the calculation keeps with a handle (ECHandle.calculation): the
// sampling results, the manual record and the colour work, which the
// handle's colour_work points at once it is made.
typedef struct ECCalcHandleState {
  ECColorWork work;
  int32_t work_made;
  ECManualParams manual;
  ECSamplingResults results;
} ECCalcHandleState;

// The handle's state, made when missing (null without memory).
ECCalcHandleState* ECCalc_HandleState(ECHandle* handle);
// Engine steps: the calculation before the chain is built (0, or 1107 and
// other codes of the driver), the noise levels of the two methods, and the
// release on close.
int ECCalc_HandleCalculate(ECHandle* handle);
int ECCalc_HandleNoiseLevels(const ECHandle* handle, int32_t* method1_level, int32_t* method2_level);
void ECCalc_HandleRelease(ECHandle* handle);

#ifdef __cplusplus
}
#endif
