#pragma once
// Parametric tone curves of the colour transforms and the 16-bit lookup
// tables built from them.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_color.h"

#ifdef __cplusplus
extern "C" {
#endif

// Types, forward (x, y in 0..1):
// 0 x^g; 1 (ax+b)^g; 2 (ax+b)^g + c for x >= -b/a, else c;
// 3 (ax+b)^g for x >= d, else cx; 4 (ax+b)^g + e for x >= d, else cx + f;
// 5 x^g, negative inputs (given as magnitudes) x^g2.
typedef struct ECToneCurve {
  int32_t type;
  double g;
  double a, b, c, d, e, f;
  double g2;
  int32_t inverse;
} ECToneCurve;

enum { EC_LINK_MAX_CHANNELS = 9 };

typedef struct ECCurveIO {
  int32_t in_bits;
  int32_t out_bits;
  const int64_t* in;  // indexed by channel
  int64_t* out;
} ECCurveIO;

// Per-channel curves of a colour-space description: kind 0 one gamma per
// channel, 1 a gamma and a second exponent for negative values, 2 as 0
// without checks.
typedef struct ECCurveSpec {
  int32_t kind;
  ECRational gamma[3];
  ECRational second[3];
  int32_t inverse;
} ECCurveSpec;

// Curve tables of a transform: kind 0 or 2 none, 1 tables, 3 tables with a
// second set for samples of 0 and below; entry kind 0 8-bit, 1 16-bit,
// 2 32-bit.
typedef struct ECLinkCurves {
  int32_t kind;
  int32_t entry_kind;
  int32_t channels;
  int32_t in_bits;
  int32_t out_bits;
  void* tables[2][EC_LINK_MAX_CHANNELS];
  // Kind 2: tables made at creation from one gamma per channel.
  ECRational gamma[EC_LINK_MAX_CHANNELS];
} ECLinkCurves;

// io->out[channel] = curve at io->in[channel]; negative selects g2 (type 5).
void ECToneCurve_Eval(const ECToneCurve* curve, int32_t channel, int32_t negative, ECCurveIO* io);
// Three 16-bit tables of 2^bits entries (1 <= bits <= 16), a second set when
// two_way is set. 0; -2000 bad description; -1800 no memory.
int ECToneCurve_BuildTables(ECLinkCurves* set, const ECCurveSpec* spec, int32_t bits, int32_t two_way);
// Frees every table of the set and clears the pointers.
int ECLink_ReleaseTables(ECLinkCurves* set);

#ifdef __cplusplus
}
#endif
