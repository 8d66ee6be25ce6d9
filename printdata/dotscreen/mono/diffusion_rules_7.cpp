// Algorithm 7 (and its 2-bit form, algorithm 1): pass-on, empty and full
// cells, the two light rules and the three four-place rules the other
// algorithms share.
#include "printdata/dotscreen/mono/diffusion_rules.h"

namespace zel::dotscreen::mono {
namespace {

// Light rule of the lowest band: one dot at the place the noise names.
void Light7a(StageState& s, StageCell& c) {
  std::int32_t* e = s.e;
  // The whole entry sum is compared once, and d is what remains after one dot's worth is taken
  // off. In each branch below, the shares of d add up to 16/16.
  const std::int32_t E = EntrySum(s, c, s.kind == StageKind::kSmall);
  if (E <= c.Th + static_cast<std::int32_t>(c.w & 15) * 4) {
    Pass7(s, E);
    return;
  }
  c.dots |= kPlaceBit[c.w & 3];
  const std::int32_t d = E - kDot;
  e[-3] += d >> 3;
  e[-2] = s.A;
  e[-5] += d >> 4;
  e[4] += d >> 4;
  e[6] += d >> 4;
  e[-1] = s.B + (d >> 3);
  s.A = s.C + (d >> 3);
  s.B = d >> 3;
  s.C = d >> 3;
  s.D = d >> 4;
  s.F = d >> 3;
  // The wider spread is paid for by overwriting s.B and s.D. With d = 320, S = 100 and w & 3 = 1,
  // B falls from 40 to 20 and D from 20 to 0, which covers the 20 added at both e[-7] and e[8].
  if (c.S <= 128) {
    e[-7] += d >> 4;
    e[8] += d >> 4;
    s.B = d >> 4;
    s.D = 0;
    // The last step out to e[-9] and e[10] uses 1/32 each, taken from the 1/16 that s.B still
    // held.
    if (c.S <= 64 || (c.w & 3) == 0) {
      e[-9] += d >> 5;
      e[10] += d >> 5;
      s.B = 0;
    }
  } else if ((c.w & 3) == 0) {
    e[-7] += d >> 4;
    e[8] += d >> 4;
    s.D = 0;
    s.B = d >> 4;
  }
}

// Keeps the error closer than Light7a: s.A and s.F alone take 5/16 and 4/16 of d, and nothing goes
// beyond e[-3] or e[6].
void Light7b(StageState& s, StageCell& c) {
  std::int32_t* e = s.e;
  const std::int32_t E = EntrySum(s, c, true);
  if (E <= c.Th + static_cast<std::int32_t>(c.w & 15) * 4) {
    Pass7(s, E);
    return;
  }
  c.dots |= kPlaceBit[c.w & 3];
  const std::int32_t d = E - kDot;
  s.D = 0;
  e[-3] += d >> 4;
  e[-2] = s.A;
  e[4] += d >> 3;
  e[-1] = s.B + (d >> 3);
  s.B = 0;
  s.F = d >> 2;
  s.A = s.C + (d >> 4) + (d >> 2);
  s.C = d >> 3;
  // Moves 1/16 of d from s.A to e[6], so the total does not change.
  if (c.S <= 576 || (c.w & 3) == 0) {
    e[6] += d >> 4;
    s.A -= d >> 4;
  }
}

}  // namespace

// Splits E into four equal quarters, for e[-1], s.A, s.C and s.F: E = 1000 gives 250 to each. Up
// to 3 units are lost to the shift.
void Pass7(StageState& s, std::int32_t E) {
  const std::int32_t q = E >> 2;
  s.e[-2] = s.A;
  s.e[-1] = s.B + q;
  s.A = s.C + q;
  s.B = 0;
  s.C = q;
  s.D = 0;
  s.F = q;
}

// Error crosses a gap for s.z empty cells and is then dropped. With s.z = 2, two cells call pass
// and the third writes zeros. s.B and s.D are not cleared here, since Pass5, Pass7 and Pass8 leave
// them at zero.
void EmptyRule(StageState& s, PassFn pass) {
  if (s.z != 0) {
    --s.z;
    pass(s, s.e[0] + s.e[1] + s.D + s.F);
    return;
  }
  s.e[-2] = 0;
  s.e[-1] = 0;
  s.A = 0;
  s.C = 0;
  s.F = 0;
}

// Sets the four places without a test and hands on the whole sum; no dot value is subtracted from
// it.
void FullRule(StageState& s, StageCell& c, PassFn pass) {
  c.dots = 15;
  pass(s, s.e[0] + s.e[1] + s.D + s.F);
}

void FourPlaceRule1(StageState& s, StageCell& c) {
  std::int32_t* e = s.e;
  const std::uint32_t h = s.h;
  // True for 2 of the 16 values of the low noise bits, 0 and 1. It replaces a missing history hit
  // at three places, while the second place instead needs both a hit and nonzero w & 6.
  const bool quiet = (c.w & 14) == 0;
  const std::int32_t tl = TestPlace(c, 0, e[0] + c.v[0] + s.F, (h & 0x111) != 0 || quiet);
  const std::int32_t P = tl >> 3, Q = tl >> 2;
  const std::int32_t tr = TestPlace(c, 1, e[1] + c.v[1] + P + Q, (h & 0x222) != 0 && (c.w & 6) != 0);
  const std::int32_t G = tr >> 3, H = tr >> 2;
  const std::int32_t bl = TestPlace(c, 2, c.v[2] + H + Q + s.D, (h & 0x444) != 0 || quiet);
  const std::int32_t K = bl >> 3, M = bl >> 2;
  const std::int32_t br = TestPlace(c, 3, c.v[3] + K + M + G + P + Q, (h & 0x888) != 0 || quiet);
  // br leaves as seven shares of U and two of V: br = 160 gives 7 * 20 + 2 * 10 = 160.
  const std::int32_t U = br >> 3, V = br >> 4;
  s.h = (h << 4) | c.dots;
  e[3] += U;
  e[-2] = s.A + K;
  e[-1] = s.B + U;
  s.A = s.C + K + U;
  s.B = M + U;
  s.C = U + V;
  s.D = U + V + H;
  s.F = K + U + G + H;
}

void FourPlaceRule2(StageState& s, StageCell& c) {
  std::int32_t* e = s.e;
  const std::uint32_t h = s.h;
  const bool quiet = (c.w & 14) == 0;
  const std::int32_t tl = TestPlace(c, 0, e[0] + c.v[0] + s.F, (h & 0x111) != 0 || quiet);
  const std::int32_t P = tl >> 3, Q = tl >> 2;
  const std::int32_t tr = TestPlace(c, 1, e[1] + (tl >> 1) + c.v[1], (h & 0x222) != 0 || quiet);
  const std::int32_t G = tr >> 3, H = tr >> 2;
  // Here the third place, not the second as in FourPlaceRule1, needs both a history hit and noise.
  const std::int32_t bl = TestPlace(c, 2, c.v[2] + H + Q + s.D, (h & 0x444) != 0 && (c.w & 6) != 0);
  const std::int32_t K = bl >> 3;
  std::int32_t R = bl >> 1, M = bl >> 2;
  if ((c.dots & 4) != 0 && (c.w & 2) != 0) {
    M = (bl >> 2) + K;
    R = M;
  }
  const std::int32_t br = TestPlace(c, 3, c.v[3] + R + G + P, (h & 0x888) != 0 || quiet);
  const std::int32_t Y = br >> 2, U = br >> 3;
  s.h = (h << 4) | c.dots;
  e[-2] = s.A;
  e[-1] = M + P + s.B;
  s.A = Y + K + s.C;
  s.C = U;
  s.B = K + U;
  s.D = Y + H;
  s.F = Y + G + H;
}

// Looks back two cells, where the other two shared rules look back three. With noise_raise false,
// as Band5 calls it, history alone decides the raised flag.
void FourPlaceRule3(StageState& s, StageCell& c, bool noise_raise) {
  std::int32_t* e = s.e;
  const std::uint32_t h = s.h;
  const bool quiet = noise_raise && (c.w & 14) == 0;
  const std::int32_t tl = TestPlace(c, 0, e[0] + c.v[0] + s.F, (h & 0x11) != 0 || quiet);
  const std::int32_t P = tl >> 3, Q = tl >> 2;
  const std::int32_t tr = TestPlace(c, 1, e[1] + c.v[1] + P + Q, (h & 0x22) != 0 || quiet);
  const std::int32_t H = tr >> 2;
  const std::int32_t bl = TestPlace(c, 2, c.v[2] + H + P + Q + s.D, (h & 0x44) != 0 || quiet);
  // X tilts the four quarters of bl without changing their sum: bl = 320 gives X = 10 and M = 80,
  // so br and s.A get 90 each, e[-1] and s.B 70 each.
  const std::int32_t X = bl >> 5, M = bl >> 2;
  const std::int32_t br = TestPlace(c, 3, c.v[3] + X + M + H + Q, (h & 0x88) != 0 || quiet);
  const std::int32_t Y = br >> 2, U = br >> 3;
  s.h = (h << 4) | c.dots;
  e[-2] = s.A;
  e[-1] = M - X + s.B;
  s.A = X + U + M + s.C;
  s.C = Y;
  s.B = Y - X + M;
  s.D = Y + H;
  s.F = H + U;
}

// The bands are tested in rising order, so each limit is the last S of its rule: 384 still runs
// Light7a and 385 runs Light7b.
void Band7(StageState& s, StageCell& c) {
  if (c.S <= 0) {
    EmptyRule(s, &Pass7);
    return;
  }
  s.z = s.run;
  if (c.S <= 384) {
    Light7a(s, c);
  } else if (c.S <= 768) {
    Light7b(s, c);
  } else if (c.S <= 1536) {
    FourPlaceRule1(s, c);
  } else if (c.S <= 3392) {
    FourPlaceRule2(s, c);
  } else if (c.S < 16320) {
    FourPlaceRule3(s, c, true);
  } else {
    FullRule(s, c, &Pass7);
  }
}

}  // namespace zel::dotscreen::mono
