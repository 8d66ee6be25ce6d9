// Algorithm 8 (and its 2-bit form, algorithm 3): its pass-on, the light
// rule with the wide error spread and the moderate rule.
#include "printdata/dotscreen/mono/diffusion_rules.h"

#include <initializer_list>

namespace zel::dotscreen::mono {
namespace {

// Sets at most one dot and spreads d in shares that add up to 16/16 in every branch. Both S and
// the chosen place select the spread, so a changed share must be balanced within its own branch.
void Light8a(StageState& s, StageCell& c) {
  std::int32_t* e = s.e;
  const std::int32_t E = EntrySum(s, c, s.kind == StageKind::kSmall);
  if (E <= c.Th + static_cast<std::int32_t>(c.w & 15) * 4) {
    Pass8(s, E);
    return;
  }
  const std::uint32_t place = c.w & 3;
  c.dots |= kPlaceBit[place];
  const std::int32_t d = E - kDot;
  const std::int32_t d3 = d >> 3, d4 = d >> 4;
  if (c.S >= 321) {
    e[-2] = s.A;
    e[-1] = s.B + d3;
    // Place 0 spreads d over both sides from e[-7] to e[8]. The other places put half of d into
    // e[4] and leave s.B, s.C and s.D at zero.
    if (place == 0) {
      e[-7] += d4;
      e[-5] += d3;
      e[-3] += d4;
      e[4] += d3;
      e[6] += d4;
      e[8] += d4;
      s.A = s.C + d4;
      s.B = s.C = s.D = d4;
      s.F = d3;
    } else {
      e[-5] += d4;
      e[-3] += d3;
      e[4] += d >> 1;
      s.A = s.C + d3;
      s.B = s.C = s.D = 0;
      s.F = d4;
    }
    return;
  }
  e[-7] += d4;
  e[-3] += d4;
  e[6] += d4;
  e[8] += d4;
  if (c.S >= 129) {
    e[-2] = s.A;
    if (place != 0) {
      e[-5] += d3;
      e[4] += d3;
      e[-1] = s.B + d3;
      s.F = d3;
    } else {
      for (int j : {-11, -9, -5, 4, 10, 12}) e[j] += d4;
      e[-1] = s.B + d4;
      s.F = d4;
    }
    s.A = s.C + d4;
    s.B = s.C = s.D = d4;
  } else if (c.S >= 65) {
    for (int j : {-11, -9, -5, 4, 10, 12}) e[j] += d4;
    e[-2] = s.A;
    e[-1] = s.B + d4;
    if (place != 0) {
      s.B = s.D = d4;
    } else {
      e[14] += d4;
      e[16] += d4;
      s.B = s.D = 0;
    }
    s.A = s.C + d4;
    s.C = d4;
    s.F = d4;
  } else {
    // Sixteen equal shares: the four added above, these eight, and e[-1], s.A, s.C and s.F. With d
    // = 100 each gets 6, which hands on 96 and loses 4 to rounding.
    for (int j : {-11, -9, -5, 4, 10, 12, 14, 16}) e[j] += d4;
    e[-2] = s.A;
    e[-1] = s.B + d4;
    s.B = 0;
    s.D = 0;
    s.A = s.C + d4;
    s.C = d4;
    s.F = d4;
  }
}

// Between the light and the four-place bands: no noise on entry, the places
// raised by the last five cells' dots.
void Moderate8(StageState& s, StageCell& c) {
  std::int32_t* e = s.e;
  const std::int32_t E = EntrySum(s, c, true);
  // The entry sum decides just whether the cell is tested at all. After that the places work from
  // the separate inputs e[0], e[1], s.F and s.D, not from E.
  if (E <= c.Th) {
    Pass8(s, E);
    return;
  }
  const std::uint32_t h = s.h;
  // False for noise whose bits 1 and 2 are both clear, a quarter of the values; history then
  // raises no place.
  const bool noisy = (c.w & 6) != 0;
  const std::int32_t tl = TestPlace(c, 0, e[0] + c.v[0] + s.F, (h & 0x11111) != 0 && noisy, false);
  const std::int32_t P = tl >> 3, Q = tl >> 2;
  const std::int32_t tr = TestPlace(c, 1, e[1] + c.v[1] + P + Q, (h & 0x22222) != 0 && noisy, false);
  const std::int32_t V = tr >> 4, G = tr >> 3, H = tr >> 2;
  const std::int32_t bl = TestPlace(c, 2, c.v[2] + H + Q + s.D, (h & 0x44444) != 0 && noisy, false);
  const std::int32_t K = bl >> 3, M = bl >> 2;
  const std::int32_t br =
      TestPlace(c, 3, c.v[3] + K + M + V + G + P + Q, (h & 0x88888) != 0 && noisy, false);
  const std::int32_t U = br >> 3;
  s.h = (h << 4) | c.dots;
  e[3] += U;
  e[-4] += K;
  e[-2] = s.A + K;
  e[-1] = s.B + U;
  s.A = s.C + U;
  s.B = M + U;
  s.C = U;
  // br gives 1/4 here and 1/8 to each of six other targets, so it is used up.
  s.D = (br >> 2) + V + G;
  s.F = U + K + G + H;
}

}  // namespace

// Shares of 3/8 to e[-1] and s.F and of 1/8 to s.A and s.C: E = 800 gives 300, 300, 100 and 100.
void Pass8(StageState& s, std::int32_t E) {
  const std::int32_t t = E >> 3;
  const std::int32_t u = (E >> 2) + t;
  s.e[-2] = s.A;
  s.e[-1] = s.B + u;
  s.A = s.C + t;
  s.B = 0;
  s.C = t;
  s.D = 0;
  s.F = u;
}

void Band8(StageState& s, StageCell& c) {
  if (c.S <= 0) {
    EmptyRule(s, &Pass8);
    return;
  }
  s.z = s.run;
  // The limit differs by one between the two forms: S = 576 runs Light8a when two_bit is set and
  // Moderate8 otherwise.
  const std::int32_t light_end = s.two_bit ? 576 : 575;
  if (c.S <= light_end) {
    Light8a(s, c);
  } else if (c.S <= 832) {
    Moderate8(s, c);
  } else if (c.S <= 2560) {
    FourPlaceRule1(s, c);
  } else if (c.S <= 3072) {
    FourPlaceRule2(s, c);
  } else if (c.S < 16320) {
    FourPlaceRule3(s, c, true);
  } else {
    FullRule(s, c, &Pass8);
  }
}

}  // namespace zel::dotscreen::mono
