/*
 * Computes the plane words, detail flags and final seed that a row-pair kernel should produce, so
 * tests can compare the two. Run walks the columns two at a time: it gathers four pixels, decides
 * between detail and flat, looks up ink amounts through EntryInks and stores them in plane order.
 * The random bits, the offset and the run state follow the block order, so blocks cannot be
 * computed out of turn.
 */
#pragma once
// A straightforward model of the row-pair separation, one ink at a time,
// for the kernel tests and the band tests.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "printdata/dotscreen/separation/separation_table.h"

namespace zel::dotscreen::testing {

// Ink amounts of a grid entry, in ink order.
inline std::vector<int> Inks(const std::uint32_t* w, int k) {
  auto byte = [&](int word, int b) { return static_cast<int>((w[word] >> (8 * b)) & 0xFF); };
  switch (k) {
    case 1: return {byte(0, 3)};
    case 4: return {byte(0, 3), byte(0, 2), byte(0, 1), byte(0, 0)};
    // With five inks the fifth sits in byte 2 of word 0, between inks 0 and 1.
    case 5: return {byte(0, 3), byte(0, 1), byte(1, 3), byte(1, 1), byte(0, 2)};
    default: {
      std::vector<int> v = {byte(0, 3), byte(0, 2), byte(0, 1), byte(0, 0), byte(1, 3), byte(1, 1), byte(1, 2)};
      if (k >= 8) v.push_back(byte(1, 0));
      if (k == 10) v.push_back(byte(2, 3)), v.push_back(byte(2, 1));
      v.resize(static_cast<std::size_t>(k));
      return v;
    }
  }
}

// The ink a plane shows: ink k up to five inks, ink order[k] from six on.
inline int InkOfPlane(int plane, int k) {
  // With seven inks, plane 1 shows ink 2 and plane 4 shows ink 1.
  static constexpr int kOrder[10] = {0, 2, 4, 5, 1, 3, 6, 7, 8, 9};
  return k < 6 ? plane : kOrder[plane];
}

struct Pattern {
  std::int32_t scale;
  std::uint32_t columns, advances, count;
};
constexpr Pattern kOneToOne{0, 0x22222222, 0x22222222, 8};
constexpr Pattern kHalving{-1, 0x44444444, 0x44444444, 8};
// Nibbles are read from the low end: columns 1, 2, 1 and advances 0, 1, 1. Pixel 0 fills columns 0
// to 2 and pixel 1 columns 3 to 5.
constexpr Pattern kThreeToOne{2, 0x00121121, 0x00110110, 6};
constexpr Pattern kFourToThree{1027, 0x12121212, 0x12121212, 8};

// A straightforward model of the row-pair separation, one ink at a time.
struct SeparationModel {
  const SeparationTable* table;
  int k;
  // Run writes by index, so each plane, like detail, must already reach x1 / 2 blocks.
  std::vector<std::vector<std::uint32_t>> planes;  // plane words by block
  std::vector<bool> detail;
  std::uint32_t seed;

  std::vector<int> EntryInks(const int* channel) const {
    const int g = 32;
    const int channels = k == 1 ? 1 : 3;
    int q[3];
    // Gray uses its one channel on all three axes, which keeps it on the grid's diagonal.
    for (int c = 0; c < 3; ++c) q[c] = channel[channels == 1 ? 0 : c];
    const std::uint32_t words = SeparationEntryWords(k);
    return Inks(table->grid + ((q[0] * g + q[1]) * g + q[2]) * words, k);
  }

  void Run(const std::vector<std::uint8_t>& up, const std::vector<std::uint8_t>& lo, const Pattern& p, int x0,
           int x1) {
    const int ch = k == 1 ? 1 : 3;
    std::size_t at = 0;
    int nibble = 0;
    bool restart = true;
    int remembered[3] = {-9, -9, -9};
    std::vector<int> previous;
    std::uint32_t s = seed;
    int r = 0;
    for (int x = x0; x < x1; x += 2) {
      if (x % 4 == 0 || x == x0) r = static_cast<int>((s >> 24) & 254);
      // The second block of a four-column group takes the offset shifted by 128 within 0 to 255:
      // 200 becomes 72, 50 becomes 178.
      const int off = x % 4 == 0 ? r : (r < 128 ? r + 128 : r - 128);
      int px[4][3];
      bool one_column = false;
      for (int c = 0; c < ch; ++c) {
        if (p.scale == -1) {
          auto combine = [&](const std::vector<std::uint8_t>& row, std::size_t i) {
            const int a = row[at + i * ch + c], b = row[at + (i + 1) * ch + c];
            // Gray halving keeps the smaller value, colour the mean rounded down.
            return k == 1 ? std::min(a, b) : (a + b) / 2;
          };
          px[0][c] = combine(up, 0), px[1][c] = combine(up, 2), px[2][c] = combine(lo, 0), px[3][c] = combine(lo, 2);
        } else {
          one_column = ((p.columns >> (4 * nibble)) & 15) == 1;
          const std::size_t next = one_column ? 0 : static_cast<std::size_t>(ch);
          px[0][c] = up[at + c], px[1][c] = up[at + next + c], px[2][c] = lo[at + c], px[3][c] = lo[at + next + c];
        }
      }
      if (p.scale == -1) {
        at += static_cast<std::size_t>(4 * ch);
      } else {
        at += ((p.advances >> (4 * nibble)) & 15) * static_cast<std::size_t>(ch);
        nibble = (nibble + 1) % static_cast<int>(p.count);
      }
      bool is_detail = false;
      for (int c = 0; c < ch; ++c) {
        auto large = [](int d) { return d > 25 || d < -25; };
        if (one_column) {
          is_detail |= large(px[0][c] - px[2][c]);
        } else {
          // Only these three pairs count. Pixels 100, 120 over 145, 110 are flat, though the left
          // two differ by 45.
          is_detail |= large(px[0][c] - px[3][c]) || large(px[1][c] - px[0][c]) || large(px[1][c] - px[2][c]);
        }
      }
      std::vector<std::uint32_t> words(static_cast<std::size_t>(k));
      if (is_detail) {
        std::vector<int> inks[4];
        for (int i = 0; i < 4; ++i) {
          int q[3];
          // The offset picks one of two neighbouring nodes: coordinate 640 goes to node 2 with
          // offset 100 and to node 3 with 128.
          for (int c = 0; c < ch; ++c) q[c] = (static_cast<int>(table->coordinate[px[i][c]]) + off) / 256;
          inks[i] = EntryInks(q);
        }
        for (int pl = 0; pl < k; ++pl) {
          const int ink = InkOfPlane(pl, k);
          words[pl] = static_cast<std::uint32_t>(inks[0][ink] << 24 | inks[1][ink] << 16 | inks[2][ink] << 8 |
                                                 inks[3][ink]);
        }
        restart = true;
      } else {
        int q[3], q2[3];
        bool differs = false;
        for (int c = 0; c < ch; ++c) {
          const int avg = (px[0][c] + px[1][c] + px[2][c] + px[3][c] + static_cast<int>((s >> 23) & 3)) / 4;
          const int v = static_cast<int>(table->coordinate[avg]) + off / 2;
          // A second lookup half a node further on smooths the step: coordinate 640 with offset
          // 100 gives 690, so nodes 2 and 3 are averaged.
          q[c] = v / 256, q2[c] = (v + 128) / 256;
          differs |= q[c] != q2[c];
        }
        std::vector<int> amounts = EntryInks(q);
        if (differs) {
          const std::vector<int> second = EntryInks(q2);
          const int t = static_cast<int>((s >> 22) & 1);
          for (int i = 0; i < k; ++i) amounts[i] = (amounts[i] + second[i] + t) / 2;
        }
        bool run = !restart;
        // The comparison is with the last flat block, not the start of the run, so a slow drift
        // can go on. A detail block ends the run.
        for (int c = 0; c < ch; ++c) run = run && std::abs(px[0][c] - remembered[c]) <= (c == 2 ? 20 : 8);
        if (run) {
          const int u = static_cast<int>((s >> 20) & 1);
          for (int i = 0; i < k; ++i) amounts[i] = (amounts[i] + previous[i] + u) / 2;
        }
        previous = amounts;
        for (int c = 0; c < ch; ++c) remembered[c] = px[0][c];
        restart = false;
        // A flat word is one amount from 0 to 255, a detail word four packed bytes; the detail
        // flag tells them apart.
        for (int pl = 0; pl < k; ++pl) words[pl] = static_cast<std::uint32_t>(amounts[InkOfPlane(pl, k)]);
      }
      for (int pl = 0; pl < k; ++pl) planes[pl][x / 2] = words[pl];
      detail[x / 2] = is_detail;
      // Stepped once per block of either kind, after its bits are used.
      s = s * 17 - 1;
    }
    seed = s;
  }
};

}  // namespace zel::dotscreen::testing
