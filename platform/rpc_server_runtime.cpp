#include "platform/rpc_server_runtime.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/root.h"
#include "platform/rpc_wire.h"
#include "platform/text.h"

namespace zel::rpc {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kRequestTimeout(30);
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
// the minimum end after a while. Slots bound the calls taken at once; an
// accept loop takes a slot before it accepts, so callers beyond the maximum
// wait in the socket's backlog.
class CallPool {
 public:
  void SetLimits(unsigned min_threads, unsigned max_calls) {
    std::lock_guard lk(mu_);
    min_ = std::max(1u, min_threads);
    max_ = std::max(1u, max_calls);
    slot_cv_.notify_all();
  }
  // False when stop became true while waiting.
  bool AcquireSlot(const std::atomic<bool>& stop) {
    std::unique_lock lk(mu_);
    slot_cv_.wait(lk, [&] { return stop || used_ < max_; });
    if (stop) return false;
    ++used_;
    return true;
  }
  void ReleaseSlot() {
    std::lock_guard lk(mu_);
    --used_;
    slot_cv_.notify_all();
  }
  void WakeSlotWaiters() {
    std::lock_guard lk(mu_);
    slot_cv_.notify_all();
  }
  void Submit(std::function<void()> job) {
    std::lock_guard lk(mu_);
    jobs_.push_back(std::move(job));
    if (jobs_.size() > idle_ && live_ < max_) {
      ++live_;
      std::thread(&CallPool::Worker, this).detach();
    }
    job_cv_.notify_one();
  }

 private:
  void Worker() {
    std::unique_lock lk(mu_);
    for (;;) {
      ++idle_;
      bool got = job_cv_.wait_for(lk, kIdleThreadLife, [&] { return !jobs_.empty(); });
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
      lk.unlock();
      job();
      job = nullptr;
      lk.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable slot_cv_;
  std::condition_variable job_cv_;
  std::deque<std::function<void()>> jobs_;
  unsigned min_ = 1, max_ = 1;
  unsigned used_ = 0, live_ = 0, idle_ = 0;
};

struct Endpoint {
  std::u16string name;
  fs::path path;
  int listen_fd = -1;
  int wake_fd = -1;
  std::atomic<bool> stopping{false};
  bool running = false;
  std::thread accept_thread;

  ~Endpoint() {
    if (listen_fd >= 0) ::close(listen_fd);
    if (wake_fd >= 0) ::close(wake_fd);
  }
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

 private:
  void StartLocked(const std::shared_ptr<Endpoint>& ep);
  void StopEndpoint(const std::shared_ptr<Endpoint>& ep);
  void AcceptLoop(std::shared_ptr<Endpoint> ep);
  void Serve(const std::shared_ptr<Endpoint>& ep, int fd);
  RpcStatus Dispatch(const std::shared_ptr<Endpoint>& ep, const RequestHeader& h,
                     const std::vector<std::uint8_t>& body, const ucred& peer, Writer* out);

  std::mutex mu_;
  std::condition_variable cv_;  // interface calls ended, listening stopped
  std::map<std::u16string, std::shared_ptr<Endpoint>> endpoints_;
  std::vector<InterfaceEntry> interfaces_;
  bool listening_ = false;
  CallPool pool_;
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

  ep->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ep->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (ep->listen_fd < 0 || ep->wake_fd < 0) return kRpcOutOfMemory;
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
  ep->accept_thread = std::thread(&Runtime::AcceptLoop, this, ep);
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
  pool_.WakeSlotWaiters();
  if (ep->accept_thread.joinable()) ep->accept_thread.join();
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

void Runtime::AcceptLoop(std::shared_ptr<Endpoint> ep) {
  for (;;) {
    if (!pool_.AcquireSlot(ep->stopping)) return;
    pollfd p[2] = {{ep->listen_fd, POLLIN, 0}, {ep->wake_fd, POLLIN, 0}};
    int r = ::poll(p, 2, -1);
    if (r < 0 && errno == EINTR) {
      pool_.ReleaseSlot();
      continue;
    }
    if (r < 0 || (p[1].revents & POLLIN)) {
      pool_.ReleaseSlot();
      return;
    }
    int fd = ::accept4(ep->listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      pool_.ReleaseSlot();
      if (errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == ENOBUFS)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    pool_.Submit([this, ep, fd] {
      Serve(ep, fd);
      ::close(fd);
      pool_.ReleaseSlot();
    });
  }
}

void Runtime::Serve(const std::shared_ptr<Endpoint>& ep, int fd) {
  Deadline deadline = Clock::now() + kRequestTimeout;
  ucred peer{};
  socklen_t len = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || !PeerAllowed(peer)) {
    SendStatus(fd, kRpcAccessDenied, nullptr, deadline);
    return;
  }
  RequestHeader h{};
  std::size_t got = ReadAll(fd, &h, sizeof h, deadline);
  if (got == 0) return;
  if (got != sizeof h || h.magic != kFrameMagic || h.version != kFrameVersion || h.kind != kFrameRequest ||
      h.body_size > kRpcMaxMessage) {
    // Nothing beyond the header is read.
    SendStatus(fd, kRpcProtocolError, nullptr, deadline);
    return;
  }
  std::vector<std::uint8_t> body;
  try {
    body.resize(h.body_size);
  } catch (...) {
    SendStatus(fd, kRpcOutOfMemory, nullptr, deadline);
    return;
  }
  if (ReadAll(fd, body.data(), body.size(), deadline) != body.size()) {
    SendStatus(fd, kRpcProtocolError, nullptr, deadline);
    return;
  }
  Writer out;
  RpcStatus st = Dispatch(ep, h, body, peer, &out);
  SendStatus(fd, st, &out.data(), Clock::now() + kRequestTimeout);
}

RpcStatus Runtime::Dispatch(const std::shared_ptr<Endpoint>& ep, const RequestHeader& h,
                            const std::vector<std::uint8_t>& body, const ucred& peer, Writer* out) {
  const Interface* itf = nullptr;
  {
    std::lock_guard lk(mu_);
    for (auto& e : interfaces_) {
      if (e.removed || std::memcmp(e.itf->id.uuid.data(), h.uuid, 16) != 0 || e.itf->id.major != h.major ||
          e.itf->id.minor < h.minor)
        continue;
      if (!e.itf->stubs) return kRpcUnknownInterface;
      if (h.procnum >= e.itf->count) return kRpcProcnumOutOfRange;
      itf = e.itf;
      ++e.active;
      break;
    }
  }
  if (!itf) return kRpcUnknownInterface;

  CallInfo info;
  info.pid = peer.pid;
  info.uid = peer.uid;
  info.gid = peer.gid;
  info.endpoint = ep->name;
  t_call = &info;
  RpcStatus st;
  try {
    Reader in(body.data(), body.size());
    st = itf->stubs[h.procnum](in, *out);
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
