// AlertCenter as it stands until the alert program is built: a resident
// program that waits until it is told to stop (SIGTERM or SIGINT).
#include "platform/service_host.h"

int main() {
  zel::ServiceCallbacks cb;
  cb.report_status = false;
  return zel::RunService("AlertCenter", cb);
}
