// Driver packages, ports and the default printer of the spooler stand-in.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/spooler_detail.h"
#include "platform/text.h"

namespace zel::spooler {

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kWindowsKey = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
constexpr std::u16string_view kDevicesKey = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";
constexpr char16_t kListSeparator = u'|';  // never part of a file name

fs::path DriversFile() { return SpoolFolder() / "drivers.ini"; }
fs::path PortsFile() { return SpoolFolder() / "ports.ini"; }

bool Fail(std::uint32_t e) {
  SetSpoolerLastError(e);
  return false;
}

std::u16string JoinList(const std::vector<std::u16string>& items) {
  std::u16string s;
  for (const auto& i : items) {
    if (!s.empty()) s.push_back(kListSeparator);
    s += i;
  }
  return s;
}

std::vector<std::u16string> SplitList(std::u16string_view s) {
  std::vector<std::u16string> out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t sep = s.find(kListSeparator, pos);
    if (sep == std::u16string_view::npos) sep = s.size();
    if (sep > pos) out.emplace_back(s.substr(pos, sep - pos));
    pos = sep + 1;
  }
  return out;
}

bool ReadDriver(const ProfileSnapshot& snap, const std::u16string& section, std::uint32_t level, DriverInfo* d) {
  auto get = [&](const char16_t* key) { return snap.Get(section, key); };
  auto name = get(u"Name");
  if (!name) return false;
  DriverInfo r;
  r.name = *name;
  std::uint32_t version = 3;
  if (auto v = get(u"Version"); v && !v->empty()) {
    version = 0;
    for (char16_t c : *v) version = version * 10 + (c >= u'0' && c <= u'9' ? c - u'0' : 0);
  }
  r.version = version;
  r.environment = get(u"Environment").value_or(u"");
  r.driver_path = get(u"DriverPath").value_or(u"");
  r.data_file = get(u"DataFile").value_or(u"");
  r.config_file = get(u"ConfigFile").value_or(u"");
  if (level >= 3) {
    r.help_file = get(u"HelpFile").value_or(u"");
    r.dependent_files = SplitList(get(u"DependentFiles").value_or(u""));
    r.monitor_name = get(u"MonitorName").value_or(u"");
    r.default_datatype = get(u"DefaultDataType").value_or(u"");
  }
  *d = std::move(r);
  return true;
}

// The drivers file as read last, kept while its identity, size and times
// stay the same and it had settled when read; null when it cannot be read.
std::shared_ptr<const ProfileSnapshot> DriversSnapshot() {
  static std::mutex mutex;
  static auto* kept = new std::pair<fs::path, detail::Stamp>;  // never destroyed, as the spooler's threads
  static auto* kept_snapshot = new std::shared_ptr<const ProfileSnapshot>;
  const fs::path file = DriversFile();
  detail::Stamp stamp;
  const bool stamped = detail::StampOf(file, false, &stamp) && stamp.present;
  if (stamped) {
    std::lock_guard<std::mutex> hold(mutex);
    if (*kept_snapshot && kept->first == file && kept->second == stamp) return *kept_snapshot;
  }
  auto snap = std::make_shared<ProfileSnapshot>();
  if (!snap->Load(file)) return nullptr;
  detail::Stamp after;
  if (stamped && detail::Settled(stamp) && detail::StampOf(file, false, &after) && after == stamp) {
    std::lock_guard<std::mutex> hold(mutex);
    *kept = {file, stamp};
    *kept_snapshot = snap;
  }
  return snap;
}

bool ValidName(const std::u16string& name) {
  return !name.empty() && ProfileCanHold(name) && name.find_first_of(u"[]=") == std::u16string::npos &&
         name.size() <= 255;
}

}  // namespace

fs::path PrintProcessorDirectory() { return MachineRoot() / "Windows" / "System32" / "spool" / "prtprocs" / "x64"; }

fs::path PrinterDriverDirectory() { return MachineRoot() / "Windows" / "System32" / "spool" / "drivers" / "x64"; }

bool AddPrinterDriver(const DriverInfo& d) {
  if (!ValidName(d.name)) return Fail(kErrorInvalidParameter);
  for (const std::u16string* v : {&d.environment, &d.driver_path, &d.data_file, &d.config_file, &d.help_file,
                                  &d.monitor_name, &d.default_datatype})
    if (!ProfileCanHold(*v)) return Fail(kErrorInvalidParameter);
  for (const auto& f : d.dependent_files)
    if (f.empty() || !ProfileCanHold(f) || f.find(kListSeparator) != std::u16string::npos)
      return Fail(kErrorInvalidParameter);
  if (d.driver_path.empty() || d.data_file.empty() || d.config_file.empty()) return Fail(kErrorInvalidParameter);
  if (!EnsureFolder(SpoolFolder())) return Fail(kErrorAccessDenied);
  DriverInfo old;
  const bool replaced = GetDriverByName(d.name, 3, &old);
  // Every key is written each time, so a replaced driver keeps nothing of the old one.
  std::vector<ProfileEntry> entries = {
      {d.name, u"Name", d.name},
      {d.name, u"Version", ToUtf16(std::to_string(d.version))},
      {d.name, u"Environment", d.environment},
      {d.name, u"DriverPath", d.driver_path},
      {d.name, u"DataFile", d.data_file},
      {d.name, u"ConfigFile", d.config_file},
      {d.name, u"HelpFile", d.help_file},
      {d.name, u"DependentFiles", JoinList(d.dependent_files)},
      {d.name, u"MonitorName", d.monitor_name},
      {d.name, u"DefaultDataType", d.default_datatype},
      {d.name, u"PackageInf", u""},
      {d.name, u"PackageVersion", u""}};
  if (!ProfileWriteEntries(DriversFile(), entries, false))
    return Fail(kErrorAccessDenied);
  // The new driver's library hears of it: a new driver is initialised, the
  // printers of a replaced one are upgraded.
  DriverInfo now;
  if (!GetDriverByName(d.name, 3, &now)) return true;
  if (!replaced) {
    detail::RaiseDriverEvent(now, kDriverEventInitialize);
  } else {
    for (const auto& p : EnumPrinters())
      if (EqualsNoCase(p.driver_name, d.name)) detail::RaiseUpgrade(now, p.name);
  }
  return true;
}

bool DeletePrinterDriver(const std::u16string& name) {
  if (!ProfileGet(DriversFile(), name, u"Name")) return Fail(kErrorUnknownPrinterDriver);
  for (const auto& p : EnumPrinters())
    if (EqualsNoCase(p.driver_name, name)) return Fail(kErrorBusy);  // still in use
  DriverInfo driver;
  if (GetDriverByName(name, 3, &driver)) detail::RaiseDriverEvent(driver, kDriverEventDelete);
  if (!ProfileWrite(DriversFile(), name, nullptr, nullptr)) return Fail(kErrorAccessDenied);
  return true;
}

bool SetPrinterDriverPackage(const std::u16string& name, const std::u16string& inf, std::uint64_t version) {
  const auto section = ProfileGet(DriversFile(), name, u"Name");
  if (!section) return Fail(kErrorUnknownPrinterDriver);
  if (!ProfileCanHold(inf)) return Fail(kErrorInvalidParameter);
  const std::vector<ProfileEntry> entries = {{*section, u"PackageInf", inf},
                                             {*section, u"PackageVersion", ToUtf16(std::to_string(version))}};
  if (!ProfileWriteEntries(DriversFile(), entries, false)) return Fail(kErrorAccessDenied);
  return true;
}

bool GetPrinterDriverPackage(const std::u16string& name, std::u16string* inf, std::uint64_t* version) {
  ProfileSnapshot snap;
  if (!snap.Load(DriversFile()) || !snap.Get(name, u"Name")) return Fail(kErrorUnknownPrinterDriver);
  if (inf) *inf = snap.Get(name, u"PackageInf").value_or(u"");
  std::uint64_t v = 0;
  if (version) *version = ParseInteger(std::u16string_view(snap.Get(name, u"PackageVersion").value_or(u"0")), v) ? v : 0;
  return true;
}

std::vector<DriverInfo> EnumPrinterDrivers() {
  std::vector<DriverInfo> out;
  ProfileSnapshot snap;
  if (!snap.Load(DriversFile())) return out;
  for (const auto& section : ProfileSections(DriversFile())) {
    DriverInfo d;
    if (ReadDriver(snap, section, 3, &d)) out.push_back(std::move(d));
  }
  return out;
}

bool GetDriverByName(const std::u16string& name, std::uint32_t level, DriverInfo* info) {
  if (level != 2 && level != 3) return Fail(kErrorInvalidLevel);
  if (!info) return Fail(kErrorInvalidParameter);
  std::shared_ptr<const ProfileSnapshot> snap;
  if (name.empty() || !(snap = DriversSnapshot()) || !ReadDriver(*snap, name, level, info))
    return Fail(kErrorUnknownPrinterDriver);
  return true;
}

bool GetPrinterDriver(PrinterHandle h, std::uint32_t level, DriverInfo* info) {
  if (level != 2 && level != 3) return Fail(kErrorInvalidLevel);
  PrinterInfo p;
  if (!GetPrinter(h, &p)) return false;
  return GetDriverByName(p.driver_name, level, info);
}

bool AddPort(const std::u16string& name, const std::u16string& address) {
  if (!ValidName(name) || name.find(u',') != std::u16string::npos) return Fail(kErrorInvalidParameter);
  if (address.empty() || !ProfileCanHold(address)) return Fail(kErrorInvalidParameter);
  if (!EnsureFolder(SpoolFolder())) return Fail(kErrorAccessDenied);
  if (!ProfileWrite(PortsFile(), u"Ports", &name, &address)) return Fail(kErrorAccessDenied);
  return true;
}

bool DeletePort(const std::u16string& name) {
  if (!ProfileGet(PortsFile(), u"Ports", name)) return Fail(kErrorUnknownPort);
  if (!ProfileWrite(PortsFile(), u"Ports", &name, nullptr)) return Fail(kErrorAccessDenied);
  if (ProfileGet(PortsFile(), u"PortMonitors", name)) ProfileWrite(PortsFile(), u"PortMonitors", &name, nullptr);
  return true;
}

std::vector<PortInfo> EnumPorts() {
  std::vector<PortInfo> out;
  ProfileSnapshot snap;
  if (!snap.Load(PortsFile())) return out;
  for (const auto& key : ProfileKeys(PortsFile(), u"Ports"))
    if (auto a = snap.Get(u"Ports", key)) out.push_back(PortInfo{key, *a, snap.Get(u"PortMonitors", key).value_or(u"")});
  return out;
}

std::u16string PortAddress(const std::u16string& port) {
  if (port.empty() || port.find_first_of(u"[]=") != std::u16string::npos) return port;
  return ProfileGet(PortsFile(), u"Ports", port).value_or(port);
}

bool GetDefaultPrinter(std::u16string* name) {
  if (!name) return Fail(kErrorInvalidParameter);
  RegValue v;
  std::optional<std::u16string> device;
  if (RegGetValue(RegHive::CurrentUser, kWindowsKey, u"Device", &v) == RegResult::Ok) device = v.AsString();
  if (!device || device->empty() || device->front() == u',') return Fail(kErrorFileNotFound);
  *name = device->substr(0, device->find(u','));
  return true;
}

bool SetDefaultPrinter(const std::u16string& name) {
  PrinterHandle h = 0;
  if (name.empty() || !OpenPrinter(name, &h)) return Fail(kErrorInvalidPrinterName);
  PrinterInfo p;
  bool ok = GetPrinter(h, &p);
  ClosePrinter(h);
  if (!ok) return false;
  RegValue v;
  std::u16string device;
  if (RegGetValue(RegHive::CurrentUser, kDevicesKey, p.name, &v) == RegResult::Ok && v.AsString())
    device = *v.AsString();
  if (device.empty()) {
    detail::RecordPrinterDevice(p.name, p.port_name.substr(0, p.port_name.find(u',')));
    device = u"winspool," + p.port_name.substr(0, p.port_name.find(u','));
  }
  if (RegCreateKey(RegHive::CurrentUser, kWindowsKey) != RegResult::Ok ||
      RegSetValue(RegHive::CurrentUser, kWindowsKey, u"Device", RegValue::String(p.name + u"," + device)) !=
          RegResult::Ok)
    return Fail(kErrorAccessDenied);
  return true;
}

namespace detail {

void RecordPrinterDevice(const std::u16string& printer, const std::u16string& port) {
  if (RegCreateKey(RegHive::CurrentUser, kDevicesKey) == RegResult::Ok)
    RegSetValue(RegHive::CurrentUser, kDevicesKey, printer, RegValue::String(u"winspool," + port));
}

void ForgetPrinterDevice(const std::u16string& printer) {
  RegDeleteValue(RegHive::CurrentUser, kDevicesKey, printer);
  std::u16string current;
  if (GetDefaultPrinter(&current) && EqualsNoCase(current, printer))
    RegDeleteValue(RegHive::CurrentUser, kWindowsKey, u"Device");
}

}  // namespace detail

}  // namespace zel::spooler
