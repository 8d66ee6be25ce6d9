#pragma once
// Sampling steps of the engine: the basic information at the first band, the
// sampling configuration, the sampling buffer and its measurement, the line
// sampling, the sampling finish and the faces read back.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/analysis/ec_sampling.h"
#include "spoolrenderer/imagecorrection/ec_engine.h"
#include "spoolrenderer/imagecorrection/ec_param_tree.h"
#include "spoolrenderer/imagecorrection/ec_types.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { EC_SAMPLING_MAX_FACES = 35, EC_SAMPLING_CONFIDENT = 900 };

// The parameter block's sampling fields, set before every image.
typedef struct ECSamplingFields {
  int32_t flags;  // bit 6: movie mode
  int32_t values[8];
  int32_t face_use;
  int32_t face_values[5];
  int32_t tail[4];
  uint32_t sampling_width;
  uint32_t sampling_height;
} ECSamplingFields;

typedef struct ECSampledFace {
  int32_t width, height, size, confidence, direction;
  int32_t org_position[8];
  int32_t color[4];
  int32_t adj_state;
  int32_t position[8];
} ECSampledFace;

typedef struct ECSamplingResults {
  int32_t flags;
  int32_t face_count;
  int32_t confident_faces;
  ECSampledFace faces[EC_SAMPLING_MAX_FACES];
} ECSamplingResults;

// What a handle keeps while it samples: the fields, the work object (the
// analysis's sampling context with its reducer) and the results.
typedef struct ECSamplingHolder {
  ECSamplingFields fields;
  ECSmpContext* object;
  int32_t rows;
  ECSamplingResults results;
} ECSamplingHolder;

// Sampling configuration below ".Sampling" from the installed presets; the
// ".Sampling" node, or null.
ECParamNode* ECSampling_Configure(ECParamNode* root);

// Sampling buffer and measurement: 0, -2, -3 or the analysis's code.
int ECSampling_PrepareBuffer(ECParamNode* root, ECSmpContext* object);
int ECSampling_Measure(ECSmpContext* object, ECParamNode* root);
int ECSampling_End(ECSmpContext* object);

// Basic information and sampling steps (codes 1001 to 1013).
int ECInfo_SamplingSize(const ECImageInfo* info, ECSamplingHolder* holder, const ECParamBlock* params);
int ECInfo_FacePresets(ECParamNode* root, const ECSamplingFields* fields);
int ECInfo_WriteBasicInfo(const ECImageInfo* info, ECParamBlock* params, ECSamplingHolder* holder);
int ECInfo_SampleLine(const ECImageInfo* band, const ECParamBlock* params, ECSamplingHolder* holder,
                      const uint8_t* row, int32_t row_number);
int ECInfo_FinishSampling(const ECImageInfo* info, const ECParamBlock* params, ECSamplingHolder* holder,
                          ECSamplingResults* results);
int ECInfo_ReadFaces(const ECImageInfo* info, const ECParamBlock* params, ECSamplingHolder* holder,
                     ECSamplingResults* results);

// The engine steps over a handle (its sampling holder in sampling_object).
int ECInfo_HandleBasicInfo(ECHandle* handle);
int ECInfo_HandleSampleLine(ECHandle* handle, const ECImageInfo* band, const uint8_t* row, int32_t row_number);
int ECInfo_HandleFinish(ECHandle* handle);
int ECInfo_HandleEnd(ECHandle* handle);

#ifdef __cplusplus
}
#endif
