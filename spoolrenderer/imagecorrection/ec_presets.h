#pragma once
// Correction presets under ".Preset.ECParamP": built-in entries and default
// indices, custom entries (100) from the parameter data record, and indices
// chosen by the job's correction options.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_engine.h"
#include "spoolrenderer/imagecorrection/ec_param_data.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { EC_PRESET_CUSTOM = 100 };

// The preset node, or null when it cannot be made or filled.
ECParamNode* ECPreset_InstallDefaults(ECParamNode* root);
// 0; 1103 for a null parameter block; 1107 when a zone block cannot be had.
int ECPreset_ApplyDataFile(ECParamBlock* params, const ECParamData* record);
// 0; 1102, 1105, 1103 for a null image information, options or parameter
// block; -1 for a null root.
int ECPreset_SelectFromOptions(const ECImageInfo* info, const ECOptions* options, ECParamBlock* params,
                               ECParamNode* root);

#ifdef __cplusplus
}
#endif
