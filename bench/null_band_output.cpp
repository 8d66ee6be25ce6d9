// A band-output library that does nothing: the five entries accept every
// record and band and produce no printer data (page-path benchmark).
#include <cstdint>

#include "printdata/bandfeeder/band_records.h"

namespace {
int g_job = 0;
}

extern "C" {
__attribute__((visibility("default"))) std::int32_t ZEL_QM_InitJob(void** job, const PRTSTRUCT3*, const OPTSTRUCT*) {
  *job = &g_job;
  return 0;
}
__attribute__((visibility("default"))) std::int32_t ZEL_QM_InitPage(void*, const HTSTRUCT3*) { return 0; }
__attribute__((visibility("default"))) std::int32_t ZEL_QM_BandOut(void*, const BandRect*, const BandBitmap* bitmap,
                                                                   const BandBitmap*, const BandRect*,
                                                                   const BandNumber*) {
  return bitmap && bitmap->bits ? 0 : -1;
}
__attribute__((visibility("default"))) std::int32_t ZEL_QM_TerminatePage(void*, const PageEndRecord*) { return 0; }
__attribute__((visibility("default"))) std::int32_t ZEL_QM_DestroyJob(void*) { return 0; }
}
