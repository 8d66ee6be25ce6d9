// Edge classes of a 5 x 5 grey neighbourhood and the 3 x 3 pattern blocks
// that follow the edge.
#include <array>

#include "spoolrenderer/imagecorrection/zoom/ec_zoom_kernels.h"

namespace {

// Centre templates of classes 0..27, rows top to bottom: X bright, . dark,
// ? either.
constexpr const char* kCentre[28] = {
    "..X.X?X??", "??X?X.X..", "X..?X.??X", "X??.X?..X", "?...XXX??", "??XXX...?", "X??.XX?..",
    "..?XX.??X", "?.X.X?.X?", "?X.?X.X.?", "X.??X.?X.", ".X?.X??.X", "?XXX...??", "??...XXX?",
    ".??X..?XX", "XX?..X??.", "?X.X.?X.?", "?.X?.X.X?", ".X??.X?.X", "X.?X.??X.", "..X..XXXX",
    "X..X..XXX", "XXX..X..X", "XXXX..X..", "XXX.XXX.X", "X.XXX.XXX", "X.X.XXXXX", "XXXXX.X.X",
};

// Whole-window templates of classes 28..31.
constexpr const char* kOuter[4] = {
    ".X???" "?.X??" "?.X??" "?.X??" "??.X?",
    "???X." "??X.?" "??X.?" "??X.?" "?X.??",
    "????." "?...X" ".XXX?" "X????" "?????",
    "?????" "X????" ".XXX?" "?...X" "????.",
};

// Bit i is tested against character i, so a template reads left to right and top to bottom from
// the lowest bit. A '?' passes either way.
constexpr bool Fits(const char* t, uint32_t bits, int count) {
  for (int i = 0; i < count; ++i) {
    const bool bright = (bits >> i) & 1u;
    if (t[i] == 'X' && !bright) return false;
    if (t[i] == '.' && bright) return false;
  }
  return true;
}

// Class of each 9-bit centre code; overlapping pairs take the higher class.
constexpr std::array<int8_t, 512> MakeCentreTable() {
  std::array<int8_t, 512> table{};
  for (uint32_t code = 0; code < 512; ++code) {
    int8_t found = -1;
    // There is no break: a later match overwrites an earlier one, which makes the order of the
    // templates part of the result. Codes that fit none stay -1.
    for (int k = 0; k < 28; ++k)
      if (Fits(kCentre[k], code, 9)) found = static_cast<int8_t>(k);
    table[code] = found;
  }
  return table;
}

// Built at compile time, so classifying a pixel takes one lookup instead of 28 template tests.
constexpr std::array<int8_t, 512> kCentreClass = MakeCentreTable();

// Whole-window templates as masks of the cells that must be bright or dark.
struct Masks {
  // A '?' cell is in neither mask. The first outer template begins \".X\", so bit 0 goes into dark
  // and bit 1 into bright.
  uint32_t bright, dark;
};

constexpr std::array<Masks, 4> MakeOuterMasks() {
  std::array<Masks, 4> masks{};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 25; ++i) {
      if (kOuter[k][i] == 'X') masks[k].bright |= 1u << i;
      if (kOuter[k][i] == '.') masks[k].dark |= 1u << i;
    }
  return masks;
}

constexpr std::array<Masks, 4> kOuterMasks = MakeOuterMasks();

// Cells (window index 5 i + j) that must be dark for classes 20..23.
constexpr int kDarkPairs[4][2] = {{3, 15}, {1, 19}, {5, 23}, {9, 21}};

// Block layout (p or q per block pixel) and the cells averaged into p and q.
struct Pattern {
  // The layout lists the nine output pixels row by row. np and nq tell how many entries of p and q
  // are used; the rest are zero and must not be averaged.
  const char* layout;
  uint8_t p[5], np;
  uint8_t q[5], nq;
};

// Row i and column j of the 5 x 5 window, so C(2, 2) = 12 is the centre.
constexpr uint8_t C(int i, int j) { return static_cast<uint8_t>(5 * i + j); }

// Indexed by class: entries 0 to 27 follow kCentre and 28 to 31 follow kOuter, so the order must
// change in all of them together. The cells all lie in the inner 3 x 3; the outer ring affects the
// class but not the colours.
constexpr Pattern kPatterns[32] = {
    {"ppqpqqqqq", {C(1, 1), C(1, 2), C(2, 1)}, 3, {C(1, 3), C(2, 2), C(3, 1)}, 3},
    {"pppppqpqq", {C(1, 3), C(2, 2), C(3, 1)}, 3, {C(2, 3), C(3, 2), C(3, 3)}, 3},
    {"pqqppqppp", {C(1, 1), C(2, 2), C(3, 3)}, 3, {C(1, 2), C(1, 3), C(2, 3)}, 3},
    {"pppqppqqp", {C(1, 1), C(2, 2), C(3, 3)}, 3, {C(2, 1), C(3, 1), C(3, 2)}, 3},
    {"ppppqqqqq", {C(1, 2), C(1, 3), C(2, 1)}, 3, {C(2, 2), C(2, 3), C(3, 1)}, 3},
    {"pppppqqqq", {C(1, 3), C(2, 1), C(2, 2)}, 3, {C(2, 3), C(3, 1), C(3, 2)}, 3},
    {"pppqppqqq", {C(1, 1), C(2, 2), C(2, 3)}, 3, {C(2, 1), C(3, 2), C(3, 3)}, 3},
    {"pppqqpqqq", {C(1, 1), C(1, 2), C(2, 3)}, 3, {C(2, 1), C(2, 2), C(3, 3)}, 3},
    {"ppqpqqpqq", {C(1, 2), C(2, 1), C(3, 1)}, 3, {C(1, 3), C(2, 2), C(3, 2)}, 3},
    {"ppqppqpqq", {C(1, 2), C(2, 2), C(3, 1)}, 3, {C(1, 3), C(2, 3), C(3, 2)}, 3},
    {"pqqppqppq", {C(1, 1), C(2, 2), C(3, 2)}, 3, {C(1, 2), C(2, 3), C(3, 3)}, 3},
    {"pqqpqqppq", {C(1, 1), C(2, 1), C(3, 2)}, 3, {C(1, 2), C(2, 2), C(3, 3)}, 3},
    {"pqqqqqqqq", {C(1, 2), C(1, 3), C(2, 1)}, 3, {C(2, 2), C(2, 3), C(3, 1)}, 3},
    {"ppppppppq", {C(1, 3), C(2, 1), C(2, 2)}, 3, {C(2, 3), C(3, 1), C(3, 2)}, 3},
    {"ppppppqpp", {C(1, 1), C(2, 2), C(2, 3)}, 3, {C(2, 1), C(3, 2), C(3, 3)}, 3},
    {"ppqpppppp", {C(2, 1), C(2, 2), C(3, 3)}, 3, {C(1, 1), C(1, 2), C(2, 3)}, 3},
    {"pqqqqqqqq", {C(1, 2), C(2, 1), C(3, 1)}, 3, {C(1, 3), C(2, 2), C(3, 2)}, 3},
    {"ppppppppq", {C(1, 2), C(2, 2), C(3, 1)}, 3, {C(1, 3), C(2, 3), C(3, 2)}, 3},
    {"ppqpppppp", {C(1, 1), C(2, 2), C(3, 2)}, 3, {C(1, 2), C(2, 3), C(3, 3)}, 3},
    {"ppppppqpp", {C(1, 2), C(2, 2), C(3, 3)}, 3, {C(1, 1), C(2, 1), C(3, 2)}, 3},
    {"ppqppqqqq", {C(1, 1), C(1, 2), C(2, 1), C(2, 2)}, 4, {C(1, 3), C(2, 3), C(3, 1), C(3, 2), C(3, 3)}, 5},
    {"pqqpqqppp", {C(1, 1), C(2, 1), C(3, 1), C(3, 2), C(3, 3)}, 5, {C(1, 2), C(1, 3), C(2, 2), C(2, 3)}, 4},
    {"pppqqpqqp", {C(1, 1), C(1, 2), C(1, 3), C(2, 3), C(3, 3)}, 5, {C(2, 1), C(2, 2), C(3, 1), C(3, 2)}, 4},
    {"ppppqqpqq", {C(1, 1), C(1, 2), C(1, 3), C(2, 1), C(3, 1)}, 5, {C(2, 2), C(2, 3), C(3, 2), C(3, 3)}, 4},
    {"pppqppqqp", {C(2, 2), C(3, 1)}, 2, {C(2, 1), C(3, 2)}, 2},
    {"pqqppqppp", {C(1, 3), C(2, 2)}, 2, {C(1, 2), C(2, 3)}, 2},
    {"ppqpqqqqq", {C(1, 2), C(2, 1)}, 2, {C(1, 1), C(2, 2)}, 2},
    {"pppppqpqq", {C(2, 2), C(3, 3)}, 2, {C(2, 3), C(3, 2)}, 2},
    {"pppqppqpp", {C(1, 2), C(2, 2), C(3, 2)}, 3, {C(1, 1), C(2, 1), C(3, 1)}, 3},
    {"pppppqppq", {C(1, 2), C(2, 2), C(3, 2)}, 3, {C(1, 3), C(2, 3), C(3, 3)}, 3},
    {"ppqqqqqqq", {C(1, 1), C(1, 2), C(1, 3)}, 3, {C(2, 1), C(2, 2), C(2, 3)}, 3},
    {"ppppppqqp", {C(2, 1), C(2, 2), C(2, 3)}, 3, {C(3, 1), C(3, 2), C(3, 3)}, 3},
};

// The division cuts off the fraction, and n must not be 0; each pattern lists at least two cells
// for both p and q.
int32_t Mean(const uint8_t* w, const uint8_t* cells, int n) {
  int32_t sum = 0;
  for (int i = 0; i < n; ++i) sum += w[cells[i]];
  return sum / n;
}

}  // namespace

extern "C" {

// Classifies 25 grey values stored row by row and returns 0 to 31, or -1 for no edge. The centre
// is tried first and the whole-window templates after it. A flat window turns all bright, and
// since every template needs a dark cell, it gives -1.
int32_t ECZoom_EdgeClass3x(const uint8_t* g) {
  uint8_t lo = g[0], hi = g[0];
  for (int i = 1; i < 25; ++i) {
    if (g[i] < lo) lo = g[i];
    if (g[i] > hi) hi = g[i];
  }
  // The midpoint of the window's own range, so faint edges count like strong ones: 10 and 201 give
  // 105. The sum is taken in 32 bits because it can reach 510.
  const int32_t t = (static_cast<int32_t>(lo) + hi) >> 1;
  uint32_t bits = 0;
  for (int i = 0; i < 25; ++i)
    if (g[i] >= t) bits |= 1u << i;
  // Cells 6..8, 11..13 and 16..18 make the 9-bit centre code.
  const uint32_t centre = ((bits >> 6) & 7u) | (((bits >> 11) & 7u) << 3) | (((bits >> 16) & 7u) << 6);
  const int32_t found = kCentreClass[centre];
  if (found >= 0 && found < 20) return found;
  if (found >= 24) return found;
  // Classes 20 to 23 also need two dark cells in the outer ring. For class 20 these are cells 3
  // and 15; if either is bright, the search goes on with the outer templates.
  if (found >= 20) {
    const int* dark = kDarkPairs[found - 20];
    if (!(bits & (1u << dark[0])) && !(bits & (1u << dark[1]))) return found;
  }
  // As with the centre, the highest matching template wins.
  int32_t outer = -1;
  for (int k = 0; k < 4; ++k)
    if ((bits & kOuterMasks[k].bright) == kOuterMasks[k].bright && (bits & kOuterMasks[k].dark) == 0) outer = 28 + k;
  return outer;
}

// Writes three values to each row for one channel. The window must be laid out like the grey one,
// since the class came from there.
void ECZoom_EdgeBlock3x(int32_t edge_class, const uint8_t* w, int32_t* row0, int32_t* row1, int32_t* row2) {
  int32_t* rows[3] = {row0, row1, row2};
  if (edge_class < 0 || edge_class > 31) {
    // Without an edge the centre pixel is simply repeated nine times.
    for (int32_t* r : rows) r[0] = r[1] = r[2] = w[12];
    return;
  }
  const Pattern& pat = kPatterns[edge_class];
  // For class 0, p is the mean of cells 6, 7 and 11 and q that of 8, 12 and 16. The layout then
  // gives the rows p p q, p q q and q q q.
  const int32_t p = Mean(w, pat.p, pat.np);
  const int32_t q = Mean(w, pat.q, pat.nq);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) rows[r][c] = pat.layout[3 * r + c] == 'p' ? p : q;
}

// The class is found once from grey and used for all three channels, so their edges fall on the
// same output pixels. `rows` is ordered by output row, then channel: entries 0, 3 and 6 belong to
// ch0.
void ECZoom_ClassifyEdge3x(const uint8_t* grey, const uint8_t* ch0, const uint8_t* ch1, const uint8_t* ch2,
                           int32_t* const* rows) {
  const int32_t k = ECZoom_EdgeClass3x(grey);
  ECZoom_EdgeBlock3x(k, ch0, rows[0], rows[3], rows[6]);
  ECZoom_EdgeBlock3x(k, ch1, rows[1], rows[4], rows[7]);
  ECZoom_EdgeBlock3x(k, ch2, rows[2], rows[5], rows[8]);
}

}  // extern "C"
