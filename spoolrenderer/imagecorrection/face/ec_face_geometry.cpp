// Face corners, eye records and confidence as reported to the caller.
#include <cstring>

#include "spoolrenderer/imagecorrection/face/ec_face.h"

namespace {

constexpr int32_t kVoteBonus[7] = {0, 0, 100, 200, 300, 400, 500};

// Corners of a box in the face's own frame, reported order: top-left,
// top-right, bottom-left, bottom-right.
void ViewCorners(int32_t x, int32_t y, int32_t w, int32_t h, int32_t view, int32_t* c) {
  // The second and third corners are swapped compared with the order FindEyes uses, so the two
  // tables can't be exchanged.
  const int32_t l = x, t = y, r = x + w, b = y + h;
  int32_t p[8];
  switch (view) {
    case 2: {
      const int32_t q[8] = {r, t, r, b, l, t, l, b};
      std::memcpy(p, q, sizeof p);
      break;
    }
    case 4: {
      const int32_t q[8] = {l, b, l, t, r, b, r, t};
      std::memcpy(p, q, sizeof p);
      break;
    }
    case 8: {
      const int32_t q[8] = {r, b, l, b, r, t, l, t};
      std::memcpy(p, q, sizeof p);
      break;
    }
    default: {
      const int32_t q[8] = {l, t, r, t, l, b, r, b};
      std::memcpy(p, q, sizeof p);
      break;
    }
  }
  std::memcpy(c, p, sizeof p);
}

}  // namespace

extern "C" {

uint32_t ECFace_ISqrt(uint32_t value) {
  // 65535 squared is 0xFFFE0001, so each value above this limit has the root 65535 and needs no
  // calculation.
  if (value > 0xFFFE0000u) return 65535;
  return ECFace_RootOf(value);
}

int32_t ECFace_Confidence(int32_t score, int32_t votes) {
  // Only a score of exactly 500 earns a bonus for votes: 4 votes give 800, and 6 or more give
  // 1000. Other scores pass through unchanged.
  if (score != 500) return score;
  if (votes < 0) votes = 0;
  if (votes > 6) votes = 6;  // more votes take the bonus of six
  return score + kVoteBonus[votes];
}

// Turns four corners by 30 degrees about (a, b), in 1/1024 units: 887 is the cosine, 512 the sine.
// The 137 is 1024 - 887, which keeps the centre fixed. Tilt 0 leaves the corners alone; values
// other than 1 and 2 also do, but return an error.
int ECFace_Rotate30(int32_t* corners, int32_t a, int32_t b, int32_t tilt) {
  if (tilt == 0) return 0;
  if ((tilt != 1 && tilt != 2) || !corners) return EC_FACE_BAD_ARG;
  const int64_t s = tilt == 1 ? 512 : -512;
  for (int i = 0; i < 4; ++i) {
    const int64_t x = corners[2 * i], y = corners[2 * i + 1];
    corners[2 * i] = static_cast<int32_t>((887 * x - s * y + 137 * a + s * b) / 1024);
    corners[2 * i + 1] = static_cast<int32_t>((s * x + 887 * y + 137 * b - s * a) / 1024);
  }
  return 0;
}

int ECFace_RotateAbout(int32_t* corners, int32_t a, int32_t b, int32_t cosine, int32_t sine) {
  if (!corners) return EC_FACE_BAD_ARG;
  const int64_t c = cosine, d = sine;
  for (int i = 0; i < 4; ++i) {
    const int64_t x = corners[2 * i], y = corners[2 * i + 1];
    corners[2 * i] = static_cast<int32_t>((c * x - d * y + d * b + (1024 - c) * a) / 1024);
    corners[2 * i + 1] = static_cast<int32_t>((d * x + c * y + (1024 - c) * b - d * a) / 1024);
  }
  return 0;
}

// Refits the box when both eyes are known: its size follows the eye distance, its top edge is
// turned parallel to the eye line, and it is moved so the eyes sit a quarter of the way down.
// Otherwise the box is only shrunk a little.
int ECFace_FacePoints(const ECFaceResults* results, int32_t index, int32_t* top_left, int32_t* top_right,
                      int32_t* bottom_left, int32_t* bottom_right, int32_t* confidence) {
  if (!results || !top_left || !top_right || !bottom_left || !bottom_right || !confidence || index < 0 ||
      index >= results->count || index >= EC_FACE_MAX_FACES)
    return EC_FACE_BAD_ARG;
  const ECFaceEntry& f = results->faces[index];
  const int32_t* e1 = results->parts[index].eyes[0];
  const int32_t* e2 = results->parts[index].eyes[1];
  // An eye not found has -1 in all its values, so its opposite corners have equal x. Both eyes
  // must be present, since one gives neither distance nor direction.
  const bool eyes = e1[0] != e1[6] && e2[0] != e2[6];
  int64_t dx = 0, dy = 0, d = 0, mx = 0, my = 0;
  int32_t g;
  if (eyes) {
    const int64_t ax = (static_cast<int64_t>(e1[0]) + e1[6]) >> 1, ay = (static_cast<int64_t>(e1[1]) + e1[7]) >> 1;
    const int64_t bx = (static_cast<int64_t>(e2[0]) + e2[6]) >> 1, by = (static_cast<int64_t>(e2[1]) + e2[7]) >> 1;
    dx = bx - ax;
    dy = by - ay;
    // The factor 4096 is 64 squared, so the root is the distance in 1/64 pixels. The cap below
    // holds it at 65535, just under 1024 pixels.
    const int64_t sq = (dx * dx + dy * dy) * 4096;
    d = ECFace_ISqrt(sq > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(sq));
    // Margin that brings the width to about 67/32 of the eye distance. For eyes 40 apart and width
    // 80, d is 2560 and g is (171520 - 163840 + 2048) / 4096 = 2, so the new width is 84.
    g = static_cast<int32_t>((67 * d - 2048 * static_cast<int64_t>(f.width) + 2048) / 4096);
    mx = (ax + bx) >> 1;
    my = (ay + by) >> 1;
  } else {
    // A negative margin shrinks the box by a sixteenth of its width on each side: 80 becomes 70.
    g = -(f.width >> 4);
  }
  const int32_t l = f.left - g, t = f.top - g, r = f.left + f.width + g, b = f.top + f.height + g;
  int32_t c[8];
  ViewCorners(l, t, r - l, b - t, f.view, c);
  ECFace_Rotate30(c, (l + r) >> 1, (t + b) >> 1, f.tilt);
  if (eyes) {
    const int64_t ex = c[2] - c[0], ey = c[3] - c[1];
    const int64_t esq = (ex * ex + ey * ey) * 4096;
    const int64_t e = ECFace_ISqrt(esq > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(esq));
    // d and e each carry a factor of 64. Shifting by 9 leaves 8 of the 4096, and the 8192 below
    // then yields cosine and sine in 1/1024 units.
    const int64_t den = (d * e) >> 9;
    // Zero when the eye centres coincide or the top edge has no length; the turn is then skipped,
    // but the shift still applies.
    if (den != 0) {
      const int64_t cosine = ((dx * ex + dy * ey) * 8192) / den;
      const int64_t sine = ((dy * ex - dx * ey) * 8192) / den;
      ECFace_RotateAbout(c, static_cast<int32_t>(mx), static_cast<int32_t>(my), static_cast<int32_t>(cosine),
                         static_cast<int32_t>(sine));
    }
    // Upper corners weigh three times the lower ones, which puts this point a quarter of the
    // height below the top edge, at 20 for a box 80 high.
    const int64_t px = (3 * (static_cast<int64_t>(c[0]) + c[2]) + c[4] + c[6]) / 8;
    const int64_t py = (3 * (static_cast<int64_t>(c[1]) + c[3]) + c[5] + c[7]) / 8;
    for (int i = 0; i < 4; ++i) {
      c[2 * i] = static_cast<int32_t>(c[2 * i] + (mx - px));
      c[2 * i + 1] = static_cast<int32_t>(c[2 * i + 1] + (my - py));
    }
  }
  top_left[0] = c[0];
  top_left[1] = c[1];
  top_right[0] = c[2];
  top_right[1] = c[3];
  bottom_left[0] = c[4];
  bottom_left[1] = c[5];
  bottom_right[0] = c[6];
  bottom_right[1] = c[7];
  *confidence = ECFace_Confidence(f.score, f.votes);
  return 0;
}

// Each output may be null and is then skipped. Parts not found are copied as they are, with -1 in
// each value.
int ECFace_PartPoints(const ECFaceResults* results, int32_t index, int32_t* eye1, int32_t* eye2, int32_t* extra) {
  if (!results || index < 0 || index >= results->count || index >= EC_FACE_MAX_FACES) return EC_FACE_BAD_ARG;
  const ECFaceParts& p = results->parts[index];
  if (eye1) std::memcpy(eye1, p.eyes[0], sizeof p.eyes[0]);
  if (eye2) std::memcpy(eye2, p.eyes[1], sizeof p.eyes[1]);
  if (extra) std::memcpy(extra, p.extra, sizeof p.extra);
  return 0;
}

}  // extern "C"
