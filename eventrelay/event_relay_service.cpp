// EventRelay: the control PC's listener for the operator PCs' requests,
// which it forwards to the print server.
#include <cstdint>

#include "common/trace.h"
#include "eventrelay/com_notify_main.h"
#include "eventrelay/relay_registration.h"
#include "platform/service_host.h"

namespace {

constexpr int kRunFailed = static_cast<int>(0x80004005u);

}  // namespace

int main(int argc, char** argv) {
  if (auto handled = eventrelay::HandleRegistrationSwitch(argc, argv)) return *handled;
  CZELComNotifyMain relay;
  zel::ServiceCallbacks cb;
  cb.start = [&] {
    const int nResult = relay.Start();
    if (nResult != 0) ZEL_TRACE_MSG("EventRelay", "Start Error=%d", nResult);
    return nResult == 0 ? 0 : kRunFailed;
  };
  cb.stop = [&] { relay.Stop(); };
  cb.report_status = eventrelay::IsRegisteredAsService();
  const int rc = zel::RunService(eventrelay::kServiceName, cb);
  // After the stop control's own call this finds nothing left to release.
  relay.Stop();
  return rc;
}
