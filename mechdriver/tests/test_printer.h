#pragma once
// A printer on a stand-in queue's port for machine control's tests. Each
// connection to the bidirectional socket (one channel) is served by its own
// thread: every command frame is recorded and answered with the frame the
// responder gives (none for nullopt). Print jobs arriving on the job socket
// are collected whole; a read pause makes the printer slower than its
// producer.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/printer_queue.h"

namespace mctest {

class TestPrinter {
 public:
  using Responder = std::function<std::optional<std::string>(const std::string& command)>;

  TestPrinter(const zel::test::StandInPrinter& queue, Responder responder);
  ~TestPrinter();
  TestPrinter(const TestPrinter&) = delete;
  TestPrinter& operator=(const TestPrinter&) = delete;

  // Every command frame received so far, in order.
  std::vector<std::string> Commands();
  // The same once at least count have arrived, or when the time is up.
  std::vector<std::string> Commands(std::size_t count, int timeout_ms = 5000);
  void ClearCommands();
  // The next whole job, or nullopt when none ends in time.
  std::optional<std::string> NextJob(int timeout_ms);
  // Pause after each read of job bytes.
  void SetJobReadPause(std::chrono::milliseconds pause) { job_read_pause_ms_ = static_cast<int>(pause.count()); }

 private:
  void Accept(int listener, bool job);
  void ServeCommands(int fd);
  void ReceiveJob(int fd);

  Responder responder_;
  int command_listener_ = -1;
  int job_listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> job_read_pause_ms_{0};
  std::mutex mutex_;
  std::condition_variable job_arrived_;
  std::condition_variable command_arrived_;
  std::vector<std::string> commands_;
  std::deque<std::string> jobs_;
  std::vector<std::thread> threads_;  // guarded by mutex_ once running
};

// Frames of the printer's replies to the information queries.
std::string Le16(unsigned value);
// "@BDC LB" data reply of query n (1 to 4) around the given fields.
std::string InformationReply(int query, const std::string& fields);
// The short text reply "lb:" n ":" text of query n.
std::string TextReply(int query, const std::string& text);
// The command bytes of query n as the printer receives them.
std::string QueryCommand(int query);

}  // namespace mctest
