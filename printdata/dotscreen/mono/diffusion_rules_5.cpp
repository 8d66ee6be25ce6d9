// Algorithm 5 (2 bits per dot): its pass-on, the light band of six
// sub-bands and the finer four-place bands.
#include "printdata/dotscreen/mono/diffusion_rules.h"

#include <initializer_list>

namespace zel::dotscreen::mono {
namespace {

// Sets at most one dot in the cell and spreads the remainder d in shifted shares. The lower S is,
// the farther the shares reach: e[-5] to e[8] from 449 up, widening to e[-17] to e[18] at 64 and
// below. e[-2] and e[-1] are assigned, not added to, because they take the totals that the
// previous call left in s.A and s.B.
void Light5(StageState& s, StageCell& c) {
  std::int32_t* e = s.e;
  const std::int32_t E = EntrySum(s, c, s.kind == StageKind::kSmall);
  // The low four noise bits raise the threshold by 0 to 60 in steps of 4: w & 15 = 6 adds 24, and
  // its low two bits then choose place 2. A sum that just equals the threshold sets no dot and
  // goes to Pass5.
  if (E <= c.Th + static_cast<std::int32_t>(c.w & 15) * 4) {
    Pass5(s, E);
    return;
  }
  c.dots |= kPlaceBit[c.w & 3];
  c.force_small = true;
  const std::int32_t d = E - kDot;
  const std::int32_t d3 = d >> 3, d4 = d >> 4, d5 = d >> 5, d6 = d >> 6, d7 = d >> 7;
  const std::int32_t S = c.S;
  if (S >= 449) {
    e[-3] += d4;
    e[-5] += d5;
    e[8] += d4;
    // s.A, s.B and s.C must be read before they are refilled below: A and B go out to the line
    // now, while C moves into the new A and reaches the line on the next call.
    e[-2] = s.A;
    e[-1] = s.B + d5 + d4;
    e[6] += d3;
    e[4] += d5 + d3;
    s.A = s.C + d4 + d6;
    s.B = s.C = s.D = d4 + d6;
    s.F = d3 + d6;
  } else if (S >= 321) {
    e[-3] += d4;
    e[-7] += d5;
    e[-5] += d4 - d6;
    e[8] += d4 + d6;
    e[-2] = s.A;
    e[-1] = s.B + d4 + d6;
    e[4] += d3 + d6;
    e[6] += d3 - d6;
    s.A = s.C + d5 + d4;
    s.B = s.C = s.D = d4 + d6;
    s.F = d3;
  } else if (S >= 257) {
    e[-5] += d4;
    e[-9] += d4 - d6;
    e[10] += d4;
    e[-7] += d4 - d7;
    e[-3] += d7 + d4;
    e[-2] = s.A;
    e[-1] = s.B + d4;
    e[4] += d5 + d4;
    e[6] += d5 + d4;
    e[8] += d6 + d4;
    s.A = s.C + d6 + d4;
    s.B = s.C = s.D = d4;
    s.F = d3 - d6;
  } else if (S >= 193) {
    e[-11] += (d6 + d4) >> 1;
    e[-9] += d4 - d6;
    e[-7] += d4 - d6;
    e[-3] += d4;
    e[10] += d4;
    e[-5] += d4 - d7;
    e[-2] = s.A;
    e[-1] = s.B + d4;
    e[4] += d5 + d4;
    e[8] += d6 + d4;
    e[6] += d7 + d6 + d4;
    e[12] += d4 - d7;
    s.A = s.C + d4;
    s.B = s.C = s.D = d4;
    s.F = d4;
  } else if (S >= 129) {
    // With d = 640, d4 is 40, d5 20 and d6 10: e[-13] and e[14] get 20 each, the five looped
    // entries and e[12] 30 each, e[4] and e[6] 50 each, and e[8], e[10], e[-1], A, B, C, D and F
    // 40 each, which is 640 again.
    e[-13] += d5;
    for (int j : {-11, -9, -7, -5, -3}) e[j] += d6 + d5;
    e[8] += d4;
    e[10] += d4;
    e[-2] = s.A;
    e[-1] = s.B + d4;
    e[4] += d6 + d4;
    e[6] += d6 + d4;
    e[12] += d6 + d5;
    e[14] += d5;
    s.A = s.C + d4;
    s.B = s.C = s.D = d4;
    s.F = d4;
  } else {
    e[-13] += d5;
    e[-15] += d5;
    for (int j : {-7, -5, -3}) e[j] += d6 + d5;
    e[4] += d4;
    e[6] += d4;
    e[14] += d5;
    e[16] += d5;
    e[-2] = s.A;
    e[-1] = s.B + d4;
    e[8] += d6 + d5;
    if (S > 64) {
      for (int j : {-11, -9, 10, 12}) e[j] += d6 + d5;
      s.B = s.D = d4;
    } else {
      // The two extra ends take 4/64 of d. The four looped entries drop from 3/64 to 2.5/64 each,
      // and s.B and s.D from 4/64 to 3/64, which frees the same 4/64, so the total still matches d
      // apart from rounding.
      e[-17] += d5;
      e[18] += d5;
      for (int j : {-11, -9, 10, 12}) e[j] += (d3 + d5) >> 2;
      s.B = s.D = d4 - d6;
    }
    s.A = s.C + d4;
    s.C = d4;
    s.F = d4;
  }
}

// The places of the four-place bands, each raised when the history finds a
// dot under its mask.
struct Places5 {
  std::int32_t tl, tr, bl, br;
};

// The history holds four dot bits per cell, newest cell lowest. 0x1F therefore matches a dot
// anywhere in the last cell or bit 0 of the one before; 0xCF matches the last cell or bits 2 and 3
// of the one before.
bool Raised(const StageState& s, std::uint32_t mask) { return (s.h & mask) != 0; }

// The test order is fixed, since each later place takes shares of what TestPlace returned for the
// earlier ones. TL = 320 gives TR 110, BL 40, BR 150 and e[3] 20, again 320. The shares of each
// place add up to one, so a changed shift has to be balanced by another.
void Band641(StageState& s, StageCell& c) {
  std::int32_t* e = s.e;
  const std::int32_t TL = TestPlace(c, 0, e[0] + c.v[0] + s.F, Raised(s, 0x1F));
  const std::int32_t TR = TestPlace(c, 1, e[1] + c.v[1] + (TL >> 2) + (TL >> 5) + (TL >> 4), Raised(s, 0x3F));
  const std::int32_t BL = TestPlace(c, 2, c.v[2] + (TR >> 2) + (TL >> 3) + s.D, Raised(s, 0x4F));
  const std::int32_t BR = TestPlace(
      c, 3, c.v[3] + (BL >> 3) + (BL >> 4) + (TR >> 2) + (TL >> 2) + (TL >> 5) + (TL >> 4) + (TL >> 3),
      Raised(s, 0xCF));
  // Shifted in after the four tests, because their masks must see earlier cells and c.dots is not
  // complete until now.
  s.h = (s.h << 4) | c.dots;
  e[-2] = s.A + (BR >> 4);
  e[-1] = (BR >> 4) + (BL >> 3) + s.B;
  e[3] += (BR >> 4) + (BL >> 4) + (BL >> 3) + (TR >> 4) + (TL >> 4);
  e[4] += (BR >> 4) + (TR >> 3);
  s.A = (BR >> 3) + (BL >> 3) + s.C;
  s.B = BR >> 3;
  s.C = BL >> 4;
  s.D = (BL >> 3) + (BR >> 2) + (TR >> 4) + (TR >> 3);
  s.F = (BR >> 2) + (BL >> 4) + (BL >> 3) + (TR >> 3);
}

// Follows Band641 but moves weight of TL from BL to BR: TL = 320 gives TR 110, BL 20, BR 170 and
// e[3] 20.
void Band1473(StageState& s, StageCell& c) {
  std::int32_t* e = s.e;
  const std::int32_t TL = TestPlace(c, 0, e[0] + c.v[0] + s.F, Raised(s, 0x1F));
  const std::int32_t TR = TestPlace(c, 1, e[1] + c.v[1] + (TL >> 2) + (TL >> 5) + (TL >> 4), Raised(s, 0x3F));
  const std::int32_t BL = TestPlace(c, 2, c.v[2] + (TR >> 4) + (TR >> 3) + (TL >> 4) + s.D, Raised(s, 0x4F));
  const std::int32_t BR = TestPlace(
      c, 3, c.v[3] + (TR >> 5) + (TL >> 1) + (BL >> 4) + (BL >> 3) + (TR >> 4) + (TR >> 2) + (TL >> 5),
      Raised(s, 0xCF));
  s.h = (s.h << 4) | c.dots;
  e[-2] = s.A + (BR >> 4);
  e[-1] = (BR >> 4) + (BL >> 3) + s.B;
  e[3] += (BR >> 4) + (BL >> 4) + (BL >> 3) + (TR >> 4) + (TL >> 4);
  e[4] += (BR >> 4) + (TR >> 3);
  s.A = (BR >> 3) + (BL >> 3) + s.C;
  s.B = BR >> 3;
  s.C = BL >> 4;
  s.D = (BL >> 3) + (BR >> 2) + (TR >> 4) + (TR >> 3);
  s.F = (TR >> 5) + (BR >> 2) + (BL >> 4) + (BL >> 3) + (TR >> 4);
}

// TL is split 13/32 to TR, 3/32 to BL, 14/32 to BR and 2/32 to e[3].
void Band1793(StageState& s, StageCell& c) {
  std::int32_t* e = s.e;
  const std::int32_t TL = TestPlace(c, 0, e[0] + c.v[0] + s.F, Raised(s, 0x1F));
  const std::int32_t TR = TestPlace(c, 1, e[1] + c.v[1] + (TL >> 2) + (TL >> 5) + (TL >> 3), Raised(s, 0x3F));
  const std::int32_t BL = TestPlace(c, 2, c.v[2] + (TR >> 4) + (TL >> 5) + (TL >> 4) + s.D, Raised(s, 0x4F));
  const std::int32_t BR = TestPlace(
      c, 3, c.v[3] + (TR >> 5) + (BL >> 3) + (TR >> 3) + (TR >> 2) + (TL >> 2) + (TL >> 4) + (TL >> 3),
      Raised(s, 0xCF));
  s.h = (s.h << 4) | c.dots;
  e[-2] = s.A + (BR >> 4);
  e[-1] = (BR >> 4) + (BL >> 4) + (BL >> 3) + s.B;
  e[3] += (BL >> 2) + (BR >> 3) + (TR >> 4) + (TL >> 4);
  e[4] += (TR >> 5) + (BR >> 4) + (TR >> 3);
  s.A = s.C + (BR >> 4);
  s.B = (BL >> 5) + (BR >> 4) + (BR >> 3) + (BL >> 4);
  s.C = BL >> 4;
  s.D = (BR >> 2) + (BL >> 5) + (TR >> 5) + (BL >> 4) + (TR >> 3);
  s.F = (TR >> 5) + (BR >> 4) + (BR >> 3) + (BL >> 4) + (BL >> 3) + (TR >> 3);
}

// TL has no share in e[3] here; its last 2/32 go into s.D, which the BL test of a following
// four-place cell picks up.
void Band2881(StageState& s, StageCell& c) {
  std::int32_t* e = s.e;
  const std::int32_t TL = TestPlace(c, 0, e[0] + c.v[0] + s.F, Raised(s, 0x1F));
  const std::int32_t TR = TestPlace(c, 1, e[1] + c.v[1] + (TL >> 2) + (TL >> 5) + (TL >> 4), Raised(s, 0x3F));
  const std::int32_t BL = TestPlace(
      c, 2, c.v[2] + (TR >> 5) + (TR >> 3) + (TR >> 2) + (TL >> 5) + (TL >> 3) + s.D, Raised(s, 0x4F));
  const std::int32_t BR = TestPlace(
      c, 3, c.v[3] + (BL >> 4) + (TR >> 5) + (BL >> 3) + (TR >> 2) + (TL >> 2) + (TL >> 4) + (TL >> 3),
      Raised(s, 0xCF));
  s.h = (s.h << 4) | c.dots;
  e[-2] = s.A + (BL >> 4) + (BR >> 4);
  e[-1] = (BL >> 2) + (BR >> 4) + (BL >> 4) + s.B;
  e[3] += (TR >> 4) + (BL >> 3);
  e[4] += TR >> 3;
  s.A = (BL >> 3) + (BR >> 3) + s.C;
  s.B = (BR >> 3) + (BR >> 4) + (BL >> 4);
  s.C = BR >> 3;
  s.D = (BR >> 2) + (BL >> 3) + (TL >> 4);
  s.F = (BR >> 3) + (BR >> 4) + (TR >> 3);
}

// TL is spent inside the cell: half to TR, a quarter each to BL and BR. The other places hand
// their rest on through e[-1] and the carried fields, with nothing added to farther line entries.
void Band11521(StageState& s, StageCell& c) {
  std::int32_t* e = s.e;
  const std::int32_t TL = TestPlace(c, 0, e[0] + c.v[0] + s.F, Raised(s, 0x1F));
  const std::int32_t TR = TestPlace(c, 1, e[1] + (TL >> 1) + c.v[1], Raised(s, 0x3F));
  const std::int32_t BL = TestPlace(c, 2, c.v[2] + (TR >> 2) + (TL >> 2) + s.D, Raised(s, 0x4F));
  std::int32_t R = BL >> 1, M = BL >> 2;
  // With a dot at bit 2 and noise bit 1 set, the shares 1/2 and 1/4 become 3/8 and 3/8. BL = 80
  // then gives 30 and 30 in place of 40 and 20, so the sum is kept.
  if ((c.dots & 4) != 0 && (c.w & 2) != 0) {
    M = (BL >> 3) + (BL >> 2);
    R = M;
  }
  const std::int32_t BR = TestPlace(c, 3, c.v[3] + (TR >> 3) + R + (TL >> 2), Raised(s, 0xCF));
  s.h = (s.h << 4) | c.dots;
  e[-2] = s.A;
  e[-1] = M + s.B;
  s.A = (BR >> 2) + (BL >> 3) + s.C;
  s.B = (BL >> 3) + (BR >> 3);
  s.C = BR >> 3;
  s.D = (TR >> 2) + (BR >> 2);
  s.F = (BR >> 2) + (TR >> 3) + (TR >> 2);
}

}  // namespace

// Hands on E without a dot as four shares of 3/16 and two of 1/8. E = 1600 gives t = 200 and u =
// 300, and 4 * 300 + 2 * 200 = 1600.
void Pass5(StageState& s, std::int32_t E) {
  const std::int32_t t = E >> 3;
  const std::int32_t u = t + (E >> 4);
  s.e[-4] += u;
  s.e[-2] = s.A + u;
  s.e[-1] = s.B;
  s.e[4] += u;
  s.A = s.C + t;
  s.B = 0;
  s.C = t;
  s.D = 0;
  s.F = u;
}

void Band5(StageState& s, StageCell& c) {
  if (c.S <= 0) {
    EmptyRule(s, &Pass5);
    return;
  }
  // A cell with S above zero reloads the count that EmptyRule uses up, so the empty cells after it
  // still pass error on for s.run cells.
  s.z = s.run;
  if (c.S <= 640) {
    Light5(s, c);
  } else if (c.S <= 1472) {
    Band641(s, c);
  } else if (c.S <= 1792) {
    Band1473(s, c);
  } else if (c.S <= 2880) {
    Band1793(s, c);
  } else if (c.S <= 5440) {
    Band2881(s, c);
  } else if (c.S <= 11520) {
    FourPlaceRule3(s, c, false);
  } else if (c.S < 16320) {
    Band11521(s, c);
  } else {
    FullRule(s, c, &Pass5);
    c.force_small = true;
  }
}

}  // namespace zel::dotscreen::mono
