#include "station/station_settings.h"

#include <thread>

#include "common/errors.h"
#include "common/trace.h"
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

}  // namespace

std::string HelpViewerProgram() { return Setting(u"HelpViewer", "xdg-open"); }

std::string HiddenLevelName(int level) {
  if (level == 92) return Setting(u"LevelName92", "vwryznntk");
  if (level == 93) return Setting(u"LevelName93", "qeqlacshbqd");
  return std::string();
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
