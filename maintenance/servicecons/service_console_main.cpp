// ServiceConsole: the maintenance launcher of the operator PC. Its exit
// code is ExecuteMaintenance's (-1 is the process status 255).
#include <string>

#include "maintenance/servicecons/service_console.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/window_remote.h"

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  ZEL_TRACE_MSG("wWinMain", "Command line = \"%s\", nCmdShow = 0x%04x.", line.c_str(), 1);
  // No COM or GDI+ here: their start always succeeds.
  zel::ui::StartPresenterIfWanted();
  zel::ui::ServeWindowMessages();
  const int result = servicecons::ExecuteMaintenance(zel::ToUtf16(line));
  // Its thread ends before the process does.
  zel::ui::StopPresenter();
  ZEL_TRACE_MSG("wWinMain", "ServiceConsole.exe terminated.");
  return result;
}
