// TraceCollector: the trace channel's collector, run as a service.
#include <cstring>
#include <string>

#include "platform/service_host.h"
#include "services/tracecollector/trace_collector.h"

int main(int argc, char** argv) {
  std::string prefix;
  for (int i = 1; i + 1 < argc; ++i) {
    const char* a = argv[i];
    if ((a[0] == '/' || a[0] == '-') && (a[1] == 'l' || a[1] == 'L') && a[2] == '\0') {
      prefix = argv[i + 1];
      ++i;
    }
  }
  CTraceCollector collector;
  zel::ServiceCallbacks cb;
  cb.start = [&] { return collector.Start(prefix); };
  cb.stop = [&] { collector.Stop(); };
  return zel::RunService("TraceCollectorE01", cb);
}
