// FirmwareFlasher: writes the installation's firmware into a printer in its
// loader or recovery mode, a waiting window shown while the worker runs.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/named_objects.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/messages.h"
#include "tools/firmwareflasher/log/flasher_log.h"
#include "tools/firmwareflasher/window/flasher_dlg.h"
#include "tools/firmwareflasher/worker/firmware_flasher.h"

int main(int argc, char** argv) {
  zel::flasher::CFlasherLog log;
  bool existed = false;
  // The mutex is held until main returns, so it covers the whole update. A second process leaves
  // here, before it has a window or a worker.
  auto single = zel::NamedMutex::Create("Local\\NORVO FIRMWAREFLASHER02", &existed);
  if (!single || existed) {
    const int rc = zel::flasher::kAlreadyRunning;
    log.Line(__LINE__, "main", "errCode:%d", rc);
    return rc & 0xFF;
  }
  std::error_code ec;
  // When the link cannot be read, the window falls back to argv[0], but the worker gets an empty
  // path, which CheckPath refuses with kParameter.
  const std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe", ec);
  const bool presented = zel::ui::StartPresenterIfWanted();
  zel::flasher::CFirmwareFlasherDlg window;
  if (!window.Create(ec ? std::filesystem::path(argv[0]) : own)) {
    const int rc = zel::flasher::kOther;
    log.Line(__LINE__, "main", "errCode:%d", rc);
    if (presented) zel::ui::StopPresenter();
    return rc & 0xFF;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  std::atomic<bool> done{false};
  // A plain int is enough: the worker writes it, and this thread reads it only after the join.
  int rc = 0;
  std::thread worker([&] {
    log.Stamp(__LINE__, "main start");
    // An exception that left the thread's function would end the process through std::terminate,
    // with no result logged.
    try {
      zel::flasher::CFirmwareFlasher flasher(args, ec ? std::string() : own.string(), &log);
      rc = flasher.Run();
    } catch (...) {
      rc = zel::flasher::kOther;
    }
    log.Line(__LINE__, "main", "errCode:%d", rc);
    log.Stamp(__LINE__, "main end\n");
    done = true;
  });
  // The window's messages until the worker has ended.
  zel::ui::MSG msg;
  bool quit = false;
  while (!done && !quit) {
    while (zel::ui::PeekMessageW(&msg, nullptr, 0, 0, zel::ui::PM_REMOVE)) {
      if (msg.message == zel::ui::WM_QUIT) {
        quit = true;
        break;
      }
      zel::ui::TranslateMessage(&msg);
      zel::ui::DispatchMessageW(&msg);
    }
    // The worker sends no message when it sets done, so the wait is bounded and the loop looks at
    // the flag again.
    if (!done && !quit) zel::ui::WaitMessageFor(50);
  }
  // WM_QUIT stops only the message loop. The join still waits for the worker, so an update under
  // way is not cut off.
  worker.join();
  window.Destroy();
  if (presented) zel::ui::StopPresenter();
  return rc & 0xFF;
}
