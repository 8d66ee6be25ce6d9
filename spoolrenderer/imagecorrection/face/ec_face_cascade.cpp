// Runtime cascade: one block per detection, built from the constant tables,
// and the per-size scaling of its rectangles.
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_pool.h"
#include "spoolrenderer/imagecorrection/face/ec_face.h"

namespace {

// Rounds up to a multiple of 16 by adding 15 and clearing the low four bits: 17 gives 32, while 0
// and 32 stay as they are.
size_t Align(size_t n) { return (n + 15) & ~static_cast<size_t>(15); }

// Sized for the largest counts among the configurations, not for the selected one, so the same
// block can be rebuilt from face to eye tables without a new allocation. The terms must match the
// offsets in Layout, or the last array runs past the block.
size_t BlockSize() {
  return Align(sizeof(ECFaceCascade)) + Align(sizeof(ECFaceStageRec) * static_cast<size_t>(ECFace_MaxStages())) +
         Align(sizeof(ECFaceFeatureRec) * static_cast<size_t>(ECFace_MaxFeatures())) +
         Align(sizeof(ECFaceRectRec) * static_cast<size_t>(ECFace_MaxRefs()));
}

// The three arrays lie behind the header in the same block. The pointers own nothing, and freeing
// the header frees them all.
void Layout(ECFaceCascade* c) {
  auto* base = reinterpret_cast<unsigned char*>(c);
  size_t at = Align(sizeof(ECFaceCascade));
  c->stages = reinterpret_cast<ECFaceStageRec*>(base + at);
  at += Align(sizeof(ECFaceStageRec) * static_cast<size_t>(ECFace_MaxStages()));
  c->features = reinterpret_cast<ECFaceFeatureRec*>(base + at);
  at += Align(sizeof(ECFaceFeatureRec) * static_cast<size_t>(ECFace_MaxFeatures()));
  c->rects = reinterpret_cast<ECFaceRectRec*>(base + at);
}

// Replaces the loaded configuration; rebuilds only on a change.
int Select(ECFaceDetector* context, const ECFaceConfig* config) {
  if (!context || !config) return EC_FACE_BAD_ARG;
  if (!context->cascade) {
    void* block = ECPool_Alloc(context->pool, context->pool_size, static_cast<uint32_t>(BlockSize()));
    if (!block) return EC_FACE_NO_MEMORY;
    std::memset(block, 0, BlockSize());
    context->cascade = static_cast<ECFaceCascade*>(block);
    // A fresh block holds no tables, so the early return below must not match on a kind left over
    // from before.
    context->loaded = EC_FACE_NONE;
  }
  if (context->loaded == config->kind && context->config == config) return 0;
  Layout(context->cascade);
  if (ECFace_BuildCascade(context->cascade, config) != 0) {
    // A failed build may leave some stages filled in. Clearing both fields makes the next call
    // build again, while the block itself stays allocated for it.
    context->loaded = EC_FACE_NONE;
    context->config = nullptr;
    return EC_FACE_BAD_ARG;
  }
  context->config = config;
  context->loaded = config->kind;
  return 0;
}

}  // namespace

extern "C" {

// Reciprocal in 1/32768 units, rounded to nearest: 3 gives (32768 + 1) / 3 = 10923. Zero and
// negative input give 0 instead of a division by zero.
int32_t ECFace_Recip(int32_t m) { return m <= 0 ? 0 : (32768 + m / 2) / m; }

int ECFace_LoadCascade(ECFaceDetector* context) { return Select(context, &ECFaceUprightConfig); }

int ECFace_SelectEyeCascade(ECFaceDetector* context) { return Select(context, &ECFaceEyeConfig); }

int ECFace_SelectTiltedCascade(ECFaceDetector* context) {
  // No tilted cascade is carried.
  if (!ECFaceTiltedConfig) return EC_FACE_BAD_ARG;
  return Select(context, ECFaceTiltedConfig);
}

// Clears the pointer after the release, so a second call does nothing and the next selection
// allocates and builds from the start.
void ECFace_FreeCascade(ECFaceDetector* context) {
  if (!context || !context->cascade) return;
  ECPool_Free(context->pool, context->pool_size, context->cascade);
  context->cascade = nullptr;
  context->config = nullptr;
  context->loaded = EC_FACE_NONE;
}

// Walks the code words once, in feature order. The first word of each feature tells how many words
// it owns, so a feature's position depends on all features before it. Layout must have set the
// array pointers first.
int ECFace_BuildCascade(ECFaceCascade* cascade, const ECFaceConfig* config) {
  if (!cascade || !config || !config->trained) return EC_FACE_BAD_ARG;
  const ECFaceTrained* t = config->trained;
  // The coords table needs one entry more than the base side, since SetScale fills 0 up to and
  // including side.
  if (t->stage_count > ECFace_MaxStages() || t->feature_count > ECFace_MaxFeatures() ||
      t->ref_count > ECFace_MaxRefs() || t->side + 1 > static_cast<int32_t>(sizeof cascade->coords))
    return EC_FACE_BAD_ARG;
  int32_t word = 0;
  int32_t feature = 0;
  for (int32_t s = 0; s < t->stage_count; ++s) {
    ECFaceStageRec& st = cascade->stages[s];
    st.feature_count = t->stage_sizes[s];
    st.threshold = t->stage_thresholds[s];
    st.features = cascade->features + feature;
    st.first_feature = feature;
    for (int32_t f = 0; f < st.feature_count; ++f, ++feature) {
      if (feature >= t->feature_count || word >= t->ref_count) return EC_FACE_BAD_ARG;
      // The top three bits of a feature's first word hold its rectangle count: 0x4005 means two
      // rectangles, the first of them number 5. At least two are needed, because ScaleStage weighs
      // the first against the others.
      const int32_t n = t->codes[word] >> 13;
      if (n < 2 || n > 3 || word + n > t->ref_count) return EC_FACE_BAD_ARG;
      cascade->features[feature].rect_count = n;
      // Rectangle records use the same index as the code words. ScaleStage relies on this to get
      // back from a record to its word.
      cascade->features[feature].rects = cascade->rects + word;
      word += n;
    }
  }
  cascade->stage_count = t->stage_count;
  cascade->start_stage = 0;
  cascade->thresholds = t->feature_thresholds;
  cascade->leaves = t->leaves;
  cascade->scaled_next = 0;
  return 0;
}

// Moves the threshold and leaf pointers to the first feature of the start stage. Leaves come in
// pairs, so a first feature of 10 moves thresholds by 10 and leaves by 20.
void ECFace_SetStages(ECFaceCascade* cascade, const ECFaceConfig* config, int32_t start, int32_t count) {
  if (!cascade || !config) return;
  const int32_t total = config->trained->stage_count;
  if (start < 0) start = 0;
  if (start > total) start = total;
  if (count > total) count = total;
  cascade->start_stage = start;
  cascade->stage_count = count;
  // With start equal to total there is no stage record to read, so the offset is the end of the
  // tables.
  const int32_t first = start < total ? cascade->stages[start].first_feature : config->trained->feature_count;
  cascade->thresholds = config->trained->feature_thresholds + first;
  cascade->leaves = config->trained->leaves + 2 * first;
}

int ECFace_SetScale(ECFaceDetector* context, int32_t scale_entry, int32_t verification, int32_t tilt) {
  if (!context || !context->cascade || !context->config || scale_entry <= 0) return EC_FACE_BAD_ARG;
  ECFaceCascade* c = context->cascade;
  const int32_t side = context->config->trained->side;
  // Entries grow with i, so checking the last one in 64 bits ensures that each fits its byte. A
  // 20-pixel base at entry 6555 gives (512 + 131100) >> 10 = 128.
  if ((512 + static_cast<int64_t>(side) * scale_entry) >> 10 > 255) return EC_FACE_BAD_ARG;
  for (int32_t i = 0; i <= side; ++i) c->coords[i] = static_cast<uint8_t>((512 + i * scale_entry) >> 10);
  const int32_t k = c->coords[side];
  if (k < 1) return EC_FACE_BAD_ARG;
  c->window_w = c->window_h = k;
  c->mirror = verification ? (tilt == 0 || tilt == 1) : (tilt == 2);
  // Reciprocal of the window area in 2^-28 units: a side of 20 gives 671088. The check on k above
  // keeps the divisor from being zero.
  c->inv_area = (1 << 28) / (k * k);
  // Offsets of the window's four corners within an integral table, so integral_w must be set
  // before this call.
  const int32_t row = context->integral_w;
  c->sq_offsets[0] = 0;
  c->sq_offsets[1] = k;
  c->sq_offsets[2] = k * row;
  c->sq_offsets[3] = k + k * row;
  // Rectangles scaled earlier belong to the old size, so each stage has to pass through ScaleStage
  // again.
  c->scaled_next = 0;
  return 0;
}

// Scales just the stage at scaled_next and then advances it, so stages become usable strictly in
// order. A call after the last stage returns an error.
int ECFace_ScaleStage(ECFaceCascade* cascade, const ECFaceConfig* config) {
  if (!cascade || !config) return EC_FACE_BAD_ARG;
  const ECFaceTrained* t = config->trained;
  const int32_t s = cascade->scaled_next;
  if (s < 0 || s >= t->stage_count) return EC_FACE_BAD_ARG;
  const int32_t d = t->side;
  const uint8_t* c = cascade->coords;
  const ECFaceStageRec& st = cascade->stages[s];
  for (int32_t f = 0; f < st.feature_count; ++f) {
    const ECFaceFeatureRec& fr = st.features[f];
    const int32_t first_word = static_cast<int32_t>(fr.rects - cascade->rects);
    int64_t weighted = 0;  // sum of class weight x w x h over the other rectangles
    int32_t base_n = 0;
    for (int32_t r = 0; r < fr.rect_count; ++r) {
      const uint16_t code = t->codes[first_word + r];
      const uint8_t* rect = t->rects + 4 * (code & 0x1FFF);
      int32_t x = rect[0];
      const int32_t y = rect[1], w = rect[2], h = rect[3];
      // Reflects the rectangle within the base window: side 20, x 3 and width 5 give x 12. The mx
      // fields below are derived from this x and so hold the opposite reflection.
      if (cascade->mirror) x = d - w - x;
      ECFaceRectRec& out = fr.rects[r];
      out.x0 = c[x];
      out.y0 = c[y];
      // Adds the scaled width instead of scaling the right edge, so the pixel width is c[w] at any
      // position, as the reciprocal below assumes. At entry 1536, x 1 and width 1 give edges 2 and
      // 4, though c[2] is 3.
      out.x1 = static_cast<uint8_t>(out.x0 + c[w]);
      out.y1 = static_cast<uint8_t>(out.y0 + c[h]);
      out.my0 = c[d - h - y];
      out.my1 = static_cast<uint8_t>(out.my0 + c[h]);
      out.mx0 = c[d - w - x];
      out.mx1 = static_cast<uint8_t>(out.mx0 + c[w]);
      // Reciprocal of the scaled area in 1/32768 units: 4 by 4 pixels give (8192 * 8192 + 0x4000)
      // >> 15 = 2048.
      const int64_t n = (static_cast<int64_t>(ECFace_Recip(c[w])) * ECFace_Recip(c[h]) + 0x4000) >> 15;
      if (r == 0) {
        base_n = static_cast<int32_t>(n);
      } else {
        // These bits are a class only from the second word on; in the first they are the count.
        // Class 7 lies outside the seven weights and counts as 0.
        const int32_t cls = (code >> 13) & 7;
        const int64_t cw = cls < 7 ? config->class_weights[cls] : 0;
        out.weight = static_cast<int32_t>((cw * w * h * n + 0x4000) >> 15);
        weighted += cw * w * h;
      }
    }
    // The first rectangle gets the negative sum of the others, divided by its own area. On an
    // evenly lit patch the feature therefore comes out near zero, whatever the brightness.
    fr.rects[0].weight = static_cast<int32_t>(-((base_n * weighted + 0x4000) >> 15));
  }
  cascade->scaled_next = s + 1;
  return 0;
}

}  // extern "C"
