#include "spoolrenderer/imagecorrection/ec_tone_curve.h"

#include <cmath>
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_memory.h"

namespace {

double Ratio(const ECRational& r) {
  return r.den == 0 ? 0.0 : static_cast<double>(r.num) / static_cast<double>(r.den);
}

// Powers of negative bases have no real value; they count as 0.
double Pow(double base, double exponent) { return base < 0.0 ? 0.0 : std::pow(base, exponent); }

double Forward(const ECToneCurve& k, double x, bool negative) {
  switch (k.type) {
    case 0: return Pow(x, k.g);
    case 1: return Pow(k.a * x + k.b, k.g);
    case 2: return x >= -k.b / k.a ? Pow(k.a * x + k.b, k.g) + k.c : k.c;
    case 3: return x >= k.d ? Pow(k.a * x + k.b, k.g) : k.c * x;
    case 4: return x >= k.d ? Pow(k.a * x + k.b, k.g) + k.e : k.c * x + k.f;
    case 5: return Pow(x, negative ? k.g2 : k.g);
    default: return 0.0;
  }
}

double Inverse(const ECToneCurve& k, double y, bool negative) {
  switch (k.type) {
    case 0: return Pow(y, 1.0 / k.g);
    case 5: return Pow(y, 1.0 / (negative ? k.g2 : k.g));
    case 1: return (Pow(y, k.g) - k.b) / k.a;
    case 2: return (Pow(y - k.c, k.g) - k.b) / k.a;
    case 3: {
      const double t = Pow(k.a * k.d + k.b, 1.0 / k.g);
      return y < t ? y / k.c : (Pow(y, k.g) - k.b) / k.a;
    }
    case 4: {
      const double t = Pow(k.a * k.d + k.b, 1.0 / k.g) + k.e;
      return y < t ? (y - k.f) / k.c : (Pow(y - k.e, k.g) - k.b) / k.a;
    }
    default: return 0.0;
  }
}

double Full(int32_t bits) { return std::ldexp(1.0, bits) - 1.0; }

}  // namespace

extern "C" {

void ECToneCurve_Eval(const ECToneCurve* curve, int32_t channel, int32_t negative, ECCurveIO* io) {
  if (!curve || !io || !io->in || !io->out || channel < 0) return;
  const double in_full = Full(io->in_bits);
  double x = in_full > 0.0 ? static_cast<double>(io->in[channel]) / in_full : 0.0;
  if (x < 0.0) x = 0.0;
  if (x > 1.0) x = 1.0;
  double y = curve->inverse ? Inverse(*curve, x, negative != 0) : Forward(*curve, x, negative != 0);
  if (std::isnan(y)) y = 0.0;
  if (y > 1.0) y = 1.0;
  double out = std::trunc(y * Full(io->out_bits) + 0.5);
  if (out < -9.2e18) out = -9.2e18;
  io->out[channel] = static_cast<int64_t>(out);
}

int ECToneCurve_BuildTables(ECLinkCurves* set, const ECCurveSpec* spec, int32_t bits, int32_t two_way) {
  if (!set || !spec || bits < 1 || bits > 16) return -2000;
  std::memset(set, 0, sizeof *set);
  const uint32_t entries = 1u << bits;
  const int sets = two_way ? 2 : 1;
  for (int s = 0; s < sets; ++s) {
    for (int ch = 0; ch < 3; ++ch) {
      auto* table = static_cast<uint16_t*>(ECMem_GlobalAlloc(entries * sizeof(uint16_t), 0));
      if (!table) {
        ECLink_ReleaseTables(set);
        return -1800;
      }
      set->tables[s][ch] = table;
      ECToneCurve curve{};
      curve.type = 5;
      curve.g = Ratio(spec->gamma[ch]);
      curve.g2 = Ratio(spec->second[ch]);
      curve.inverse = spec->inverse;
      for (uint32_t i = 0; i < entries; ++i) {
        int64_t in[3] = {}, out[3] = {};
        in[ch] = i;
        ECCurveIO io{bits, 16, in, out};
        // The second set serves samples of 0 and below, read at their magnitude.
        ECToneCurve_Eval(&curve, ch, s == 1, &io);
        const int64_t v = out[ch];
        table[i] = static_cast<uint16_t>(v >= 65536 ? 65535 : (v < 0 ? 0 : v));
      }
    }
  }
  set->kind = two_way ? 3 : 1;
  set->entry_kind = 1;
  set->channels = 3;
  set->in_bits = bits;
  set->out_bits = 16;
  return 0;
}

int ECLink_ReleaseTables(ECLinkCurves* set) {
  if (!set) return 0;
  for (auto& row : set->tables) {
    for (void*& table : row) {
      ECMem_GlobalFree(table);
      table = nullptr;
    }
  }
  return 0;
}

}  // extern "C"
