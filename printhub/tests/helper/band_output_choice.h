#pragma once
// Chooses the library scripts/stage-root lays in as the band output
// ("standin" or "bandfeeder"); set before the root is staged.
#include <cstdlib>

namespace printhub_test {

struct BandOutputChoice {
  explicit BandOutputChoice(const char* kind) { ::setenv("ZEL_BAND_OUTPUT", kind, 1); }
};

}  // namespace printhub_test
