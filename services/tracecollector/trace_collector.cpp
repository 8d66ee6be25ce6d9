#include "services/tracecollector/trace_collector.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/module_path.h"
#include "common/trace.h"
#include "platform/named_objects.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/root.h"
#include "platform/text.h"

namespace {

constexpr const char* kSettingsFile = "ZELDbmon.ini";

bool IsAbsolutePrefix(const std::string& v) {
  // Linux form of "C:\..." and "\\server": an absolute path.
  return !v.empty() && v[0] == '/';
}

}  // namespace

CTraceCollector::CTraceCollector() = default;
CTraceCollector::~CTraceCollector() { Stop(); }

std::string CTraceCollector::FormatLine(int hour, int minute, int second, int tz_hours,
                                        unsigned pid, const char* text) {
  char head[64];
  std::snprintf(head, sizeof head, "%02d:%02d:%02d(%d) [%d] ", hour, minute, second, tz_hours,
                static_cast<int>(pid));
  std::string line(head);
  // The text goes on behind the five-character tag.
  std::size_t len = 0;
  while (len < 5 && text[len]) ++len;
  line += text + len;
  line += "\r\n";
  return line;
}

int CTraceCollector::Start(const std::string& log_prefix) {
  tzset();
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  tz_hours_ = static_cast<int>(timezone / 3600);

  const auto settings = zel::ProgramFolder() / kSettingsFile;
  long keep = zel::ReadProfileInt(settings, "LOG", "DELETE", 5);
  std::string server = zel::ReadProfileString(settings, "LOG", "SERVER").value_or("ZEL_S");

  // The pruner runs on its own; it is not waited for.
  auto pruner = (zel::ProgramFolder() / "LogPruner").string();
  zel::SpawnOptions so;
  pid_t pid = zel::SpawnProcess({pruner, std::to_string(keep)}, so);
  if (pid > 0) {
    // Reap it in the background so it leaves no zombie.
    std::thread([pid] { zel::WaitProcess(pid); }).detach();
  }

  char date[32];
  std::snprintf(date, sizeof date, "_%d%02d%02d.log", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  std::string path;
  if (!log_prefix.empty()) {
    path = log_prefix + date;
  } else {
    if (IsAbsolutePrefix(server)) {
      path = server + date;
    } else {
      char16_t folder[1024] = {};
      if (ZELUtilGetAppDataPath(4, folder) != 0) return -1;
      path = zel::ToUtf8(folder) + "/" + server + date;
    }
    path = zel::ExpandEnvironmentStrings(path);
  }
  log_path_ = path;
  zel::EnsureFolder(std::filesystem::path(path).parent_path());
  log_fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  if (log_fd_ < 0) return -1;

  stop_ = false;
  ready_ = std::promise<void>();
  auto ready = ready_.get_future();
  reader_ = std::thread([this] { ReaderThread(); });
  ready.wait();  // the channel exists (or failed) before the service reports running
  return 0;
}

void CTraceCollector::WriteLine(unsigned pid, const char* text) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::string line = FormatLine(tm.tm_hour, tm.tm_min, tm.tm_sec, tz_hours_, pid, text);
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(log_fd_, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

int CTraceCollector::ReaderThread() {
  int rc = CreateChannel();
  ready_.set_value();
  if (rc != 0) return rc;
  auto* record = static_cast<TraceRecord*>(buffer_->Data());
  char text[sizeof record->text + 1];
  for (;;) {
    buffer_ready_->Set();
    zel::WaitResult r = data_ready_->Wait(zel::kInfinite);
    if (r == zel::WaitResult::Failed) break;
    // A writer's record may arrive together with the stop: writers always
    // store a process id, and the slot is cleared once read.
    unsigned pid = record->process_id;
    if (pid != 0) {
      std::memcpy(text, record->text, sizeof record->text);
      text[sizeof record->text] = '\0';
      record->process_id = 0;
      WriteLine(pid, text);
    }
    if (stop_) break;
  }
  return 0;
}

int CTraceCollector::CreateChannel() {
  bool existed = false;
  mutex_ = zel::NamedMutex::Create(kTraceMutexName);
  buffer_ready_ = zel::NamedEvent::Create(kTraceBufferReadyName, false, false, &existed);
  if (!buffer_ready_) {
    WriteLine(static_cast<unsigned>(getpid()), "[ZEL]Failed for CreateEvent DBWIN_BUFFER_READY\n");
    return 1;
  }
  if (existed) {
    buffer_ready_.reset();
    WriteLine(static_cast<unsigned>(getpid()), "[ZEL]DBWIN_BUFFER_READY is exists\n");
    return 1;
  }
  data_ready_ = zel::NamedEvent::Create(kTraceDataReadyName, false, false, &existed);
  if (!data_ready_) {
    WriteLine(static_cast<unsigned>(getpid()), "[ZEL]Failed for CreateEvent DBWIN_DATA_READY\n");
    return 1;
  }
  if (existed) {
    data_ready_.reset();
    WriteLine(static_cast<unsigned>(getpid()), "[ZEL]DBWIN_DATA_READY is exists\n");
    return 1;
  }
  buffer_ = zel::SharedMemory::Create(kTraceBufferName, kTraceBufferSize);
  if (!buffer_ || buffer_->Size() < kTraceBufferSize) {
    WriteLine(static_cast<unsigned>(getpid()), "[ZEL]Failed for CreateFileMapping\n");
    return 1;
  }
  return 0;
}

void CTraceCollector::Stop() {
  if (reader_.joinable()) {
    stop_ = true;
    if (data_ready_) data_ready_->Set();
    reader_.join();
  }
  buffer_.reset();
  data_ready_.reset();
  buffer_ready_.reset();
  mutex_.reset();
  if (log_fd_ >= 0) {
    fsync(log_fd_);
    ::close(log_fd_);
    log_fd_ = -1;
  }
}
