#include "common/sys_info_collect_evt_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/process.h"
#include "platform/root.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using zel::ZELERROR_NO_ERROR;

namespace {

const char* const kSourceNames[] = {"Application", "System"};

// Entries of the system's own event log (one file per event source, one
// line per entry starting with its local time), those since `since` when
// given.
void WriteApplicationLog(std::optional<std::time_t> since, std::ofstream& out) {
  char stamp[32] = "";
  if (since) {
    std::tm tm{};
    localtime_r(&*since, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  }
  std::set<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(zel::EventLogFolder(), ec))
    if (e.path().extension() == ".log") files.insert(e.path());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string source = file.stem().string();
    std::string line;
    while (std::getline(in, line)) {
      // The stamp is fixed width, so text order is time order.
      if (since && line.compare(0, 19, stamp) < 0) continue;
      out << source << '\t' << line << '\n';
    }
  }
}

// The journal through journalctl, into the file; false when it could not
// be read.
bool WriteJournal(std::optional<std::time_t> since, const fs::path& path) {
  std::vector<std::string> argv = {"journalctl", "--no-pager", "-q", "-o", "short-iso"};
  if (since) argv.push_back("--since=@" + std::to_string(static_cast<long long>(*since)));
  std::string shown;
  for (const auto& a : argv) shown += (shown.empty() ? "" : " ") + a;
  ZEL_TRACE_MSG("CZELSysInfoCollectEvtLog::ExportEventLogByCommand", "[%s]", shown.c_str());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  zel::SpawnOptions so;
  so.stdout_fd = fd;
  so.new_session = true;
  int rc = zel::RunProcess(argv, nullptr, std::chrono::minutes(5), so);
  ::close(fd);
  if (rc != 0) {
    ZEL_TRACE_CHECK("journalctl == 0", rc);
    std::error_code ec;
    fs::remove(path, ec);
    return false;
  }
  return true;
}

int SaveSource(int source, std::optional<std::time_t> since, const std::u16string& in_strSaveFilePath) {
  return zel::ZelGuard([&] {
    ZEL_CHECK(in_strSaveFilePath.length() > 0, zel::ZELERROR_PARAMETER);
    ZEL_CHECK(source == 0 || source == 1, zel::ZELERROR_PARAMETER);
    fs::path path(zel::ToUtf8(in_strSaveFilePath));
    if (source == CZELSysInfoCollectEvtLog::kSystem) {
      ZEL_CHECK(WriteJournal(since, path), zel::ZELERROR_SYSTEM);
    } else {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      ZEL_CHECK(out.good(), zel::ZELERROR_SYSTEM);
      WriteApplicationLog(since, out);
      ZEL_CHECK(out.good(), zel::ZELERROR_SYSTEM);
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

}  // namespace

int CZELSysInfoCollectEvtLog::Execute() {
  ZEL_TRACE_IN("CZELSysInfoCollectEvtLog::Execute");
  // The time-bounded export is always at hand here.
  bool new_format = true;
  ExportEventLog(kApplication, new_format);
  ExportEventLog(kSystem, new_format);
  return ZELERROR_NO_ERROR;
}

int CZELSysInfoCollectEvtLog::GenerateEventLogFilePath(int source, bool new_format,
                                                       std::u16string& out_strPath) {
  return zel::ZelGuard([&] {
    out_strPath.clear();
    char name[64];
    std::snprintf(name, sizeof name, source == kSystem ? "ZEL_%s_SysInfoSysEvt.%s" : "ZEL_%s_SysInfoAppEvt.%s",
                  SideLetter(), new_format ? "evtx" : "evt");
    return TemporaryFilePath(name, out_strPath);
  });
}

int CZELSysInfoCollectEvtLog::ExportEventLog(int source, bool new_format) {
  return zel::ZelGuard([&] {
    std::u16string path;
    int nErrCode = GenerateEventLogFilePath(source, new_format, path);
    ZEL_CHECK(nErrCode == ZELERROR_NO_ERROR, nErrCode);
    std::error_code ec;
    if (fs::exists(fs::path(zel::ToUtf8(path)), ec)) RemoveCollectFile(path);
    SaveEventLog(source, new_format, 7, path);
    AddWhenPresent(path);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CZELSysInfoCollectEvtLog::SaveEventLog(int source, bool new_format, int days,
                                           const std::u16string& in_strSaveFilePath) {
  return new_format ? ExportEventLogByCommand(source, days, in_strSaveFilePath)
                    : BackupEventLog(source, days, in_strSaveFilePath);
}

int CZELSysInfoCollectEvtLog::ExportEventLogByCommand(int source, int days,
                                                      const std::u16string& in_strSaveFilePath) {
  std::time_t since = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
  return SaveSource(source, since, in_strSaveFilePath);
}

int CZELSysInfoCollectEvtLog::BackupEventLog(int source, int /*days*/,
                                             const std::u16string& in_strSaveFilePath) {
  return SaveSource(source, std::nullopt, in_strSaveFilePath);
}
