#pragma once
// A small printer on a stand-in queue's port: it answers every command frame
// on the bidirectional socket with "OK " + the command (an empty answer to
// "EMPTY", none to "SILENT"; "HANGUP" closes the connection) and collects
// each print job that arrives on the job socket.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/printer_queue.h"

namespace bidi_test {

class FakePrinter {
 public:
  explicit FakePrinter(const zel::test::StandInPrinter& printer);
  ~FakePrinter();
  FakePrinter(const FakePrinter&) = delete;
  FakePrinter& operator=(const FakePrinter&) = delete;

  static std::string ReplyTo(const std::string& command) {
    return command == "EMPTY" ? std::string() : "OK " + command;
  }

  std::vector<std::string> Commands();
  // The next whole job, or nullopt when none ends in time.
  std::optional<std::string> NextJob(int timeout_ms);

 private:
  struct Client;
  void Serve();

  int bidi_listener_ = -1;
  int job_listener_ = -1;
  int stop_fd_ = -1;
  std::mutex mutex_;
  std::condition_variable job_done_;
  std::vector<std::string> commands_;
  std::deque<std::string> jobs_;
  std::thread thread_;
};

}  // namespace bidi_test
