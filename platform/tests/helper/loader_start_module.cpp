// A library with a start routine: it counts its runs and answers what the
// file named by LOADER_START_ANSWER holds ("1" true, anything else false).
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/module_loader.h"

namespace {
int g_runs = 0;
}

extern "C" {

ZEL_EXPORT bool ZelModuleStart() {
  ++g_runs;
  const char* file = std::getenv("LOADER_START_ANSWER");
  if (!file) return true;
  std::string answer;
  std::ifstream(file) >> answer;
  return answer == "1";
}

ZEL_EXPORT int LoaderStartRuns() { return g_runs; }
}
