// Image handles: creating, starting, sampling, releasing bands and closing.
#include <cstring>
#include <new>

#include "spoolrenderer/imagecorrection/ec_api.h"
#include "spoolrenderer/imagecorrection/ec_context_release.h"
#include "spoolrenderer/imagecorrection/ec_zoom.h"

namespace {

// The accepted values of *resolution; each is a whole number shifted left by 16 bits, from
// 0x780000 for 120 to 0x2D00000 for 720.
constexpr uint32_t kResolutions[] = {0x780000, 0xB40000, 0xF00000, 0x12C0000, 0x1680000, 0x2580000, 0x2D00000};

// Expects the bits left by EC_KIND_MASK. Just one of the four bits may be set, so 3 is refused.
bool KnownKind(uint32_t kind) { return kind == 1 || kind == 2 || kind == 4 || kind == 8; }

// Without a build_chain step this succeeds and handle->chain stays null, which is why ECApi_Close
// tests the chain before releasing its parts.
int BuildChain(ECHandle* handle) {
  const ECEngineSteps* steps = ECApi_EngineSteps();
  if (!steps->build_chain) return EC_OK;
  return steps->build_chain(handle, &handle->chain, &handle->band_list);
}

// Fills m in the order left, top, right, bottom: a base for the factor plus an addition for noise
// reduction. Factor 2 with method 2 and level 5 gives 1+20, 1+10, 2+20 and 2+10, so 21, 11, 22,
// 12. The noise levels must already be in the handle.
void Margins(const ECHandle* h, int32_t m[4]) {
  if (h->factor == 1) {
    const int32_t v = (h->correction_on && h->options.sharpness != 0) ? 2 : 0;
    m[0] = m[1] = m[2] = m[3] = v;
  } else if (h->factor == 2) {
    m[0] = m[1] = 1;
    m[2] = m[3] = 2;
  } else {
    m[0] = m[1] = m[2] = m[3] = 2;
  }
  if (!h->correction_on || h->options.nr_level == 0) return;
  int32_t across = 0, down = 0;
  const int32_t method = h->context->settings.nr_method;
  if (method == 2) {
    const int32_t level = h->nr_level2;
    if (level <= 1) across = down = 2;
    else if (level == 2) across = down = 4;
    else if (level == 3) across = down = 6;
    else if (level == 4) across = down = 10;
    else {
      across = 20;
      down = 10;
    }
  } else if (method == 1) {
    across = down = h->nr_level1 >= 3 ? 8 : 2;
  }
  m[0] += across;
  m[2] += across;
  m[1] += down;
  m[3] += down;
}

}  // namespace

extern "C" {

int EC_FormatCode(uint32_t kind) {
  switch (kind & EC_KIND_MASK) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
  }
}

// The starting values describe kind 1, and the other cases change just what differs: kind 8 gives
// R 2, G 1, B 0 in 4 bytes. Null outputs are skipped, and an unknown kind returns before anything
// is written.
int EC_ChannelPositions(uint32_t kind, int32_t* r, int32_t* g, int32_t* b, int32_t* bytes) {
  int32_t pr = 0, pg = 1, pb = 2, n = 3;
  switch (kind & EC_KIND_MASK) {
    case 1: break;
    case 2: pr = 2; pb = 0; break;
    case 4: pr = 1; pg = 2; pb = 3; n = 4; break;
    case 8: pr = 2; pb = 0; n = 4; break;
    default: return -1;
  }
  if (r) *r = pr;
  if (g) *g = pg;
  if (b) *b = pb;
  if (bytes) *bytes = n;
  return 0;
}

// Null settings mean that the handle takes over the options already derived in the context.
// Success adds one to open_handles, which ECApi_Close takes back.
int ECApi_Create(ECContext* context, const ECSettings* settings, ECHandle** result) {
  if (!result) return EC_ERR_NULL_POINTER;
  *result = nullptr;
  // A context waiting to be closed gets no further handles here, so its count can fall to zero and
  // the last close can release it.
  if (!context || context->close_pending) return EC_ERR_NULL_HANDLE;
  if (settings && ECApi_CheckSettings(settings) != EC_OK) return EC_ERR_REFUSED;
  void* block = ECMem_GlobalAlloc(sizeof(ECHandle), 1);
  if (!block) return EC_ERR_NO_MEMORY;
  auto* handle = new (block) ECHandle{};
  // The pointer stored at the start of the header before the block is kept in self, because
  // ECApi_Close releases the handle through it and not through the block's address.
  std::memcpy(&handle->self, static_cast<unsigned char*>(block) - EC_GLOBAL_HEADER, sizeof(void*));
  handle->context = context;
  handle->correction_on = context->correction_allowed;
  handle->convert_on = context->convert_wanted;
  const ECSettings* chosen = settings ? settings : &context->settings;
  if (settings)
    ECApi_DeriveOptions(settings, &handle->options);
  else
    handle->options = context->options;
  handle->sharp_switch = chosen->sharp_switch;
  handle->scene = chosen->scene;
  handle->interp_kind = EC_InterpolationKind(chosen->sharp_switch, chosen->sharp_strength);
  context->open_handles += 1;
  *result = handle;
  return EC_OK;
}

// Fixes sizes, factor, margins and options of the handle, then builds the chain unless sampling
// still has to come. In that case the final ECApi_Sample call builds it.
int ECApi_Process(ECHandle* handle, int type, const ECImageDesc* source, ECImageDesc* target,
                  int32_t* resolution, int, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom,
                  int32_t* factor_out, int, int image_no_enlarge) {
  if (!handle) return EC_ERR_NULL_HANDLE;
  // started is set near the end, so a call refused by one of the checks below does not block a
  // later one.
  if (handle->started) return EC_ERR_BUSY;
  handle->sampling_needed = handle->correction_on;
  if (!source || !target || !resolution || !left || !top || !right || !bottom || !factor_out)
    return EC_ERR_NULL_POINTER;
  ECContext* context = handle->context;

  bool allowed = false;
  for (uint32_t r : kResolutions)
    if (static_cast<uint32_t>(*resolution) == r) allowed = true;
  if (!allowed) return EC_ERR_RESOLUTION;

  const uint32_t source_kind = source->kind & EC_KIND_MASK;
  const uint32_t target_kind = target->kind & EC_KIND_MASK;
  if (!KnownKind(source_kind)) return EC_ERR_SOURCE_KIND;
  if (!KnownKind(target_kind)) return EC_ERR_TARGET_KIND;
  if (source_kind != target_kind) return EC_ERR_KINDS_DIFFER;

  ECImageDesc scratch{};
  int32_t scratch_factor = 1;
  uint32_t effective = 0;
  // The scaled description, factor and resolution go to locals because type 0 ignores them; types
  // 1 and 2 copy them out below.
  EC_ZoomDescriptor(static_cast<uint32_t>(*resolution), source, target, &scratch, &scratch_factor, &effective);

  // This replaces whatever type was passed, so even a value the switch would refuse is handled as
  // 0 here.
  if (!context->enlargement_allowed || image_no_enlarge == 1) type = 0;
  switch (type) {
    case 0:
      if (!handle->correction_on) return EC_ERR_NOTHING_TO_DO;
      target->width = source->width;
      target->height = source->height;
      handle->source = handle->target = handle->working = *source;
      handle->factor = 1;
      handle->enlarged = 0;
      break;
    case 1:
    case 2:
      if (scratch_factor == 1 && !handle->correction_on) return EC_ERR_NOTHING_TO_DO;
      handle->source = *source;
      handle->working = scratch;
      handle->factor = scratch_factor;
      // Type 1 gives the caller the scaled size as target. Type 2 keeps the caller's target and
      // counts as enlarged even at factor 1.
      if (type == 1) {
        handle->target = scratch;
        *target = scratch;
        handle->enlarged = scratch_factor != 1;
      } else {
        handle->target = *target;
        handle->enlarged = 1;
      }
      *resolution = static_cast<int32_t>(effective);
      break;
    default: return EC_ERR_REFUSED;
  }

  if (image_no_enlarge == 1) {
    if (handle->sharp_switch == 0) handle->sharp_switch = -1;
    handle->options.sharpness = 0;
    handle->options.nr_level = 0;
  }
  // With no contrast, sharpening or noise reduction left there is nothing to correct. Clearing
  // sampling_needed also lets this call build the chain itself.
  if (handle->options.contrast == 0 && handle->sharp_switch == -1 && handle->options.nr_level == 0)
    handle->sampling_needed = handle->correction_on = 0;
  if (image_no_enlarge == 1) {
    if (handle->options.contrast == 0 && (handle->sharp_switch == 0 || handle->sharp_switch == -1))
      handle->sampling_needed = handle->correction_on = 0;
    handle->convert_on = 0;
  }
  if (handle->factor == 1 && !handle->correction_on && image_no_enlarge == 1) return EC_ERR_NOTHING_TO_DO;
  handle->fast_path =
      handle->factor == 1 && handle->sharp_switch == -1 && handle->options.nr_level == 0 ? 1 : 0;

  handle->source_bpp = handle->source.bits_per_pixel / 8;
  handle->target_desc_bpp = handle->target.bits_per_pixel / 8;
  handle->working_bpp = handle->working.bits_per_pixel / 8;
  // Packed three-channel lines; kept in 64 bits until stored.
  const int32_t packed_line = static_cast<int32_t>(static_cast<int64_t>(source->width) * 3);
  handle->source.bytes_per_line = static_cast<int32_t>(static_cast<int64_t>(handle->source.width) * 3);

  handle->params = context->params;
  handle->info = context->info_template;
  handle->info.width = handle->info.width2 = source->width;
  handle->info.height = handle->info.height2 = source->height;
  handle->info.bytes_per_line = packed_line;
  handle->info.format = EC_FormatCode(source_kind);
  handle->info.x = handle->info.y = 0;

  if (EC_MakeLumaTables(context) != EC_OK) return EC_ERR_NO_MEMORY;
  const ECEngineSteps* steps = ECApi_EngineSteps();
  handle->line_sampler = steps->sample_line;
  handle->sampling_finisher = steps->sampling_finish;

  // Just the level of the chosen method may stay non-zero. This has to come before Margins, which
  // reads both levels.
  handle->nr_level1 = handle->nr_level2 = 0;
  if (context->settings.nr_method != 0) {
    if (steps->noise_levels) steps->noise_levels(handle, &handle->nr_level1, &handle->nr_level2);
    if (context->settings.nr_method == 2) handle->nr_level1 = 0;
    if (context->settings.nr_method == 1) handle->nr_level2 = 0;
  }

  int32_t m[4];
  Margins(handle, m);
  handle->margin_left = *left = m[0];
  handle->margin_top = *top = m[1];
  handle->margin_right = *right = m[2];
  handle->margin_bottom = *bottom = m[3];

  int rc = EC_OK;
  // Stage 2 means that ECApi_Sample finished before this call, so the chain is built here. Stage 3
  // then keeps the second test below from building it again.
  if (handle->stage == 2) {
    rc = BuildChain(handle);
    handle->stage = 3;
  }
  EC_ChannelPositions(target_kind, &handle->pos_r, &handle->pos_g, &handle->pos_b, &handle->target_bpp);
  handle->started = 1;
  *factor_out = handle->factor;
  if (!handle->sampling_needed && handle->stage != 3) {
    rc = BuildChain(handle);
    handle->stage = 3;
  }
  // A result of EC_FAST_PATH is a success too, so callers must not treat every value other than
  // EC_OK as an error.
  if (handle->fast_path && rc == EC_OK) return EC_FAST_PATH;
  return rc;
}

// Takes one band per call, with last set to 1 on the closing call, which may come without pixels.
// Stage moves from 0 to 1 once the basic information is written, to 2 when sampling ends and to 3
// once building the chain was tried.
int ECApi_Sample(ECHandle* handle, int32_t x, int32_t y, const ECImageDesc* band, const void* pixels, int last) {
  if (!handle) return EC_ERR_NULL_HANDLE;
  if (!handle->sampling_needed) return EC_OK;
  if (last != 0 && last != 1) return EC_ERR_REFUSED;
  if (handle->stage >= 2) return EC_ERR_BUSY;
  const ECEngineSteps* steps = ECApi_EngineSteps();
  // Done once, before the first band. On failure the stage stays 0, so the next call tries again.
  if (handle->stage == 0) {
    const int rc = steps->write_basic_info ? steps->write_basic_info(handle) : 0;
    if (rc != 0) return rc == 1002 ? EC_ERR_BAD_DESCRIPTION : EC_ERR_NO_MEMORY;
    handle->stage = 1;
  }
  int kept = 0;
  if (pixels && band) {
    // Rows are read as width pixels at bytes-per-line steps, inside the image.
    const int64_t row_bytes = static_cast<int64_t>(band->width) * (band->bits_per_pixel / 8);
    // The limits come from handle->info, which ECApi_Process fills; before that they are zero and
    // only an empty band at 0, 0 passes. The sums use 64 bits so that a large x or y cannot wrap
    // past the test.
    if (band->width < 0 || band->height < 0 || band->bits_per_pixel <= 0 || band->bytes_per_line < row_bytes ||
        x < 0 || y < 0 || static_cast<int64_t>(x) + band->width > handle->info.width ||
        static_cast<int64_t>(y) + band->height > handle->info.height)
      return EC_ERR_REFUSED;
    handle->band_info = handle->info;
    handle->band_info.x = x;
    handle->band_info.y = y;
    handle->band_info.width = band->width;
    handle->band_info.height = band->height;
    handle->band_info.bytes_per_line = band->bytes_per_line;
    const int code = EC_FormatCode(band->kind);
    if (code >= 0) handle->band_info.format = code;
    const auto* base = static_cast<const uint8_t*>(pixels);
    const bool bottom_up = (band->kind & EC_KIND_BOTTOM_UP) != 0;
    for (int32_t r = 0; r < band->height; ++r) {
      // Rows reach the sampler from the top down. In a bottom-up band of 3 rows the stored rows
      // are read as 2, 1, 0, while r still counts 0, 1, 2.
      const int64_t stored = bottom_up ? band->height - 1 - r : r;
      const uint8_t* row = base + stored * static_cast<int64_t>(band->bytes_per_line);
      kept = handle->line_sampler ? handle->line_sampler(handle, &handle->band_info, row, r) : 0;
    }
  }
  if (!last) return kept;

  // When the finisher fails, correction stays on only if color_info is set and the scene is not
  // -1. Clearing kept drops a calculation error reported by the rows.
  if (handle->sampling_finisher && handle->sampling_finisher(handle) != 0) {
    handle->correction_on = (handle->options.color_info != 0 && handle->scene != -1) ? 1 : 0;
    kept = 0;
  }
  ECMem_GlobalFree(handle->sample_temp);
  // Cleared because ECApi_Close frees the same pointer again.
  handle->sample_temp = nullptr;
  handle->sample_temp_size = 0;
  if (steps->finish_sampling_object && steps->finish_sampling_object(handle) != 0) return EC_ERR_RELEASE;
  handle->stage = 2;
  // A failed calculation turns correction off. An enlarging handle carries on with the enlargement
  // alone; otherwise the caller gets the error and no chain is built here.
  if (kept == EC_ERR_CALCULATION) {
    handle->correction_on = 0;
    if (!handle->enlarged) return EC_ERR_CALCULATION;
  }
  // If ECApi_Process has not run yet, the stage stays 2 and that call builds the chain.
  if (handle->started) {
    const int rc = BuildChain(handle);
    handle->stage = 3;
    return rc;
  }
  return kept;
}

// Bands can be released only after ECApi_Process and, where sampling is needed, after the chain
// stage was reached. The two unnamed arguments are ignored.
int ECApi_SetRegion(ECHandle* handle, int, int, int32_t x, int32_t y) {
  if (!handle) return EC_ERR_NULL_HANDLE;
  if (!handle->started) return EC_ERR_NOT_STARTED;
  if (handle->stage < 3 && handle->sampling_needed) return EC_ERR_SAMPLING_PENDING;
  const ECEngineSteps* steps = ECApi_EngineSteps();
  if (steps->release_bands) steps->release_bands(handle, x, y);
  return EC_OK;
}

// Releases the stages first, then the calculation, colour work and chain, then the handle, and
// last perhaps the context. A failure of the stage release is returned, but the rest is still
// released.
int ECApi_Close(ECHandle* handle) {
  if (!handle) return EC_ERR_NULL_HANDLE;
  ECMem_GlobalFree(handle->sample_temp);
  handle->sample_temp = nullptr;
  int rc = EC_OK;
  const ECEngineSteps* steps = ECApi_EngineSteps();
  if (handle->chain) {
    ECChain* chain = handle->chain;
    if (chain->first_stage && chain->first_ops.release) rc = chain->first_ops.release(chain->first_stage);
    // The calculation's state takes its colour work with it (the handle's
    // colour_work is cleared), then any other colour work goes.
    if (handle->calculation && steps->release_calculation) steps->release_calculation(handle);
    if (steps->release_color_work) steps->release_color_work(handle);
    ECMem_GlobalFree(chain);
    handle->chain = nullptr;
  }
  // Reached with a calculation when the handle is closed before it has a chain.
  if (handle->calculation && steps->release_calculation) steps->release_calculation(handle);
  // Read before the handle's memory is released, since the context is still needed below.
  ECContext* context = handle->context;
  ECMem_GlobalRelease(handle->self);
  if (context) {
    context->open_handles -= 1;
    // When closing the context had to wait for its handles, the last handle to close releases it.
    if (context->close_pending && context->open_handles <= 0) EC_ReleaseContext(context);
  }
  return rc;
}

}  // extern "C"
