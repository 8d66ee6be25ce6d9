/*
 * Sends an entry to syslog first and then appends it as one line to the source's own log file. The
 * syslog part does not depend on the file, so an entry whose folder or file cannot be opened is
 * still handed to syslog. The caller gets no word of a failure on either way.
 */
#include "platform/eventlog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <syslog.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/root.h"

namespace zel {

void ReportEvent(const std::string& source, EventType type, unsigned event_id,
                 const std::string& text) {
  ReportEvent(source, type, 0, event_id, text);
}

void ReportEvent(const std::string& source, EventType type, unsigned short category,
                 unsigned event_id, const std::string& text) {
  // Any type other than Error and Warning counts as information, here and in the file's type
  // column.
  int prio = type == EventType::Error ? LOG_ERR : type == EventType::Warning ? LOG_WARNING : LOG_INFO;
  syslog(LOG_DAEMON | prio, "%s[%u]: %s", source.c_str(), event_id, text.c_str());

  if (!EnsureFolder(EventLogFolder())) return;
  std::string file = (EventLogFolder() / (source + ".log")).string();
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  if (fd < 0) return;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  const char* kind = type == EventType::Error ? "Error" : type == EventType::Warning ? "Warning" : "Information";
  std::string line = std::string(stamp) + "\t" + kind + "\t" + std::to_string(category) + "\t" +
                     std::to_string(event_id) + "\t" + text + "\n";
  // The advisory lock makes processes that log to the same source take turns, and O_APPEND puts
  // the line at the end the file has by then.
  flock(fd, LOCK_EX);
  ssize_t ignored = ::write(fd, line.data(), line.size());
  (void)ignored;
  flock(fd, LOCK_UN);
  ::close(fd);
}

}  // namespace zel
