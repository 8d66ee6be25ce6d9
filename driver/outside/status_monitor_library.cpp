// A status-monitor library of our own for the driver's tests (the real one
// lies outside the suite). NSM_GetInfoW answers information kind 3 from
// <root>/fixtures/StatusMonitor.ini, section [Info]:
//   Result          the answer (default 2)
//   Mode            the 32-bit mode at byte 48 (default 1)
//   Needed          the size told (default: the record and its texts)
//   InstallArgument, Program2, Program3, Monitor, Installer, StatusLibrary
//                   the texts at bytes 0, 8, 16, 24, 32 and 60
// The texts follow the 68-byte record in the caller's block. Information
// kind 5 answers the option state of the same section (OptionState,
// default 0) and writes it as the 4-byte record. Every call is
// logged to <root>/fixtures/StatusMonitor.log with whether the printer's
// status lock was held meanwhile:
//   NSM_GetInfoW printer=<name> driver=<name> kind=<k> size=<n> locked=<0|1>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "driver/support/status_monitor_abi.h"
#include "platform/module_loader.h"
#include "platform/named_objects.h"
#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"

namespace {

std::filesystem::path FixtureFolder() { return zel::MachineRoot() / "fixtures"; }

std::optional<std::u16string> Fixture(const std::u16string& key) {
  try {
    return zel::ProfileGet(FixtureFolder() / "StatusMonitor.ini", u"Info", key);
  } catch (...) {
    return std::nullopt;
  }
}

std::mutex g_log_lock;

void Log(const std::string& line) {
  try {
    std::lock_guard<std::mutex> hold(g_log_lock);
    zel::EnsureFolder(FixtureFolder());
    std::ofstream log(FixtureFolder() / "StatusMonitor.log", std::ios::app);
    log << line << '\n';
  } catch (...) {
  }
}

// Whether another thread finds the printer's status lock taken.
bool LockHeld(const char16_t* printer) {
  bool held = false;
  try {
    std::u16string name = printer ? printer : u"";
    for (auto& c : name)
      if (c == u'\\') c = u',';
    std::thread probe([&] {
      auto mutex = zel::NamedMutex::Open(zel::ToUtf8(u"NVUICORE_" + name));
      if (!mutex) return;
      if (mutex->Lock(0) == zel::WaitResult::Timeout) {
        held = true;
      } else {
        mutex->Unlock();
      }
    });
    probe.join();
  } catch (...) {
  }
  return held;
}

}  // namespace

extern "C" {

ZEL_EXPORT std::int32_t NSM_GetInfoW(const char16_t* printer_name, const char16_t* driver_name, std::uint16_t kind,
                                     void* buffer, std::uint32_t size, std::uint32_t* needed) {
  Log("NSM_GetInfoW printer=" + (printer_name ? zel::ToUtf8(printer_name) : std::string("(null)")) +
      " driver=" + (driver_name ? zel::ToUtf8(driver_name) : std::string("(null)")) + " kind=" +
      std::to_string(kind) + " size=" + std::to_string(size) + " locked=" + (LockHeld(printer_name) ? "1" : "0"));
  if (!needed) return -1;
  if (kind == nsm::kOptionInfoKind) {
    const auto state = Fixture(u"OptionState");
    const std::int32_t answer = state ? zel::LeadingInteger<std::int32_t>(*state) : 0;
    *needed = nsm::kOptionRecordSize;
    if (buffer && size >= nsm::kOptionRecordSize) std::memcpy(buffer, &answer, nsm::kOptionRecordSize);
    return answer;
  }
  if (kind != nsm::kInfoKind) return -1;
  static const struct {
    const char16_t* key;
    std::size_t offset;
  } kTexts[] = {{u"InstallArgument", nsm::kInstallArgument}, {u"Program2", nsm::kProgram2},
                {u"Program3", nsm::kProgram3},               {u"Monitor", nsm::kMonitorProgram},
                {u"Installer", nsm::kInstaller},             {u"StatusLibrary", nsm::kStatusLibrary}};
  std::u16string texts;
  std::size_t at[6] = {};
  bool given[6] = {};
  for (std::size_t i = 0; i < 6; ++i) {
    const auto v = Fixture(kTexts[i].key);
    if (!v) continue;
    given[i] = true;
    at[i] = texts.size();
    texts += *v;
    texts.push_back(0);
  }
  const std::uint32_t whole = static_cast<std::uint32_t>(nsm::kRecordSize + texts.size() * 2);
  const auto told = Fixture(u"Needed");
  *needed = told ? zel::TextToUInt32(*told) : whole;
  const auto result = Fixture(u"Result");
  const std::int32_t answer = result ? zel::LeadingInteger<std::int32_t>(*result) : 2;
  if (!buffer) return answer;
  if (size < whole) return answer;
  auto* record = static_cast<std::uint8_t*>(buffer);
  std::memset(record, 0, whole);
  auto* strings = reinterpret_cast<char16_t*>(record + nsm::kRecordSize);
  std::memcpy(strings, texts.data(), texts.size() * 2);
  for (std::size_t i = 0; i < 6; ++i) {
    const char16_t* p = given[i] ? strings + at[i] : nullptr;
    std::memcpy(record + kTexts[i].offset, &p, sizeof p);
  }
  const auto mode = Fixture(u"Mode");
  const std::uint32_t m = mode ? zel::TextToUInt32(*mode) : 1;
  std::memcpy(record + nsm::kMode, &m, 4);
  return answer;
}

}  // extern "C"
