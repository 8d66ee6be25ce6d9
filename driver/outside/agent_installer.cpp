// An installer library of our own for the printer's status agent (the
// maker's lies outside the suite). It installs nothing: every call is
// recorded, with its ANSI arguments as given, to
// <root>/fixtures/AgentInstaller.log, one line each:
//   PrInstallLarkEx <data path>|<printer name>
//   PrInstallLark <data path>
//   PrUnInstallLark <driver name>
// A null argument is written as "(null)". Every call answers TRUE (1).
#include <fstream>
#include <mutex>
#include <string>

#include "platform/module_loader.h"
#include "platform/root.h"

namespace {

std::mutex g_lock;

std::string Text(const char* text) { return text ? std::string(text) : std::string("(null)"); }

void Log(const std::string& line) {
  try {
    const std::lock_guard<std::mutex> hold(g_lock);
    const auto folder = zel::MachineRoot() / "fixtures";
    zel::EnsureFolder(folder);
    std::ofstream log(folder / "AgentInstaller.log", std::ios::app | std::ios::binary);
    log << line << '\n';
  } catch (...) {
  }
}

}  // namespace

extern "C" {

ZEL_EXPORT int PrInstallLarkEx(const char* data_path, const char* printer_name) {
  Log("PrInstallLarkEx " + Text(data_path) + "|" + Text(printer_name));
  return 1;
}

ZEL_EXPORT int PrInstallLark(const char* data_path) {
  Log("PrInstallLark " + Text(data_path));
  return 1;
}

ZEL_EXPORT int PrUnInstallLark(const char* driver_name) {
  Log("PrUnInstallLark " + Text(driver_name));
  return 1;
}

}  // extern "C"
