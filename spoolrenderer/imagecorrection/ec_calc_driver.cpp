// Calculation driver: the whole correction calculation of one image, from the
// presets and controls through the analysis to the manual adjustment record.
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_calc_context.h"
#include "spoolrenderer/imagecorrection/ec_calc_driver.h"
#include "spoolrenderer/imagecorrection/ec_log.h"
#include "spoolrenderer/imagecorrection/ec_memory.h"
#include "spoolrenderer/imagecorrection/ec_presets.h"

namespace {

// Adobe RGB (1998) adapted to D50.
constexpr double kAdobe[9] = {0.6098, 0.2053, 0.1492, 0.3111, 0.6257, 0.0632, 0.0194, 0.0609, 0.7448};

// Covers the branches one calculation writes, and runs after success and failure alike, so the
// next image does not meet old values.
void ResetTree(ECParamNode* root) {
  static const char* const kBranches[3] = {"Preset", "Control", "Manual"};
  ECParam_ResetBranches(root, kBranches, 3, 1);
}

// Puts the output colour space under ".Control.ColorSpace"; without one in the image information,
// Adobe RGB and gamma 2.2 are used. The matrix comes from the tree's own zone and is not freed
// here, even when writing the table fails.
int WriteOutputSpace(const ECImageInfo* info, ECParamNode* root) {
  ECZone* zone = ECParam_Zone(root);
  auto* matrix = static_cast<double*>(ECMem_ZoneAlloc(zone, 9 * sizeof(double), 1));
  if (!matrix) return 1107;
  double gamma = 2.2;
  if (const ECColorSpace* cs = info->output_space) {
    // Matrix entries are stored in ten-thousandths and gammas in tenths: 6098 becomes 0.6098 and
    // 22 becomes 2.2.
    for (int i = 0; i < 9; ++i) matrix[i] = cs->matrix[i] / 10000.0;
    gamma = (cs->gamma_negative ? cs->gamma10_again : cs->gamma10) / 10.0;
  } else {
    std::memcpy(matrix, kAdobe, sizeof kAdobe);
  }
  // The later names give only the tail of a path and lean on the full path in the first row, so
  // that row has to stay first. The null name ends the table.
  const ECParamEntry table[] = {
      {".Control.ColorSpace.Matrix.colSize", EC_ENTRY_UINT_VALUE, {.value = 3}},
      {"....rowSize", EC_ENTRY_UINT_VALUE, {.value = 3}},
      {"....value", EC_NODE_DOUBLES, {matrix}},
      {"...Gamma", EC_NODE_DOUBLE, {&gamma}},
      {nullptr, 0, {nullptr}},
  };
  return ECParam_WriteTable(zone, root, table) ? 0 : 1107;
}

int32_t Confidence(ECParamNode* root, const char* key, bool* present) {
  int32_t found = 0;
  // The lookup reports 0 in `found` on success, so zero means present here.
  const int32_t v = ECParam_GetSInt(root, key, &found);
  *present = found == 0;
  return v;
}

}  // namespace

extern "C" {

// A missing confidence and a confidence of 0 both leave the bit clear; any other value sets it,
// however small. Scenery is tested before night because it suppresses night: portrait 40, scenery
// 10, night 80 gives 3, and without the scenery entry 5.
int32_t ECCalc_SceneFlags(ECParamNode* root) {
  bool portrait = false, scenery = false, night = false;
  const int32_t p = Confidence(root, ".Calculation.SceneInfo.Confidence.Portrait", &portrait);
  const int32_t s = Confidence(root, ".Calculation.SceneInfo.Confidence.Scenery", &scenery);
  const int32_t n = Confidence(root, ".Calculation.SceneInfo.Confidence.Night", &night);
  int32_t flags = 0;
  if (portrait && p != 0) flags |= 1;
  if (scenery && s != 0) flags |= 2;
  if (night && n != 0 && !(flags & 2)) flags |= 4;
  return flags;
}

int ECCalc_MarkOptions(const ECImageInfo* info, const ECOptions* options, ECParamBlock* params) {
  if (!options) return 1105;
  if (!info) return 1102;
  if (!params) return 1103;
  // Any non-zero colour mode marks the grid monochrome. The other branch clears the bit, so a
  // block used again does not keep it from an earlier image.
  if (options->color_info != 0) params->grid.flags |= EC_GRID_MONOCHROME;
  else params->grid.flags &= ~static_cast<uint32_t>(EC_GRID_MONOCHROME);
  if (params->root) ECPreset_InstallDefaults(params->root);
  params->presets = nullptr;
  return 0;
}

int ECCalc_ControlAndManual(const ECImageInfo* info, ECParamBlock* params, ECOptions* options, void*,
                            ECManualParams* manual) {
  if (!options) return 1105;
  if (!info) return 1102;
  if (!params) return 1103;
  if (!manual) return 1106;
  // Cleared before the first step that can fail, so every later error return leaves a zeroed
  // record, which ECCalc_Run still goes on to use.
  std::memset(manual, 0, sizeof *manual);
  ECParamNode* root = params->root;
  if (!root) return 1103;
  static const char* const kOld[2] = {"Control", "Manual"};
  ECParam_ResetBranches(root, kOld, 2, 0);

  // The order matters: presets and controls are written first, then the portrait mode and output
  // space, and only then is the context prepared from the tree. The code 1 of
  // ECCalc_WriteControls, where nothing is written, ends the calculation just like an error.
  int rc = ECPreset_SelectFromOptions(info, options, params, root);
  if (rc == 0) rc = ECCalc_WriteControls(info, options, root);
  if (rc != 0) {
    ResetTree(root);
    return rc;
  }
  // Only scenes 1 and 2 are passed on; a custom scene of 3, for example, is written as mode 0.
  const int32_t mode = options->custom_scene == 1 || options->custom_scene == 2 ? options->custom_scene : 0;
  ECParam_SetSInt(root, ".Control.Calculation.PortraitMode", mode);
  rc = WriteOutputSpace(info, root);
  if (rc != 0) {
    ResetTree(root);
    return rc;
  }

  // Zero-initialised because the release below also runs when preparing fails.
  ECCalcContext calc{};
  rc = ECCalc_Prepare(root, &calc);
  if (rc == 0) {
    // The code of the photo check is not used; its verdict travels in the context, and the code
    // returned is the one from reading the record back.
    ECCalc_Compute(&calc);
    ECCalc_WriteResults(&calc, root);
    // The record from ".Manual", finished (noise levels, limits, adjustments).
    rc = EC_ReadManualParams(info, params, options, manual);
    options->scene_flags = ECCalc_SceneFlags(root);
  }
  ECCalc_Release(&calc);
  ResetTree(root);
  return rc;
}

int ECCalc_Run(const ECDataOptions* data_options, ECImageInfo* info, ECOptions* options, const ECSamplingResults* results,
               ECParamBlock* params, ECManualParams* manual, ECColorWork* work, const ECParamData* record,
               int32_t nr_method) {
  if (!info) return 1102;
  if (!options) return 1103;
  if (!results) return 1104;
  if (!params) return 1105;
  if (!manual) return 1106;
  const int32_t format = info->format, output_format = info->output_format;
  // The format codes stay 0 for the whole run. Every return from here on has to go through
  // `finish`, or the caller's image information would keep the zeros.
  info->format = info->output_format = 0;
  const int32_t sharpness = options->sharpness;

  // Format codes, "Sharpness" and the presets come back however the run ends.
  auto finish = [&](int failure) {
    info->format = format;
    info->output_format = output_format;
    options->sharpness = sharpness;
    const int rc = ECPreset_ApplyDataFile(params, record);
    // An earlier failure takes precedence over the code of the preset step.
    return failure != 0 ? failure : rc;
  };

  ECCalc_MarkOptions(info, options, params);
  ECPreset_ApplyDataFile(params, record);
  // A failed calculation leaves the record cleared (no adjustment); the
  // colour work is still made from it, and the code is returned.
  const int calc = ECCalc_ControlAndManual(info, params, options, nullptr, manual);
  if (calc != 0) ECLog_Print("ECCalc_Run() error !! calculation failed (%d)\n", calc);

  ECParamData scratch{};
  if (data_options) ECParamFile_Load(data_options, options, &scratch);
  // The modes overwrite entries 1 to 3 of the calculated record and leave entry 0 alone. Mode 1
  // clears both arrays, modes 2 to 5 set just one of them, and other values keep what was
  // calculated.
  switch (options->color_info) {
    case 1:
      for (int k = 1; k <= 3; ++k) manual->tone_shift[k] = manual->tone_offset[k] = 0;
      break;
    case 2:
      manual->tone_shift[1] = 25, manual->tone_shift[2] = 0, manual->tone_shift[3] = -25;
      break;
    case 3:
      manual->tone_offset[1] = 25, manual->tone_offset[2] = 0, manual->tone_offset[3] = -25;
      break;
    case 4:
      manual->tone_shift[1] = -6, manual->tone_shift[2] = 0, manual->tone_shift[3] = 6;
      break;
    case 5:
      manual->tone_shift[1] = 4, manual->tone_shift[2] = -1, manual->tone_shift[3] = -3;
      break;
    default: break;
  }
  // Comes after the colour modes, whose plain assignments would otherwise overwrite the file's
  // adjustments. Without data options `scratch` is still all zero.
  ECCalc_AddParamData(manual, &scratch);
  // At most one of the two noise reductions stays active: method 2 keeps filter2_level, method 1
  // keeps noise_level, and any other method clears both.
  if (nr_method == 2) manual->noise_level = 0;
  else if (nr_method == 1) manual->filter2_level = 0;
  else manual->noise_level = 0, manual->filter2_level = 0;
  // Tests the value saved at the start. Option 0 switches sharpening off, option 4 raises a
  // calculated 10 to 25, and other options keep the calculated level.
  if (sharpness == 0) manual->sharpness = 0;
  else if (sharpness == 4) manual->sharpness += 15;
  if (work) {
    // The extra 20 columns go into a copy, so the caller's width is unchanged: 1000 is passed on
    // as 1020.
    ECImageInfo wide = *info;
    wide.width += 20;
    const int made = ECColor_MakeWork(&wide, &params->grid, manual, work);
    if (made != 0) {
      ECLog_Print("ECCalc_Run() error !! colour work not made (%d)\n", made);
      return finish(made);
    }
  }
  return finish(calc);
}

ECCalcHandleState* ECCalc_HandleState(ECHandle* handle) {
  if (!handle) return nullptr;
  if (!handle->calculation) handle->calculation = ECMem_GlobalAlloc(sizeof(ECCalcHandleState), 1);
  return static_cast<ECCalcHandleState*>(handle->calculation);
}

int ECCalc_HandleCalculate(ECHandle* handle) {
  ECCalcHandleState* state = ECCalc_HandleState(handle);
  // ECApi_BuildChain turns this 1 into its out-of-memory error; other non-zero codes become a
  // calculation error.
  if (!state) return 1;
  // A repeated calculation first drops the previous colour work, and detaches the handle from it
  // so that no pointer to released tables remains.
  if (state->work_made) {
    if (handle->color_work == &state->work) handle->color_work = nullptr;
    ECColor_ReleaseWork(&state->work);
    state->work_made = 0;
  }
  ECContext* context = handle->context;
  // Lives on the stack and is filled only when the context names a data kind; the pointer to it is
  // good for this call alone.
  ECDataOptions data{};
  const ECDataOptions* data_options = nullptr;
  if (context && context->data_kind) {
    data.kind = context->data_kind;
    data.match1 = context->data_match1;
    data.match2 = context->data_match2;
    data.path = context->data_path_ptr;
    data.selector = context->selector;
    data.gamma10 = context->gamma10;
    data.further = context->further;
    data_options = &data;
  }
  const auto* record = context ? static_cast<const ECParamData*>(context->param_data) : nullptr;
  const int32_t method = context ? context->settings.nr_method : 0;
  const int rc = ECCalc_Run(data_options, &handle->info, &handle->options, &state->results, &handle->params,
                            &state->manual, &state->work, record, method);
  // The lookup table, not the return code, decides whether there is work to own: a failed
  // calculation can still have made it, and it then needs releasing later.
  if (state->work.tables.lookup) {
    state->work_made = 1;
    handle->color_work = &state->work;
  }
  // Without correction only the colour work is used: a calculation that
  // failed (a photo that was not sampled) leaves it converting as is.
  if (rc != 0 && state->work_made && !handle->correction_on) return 0;
  return rc;
}

int ECCalc_HandleNoiseLevels(const ECHandle* handle, int32_t* method1_level, int32_t* method2_level) {
  if (!handle || !method1_level || !method2_level) return -1;
  const auto* shooting = static_cast<const ECShootingInfo*>(handle->info.shooting);
  const int32_t w = handle->info.width, h = handle->info.height;
  // A level that cannot be determined becomes 0 and the call still succeeds; -1 is kept for null
  // arguments.
  if (ECCalc_NoiseLevel(w, h, &handle->options, shooting, 0, method1_level) != 0) *method1_level = 0;
  if (ECCalc_SizeLevel(w, h, &handle->options, method2_level) != 0) *method2_level = 0;
  return 0;
}

void ECCalc_HandleRelease(ECHandle* handle) {
  auto* state = handle ? static_cast<ECCalcHandleState*>(handle->calculation) : nullptr;
  if (!state) return;
  // The colour work sits inside the state, so the handle has to let go of it before the block is
  // freed. With the calculation pointer cleared at the end, a second call does nothing.
  if (handle->color_work == &state->work) handle->color_work = nullptr;
  if (state->work_made) ECColor_ReleaseWork(&state->work);
  ECMem_GlobalFree(state);
  handle->calculation = nullptr;
}

}  // extern "C"
