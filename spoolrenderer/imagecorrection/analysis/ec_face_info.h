#pragma once
// Face information of the sampling run: detector settings from the tree, the
// detection on the sampling image, skin colour of each face and the face
// lists written back with their image positions.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/analysis/ec_sampling.h"
#include "spoolrenderer/imagecorrection/ec_param_tree.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  EC_FACE_ORDER_RGB = 65537,
  EC_FACE_ORDER_BGR = 65538,
  EC_FACE_INFO_BAD_ARG = 1001,
  EC_FACE_INFO_NO_MEMORY = 1002,
  EC_FACE_INFO_FAILED = 1099,
};

// Colour space of the image: gamma, matrix sizes and a zone block of 16 values.
typedef struct ECSmpColorSpace {
  double gamma;
  int32_t cols;
  int32_t rows;
  double* matrix;
} ECSmpColorSpace;

typedef struct ECFaceSettings {
  int32_t detect_mode;
  int32_t use;
  int32_t max_num;
  int32_t directions;
  int32_t max_size;
  int32_t min_size;
  int32_t angle;
  int32_t pose;
  int32_t mask[4];
  int32_t threshold;
  int32_t timeout;
} ECFaceSettings;

typedef struct ECFaceRecord {
  int32_t width;
  int32_t height;
  int32_t size;
  int32_t confidence;
  int32_t direction;
  int32_t corners[8];
  int32_t color[4];  // L, a, b, 0
  int32_t calc_width;
  int32_t calc_height;
  int32_t calc_size;
  int32_t calc_position[8];
  int32_t organs[24];
} ECFaceRecord;

// Records are zone blocks of the holder's zone.
typedef struct ECFaceInfoHolder {
  int32_t count;
  ECFaceRecord* faces;
  int32_t raw_count;
  ECFaceRecord* raw;
} ECFaceInfoHolder;

// Defaults (sRGB D50, gamma 2.2), then ".BasicInfo.ColorSpace". 0, 1001 or 1002.
int ECSmp_ReadColorSpace(ECParamNode* root, ECSmpColorSpace* space);
void ECSmp_FreeColorSpace(ECSmpColorSpace* space);
// ".Sampling.FaceInfo.Okao.1": 0, or 1001 for null settings or a missing node.
int ECFace_ReadSettings(ECParamNode* root, ECFaceSettings* settings);

// Detection on the sampling image with the tree's settings; writes the face
// lists when it succeeds. Reports nothing.
void ECFace_Detect(ECParamNode* root, int32_t width, int32_t height, int32_t order, uint8_t* image);
int ECFace_Run(ECZone* zone, ECFaceInfoHolder* holder, int32_t width, int32_t height, int32_t order, uint8_t* image,
               const ECSmpColorSpace* space, const ECFaceSettings* settings);
int ECFace_Find(ECZone* zone, int32_t width, int32_t height, const uint8_t* image, const ECSmpColorSpace* space,
                const ECFaceSettings* settings, ECFaceInfoHolder* holder);
void ECFace_FreeHolder(ECFaceInfoHolder* holder);
// Mean Y, R, G, B of the skin samples of a face (image in B, G, R order); box
// is top, bottom, right, left. 0, 1001 (50 skin samples or fewer) or 1002.
int ECFace_SkinColor(ECZone* zone, int32_t width, int32_t height, const uint8_t* image, const int32_t* box,
                     int32_t face_width, int32_t face_height, int32_t* color);
int ECFace_BoundingBox(const int32_t* c0, const int32_t* c1, const int32_t* c2, const int32_t* c3, int32_t* top,
                       int32_t* bottom, int32_t* right, int32_t* left);
int ECFace_ClampPoint(int32_t* point, int32_t width, int32_t height);
// Image positions of faces 0 .. count - 1 below the list node; 0 or -2.
int ECFace_WritePositions(const ECSmpContext* context, int32_t count, ECParamNode* list);
// Writes the holder's two lists below ".Sampling.FaceInfo"; 0 or -2.
int ECFace_WriteLists(ECParamNode* root, const ECFaceInfoHolder* holder);

#ifdef __cplusplus
}
#endif
