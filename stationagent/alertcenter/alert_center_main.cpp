// AlertCenter as it stands until the alert program is built: a resident
// program, once per machine root, that waits until it is told to stop
// (SIGTERM or SIGINT). A second start ends at once.
#include <memory>

#include "platform/named_objects.h"
#include "platform/service_host.h"

int main() {
  bool existed = false;
  std::unique_ptr<zel::NamedMutex> once = zel::NamedMutex::Create("AlertCenterPlaceholder", &existed);
  if (!once || existed) return 0;
  zel::ServiceCallbacks cb;
  cb.report_status = false;
  return zel::RunService("AlertCenter", cb);
}
