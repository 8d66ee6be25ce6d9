// Hits after a scan: verification of weak hits, merging, the size-outlier
// rule and pruning.
#include "spoolrenderer/imagecorrection/face/ec_face.h"
#include "spoolrenderer/imagecorrection/face/ec_face_search.h"

namespace {

// Weeds and refines the raw hits of a scan in place, in the detector's hits array. Verification
// probes again around weak hits, so it needs the integral image of their region still loaded and
// positions still in 64ths of a pixel. Merging, the size rule and pruning then compare boxes with
// each other and let votes decide. A dropped hit keeps its slot with votes 0, so loops skip such
// entries and hit_count does not shrink here.
int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Abs(int32_t a) { return a < 0 ? -a : a; }

// Vote-weighted mean of a and b, where r is the 15-bit reciprocal of va + vb; adding 0x4000 rounds
// to nearest.
int32_t Mean(int64_t r, int64_t a, int64_t va, int64_t b, int64_t vb) {
  return static_cast<int32_t>((r * (a * va + b * vb) + 0x4000) >> 15);
}

int32_t CountLeft(const ECFaceDetector* c) {
  int32_t n = 0;
  for (int32_t i = 0; i < c->hit_count; ++i) n += c->hits[i].votes > 0;
  return n;
}

}  // namespace

extern "C" {

// Re-tests each hit of 1 to 4 votes at three sizes (about 0.855, 1 and 1.15 times its own) and up
// to 49 offsets per size, with all trained stages. Each passing window counts as another vote.
int ECFace_Verify(ECFaceDetector* c, int32_t tilt, ECFaceScan* s) {
  static const int64_t kFactors[3] = {896742, 1048576, 1205862};
  const ECFaceConfig* cfg = s->config;
  ECFaceCascade* cascade = c->cascade;
  // Optional stages are off during verification; the caller's setting is put back at the end
  // because s is reused by later passes.
  const int32_t saved_optional = s->optional_stages;
  s->optional_stages = 0;
  for (int32_t i = 0; i < c->hit_count; ++i) {
    ECFaceHit& h = c->hits[i];
    if (h.votes < 1 || h.votes > 4) continue;
    ECFace_SetStages(cascade, cfg, 0, cfg->trained->stage_count);
    s->dark_count = 0;
    const int32_t w = h.width >> 6, hh = h.height >> 6, left = h.left >> 6, top = h.top >> 6;
    int64_t sums[4] = {0, 0, 0, 0};
    int32_t passes = 0, tested_dark = 0;
    for (int64_t f : kFactors) {
      const int32_t w2 = static_cast<int32_t>((f * w + 0x80000) >> 20);
      const int32_t h2 = static_cast<int32_t>((f * hh + 0x80000) >> 20);
      // Shifts the corner by half the size change to keep the centre: width 40 shrunk to 34 moves
      // left by (40 - 34 + 1) / 2 = 3.
      const int32_t l2 = (w - w2 + 1) / 2 + left;
      const int32_t t2 = (hh - h2 + 1) / 2 + top;
      if (w2 < 1 || l2 > c->integral_w - 2 - w2 || t2 > c->integral_h - 2 - h2) continue;
      const int32_t entry = (ECFace_Recip(cfg->trained->side) * w2) >> 5;
      if (ECFace_SetScale(c, entry, 1, tilt) != 0) continue;
      // The window side is known only after SetScale; the bounds tests below depend on it.
      const int32_t k = cascade->window_w;
      s->k = k;
      s->bright_limit = static_cast<int64_t>(w2) * h2 * 85;
      // Offsets grow with the scale but not below 1.25 pixels a step: at 1280 they are 0, 1, 3 and
      // 4 pixels either way.
      const int32_t step = Max(entry, 1280);
      for (int32_t my = -3; my <= 3; ++my) {
        const int32_t oy = (my < 0 ? -1 : 1) * ((step * Abs(my) + 512) >> 10);
        const int32_t y = t2 + oy;
        if (y < 0 || y > c->integral_h - 2 - k) continue;
        for (int32_t mx = -3; mx <= 3; ++mx) {
          const int32_t ox = (mx < 0 ? -1 : 1) * ((step * Abs(mx) + 512) >> 10);
          const int32_t x = l2 + ox;
          if (x < 0 || x > c->integral_w - 2 - k) continue;
          s->x = x;
          s->y = y;
          if (ECFace_EvalWindow(s, h.view) != 0) continue;
          sums[0] += x;
          sums[1] += y;
          sums[2] += w2;
          sums[3] += h2;
          ++passes;
        }
      }
    }
    tested_dark = s->dark_count;
    const int32_t total = passes + h.votes;
    // A hit with one vote needs three passing windows, or four when more than two windows were
    // counted as dark.
    if (total < (tested_dark > 2 ? 5 : 4)) {
      h.votes = 0;
      continue;
    }
    const int64_t r = ECFace_Recip(total);
    int32_t* values[4] = {&h.left, &h.top, &h.width, &h.height};
    // The old position weighs in with its old votes; sums are whole pixels, hence the factor 64.
    for (int v = 0; v < 4; ++v)
      *values[v] = static_cast<int32_t>((r * (sums[v] * 64 + static_cast<int64_t>(h.votes) * *values[v]) + 0x4000) >> 15);
    h.votes = total;
    // Votes are capped at 6 here, and the box is stored with the region origin added because the
    // confirmed list spans regions.
    if (h.votes > 5) {
      h.votes = 6;
      ECFace_AddConfirmed(c, (h.left >> 6) + s->origin_x, (h.top >> 6) + s->origin_y, h.width >> 6, h.height >> 6);
    }
  }
  s->optional_stages = saved_optional;
  return 0;
}

// Joins pairs whose overlap exceeds 307/1024 (about 30%) of the smaller box. The result stays in
// slot i and goes on to be compared with later hits. Returns the number of live hits.
int ECFace_MergeHits(ECFaceDetector* c) {
  for (int32_t i = 0; i < c->hit_count; ++i) {
    for (int32_t j = i + 1; j < c->hit_count; ++j) {
      ECFaceHit& a = c->hits[i];
      ECFaceHit& b = c->hits[j];
      if (a.votes <= 0 || b.votes <= 0) continue;
      const int64_t ox = Min(a.left + a.width, b.left + b.width) - Max(a.left, b.left);
      const int64_t oy = Min(a.top + a.width, b.top + b.width) - Max(a.top, b.top);
      if (ox <= 0 || oy <= 0) continue;
      if (ox * oy * 1024 <= 307LL * Min(a.width, b.width) * Min(a.height, b.height)) continue;
      const int32_t vj = b.votes, vi = a.votes;
      // Nearly equal votes mean one averaged box: 3 and 4 votes give 7, stored as 6. With a gap of
      // two or more, the weaker box is dropped unaveraged.
      if (Abs(vj - vi) < 2) {
        const int64_t r = ECFace_Recip(vj + vi);
        a.left = Mean(r, vj, b.left, vi, a.left);
        a.top = Mean(r, vj, b.top, vi, a.top);
        a.width = Mean(r, vj, b.width, vi, a.width);
        a.height = Mean(r, vj, b.height, vi, a.height);
        a.score = Max(a.score, b.score);
        if (vj >= vi) {
          a.view = b.view;
          a.tilt = b.tilt;
        }
        a.votes = Min(vj + vi, 6);
        b.votes = 0;
      } else if (vj < vi) {
        b.votes = 0;
      } else {
        a.votes = 0;
      }
    }
  }
  return CountLeft(c);
}

// Settles nearby boxes of very different size. A lead of at least two votes is needed, so 3
// against 4 leaves both.
int ECFace_PruneHits(ECFaceDetector* c, int32_t count) {
  if (count > c->hit_count) count = c->hit_count;
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      ECFaceHit& a = c->hits[i];
      ECFaceHit& b = c->hits[j];
      if (a.votes <= 0 || b.votes <= 0) continue;
      if (Abs(((a.left + a.width) - (b.left + b.width)) / 2) >= a.width + b.width) continue;
      if (Abs(((a.top + a.height) - (b.top + b.height)) / 2) >= a.height + b.height) continue;
      const int32_t wide = Max(a.width, b.width), narrow = Min(a.width, b.width);
      bool applied = false;
      // Beyond three times the width the weaker hit goes whatever its votes; between two and three
      // times, 12 votes save it.
      if (wide > 3 * narrow) {
        if (b.votes > a.votes + 1) {
          a.votes = 0;
          applied = true;
        } else if (b.votes < a.votes - 1) {
          b.votes = 0;
          applied = true;
        }
      }
      if (!applied && wide > 2 * narrow) {
        if (b.votes > a.votes + 1 && a.votes < 12) a.votes = 0;
        else if (b.votes < a.votes - 1 && b.votes <= 11) b.votes = 0;
      }
    }
  }
  return CountLeft(c);
}

// Returns 1 only when the two-hit case was settled here; on 0 the caller recounts and prunes
// itself.
int ECFace_SizeOutliers(ECFaceDetector* c, int32_t count) {
  int32_t wide = -1, narrow = -1, sum = 0;
  for (int32_t i = 0; i < c->hit_count; ++i) {
    const ECFaceHit& h = c->hits[i];
    if (h.votes <= 0) continue;
    sum += h.votes;
    if (wide < 0 || h.width > c->hits[wide].width) wide = i;
    if (narrow < 0 || h.width < c->hits[narrow].width) narrow = i;
  }
  // Also leaves when no hit is live, before narrow could be used as an index.
  if (wide < 0 || c->hits[wide].width < 2 * c->hits[narrow].width) return 0;
  ECFaceHit& l = c->hits[wide];
  ECFaceHit& s = c->hits[narrow];
  if (count == 2) {
    if (s.votes + 1 < l.votes && s.votes < 12) s.votes = 0;
    else if (l.votes + 1 >= s.votes || l.votes > 11) ECFace_PruneHits(c, c->hit_count);
    else l.votes = 0;
    return 1;
  }
  bool l_out = true, s_out = true;
  for (int32_t i = 0; i < c->hit_count; ++i) {
    const ECFaceHit& h = c->hits[i];
    if (h.votes <= 0) continue;
    // The widest hit stays in if another live hit is more than half its width; otherwise it goes
    // when it holds under a quarter of all votes, such as 3 of 13.
    if (i != wide && 2 * h.width > l.width) l_out = false;
    if (i != narrow && h.width > 2 * s.width) s_out = false;
  }
  const int32_t lv = l.votes, sv = s.votes;
  if (l_out && lv * 4 < sum) l.votes = 0;
  if (s_out && sv * 4 < sum) s.votes = 0;
  return 0;
}

}  // extern "C"
