// PrintHub: the print server on the control PC.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/trace.h"
#include "platform/eventlog.h"
#include "platform/pending_removal.h"
#include "platform/text.h"
#include "printhub/imaging/phototune_binding.h"
#include "printhub/service/pss_registration.h"
#include "printhub/service/pss_service_module.h"

int main(int argc, char** argv) {
  const int nShowCmd = 0;
  zel::ReportEvent(kPssEventSource, zel::EventType::Information, static_cast<unsigned short>(nShowCmd), 1,
                   "- Start PrintHub -");
  ZEL_TRACE_MSG("wWinMain", "nShowCmd=%d", nShowCmd);
  std::int32_t nRet = 0;
  if (auto handled = printserver::HandleRegistrationSwitch(argc, argv)) {
    nRet = *handled;
  } else {
    // Files an update could not remove while they were in use.
    const int removed = zel::RunPendingRemovals();
    if (removed > 0) ZEL_TRACE_MSG("wWinMain", "pending removals=%d", removed);
    BindLinkedPhotoTune();
    CPssServiceModule module;
    nRet = module.Run(nShowCmd);
  }
  ZEL_TRACE_MSG("wWinMain", "nRet=%d", nRet);
  zel::ReportEvent(kPssEventSource, zel::EventType::Information, static_cast<unsigned short>(nRet), 1,
                   "- Terminate PrintHub -");
  return nRet;
}
