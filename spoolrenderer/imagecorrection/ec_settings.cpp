/*
 * Validates correction settings, turns them into processing options and reports which passes a job
 * needs. Deriving options first maps the scene to a set number, loads that set's row from a table,
 * and then overrides noise reduction, colour information and sharpness from the settings
 * themselves. The three steps share no mutable state, and deriving does not run the check itself:
 * a scene the check would refuse simply ends up with set 0.
 */
#include "spoolrenderer/imagecorrection/ec_settings.h"

namespace {

struct SetDefaults {
  int32_t set;
  int32_t contrast, brightness, color_balance, saturation, sharpness, nr_level;
  int32_t mem_green, mem_sky, mem_skin, mem_red;
};

// Rows are found by their set value, not by position. There is no row 4, and the first row doubles
// as the fallback for unlisted sets.
constexpr SetDefaults kDefaults[] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0},
    {2, 2, 4, 3, 2, 2, 0, 0, 0, 2, 0},
    {3, 4, 2, 3, 4, 4, 0, 0, 0, 0, 0},
    {5, 3, 1, 0, 3, 3, 2, 0, 0, 0, 0},
};

bool SceneAccepted(int32_t scene) { return scene == -1 || scene == 3 || (scene >= 6 && scene <= 12); }

int32_t OptionSet(int32_t scene) {
  switch (scene) {
    case 3:
    case 6:
    case 7:
    case 8:
    case 9: return 1;
    case 10: return 2;
    case 11: return 3;
    case 12: return 5;
    default: return 0;
  }
}

}  // namespace

extern "C" {

int ECApi_CheckSettings(const ECSettings* settings) {
  if (!settings) return EC_ERR_REFUSED;
  if (!SceneAccepted(settings->scene)) return EC_ERR_REFUSED;
  if (settings->sharp_switch != 0 && settings->sharp_switch != -1) return EC_ERR_REFUSED;
  // The strength is checked only while the switch is 0; with -1 it is ignored here and in the
  // derivation.
  if (settings->sharp_switch == 0 && settings->sharp_strength != 0 && settings->sharp_strength != 5 &&
      settings->sharp_strength != 10)
    return EC_ERR_REFUSED;
  if (settings->nr_method < 0 || settings->nr_method > 2) return EC_ERR_REFUSED;
  return EC_OK;
}

int ECApi_OptionDefaults(ECOptions* options) {
  if (!options) return EC_OK;
  const SetDefaults* d = &kDefaults[0];
  for (const SetDefaults& row : kDefaults)
    if (row.set == options->custom_scene) d = &row;
  options->contrast = d->contrast;
  options->brightness = d->brightness;
  options->color_balance = d->color_balance;
  options->saturation = d->saturation;
  options->sharpness = d->sharpness;
  options->nr_level = d->nr_level;
  options->mem_green = d->mem_green;
  options->mem_sky = d->mem_sky;
  options->mem_skin = d->mem_skin;
  options->mem_red = d->mem_red;
  return EC_OK;
}

int ECApi_DeriveOptions(const ECSettings* settings, ECOptions* options) {
  if (!settings || !options) return EC_OK;
  *options = ECOptions{};
  options->custom_scene = OptionSet(settings->scene);
  options->level = 5;
  options->level2 = 5;
  // Needs custom_scene from above to pick the row, and must run before the overrides below because
  // it writes nr_level and sharpness too. Scene 10 with method 1, switch 0 and strength 5 loads
  // row 2, then ends with nr_level 2 and sharpness 3.
  ECApi_OptionDefaults(options);
  options->nr_level = (settings->nr_method == 1 || settings->nr_method == 2) ? 2 : 0;
  switch (settings->scene) {
    // Scenes 3, 7, 8 and 9 switch noise reduction off whatever method was chosen; the others keep
    // the level set above.
    case 3: options->color_info = 3; options->nr_level = 0; break;
    case 7: options->color_info = 1; options->nr_level = 0; break;
    case 8: options->color_info = 4; options->nr_level = 0; break;
    case 9: options->color_info = 5; options->nr_level = 0; break;
    case -1: options->contrast = 0; options->color_info = 0; break;
    default: options->color_info = 0; break;
  }
  options->sharpness = 0;
  if (settings->sharp_switch == 0) {
    if (settings->sharp_strength == 0) options->sharpness = 2;
    else if (settings->sharp_strength == 5) options->sharpness = 3;
    else if (settings->sharp_strength == 10) options->sharpness = 4;
  }
  options->scene_flags = 0;
  return EC_OK;
}

// Only always_out and settings are required; the other outputs may be null and are then skipped.
// Analysis always gets the same answer as sampling.
int ECApi_SetPasses(int32_t* kind_out, int32_t* always_out, int32_t* sampling_out, int32_t* analysis_out,
                    int32_t* enlargement_out, int image_no_enlarge, int job_enlarge, const ECSettings* settings,
                    int pixel_kind) {
  if (!always_out) return EC_ERR_NULL_POINTER;
  if (!settings) return EC_ERR_REFUSED;
  const bool known = pixel_kind == 1 || pixel_kind == 2 || pixel_kind == 4 || pixel_kind == 8;
  int32_t sampling = 1;
  int32_t enlargement = 1;
  // The image's own flag counts only when job_enlarge is 1; a value such as 2 keeps enlargement on
  // regardless.
  if (job_enlarge == 0 || (job_enlarge == 1 && image_no_enlarge == 1)) enlargement = 0;
  if (settings->scene == -1 && settings->sharp_switch == -1 && settings->nr_method == 0) sampling = 0;
  // For such an image with scene -1, sampling is dropped even if a sharpening strength or a noise
  // method is set.
  if (image_no_enlarge == 1 && settings->scene == -1 &&
      (settings->sharp_switch == 0 || settings->sharp_switch == -1))
    sampling = 0;
  if (kind_out) *kind_out = static_cast<int32_t>((known ? pixel_kind : 0) | EC_KIND_BOTTOM_UP);
  *always_out = 1;
  if (sampling_out) *sampling_out = sampling;
  if (analysis_out) *analysis_out = sampling;
  if (enlargement_out) *enlargement_out = enlargement;
  return EC_OK;
}

}  // extern "C"
