#include "platform/rpc_server_runtime.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/root.h"
#include "platform/rpc_wire.h"
#include "platform/text.h"

namespace zel::rpc {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kDefaultRequestTime(std::chrono::seconds(30));
constexpr unsigned kDefaultConnectionsPerPeer = 64;
// Bytes taken from a connection with one read.
constexpr std::size_t kScratch = 64 * 1024;
// Bytes read from one connection before the loop turns to the others.
constexpr std::size_t kReadRound = 256 * 1024;
constexpr int kAcceptRound = 64;
constexpr std::chrono::milliseconds kAcceptPause(10);
constexpr std::chrono::seconds kIdleThreadLife(30);
constexpr std::chrono::minutes kUnregisterWait(10);

thread_local CallInfo* t_call = nullptr;

std::u16string Key(std::u16string_view endpoint) {
  std::u16string k(endpoint);
  for (auto& c : k)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return k;
}

// Call threads: grown on demand up to the maximum of calls, idle ones beyond
// the minimum end after a while. At most the maximum of calls run at once
// (also when threads of an earlier, larger maximum are still alive); the
// requests beyond it wait in order.
class CallPool {
 public:
  void SetLimits(unsigned min_threads, unsigned max_calls) {
    std::lock_guard lk(mu_);
    min_ = std::max(1u, min_threads);
    max_ = std::max(1u, max_calls);
    job_cv_.notify_all();
  }
  void Submit(std::function<void()> job) {
    std::lock_guard lk(mu_);
    jobs_.push_back(std::move(job));
    if (jobs_.size() > idle_ && live_ < max_) {
      try {
        std::thread(&CallPool::Worker, this).detach();
        ++live_;
      } catch (const std::system_error&) {
        // No thread now: the job waits for a running one or the next try.
      }
    }
    job_cv_.notify_one();
  }
  unsigned Live() const {
    std::lock_guard lk(mu_);
    return live_;
  }

 private:
  void Worker() {
    std::unique_lock lk(mu_);
    for (;;) {
      ++idle_;
      bool got = job_cv_.wait_for(lk, kIdleThreadLife, [&] { return !jobs_.empty() && running_ < max_; });
      --idle_;
      if (!got) {
        if (live_ > min_) {
          --live_;
          return;
        }
        continue;
      }
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      ++running_;
      lk.unlock();
      job();
      job = nullptr;
      lk.lock();
      --running_;
      if (!jobs_.empty()) job_cv_.notify_one();
    }
  }

  mutable std::mutex mu_;
  std::condition_variable job_cv_;
  std::deque<std::function<void()>> jobs_;
  unsigned min_ = 1, max_ = 1;
  unsigned live_ = 0, idle_ = 0, running_ = 0;
};

struct Endpoint {
  std::u16string name;
  fs::path path;
  int listen_fd = -1;
  int wake_fd = -1;
  int epoll_fd = -1;
  std::atomic<bool> stopping{false};
  bool running = false;
  std::thread loop_thread;

  ~Endpoint() {
    if (listen_fd >= 0) ::close(listen_fd);
    if (wake_fd >= 0) ::close(wake_fd);
    if (epoll_fd >= 0) ::close(epoll_fd);
  }
};

// A connection whose request is arriving: the header, then the body, held
// only as far as it has come.
struct Incoming {
  int fd = -1;
  ucred peer{};
  std::multimap<Clock::time_point, int>::iterator timer;
  RequestHeader header{};
  std::size_t header_got = 0;
  std::vector<std::uint8_t> body;  // what has arrived
};

struct InterfaceEntry {
  const Interface* itf;
  int refs;
  bool removed;
  int active;
};

class Runtime {
 public:
  static Runtime& Get() {
    // Never destroyed: call threads may still run while the process exits.
    static Runtime* r = new Runtime;
    return *r;
  }

  RpcStatus UseEndpoint(const char16_t* protseq, unsigned max_calls, const char16_t* endpoint);
  RpcStatus RegisterInterface(const Interface* itf);
  RpcStatus Listen(unsigned min_threads, unsigned max_calls, bool dont_wait);
  RpcStatus StopListening(RpcBinding own);
  RpcStatus IsListening(RpcBinding own);
  RpcStatus UnregisterInterface(const Interface* itf, bool wait);
  RpcStatus ResolveBinding(RpcBinding b, const Interface* itf);

  void SetLimits(const ServerLimits& limits);
  ServerLimits Limits() const;
  ServerLoad Load() const { return {connections_.load(), buffered_.load(), pool_.Live()}; }

 private:
  class Loop;
  enum class Arrival { kMore, kWhole, kClosed, kRefused };

  void StartLocked(const std::shared_ptr<Endpoint>& ep);
  void StopEndpoint(const std::shared_ptr<Endpoint>& ep);
  void RunLoop(std::shared_ptr<Endpoint> ep);
  // Reads what has arrived on the connection (through scratch), a round at most.
  Arrival Receive(Incoming& c, std::span<std::uint8_t> scratch, RpcStatus* refusal);
  RpcStatus CheckRequest(const RequestHeader& h);
  InterfaceEntry* FindLocked(const RequestHeader& h, RpcStatus* status);
  bool TakePeer(pid_t pid);
  void ReleasePeer(pid_t pid);
  void Answer(const std::shared_ptr<Endpoint>& ep, Incoming& c);
  RpcStatus Dispatch(const std::shared_ptr<Endpoint>& ep, const RequestHeader& h,
                     const std::vector<std::uint8_t>& body, const ucred& peer, Writer* out);

  std::mutex mu_;
  std::condition_variable cv_;  // interface calls ended, listening stopped
  std::map<std::u16string, std::shared_ptr<Endpoint>> endpoints_;
  std::vector<InterfaceEntry> interfaces_;
  bool listening_ = false;
  CallPool pool_;

  std::atomic<std::int64_t> request_ms_{kDefaultRequestTime.count()};
  std::atomic<unsigned> per_peer_{kDefaultConnectionsPerPeer};
  std::mutex peers_mu_;
  std::unordered_map<pid_t, unsigned> peers_;  // open connections per peer process
  std::atomic<std::size_t> connections_{0};
  std::atomic<std::size_t> buffered_{0};
};

void SendStatus(int fd, RpcStatus status, const std::vector<std::uint8_t>* body, Deadline deadline) {
  ReplyHeader r{};
  r.magic = kFrameMagic;
  r.version = kFrameVersion;
  r.kind = kFrameReply;
  r.status = static_cast<std::int32_t>(status);
  r.body_size = status == kRpcOk && body ? static_cast<std::uint32_t>(body->size()) : 0;
  if (WriteAll(fd, &r, sizeof r, deadline) && r.body_size) WriteAll(fd, body->data(), body->size(), deadline);
}

bool PeerAllowed(const ucred& c) { return c.uid == ::geteuid() || c.gid == ::getegid(); }

RpcStatus Runtime::UseEndpoint(const char16_t* protseq, unsigned max_calls, const char16_t* endpoint) {
  if (!protseq || !EqualsNoCase(std::u16string_view(protseq), u"ncacn_np")) return kRpcProtseqNotSupported;
  if (!endpoint) return kRpcInvalidEndpointFormat;
  fs::path path;
  if (!EndpointPath(endpoint, &path)) return kRpcInvalidEndpointFormat;
  std::lock_guard lk(mu_);
  std::u16string key = Key(endpoint);
  if (endpoints_.count(key)) return kRpcOk;
  if (!EnsureFolder(path.parent_path())) return kRpcServerUnavailable;

  auto ep = std::make_shared<Endpoint>();
  ep->name = endpoint;
  ep->path = path;
  std::string addr_path;
  int dir_fd = -1;
  if (!SocketAddressPath(path, &addr_path, &dir_fd)) return kRpcInvalidEndpointFormat;
  struct DirCloser {
    int fd;
    ~DirCloser() {
      if (fd >= 0) ::close(fd);
    }
  } dir_closer{dir_fd};
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::memcpy(sa.sun_path, addr_path.c_str(), addr_path.size() + 1);

  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return kRpcDuplicateEndpoint;
    // Another live server owns it, or a dead one left it behind.
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return kRpcOutOfMemory;
    int rc = ::connect(probe, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    int err = errno;
    ::close(probe);
    if (rc == 0 || err != ECONNREFUSED) return kRpcDuplicateEndpoint;
    ::unlink(path.c_str());
  }

  ep->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ep->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ep->epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
  if (ep->listen_fd < 0 || ep->wake_fd < 0 || ep->epoll_fd < 0) return kRpcOutOfMemory;
  for (int fd : {ep->listen_fd, ep->wake_fd}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (::epoll_ctl(ep->epoll_fd, EPOLL_CTL_ADD, fd, &ev) != 0) return kRpcOutOfMemory;
  }
  if (::bind(ep->listen_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
    return errno == EADDRINUSE ? kRpcDuplicateEndpoint : kRpcServerUnavailable;
  // Owner and group only, set before anyone can connect.
  if (::chmod(path.c_str(), 0660) != 0 ||
      ::listen(ep->listen_fd, static_cast<int>(std::clamp(max_calls, 10u, 4096u))) != 0) {
    ::unlink(path.c_str());
    return kRpcServerUnavailable;
  }
  endpoints_[key] = ep;
  if (listening_) StartLocked(ep);
  return kRpcOk;
}

RpcStatus Runtime::RegisterInterface(const Interface* itf) {
  if (!itf) return kRpcUnknownInterface;
  std::lock_guard lk(mu_);
  for (auto& e : interfaces_) {
    if (e.itf == itf) {
      ++e.refs;
      e.removed = false;
      return kRpcOk;
    }
    if (!e.removed && e.itf->id.uuid == itf->id.uuid && e.itf->id.major == itf->id.major)
      return kRpcTypeAlreadyRegistered;
  }
  interfaces_.push_back({itf, 1, false, 0});
  return kRpcOk;
}

void Runtime::StartLocked(const std::shared_ptr<Endpoint>& ep) {
  if (ep->running) return;
  ep->running = true;
  ep->loop_thread = std::thread(&Runtime::RunLoop, this, ep);
}

RpcStatus Runtime::Listen(unsigned min_threads, unsigned max_calls, bool dont_wait) {
  std::unique_lock lk(mu_);
  if (listening_) {
    for (auto& [k, ep] : endpoints_) StartLocked(ep);
    return kRpcAlreadyListening;
  }
  pool_.SetLimits(min_threads, max_calls);
  listening_ = true;
  for (auto& [k, ep] : endpoints_) StartLocked(ep);
  if (!dont_wait) cv_.wait(lk, [&] { return !listening_; });
  return kRpcOk;
}

void Runtime::StopEndpoint(const std::shared_ptr<Endpoint>& ep) {
  ep->stopping = true;
  std::uint64_t one = 1;
  ssize_t ignored = ::write(ep->wake_fd, &one, sizeof one);
  (void)ignored;
  if (ep->loop_thread.joinable()) ep->loop_thread.join();
  ::unlink(ep->path.c_str());
}

RpcStatus Runtime::StopListening(RpcBinding own) {
  std::vector<std::shared_ptr<Endpoint>> stop;
  {
    std::lock_guard lk(mu_);
    if (!listening_) return kRpcNotListening;
    if (own) {
      auto it = endpoints_.find(Key(BindingEndpoint(own)));
      if (it == endpoints_.end()) return kRpcNotListening;
      stop.push_back(it->second);
      endpoints_.erase(it);
    } else {
      for (auto& [k, ep] : endpoints_) stop.push_back(ep);
      endpoints_.clear();
    }
    if (endpoints_.empty()) listening_ = false;
  }
  for (auto& ep : stop) StopEndpoint(ep);
  cv_.notify_all();
  return kRpcOk;
}

RpcStatus Runtime::IsListening(RpcBinding own) {
  std::lock_guard lk(mu_);
  if (!listening_) return kRpcNotListening;
  if (!own) return kRpcOk;
  auto it = endpoints_.find(Key(BindingEndpoint(own)));
  return it != endpoints_.end() && it->second->running ? kRpcOk : kRpcNotListening;
}

RpcStatus Runtime::UnregisterInterface(const Interface* itf, bool wait) {
  std::unique_lock lk(mu_);
  auto it = std::find_if(interfaces_.begin(), interfaces_.end(),
                         [&](const InterfaceEntry& e) { return e.itf == itf && !e.removed; });
  if (it == interfaces_.end()) return kRpcUnknownInterface;
  if (--it->refs > 0) return kRpcOk;
  it->removed = true;
  if (wait) {
    cv_.wait_for(lk, kUnregisterWait, [&] {
      auto e = std::find_if(interfaces_.begin(), interfaces_.end(),
                            [&](const InterfaceEntry& x) { return x.itf == itf; });
      return e == interfaces_.end() || e->active == 0 || !e->removed;
    });
  }
  auto e = std::find_if(interfaces_.begin(), interfaces_.end(),
                        [&](const InterfaceEntry& x) { return x.itf == itf; });
  if (e != interfaces_.end() && e->removed && e->active == 0) interfaces_.erase(e);
  return kRpcOk;
}

RpcStatus Runtime::ResolveBinding(RpcBinding b, const Interface* itf) {
  if (!b) return kRpcInvalidBinding;
  std::lock_guard lk(mu_);
  if (!endpoints_.count(Key(BindingEndpoint(b)))) return kRpcInvalidEndpointFormat;
  for (auto& e : interfaces_)
    if (e.itf == itf && !e.removed) return kRpcOk;
  return kRpcUnknownInterface;
}

// One endpoint's connections: accepts them, reads their requests as the
// bytes arrive, closes those whose time is up and hands each whole request
// to the call pool. Runs on the endpoint's own thread.
class Runtime::Loop {
 public:
  Loop(Runtime& rt, std::shared_ptr<Endpoint> ep) : rt_(rt), ep_(std::move(ep)) {}

  void Run() {
    epoll_event events[64];
    while (!ep_->stopping) {
      int n = ::epoll_wait(ep_->epoll_fd, events, 64, WaitMs());
      if (n < 0 && errno != EINTR) break;
      for (int i = 0; i < n && !ep_->stopping; ++i) {
        int fd = events[i].data.fd;
        if (fd == ep_->wake_fd) break;
        if (fd == ep_->listen_fd) {
          AcceptSome();
          continue;
        }
        auto it = conns_.find(fd);
        if (it != conns_.end()) Progress(it->second);
      }
      Expire();
    }
    while (!conns_.empty()) Drop(conns_.begin()->second, kRpcOk);
  }

 private:
  int WaitMs() {
    auto next = Clock::time_point::max();
    if (!timers_.empty()) next = timers_.begin()->first;
    if (accept_paused_) next = std::min(next, accept_again_);
    if (next == Clock::time_point::max()) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, 60 * 60 * 1000));
  }

  void WatchListen(bool on) {
    epoll_event ev{};
    ev.events = on ? std::uint32_t{EPOLLIN} : 0u;
    ev.data.fd = ep_->listen_fd;
    ::epoll_ctl(ep_->epoll_fd, EPOLL_CTL_MOD, ep_->listen_fd, &ev);
  }

  void AcceptSome() {
    for (int k = 0; k < kAcceptRound; ++k) {
      int fd = ::accept4(ep_->listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == ENOBUFS) {
          // Out of descriptors: the waiting peers stay in the backlog a while.
          accept_paused_ = true;
          accept_again_ = Clock::now() + kAcceptPause;
          WatchListen(false);
        }
        return;
      }
      Admit(fd);
    }
  }

  void Admit(int fd) {
    ucred peer{};
    socklen_t len = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || !PeerAllowed(peer)) {
      Refuse(fd, kRpcAccessDenied);
      ::close(fd);
      return;
    }
    if (!rt_.TakePeer(peer.pid)) {
      Refuse(fd, kRpcServerTooBusy);
      ::close(fd);
      return;
    }
    auto c = std::make_shared<Incoming>();
    c->fd = fd;
    c->peer = peer;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.fd = fd;
    if (::epoll_ctl(ep_->epoll_fd, EPOLL_CTL_ADD, fd, &ev) != 0) {
      Refuse(fd, kRpcOutOfMemory);
      ::close(fd);
      rt_.ReleasePeer(peer.pid);
      return;
    }
    c->timer = timers_.emplace(Clock::now() + std::chrono::milliseconds(rt_.request_ms_.load()), fd);
    conns_.emplace(fd, std::move(c));
    ++rt_.connections_;
  }

  void Progress(std::shared_ptr<Incoming> c) {
    RpcStatus refusal = kRpcOk;
    switch (rt_.Receive(*c, scratch_, &refusal)) {
      case Arrival::kMore:
        return;
      case Arrival::kClosed:
        Drop(c, kRpcOk);
        return;
      case Arrival::kRefused:
        Drop(c, refusal);
        return;
      case Arrival::kWhole:
        break;
    }
    Detach(*c);
    rt_.pool_.Submit([&rt = rt_, ep = ep_, c] { rt.Answer(ep, *c); });
  }

  // Time is up for every connection whose request has not arrived whole.
  void Expire() {
    auto now = Clock::now();
    while (!timers_.empty() && timers_.begin()->first <= now) {
      auto c = conns_.at(timers_.begin()->second);
      // Nothing is answered to a connection that sent nothing.
      Drop(c, c->header_got ? kRpcProtocolError : kRpcOk);
    }
    if (accept_paused_ && now >= accept_again_) {
      accept_paused_ = false;
      WatchListen(true);
    }
  }

  // Leaves the connection to its call.
  void Detach(Incoming& c) {
    ::epoll_ctl(ep_->epoll_fd, EPOLL_CTL_DEL, c.fd, nullptr);
    timers_.erase(c.timer);
    rt_.buffered_ -= c.body.capacity();
    conns_.erase(c.fd);
  }

  // Closes the connection, answering `status` first unless it is kRpcOk.
  void Drop(std::shared_ptr<Incoming> c, RpcStatus status) {
    Detach(*c);
    if (status != kRpcOk) Refuse(c->fd, status);
    ::close(c->fd);
    rt_.ReleasePeer(c->peer.pid);
    --rt_.connections_;
  }

  // A refusal fits any socket buffer: one attempt, never a wait.
  static void Refuse(int fd, RpcStatus status) { SendStatus(fd, status, nullptr, Clock::now()); }

  Runtime& rt_;
  std::shared_ptr<Endpoint> ep_;
  std::unordered_map<int, std::shared_ptr<Incoming>> conns_;
  std::multimap<Clock::time_point, int> timers_;  // each connection's time limit
  std::vector<std::uint8_t> scratch_ = std::vector<std::uint8_t>(kScratch);
  bool accept_paused_ = false;
  Clock::time_point accept_again_{};
};

void Runtime::RunLoop(std::shared_ptr<Endpoint> ep) { Loop(*this, std::move(ep)).Run(); }

Runtime::Arrival Runtime::Receive(Incoming& c, std::span<std::uint8_t> scratch, RpcStatus* refusal) {
  std::size_t round = 0;
  while (round < kReadRound) {
    std::uint8_t* dst = scratch.data();
    std::size_t want = std::min(scratch.size(), std::size_t{c.header.body_size} - c.body.size());
    if (c.header_got < sizeof c.header) {
      dst = reinterpret_cast<std::uint8_t*>(&c.header) + c.header_got;
      want = sizeof c.header - c.header_got;
    }
    ssize_t r = ::recv(c.fd, dst, want, MSG_DONTWAIT);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Arrival::kMore;
    if (r <= 0) {
      // Closed (or broken) before the request was whole.
      if (c.header_got == 0) return Arrival::kClosed;
      *refusal = kRpcProtocolError;
      return Arrival::kRefused;
    }
    auto n = static_cast<std::size_t>(r);
    round += n;
    if (c.header_got < sizeof c.header) {
      c.header_got += n;
      if (c.header_got < sizeof c.header) continue;
      const RequestHeader& h = c.header;
      if (h.magic != kFrameMagic || h.version != kFrameVersion || h.kind != kFrameRequest ||
          h.body_size > kRpcMaxMessage) {
        *refusal = kRpcProtocolError;
        return Arrival::kRefused;
      }
      // Refused before a byte of the body is read.
      *refusal = CheckRequest(h);
      if (*refusal != kRpcOk) return Arrival::kRefused;
    } else {
      // Held in doubling steps, never beyond the announced size.
      std::size_t held = c.body.capacity();
      if (c.body.size() + n > held) {
        try {
          c.body.reserve(std::min<std::size_t>(c.header.body_size, std::max(2 * held, c.body.size() + n)));
        } catch (const std::bad_alloc&) {
          *refusal = kRpcOutOfMemory;
          return Arrival::kRefused;
        }
        buffered_ += c.body.capacity() - held;
      }
      c.body.insert(c.body.end(), dst, dst + n);
    }
    if (c.header_got == sizeof c.header && c.body.size() == c.header.body_size) return Arrival::kWhole;
  }
  return Arrival::kMore;
}

InterfaceEntry* Runtime::FindLocked(const RequestHeader& h, RpcStatus* status) {
  for (auto& e : interfaces_) {
    if (e.removed || std::memcmp(e.itf->id.uuid.data(), h.uuid, 16) != 0 || e.itf->id.major != h.major ||
        e.itf->id.minor < h.minor)
      continue;
    *status = !e.itf->stubs ? kRpcUnknownInterface : h.procnum >= e.itf->count ? kRpcProcnumOutOfRange : kRpcOk;
    return *status == kRpcOk ? &e : nullptr;
  }
  *status = kRpcUnknownInterface;
  return nullptr;
}

RpcStatus Runtime::CheckRequest(const RequestHeader& h) {
  std::lock_guard lk(mu_);
  RpcStatus st = kRpcOk;
  InterfaceEntry* e = FindLocked(h, &st);
  if (!e) return st;
  // More than the procedure's arguments can take.
  return h.body_size > e->itf->stubs[h.procnum].max_body ? kRpcBadStubData : kRpcOk;
}

bool Runtime::TakePeer(pid_t pid) {
  std::lock_guard lk(peers_mu_);
  unsigned& n = peers_[pid];
  if (n >= per_peer_.load()) {
    if (n == 0) peers_.erase(pid);
    return false;
  }
  ++n;
  return true;
}

void Runtime::ReleasePeer(pid_t pid) {
  std::lock_guard lk(peers_mu_);
  auto it = peers_.find(pid);
  if (it != peers_.end() && --it->second == 0) peers_.erase(it);
}

void Runtime::Answer(const std::shared_ptr<Endpoint>& ep, Incoming& c) {
  Writer out;
  RpcStatus st = Dispatch(ep, c.header, c.body, c.peer, &out);
  SendStatus(c.fd, st, &out.data(), Clock::now() + std::chrono::milliseconds(request_ms_.load()));
  ::close(c.fd);
  ReleasePeer(c.peer.pid);
  --connections_;
}

void Runtime::SetLimits(const ServerLimits& limits) {
  request_ms_ = std::max<std::int64_t>(1, limits.request_time.count());
  per_peer_ = std::max(1u, limits.connections_per_peer);
}

ServerLimits Runtime::Limits() const {
  ServerLimits l;
  l.request_time = std::chrono::milliseconds(request_ms_.load());
  l.connections_per_peer = per_peer_.load();
  return l;
}

RpcStatus Runtime::Dispatch(const std::shared_ptr<Endpoint>& ep, const RequestHeader& h,
                            const std::vector<std::uint8_t>& body, const ucred& peer, Writer* out) {
  const Interface* itf = nullptr;
  {
    std::lock_guard lk(mu_);
    RpcStatus st = kRpcOk;
    InterfaceEntry* e = FindLocked(h, &st);
    if (!e) return st;
    itf = e->itf;
    ++e->active;
  }

  CallInfo info;
  info.pid = peer.pid;
  info.uid = peer.uid;
  info.gid = peer.gid;
  info.endpoint = ep->name;
  t_call = &info;
  RpcStatus st;
  try {
    Reader in(body.data(), body.size());
    st = itf->stubs[h.procnum].run(in, *out);
  } catch (const std::bad_alloc&) {
    st = kRpcOutOfMemory;
  } catch (...) {
    st = kRpcCallFailed;
  }
  t_call = nullptr;
  {
    std::lock_guard lk(mu_);
    auto e = std::find_if(interfaces_.begin(), interfaces_.end(),
                          [&](const InterfaceEntry& x) { return x.itf == itf; });
    if (e != interfaces_.end() && --e->active == 0 && e->removed) interfaces_.erase(e);
    cv_.notify_all();
  }
  return st;
}

}  // namespace

RpcStatus ServerUseEndpoint(const char16_t* protseq, unsigned max_calls, const char16_t* endpoint) {
  return Runtime::Get().UseEndpoint(protseq, max_calls, endpoint);
}
RpcStatus ServerRegisterInterface(const Interface* itf) { return Runtime::Get().RegisterInterface(itf); }
RpcStatus ServerRegisterAuthInfo(const char16_t*, unsigned service) {
  return service == kAuthnWinNT ? kRpcOk : kRpcUnknownAuthnService;
}
RpcStatus ServerListen(unsigned min_call_threads, unsigned max_calls, bool dont_wait) {
  return Runtime::Get().Listen(min_call_threads, max_calls, dont_wait);
}
RpcStatus ServerStopListening(RpcBinding own) { return Runtime::Get().StopListening(own); }
RpcStatus ServerIsListening(RpcBinding own) { return Runtime::Get().IsListening(own); }
RpcStatus ServerUnregisterInterface(const Interface* itf, bool wait_for_calls) {
  return Runtime::Get().UnregisterInterface(itf, wait_for_calls);
}
RpcStatus ServerResolveBinding(RpcBinding binding, const Interface* itf) {
  return Runtime::Get().ResolveBinding(binding, itf);
}

void ServerSetLimits(const ServerLimits& limits) { Runtime::Get().SetLimits(limits); }
ServerLimits ServerGetLimits() { return Runtime::Get().Limits(); }
ServerLoad ServerGetLoad() { return Runtime::Get().Load(); }

const CallInfo* CurrentCall() { return t_call; }

RpcStatus ImpersonateClient() {
  if (!t_call) return kRpcNoCallActive;
  t_call->impersonating = true;
  return kRpcOk;
}

RpcStatus RevertToSelf() {
  if (!t_call) return kRpcNoCallActive;
  t_call->impersonating = false;
  return kRpcOk;
}

}  // namespace zel::rpc
