// Detector handle: root, context with its settings, result store, the
// detection run and the result queries.
#include <chrono>
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_memory.h"
#include "spoolrenderer/imagecorrection/ec_pool.h"
#include "spoolrenderer/imagecorrection/face/ec_face.h"

namespace {

size_t Align(size_t n) { return (n + 15) & ~static_cast<size_t>(15); }

constexpr size_t kFullIntegral = static_cast<size_t>(EC_FACE_MAX_INTEGRAL_W) * EC_FACE_MAX_INTEGRAL_H;
// One column and one row more than the patch, the usual border of an integral table.
constexpr size_t kPatchIntegral = static_cast<size_t>(EC_FACE_PATCH_W + 1) * (EC_FACE_PATCH_H + 1);
constexpr size_t kPatchBytes = static_cast<size_t>(EC_FACE_PATCH_W) * EC_FACE_PATCH_H * 3;

// Two tables of 32-bit sums and the row mask. The order and rounding must match the offsets
// RunDetector uses for the face search.
size_t FullLayoutSize() { return 2 * Align(kFullIntegral * 4) + Align(EC_FACE_MAX_INTEGRAL_W); }

// The eye search needs the working detector, two smaller tables, the row mask and the patch
// itself, in the order RunDetector cuts them.
size_t PatchLayoutSize() {
  return Align(sizeof(ECFaceDetector)) + 2 * Align(kPatchIntegral * 4) + Align(EC_FACE_PATCH_W + 1) + Align(kPatchBytes);
}

void SetDefaults(ECFaceDetector* d) {
  d->mode = 3;
  d->max_faces = EC_FACE_MAX_FACES;
  d->size_mode = 0;
  d->max_size = 240;
  d->min_size = 20;
  d->max_percent = 100;
  d->min_percent = 8;
  d->directions = 1;
  d->tilt_search = 0;
  d->pose = 1;
  for (int16_t& r : d->region) r = -1;
  d->threshold = 1000;
  d->time_limit = 0;
  d->time_counter = 0;
  d->abort_fn = nullptr;
  d->stop_status = 0;
  // Needed even after the memory was zeroed, because 0 is the kind of the upright cascade and
  // would claim that it is loaded.
  d->loaded = EC_FACE_NONE;
}

// The steady clock doesn't jump when the system time is set. Its values have no meaning as a date,
// only as differences.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

extern "C" {

// Has to come first: the detector and the result store take their pool from the root. A block
// given by the caller is set up as the pool here; without one, a null pool and size 0 are passed
// on.
int ECFace_CreateRoot(ECFaceHandle* handle) {
  if (!handle) return -1;
  handle->root = nullptr;
  if (handle->block) {
    if (handle->block_size < 9) return -1;
    ECPool_Init(handle->block, handle->block_size);
  }
  auto* root = static_cast<ECFaceRoot*>(ECPool_Alloc(handle->block, handle->block_size, sizeof(ECFaceRoot)));
  if (!root) return -1;
  root->state = 1;
  root->block = handle->block;
  root->block_size = handle->block ? handle->block_size : 0;
  root->owns_more = 0;
  handle->root = root;
  return 0;
}

int ECFace_CreateDetector(ECFaceHandle* handle) {
  if (!handle || !handle->root) return EC_FACE_BAD_ARG;
  auto* d = static_cast<ECFaceDetector*>(
      ECPool_Alloc(handle->root->block, handle->root->block_size, sizeof(ECFaceDetector)));
  if (!d) return -2;
  // Zeroing leaves the cascade pointer null, which Select takes as the sign to allocate a block
  // and FreeCascade as nothing to release.
  std::memset(d, 0, sizeof *d);
  SetDefaults(d);
  d->pool = handle->root->block;
  d->pool_size = handle->root->block_size;
  handle->detector = d;
  return 0;
}

int ECFace_SetRegion(ECFaceHandle* handle, const int32_t* rect) {
  if (!rect) return EC_FACE_NULL_OUTPUT;
  if (!handle || !handle->detector) return EC_FACE_BAD_ARG;
  ECFaceDetector* d = handle->detector;
  // Four times -1 clears the region and must be tested before the range check, which rejects
  // negative values.
  if (rect[0] == -1 && rect[1] == -1 && rect[2] == -1 && rect[3] == -1) {
    for (int16_t& r : d->region) r = -1;
    return 0;
  }
  for (int i = 0; i < 4; ++i) {
    // Coordinates end at 319 because the longest image side RunDetector accepts is 320. Equal
    // opposite edges are allowed below, reversed ones are not.
    if (rect[i] < 0 || rect[i] > 319) return EC_FACE_BAD_ARG;
  }
  if (rect[2] < rect[0] || rect[3] < rect[1]) return EC_FACE_BAD_ARG;
  for (int i = 0; i < 4; ++i) d->region[i] = static_cast<int16_t>(rect[i]);
  return 0;
}

// The count starts at zero through the memset, so queries find no face until a run has stored
// some.
int ECFace_CreateResults(ECFaceHandle* handle) {
  if (!handle || !handle->root) return EC_FACE_BAD_ARG;
  auto* r = static_cast<ECFaceResults*>(
      ECPool_Alloc(handle->root->block, handle->root->block_size, sizeof(ECFaceResults)));
  if (!r) return EC_FACE_NO_MEMORY;
  std::memset(r, 0, sizeof *r);
  r->pool = handle->root->block;
  r->pool_size = handle->root->block_size;
  // Faces that get no eye search report their parts as not found.
  std::memset(r->parts, 0xFF, sizeof r->parts);
  handle->results = r;
  return 0;
}

// Loads the upright cascade, takes one work area, runs the face search, the eye search or both as
// the mode asks, and releases everything before it returns. Only the results and the settings
// outlive the run.
int ECFace_RunDetector(ECFaceDetector* context, const uint8_t* pixels, int32_t width, int32_t height,
                       ECFaceResults* results) {
  if (!context || !pixels || !results) return EC_FACE_BAD_ARG;
  const int32_t longer = width > height ? width : height;
  const int32_t shorter = width > height ? height : width;
  // The limits follow the longer and shorter side, so 320 by 240 and 240 by 320 both pass, and
  // neither side may be under 20.
  if (longer > 320 || shorter > 240 || width < 20 || height < 20) return EC_FACE_BAD_ARG;
  if (context->time_limit != 0) context->time_counter = 0;
  context->stop_status = 0;
  context->start_ms = NowMs();
  // Turns percentages of the shorter side into pixels, rounded: 8 percent of 240 is (1920 + 50) /
  // 100 = 19. The cap at 255 fits the 8-bit fields.
  if (context->size_mode == 1) {
    const int32_t largest = (shorter * context->max_percent + 50) / 100;
    const int32_t smallest = (shorter * context->min_percent + 50) / 100;
    context->max_size = static_cast<uint8_t>(largest > 255 ? 255 : largest);
    context->min_size = static_cast<uint8_t>(smallest > 255 ? 255 : smallest);
  }
  context->width = width;
  context->height = height;
  context->bytes_per_pixel = 3;
  context->bytes_per_row = 3 * width;
  context->pixels = pixels;

  if (ECFace_LoadCascade(context) != 0) return EC_FACE_NO_MEMORY;
  // The two searches run one after the other and share this area, so the larger of the two layouts
  // is enough.
  const size_t area_size = FullLayoutSize() > PatchLayoutSize() ? FullLayoutSize() : PatchLayoutSize();
  auto* area = static_cast<unsigned char*>(
      ECPool_Alloc(context->pool, context->pool_size, static_cast<uint32_t>(area_size)));
  if (!area) {
    ECFace_FreeCascade(context);
    return EC_FACE_NO_MEMORY;
  }

  int result = -1;
  if (context->mode == 0 || context->mode == 1 || context->mode == 3) {
    context->integral = reinterpret_cast<uint32_t*>(area);
    context->squared = reinterpret_cast<uint32_t*>(area + Align(kFullIntegral * 4));
    context->integral_capacity = static_cast<int32_t>(kFullIntegral);
    context->row_mask = area + 2 * Align(kFullIntegral * 4);
    result = ECFace_FindFaces(context, results);
  }
  // In mode 3 this reuses the memory of the face search, whose tables are overwritten. Only what
  // is already in results carries over, and the eye search's return value replaces the earlier
  // one.
  if (context->mode == 2 || context->mode == 3) {
    auto* work = reinterpret_cast<ECFaceDetector*>(area);
    size_t at = Align(sizeof(ECFaceDetector));
    context->integral = reinterpret_cast<uint32_t*>(area + at);
    at += Align(kPatchIntegral * 4);
    context->squared = reinterpret_cast<uint32_t*>(area + at);
    at += Align(kPatchIntegral * 4);
    context->integral_capacity = static_cast<int32_t>(kPatchIntegral);
    context->row_mask = area + at;
    at += Align(EC_FACE_PATCH_W + 1);
    uint8_t* patch = area + at;
    std::memset(patch, 0, kPatchBytes);
    result = ECFace_FindEyes(context, work, patch, results);
  }

  // These point into the area released next, while the context lives on, so they must not keep
  // their values.
  context->integral = context->squared = nullptr;
  context->row_mask = nullptr;
  context->integral_capacity = 0;
  ECPool_Free(context->pool, context->pool_size, area);
  ECFace_FreeCascade(context);

  // A stop takes precedence over whatever the searches returned. After that, -1 (nothing found)
  // becomes 0, and codes outside the known set become -1.
  if (context->stop_status == 1) return 1;
  if (context->stop_status == 2) return 2;
  if (result == -1) return 0;
  if (result != 0 && result != 1 && result != 2 && result != -2 && result != -3 && result != -4) return -1;
  return result;
}

int ECFace_GetFacePoints(ECFaceHandle* handle, int32_t index, int32_t* top_left, int32_t* top_right,
                         int32_t* bottom_left, int32_t* bottom_right, int32_t* confidence) {
  if (!top_left || !top_right || !bottom_left || !bottom_right || !confidence || index < 0) return EC_FACE_NULL_OUTPUT;
  const ECFaceResults* r = handle ? handle->results : nullptr;
  // An index past the last face zeroes the outputs before the error returns; the argument check
  // above leaves them untouched.
  if (!r || index >= r->count) {
    top_left[0] = top_left[1] = top_right[0] = top_right[1] = 0;
    bottom_left[0] = bottom_left[1] = bottom_right[0] = bottom_right[1] = 0;
    *confidence = 0;
    return EC_FACE_BAD_ARG;
  }
  return ECFace_FacePoints(r, index, top_left, top_right, bottom_left, bottom_right, confidence);
}

int ECFace_GetPartPoints(ECFaceHandle* handle, int32_t index, int32_t* out24) {
  if (!out24 || index < 0) return EC_FACE_NULL_OUTPUT;
  const ECFaceResults* r = handle ? handle->results : nullptr;
  if (!r || index >= r->count) return EC_FACE_BAD_ARG;
  // The 24 values are three groups of eight: first eye, second eye, extra.
  return ECFace_PartPoints(r, index, out24, out24 + 8, out24 + 16);
}

// Works on a handle that was only partly set up, and again on one already released, since each
// pointer is tested and then cleared.
int ECFace_Release(ECFaceHandle* handle) {
  if (!handle) return 0;
  if (handle->results) {
    ECPool_Free(handle->results->pool, handle->results->pool_size, handle->results);
    handle->results = nullptr;
  }
  if (handle->detector) {
    // The cascade has to go before its detector, which holds both the pointer to it and the pool
    // it came from.
    ECFace_FreeCascade(handle->detector);
    ECPool_Free(handle->detector->pool, handle->detector->pool_size, handle->detector);
    handle->detector = nullptr;
  }
  // Taken by reference, so the null is written to the handle's own array and not to a copy.
  for (void*& block : handle->engine_blocks) {
    if (block) ECMem_Free(block);
    block = nullptr;
  }
  // Last of the pool's objects, after the results and the detector that were allocated through it.
  if (handle->root) {
    ECPool_Free(handle->root->block, handle->root->block_size, handle->root);
    handle->root = nullptr;
  }
  return 0;
}

}  // extern "C"
