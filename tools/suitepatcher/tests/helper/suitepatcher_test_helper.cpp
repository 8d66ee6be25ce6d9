// A program the updater's tests run as an optional process or end by name.
//   exit <code> <record file>: appends its arguments and working folder, exits with code
//   sleep: waits until it is ended
//   window <class> <record file>: a top-level window of that class served to
//     other processes; writes "ready", and "closed" when WM_CLOSE comes
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_remote.h"

namespace {

const char* g_record = nullptr;

void Record(const char* text) {
  std::ofstream out(g_record, std::ios::app);
  out << text << '\n';
}

zel::ui::LRESULT Proc(zel::ui::HWND h, zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) {
  if (msg == zel::ui::WM_CLOSE) {
    Record("closed");
    zel::ui::PostQuitMessage(0);
    return 0;
  }
  return zel::ui::DefWindowProcW(h, msg, w, l);
}

int Window(const char* cls_text, const char* record) {
  using namespace zel::ui;
  g_record = record;
  const std::u16string cls(cls_text, cls_text + std::strlen(cls_text));
  WNDCLASSEXW c;
  c.lpfnWndProc = Proc;
  c.lpszClassName = cls.c_str();
  RegisterClassExW(&c);
  HWND h = CreateWindowExW(0, cls.c_str(), u"helper", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (h == nullptr || !ServeWindowMessages()) return 3;
  Record("ready");
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  DestroyWindow(h);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "exit") == 0) {
    std::ofstream out(argv[3], std::ios::app);
    out << argv[2];
    for (int i = 4; i < argc; ++i) out << ' ' << argv[i];
    out << " @" << std::filesystem::current_path().filename().string() << '\n';
    out.close();
    return static_cast<int>(std::strtoul(argv[2], nullptr, 0));
  }
  if (argc >= 4 && std::strcmp(argv[1], "window") == 0) return Window(argv[2], argv[3]);
  if (argc >= 2 && std::strcmp(argv[1], "sleep") == 0) {
    std::this_thread::sleep_for(std::chrono::minutes(10));
    return 0;
  }
  return 2;
}
