#pragma once
// Face detector: handle, settings, result store, the runtime cascade and the
// window test on integral images.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/face/ec_face_config.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  EC_FACE_MAX_FACES = 35,
  EC_FACE_MAX_CONFIRMED = 525,
  EC_FACE_MAX_INTEGRAL_W = 201,  // full-image layout
  EC_FACE_MAX_INTEGRAL_H = 151,
  EC_FACE_PATCH_W = 60,
  EC_FACE_PATCH_H = 66,
  EC_FACE_MAX_ROWS = 256,  // integral row pointers kept
  EC_FACE_BAD_ARG = -3,
  EC_FACE_NO_MEMORY = -4,
  EC_FACE_NULL_OUTPUT = 1001,
};

// One rectangle of the runtime cascade at the current size.
typedef struct ECFaceRectRec {
  int32_t weight;  // 1/1024, normalised for the size
  uint8_t x0, y0, y1, x1;
  uint8_t my0, my1;  // vertically mirrored copy
  uint8_t mx0, mx1;  // horizontally mirrored copy
} ECFaceRectRec;

typedef struct ECFaceFeatureRec {
  int32_t rect_count;
  ECFaceRectRec* rects;
} ECFaceFeatureRec;

typedef struct ECFaceStageRec {
  int32_t feature_count;
  int32_t threshold;
  ECFaceFeatureRec* features;
  int32_t first_feature;  // index of the stage's first feature
} ECFaceStageRec;

// Runtime cascade, one block.
typedef struct ECFaceCascade {
  int32_t stage_count;  // stages in use
  int32_t start_stage;
  int32_t window_w, window_h;
  int32_t inv_area;  // 2^28 / (k x k)
  int32_t mirror;
  int32_t sq_offsets[4];  // window corners in the squared integral image
  int32_t scaled_next;    // next stage to scale at this size
  uint8_t coords[256];    // coordinate table of the current size
  const int32_t* thresholds;  // feature thresholds of the start stage
  const int32_t* leaves;      // leaf votes of the start stage
  ECFaceStageRec* stages;
  ECFaceFeatureRec* features;
  ECFaceRectRec* rects;
} ECFaceCascade;

typedef struct ECFaceHit {
  int32_t votes, left, top, width, height, view, score, tilt;
} ECFaceHit;

typedef struct ECFaceBox {
  int16_t left, top, width, height;
} ECFaceBox;

typedef int (*ECFaceAbortFn)(int32_t scale_entry);

typedef struct ECFaceHandle ECFaceHandle;

typedef struct ECFaceDetector {
  // Settings.
  uint32_t mode;
  uint8_t max_faces;
  uint8_t size_mode;
  uint8_t max_size;
  uint8_t min_size;
  uint8_t max_percent;
  uint8_t min_percent;
  uint8_t directions;
  uint8_t tilt_search;
  uint8_t pose;
  int16_t region[4];  // left, top, right, bottom; -1: whole image
  uint16_t threshold;
  int32_t time_limit;
  uint32_t time_counter;
  ECFaceAbortFn abort_fn;
  int32_t stop_status;
  // Image.
  int32_t width, height, bytes_per_row, bytes_per_pixel;
  const uint8_t* pixels;
  int32_t dark;
  // Cascade.
  const ECFaceConfig* config;
  int32_t loaded;  // EC_FACE_UPRIGHT, _TILTED, _EYES or _NONE
  ECFaceCascade* cascade;
  // Integral images of the current region.
  uint32_t* integral;
  uint32_t* squared;
  int32_t integral_w, integral_h;  // positions (pixels + 1)
  int32_t integral_capacity;       // positions each buffer holds
  uint32_t* rows[EC_FACE_MAX_ROWS];
  uint32_t* sq_rows[EC_FACE_MAX_ROWS];
  uint8_t* row_mask;
  // Hits and confirmed faces.
  ECFaceHit hits[EC_FACE_MAX_FACES];
  int32_t hit_count;
  ECFaceBox confirmed[EC_FACE_MAX_CONFIRMED];
  int32_t confirmed_count;
  // Pool the detector allocates from.
  void* pool;
  uint32_t pool_size;
  int64_t start_ms;  // monotonic start of the running detection
} ECFaceDetector;

// Scan state of one search call.
typedef struct ECFaceScan {
  int32_t x, y;
  int32_t view;
  int32_t dark_count;
  int32_t origin_x, origin_y;
  int32_t max_side, min_side;
  int32_t overlap_h, overlap_v;
  int32_t k;
  int32_t coarse_step;
  int32_t stagger;
  int64_t bright_limit;  // k x k x 85
  int32_t tilt;
  int32_t optional_stages;
  int32_t score;
  uint8_t* row_mask;
  uint32_t* const* rows;
  uint32_t* const* sq_rows;
  const ECFaceConfig* config;
  ECFaceCascade* cascade;
} ECFaceScan;

typedef struct ECFaceEntry {
  int32_t votes, left, top, width, height, view, score, tilt;
} ECFaceEntry;

typedef struct ECFaceParts {
  int32_t eyes[2][8];  // four corners each; all -1: not found
  int32_t extra[8];    // reserved, all -1
} ECFaceParts;

typedef struct ECFaceResults {
  void* pool;
  uint32_t pool_size;
  int32_t count;
  ECFaceEntry faces[EC_FACE_MAX_FACES];
  ECFaceParts parts[EC_FACE_MAX_FACES];
} ECFaceResults;

typedef struct ECFaceRoot {
  int32_t state;
  void* block;
  uint32_t block_size;
  int32_t owns_more;
} ECFaceRoot;

struct ECFaceHandle {
  void* block;  // optional caller memory
  uint32_t block_size;
  ECFaceRoot* root;
  ECFaceDetector* detector;
  ECFaceResults* results;
  void* engine_blocks[2];  // engine zone blocks the handle may hold
};

// Handle and settings.
int ECFace_CreateRoot(ECFaceHandle* handle);
int ECFace_CreateDetector(ECFaceHandle* handle);
int ECFace_SetRegion(ECFaceHandle* handle, const int32_t* rect);
// Allocates the result store from the handle's pool and clears it (no face;
// every part record "not found").
int ECFace_CreateResults(ECFaceHandle* handle);
int ECFace_RunDetector(ECFaceDetector* context, const uint8_t* pixels, int32_t width, int32_t height,
                       ECFaceResults* results);
int ECFace_GetFacePoints(ECFaceHandle* handle, int32_t index, int32_t* top_left, int32_t* top_right,
                         int32_t* bottom_left, int32_t* bottom_right, int32_t* confidence);
int ECFace_GetPartPoints(ECFaceHandle* handle, int32_t index, int32_t* out24);
int ECFace_Release(ECFaceHandle* handle);

// Face and eye stages of the detection.
int ECFace_FindFaces(ECFaceDetector* context, ECFaceResults* results);
int ECFace_FindEyes(ECFaceDetector* context, ECFaceDetector* work, uint8_t* patch, ECFaceResults* results);

// Face geometry.
int ECFace_FacePoints(const ECFaceResults* results, int32_t index, int32_t* top_left, int32_t* top_right,
                      int32_t* bottom_left, int32_t* bottom_right, int32_t* confidence);
int ECFace_PartPoints(const ECFaceResults* results, int32_t index, int32_t* eye1, int32_t* eye2, int32_t* extra);
int ECFace_Rotate30(int32_t* corners, int32_t cx, int32_t cy, int32_t tilt);
int ECFace_RotateAbout(int32_t* corners, int32_t cx, int32_t cy, int32_t cosine, int32_t sine);
uint32_t ECFace_ISqrt(uint32_t value);
// Confidence of a hit or face: its score plus the vote bonus at score 500.
int32_t ECFace_Confidence(int32_t score, int32_t votes);

// Cascade.
int ECFace_LoadCascade(ECFaceDetector* context);
int ECFace_SelectEyeCascade(ECFaceDetector* context);
int ECFace_SelectTiltedCascade(ECFaceDetector* context);
void ECFace_FreeCascade(ECFaceDetector* context);
int ECFace_BuildCascade(ECFaceCascade* cascade, const ECFaceConfig* config);
// Stages start..start+count-1 in use (pointers moved to the start stage).
void ECFace_SetStages(ECFaceCascade* cascade, const ECFaceConfig* config, int32_t start, int32_t count);
int ECFace_SetScale(ECFaceDetector* context, int32_t scale_entry, int32_t verification, int32_t tilt);
int ECFace_ScaleStage(ECFaceCascade* cascade, const ECFaceConfig* config);
int ECFace_EvalWindow(ECFaceScan* scan, int32_t view_mask);
// R[m]: the integer nearest to 32768 / m, R[0] = 0.
int32_t ECFace_Recip(int32_t m);

typedef int32_t (*ECFaceStageFn)(ECFaceScan* scan, const ECFaceStageRec* stage, int32_t sigma,
                                 const int32_t** thresholds, const int32_t** leaves);
// Handlers indexed by view mask 1..15 (entry 0 is null).
extern const ECFaceStageFn ECFace_StageHandlers[16];

// Integral images of the detector's current region.
const uint8_t* ECFace_DarkToneTable(void);
int ECFace_IntegralGray(ECFaceDetector* context, const uint8_t* pixels, int32_t bytes_per_row, int32_t x,
                        int32_t y, int32_t w, int32_t h);
int ECFace_IntegralColor(ECFaceDetector* context, const uint8_t* pixels, int32_t bytes_per_row, int32_t x,
                         int32_t y, int32_t w, int32_t h);
int ECFace_IntegralColorScaled(ECFaceDetector* context, const uint8_t* pixels, int32_t bytes_per_row,
                               int32_t w, int32_t h, int32_t out_w, int32_t out_h);
int ECFace_IntegralGrayScaled(ECFaceDetector* context, const uint8_t* pixels, int32_t bytes_per_row, int32_t w,
                              int32_t h, int32_t out_w, int32_t out_h);
// Gray value of a three-byte pixel (bytes in memory order).
static inline int32_t ECFace_Gray(const uint8_t* p) { return (52 * p[0] + 102 * p[1] + 870 * p[2] + 512) >> 10; }

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// The integer square root of an unsigned value (rounded down), bit by bit.
template <typename U>
inline U ECFace_RootOf(U value) {
  U root = 0, rem = value, bit = U{1} << (sizeof(U) * 8 - 2);
  while (bit > rem) bit >>= 2;
  while (bit != 0) {
    if (rem >= root + bit) {
      rem -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}
#endif
