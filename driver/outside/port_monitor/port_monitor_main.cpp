// QmPortMonitor <socket path> "<control PC address> <printer name>":
// serves the printer port at the socket; every step goes to the trace
// output and to standard output.
#include <cstdio>
#include <string>

#include "common/module_path.h"
#include "common/trace.h"
#include "driver/outside/port_monitor/port_monitor.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: QmPortMonitor <socket path> \"<control PC address> <printer name>\"\n");
    return 2;
  }
  char16_t module[1024] = {};
  if (ZELUtilGetModulePath(ZELSide_Operator, 4, 1, module) != 0) {
    std::fprintf(stderr, "QmPortMonitor: the client interface library is not installed\n");
    return 1;
  }
  zel::portmon::PortMonitor monitor(zel::ToUtf8(module), zel::ToUtf16(argv[2]), [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    TraceFormatA(1024, "%s %s\n", "[PortMonitor]", line.c_str());
  });
  return zel::portmon::ServePort(argv[1], monitor, nullptr);
}
