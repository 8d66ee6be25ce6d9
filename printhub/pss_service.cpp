// PrintHub: the print server on the control PC.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/trace.h"
#include "platform/eventlog.h"
#include "platform/text.h"
#include "printhub/pss_service_module.h"

namespace {

// The registration switches of the service's original platform; on this
// one the installer lays out the service, so they are refused.
bool IsRegistrationSwitch(std::string_view arg) {
  if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) return false;
  arg.remove_prefix(1);
  return zel::EqualsNoCase(arg, "UnregServer") || zel::EqualsNoCase(arg, "RegServer") ||
         zel::EqualsNoCase(arg, "Service");
}

}  // namespace

int main(int argc, char** argv) {
  const int nShowCmd = 0;
  zel::ReportEvent(kPssEventSource, zel::EventType::Information, static_cast<unsigned short>(nShowCmd), 1,
                   "- Start PrintHub -");
  ZEL_TRACE_MSG("wWinMain", "nShowCmd=%d", nShowCmd);
  std::int32_t nRet = 0;
  bool registration = false;
  for (int i = 1; i < argc && !registration; ++i) registration = IsRegistrationSwitch(argv[i]);
  if (registration) {
    std::fprintf(stderr, "PrintHub: service registration is the installer's task on this system\n");
    nRet = 1;
  } else {
    CPssServiceModule module;
    nRet = module.Run(nShowCmd);
  }
  ZEL_TRACE_MSG("wWinMain", "nRet=%d", nRet);
  zel::ReportEvent(kPssEventSource, zel::EventType::Information, static_cast<unsigned short>(nRet), 1,
                   "- Terminate PrintHub -");
  return nRet;
}
