#include "platform/rpc_binding.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>

#include "platform/rpc_wire.h"
#include "platform/text.h"

namespace zel::rpc {

struct BindingData {
  std::u16string object_uuid;
  std::u16string protseq;
  std::u16string network_address;
  std::u16string endpoint;
  std::u16string options;
  unsigned authn_level = 0;
  unsigned authn_service = 0;
  std::chrono::milliseconds call_timeout{std::chrono::minutes(10)};
  std::mutex server_mutex;
  bool have_server = false;
  ServerCredentials server;
};

namespace {

constexpr std::chrono::seconds kConnectTimeout(30);

bool LocalAddress(std::u16string_view a) {
  while (!a.empty() && a.front() == u'\\') a.remove_prefix(1);
  if (a.empty() || a == u"." || EqualsNoCase(a, u"localhost") || a == u"127.0.0.1" || a == u"::1")
    return true;
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0 && EqualsNoCase(a, ToUtf16(host))) return true;
  return false;
}

RpcStatus ConnectEndpoint(const std::u16string& endpoint, int* out) {
  std::filesystem::path path;
  if (!EndpointPath(endpoint, &path)) return kRpcInvalidEndpointFormat;
  std::string addr_path;
  int dir_fd = -1;
  if (!SocketAddressPath(path, &addr_path, &dir_fd)) return kRpcServerUnavailable;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (dir_fd >= 0) ::close(dir_fd);
    return kRpcOutOfMemory;
  }
  timeval tv{static_cast<time_t>(kConnectTimeout.count()), 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::memcpy(sa.sun_path, addr_path.c_str(), addr_path.size() + 1);
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  } while (rc != 0 && errno == EINTR);
  int err = errno;
  if (dir_fd >= 0) ::close(dir_fd);
  if (rc != 0) {
    ::close(fd);
    if (err == EACCES || err == EPERM) return kRpcAccessDenied;
    if (err == EAGAIN || err == EINPROGRESS || err == ETIMEDOUT) return kRpcServerTooBusy;
    return kRpcServerUnavailable;
  }
  *out = fd;
  return kRpcOk;
}

// Reads the reply frame; the server may have answered early (a refusal) even
// when sending the request failed.
RpcStatus ReadReply(int fd, Deadline deadline, std::vector<std::uint8_t>* reply) {
  ReplyHeader h{};
  if (ReadAll(fd, &h, sizeof h, deadline) != sizeof h) return kRpcCallFailed;
  if (h.magic != kFrameMagic || h.version != kFrameVersion || h.kind != kFrameReply) return kRpcProtocolError;
  if (h.body_size > kRpcMaxMessage) return kRpcProtocolError;
  if (h.status != kRpcOk) return h.status;
  reply->resize(h.body_size);
  if (ReadAll(fd, reply->data(), h.body_size, deadline) != h.body_size) return kRpcCallFailed;
  return kRpcOk;
}

}  // namespace

RpcStatus ComposeStringBinding(const char16_t* object_uuid, const char16_t* protseq,
                               const char16_t* network_address, const char16_t* endpoint,
                               const char16_t* options, std::u16string* out) {
  if (!out || !protseq || !*protseq) return kRpcInvalidStringBinding;
  auto bad = [](const char16_t* s, std::u16string_view chars) {
    if (!s) return false;
    for (const char16_t* p = s; *p; ++p)
      if (chars.find(*p) != std::u16string_view::npos) return true;
    return false;
  };
  if (bad(object_uuid, u"@:[]") || bad(protseq, u"@:[]") || bad(network_address, u"[]") ||
      bad(endpoint, u"[],") || bad(options, u"[]"))
    return kRpcInvalidStringBinding;
  std::u16string s;
  if (object_uuid && *object_uuid) s += std::u16string(object_uuid) + u"@";
  s += protseq;
  s += u":";
  if (network_address) s += network_address;
  if ((endpoint && *endpoint) || (options && *options)) {
    s += u"[";
    if (endpoint) s += endpoint;
    if (options && *options) s += std::u16string(u",") + options;
    s += u"]";
  }
  *out = std::move(s);
  return kRpcOk;
}

RpcStatus BindingFromStringBinding(const char16_t* text, RpcBinding* out) {
  if (!out) return kRpcInvalidBinding;
  *out = nullptr;
  if (!text) return kRpcInvalidStringBinding;
  std::u16string_view s(text);
  auto* b = new (std::nothrow) BindingData;
  if (!b) return kRpcOutOfMemory;
  std::size_t colon = s.find(u':');
  if (colon == std::u16string_view::npos) {
    delete b;
    return kRpcInvalidStringBinding;
  }
  std::u16string_view head = s.substr(0, colon);
  std::size_t at = head.find(u'@');
  if (at != std::u16string_view::npos) {
    b->object_uuid = head.substr(0, at);
    head = head.substr(at + 1);
  }
  b->protseq = head;
  std::u16string_view rest = s.substr(colon + 1);
  std::size_t open = rest.find(u'[');
  b->network_address = rest.substr(0, open);
  if (open != std::u16string_view::npos) {
    if (rest.back() != u']') {
      delete b;
      return kRpcInvalidStringBinding;
    }
    std::u16string_view inner = rest.substr(open + 1, rest.size() - open - 2);
    std::size_t comma = inner.find(u',');
    b->endpoint = inner.substr(0, comma);
    if (comma != std::u16string_view::npos) b->options = inner.substr(comma + 1);
  }
  if (!EqualsNoCase(b->protseq, u"ncacn_np")) {
    delete b;
    return kRpcProtseqNotSupported;
  }
  std::filesystem::path ignored;
  if (!b->endpoint.empty() && !EndpointPath(b->endpoint, &ignored)) {
    delete b;
    return kRpcInvalidEndpointFormat;
  }
  *out = b;
  return kRpcOk;
}

RpcStatus BindingFree(RpcBinding* binding) {
  if (!binding) return kRpcInvalidBinding;
  delete *binding;
  *binding = nullptr;
  return kRpcOk;
}

RpcStatus BindingSetAuthInfo(RpcBinding binding, unsigned level, unsigned service) {
  if (!binding) return kRpcInvalidBinding;
  binding->authn_level = level;
  binding->authn_service = service;
  return kRpcOk;
}

RpcStatus BindingSetCallTimeout(RpcBinding binding, std::chrono::milliseconds timeout) {
  if (!binding) return kRpcInvalidBinding;
  binding->call_timeout = timeout;
  return kRpcOk;
}

std::u16string BindingEndpoint(RpcBinding binding) { return binding ? binding->endpoint : std::u16string(); }

bool BindingServerCredentials(RpcBinding binding, ServerCredentials* out) {
  if (!binding || !out) return false;
  std::lock_guard<std::mutex> lock(binding->server_mutex);
  if (!binding->have_server) return false;
  *out = binding->server;
  return true;
}

RpcStatus CallProcedure(RpcBinding binding, const Interface& itf, std::uint32_t procnum,
                        const Writer& args, std::vector<std::uint8_t>* reply) {
  if (!binding || !reply) return kRpcInvalidBinding;
  if (args.data().size() > kRpcMaxMessage) return kRpcBadStubData;
  if (!LocalAddress(binding->network_address)) return kRpcServerUnavailable;
  if (binding->endpoint.empty()) return kRpcInvalidEndpointFormat;
  int fd = -1;
  RpcStatus st = ConnectEndpoint(binding->endpoint, &fd);
  if (st != kRpcOk) return st;
  ucred peer{};
  socklen_t peer_len = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_len) == 0) {
    std::lock_guard<std::mutex> lock(binding->server_mutex);
    binding->have_server = true;
    binding->server = ServerCredentials{peer.pid, peer.uid, peer.gid};
  }

  Deadline deadline = std::chrono::steady_clock::now() + binding->call_timeout;
  RequestHeader h{};
  h.magic = kFrameMagic;
  h.version = kFrameVersion;
  h.kind = kFrameRequest;
  std::memcpy(h.uuid, itf.id.uuid.data(), 16);
  h.major = itf.id.major;
  h.minor = itf.id.minor;
  h.procnum = procnum;
  h.body_size = static_cast<std::uint32_t>(args.data().size());
  bool sent = WriteAll(fd, &h, sizeof h, deadline) &&
              WriteAll(fd, args.data().data(), args.data().size(), deadline);
  if (!sent) {
    // A refusal may already be waiting.
    st = ReadReply(fd, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(1)), reply);
    ::close(fd);
    return st == kRpcOk ? kRpcCallFailed : st;
  }
  st = ReadReply(fd, deadline, reply);
  ::close(fd);
  return st;
}

}  // namespace zel::rpc
