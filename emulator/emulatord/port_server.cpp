#include "emulator/emulatord/port_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/bidi_port.h"
#include "platform/root.h"

namespace qm_emu {

namespace bp = zel::bidi_port;

namespace {

constexpr int kBacklog = 16;
constexpr int kPollMs = 500;
constexpr std::uint32_t kReplyWriteMs = 10000;
// How long a command connection waits for the earlier ones to be taken.
constexpr int kTurnWaitMs = 5000;
constexpr int kTurnPollMs = 5;

void Announce(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void Drain(int fd) {
  char buf[4096];
  while (::read(fd, buf, sizeof buf) > 0) {
  }
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

// Whether the peer has ended its side of the connection.
bool PeerEnded(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP));
}

std::uint64_t Unread(int fd) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

}  // namespace

PortServer::PortServer(std::shared_ptr<EmulatedPrinter> printer, std::filesystem::path job_socket)
    : printer_(std::move(printer)),
      job_socket_(std::move(job_socket)),
      bidi_socket_(job_socket_.string() + bp::kSocketSuffix) {}

PortServer::~PortServer() {
  stopping_ = true;
  CloseSockets();
  CutConnections();
  Reap(true);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

bool PortServer::OpenSockets() {
  zel::EnsureFolder(job_socket_.parent_path());
  if (job_listener_ < 0) job_listener_ = bp::Listen(job_socket_.string(), kBacklog);
  if (bidi_listener_ < 0) bidi_listener_ = bp::Listen(bidi_socket_, kBacklog);
  if (job_listener_ >= 0 && bidi_listener_ >= 0) return true;
  CloseSockets();
  return false;
}

void PortServer::CloseSockets() {
  // The socket files stay: whoever connects now finds nobody listening.
  if (const int fd = job_listener_.exchange(-1); fd >= 0) ::close(fd);
  if (bidi_listener_ >= 0) ::close(bidi_listener_);
  bidi_listener_ = -1;
}

bool PortServer::Track(int fd) {
  std::lock_guard<std::mutex> g(mutex_);
  if (stopping_) return false;
  connections_.insert(fd);
  return true;
}

void PortServer::Untrack(int fd) {
  std::lock_guard<std::mutex> g(mutex_);
  connections_.erase(fd);
}

void PortServer::CutConnections() {
  std::lock_guard<std::mutex> g(mutex_);
  ++cut_;
  for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
}

void PortServer::Start(int fd, bool job) {
  if (!Track(fd)) {
    ::close(fd);
    if (job) job_active_ = false;
    return;
  }
  workers_.emplace_back();
  Worker* w = &workers_.back();
  if (job) {
    w->thread = std::thread([this, fd, w] { ServeJob(fd, w); });
    return;
  }
  {
    std::lock_guard<std::mutex> g(order_mutex_);
    w->seq = next_seq_++;
    w->fd = fd;
    commands_[w->seq] = w;
  }
  w->thread = std::thread([this, fd, w] { ServeCommands(fd, w); });
}

void PortServer::WaitTurn(Worker* self) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTurnWaitMs);
  std::unique_lock<std::mutex> g(order_mutex_);
  const auto earlier_pending = [&] {
    for (const auto& [seq, w] : commands_) {
      if (seq >= self->seq) break;
      if (w->handling || Readable(w->fd)) return true;
    }
    return false;
  };
  // Readability changes without a notification: look again now and then.
  while (earlier_pending() && std::chrono::steady_clock::now() < deadline)
    order_changed_.wait_for(g, std::chrono::milliseconds(kTurnPollMs));
}

void PortServer::SetHandling(Worker* self, bool handling) {
  {
    std::lock_guard<std::mutex> g(order_mutex_);
    self->handling = handling;
  }
  order_changed_.notify_all();
}

void PortServer::Reap(bool all) {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (all || it->done) {
      if (it->thread.joinable()) it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void PortServer::ServeCommands(int fd, Worker* self) {
  bp::FrameReader reader;
  std::vector<std::uint8_t> frame;
  bool open = true;
  while (open) {
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, kPollMs);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    // Bytes (or the end) arrived: taken once the earlier connections' are.
    SetHandling(self, true);
    WaitTurn(self);
    bp::Status s = bp::ReadFrame(fd, &reader, &frame, bp::DeadlineIn(kReplyWriteMs));
    while (s == bp::Status::kOk) {
      WaitJobTaken();
      auto answer = printer_->HandleFrame(frame.data(), frame.size());
      if (answer.lost) {
        open = false;
        break;
      }
      for (std::uint32_t waited = 0; waited < answer.delay_ms && !stopping_; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (bp::WriteFrame(fd, answer.reply.data(), static_cast<std::uint32_t>(answer.reply.size()),
                         bp::DeadlineIn(kReplyWriteMs)) != bp::Status::kOk) {
        open = false;
        break;
      }
      // Further whole frames that arrived with this one.
      if (!reader.HasFrame()) break;
      s = bp::ReadFrame(fd, &reader, &frame, bp::DeadlineIn(0));
    }
    if (s != bp::Status::kOk && s != bp::Status::kTimeout) open = false;
    SetHandling(self, false);
  }
  {
    std::lock_guard<std::mutex> g(order_mutex_);
    commands_.erase(self->seq);
  }
  order_changed_.notify_all();
  Untrack(fd);
  ::close(fd);
  self->done = true;
}

bool PortServer::JobPending() {
  const int fd = job_listener_;
  return fd >= 0 && !job_active_ && Readable(fd);
}

void PortServer::WaitJobTaken() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTurnWaitMs);
  const auto look = std::chrono::milliseconds(kTurnPollMs);
  std::unique_lock<std::mutex> g(job_mutex_);
  // A connection the printer is still to accept: its bytes have come.
  while (job_fd_ < 0 && (job_active_ || JobPending()) && std::chrono::steady_clock::now() < deadline)
    job_changed_.wait_for(g, look);
  if (job_fd_ < 0) return;
  const std::uint64_t job = jobs_ended_;
  const bool ended = PeerEnded(job_fd_);
  const std::uint64_t arrived = job_received_ + Unread(job_fd_);
  while (jobs_ended_ == job && (ended || job_taken_ < arrived) && std::chrono::steady_clock::now() < deadline)
    job_changed_.wait_for(g, look);
}

void PortServer::ServeJob(int fd, Worker* self) {
  std::uint64_t cut = cut_;
  auto stream = printer_->BeginJob("", "port");
  {
    std::lock_guard<std::mutex> g(job_mutex_);
    job_fd_ = fd;
    job_received_ = job_taken_ = 0;
  }
  job_changed_.notify_all();
  std::vector<std::uint8_t> buf(65536);
  bool complete = false;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, kPollMs);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    std::unique_lock<std::mutex> g(job_mutex_);
    ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
    if (n > 0) {
      job_received_ += static_cast<std::uint64_t>(n);
      g.unlock();
      stream->Write(buf.data(), static_cast<std::size_t>(n));
      g.lock();
      job_taken_ += static_cast<std::uint64_t>(n);
      g.unlock();
      job_changed_.notify_all();
      continue;
    }
    g.unlock();
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    complete = n == 0 && cut == cut_ && !stopping_;  // our own cut also reads as an end
    break;
  }
  stream->Finish(!complete);
  {
    std::lock_guard<std::mutex> g(job_mutex_);
    job_fd_ = -1;
    ++jobs_ended_;
    job_active_ = false;
  }
  job_changed_.notify_all();
  Untrack(fd);
  ::close(fd);
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t w = ::write(wake_fd_, &one, sizeof one);
  self->done = true;
}

int PortServer::Run(int stop_fd) {
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  int watch_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_fd >= 0)
    ::inotify_add_watch(watch_fd, printer_->Folder().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE);
  bool lost = printer_->Lost();
  if (!lost) {
    if (!OpenSockets()) {
      if (watch_fd >= 0) ::close(watch_fd);
      return 1;
    }
    Announce("listening " + job_socket_.string());
  } else {
    Announce("lost");
  }
  for (;;) {
    pollfd fds[5];
    int n = 0;
    fds[n++] = {stop_fd, POLLIN, 0};
    fds[n++] = {wake_fd_, POLLIN, 0};
    int watch_at = -1, bidi_at = -1, job_at = -1;
    if (watch_fd >= 0) {
      watch_at = n;
      fds[n++] = {watch_fd, POLLIN, 0};
    }
    if (bidi_listener_ >= 0) {
      bidi_at = n;
      fds[n++] = {bidi_listener_, POLLIN, 0};
    }
    if (job_listener_ >= 0 && !job_active_) {
      job_at = n;
      fds[n++] = {job_listener_, POLLIN, 0};
    }
    int r = ::poll(fds, static_cast<nfds_t>(n), kPollMs);
    if (r < 0 && errno != EINTR) break;
    if (r > 0 && (fds[0].revents & POLLIN)) break;
    if (r > 0 && (fds[1].revents & POLLIN)) Drain(wake_fd_);
    if (r > 0 && watch_at >= 0 && (fds[watch_at].revents & POLLIN)) Drain(watch_fd);

    bool now_lost = printer_->Lost();
    if (now_lost && !lost) {
      // Connections first: whoever sees the sockets closed finds them cut too.
      CutConnections();
      CloseSockets();
      Announce("lost");
      lost = true;
    } else if (!now_lost && lost && OpenSockets()) {
      Announce("listening " + job_socket_.string());
      lost = false;
    }
    if (!lost && r > 0) {
      if (bidi_at >= 0 && (fds[bidi_at].revents & POLLIN) && bidi_listener_ >= 0) {
        int fd = ::accept4(bidi_listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) Start(fd, false);
      }
      if (job_at >= 0 && (fds[job_at].revents & POLLIN) && job_listener_ >= 0 && !job_active_) {
        // Active before the accept: a command never finds the connection
        // neither waiting nor taken.
        job_active_ = true;
        int fd = ::accept4(job_listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          Start(fd, true);
        } else {
          job_active_ = false;
          job_changed_.notify_all();
        }
      }
    }
    Reap(false);
  }
  stopping_ = true;
  CloseSockets();
  CutConnections();
  Reap(true);
  ::unlink(job_socket_.c_str());
  ::unlink(bidi_socket_.c_str());
  if (watch_fd >= 0) ::close(watch_fd);
  return 0;
}

}  // namespace qm_emu
