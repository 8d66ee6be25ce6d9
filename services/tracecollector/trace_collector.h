#pragma once
// The trace collector: owns the machine-wide trace channel and appends every
// record as one line to the log file chosen at start.
#include <atomic>
#include <memory>
#include <string>
#include <future>
#include <thread>

namespace zel {
class NamedMutex;
class NamedEvent;
class SharedMemory;
}  // namespace zel

class CTraceCollector {
 public:
  CTraceCollector();
  ~CTraceCollector();

  // log_prefix: from the command line ("/l prefix"), empty when not given.
  // Returns 0 when the service may run.
  int Start(const std::string& log_prefix);
  void Stop();

  const std::string& LogPath() const { return log_path_; }

  // "%02d:%02d:%02d(%d) [%d] %s\r\n", the text without its five-character tag.
  static std::string FormatLine(int hour, int minute, int second, int tz_hours, unsigned pid,
                                const char* text);

 private:
  int ReaderThread();
  int CreateChannel();
  void WriteLine(unsigned pid, const char* text);

  std::string log_path_;
  int log_fd_ = -1;
  int tz_hours_ = 0;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::promise<void> ready_;
  std::unique_ptr<zel::NamedMutex> mutex_;
  std::unique_ptr<zel::NamedEvent> buffer_ready_;
  std::unique_ptr<zel::NamedEvent> data_ready_;
  std::unique_ptr<zel::SharedMemory> buffer_;
};
