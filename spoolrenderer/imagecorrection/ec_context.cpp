// Engine contexts: one per job, owning the tree, its zone and shared tables.
#include <cstring>
#include <new>

#include "spoolrenderer/imagecorrection/ec_api.h"
#include "spoolrenderer/imagecorrection/ec_context_release.h"

namespace {

// Builds and tears down the per-job ECContext. Opening allocates the block, copies the settings
// and data options, then adds two colour spaces, the zone with its parameter root and the
// luminance tables. Closing releases all of it at once, or only marks the context while handles
// are open. Failures after the allocation go through the same release routine, so it must cope
// with a half-filled context.
constexpr int32_t kSrgb[9] = {4361, 3851, 1431, 2224, 7169, 606, 139, 971, 7141};
// Both matrices are RGB to XYZ by rows, scaled by 10000. The rows sum to the D50 white: here 9643,
// 10000 and 8251, that is 0.9643, 1.0 and 0.8251.
constexpr int32_t kAdobe[9] = {6098, 2053, 1492, 3111, 6257, 632, 194, 609, 7448};

ECColorSpace* MakeSpace(int32_t gamma10, const int32_t* matrix) {
  auto* space = static_cast<ECColorSpace*>(ECMem_GlobalAlloc(sizeof(ECColorSpace), 1));
  if (!space) return nullptr;
  space->gamma10 = gamma10;
  space->gamma10_again = gamma10;
  space->gamma_negative = gamma10 < 0 ? 1 : 0;
  std::memcpy(space->matrix, matrix, sizeof space->matrix);
  return space;
}

}  // namespace

// The tree goes before the zone its root was made in. The context's own block goes last, through
// `self`, so nothing may touch `context` afterwards.
void EC_ReleaseContext(ECContext* context) {
  const ECEngineSteps* steps = ECApi_EngineSteps();
  if (steps->release_param_data) steps->release_param_data(context);
  if (context->zone) ECMem_Sweep(context->zone);
  if (context->params.root) ECParam_Release(context->params.root);
  context->params.root = nullptr;
  ECMem_ZoneDestroy(context->zone);
  context->zone = nullptr;
  ECMem_GlobalFree(context->info_template.input_space);
  ECMem_GlobalFree(context->info_template.output_space);
  for (auto& per_factor : context->zoom_tables)
    for (int32_t*& table : per_factor) {
      ECMem_GlobalFree(table);
      table = nullptr;
    }
  ECMem_GlobalFree(context->luma_tables);
  ECMem_GlobalRelease(context->self);
}

extern "C" {

int EC_MakeLumaTables(ECContext* context) {
  if (!context) return EC_ERR_NULL_HANDLE;
  if (context->luma_tables) return EC_OK;
  auto* tables = static_cast<int32_t*>(ECMem_GlobalAlloc(3 * 256 * sizeof(int32_t), 1));
  if (!tables) return EC_ERR_NO_MEMORY;
  // The weights 38, 76 and 14 add up to 128: for a grey of 200 the three entries sum to 25600, and
  // 25600 / 128 is 200 again.
  for (int32_t i = 0; i < 256; ++i) {
    tables[i] = i * 38;
    tables[256 + i] = i * 76;
    tables[512 + i] = i * 14;
  }
  context->luma_tables = tables;
  return EC_OK;
}

int ECApi_OpenContext(int, int enlargement_allowed, const ECSettings* settings, const ECDataOptions* options,
                      ECContext** result) {
  if (!result) return EC_ERR_NULL_POINTER;
  *result = nullptr;
  void* block = ECMem_GlobalAlloc(sizeof(ECContext), 1);
  if (!block) return EC_ERR_NO_MEMORY;
  auto* context = new (block) ECContext{};
  // Must come before the first possible EC_ReleaseContext call, which frees the block through this
  // pointer from its header.
  std::memcpy(&context->self, static_cast<unsigned char*>(block) - EC_GLOBAL_HEADER, sizeof(void*));
  context->correction_allowed = 1;
  context->enlargement_allowed = enlargement_allowed;
  if (ECApi_CheckSettings(settings) != EC_OK) {
    EC_ReleaseContext(context);
    return EC_ERR_REFUSED;
  }
  if (options) {
    if (options->kind != 1) {
      EC_ReleaseContext(context);
      return EC_ERR_REFUSED;
    }
    context->data_kind = options->kind;
    context->data_match1 = options->match1;
    context->data_match2 = options->match2;
    if (options->path) {
      // A longer path is cut; the last byte keeps the zero from `ECContext{}`.
      std::strncpy(context->data_path, options->path, sizeof context->data_path - 1);
      context->data_path_ptr = context->data_path;
    }
    context->selector = options->selector;
    context->gamma10 = options->gamma10;
    context->further = options->further;
  }
  context->settings = *settings;
  ECApi_DeriveOptions(settings, &context->options);

  context->info_template.bits_per_channel = 8;
  context->info_template.selector = context->selector;
  const ECEngineSteps* steps = ECApi_EngineSteps();
  if (steps->read_param_data) steps->read_param_data(context);

  const int32_t out_gamma = (options && options->gamma10 != 0) ? options->gamma10 : 22;
  const int32_t* out_matrix = (options && options->selector != 1) ? kAdobe : kSrgb;
  context->info_template.input_space = MakeSpace(22, kSrgb);
  context->info_template.output_space = MakeSpace(out_gamma, out_matrix);
  if (!context->info_template.input_space || !context->info_template.output_space) {
    EC_ReleaseContext(context);
    return EC_ERR_NO_MEMORY;
  }

  context->zone = ECMem_ZoneCreate();
  // A missing zone or root does not fail the open; ECApi_CloseContext returns -1 while the root is
  // null.
  if (context->zone) context->params.root = ECParam_NewNode(context->zone, "Root");

  // Differs from the matrix choice above: selector 3, for example, gets the Adobe matrix but
  // leaves this at 0.
  context->convert_wanted = (options && (options->selector == 0 || options->selector == 2)) ? 1 : 0;
  EC_MakeLumaTables(context);
  *result = context;
  return EC_OK;
}

int ECApi_CloseContext(ECContext* context) {
  if (!context || context->close_pending) return -1;
  // Read now, because the context is gone after the release.
  const int rc = context->params.root ? 0 : -1;
  if (context->open_handles > 0) {
    // Handles still use the tree and the tables: the last one to close
    // releases the context.
    context->close_pending = 1;
    return rc;
  }
  EC_ReleaseContext(context);
  return rc;
}

}  // extern "C"
