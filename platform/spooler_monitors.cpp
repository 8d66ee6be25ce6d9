// Port monitors of the spooler stand-in and the ports they add.
#include <algorithm>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace zel::spooler {

namespace fs = std::filesystem;

namespace {

fs::path PortsFile() { return SpoolFolder() / "ports.ini"; }

bool Fail(std::uint32_t e) {
  SetSpoolerLastError(e);
  return false;
}

bool ValidName(const std::u16string& name) {
  return !name.empty() && ProfileCanHold(name) && name.find_first_of(u"[]=") == std::u16string::npos &&
         name.size() <= 255;
}

// A file name of the system folder: no folder part, not "." or "..".
bool PlainFileName(const std::u16string& name) {
  return ValidName(name) && name.find_first_of(u"/\\") == std::u16string::npos && name != u"." && name != u"..";
}

std::optional<std::u16string> MonitorDll(const std::u16string& monitor) {
  if (!ValidName(monitor)) return std::nullopt;
  return ProfileGet(PortsFile(), u"Monitors", monitor);
}

}  // namespace

bool AddMonitor(const MonitorInfo& info) {
  if (!ValidName(info.name) || !PlainFileName(info.dll_name)) return Fail(kErrorInvalidParameter);
  std::error_code ec;
  if (!fs::is_regular_file(SystemFolder() / ToUtf8(info.dll_name), ec)) return Fail(kErrorFileNotFound);
  if (MonitorDll(info.name)) return Fail(kErrorPrintMonitorAlreadyInstalled);
  if (!EnsureFolder(SpoolFolder())) return Fail(kErrorAccessDenied);
  if (!ProfileWrite(PortsFile(), u"Monitors", &info.name, &info.dll_name)) return Fail(kErrorAccessDenied);
  return true;
}

bool DeleteMonitor(const std::u16string& name) {
  if (!MonitorDll(name)) return Fail(kErrorUnknownPrintMonitor);
  const auto ports = EnumPorts();
  if (std::any_of(ports.begin(), ports.end(), [&](const PortInfo& p) { return EqualsNoCase(p.monitor, name); }))
    return Fail(kErrorPrintMonitorInUse);
  if (!ProfileWrite(PortsFile(), u"Monitors", &name, nullptr)) return Fail(kErrorAccessDenied);
  return true;
}

std::vector<MonitorInfo> EnumMonitors() {
  std::vector<MonitorInfo> out;
  for (const auto& key : ProfileKeys(PortsFile(), u"Monitors"))
    if (auto dll = ProfileGet(PortsFile(), u"Monitors", key)) out.push_back(MonitorInfo{key, u"", *dll});
  return out;
}

bool AddMonitorPort(const std::u16string& monitor, const std::u16string& name, const std::u16string& address) {
  if (!MonitorDll(monitor)) return Fail(kErrorUnknownPrintMonitor);
  if (ProfileGet(PortsFile(), u"Ports", name)) return Fail(kErrorAccessDenied);  // the name is taken
  if (!AddPort(name, address)) return false;
  if (!ProfileWrite(PortsFile(), u"PortMonitors", &name, &monitor)) return Fail(kErrorAccessDenied);
  return true;
}

bool AddPort(void* owner, const std::u16string& monitor) {
  const auto dll = MonitorDll(monitor);
  if (!dll) return Fail(kErrorUnknownPrintMonitor);
  ModuleHandle core = LoadModule(SystemFolder() / ToUtf8(*dll));
  if (!core) return Fail(kErrorFileNotFound);
  auto ui_name = GetModuleFunction<MonitorUiModuleFn>(core, kMonitorUiModuleSymbol);
  const std::u16string ui_file = ui_name && ui_name() ? std::u16string(ui_name()) : std::u16string();
  if (!PlainFileName(ui_file)) return Fail(kErrorFileNotFound);
  ModuleHandle ui = LoadModule(SystemFolder() / ToUtf8(ui_file));
  if (!ui) return Fail(kErrorFileNotFound);
  auto add = GetModuleFunction<AddPortUiFn>(ui, kAddPortUiSymbol);
  if (!add) return Fail(kErrorFileNotFound);
  SetSpoolerLastError(0);
  if (add(nullptr, owner, monitor.c_str()) == 0) {
    if (SpoolerLastError() == 0) SetSpoolerLastError(kErrorPrintCancelled);
    return false;
  }
  return true;
}

}  // namespace zel::spooler
