#pragma once
// Correction calculation steps of the engine core: the controls written to
// the tree, the calculation context and the ".Manual" result tree.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/analysis/ec_calc.h"
#include "spoolrenderer/imagecorrection/ec_manual.h"
#include "spoolrenderer/imagecorrection/ec_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// 0 written; 1 when "ColorInfo" is 0 and the shooting information carries
// both markers (nothing written); -1 for a null root or options.
int ECCalc_WriteControls(const ECImageInfo* info, const ECOptions* options, ECParamNode* root);
// The photo check over a prepared context; the calculated flag is the
// summary's correctable field. 0, 1001, 1007, 1004, 1005, 1006 or 1099.
int ECCalc_Compute(ECCalcContext* context);
// Scene decision, calculators and the result tree: the ".Manual" node, or
// null for a null root or a failing step.
ECParamNode* ECCalc_WriteResults(ECCalcContext* context, ECParamNode* root);
// Same with another classifier network (null: the engine's).
ECParamNode* ECCalc_WriteResultsWith(ECCalcContext* context, ECParamNode* root, const ECSceneNet* net);

#ifdef __cplusplus
}
#endif
