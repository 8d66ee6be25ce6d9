// Eye search: each face resampled into an upright patch, the eye cascade run
// over it, at most one eye on each side chosen and mapped back.
#include <cstring>
#include <initializer_list>

#include "spoolrenderer/imagecorrection/face/ec_face.h"
#include "spoolrenderer/imagecorrection/face/ec_face_search.h"

namespace {

int32_t Row(const ECFaceHit& h) { return h.top + h.height / 2; }
int32_t Col(const ECFaceHit& h) { return h.left + h.width / 2; }
int32_t Abs(int32_t a) { return a < 0 ? -a : a; }

// Better candidate: more votes, then centre row nearer to 20; earlier wins.
bool Better(const ECFaceHit& a, const ECFaceHit* best) {
  if (!best) return true;
  if (a.votes != best->votes) return a.votes > best->votes;
  return Abs(Row(a) - 20) < Abs(Row(*best) - 20);
}

// Corner order is top-left, top-right, bottom-left, bottom-right. Values 0, 1 and 6, 7 are thus
// opposite corners, which later code uses to tell whether an eye was found and where its centre
// is.
void Record(const ECFaceHit& h, int32_t* out) {
  const int32_t v[8] = {h.left, h.top, h.left + h.width, h.top, h.left, h.top + h.height, h.left + h.width,
                        h.top + h.height};
  std::memcpy(out, v, sizeof v);
}

}  // namespace

extern "C" {

// Walks the patch and computes a source position for each pixel in 1/64 pixel units. The first two
// map values are the origin, the next two the step per column, the last two the step per row.
// Steps carry 14 more fraction bits, so 1 << 20 is one whole pixel.
int ECFace_WarpPatch(const uint8_t* image, int32_t width, int32_t height, uint8_t* patch, int32_t pw, int32_t ph,
                     int32_t bpp, const int64_t* map) {
  if (!image || !patch || !map || width < 2 || height < 2) return EC_FACE_BAD_ARG;
  const int64_t stride = static_cast<int64_t>(width) * bpp;
  for (int32_t i = 0; i < ph; ++i) {
    for (int32_t j = 0; j < pw; ++j) {
      const int64_t x = map[0] + ((map[4] * i + map[2] * j) >> 14);
      const int64_t y = map[1] + ((map[5] * i + map[3] * j) >> 14);
      uint8_t* out = patch + (static_cast<size_t>(i) * pw + j) * bpp;
      // Blending reads the next column and the next row too, so the last of each must not enter
      // this branch.
      if (x >= 64 && (x >> 6) < width - 1 && y >= 64 && (y >> 6) < height - 1) {
        const int64_t fx = x & 63, fy = y & 63;
        const uint8_t* p00 = image + (y >> 6) * stride + (x >> 6) * bpp;
        const uint8_t* p10 = p00 + stride;
        for (int32_t k = 0; k < bpp; ++k) {
          const int64_t a = p00[k] * (64 - fx) + p00[k + bpp] * fx;
          const int64_t b = p10[k] * (64 - fx) + p10[k + bpp] * fx;
          // Both blends carry a factor of 64, removed together by the shift of 12. Halfway between
          // 100 and 200 in x, with equal rows, a is 9600 and the result 150.
          out[k] = static_cast<uint8_t>((a * 64 + fy * (b - a)) >> 12);
        }
      } else {
        // Outside the image: the nearest edge pixel.
        int64_t cx = x >> 6, cy = y >> 6;
        cx = cx < 0 ? 0 : cx >= width ? width - 1 : cx;
        cy = cy < 0 ? 0 : cy >= height ? height - 1 : cy;
        std::memcpy(out, image + cy * stride + cx * bpp, static_cast<size_t>(bpp));
      }
    }
  }
  return 0;
}

// Takes the best candidate in the upper part of the patch first, then the best other one that fits
// it. Slots without an eye are not written, so the caller must fill records with its not-found
// value beforehand.
int ECFace_ChooseEyes(const ECFaceHit* hits, int32_t count, int32_t* records) {
  const ECFaceHit* first = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const ECFaceHit& h = hits[i];
    if (h.votes > 0 && Row(h) <= 30 && Better(h, first)) first = &h;
  }
  if (!first) return 0;
  const ECFaceHit* second = nullptr;
  const int32_t fl = first->left, fr = first->left + first->width, fc = Col(*first);
  for (int32_t i = 0; i < count; ++i) {
    const ECFaceHit& h = hits[i];
    if (&h == first || h.votes <= 0 || Row(h) > 30) continue;
    const int32_t l = h.left, r = h.left + h.width, c = Col(h);
    // Rejects a candidate with a side edge strictly inside the first eye's columns; boxes that
    // only touch are kept.
    if ((l > fl && l < fr) || (r > fl && r < fr)) continue;
    if (fc >= 30 ? c > 30 : c < 30) continue;
    // The line between the centres may rise by at most half its horizontal length: 20 columns
    // apart allows 10 rows, and 11 is rejected.
    if (Abs(c - fc) < 2 * Abs(Row(h) - Row(*first))) continue;
    if (Better(h, second)) second = &h;
  }
  for (const ECFaceHit* e : {first, second}) {
    // The centre column picks the slot, not the order of choice: below 30 goes to the first eight
    // values, otherwise to the last eight.
    if (e) Record(*e, records + (Col(*e) >= 30 ? 8 : 0));
  }
  return 0;
}

// Expects the integral tables of the patch to be built in w already. If the eye cascade can't be
// selected it returns 0 and the records keep the caller's values.
int ECFace_SelectEyes(ECFaceDetector* w, ECFaceScan* s, int32_t* records) {
  if (w->loaded != EC_FACE_EYES && ECFace_SelectEyeCascade(w) != 0) return 0;
  std::memset(s, 0, sizeof *s);
  s->max_side = 18;
  s->min_side = 10;
  s->tilt = 3;
  s->optional_stages = 0;
  s->row_mask = w->row_mask;
  s->rows = w->rows;
  s->sq_rows = w->sq_rows;
  s->config = w->config;
  s->cascade = w->cascade;
  w->hit_count = 0;
  ECFace_ScanScales(w, s);
  for (int32_t i = 0; i < w->hit_count; ++i) {
    ECFaceHit& h = w->hits[i];
    // Hits arrive in 1/64 pixel units, while ChooseEyes compares rows and columns in whole patch
    // pixels: 640 becomes 10.
    h.left >>= 6;
    h.top >>= 6;
    h.width >>= 6;
    h.height >>= 6;
  }
  ECFace_ChooseEyes(w->hits, w->hit_count, records);
  return 0;
}

// For each face, derives a map from patch to image, fills the patch through it, searches the patch
// with w, and sends the eye corners back through the same map. Returns -1 when there was no face
// to search, otherwise the result of the last search.
int ECFace_FindEyes(ECFaceDetector* c, ECFaceDetector* w, uint8_t* patch, ECFaceResults* results) {
  if (!c || !w || !patch || !results) return EC_FACE_BAD_ARG;
  // In mode 2 no face search ran, so a square with the image's shorter side stands in for the
  // face.
  if (c->mode == 2 && results->count == 0) {
    const int32_t side = c->width < c->height ? c->width : c->height;
    results->faces[0] = {0, 0, 0, side, side, 1, 0, 0};
    std::memset(&results->parts[0], 0xFF, sizeof results->parts[0]);
    results->count = 1;
  }
  if (results->count <= 0) return -1;
  // The copy includes the pointers, so w works on the same tables and cascade block as c. The
  // fields set below then describe the patch instead of the image.
  std::memcpy(w, c, sizeof *w);
  w->width = EC_FACE_PATCH_W;
  w->height = EC_FACE_PATCH_H;
  w->bytes_per_row = EC_FACE_PATCH_W * c->bytes_per_pixel;
  w->size_mode = 0;
  w->directions = 1;
  w->time_limit = 0;
  w->abort_fn = nullptr;
  w->stop_status = 0;
  w->hit_count = 0;
  // Confirmed faces are in image pixels; the patch search starts without them.
  w->confirmed_count = 0;
  int rc = -1;
  for (int32_t f = 0; f < results->count && f < EC_FACE_MAX_FACES; ++f) {
    const ECFaceEntry& face = results->faces[f];
    if (face.width <= 0 || face.height <= 0) continue;
    // Corners in the face's own frame: top-left, bottom-left, top-right, bottom-right.
    const int32_t l = face.left, t = face.top, r = face.left + face.width, b = face.top + face.height;
    int32_t k[8];
    // Reorders the box corners so that the first is the top-left as seen with the face upright.
    // For view 2 that is the image's top-right, and the face's top edge runs down the right side.
    switch (face.view) {
      case 2: { const int32_t q[8] = {r, t, l, t, r, b, l, b}; std::memcpy(k, q, sizeof k); break; }
      case 4: { const int32_t q[8] = {l, b, r, b, l, t, r, t}; std::memcpy(k, q, sizeof k); break; }
      case 8: { const int32_t q[8] = {r, b, r, t, l, b, l, t}; std::memcpy(k, q, sizeof k); break; }
      default: { const int32_t q[8] = {l, t, l, b, r, t, r, b}; std::memcpy(k, q, sizeof k); break; }
    }
    ECFace_Rotate30(k, (l + r) >> 1, (t + b) >> 1, face.tilt);
    // Direction of the face's top edge in 1/1024 units, taken after the tilt. An upright, untilted
    // face gives 1024 and 0.
    const int64_t tx = (static_cast<int64_t>(k[4] - k[0]) << 10) / face.width;
    const int64_t oy = (static_cast<int64_t>(k[5] - k[1]) << 10) / face.width;
    // Image pixels per patch column in 1/1024 units: a face 120 wide gives 2048, two pixels per
    // column.
    const int64_t v = (static_cast<int64_t>(face.width) * 1024) / 60;
    // Adds a tenth to the height, as 3277 / 32768 is about 0.1: 120 becomes 132, and over 66 rows
    // that is again two pixels each.
    const int64_t h2 = face.height + ((static_cast<int64_t>(face.height) * 3277 + 0x4000) >> 15);
    const int64_t u = (h2 * 1024) / 66;
    // The row step is the top edge's direction turned by a right angle. Products of two 1/1024
    // values have 20 fraction bits, which is the step unit WarpPatch expects.
    const int64_t map[6] = {static_cast<int64_t>(k[0]) * 64, static_cast<int64_t>(k[1]) * 64, tx * v, oy * v,
                            -oy * u, tx * u};
    ECFace_WarpPatch(c->pixels, c->width, c->height, patch, EC_FACE_PATCH_W, EC_FACE_PATCH_H, c->bytes_per_pixel,
                     map);
    const int built = c->bytes_per_pixel == 3
                          ? ECFace_IntegralColor(w, patch, w->bytes_per_row, 0, 0, EC_FACE_PATCH_W, EC_FACE_PATCH_H)
                          : ECFace_IntegralGray(w, patch, w->bytes_per_row, 0, 0, EC_FACE_PATCH_W, EC_FACE_PATCH_H);
    int32_t records[16];
    // Bytes of 0xFF make each value -1, the mark for an eye not found, which also stands if the
    // tables can't be built.
    std::memset(records, 0xFF, sizeof records);
    w->hit_count = 0;
    if (built == 0) {
      ECFaceScan scan;
      rc = ECFace_SelectEyes(w, &scan, records);
    }
    ECFaceParts& parts = results->parts[f];
    for (int e = 0; e < 2; ++e) {
      int32_t* out = parts.eyes[e];
      const int32_t* in = records + 8 * e;
      if (in[0] == -1 && in[6] == -1) {
        std::memset(out, 0xFF, sizeof parts.eyes[e]);
        continue;
      }
      for (int p = 0; p < 4; ++p) {
        const int64_t px = in[2 * p], py = in[2 * p + 1];
        // Same steps as the warp, rounded by half a unit of 2^20. With two pixels per column,
        // patch column 10 lands 20 pixels along the top edge.
        out[2 * p] = static_cast<int32_t>(k[0] + ((tx * v * px + (-oy * u) * py + 0x80000) >> 20));
        out[2 * p + 1] = static_cast<int32_t>(k[1] + ((oy * v * px + tx * u * py + 0x80000) >> 20));
      }
    }
    std::memset(parts.extra, 0xFF, sizeof parts.extra);
  }
  // The runtime block now holds the eye configuration.
  c->loaded = w->loaded;
  // Select compares these fields before it rebuilds. Stale values in c would let a later face
  // selection run on eye tables.
  c->config = w->config;
  return rc;
}

}  // extern "C"
