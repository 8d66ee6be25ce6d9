// The window test: variance gate, then the stages, all requested views of a
// window in one pass over the features.
#include "spoolrenderer/imagecorrection/face/ec_face.h"

namespace {

// Tests one square window of an integral image against a staged cascade, narrowing a mask of four
// views as it goes. ECFace_EvalWindow gates on variance, then feeds each stage through RunStage,
// which scales stages on demand and picks the StageViews instance for the surviving views. Two
// cursors, one into the thresholds and one into the leaves, move forward inside each stage, so
// stages have to run in order without gaps. Besides the return value, answers are left in the
// scan: row_mask, score and dark_count.
inline int32_t Sum(uint32_t* const* rows, int32_t x, int32_t y, int32_t c0, int32_t c1, int32_t r0, int32_t r1) {
  const uint32_t* top = rows[y + r0] + x;
  const uint32_t* bottom = rows[y + r1] + x;
  // Unsigned subtraction wraps modulo 2^32, so the difference stays right even where the integral
  // entries themselves have wrapped.
  return static_cast<int32_t>(bottom[c1] - top[c1] - bottom[c0] + top[c0]);
}

template <int M>
int32_t StageViews(ECFaceScan* scan, const ECFaceStageRec* stage, int32_t sigma, const int32_t** thresholds,
                   const int32_t** leaves) {
  uint32_t* const* rows = scan->rows;
  const int32_t x = scan->x;
  const int32_t y = scan->y;
  int64_t votes[4] = {0, 0, 0, 0};
  const int32_t* thr = *thresholds;
  const int32_t* leaf = *leaves;
  for (int32_t f = 0; f < stage->feature_count; ++f) {
    const ECFaceFeatureRec& fr = stage->features[f];
    // Scaling by sigma makes the comparison independent of the window's contrast.
    const int64_t limit = static_cast<int64_t>(thr[f]) * sigma;
    int64_t v1 = 0, v2 = 0, v4 = 0, v8 = 0;
    for (int32_t r = 0; r < fr.rect_count; ++r) {
      const ECFaceRectRec& q = fr.rects[r];
      if constexpr ((M & 1) != 0) v1 += static_cast<int64_t>(q.weight) * Sum(rows, x, y, q.x0, q.x1, q.y0, q.y1);
      // Sum takes columns before rows, so bit 2 swaps the axes: my0..my1 become columns and x0..x1
      // rows. One feature record thus serves all four views.
      if constexpr ((M & 2) != 0) v2 += static_cast<int64_t>(q.weight) * Sum(rows, x, y, q.my0, q.my1, q.x0, q.x1);
      if constexpr ((M & 4) != 0) v4 += static_cast<int64_t>(q.weight) * Sum(rows, x, y, q.y0, q.y1, q.mx0, q.mx1);
      if constexpr ((M & 8) != 0) v8 += static_cast<int64_t>(q.weight) * Sum(rows, x, y, q.mx0, q.mx1, q.my0, q.my1);
    }
    const int32_t below = leaf[2 * f];
    const int32_t above = leaf[2 * f + 1];
    if constexpr ((M & 1) != 0) votes[0] += v1 < limit ? below : above;
    if constexpr ((M & 2) != 0) votes[1] += v2 < limit ? below : above;
    if constexpr ((M & 4) != 0) votes[2] += v4 < limit ? below : above;
    if constexpr ((M & 8) != 0) votes[3] += v8 < limit ? below : above;
  }
  *thresholds = thr + stage->feature_count;
  *leaves = leaf + 2 * stage->feature_count;
  int32_t mask = 0;
  for (int b = 0; b < 4; ++b) {
    if ((M & (1 << b)) != 0 && votes[b] >= stage->threshold) mask |= 1 << b;
  }
  return mask;
}

int32_t ISqrt64(int64_t v) {
  if (v <= 0) return 0;
  return static_cast<int32_t>(ECFace_RootOf(static_cast<uint64_t>(v)));
}

// Runs one stage at the current size, scaling it first when needed.
int32_t RunStage(ECFaceScan* scan, int32_t s, int32_t mask, int32_t sigma, const int32_t** thr, const int32_t** leaves) {
  ECFaceCascade* c = scan->cascade;
  // Stages are scaled in order up to s, so windows rejected early do not pay for later stages. A
  // scaling failure answers 0, which the caller reads as no view left.
  while (c->scaled_next <= s) {
    if (ECFace_ScaleStage(c, scan->config) != 0) return 0;
  }
  return ECFace_StageHandlers[mask & 15](scan, &c->stages[s], sigma, thr, leaves);
}

}  // namespace

extern "C" {

#define EC_FACE_VIEWS(n) \
  int32_t ECFace_StageViews##n(ECFaceScan* s, const ECFaceStageRec* st, int32_t sg, const int32_t** t, \
                               const int32_t** l) { return StageViews<n>(s, st, sg, t, l); }
EC_FACE_VIEWS(1)
EC_FACE_VIEWS(2)
EC_FACE_VIEWS(3)
EC_FACE_VIEWS(4)
EC_FACE_VIEWS(5)
EC_FACE_VIEWS(6)
EC_FACE_VIEWS(7)
EC_FACE_VIEWS(8)
EC_FACE_VIEWS(9)
EC_FACE_VIEWS(10)
EC_FACE_VIEWS(11)
EC_FACE_VIEWS(12)
EC_FACE_VIEWS(13)
EC_FACE_VIEWS(14)
EC_FACE_VIEWS(15)
#undef EC_FACE_VIEWS

const ECFaceStageFn ECFace_StageHandlers[16] = {
    nullptr,              ECFace_StageViews1,  ECFace_StageViews2,  ECFace_StageViews3,
    ECFace_StageViews4,   ECFace_StageViews5,  ECFace_StageViews6,  ECFace_StageViews7,
    ECFace_StageViews8,   ECFace_StageViews9,  ECFace_StageViews10, ECFace_StageViews11,
    ECFace_StageViews12,  ECFace_StageViews13, ECFace_StageViews14, ECFace_StageViews15};

int ECFace_EvalWindow(ECFaceScan* scan, int32_t view_mask) {
  if (!scan || !scan->cascade || !scan->config || !scan->rows || !scan->sq_rows) return -1;
  view_mask &= 15;
  if (view_mask == 0) return -1;
  ECFaceCascade* c = scan->cascade;
  const int32_t k = c->window_w;
  const int32_t x = scan->x;
  const int32_t y = scan->y;

  const int64_t s = static_cast<uint32_t>(scan->rows[y + k][x + k] - scan->rows[y][x + k] - scan->rows[y + k][x] +
                                          scan->rows[y][x]);
  const int64_t q = static_cast<uint32_t>(scan->sq_rows[y + k][x + k] - scan->sq_rows[y][x + k] -
                                          scan->sq_rows[y + k][x] + scan->sq_rows[y][x]);
  // With inv_area as 2^28 over the area, m is the mean with 14 fractional bits, so m * m and q *
  // inv_area share 28 bits: a mean of 100 gives about 1638400.
  const int64_t m = (s * c->inv_area) >> 14;
  int32_t limit;
  if (s > scan->bright_limit) {
    limit = scan->config->var_bright;
  } else {
    ++scan->dark_count;
    limit = scan->config->var_dark;
  }
  const int64_t v = (q * c->inv_area - m * m) >> 28;
  if (v <= limit) return -1;
  const int32_t sigma = ISqrt64(v);

  const int32_t start = c->start_stage;
  const int32_t end = c->stage_count;
  // Only a pass that starts past stage 0 has optional stages; otherwise every stage is mandatory.
  int32_t optional = start != 0 ? scan->optional_stages : 0;
  if (optional < 0) optional = 0;
  if (optional > end - start) optional = end - start;
  const int32_t mandatory_end = end - optional;

  // No offset for start is added, so both pointers must already stand at the start stage's
  // entries.
  const int32_t* thr = c->thresholds;
  const int32_t* leaves = c->leaves;
  int32_t mask = view_mask;
  for (int32_t st = start; st < mandatory_end; ++st) {
    mask = RunStage(scan, st, mask, sigma, &thr, &leaves);
    if (mask == 0) return -1;
  }
  if (scan->row_mask) scan->row_mask[x] = static_cast<uint8_t>(mask);

  int32_t passed = 0;
  int32_t last = mask;
  for (int32_t st = mandatory_end; st < end; ++st) {
    const int32_t next = RunStage(scan, st, last, sigma, &thr, &leaves);
    if (next == 0) break;
    last = next;
    ++passed;
  }
  if (start != 0) {
    // Four optional stages with two passed score 300; passing all of them, or having none, scores
    // 500.
    scan->score = 500 - 100 * (optional - passed);
    if (passed > 0 && scan->row_mask) scan->row_mask[x] = static_cast<uint8_t>(last);
  }
  return 0;
}

}  // extern "C"
