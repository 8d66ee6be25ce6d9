#include "driver/support/driver_install.h"

#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "driver/settings/driver_ini.h"
#include "driver/settings/reg.h"
#include "driver/support/install_events.h"
#include "driver/support/registry_module.h"
#include "driver/support/shortcuts.h"
#include "platform/code_page.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/process.h"
#include "platform/registry_api.h"
#include "platform/text.h"

namespace zel::drvui {

namespace {

namespace reg = zel::reg;

// Data-file entries used here.
constexpr int kAgentInstaller = 21;
constexpr int kAgentData = 22;
constexpr int kBidiLibrary = 23;
constexpr int kLocalPortComponent = 24;
constexpr int kShareComponent = 25;
constexpr int kAgentProgram = 26;
constexpr int kProfileComponent = 27;
constexpr int kModelName = 32;
constexpr int kAgentGeneration = 34;
constexpr int kStatusNoCheckTime = 36;
constexpr int kReceiveTimeOut = 37;

// Agent key kinds and value numbers of the registry object.
constexpr std::uint32_t kAgentBase = 5;
constexpr std::uint32_t kBidiKey = 6;
constexpr std::uint32_t kOldPortsKey = 7;
constexpr std::uint32_t kLocalPortKey = 8;
constexpr std::uint32_t kShareKey = 9;
constexpr std::uint32_t kAgentKey = 10;
constexpr std::uint32_t kAgentProfileKey = 11;
constexpr std::uint32_t kShareEnvKey = 13;
constexpr std::uint32_t kAgentEnvKey = 14;
constexpr std::uint32_t kProviderPortKey = 15;
constexpr std::uint32_t kProfileKey = 16;
constexpr std::uint32_t kProviderKey = 18;
constexpr std::uint32_t kSaKey = 19;
constexpr std::uint32_t kBidiPath = 135;
constexpr std::uint32_t kLocalPortPath = 136;
constexpr std::uint32_t kSharePath = 137;
constexpr std::uint32_t kAgentPath = 138;
constexpr std::uint32_t kAllowMonitoring = 139;
constexpr std::uint32_t kAgentProfileValue = 140;
constexpr std::uint32_t kStatusNoCheckValue = 142;
constexpr std::uint32_t kReceiveTimeOutValue = 143;
constexpr std::uint32_t kLptSa = 144;
constexpr std::uint32_t kProfileValue = 145;

constexpr int kBothViews = 4;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kUsageNotification = 0x20006;
constexpr std::size_t kWorkBuffer = 520;

// An entry as read ("Error" and missing entries are unread).
bool EntryText(int entry, const std::u16string& data_file, std::u16string* out) {
  char16_t buffer[260] = {};
  if (!GetDriverIniKey(entry, buffer, 260, data_file.c_str())) return false;
  *out = buffer;
  return true;
}

// An entry resolved as a path beside the data file.
bool EntryPath(int entry, const std::u16string& data_file, std::u16string* out) {
  char16_t buffer[260] = {};
  if (!GetDriverIniKey(entry, buffer, 260, data_file.c_str()) || !buffer[0]) return false;
  MakePathInDirOf(buffer, 260, data_file.c_str(), 1);
  *out = buffer;
  return !out->empty();
}

// The entry's leading decimal number (0 without digits).
bool EntryNumber(int entry, const std::u16string& data_file, std::uint32_t* out) {
  std::u16string text;
  if (!EntryText(entry, data_file, &text)) return false;
  std::size_t at = 0;
  while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
  std::uint32_t value = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
    value = value * 10 + static_cast<std::uint32_t>(text[at] - u'0');
  *out = negative ? 0u - value : value;
  return true;
}

std::uint32_t TextSize(const std::u16string& text) {
  return static_cast<std::uint32_t>((text.size() + 1) * sizeof(char16_t));
}

bool CreateAgent(CReg& registry, std::uint32_t kind) {
  std::uint32_t disposition = 0;
  const bool first =
      registry.CreateAgentKey(nullptr, kind, 0, reg::kKeyAllAccess | reg::kKeyWow64_64, nullptr, &disposition) == 0;
  const bool second =
      registry.CreateAgentKey(nullptr, kind, 0, reg::kKeyAllAccess | reg::kKeyWow64_32, nullptr, &disposition) == 0;
  return first && second;
}

void WriteText(CReg& registry, std::uint32_t number, const char16_t* name, const std::u16string& text) {
  registry.WriteAgentPortValue(nullptr, name, number, kRegSz, text.c_str(), TextSize(text), kBothViews);
}

void WriteNumber(CReg& registry, std::uint32_t number, std::uint32_t value) {
  registry.WriteAgentPortValue(nullptr, nullptr, number, kRegDword, &value, sizeof value, kBothViews);
}

bool DeleteEmpty(CReg& registry, std::uint32_t kind) {
  return registry.DeleteEmptyAgentKey(nullptr, kind, kBothViews) == 0;
}

void DeleteValue(CReg& registry, std::uint32_t number, const char16_t* name = nullptr) {
  registry.DeleteAgentValue(nullptr, name, number, kBothViews);
}

std::string Ansi(const std::u16string& text) { return zel::WideToAnsi(text); }

using InstallLarkFn = int (*)(const char*);
using UnInstallLarkFn = int (*)(const char*);

void InstallAgent(CReg& registry, zel::LoadedModule* library, const std::u16string& data_file) {
  std::u16string generation;
  const bool program_driven = EntryText(kAgentGeneration, data_file, &generation) && generation == u"4";
  std::u16string installer;
  const bool have_installer = EntryPath(kAgentInstaller, data_file, &installer);
  std::u16string path;
  if (program_driven) {
    library->Reset();
    if (EntryPath(kBidiLibrary, data_file, &path)) CreateAgent(registry, kBidiKey);
    CreateAgent(registry, kOldPortsKey);
    if (EntryPath(kShareComponent, data_file, &path) && CreateAgent(registry, kShareKey))
      WriteText(registry, kSharePath, nullptr, path);
    if (EntryPath(kAgentProgram, data_file, &path) && CreateAgent(registry, kAgentKey)) {
      WriteText(registry, kAgentPath, nullptr, path);
      std::uint32_t allow = 0;
      std::uint32_t size = sizeof allow;
      if (registry.ReadAgentValue(nullptr, nullptr, kAllowMonitoring, &allow, &size, 0) != 0 || size < 2)
        WriteNumber(registry, kAllowMonitoring, 0);
    }
    std::uint32_t number = 0;
    if (EntryNumber(kStatusNoCheckTime, data_file, &number) && CreateAgent(registry, kShareEnvKey))
      WriteNumber(registry, kStatusNoCheckValue, number);
    if (EntryNumber(kReceiveTimeOut, data_file, &number) && CreateAgent(registry, kAgentEnvKey))
      WriteNumber(registry, kReceiveTimeOutValue, number);
    if (have_installer && EntryPath(kAgentData, data_file, &path)) {
      const Arguments arguments = AgentInstallArguments(installer, path);
      if (!arguments.empty()) RunProgramAndWait(arguments, kAgentProgramWait);
    }
    return;
  }
  const auto install = library->Loaded() ? library->Function<InstallLarkFn>("PrInstallLark") : nullptr;
  if (!install) return;
  if (CreateAgent(registry, kProviderPortKey) && EntryPath(kLocalPortComponent, data_file, &path))
    WriteText(registry, kLptSa, nullptr, path);
  std::u16string model;
  if (CreateAgent(registry, kProfileKey) && EntryPath(kProfileComponent, data_file, &path) &&
      EntryText(kModelName, data_file, &model))
    WriteText(registry, kProfileValue, model.c_str(), path);
  if (EntryPath(kAgentData, data_file, &path)) install(Ansi(path).c_str());
}

void RemoveAgent(CReg& registry, zel::LoadedModule* library, const std::u16string& driver_name,
                 const std::u16string& data_file) {
  std::u16string generation;
  const bool program_driven = EntryText(kAgentGeneration, data_file, &generation) && generation == u"4";
  std::u16string model;
  const bool have_model = EntryText(kModelName, data_file, &model);
  if (program_driven) {
    std::u16string installer;
    if (EntryPath(kAgentInstaller, data_file, &installer)) {
      const Arguments arguments = AgentRemoveArguments(installer, driver_name, data_file);
      if (!arguments.empty()) RunProgramAndWait(arguments, kAgentProgramWait);
    }
    if (have_model) DeleteValue(registry, kAgentProfileValue, model.c_str());
    if (DeleteEmpty(registry, kAgentProfileKey)) {
      // Without the agent library its keys go with whatever they hold.
      const bool trees = !library->Loaded();
      auto remove = [&](std::uint32_t kind) {
        if (trees)
          registry.DeleteAgentKeyTree(nullptr, kind, kBothViews);
        else
          DeleteEmpty(registry, kind);
      };
      DeleteValue(registry, kBidiPath);
      DeleteEmpty(registry, kBidiKey);
      DeleteValue(registry, kLocalPortPath);
      remove(kLocalPortKey);
      DeleteValue(registry, kSharePath);
      remove(kShareKey);
      DeleteValue(registry, kAgentPath);
      DeleteValue(registry, kAllowMonitoring);
      remove(kAgentKey);
      DeleteEmpty(registry, kOldPortsKey);
    }
    DeleteEmpty(registry, kAgentBase);
    library->Reset();
    return;
  }
  const auto uninstall = library->Loaded() ? library->Function<UnInstallLarkFn>("PrUnInstallLark") : nullptr;
  if (!uninstall) return;
  uninstall(Ansi(driver_name).c_str());
  if (have_model) DeleteValue(registry, kProfileValue, model.c_str());
  DeleteEmpty(registry, kProfileKey);
  if (DeleteEmpty(registry, kSaKey)) {
    DeleteValue(registry, kLptSa);
    DeleteEmpty(registry, kProviderPortKey);
    DeleteEmpty(registry, kProviderKey);
  }
}

// The driver's key tree and the maker's keys once they are empty.
void RemoveDriverKeys(CReg& registry, const std::u16string& driver_name) {
  const std::u16string key = u"SOFTWARE\\NORVO\\PRINTER\\" + driver_name;
  registry.DeleteKeyTree(reg::kLocalMachine, key.c_str(), kBothViews, false);
  // Once more per view with the platform's functions.
  registry.DeleteKeyTree(reg::kLocalMachine, key.c_str(), 1, true);
  registry.DeleteKeyTree(reg::kLocalMachine, key.c_str(), 2, true);
  registry.DeleteEmptyKeyPlain(u"SOFTWARE\\NORVO\\PRINTER", kBothViews);
  registry.DeleteEmptyKeyPlain(u"SOFTWARE\\NORVO", kBothViews);
}

}  // namespace

int DriverInstallStep(std::uint32_t event, const std::u16string& driver_name, const std::u16string& data_file) {
  std::unique_ptr<char16_t[]> work(new (std::nothrow) char16_t[kWorkBuffer / sizeof(char16_t)]);
  if (!work) return 0;
  if (driver_name.empty() || data_file.empty()) return 1;
  std::unique_ptr<CReg> registry(new (std::nothrow) CReg());
  if (!registry) return 0;
  int answer = 1;
  try {
    registry->LoadAccessModule(data_file.c_str());
    CAUDFWrapper usage;
    usage.Load(data_file.c_str());
    zel::LoadedModule library;
    std::u16string installer;
    if (EntryPath(kAgentInstaller, data_file, &installer)) library = zel::LoadedModule(zel::PathFromU16(installer));
    if (event == kDriverEventInitialize) {
      if (usage.notify) {
        std::uint32_t granted = 0;
        std::uint32_t result = 0;
        usage.notify(kUsageNotification, &granted, &result);
      }
      InstallAgent(*registry, &library, data_file);
      try {
        InstallShortcuts(driver_name, data_file);
      } catch (...) {
        answer = 0;
      }
    } else if (event == kDriverEventDelete) {
      registry->RemoveElevationPolicy(driver_name.c_str(), 1);
      registry->RemoveElevationPolicy(driver_name.c_str(), 2);
      RemoveAgent(*registry, &library, driver_name, data_file);
      try {
        RemoveShortcuts(driver_name, data_file);
      } catch (...) {
        answer = 0;
      }
      RemoveDriverKeys(*registry, driver_name);
    }
  } catch (...) {
    answer = 0;
  }
  return answer;
}

}  // namespace zel::drvui
