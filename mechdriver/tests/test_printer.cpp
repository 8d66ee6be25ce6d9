#include "mechdriver/tests/test_printer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/bidi_port.h"

namespace mctest {

namespace bp = zel::bidi_port;

namespace {

constexpr int kPollMs = 50;

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, kPollMs) > 0;
}

}  // namespace

TestPrinter::TestPrinter(const zel::test::StandInPrinter& queue, Responder responder)
    : responder_(std::move(responder)),
      command_listener_(bp::Listen(queue.bidi_socket.string(), 16)),
      job_listener_(bp::Listen(queue.job_socket.string(), 16)) {
  if (command_listener_ < 0 || job_listener_ < 0) throw std::runtime_error("test printer cannot listen");
  std::lock_guard lock(mutex_);
  threads_.emplace_back([this] { Accept(command_listener_, false); });
  threads_.emplace_back([this] { Accept(job_listener_, true); });
}

TestPrinter::~TestPrinter() {
  stop_ = true;
  // Connection threads are added only while the acceptors run; join those first.
  std::vector<std::thread> acceptors;
  {
    std::lock_guard lock(mutex_);
    acceptors.push_back(std::move(threads_[0]));
    acceptors.push_back(std::move(threads_[1]));
  }
  for (auto& t : acceptors) t.join();
  for (std::size_t i = 2; i < threads_.size(); ++i) threads_[i].join();
  ::close(command_listener_);
  ::close(job_listener_);
}

std::vector<std::string> TestPrinter::Commands() {
  std::lock_guard lock(mutex_);
  return commands_;
}

std::vector<std::string> TestPrinter::Commands(std::size_t count, int timeout_ms) {
  std::unique_lock lock(mutex_);
  command_arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return commands_.size() >= count; });
  return commands_;
}

void TestPrinter::ClearCommands() {
  std::lock_guard lock(mutex_);
  commands_.clear();
}

std::optional<std::string> TestPrinter::NextJob(int timeout_ms) {
  std::unique_lock lock(mutex_);
  if (!job_arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !jobs_.empty(); }))
    return std::nullopt;
  std::string job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

void TestPrinter::Accept(int listener, bool job) {
  while (!stop_) {
    if (!Readable(listener)) continue;
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    if (job)
      threads_.emplace_back([this, fd] { ReceiveJob(fd); });
    else
      threads_.emplace_back([this, fd] { ServeCommands(fd); });
  }
}

void TestPrinter::ServeCommands(int fd) {
  bp::FrameReader reader;
  std::vector<std::uint8_t> frame;
  while (!stop_) {
    const bp::Status s = bp::ReadFrame(fd, &reader, &frame, bp::DeadlineIn(kPollMs));
    if (s == bp::Status::kTimeout) continue;
    if (s != bp::Status::kOk) break;
    const std::string command(frame.begin(), frame.end());
    {
      std::lock_guard lock(mutex_);
      commands_.push_back(command);
    }
    command_arrived_.notify_all();
    const std::optional<std::string> reply = responder_(command);
    if (reply)
      bp::WriteFrame(fd, reply->data(), static_cast<std::uint32_t>(reply->size()), bp::DeadlineIn(5000));
  }
  ::close(fd);
}

void TestPrinter::ReceiveJob(int fd) {
  std::string bytes;
  char buffer[4096];
  while (!stop_) {
    if (!Readable(fd)) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(bytes));
      job_arrived_.notify_all();
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (const int pause = job_read_pause_ms_; pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
  }
  ::close(fd);
}

std::string Le16(unsigned value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string InformationReply(int query, const std::string& fields) {
  const std::string body = std::string{'\x01', static_cast<char>(query)} + fields;
  return "@BDC LB\r\n" + Le16(static_cast<unsigned>(body.size())) + body + ";\x0C";
}

std::string TextReply(int query, const std::string& text) {
  return "lb:" + std::string{'\x01', static_cast<char>(query)} + ":" + text + ";\x0C";
}

std::string QueryCommand(int query) { return "lb" + Le16(2) + std::string{'\x01', static_cast<char>(query)}; }

}  // namespace mctest
