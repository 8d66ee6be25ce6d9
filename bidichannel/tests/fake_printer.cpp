/*
 * Plays the printer on one background thread that polls an eventfd, two listening sockets and the
 * accepted connections. Command frames are recorded and answered at once; job bytes gather per
 * connection and become one queued job when it ends. The test's thread reads both through Commands
 * and NextJob, which share mutex_ with the polling thread. The destructor has to stop and join
 * that thread before the descriptors it polls are closed.
 */
#include "bidichannel/tests/fake_printer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "platform/bidi_port.h"

namespace bidi_test {

namespace bp = zel::bidi_port;

struct FakePrinter::Client {
  int fd;
  bool job;
  bp::FrameReader frames;
  std::string job_bytes;
};

FakePrinter::FakePrinter(const zel::test::StandInPrinter& printer)
    : bidi_listener_(bp::Listen(printer.bidi_socket.string(), 8)),
      job_listener_(bp::Listen(printer.job_socket.string(), 8)),
      stop_fd_(::eventfd(0, EFD_CLOEXEC)) {
  if (bidi_listener_ < 0 || job_listener_ < 0 || stop_fd_ < 0)
    throw std::runtime_error("fake printer cannot listen");
  // Started last, once the sockets and all members that Serve uses are set up.
  thread_ = std::thread([this] { Serve(); });
}

FakePrinter::~FakePrinter() {
  // An eventfd takes an 8-byte integer; a non-zero one makes stop_fd_ readable, so poll wakes
  // without waiting out its 1000 ms.
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(stop_fd_, &one, sizeof one);
  thread_.join();
  ::close(bidi_listener_);
  ::close(job_listener_);
  ::close(stop_fd_);
}

std::vector<std::string> FakePrinter::Commands() {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

std::optional<std::string> FakePrinter::NextJob(int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate covers a job queued before the call and spurious wakeups alike.
  if (!job_done_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                          [&] { return !jobs_.empty(); }))
    return std::nullopt;
  std::string job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

void FakePrinter::Serve() {
  std::vector<std::unique_ptr<Client>> clients;
  for (;;) {
    std::vector<pollfd> fds = {
        {stop_fd_, POLLIN, 0}, {bidi_listener_, POLLIN, 0}, {job_listener_, POLLIN, 0}};
    for (auto& c : clients) fds.push_back({c->fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
    if (fds[0].revents) break;
    // Clients accepted below have no entry in fds yet; stopping at this count keeps fds[3 + k]
    // paired with clients[k].
    const std::size_t polled = clients.size();
    for (int i : {1, 2}) {
      if (!(fds[i].revents & POLLIN)) continue;
      int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) clients.push_back(std::make_unique<Client>(Client{fd, i == 2, {}, {}}));
    }
    for (std::size_t k = 0; k < polled; ++k) {
      Client& c = *clients[k];
      if (!(fds[3 + k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      bool done = false;
      if (c.job) {
        char buf[65536];
        ssize_t n = ::read(c.fd, buf, sizeof buf);
        if (n > 0) {
          c.job_bytes.append(buf, static_cast<std::size_t>(n));
        } else {
          // End of stream or a read error completes the job, so a connection that sent nothing
          // queues an empty one.
          std::lock_guard<std::mutex> lock(mutex_);
          jobs_.push_back(std::move(c.job_bytes));
          job_done_.notify_all();
          done = true;
        }
      } else {
        bp::Status s = c.frames.Wait(c.fd, bp::Clock::now());
        // Complete frames are handled before s is judged, so commands that came just ahead of a
        // disconnect still count.
        while (c.frames.HasFrame() && !done) {
          std::string command(reinterpret_cast<const char*>(c.frames.FrameData()),
                              c.frames.FrameSize());
          c.frames.Drop();
          {
            std::lock_guard<std::mutex> lock(mutex_);
            commands_.push_back(command);
          }
          if (command == "HANGUP") {
            done = true;
          } else if (command != "SILENT") {
            std::string reply = ReplyTo(command);
            bp::WriteFrame(c.fd, reply.data(), static_cast<std::uint32_t>(reply.size()),
                           bp::DeadlineIn(5000));
          }
        }
        if (s != bp::Status::kOk && s != bp::Status::kTimeout) done = true;
      }
      if (done) {
        ::close(c.fd);
        // Only marked here; erasing inside the loop would shift the indexes that tie clients to
        // fds.
        c.fd = -1;
      }
    }
    std::erase_if(clients, [](const std::unique_ptr<Client>& c) { return c->fd < 0; });
  }
  for (auto& c : clients) ::close(c->fd);
}

}  // namespace bidi_test
