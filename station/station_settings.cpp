#include "station/station_settings.h"

#include <algorithm>
#include <thread>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/number_text.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

std::string Setting(std::u16string_view name, const char* fallback) {
  zel::RegValue value;
  if (zel::RegGetValue(zel::RegHive::LocalMachine, kZELStationSettingsKey, name, &value) == zel::RegResult::Ok) {
    if (auto text = value.AsString(); text && !text->empty()) return zel::ToUtf8(*text);
  }
  return fallback;
}

// A wait in milliseconds: the named value (DWORD or text), at least 50;
// the fallback when unset or no number.
std::chrono::milliseconds MillisecondsSetting(std::u16string_view name, std::int32_t fallback) {
  std::int32_t ms = fallback;
  zel::RegValue value;
  if (zel::RegGetValue(zel::RegHive::LocalMachine, kZELStationSettingsKey, name, &value) == zel::RegResult::Ok) {
    std::int32_t set = 0;
    if (auto dword = value.AsDWord()) {
      ms = static_cast<std::int32_t>(std::min<std::uint32_t>(*dword, 0x7FFFFFFF));
    } else if (auto text = value.AsString(); text && ReadSettingNumber(*text, set)) {
      ms = set;
    }
  }
  return std::chrono::milliseconds(std::max(ms, 50));
}

}  // namespace

std::chrono::milliseconds StatusPollInterval(bool printing) {
  return printing ? MillisecondsSetting(u"PrintingStatusPollInterval", 2000)
                  : MillisecondsSetting(u"StatusPollInterval", 5000);
}

std::chrono::milliseconds DiscoveryReplyWait() { return MillisecondsSetting(u"DiscoveryReplyWait", 2000); }

std::chrono::milliseconds ReachableCheckInterval() { return MillisecondsSetting(u"ReachableCheckInterval", 5000); }

std::string HelpViewerProgram() { return Setting(u"HelpViewer", "xdg-open"); }

std::string HiddenLevelName(int level) {
  if (level == 92) return Setting(u"LevelName92", "vwryznntk");
  if (level == 93) return Setting(u"LevelName93", "qeqlacshbqd");
  return std::string();
}

bool ReadSettingNumber(std::u16string text, std::int32_t& out) {
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r' || text.back() == u'\n'))
    text.pop_back();
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t' || text.front() == u'\r' || text.front() == u'\n'))
    text.erase(0, 1);
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    std::uint32_t v = 0;
    if (!zel::ParseInteger(std::u16string_view(text).substr(2), v, 16)) return false;
    out = static_cast<std::int32_t>(v);
    return true;
  }
  return zel::ParseInteger(std::u16string_view(text), out);
}

int StartDetachedProgram(const std::vector<std::string>& argv) {
  const pid_t pid = zel::SpawnProcess(argv);
  if (pid < 0) {
    ZEL_TRACE_MSG("StartDetachedProgram", "cannot start %s", argv.empty() ? "" : argv[0].c_str());
    return zel::ZELERROR_SYSTEM;
  }
  try {
    std::thread([pid] { zel::WaitProcess(pid); }).detach();
  } catch (...) {
    // Not reaped before the process ends; it still runs.
  }
  return zel::ZELERROR_NO_ERROR;
}
