// Which vector forms of the scaler this processor runs.
#include "printhub/imaging/resize_simd.h"

namespace {

int DetectLevel() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return kResizeSimdAvx2;
#endif
  return kResizeSimdNone;
}

const int g_best = DetectLevel();
int g_level = g_best;

}  // namespace

int ResizeSimdLevel() { return g_level; }

void ResizeForceSimdLevel(int level) { g_level = level < g_best ? level : g_best; }
