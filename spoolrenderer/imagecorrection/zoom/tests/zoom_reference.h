/*
 * Enlarges a packed RGB image two or three times by working out the output block of each source
 * pixel on its own. Enlarge walks the source and hands each pixel to Block2x, which interpolates
 * one channel at a time, or to Block3x, which also weighs the cubic result against a two-tone
 * pattern picked by the edge class of the 5 by 5 neighbourhood. Source pixels are read through
 * Image::at, so windows may hang over the border. Interpolation weights are integers in units of
 * 1/1024, and nothing is carried from one pixel to the next.
 */
#pragma once
// Plain reference enlargement: the formulas computed pixel by pixel from a
// whole image whose edges are repeated, without sliding windows or tables.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace zoomref {

// Packed R, G, B image.
struct Image {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> px;
  // Positions outside the image read the nearest edge pixel: with width 4, x = -2 gives column 0
  // and x = 5 gives column 3. The image must hold at least one pixel, otherwise the clamp bounds
  // are reversed.
  uint8_t at(int32_t x, int32_t y, int ch) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return px[(static_cast<size_t>(y) * width + x) * 3 + ch];
  }
};

// Negative outer weights let a sum overshoot at sharp edges, so results need this before they are
// narrowed to a byte.
inline int32_t Clamp255(int32_t v) { return std::clamp(v, 0, 255); }

// Weights (outer, inner) of the factor-2 kernels by interpolation kind.
inline void Weights2x(int kind, int32_t& outer, int32_t& inner) {
  // The four taps outer, inner, inner, outer add up to 1024, for example -192 + 704 + 704 - 192,
  // so each filtered axis costs a shift of 10 bits. Kinds other than 2 to 4 average the two inner
  // samples.
  switch (kind) {
    case 2: outer = -192, inner = 704; break;
    case 3: outer = -256, inner = 768; break;
    case 4: outer = -384, inner = 896; break;
    default: outer = 0, inner = 512; break;
  }
}

// The 2 x 2 block of source pixel (x, y), channel ch: b[row][col].
inline void Block2x(const Image& img, int kind, int32_t x, int32_t y, int ch, int32_t b[2][2]) {
  int32_t a, c;
  Weights2x(kind, a, c);
  // s(1, 1) is the source pixel itself; the 4 by 4 window starts one pixel before it and ends two
  // after it.
  auto s = [&](int r, int col) { return static_cast<int32_t>(img.at(x - 1 + col, y - 1 + r, ch)); };
  auto vert = [&](int col) { return a * s(0, col) + c * s(1, col) + c * s(2, col) + a * s(3, col); };
  b[0][0] = s(1, 1);
  if (kind == 2 || kind == 3 || kind == 4) {
    b[0][1] = Clamp255((a * s(1, 0) + c * s(1, 1) + c * s(1, 2) + a * s(1, 3) + 512) >> 10);
    // The column sums stay unrounded until here, so both axes are rounded once: 524288 is half of
    // 1 << 20.
    b[1][1] = Clamp255((c * (vert(1) + vert(2)) + a * (vert(0) + vert(3)) + 524288) >> 20);
  } else {
    b[0][1] = Clamp255((512 * s(1, 1) + 512 * s(1, 2) + 512) >> 10);
    // Each column sum carries a factor of 1024 and two are added, hence 11 bits and a rounding
    // term of 1024.
    b[1][1] = Clamp255((vert(1) + vert(2) + 1024) >> 11);
  }
  b[1][0] = Clamp255((vert(1) + 512) >> 10);
}

// Edge class by matching the templates one by one (X bright, . dark, -
// either).
inline bool Matches(const std::string& t, const uint8_t bits[5][5], int first, int size) {
  // t holds `size` rows separated by '/'.
  int i = 0, j = 0;
  for (char ch : t) {
    if (ch == '/') {
      ++i, j = 0;
      continue;
    }
    if (ch == ' ') continue;
    const bool bright = bits[first + i][first + j];
    if ((ch == 'X' && !bright) || (ch == '.' && bright)) return false;
    ++j;
  }
  // Running out of template without a mismatch is a match, provided it had the expected number of
  // rows.
  return i == size - 1;
}

// Templates of the centre (classes 0..27) and of the whole window (28..31).
inline const char* const kCentreTemplates[28] = {
    "..X/.X-/X--", "--X/-X./X..", "X../-X./--X", "X--/.X-/..X", "-../.XX/X--", "--X/XX./..-", "X--/.XX/-..",
    "..-/XX./--X", "-.X/.X-/.X-", "-X./-X./X.-", "X.-/-X./-X.", ".X-/.X-/-.X", "-XX/X../.--", "--./..X/XX-",
    ".--/X../-XX", "XX-/..X/--.", "-X./X.-/X.-", "-.X/-.X/.X-", ".X-/-.X/-.X", "X.-/X.-/-X.", "..X/..X/XXX",
    "X../X../XXX", "XXX/..X/..X", "XXX/X../X..", "XXX/.XX/X.X", "X.X/XX./XXX", "X.X/.XX/XXX", "XXX/XX./X.X",
};
inline const char* const kOuterTemplates[4] = {
    ".X---/-.X--/-.X--/-.X--/--.X-",
    "---X./--X.-/--X.-/--X.-/-X.--",
    "----./-...X/.XXX-/X----/-----",
    "-----/X----/.XXX-/-...X/----.",
};

// Returns 0..31, or -1 when no template fits. A flat window gives -1: its threshold equals its
// only value, so all cells are bright, while each template asks for at least one dark cell.
inline int32_t EdgeClass(const uint8_t g[5][5]) {
  int lo = 255, hi = 0;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) lo = std::min<int>(lo, g[i][j]), hi = std::max<int>(hi, g[i][j]);
  // The threshold is the middle of the window's range, not a fixed level: values from 40 to 200
  // give 120, and 120 itself counts as bright.
  const int t = (lo + hi) >> 1;
  uint8_t bits[5][5];
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) bits[i][j] = g[i][j] >= t;
  int32_t found = -1;
  for (int k = 0; k < 28; ++k)
    if (Matches(kCentreTemplates[k], bits, 1, 3)) found = k;  // overlaps: the higher class
  bool decided = found >= 0;
  // Classes 20 to 23 also need two cells of the outer ring to be dark. If one is bright, a lower
  // class that matched as well is not taken up again; the search moves on to the whole-window
  // templates.
  if (found == 20) decided = !bits[0][3] && !bits[3][0];
  if (found == 21) decided = !bits[0][1] && !bits[3][4];
  if (found == 22) decided = !bits[1][0] && !bits[4][3];
  if (found == 23) decided = !bits[1][4] && !bits[4][1];
  if (decided) return found;
  found = -1;
  for (int k = 0; k < 4; ++k)
    if (Matches(kOuterTemplates[k], bits, 0, 5)) found = 28 + k;
  return found;
}

// Pattern block of one channel window w[5][5] for a class.
inline void PatternBlock(int32_t k, const uint8_t w[5][5], int32_t out[3][3]) {
  struct Row {
    const char* layout;  // rows separated by '/'
    const char* p;       // cells "ij ij ..."
    const char* q;
  };
  // Indexed by edge class, so the row order must follow the two template arrays. For class 0, p
  // averages cells 11, 12 and 21, q averages 13, 22 and 31, and the layout places p in the upper
  // left and q in the lower right.
  static const Row table[32] = {
      {"ppq/pqq/qqq", "11 12 21", "13 22 31"},       {"ppp/ppq/pqq", "13 22 31", "23 32 33"},
      {"pqq/ppq/ppp", "11 22 33", "12 13 23"},       {"ppp/qpp/qqp", "11 22 33", "21 31 32"},
      {"ppp/pqq/qqq", "12 13 21", "22 23 31"},       {"ppp/ppq/qqq", "13 21 22", "23 31 32"},
      {"ppp/qpp/qqq", "11 22 23", "21 32 33"},       {"ppp/qqp/qqq", "11 12 23", "21 22 33"},
      {"ppq/pqq/pqq", "12 21 31", "13 22 32"},       {"ppq/ppq/pqq", "12 22 31", "13 23 32"},
      {"pqq/ppq/ppq", "11 22 32", "12 23 33"},       {"pqq/pqq/ppq", "11 21 32", "12 22 33"},
      {"pqq/qqq/qqq", "12 13 21", "22 23 31"},       {"ppp/ppp/ppq", "13 21 22", "23 31 32"},
      {"ppp/ppp/qpp", "11 22 23", "21 32 33"},       {"ppq/ppp/ppp", "21 22 33", "11 12 23"},
      {"pqq/qqq/qqq", "12 21 31", "13 22 32"},       {"ppp/ppp/ppq", "12 22 31", "13 23 32"},
      {"ppq/ppp/ppp", "11 22 32", "12 23 33"},       {"ppp/ppp/qpp", "12 22 33", "11 21 32"},
      {"ppq/ppq/qqq", "11 12 21 22", "13 23 31 32 33"}, {"pqq/pqq/ppp", "11 21 31 32 33", "12 13 22 23"},
      {"ppp/qqp/qqp", "11 12 13 23 33", "21 22 31 32"}, {"ppp/pqq/pqq", "11 12 13 21 31", "22 23 32 33"},
      {"ppp/qpp/qqp", "22 31", "21 32"},             {"pqq/ppq/ppp", "13 22", "12 23"},
      {"ppq/pqq/qqq", "12 21", "11 22"},             {"ppp/ppq/pqq", "22 33", "23 32"},
      {"ppp/qpp/qpp", "12 22 32", "11 21 31"},       {"ppp/ppq/ppq", "12 22 32", "13 23 33"},
      {"ppq/qqq/qqq", "11 12 13", "21 22 23"},       {"ppp/ppp/qqp", "21 22 23", "31 32 33"},
  };
  // Without an edge class the pattern is the centre pixel repeated nine times.
  if (k < 0 || k > 31) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) out[r][c] = w[2][2];
    return;
  }
  // Averages cells named by row and column digits, rounding down: values 10, 20 and 40 give 70 / 3
  // = 23. The extra ++s steps over the second digit.
  auto mean = [&](const char* cells) {
    int32_t sum = 0, n = 0;
    for (const char* s = cells; *s; ++s) {
      if (*s == ' ') continue;
      sum += w[s[0] - '0'][s[1] - '0'];
      ++n, ++s;
    }
    if (n == 2) return sum >> 1;
    if (n == 4) return sum >> 2;
    return sum / n;
  };
  const int32_t p = mean(table[k].p), q = mean(table[k].q);
  const std::string layout = table[k].layout;
  int r = 0, c = 0;
  for (char ch : layout) {
    if (ch == '/') {
      ++r, c = 0;
      continue;
    }
    out[r][c++] = ch == 'p' ? p : q;
  }
}

// Taps run from the neighbour on the far side, through the pixel itself and the neighbour being
// approached, to the one beyond. The sets for kinds 3 and below add up to 1023, yet rounding still
// keeps a flat area: 255 * 1023 + 512 shifted by 10 is 255.
inline void Weights3x(int kind, int32_t h[4]) {
  static const int32_t sets[3][4] = {{-152, 834, 417, -76}, {-228, 872, 493, -114}, {-303, 910, 569, -152}};
  const int i = kind == 3 ? 1 : (kind == 4 ? 2 : 0);
  for (int k = 0; k < 4; ++k) h[k] = sets[i][k];
}

// The 3 x 3 block of source pixel (x, y): out[ch][row][col].
inline void Block3x(const Image& img, int kind, int32_t x, int32_t y, int32_t out[3][3][3]) {
  int32_t h[4];
  Weights3x(kind, h);
  uint8_t w[3][5][5], g[5][5];
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      int sum = 0;
      for (int ch = 0; ch < 3; ++ch) sum += w[ch][i][j] = img.at(x - 2 + j, y - 2 + i, ch);
      g[i][j] = static_cast<uint8_t>(sum / 3);
    }
  // One class, taken from the grey window, serves all three channels, so their patterns split
  // along the same line.
  const int32_t k = EdgeClass(g);
  int32_t cubic[3][3][3], pattern[3][3][3];
  for (int ch = 0; ch < 3; ++ch) {
    PatternBlock(k, w[ch], pattern[ch]);
    auto s = [&](int i, int j) { return static_cast<int32_t>(w[ch][i][j]); };
    // Vertical taps for rows at y - 1/3 (upper) and y + 1/3 (lower).
    auto up = [&](int j) { return h[0] * s(3, j) + h[1] * s(2, j) + h[2] * s(1, j) + h[3] * s(0, j); };
    auto low = [&](int j) { return h[0] * s(1, j) + h[1] * s(2, j) + h[2] * s(3, j) + h[3] * s(4, j); };
    // v is the up or low column sum, still scaled by 1024, so the second pass brings the scale to
    // 20 bits. Left and right use the same taps mirrored about column 2.
    auto horiz_left = [&](auto v) { return (h[0] * v(3) + h[1] * v(2) + h[2] * v(1) + h[3] * v(0) + 524288) >> 20; };
    auto horiz_right = [&](auto v) { return (h[0] * v(1) + h[1] * v(2) + h[2] * v(3) + h[3] * v(4) + 524288) >> 20; };
    int32_t(*b)[3] = cubic[ch];
    b[0][0] = Clamp255(horiz_left(up));
    b[0][1] = Clamp255((up(2) + 512) >> 10);
    b[0][2] = Clamp255(horiz_right(up));
    b[2][0] = Clamp255(horiz_left(low));
    b[2][1] = Clamp255((low(2) + 512) >> 10);
    b[2][2] = Clamp255(horiz_right(low));
    b[1][0] = Clamp255((h[0] * s(2, 3) + h[1] * s(2, 2) + h[2] * s(2, 1) + h[3] * s(2, 0) + 512) >> 10);
    b[1][1] = s(2, 2);
    b[1][2] = Clamp255((h[0] * s(2, 1) + h[1] * s(2, 2) + h[2] * s(2, 3) + h[3] * s(2, 4) + 512) >> 10);
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // The brightness of the cubic pixel decides for all channels together: a sum above 384 (a
      // mean above 128) takes the brighter of cubic and pattern, any other sum the darker. Cubic
      // values 200, 100 and 90 add up to 390, so each channel takes its maximum.
      const int32_t sum = cubic[0][r][c] + cubic[1][r][c] + cubic[2][r][c];
      for (int ch = 0; ch < 3; ++ch)
        out[ch][r][c] = sum > 384 ? std::max(cubic[ch][r][c], pattern[ch][r][c])
                                  : std::min(cubic[ch][r][c], pattern[ch][r][c]);
    }
}

// Whole enlarged image (R, G, B) of factor 2 (2w - 1 by 2h - 1) or 3; with
// a row filter only the blocks of the source rows it accepts are made.
inline bool AllRows(int32_t) { return true; }

inline Image Enlarge(const Image& img, int factor, int kind, bool (*rows)(int32_t) = AllRows) {
  Image out;
  out.width = factor == 2 ? 2 * img.width - 1 : 3 * img.width;
  out.height = factor == 2 ? 2 * img.height - 1 : 3 * img.height;
  out.px.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
  for (int32_t y = 0; y < img.height; ++y) {
    // Rows refused by the filter stay zero in the output, which keeps its full size.
    if (!rows(y)) continue;
    for (int32_t x = 0; x < img.width; ++x) {
      if (factor == 2) {
        for (int ch = 0; ch < 3; ++ch) {
          int32_t b[2][2];
          Block2x(img, kind, x, y, ch, b);
          for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
              const int32_t ox = 2 * x + c, oy = 2 * y + r;
              // The last source column and row have no successor to interpolate towards, so their
              // second half is dropped: width 4 gives 7 columns, and x = 3 with c = 1 would land
              // on column 7.
              if (ox < out.width && oy < out.height)
                out.px[(static_cast<size_t>(oy) * out.width + ox) * 3 + ch] = static_cast<uint8_t>(b[r][c]);
            }
        }
      } else {
        int32_t b[3][3][3];
        Block3x(img, kind, x, y, b);
        for (int ch = 0; ch < 3; ++ch)
          for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
              out.px[(static_cast<size_t>(3 * y + r) * out.width + 3 * x + c) * 3 + ch] =
                  static_cast<uint8_t>(b[ch][r][c]);
      }
    }
  }
  return out;
}

}  // namespace zoomref
