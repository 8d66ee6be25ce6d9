/*
 * Traces a failure and then throws it as BandFailure, so neither function returns and a caller
 * needs no check after the call.
 */
#include "printdata/bandfeeder/band_error.h"

#include <cstring>

#include "common/trace.h"

namespace zel::bandfeeder {

void Raise(const char* text) {
  TraceFormatA(512, "[ZEL] BandFeeder: %s\n", text);
  // The text itself picks the code, so only kSpoolerException's wording gives -15.
  throw BandFailure{std::strcmp(text, kSpoolerException) == 0 ? kSpooler : kRaised};
}

void RaiseLibrary(const char* role, const char* name, const std::string& path, const std::string& why) {
  TraceFormatA(1024, "[ZEL] BandFeeder: %s: %s library \"%s\", path \"%s\": %s\n", kLibraryException, role,
               name ? name : "", path.c_str(), why.c_str());
  throw BandFailure{kRaised};
}

}  // namespace zel::bandfeeder
