// AlertCenter: the operator PC's resident alert program, started by
// StationAgent. Once per machine root (the named mutex "AlertCenter"); it
// runs as a plain process of the service host, SIGTERM and SIGINT being
// its stop, which reaches the hidden main window as its End command.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "maintenance/alertcenter/alert_desk.h"
#include "platform/named_objects.h"
#include "platform/service_host.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/resources/resources.h"

int main() {
  bool existed = false;
  std::unique_ptr<zel::NamedMutex> once = zel::NamedMutex::Create("AlertCenter", &existed);
  if (!once || existed) return 0;
  once->Lock(0);

  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) zel::ui::SetResourceInstance(zel::ui::ResourcesOfModule(exe));
  // Windows without a display are kept; they are shown once one is set.
  zel::ui::StartPresenterIfWanted();

  alertcenter::CAlertDeskApp app;
  std::thread ui_thread;
  zel::ServiceCallbacks cb;
  cb.report_status = false;
  cb.start = [&] {
    ui_thread = std::thread([&] {
      app.InitInstance();
      app.ExitInstance();
      // The window's own end (or a failed start) ends the process too.
      ::kill(::getpid(), SIGTERM);
    });
    return 0;
  };
  // The end is complete (observer removed, library released) before the
  // pid file goes.
  cb.stop = [&] {
    app.RequestEnd();
    if (ui_thread.joinable()) ui_thread.join();
  };
  const int rc = zel::RunService("AlertCenter", cb);
  app.RequestEnd();
  if (ui_thread.joinable()) ui_thread.join();
  // Its X windows closed and its thread joined before the process ends.
  zel::ui::StopPresenter();
  once->Unlock();
  // A worker still inside the library's start must not meet its teardown.
  if (app.WorkerAbandoned()) std::_Exit(rc);
  return rc;
}
