// The driver-package library over the machine root: packages go into the
// driver store, drivers into the spooler, and present devices of a driver's
// hardware ID get a queue on their port.
#include "setup/outside/difx/difx_api.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/print_ui/print_ui.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/setupapi/driver_store.h"
#include "platform/setupapi/inf_file.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
namespace sa = zel::setupapi;
namespace sp = zel::spooler;

constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorInsufficientBuffer = 122;
// The library works without asking: it sets the non-interactive bit of the
// global setup flags and leaves it set, as the caller's guard expects.
constexpr std::uint32_t kGlobalFlagNonInteractive = 0x4;

std::mutex g_log_mutex;
DifxLogCallback g_callback = nullptr;
void* g_context = nullptr;

void Report(int event, std::uint32_t error, const std::string& text) {
  DifxLogCallback cb;
  void* ctx;
  {
    std::lock_guard<std::mutex> g(g_log_mutex);
    cb = g_callback;
    ctx = g_context;
  }
  if (cb) cb(event, error, zel::ToUtf16(text).c_str(), ctx);
}

std::uint32_t Done(std::uint32_t result, const std::string& what) {
  Report(result == 0 ? 0 : 3, result, what);
  return result;
}

// A root fixture: silent calls are refused as from a service without a desktop.
bool NonInteractiveStation() {
  std::error_code ec;
  return fs::exists(zel::RunFolder() / "difx-non-interactive", ec);
}

void MarkNonInteractive() { sa::pSetupSetGlobalFlags(sa::pSetupGetGlobalFlags() | kGlobalFlagNonInteractive); }

bool SameId(std::u16string_view a, std::u16string_view b) {
  return zel::EqualsNoCase(sa::LastComponent(a), sa::LastComponent(b));
}

bool DeviceOfModel(const sa::DeviceRecord& d, const sa::InfModel& m) {
  for (const auto& id : d.hardware_ids) {
    if (!m.hardware_id.empty() && SameId(id, m.hardware_id)) return true;
    for (const auto& c : m.compatible_ids)
      if (SameId(id, c)) return true;
  }
  return false;
}

std::vector<sa::DeviceRecord> PresentDevices(const std::vector<sa::InfModel>& models) {
  std::vector<sa::DeviceRecord> out;
  for (auto& d : sa::EnumDevices())
    if (d.present && std::any_of(models.begin(), models.end(), [&](const sa::InfModel& m) { return DeviceOfModel(d, m); }))
      out.push_back(std::move(d));
  return out;
}

// A published package of the same original INF name with a higher version.
bool NewerInStore(const fs::path& inf, std::uint64_t version) {
  for (const auto& p : sa::PublishedPackages()) {
    if (!zel::EqualsNoCase(p.original_name, inf.filename().u16string())) continue;
    if (auto other = sa::InfFile::Load(p.oem_inf); other && sa::ReadVersion(*other).version > version) return true;
  }
  return false;
}

// The queue that holds the device, by its plug-and-play data.
bool DeviceHasQueue(const sa::DeviceRecord& d) {
  for (const auto& p : sp::EnumPrinters()) {
    zel::RegValue v;
    const std::u16string key = std::u16string(sp::kPrintersKey) + u"\\" + p.name + u"\\PnPData";
    if (zel::RegGetValue(zel::RegHive::LocalMachine, key, u"DeviceInstanceId", &v) == zel::RegResult::Ok &&
        zel::EqualsNoCase(v.AsString().value_or(u""), d.instance_id))
      return true;
  }
  return false;
}

std::uint32_t AddDeviceQueue(const sa::DeviceRecord& d, const sa::InfModel& m, const std::u16string& driver) {
  sp::DriverInfo info;
  if (!sp::GetDriverByName(driver, 2, &info)) return sp::kErrorUnknownPrinterDriver;
  sp::PrinterInfo p;
  // The model's name; a second device of the model gets "<model> (2)" and so on.
  auto taken = [](const std::u16string& name) {
    sp::PrinterHandle h = 0;
    if (!sp::OpenPrinter(name, &h)) return false;
    sp::ClosePrinter(h);
    return true;
  };
  p.name = m.description;
  for (int copy = 2; taken(p.name); ++copy) p.name = m.description + u" (" + zel::ToUtf16(std::to_string(copy)) + u")";
  p.driver_name = driver;
  p.port_name = d.port_name;
  p.driver_path = info.driver_path;
  p.attributes = sp::kAttributeLocal;
  if (!sp::AddPrinter(p)) return sp::SpoolerLastError();
  const std::u16string key = std::u16string(sp::kPrintersKey) + u"\\" + p.name + u"\\PnPData";
  const std::u16string hardware_id = d.hardware_ids.empty() ? m.hardware_id : d.hardware_ids.front();
  if (zel::RegCreateKey(zel::RegHive::LocalMachine, key) != zel::RegResult::Ok ||
      zel::RegSetValue(zel::RegHive::LocalMachine, key, u"HardwareID", zel::RegValue::String(hardware_id)) !=
          zel::RegResult::Ok ||
      zel::RegSetValue(zel::RegHive::LocalMachine, key, u"DeviceInstanceId", zel::RegValue::String(d.instance_id)) !=
          zel::RegResult::Ok)
    return 5;
  return 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::uint32_t DriverPackagePreinstallW(const char16_t* inf_text,
                                                                              std::uint32_t flags) {
  if (!inf_text || !inf_text[0]) return Done(kErrorInvalidParameter, "DriverPackagePreinstall: no INF");
  MarkNonInteractive();
  const fs::path inf = zel::PathFromU16(inf_text);
  auto file = sa::InfFile::Load(inf);
  if (!file) return Done(kErrorFileNotFound, "DriverPackagePreinstall: cannot read " + inf.string());
  const auto models = sa::ReadModels(*file);
  if ((flags & kDriverPackageOnlyIfDevicePresent) && PresentDevices(models).empty())
    return Done(kDifxErrorNoSuchDevinst, "DriverPackagePreinstall: no device of the package is present");
  if (sa::FindPublished(inf)) return Done(kDifxErrorAlreadyExists, "DriverPackagePreinstall: the package is in the store");
  if (NewerInStore(inf, sa::ReadVersion(*file).version))
    return Done(kDifxErrorNoMoreItems, "DriverPackagePreinstall: a newer package is in the store");
  sa::PublishedPackage published;
  const std::uint32_t r = sa::PublishPackage(inf, &published, nullptr);
  return Done(r, "DriverPackagePreinstall: " + inf.string() + " as " + published.oem_inf.string());
}

__attribute__((visibility("default"))) std::uint32_t DriverPackageInstallW(const char16_t* inf_text,
                                                                           std::uint32_t flags, const void* installer,
                                                                           int* restart_needed) {
  (void)installer;
  if (restart_needed) *restart_needed = 0;
  if (!inf_text || !inf_text[0]) return Done(kErrorInvalidParameter, "DriverPackageInstall: no INF");
  MarkNonInteractive();
  if ((flags & kDriverPackageSilent) && NonInteractiveStation())
    return Done(kDifxErrorRequiresInteractive, "DriverPackageInstall: a silent install needs an interactive station");
  const fs::path inf = zel::PathFromU16(inf_text);
  auto file = sa::InfFile::Load(inf);
  if (!file) return Done(kErrorFileNotFound, "DriverPackageInstall: cannot read " + inf.string());
  const auto models = sa::ReadModels(*file);
  const std::uint64_t version = sa::ReadVersion(*file).version;
  const auto devices = PresentDevices(models);
  if ((flags & kDriverPackageOnlyIfDevicePresent) && devices.empty())
    return Done(kDifxErrorNoSuchDevinst, "DriverPackageInstall: no device of the package is present");
  // An equal or newer driver installed already: nothing to do.
  for (const auto& m : models) {
    std::u16string installed_inf;
    std::uint64_t installed = 0;
    if (sp::GetPrinterDriverPackage(m.description, &installed_inf, &installed) && installed >= version)
      return Done(kDifxErrorNoMoreItems, "DriverPackageInstall: an equal or newer driver is installed");
  }
  sa::PublishedPackage published;
  if (const std::uint32_t r = sa::PublishPackage(inf, &published, nullptr); r != 0)
    return Done(r, "DriverPackageInstall: the package did not go into the store");
  for (const auto& m : models) {
    std::u16string driver;
    std::string reason;
    if (!zel::printui::InstallDriverFromInf(published.oem_inf, m.description, &driver, &reason))
      return Done(sp::kErrorUnknownPrinterDriver, "DriverPackageInstall: " + reason);
    sp::SetPrinterDriverPackage(driver, published.oem_inf.u16string(), version);
    for (const auto& d : devices)
      if (DeviceOfModel(d, m) && !d.port_name.empty() && !DeviceHasQueue(d))
        if (const std::uint32_t r = AddDeviceQueue(d, m, driver); r != 0)
          return Done(r, "DriverPackageInstall: no queue for " + zel::ToUtf8(d.instance_id));
  }
  return Done(0, "DriverPackageInstall: " + inf.string() + " as " + published.oem_inf.string());
}

__attribute__((visibility("default"))) std::uint32_t DriverPackageUninstallW(const char16_t* inf_text,
                                                                             std::uint32_t flags,
                                                                             const void* installer,
                                                                             int* restart_needed) {
  (void)flags;
  (void)installer;
  if (restart_needed) *restart_needed = 0;
  if (!inf_text || !inf_text[0]) return Done(kErrorInvalidParameter, "DriverPackageUninstall: no INF");
  MarkNonInteractive();
  const fs::path inf = zel::PathFromU16(inf_text);
  // The package as given, or as the OEM INF it was published as.
  std::optional<sa::PublishedPackage> found;
  if (sa::IsOemInf(inf)) {
    for (auto& p : sa::PublishedPackages())
      if (p.oem_inf == inf) found = p;
  } else {
    found = sa::FindPublished(inf);
  }
  if (!found) return Done(kDifxErrorNotInStore, "DriverPackageUninstall: the package is not in the store");
  const std::u16string name = found->oem_inf.filename().u16string();
  if (!sa::SetupUninstallOEMInfW(name.c_str(), sa::kSuoiForceDelete))
    return Done(sa::SetupLastError(), "DriverPackageUninstall: " + zel::ToUtf8(name) + " stayed");
  return Done(0, "DriverPackageUninstall: " + zel::ToUtf8(name));
}

__attribute__((visibility("default"))) std::uint32_t DriverPackageGetPathW(const char16_t* oem_inf, char16_t* path,
                                                                           std::uint32_t* length) {
  if (!oem_inf || !length) return Done(kErrorInvalidParameter, "DriverPackageGetPath: no INF");
  fs::path inf = zel::PathFromU16(oem_inf);
  // A package's own INF names the package published from its bytes.
  if (!sa::IsOemInf(inf))
    if (auto published = sa::FindPublished(inf)) inf = published->oem_inf;
  const fs::path store = sa::OemInfStoreFolder(inf);
  const auto original = zel::ProfileGet(sa::PnfOf(inf), u"PNF", u"OriginalInf");
  if (!sa::IsOemInf(inf) || store.empty() || !original)
    return Done(kDifxErrorNotInStore, "DriverPackageGetPath: not a published package");
  const std::u16string text = (store / zel::PathFromU16(*original)).u16string();
  if (!path || *length < text.size() + 1) {
    *length = static_cast<std::uint32_t>(text.size() + 1);
    return kErrorInsufficientBuffer;
  }
  std::copy(text.begin(), text.end(), path);
  path[text.size()] = 0;
  *length = static_cast<std::uint32_t>(text.size() + 1);
  return Done(0, "DriverPackageGetPath: " + zel::ToUtf8(text));
}

// An older library has no log callback (built so for the callers' tests).
#ifndef DIFX_WITHOUT_LOG_CALLBACK
__attribute__((visibility("default"))) void DIFXAPISetLogCallbackW(DifxLogCallback callback, void* context) {
  std::lock_guard<std::mutex> g(g_log_mutex);
  g_callback = callback;
  g_context = context;
}
#endif

}  // extern "C"
