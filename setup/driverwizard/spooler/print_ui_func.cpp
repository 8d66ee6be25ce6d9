#include "setup/driverwizard/spooler/print_ui_func.h"

#include <chrono>
#include <future>
#include <thread>

#include "platform/print_ui/print_ui.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/window/messages.h"
#include "setup/driverwizard/log/log_file.h"

namespace driverwizard {

namespace ui = zel::ui;

namespace {

constexpr char kClass[] = "CPrintUIFunc";
constexpr auto kWaitPoll = std::chrono::milliseconds(20);

std::string U8(std::u16string_view s) { return zel::ToUtf8(s); }

void* WindowOf(void* main_window, int which) {
  if (main_window == nullptr) return nullptr;
  return reinterpret_cast<void*>(
      ui::SendMessageW(static_cast<ui::HWND>(main_window), kMsgWindowOf, static_cast<ui::WPARAM>(which), 0));
}

}  // namespace

void RunWorkerWithPump(const std::function<void()>& work, void* wait_window) {
  std::promise<void> finished;
  std::future<void> done = finished.get_future();
  std::thread worker([&] {
    work();
    finished.set_value();
  });
  // Each turn that ends with the work still running keeps the window going.
  while (done.wait_for(kWaitPoll) == std::future_status::timeout)
    if (wait_window != nullptr) ui::SendMessageW(static_cast<ui::HWND>(wait_window), kMsgKeepResponsive, 0, 0);
  worker.join();
}

std::u16string EscapePrintUIArgument(std::u16string_view value) {
  std::u16string out;
  for (char16_t c : value) {
    if (c == u'@') out.push_back(u'\\');
    out.push_back(c);
  }
  return out;
}

CPrintUIFunc::CPrintUIFunc(CLogFile* log, void* main_window) : log_(log) {
  window_ = WindowOf(main_window, 0);
  wait_window_ = WindowOf(main_window, 1);
  if (log_) log_->PublicIn(kClass, "CPrintUIFunc", "hWnd=%#lx", reinterpret_cast<unsigned long>(window_));
  module_ = zel::printui::LoadPrintUI();
  if (log_) {
    log_->PrivateIn(kClass, "LoadPrintUIEntry", "hDll=%#lx", reinterpret_cast<unsigned long>(module_));
    log_->PrivateOut(kClass, "LoadPrintUIEntry", "%#lx",
                     module_ ? reinterpret_cast<unsigned long>(&zel::printui::PrintUIEntryW) : 0ul);
  }
}

CPrintUIFunc::~CPrintUIFunc() {
  if (log_) log_->PublicOut(kClass, "~CPrintUIFunc", "%s", "");
}

bool CPrintUIFunc::AddValue(std::u16string* line, const char16_t* fragment, std::u16string_view value,
                            const char* method) {
  if (value.find(u'"') != std::u16string_view::npos) {
    if (log_) log_->Message("%s: a value holds a double quote, no command: %s", method, U8(value).c_str());
    return false;
  }
  *line += u" ";
  *line += fragment;
  *line += u" \"" + EscapePrintUIArgument(value) + u"\"";
  return true;
}

int CPrintUIFunc::DriverUninstall(std::u16string_view driver, const char16_t* version_switches) {
  if (log_) log_->PublicIn(kClass, "DriverUninstall", "lpszDriverName=%s", U8(driver).c_str());
  std::u16string line = u" /dd /q";
  int result = 0;
  if (AddValue(&line, u"/m", driver, "DriverUninstall")) {
    if (version_switches && version_switches[0]) line += u" " + std::u16string(version_switches);
    result = PrintUIEntry(line);
  }
  if (log_) log_->PublicOut(kClass, "DriverUninstall", "%u", static_cast<unsigned>(result));
  return result;
}

int CPrintUIFunc::InstallPrinterDriver(std::u16string_view driver, std::u16string_view inf) {
  if (log_) log_->PublicIn(kClass, "InstallPrinterDriver", "lpszDriverName=%s, lpszInfPath=%s", U8(driver).c_str(),
                           U8(inf).c_str());
  int result = 0;
  std::u16string line = u" /ia /q";
  if (!driver.empty() && !inf.empty() && AddValue(&line, u"/m", driver, "InstallPrinterDriver") &&
      AddValue(&line, u"/f", inf, "InstallPrinterDriver"))
    result = PrintUIEntry(line);
  if (log_) log_->PublicOut(kClass, "InstallPrinterDriver", "%u", static_cast<unsigned>(result));
  return result;
}

int CPrintUIFunc::InstallLocalPrinter(std::u16string_view driver, std::u16string_view inf, std::u16string_view port,
                                      const char16_t* queue, bool queue_only) {
  if (log_)
    log_->PublicIn(kClass, "InstallLocalPrinter", "lpszDriverName=%s, lpszInfPath=%s, lpszPort=%s, lpszQueue=%s, %d",
                   U8(driver).c_str(), U8(inf).c_str(), U8(port).c_str(), queue ? U8(queue).c_str() : "(null)",
                   queue_only ? 1 : 0);
  int result = 0;
  std::u16string line = u" /if /q";
  if (!driver.empty() && !inf.empty() && !port.empty() && AddValue(&line, u"/m", driver, "InstallLocalPrinter") &&
      AddValue(&line, u"/f", inf, "InstallLocalPrinter") && AddValue(&line, u"/r", port, "InstallLocalPrinter") &&
      (!queue || AddValue(&line, u"/b", queue, "InstallLocalPrinter"))) {
    if (queue_only) line += u" /u";
    result = PrintUIEntry(line);
  }
  if (log_) log_->PublicOut(kClass, "InstallLocalPrinter", "%u", static_cast<unsigned>(result));
  return result;
}

int CPrintUIFunc::InstallNetworkPrinter(std::u16string_view network_printer, std::u16string_view driver,
                                        std::u16string_view inf, const char16_t* queue) {
  if (log_)
    log_->PublicIn(kClass, "InstallNetworkPrinter", "lpszNetPrinter=%s, lpszDriverName=%s, lpszInfPath=%s",
                   U8(network_printer).c_str(), U8(driver).c_str(), U8(inf).c_str());
  int result = 0;
  std::u16string line = u" /in /if /q";
  const char* m = "InstallNetworkPrinter";
  if (!network_printer.empty() && !driver.empty() && !inf.empty() && AddValue(&line, u"/n", network_printer, m) &&
      AddValue(&line, u"/r", network_printer, m) && AddValue(&line, u"/m", driver, m) &&
      AddValue(&line, u"/f", inf, m) && (!queue || AddValue(&line, u"/b", queue, m)))
    result = PrintUIEntry(line);
  if (log_) log_->PublicOut(kClass, "InstallNetworkPrinter", "%u", static_cast<unsigned>(result));
  return result;
}

int CPrintUIFunc::UninstallLocalPrinter(std::u16string_view queue) {
  if (log_) log_->PublicIn(kClass, "UninstallLocalPrinter", "lpszQueue=%s", U8(queue).c_str());
  zel::spooler::PrinterHandle h = 0;
  int result = 0;
  if (!queue.empty() && zel::spooler::OpenPrinter(std::u16string(queue), &h)) {
    result = zel::spooler::DeletePrinter(std::u16string(queue)) ? 1 : 0;
    zel::spooler::ClosePrinter(h);
  }
  if (log_) log_->PublicOut(kClass, "UninstallLocalPrinter", "%u", static_cast<unsigned>(result));
  return result;
}

int CPrintUIFunc::PrintUIEntry(std::u16string_view command_line) {
  std::u16string line(command_line);
  line.erase(0, line.find_first_not_of(u' ') == std::u16string::npos ? line.size() : line.find_first_not_of(u' '));
  if (log_) log_->PublicIn(kClass, "PrintUIEntry", "lpszParam=%s", U8(line).c_str());
  int result = 0;
  if (module_) {
    void* window = window_;
    void* module = module_;
    RunWorkerWithPump([&] { zel::printui::PrintUIEntryW(window, module, line.c_str(), 0); }, wait_window_);
    result = 1;
  }
  if (log_) log_->PublicOut(kClass, "PrintUIEntry", "%u", static_cast<unsigned>(result));
  return result;
}

}  // namespace driverwizard
