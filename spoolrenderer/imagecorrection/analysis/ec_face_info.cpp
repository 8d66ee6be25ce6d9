// Face information: settings, detection on the sampling image, skin colour
// and the two face lists of the tree.
#include "spoolrenderer/imagecorrection/analysis/ec_face_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_color_single.h"
#include "spoolrenderer/imagecorrection/ec_memory.h"
#include "spoolrenderer/imagecorrection/face/ec_face.h"

namespace {

constexpr const char* kFaceInfo = ".Sampling.FaceInfo";
constexpr double kPi = 3.14159265358979323846;

// Copies at most `max` ints of an int array or buffer node.
int32_t CopyInts(ECParamNode* root, const char* key, int32_t* dest, uint32_t max) {
  ECParamNode* node = ECParam_Find(root, key);
  if (!node || (node->type != EC_NODE_INTS && node->type != EC_NODE_BUFFER) || !node->data) return 0;
  // Elements of dest beyond the copied ones stay untouched, so callers either preset them or check
  // the returned count.
  const uint32_t n = std::min(ECParam_GetElementCount(node, nullptr), max);
  std::memcpy(dest, node->data, n * sizeof(int32_t));
  return static_cast<int32_t>(n);
}

int32_t Distance(const int32_t* a, const int32_t* b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1];
  return static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
}

// The tree gets its own copy, so v may be a local array. The block is freed here just when the
// tree did not accept it; after success it must not be freed by the caller.
bool PutInts(ECParamNode* root, const char* key, const int32_t* v, uint32_t n) {
  auto* block = static_cast<int32_t*>(ECMem_ZoneAlloc(ECParam_Zone(root), n * 4, 1));
  if (!block) return false;
  std::memcpy(block, v, n * 4);
  if (ECParam_SetIntArrayByKey(root, key, block) != 0) {
    ECMem_Free(block);
    return false;
  }
  return true;
}

bool PutInt(ECParamNode* root, const char* key, int32_t v) { return ECParam_SetSInt(root, key, v) == 0; }

// Sorts by confidence, highest first; the first of equal confidences stays first.
void SortByConfidence(ECFaceRecord* r, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    int32_t best = i;
    for (int32_t j = i + 1; j < n; ++j)
      if (r[j].confidence > r[best].confidence) best = j;
    if (best != i) std::swap(r[i], r[best]);
  }
}

// Works in place and undoes itself: a second call restores the image, which ECFace_Run relies on.
void SwapRedBlue(uint8_t* image, int32_t width, int32_t height) {
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < n; ++i) std::swap(image[i * 3], image[i * 3 + 2]);
}

// Settings into the detector, checked in order.
int Configure(ECFaceHandle* h, const ECFaceSettings* s) {
  // Values are stored as they pass, so a failure leaves the detector half configured; ECFace_Find
  // then releases it without running it.
  ECFaceDetector* d = h->detector;
  if (s->max_num < 1 || s->max_num > EC_FACE_MAX_FACES) return EC_FACE_INFO_FAILED;
  d->max_faces = static_cast<uint8_t>(s->max_num);
  // Only the low four bits select directions, so a value such as 0x10 counts as none and fails.
  if ((s->directions & 0xF) == 0) return EC_FACE_INFO_FAILED;
  d->directions = static_cast<uint8_t>(s->directions & 0xF);
  // The bounds 20 <= min <= max <= 240 also make sure that both sizes fit the 8-bit fields.
  if (d->size_mode != 0 || s->min_size < 20 || s->min_size > s->max_size || s->max_size > 240)
    return EC_FACE_INFO_FAILED;
  d->min_size = static_cast<uint8_t>(s->min_size);
  d->max_size = static_cast<uint8_t>(s->max_size);
  if (s->angle < 0 || s->angle > 2) return EC_FACE_INFO_FAILED;
  d->tilt_search = static_cast<uint8_t>(s->angle);
  if (s->pose != 1 && s->pose != 3) return EC_FACE_INFO_FAILED;
  d->pose = static_cast<uint8_t>(s->pose);
  const int rc = ECFace_SetRegion(h, s->mask);
  if (rc != 0) return rc == EC_FACE_BAD_ARG ? EC_FACE_INFO_BAD_ARG : EC_FACE_INFO_FAILED;
  if (s->threshold < 0 || s->threshold > 1000) return EC_FACE_INFO_FAILED;
  d->threshold = static_cast<uint16_t>(s->threshold);
  if (s->timeout < 0 || s->timeout > 1000000) return EC_FACE_INFO_FAILED;
  d->time_limit = s->timeout;
  return 0;
}

// A colour has a hue unless its three components are equal.
bool HasHue(int32_t r, int32_t g, int32_t b) { return r != g || g != b; }

int DetectorCode(int rc) {
  if (rc == EC_FACE_NO_MEMORY) return EC_FACE_INFO_NO_MEMORY;
  if (rc == EC_FACE_BAD_ARG) return EC_FACE_INFO_BAD_ARG;
  return EC_FACE_INFO_FAILED;
}

}  // namespace

extern "C" {

// Starts from the sRGB defaults and replaces each part the tree supplies, so a missing or partial
// colour space still succeeds. The caller owns the matrix and releases it with
// ECSmp_FreeColorSpace.
int ECSmp_ReadColorSpace(ECParamNode* root, ECSmpColorSpace* space) {
  if (!space) return EC_FACE_INFO_BAD_ARG;
  *space = ECSmpColorSpace{};
  ECZone* zone = root ? ECParam_Zone(root) : nullptr;
  space->matrix = static_cast<double*>(ECMem_ZoneAlloc(zone, EC_SMP_MATRIX_VALUES * sizeof(double), 0));
  if (!space->matrix) return EC_FACE_INFO_NO_MEMORY;
  EC_SetSRGBD50(space->matrix, &space->gamma);
  space->cols = space->rows = 3;
  if (!ECParam_Find(root, ".BasicInfo.ColorSpace")) return 0;
  int32_t found = 0;
  const uint32_t cols = ECParam_GetInt(root, ".BasicInfo.ColorSpace.Matrix.colSize", &found);
  // Zero in found is the success case here; any other value keeps the default of 3.
  if (found == 0) space->cols = static_cast<int32_t>(cols);
  const uint32_t rows = ECParam_GetInt(root, ".BasicInfo.ColorSpace.Matrix.rowSize", &found);
  if (found == 0) space->rows = static_cast<int32_t>(rows);
  ECParamNode* m = ECParam_Find(root, ".BasicInfo.ColorSpace.Matrix.value");
  if (m && m->type == EC_NODE_DOUBLES && m->data) {
    // Capped at the allocated size; a shorter node replaces the first values and leaves the
    // defaults behind them.
    const uint32_t n = std::min<uint32_t>(ECParam_GetElementCount(m, nullptr), EC_SMP_MATRIX_VALUES);
    std::memcpy(space->matrix, m->data, n * sizeof(double));
  }
  ECParamNode* g = ECParam_Find(root, ".BasicInfo.ColorSpace.Gamma");
  if (g && g->type == EC_NODE_DOUBLE) space->gamma = g->value.d;
  return 0;
}

void ECSmp_FreeColorSpace(ECSmpColorSpace* space) {
  if (!space) return;
  if (space->matrix) ECMem_Free(space->matrix);
  // Clearing the pointer makes a second call harmless.
  space->matrix = nullptr;
}

int ECFace_ReadSettings(ECParamNode* root, ECFaceSettings* s) {
  if (!s || !root || !ECParam_Find(root, ".Sampling.FaceInfo.Okao.1")) return EC_FACE_INFO_BAD_ARG;
  *s = ECFaceSettings{};
  const ECParamEntry table[] = {
      {".Sampling.FaceInfo.Okao.1.DetectMode", EC_NODE_SINT, {&s->detect_mode}},
      {".....Use", EC_NODE_SINT, {&s->use}},
      {".....MaxNum", EC_NODE_SINT, {&s->max_num}},
      {".....Direction", EC_NODE_SINT, {&s->directions}},
      {".....Angle", EC_NODE_SINT, {&s->angle}},
      {".....Pose", EC_NODE_SINT, {&s->pose}},
      {".....Threshold", EC_NODE_SINT, {&s->threshold}},
      {".....TimeOut", EC_NODE_SINT, {&s->timeout}},
      {nullptr, 0, {nullptr}},
  };
  ECParam_ReadTable(root, table);
  // The arrays are copied bounded: a longer node must not overrun the fields.
  int32_t size[2] = {0, 0};
  CopyInts(root, ".Sampling.FaceInfo.Okao.1.Size", size, 2);
  s->min_size = size[0];
  s->max_size = size[1];
  CopyInts(root, ".Sampling.FaceInfo.Okao.1.Mask", s->mask, 4);
  return 0;
}

// Points are x, y pairs, and a negative coordinate is refused, so ECFace_Find clamps the corners
// first. Its box array keeps the output order top, bottom, right, left, which ECFace_SkinColor
// expects.
int ECFace_BoundingBox(const int32_t* c0, const int32_t* c1, const int32_t* c2, const int32_t* c3, int32_t* top,
                       int32_t* bottom, int32_t* right, int32_t* left) {
  if (!c0 || !c1 || !c2 || !c3 || !top || !bottom || !right || !left) return EC_FACE_INFO_BAD_ARG;
  const int32_t* c[4] = {c0, c1, c2, c3};
  for (const int32_t* p : c)
    if (p[0] < 0 || p[1] < 0) return EC_FACE_INFO_BAD_ARG;
  // Upright, or turned either way: the edges are the outermost corners.
  *top = *bottom = c0[1];
  *left = *right = c0[0];
  for (const int32_t* p : c) {
    *top = std::min(*top, p[1]);
    *bottom = std::max(*bottom, p[1]);
    *left = std::min(*left, p[0]);
    *right = std::max(*right, p[0]);
  }
  return 0;
}

int ECFace_ClampPoint(int32_t* point, int32_t width, int32_t height) {
  if (!point || width <= 0 || height <= 0) return EC_FACE_INFO_BAD_ARG;
  // The largest valid coordinate is the last pixel, so a point at x = 640 in an image 640 wide
  // moves to 639.
  point[0] = std::clamp(point[0], 0, width - 1);
  point[1] = std::clamp(point[1], 0, height - 1);
  return 0;
}

// Averages the skin-like pixels of a 16 x 16 grid laid over the middle of the face. The color
// output receives Y, R, G, B, and is written only when enough samples match.
int ECFace_SkinColor(ECZone* zone, int32_t width, int32_t height, const uint8_t* image, const int32_t* box,
                     int32_t face_width, int32_t face_height, int32_t* color) {
  if (!image || !box || !color || width <= 0 || height <= 0) return EC_FACE_INFO_BAD_ARG;
  int32_t top = box[0], bottom = box[1], right = box[2], left = box[3];
  // Half of four fifths of the face's own side lengths: a width of 100 gives 40, so 80 pixels
  // around the centre are sampled. This keeps hair and background at the rim mostly out.
  const int32_t half_v = (face_height / 2 * 4) / 5, half_h = (face_width / 2 * 4) / 5;
  const int32_t cy = bottom - (bottom - top) / 2, cx = right - (right - left) / 2;
  // A side too short for sixteen distinct positions keeps the whole bounding box: height 20 gives
  // 16 and is narrowed, 19 gives 14 and is not.
  if (2 * half_v >= 16) {
    top = cy - half_v;
    bottom = cy + half_v;
  }
  if (2 * half_h >= 16) {
    left = cx - half_h;
    right = cx + half_h;
  }
  int32_t h0 = 0, s0 = 0, b0 = 0;
  // The reference colour goes through the same conversion as the samples, so their hue and
  // saturation are directly comparable.
  if (ECColor_ConvertOne(201, 151, 128, &h0, &s0, &b0) != 0) return EC_FACE_INFO_FAILED;
  // Samples kept: Y, R, G, B of each of the 16 x 16.
  auto* samples = static_cast<int32_t*>(ECMem_ZoneAlloc(zone, 256 * 4 * sizeof(int32_t), 0));
  if (!samples) return EC_FACE_INFO_NO_MEMORY;
  // Positions carry 8 fraction bits, so small boxes are still covered evenly. A box 80 wide has a
  // step of 1280, or 5 pixels, and the first sample lies half a step in, at left + 2.
  const int64_t step_x = (static_cast<int64_t>(right - left) << 8) / 16;
  const int64_t step_y = (static_cast<int64_t>(bottom - top) << 8) / 16;
  int32_t skin = 0;
  for (int j = 0; j < 16; ++j) {
    const int64_t y = ((static_cast<int64_t>(top) << 8) + step_y / 2 + step_y * j) >> 8;
    for (int i = 0; i < 16; ++i) {
      const int64_t x = ((static_cast<int64_t>(left) << 8) + step_x / 2 + step_x * i) >> 8;
      // The box is not checked against the image, so each sample is clamped before it is turned
      // into an address.
      const int32_t px = static_cast<int32_t>(std::clamp<int64_t>(x, 0, width - 1));
      const int32_t py = static_cast<int32_t>(std::clamp<int64_t>(y, 0, height - 1));
      const uint8_t* p = image + (static_cast<size_t>(py) * width + px) * 3;
      // Bytes are read in blue, green, red order; ECFace_Run swaps an RGB image beforehand to meet
      // this.
      const int32_t b = p[0], g = p[1], r = p[2];
      const int32_t luma = (76 * g + 38 * r + 14 * b) >> 7;
      // Pure black and pure white say nothing about skin colour, and the next test drops greys and
      // very dark pixels, whose hue is missing or unreliable.
      if (luma == 0 || luma == 255) continue;
      int32_t hue = 0, sat = 0, bri = 0;
      if (!HasHue(r, g, b) || ECColor_ConvertOne(r, g, b, &hue, &sat, &bri) != 0 || hue < 0 || bri <= 9) continue;
      // Wraps the difference into 0..359, because the remainder of a negative number is negative
      // in C++: hue 10 against 30 gives 340, not -20.
      const int32_t d = ((hue - h0) % 360 + 360) % 360;
      const double rad = d * kPi / 180.0;
      const int64_t ex = static_cast<int64_t>(sat * std::cos(rad)) - s0;
      const int64_t ey = static_cast<int64_t>(sat * std::sin(rad));
      // Keeps points inside an ellipse around the reference, reaching 2 * s0 along saturation and
      // s0 across hue. If s0 were 40, a pixel of the same hue would pass up to a saturation just
      // below 120.
      if (4 * ey * ey + ex * ex >= 4 * static_cast<int64_t>(s0) * s0) continue;
      int32_t* k = samples + skin * 4;
      k[0] = luma;
      k[1] = r;
      k[2] = g;
      k[3] = b;
      ++skin;
    }
  }
  int rc = EC_FACE_INFO_BAD_ARG;
  // At least 51 of the 256 samples must match, so a few stray pixels cannot set the colour; this
  // also rules out a division by zero.
  if (skin > 50) {
    int64_t sum[4] = {0, 0, 0, 0};
    for (int32_t n = 0; n < skin; ++n)
      for (int c = 0; c < 4; ++c) sum[c] += samples[n * 4 + c];
    for (int c = 0; c < 4; ++c) color[c] = static_cast<int32_t>(sum[c] / skin);
    rc = 0;
  }
  ECMem_Free(samples);
  return rc;
}

// Runs the detector on a BGR image and fills two lists: raw holds the faces whose points could be
// read, and faces the part of them with a usable skin colour. On failure the holder is left empty;
// with detection switched off the call succeeds with empty lists.
int ECFace_Find(ECZone* zone, int32_t width, int32_t height, const uint8_t* image, const ECSmpColorSpace* space,
                const ECFaceSettings* settings, ECFaceInfoHolder* holder) {
  if (!settings || !holder) return EC_FACE_INFO_BAD_ARG;
  *holder = ECFaceInfoHolder{};
  if (settings->use == 0) return 0;
  if (!image || !space) return EC_FACE_INFO_BAD_ARG;
  ECFaceHandle h{};
  if (ECFace_CreateRoot(&h) != 0 || ECFace_CreateDetector(&h) != 0) {
    // The handle may be partly built at this point, so it is released on the failing paths as
    // well.
    ECFace_Release(&h);
    return EC_FACE_INFO_NO_MEMORY;
  }
  if (ECFace_CreateResults(&h) != 0) {
    ECFace_Release(&h);
    return EC_FACE_INFO_NO_MEMORY;
  }
  int rc = Configure(&h, settings);
  if (rc == 0 && (width <= 0 || height <= 0)) rc = EC_FACE_INFO_BAD_ARG;
  if (rc == 0) {
    const int run = ECFace_RunDetector(h.detector, image, width, height, h.results);
    // A result of 1 is accepted like 0, and whatever faces were stored are used.
    if (run != 0 && run != 1) rc = DetectorCode(run);
  }
  const int32_t found = rc == 0 ? h.results->count : 0;
  if (found > 0) {
    // Both lists have room for all results. Each result adds at most one record to each, so the
    // counters cannot pass the end.
    holder->faces = static_cast<ECFaceRecord*>(ECMem_ZoneAlloc(zone, found * sizeof(ECFaceRecord), 0));
    holder->raw = static_cast<ECFaceRecord*>(ECMem_ZoneAlloc(zone, found * sizeof(ECFaceRecord), 0));
    if (!holder->faces || !holder->raw) rc = EC_FACE_INFO_NO_MEMORY;
  }
  ECColorConverter* lab = nullptr;
  if (rc == 0 && found > 0) {
    const ECMatrixDesc desc{space->rows, space->cols, space->matrix};
    lab = ECColor_CreateForward(&desc, space->gamma);
  }
  for (int32_t i = 0; rc == 0 && i < found; ++i) {
    int32_t c[4][2], confidence = 0, organs[24];
    // Faces skipped here appear in neither list, whereas a continue after the raw record is taken
    // drops the face from the main list alone.
    if (ECFace_GetFacePoints(&h, i, c[0], c[1], c[2], c[3], &confidence) != 0) continue;
    if (ECFace_GetPartPoints(&h, i, organs) != 0) continue;
    for (auto& p : c) ECFace_ClampPoint(p, width, height);
    // Only corners, confidence and organs are filled in a raw record, and ECFace_WriteLists writes
    // no other fields of it.
    ECFaceRecord& raw = holder->raw[holder->raw_count++];
    std::memcpy(raw.corners, c, sizeof raw.corners);
    raw.confidence = confidence;
    std::memcpy(raw.organs, organs, sizeof organs);
    // Corner 0 shares one edge with corner 1 and another with corner 2. Measuring along the edges
    // gives the true size of a tilted face, which its bounding box would overstate.
    const int32_t w = Distance(c[0], c[1]), fh = Distance(c[0], c[2]);
    int32_t box[4];
    if (ECFace_BoundingBox(c[0], c[1], c[2], c[3], &box[0], &box[1], &box[2], &box[3]) != 0) continue;
    int32_t yrgb[4];
    if (ECFace_SkinColor(zone, width, height, image, box, w, fh, yrgb) != 0) continue;
    int32_t hue = -1, sat = 0, bri = 0;
    // Tested again because coloured samples can still average out to grey, which has no hue.
    if (!HasHue(yrgb[1], yrgb[2], yrgb[3]) || ECColor_ConvertOne(yrgb[1], yrgb[2], yrgb[3], &hue, &sat, &bri) != 0 ||
        hue < 0)
      continue;
    ECFaceRecord& f = holder->faces[holder->count++];
    f.width = f.calc_width = w;
    f.height = f.calc_height = fh;
    f.size = f.calc_size = w * fh;
    f.confidence = confidence;
    f.direction = 0;
    std::memcpy(f.corners, c, sizeof f.corners);
    std::memcpy(f.calc_position, c, sizeof f.calc_position);
    // The stored colour is the converted triple, not the Y, R, G, B that was measured, so the
    // fourth slot has no value of its own and is set to 0.
    ECColor_ConvertTriple8(lab, yrgb[1], yrgb[2], yrgb[3], &f.color[0], &f.color[1], &f.color[2]);
    f.color[3] = 0;
  }
  if (lab) ECColor_Destroy(lab);
  ECFace_Release(&h);
  // Also covers the case where just one of the two lists could be allocated.
  if (rc != 0) ECFace_FreeHolder(holder);
  return rc;
}

// Resetting the holder clears pointers and counts together, so it can be freed again or reused.
void ECFace_FreeHolder(ECFaceInfoHolder* holder) {
  if (!holder) return;
  if (holder->faces) ECMem_Free(holder->faces);
  if (holder->raw) ECMem_Free(holder->raw);
  *holder = ECFaceInfoHolder{};
}

// The image is changed in place while the detector runs, so nothing else may read it during the
// call.
int ECFace_Run(ECZone* zone, ECFaceInfoHolder* holder, int32_t width, int32_t height, int32_t order, uint8_t* image,
               const ECSmpColorSpace* space, const ECFaceSettings* settings) {
  if (!holder || (order != EC_FACE_ORDER_RGB && order != EC_FACE_ORDER_BGR)) return EC_FACE_INFO_BAD_ARG;
  // Unusable images are not touched here; they go on to ECFace_Find, which reports the error
  // unless detection is off.
  const bool swap = order == EC_FACE_ORDER_RGB && image && width > 0 && height > 0;
  if (swap) SwapRedBlue(image, width, height);
  const int rc = ECFace_Find(zone, width, height, image, space, settings, holder);
  // Swapped back before the result is checked, so the caller's image is restored after a failure
  // too. A return placed between the two swaps would break this.
  if (swap) SwapRedBlue(image, width, height);
  if (rc != 0) return rc;
  SortByConfidence(holder->faces, holder->count);
  SortByConfidence(holder->raw, holder->raw_count);
  return 0;
}

// Stops at the first value that cannot be stored; what was written before it stays in the tree,
// including a count that may exceed the complete records.
int ECFace_WriteLists(ECParamNode* root, const ECFaceInfoHolder* holder) {
  if (!root || !holder) return EC_SMP_NO_MEMORY;
  char key[96];
  if (!PutInt(root, ".Sampling.FaceInfo.Num", holder->count)) return EC_SMP_NO_MEMORY;
  for (int32_t i = 0; i < holder->count; ++i) {
    const ECFaceRecord& f = holder->faces[i];
    // Every call overwrites the same buffer, so a returned key is valid until the next one. The ||
    // chain below finishes each store before it builds the following key.
    const auto at = [&](const char* leaf) {
      std::snprintf(key, sizeof key, "%s.%d%s", kFaceInfo, i, leaf);
      return key;
    };
    if (!PutInts(root, at(".OldPosition"), f.corners, 8) || !PutInts(root, at(".Color"), f.color, 4) ||
        !PutInt(root, at(".Confidence"), f.confidence) || !PutInt(root, at(".Width"), f.width) ||
        !PutInt(root, at(".Height"), f.height) || !PutInt(root, at(".Size"), f.size) ||
        !PutInt(root, at(".Direction"), f.direction) || !PutInts(root, at(".CalcPosition"), f.calc_position, 8) ||
        !PutInt(root, at(".CalcWidth"), f.calc_width) || !PutInt(root, at(".CalcHeight"), f.calc_height) ||
        !PutInt(root, at(".CalcSize"), f.calc_size))
      return EC_SMP_NO_MEMORY;
  }
  if (!PutInt(root, ".Sampling.FaceInfo.Raw.Num", holder->raw_count)) return EC_SMP_NO_MEMORY;
  for (int32_t i = 0; i < holder->raw_count; ++i) {
    const ECFaceRecord& f = holder->raw[i];
    const auto at = [&](const char* leaf) {
      std::snprintf(key, sizeof key, "%s.Raw.%d%s", kFaceInfo, i, leaf);
      return key;
    };
    if (!PutInts(root, at(".OldPosition"), f.corners, 8) || !PutInt(root, at(".Confidence"), f.confidence) ||
        !PutInts(root, at(".OrgOrganPosition"), f.organs, 24))
      return EC_SMP_NO_MEMORY;
  }
  return 0;
}

// Returns nothing: on any failure the tree's face lists are simply not written, and the caller has
// to look there for a result.
void ECFace_Detect(ECParamNode* root, int32_t width, int32_t height, int32_t order, uint8_t* image) {
  if (!root) return;
  ECFaceSettings settings{};
  if (ECFace_ReadSettings(root, &settings) != 0) return;
  ECSmpColorSpace space{};
  if (ECSmp_ReadColorSpace(root, &space) != 0) {
    // The space was cleared before its matrix was allocated, so it can be released after a failure
    // as well.
    ECSmp_FreeColorSpace(&space);
    return;
  }
  ECFaceInfoHolder holder{};
  const int rc = ECFace_Run(ECParam_Zone(root), &holder, width, height, order, image, &space, &settings);
  // Results are stored only where the tree already has the face branch.
  if (rc == 0 && ECParam_Find(root, ".Sampling") && ECParam_Find(root, kFaceInfo)) ECFace_WriteLists(root, &holder);
  ECFace_FreeHolder(&holder);
  ECSmp_FreeColorSpace(&space);
}

// Keys are relative to the list node, so the same code can serve any list whose entries are
// numbered from 0.
int ECFace_WritePositions(const ECSmpContext* context, int32_t count, ECParamNode* list) {
  if (!context || !list || !context->reducer) return EC_SMP_NO_MEMORY;
  char key[64];
  for (int32_t i = 0; i < count; ++i) {
    std::snprintf(key, sizeof key, ".%d.OldPosition", i);
    int32_t old[8];
    // An entry without all four corners is skipped and gets no new positions, and the loop goes on
    // with the next one.
    if (CopyInts(list, key, old, 8) != 8) continue;
    int32_t mapped[8];
    for (int k = 0; k < 4; ++k) {
      const ECSmpPoint s{old[2 * k], old[2 * k + 1]};
      ECSmpPoint o{0, 0};
      // Converts one corner at a time through the reducer, from sampling coordinates to those of
      // the image.
      ECSmp_MapPoint(context->reducer, &s, &o);
      mapped[2 * k] = o.x;
      mapped[2 * k + 1] = o.y;
    }
    std::snprintf(key, sizeof key, ".%d.Position", i);
    if (!PutInts(list, key, old, 8)) return EC_SMP_NO_MEMORY;
    std::snprintf(key, sizeof key, ".%d.OrgOldPosition", i);
    if (!PutInts(list, key, mapped, 8)) return EC_SMP_NO_MEMORY;
    // The position is the old position: its image form is the same.
    std::snprintf(key, sizeof key, ".%d.OrgPosition", i);
    // PutInts copies the values, so the two mapped entries own separate blocks and can be released
    // independently.
    if (!PutInts(list, key, mapped, 8)) return EC_SMP_NO_MEMORY;
  }
  return 0;
}

}  // extern "C"
