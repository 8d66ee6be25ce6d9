#include "printdata/bandfeeder/band_error.h"

#include <cstring>

#include "common/trace.h"

namespace zel::bandfeeder {

void Raise(const char* text) {
  TraceFormatA(512, "[ZEL] BandFeeder: %s\n", text);
  throw BandFailure{std::strcmp(text, kSpoolerException) == 0 ? kSpooler : kRaised};
}

}  // namespace zel::bandfeeder
