#pragma once
// Face detector cascade configurations: the trained tables (converted at
// build time) and the search parameters of each configuration.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Trained tables of one cascade.
typedef struct ECFaceTrained {
  int32_t side;           // base window side
  int32_t stage_count;
  int32_t feature_count;
  int32_t ref_count;      // rectangle references (code words)
  int32_t rect_count;     // distinct rectangles
  const uint16_t* stage_sizes;
  const int32_t* stage_thresholds;   // 2^-20 units
  const int32_t* feature_thresholds;
  const int32_t* leaves;             // below, not below; per feature
  const uint16_t* codes;             // bits 13-15 count or class, 0-12 rectangle
  const uint8_t* rects;              // x, y, width, height per rectangle
} ECFaceTrained;

enum { EC_FACE_UPRIGHT = 0, EC_FACE_TILTED = 1, EC_FACE_EYES = 2, EC_FACE_NONE = -1 };

typedef struct ECFaceConfig {
  int32_t kind;
  const ECFaceTrained* trained;
  int32_t coarse_stages;
  const int32_t* class_weights;  // seven, 1/1024 units
  const int32_t* scales;         // window side x 1024 / base side, largest first
  int32_t scale_count;
  int32_t coarse_permille;
  int32_t fine_permille;
  int32_t min_coarse_step;
  int32_t min_fine_step;
  int32_t var_dark;
  int32_t var_bright;
  int32_t group_ratio;      // 1/1024
  int32_t group_tolerance;  // 1/1024
  int32_t confirm_votes;
  int32_t small_side;  // after an empty size of at most this side the search ends
  // Stages at the cascade's end that a window may fail and still pass (the
  // threshold's optional stages are at most these): stages trained beyond
  // the cascade's own operating point.
  int32_t optional_limit;
} ECFaceConfig;

// Converted tables (generated source).
extern const ECFaceTrained ECFaceUprightTrained;
extern const ECFaceTrained ECFaceEyeTrained;

extern const ECFaceConfig ECFaceUprightConfig;
extern const ECFaceConfig ECFaceEyeConfig;
// Null: no tilted cascade is carried; tilted passes search nothing.
extern const ECFaceConfig* const ECFaceTiltedConfig;

// Largest counts among the configurations carried (runtime block size).
int32_t ECFace_MaxStages(void);
int32_t ECFace_MaxFeatures(void);
int32_t ECFace_MaxRefs(void);

#ifdef __cplusplus
}
#endif
