// The replaceable steps of the engine's other layers.
#include "spoolrenderer/imagecorrection/ec_calc_driver.h"
#include "spoolrenderer/imagecorrection/ec_chain.h"
#include "spoolrenderer/imagecorrection/ec_color_work.h"
#include "spoolrenderer/imagecorrection/ec_engine.h"
#include "spoolrenderer/imagecorrection/ec_param_data.h"
#include "spoolrenderer/imagecorrection/ec_sampling_steps.h"
#include "spoolrenderer/imagecorrection/ec_stage_correct.h"

namespace {

int ReleaseBands(ECHandle* handle, int32_t x, int32_t y) { return ECBand_ReleaseWithin(handle->band_list, x, y); }

// The converters and tables of the handle's colour work; its record stays
// with whoever made it.
void ReleaseColorWork(ECHandle* handle) { ECColor_ReleaseWork(static_cast<ECColorWork*>(handle->color_work)); }

ECEngineSteps BuiltIn() {
  ECEngineSteps steps{};
  steps.read_param_data = ECParamFile_ContextRead;
  steps.release_param_data = ECParamFile_ContextRelease;
  steps.write_basic_info = ECInfo_HandleBasicInfo;
  steps.sample_line = ECInfo_HandleSampleLine;
  steps.sampling_finish = ECInfo_HandleFinish;
  steps.finish_sampling_object = ECInfo_HandleEnd;
  steps.noise_levels = ECCalc_HandleNoiseLevels;
  steps.calculate = ECCalc_HandleCalculate;
  steps.release_calculation = ECCalc_HandleRelease;
  steps.build_chain = ECApi_BuildChain;
  steps.release_bands = ReleaseBands;
  steps.release_color_work = ReleaseColorWork;
  steps.convert_run = ECColor_ConvertRun;
  steps.convert_line = ECColor_ConvertBandLine;
  steps.create_stage = ECStage_CreateCorrection;
  return steps;
}

ECEngineSteps g_steps = BuiltIn();

}  // namespace

extern "C" {

ECEngineSteps ECApi_SetEngineSteps(const ECEngineSteps* steps) {
  const ECEngineSteps before = g_steps;
  g_steps = steps ? *steps : ECEngineSteps{};
  return before;
}

const ECEngineSteps* ECApi_EngineSteps(void) { return &g_steps; }

ECEngineSteps ECApi_DefaultEngineSteps(void) { return BuiltIn(); }

}  // extern "C"
