// Face search: reduced and tiled searches, the window-size schedule, coarse
// row probes and grouping of passing windows into hits.
#include <chrono>
#include <cstring>

#include "spoolrenderer/imagecorrection/face/ec_face.h"
#include "spoolrenderer/imagecorrection/face/ec_face_search.h"

namespace {

// Finds faces by sliding windows of many sizes over integral images. FindFaces searches a reduced
// image for large faces, then overlapping full-size tiles for small ones, and merges both. Each
// search goes through Scan, RunPasses and ScanScales, which probes rows coarsely with the first
// cascade stages, tests the marked positions with the rest and groups the passing windows into
// hits. The detector holds the hits, the confirmed faces and the stop status, and the per-region
// scan state carries position, scale and tilt. Hits are in 64ths of a pixel until RunPasses
// converts them.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

}  // namespace

// A lower threshold asks for more optional stages, from 4 at 100 or below down to 0 above 400.
extern "C" int32_t ECFace_OptionalStages(int32_t threshold) {
  if (threshold <= 100) return 4;
  if (threshold <= 200) return 3;
  if (threshold <= 300) return 2;
  if (threshold <= 400) return 1;
  return 0;
}

namespace {

// The threshold's optional stages, as many as the cascade allows.
int32_t OptionalStages(const ECFaceDetector* c, const ECFaceConfig* cfg) {
  // Without a configuration the limit is 0, so no optional stage is asked for.
  return Min(ECFace_OptionalStages(c->threshold), cfg ? cfg->optional_limit : 0);
}

// Whether the window may be probed: false inside a confirmed face.
bool Free(ECFaceDetector* c, ECFaceScan* s, int32_t x) { return ECFace_InConfirmed(c, x, s->y, 307, s) == 0; }

// Returns 0 on a pass. A window inside a confirmed face counts as failed and is not evaluated; the
// low four bits of directions select the views to try.
int Probe(ECFaceDetector* c, ECFaceScan* s, int32_t x) {
  if (!Free(c, s, x)) return -1;
  s->x = x;
  return ECFace_EvalWindow(s, c->directions & 15);
}

}  // namespace

extern "C" {

// A full list drops the entry silently, so that face is not masked in later probes. Coordinates
// are image pixels narrowed to 16 bits, except during the reduced search.
void ECFace_AddConfirmed(ECFaceDetector* c, int32_t left, int32_t top, int32_t width, int32_t height) {
  if (c->confirmed_count >= EC_FACE_MAX_CONFIRMED) return;
  c->confirmed[c->confirmed_count++] = {static_cast<int16_t>(left), static_cast<int16_t>(top),
                                        static_cast<int16_t>(width), static_cast<int16_t>(height)};
}

// Returns the 1-based index of the first confirmed box overlapping the window by more than
// ratio/1024 of the smaller sides, or 0 if there is none. The window side comes from s->k, which
// must match the current scale.
int ECFace_InConfirmed(ECFaceDetector* c, int32_t x, int32_t y, int32_t ratio, ECFaceScan* s) {
  const int32_t k = s->k;
  const int64_t wx = x + s->origin_x, wy = y + s->origin_y;
  for (int32_t i = 0; i < c->confirmed_count; ++i) {
    const ECFaceBox& e = c->confirmed[i];
    const int64_t ox = Min(static_cast<int32_t>(e.left + e.width), static_cast<int32_t>(wx + k)) -
                       Max(e.left, static_cast<int32_t>(wx));
    const int64_t oy = Min(static_cast<int32_t>(e.top + e.height), static_cast<int32_t>(wy + k)) -
                       Max(e.top, static_cast<int32_t>(wy));
    if (ox <= 0 || oy <= 0) continue;
    if (ox * oy * 1024 > static_cast<int64_t>(ratio) * Min(e.width, k) * Min(e.height, k)) return i + 1;
  }
  return 0;
}

// Adds a passing window to the first live hit of the same view with similar size and centre, or
// starts a new hit with one vote.
void ECFace_Group(ECFaceDetector* c, ECFaceScan* s, int32_t x, int32_t y, int32_t k, int32_t view, int32_t score) {
  const ECFaceConfig* cfg = s->config;
  for (int32_t i = 0; i < c->hit_count; ++i) {
    ECFaceHit& h = c->hits[i];
    if (h.votes <= 0 || h.view != view) continue;
    const int64_t w = h.width >> 6;
    const int64_t big = Max(k, static_cast<int32_t>(w)), small = Min(k, static_cast<int32_t>(w));
    if (big * 1024 > small * cfg->group_ratio) continue;
    const int64_t tol = (k + w) * cfg->group_tolerance;
    // Both centres are doubled to avoid halving: left 10 and width 20 give 40, x 12 and k 20 give
    // 44, so dx is -4 for a true distance of 2.
    const int64_t dx = (2 * (h.left >> 6) + w) - (2 * x + k);
    const int64_t dy = (2 * (h.top >> 6) + w) - (2 * y + k);
    if ((dx < 0 ? -dx : dx) * 1024 > tol || (dy < 0 ? -dy : dy) * 1024 > tol) continue;
    const int64_t votes = h.votes;
    const int64_t r = ECFace_Recip(h.votes + 1);
    // Running mean in 64ths: a one-vote hit at 640 (10 pixels) joined by x = 13 moves to 736, or
    // 11.5 pixels. Whole pixels would lose the half at each step.
    h.left = static_cast<int32_t>((r * (votes * h.left + x * 64) + 0x4000) >> 15);
    h.top = static_cast<int32_t>((r * (votes * h.top + y * 64) + 0x4000) >> 15);
    h.width = static_cast<int32_t>((r * (votes * h.width + k * 64) + 0x4000) >> 15);
    h.height = h.width;
    if (score > h.score) h.score = score;
    h.votes += 1;
    // Once confirmed, the box makes Free turn away windows that largely overlap it, which saves
    // their evaluation.
    if (h.votes >= cfg->confirm_votes)
      ECFace_AddConfirmed(c, (h.left >> 6) + s->origin_x, (h.top >> 6) + s->origin_y, h.width >> 6, h.height >> 6);
    return;
  }
  // With the list full, new places are ignored, but existing hits can still gain votes above.
  if (c->hit_count >= c->max_faces || c->hit_count >= EC_FACE_MAX_FACES) return;
  c->hits[c->hit_count++] = {1, x * 64, y * 64, k * 64, k * 64, view, score, s->tilt};
}

// Probes one row at coarse steps and marks in row_mask the positions worth a full test, with the
// views that passed. Returns 0 if a coarse probe passed, otherwise -1.
int ECFace_ScanRow(ECFaceDetector* c, ECFaceScan* s) {
  const int32_t k = s->k;
  const int32_t step = s->coarse_step;
  const int32_t g = c->integral_w - k - 2;
  std::memset(s->row_mask, 0, static_cast<size_t>(c->integral_w));
  // Windows lying wholly in the strip shared with the tile to the left are skipped: with overlap
  // 34 and k 20, x starts at 14.
  int32_t x = Max(s->overlap_h > k ? s->overlap_h - k : 0, s->stagger);
  int any = -1;
  bool have_prev = false, prev_pass = false, last_placed = false;
  int32_t prev = 0;
  while (x < g) {
    const bool pass = Probe(c, s, x) == 0;
    if (have_prev && pass && prev_pass) {
      // Between two passes the gap is marked without probing: masks 1 and 4 at x = 8 and 12 put 5
      // on 9 to 11. The later stages decide there.
      const uint8_t both = static_cast<uint8_t>(s->row_mask[prev] | s->row_mask[x]);
      for (int32_t i = prev + 1; i < x; ++i) s->row_mask[i] = both;
    } else if (have_prev && pass) {
      // From fail to pass, walks back from the pass until a probe fails, so the edge of the
      // passing run is found at single-pixel steps. The branch below does the same forwards.
      for (int32_t i = x - 1; i > prev; --i)
        if (Probe(c, s, i) != 0) break;
    } else if (have_prev && prev_pass) {
      for (int32_t i = prev + 1; i < x; ++i)
        if (Probe(c, s, i) != 0) break;
    }
    if (pass) any = 0;
    have_prev = true;
    prev_pass = pass;
    prev = x;
    int32_t next = x + step;
    // The last step is pulled back once to g - 1 so that the right edge is probed even if the step
    // does not land there.
    if (next >= g && !last_placed) {
      last_placed = true;
      next = g - 1;
      if (next <= x) break;
    }
    x = next;
  }
  return any;
}

// Runs the window sizes from large to small; the scale table must be in falling order, with 1024
// meaning the trained size. Returns 0 if the detector holds hits, -1 if none, or an error. A stop
// also returns 0, so callers check stop_status first.
int ECFace_ScanScales(ECFaceDetector* c, ECFaceScan* s) {
  const ECFaceConfig* cfg = s->config;
  ECFaceCascade* cascade = c->cascade;
  const int32_t* p = cfg->scales;
  const int32_t n = cfg->scale_count;
  const int32_t d = cfg->trained->side;
  const int32_t shorter = Min(c->integral_w, c->integral_h);
  int32_t j = n - 1;
  while (j > 0 && d * p[j] / 1024 < s->min_side) --j;
  // Even the smallest allowed window is larger than the region, so there is nothing to scan.
  if (static_cast<int64_t>(shorter - 2) * 1024 < static_cast<int64_t>(d) * p[j]) return -1;
  const int32_t top = Min(shorter - 2, s->max_side);
  int32_t i = 0;
  while (i < n && static_cast<int64_t>(d) * p[i] > static_cast<int64_t>(top) * 1024) ++i;
  bool first = true;
  bool last_passed = false;
  for (int32_t at = i; at <= j; ++at) {
    if (c->stop_status != 0) return 0;
    // A callback result of 0 stops the search. Both kinds of stop discard the hits, and both are
    // tested once per scale, so a scale under way is finished first.
    if (c->abort_fn && c->abort_fn(p[at]) == 0) {
      c->stop_status = 2;
      c->hit_count = 0;
      return 0;
    }
    // A limit of 0 means no limit. start_ms must come from the same steady clock.
    if (c->time_limit != 0) {
      c->time_counter = static_cast<uint32_t>(NowMs() - c->start_ms);
      if (c->time_limit <= static_cast<int64_t>(c->time_counter)) {
        c->stop_status = 1;
        c->hit_count = 0;
        return 0;
      }
    }
    // After the first size, every second one is tried only if the size just before it had passing
    // windows. With 12 scales these are the odd indexes.
    if (!first && (at + n) % 2 != 0 && !last_passed) continue;
    first = false;
    const int32_t entry = p[at];
    const int32_t k = (d * entry + 512) >> 10;
    // Steps follow the window size: 100 permille becomes 102/1024, so k = 40 gives 4 pixels,
    // unless the configured minimum is larger.
    const int32_t fine = Max(cfg->min_fine_step, (k * (cfg->fine_permille * 1024 / 1000) + 512) >> 10);
    const int32_t coarse = Max(cfg->min_coarse_step, (k * (cfg->coarse_permille * 1024 / 1000) + 512) >> 10);
    // Coarse probes run only the first stages. The remaining ones are switched in per row below
    // and must be switched back before the next row is probed.
    ECFace_SetStages(cascade, cfg, 0, cfg->coarse_stages);
    if (ECFace_SetScale(c, entry, 0, s->tilt) != 0) return EC_FACE_BAD_ARG;
    s->k = cascade->window_w;
    s->coarse_step = coarse;
    s->bright_limit = static_cast<int64_t>(k) * k * 85;
    int32_t passes = 0;
    int32_t row = 0;
    for (int32_t y = s->overlap_v > k ? s->overlap_v - k : 0; y < c->integral_h - k - 1; y += fine, ++row) {
      s->y = y;
      // Odd rows start half a coarse step later, so neighbouring rows probe different columns.
      s->stagger = (row & 1) ? coarse / 2 : 0;
      if (ECFace_ScanRow(c, s) == 0) {
        ECFace_SetStages(cascade, cfg, cfg->coarse_stages, cfg->trained->stage_count);
        for (int32_t x = 0; x < c->integral_w - k - 1; ++x) {
          const int32_t mark = s->row_mask[x];
          if (mark == 0) continue;
          s->row_mask[x] = 0;
          // Checked again because Group may have confirmed a face earlier in this same row.
          if (!Free(c, s, x)) continue;
          s->x = x;
          // Only the views marked by the coarse probe are tried. The mark was cleared above, so
          // what row_mask[x] holds afterwards is the view of this evaluation, read and cleared
          // again below.
          if (ECFace_EvalWindow(s, mark) != 0) continue;
          ++passes;
          const int32_t view = s->row_mask[x];
          s->row_mask[x] = 0;
          ECFace_Group(c, s, x, y, k, view, s->score);
        }
        ECFace_SetStages(cascade, cfg, 0, cfg->coarse_stages);
      }
    }
    last_passed = passes > 0;
    // With hits in hand, a small size without any pass ends the search for still smaller ones.
    if (k <= cfg->small_side && passes == 0 && c->hit_count > 0) break;
  }
  return c->hit_count > 0 ? 0 : -1;
}

// Scans and then verifies the weak hits while the same integral image and tilt are in use. Returns
// 0 if a live hit remains and -1 if none does.
int ECFace_ScanAndVerify(ECFaceDetector* c, ECFaceScan* s) {
  const int rc = ECFace_ScanScales(c, s);
  if (c->stop_status != 0) return 0;
  // A result of -1 only means no hits, so it goes on; lower codes are errors and are passed up.
  if (rc < -1) return rc;
  ECFace_Verify(c, s->tilt, s);
  for (int32_t i = 0; i < c->hit_count; ++i)
    if (c->hits[i].votes > 0) return 0;
  return -1;
}

// Runs the upright pass and, if asked for, two tilted ones, then cleans up the joint list. Hits
// add up over the passes, since hit_count is reset in Scan and not between them.
int ECFace_RunPasses(ECFaceDetector* c, ECFaceScan* s) {
  // An earlier tilted pass may have left another cascade loaded, so the upright one is restored
  // first.
  if (c->loaded != EC_FACE_UPRIGHT && ECFace_LoadCascade(c) != 0) return EC_FACE_NO_MEMORY;
  s->config = c->config;
  s->cascade = c->cascade;
  s->optional_stages = OptionalStages(c, s->config);
  s->tilt = 0;
  int rc = ECFace_ScanAndVerify(c, s);
  if (c->stop_status != 0) return 0;
  if (c->tilt_search == 1 || c->tilt_search == 2) {
    if (rc != 0 && rc != -1) return rc;
    // Tilted passes search only when a tilted cascade is carried.
    if (ECFaceTiltedConfig && ECFace_SelectTiltedCascade(c) == 0) {
      // Selecting the tilted cascade changes the detector's configuration, so the copies in s and
      // the stage count derived from it must be refreshed.
      s->config = c->config;
      s->cascade = c->cascade;
      s->optional_stages = OptionalStages(c, s->config);
      for (int32_t pass = 1; pass <= 2; ++pass) {
        s->tilt = pass;
        const int r = ECFace_ScanAndVerify(c, s);
        if (c->stop_status != 0) return 0;
        // One successful pass is enough for success; an error is kept only if no pass found
        // anything.
        if (r == 0) rc = 0;
        else if (r != -1 && rc != 0) rc = r;
        if (r != 0 && r != -1) break;
      }
    }
  }
  int32_t left = 0;
  for (int32_t i = 0; i < c->hit_count; ++i) left += c->hits[i].votes > 0;
  if (left == 0) return rc == -1 || rc == 0 ? -1 : rc;
  for (int32_t i = 0; i < c->hit_count; ++i) {
    ECFaceHit& h = c->hits[i];
    // From here on hits are whole pixels, so Group and Verify must not be run on them again.
    h.left >>= 6;
    h.top >>= 6;
    h.width >>= 6;
    h.height >>= 6;
  }
  left = ECFace_MergeHits(c);
  // The size rule may have dropped hits, hence the recount before pruning; its result 1 means the
  // pair is already settled.
  if (left > 1 && ECFace_SizeOutliers(c, left) == 0) {
    left = 0;
    for (int32_t i = 0; i < c->hit_count; ++i) left += c->hits[i].votes > 0;
    if (left > 1) ECFace_PruneHits(c, c->hit_count);
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < c->hit_count; ++i) {
    ECFaceHit& h = c->hits[i];
    if (h.votes <= 0) continue;
    // The threshold is applied last, to the score and votes left by merging.
    if (ECFace_Confidence(h.score, h.votes) < c->threshold) h.votes = 0;
    else ++kept;
  }
  return kept > 0 ? 0 : -1;
}

// Searches the region whose integral image was built last. Only the origin is taken from region;
// the size comes from the integral image. Hits come back relative to that origin, and confirmed
// faces are kept from one call to the next.
int ECFace_Scan(ECFaceDetector* c, const int32_t* region, int32_t largest, int32_t smallest, int32_t overlap_v,
                int32_t overlap_h) {
  if ((c->directions & 15) == 0) return EC_FACE_BAD_ARG;
  ECFaceScan s{};
  s.origin_x = region[0];
  s.origin_y = region[1];
  s.max_side = largest;
  s.min_side = smallest;
  s.overlap_v = overlap_v;
  s.overlap_h = overlap_h;
  s.optional_stages = ECFace_OptionalStages(c->threshold);
  s.row_mask = c->row_mask;
  s.rows = c->rows;
  s.sq_rows = c->sq_rows;
  c->hit_count = 0;
  return ECFace_RunPasses(c, &s);
}

// Returns 0 when faces were stored, -1 when none were found, or an error code. A stop by time or
// callback also gives 0, with the reason in stop_status.
int ECFace_FindFaces(ECFaceDetector* c, ECFaceResults* results) {
  if (!c || !results) return EC_FACE_BAD_ARG;
  const int32_t w = c->width, h = c->height;
  const uint8_t* px = c->pixels;
  const int32_t bpp = c->bytes_per_pixel;
  // Dark image: every second pixel of every second row, from the last row up.
  int64_t dark = 0;
  for (int32_t y = h - 1; y >= 0; y -= 2) {
    const uint8_t* row = px + static_cast<size_t>(y) * c->bytes_per_row;
    for (int32_t x = 0; x < w; x += 2) {
      const uint8_t* p = row + static_cast<size_t>(x) * bpp;
      // Weights add up to 1024, so 71680 is a gray value of 70.
      const int32_t g = bpp == 3 ? 52 * p[0] + 102 * p[1] + 870 * p[2] : p[0] * 1024;
      dark += g < 71680;
    }
  }
  // Dark means more than 35% of the sampled quarter: for 400 x 300 pixels, over 10500 of 30000
  // samples.
  c->dark = ((static_cast<int64_t>(h) * w) >> 2) * 35 < dark * 100;
  c->hit_count = 0;
  c->confirmed_count = 0;

  ECFaceHit collected[EC_FACE_MAX_FACES];
  int32_t count = 0;
  const int32_t limit = Min(c->max_faces, EC_FACE_MAX_FACES);

  // Reduced search for large faces.
  const int32_t rw = (w * 640 + 512) >> 10, rh = (h * 640 + 512) >> 10;
  const int rc = bpp == 3 ? ECFace_IntegralColorScaled(c, px, c->bytes_per_row, w, h, rw, rh)
                          : ECFace_IntegralGrayScaled(c, px, c->bytes_per_row, w, h, rw, rh);
  if (rc != 0) return rc;
  const int32_t whole[4] = {0, 0, rw, rh};
  int r = ECFace_Scan(c, whole, (c->max_size * 640 + 512) >> 10, Max(20, (c->min_size * 640 + 512) >> 10), 0, 0);
  if (r == EC_FACE_BAD_ARG || r == EC_FACE_NO_MEMORY) return r;
  if (c->stop_status != 0) return 0;
  // Faces confirmed during the reduced search are in reduced pixels; the list
  // holds image pixels, so they come back below as the scaled hits.
  c->confirmed_count = 0;
  for (int32_t i = 0; i < c->hit_count && count < limit; ++i) {
    ECFaceHit hit = c->hits[i];
    if (hit.votes <= 0) continue;
    // 1638/1024 is about 1.6 and undoes the reduction: 25 becomes 40.
    hit.left = (hit.left * 1638 + 512) >> 10;
    hit.top = (hit.top * 1638 + 512) >> 10;
    hit.width = (hit.width * 1638 + 512) >> 10;
    hit.height = (hit.height * 1638 + 512) >> 10;
    // Confirmed again in image pixels, so the tile searches skip windows on this face.
    if (hit.votes > 5) {
      hit.votes = 6;
      ECFace_AddConfirmed(c, hit.left, hit.top, hit.width, hit.height);
    }
    collected[count++] = hit;
  }

  // Tiles at full resolution for small faces.
  const bool region = !(c->region[0] == -1 && c->region[1] == -1 && c->region[2] == -1 && c->region[3] == -1);
  int32_t tile_row = 0;
  // Tiles advance by half the image and reach 34 pixels further where there is room: a width of
  // 400 gives columns 0 to 233 and 200 to 399. A face on the seam thus fits whole into one tile if
  // it is small enough.
  for (int32_t oy = 0; oy < h - 3; oy += Max(1, h / 2), ++tile_row) {
    int32_t tile_col = 0;
    for (int32_t ox = 0; ox < w - 3; ox += Max(1, w / 2), ++tile_col) {
      int32_t tw = w / 2, th = h / 2;
      if (ox + tw + 34 <= w) tw += 34;
      if (oy + th + 34 <= h) th += 34;
      int32_t l = ox, t = oy, right = Min(ox + tw, w), bottom = Min(oy + th, h);
      // The region holds left, top, right and bottom edges, and four times -1 means the whole
      // image. Tiles outside it are skipped.
      if (region) {
        l = Max(l, c->region[0]);
        t = Max(t, c->region[1]);
        right = Min(right, c->region[2]);
        bottom = Min(bottom, c->region[3]);
        if (right - l < 1 || bottom - t < 1) continue;
      }
      const int b = bpp == 3 ? ECFace_IntegralColor(c, px, c->bytes_per_row, l, t, right - l, bottom - t)
                             : ECFace_IntegralGray(c, px, c->bytes_per_row, l, t, right - l, bottom - t);
      // A tile that cannot be built is passed over and the others are still searched.
      if (b != 0) continue;
      // The last confirmed face guides the sizes: a height of 36 limits the search to between 18
      // and 54 pixels, or a narrower range if min_size or max_size asks for it. Without one the
      // upper limit is 63.
      const int32_t dside = c->confirmed_count > 0 ? c->confirmed[c->confirmed_count - 1].height : 0;
      int32_t largest = Min(c->max_size, (20 * 1638) >> 9);
      if (c->confirmed_count > 0 && ((3 * dside) >> 1) < largest) largest = (3 * dside) >> 1;
      int32_t smallest = Max(c->min_size, dside >> 1);
      // A minimum of 0 lets ScanScales go down to the last scale in its table.
      if (smallest == 20) smallest = 0;
      const int32_t tile[4] = {l, t, right - l, bottom - t};
      r = ECFace_Scan(c, tile, largest, smallest, tile_row > 0 ? 34 : 0, tile_col > 0 ? 34 : 0);
      if (r == EC_FACE_BAD_ARG || r == EC_FACE_NO_MEMORY) return r;
      if (c->stop_status != 0) return 0;
      for (int32_t i = 0; i < c->hit_count && count < limit; ++i) {
        ECFaceHit hit = c->hits[i];
        if (hit.votes <= 0) continue;
        // Hits are relative to the tile and must be moved to image pixels before hits from
        // different tiles are compared.
        hit.left += l;
        hit.top += t;
        collected[count++] = hit;
      }
    }
  }

  // Each Scan overwrites c->hits, so results were gathered aside and are put back for merging.
  // This joins a face found both in the reduced image and in a tile, or in two overlapping tiles.
  std::memcpy(c->hits, collected, sizeof(ECFaceHit) * static_cast<size_t>(count));
  c->hit_count = count;
  if (count > 1) {
    const int32_t left = ECFace_MergeHits(c);
    if (left > 1) ECFace_PruneHits(c, c->hit_count);
  }
  results->count = 0;
  for (int32_t i = 0; i < c->hit_count && results->count < EC_FACE_MAX_FACES; ++i) {
    const ECFaceHit& hit = c->hits[i];
    // Hits dropped by merging or pruning are still in the list with votes 0.
    if (hit.votes <= 0) continue;
    results->faces[results->count++] = {hit.votes, hit.left, hit.top, hit.width, hit.height, hit.view, hit.score,
                                        hit.tilt};
  }
  return results->count > 0 ? 0 : -1;
}

}  // extern "C"
