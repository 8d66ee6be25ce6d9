#include "link/pipe/local_communication.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <string>

#include "common/errors.h"
#include "common/rpc_binding_info.h"
#include "common/rpc_server.h"
#include "common/trace.h"
#include "link/common/received_file.h"
#include "link/common/receive_target.h"
#include "link/common/zel_com_command.h"
#include "link/common/zel_com_errors.h"
#include "platform/private_profile.h"
#include "platform/rpc_binding.h"
#include "platform/rpc_marshal.h"
#include "platform/text.h"

namespace rpc = zel::rpc;

namespace {

enum : std::uint32_t {
  kProcCreateFile = 0,
  kProcWriteFile = 1,
  kProcCloseFile = 2,
  kProcSendReceive = 3,
  kProcGetReply = 4,
  kProcGetFilePath = 5,
  kProcCount = 6,
};

constexpr std::uint32_t kPathChars = 1024;
constexpr std::uint32_t kRequestTextMax = 4096;
constexpr unsigned kEndpointCalls = 10;
constexpr unsigned kProcessCalls = 1234;

CLocalCommunication* g_instance = nullptr;

std::u16string EndpointName(std::int32_t port) { return zel::ToUtf16("\\Pipe\\ZELCOM_" + std::to_string(port)); }

// RPC run-time failures as the callers' network codes.
int MapRpcStatus(rpc::RpcStatus status) {
  if (status == rpc::kRpcOk) return zel::ZELERROR_NO_ERROR;
  ZEL_TRACE_MSG("CLocalCommunication", "an error occcured at RPC %d", static_cast<int>(status));
  switch (status) {
    case rpc::kRpcAccessDenied:
      return ZELERROR_COM_REFUSED;
    case rpc::kRpcServerUnavailable:
      return ZELERROR_COM_NOT_REACHABLE;
    case rpc::kRpcServerTooBusy:
    case rpc::kRpcCallFailed:
    case 1727:
      return ZELERROR_COM_SERVER_BUSY;
    default:
      return ZELERROR_COM_OTHER;
  }
}

// One call to a port of this computer; the reply body after the result.
int CallPort(const rpc::Interface& itf, std::int32_t port, std::uint32_t procedure, const rpc::Writer& args,
             std::vector<std::uint8_t>* reply) {
  std::u16string binding_text;
  const std::u16string endpoint = EndpointName(port);
  rpc::RpcStatus st = rpc::ComposeStringBinding(nullptr, u"ncacn_np", u"", endpoint.c_str(), nullptr, &binding_text);
  rpc::RpcBinding binding = nullptr;
  if (st == rpc::kRpcOk) st = rpc::BindingFromStringBinding(binding_text.c_str(), &binding);
  if (st == rpc::kRpcOk) st = rpc::CallProcedure(binding, itf, procedure, args, reply);
  rpc::BindingFree(&binding);
  return MapRpcStatus(st);
}

// Server stubs: each acts on the process's one object.
rpc::RpcStatus StubSendReceive(rpc::Reader& in, rpc::Writer& out) {
  ZELComEndpoint from{}, to{};
  bool has_text = false;
  std::span<const std::uint8_t> text, data;
  if (!in.Record(&from, sizeof from) || !in.Record(&to, sizeof to) || !in.Flag(&has_text) ||
      (has_text && !in.Bytes(&text, kRequestTextMax)) || !in.Bytes(&data, rpc::kRpcMaxMessage) || !in.AtEnd())
    return rpc::kRpcBadStubData;
  std::string request(text.begin(), text.end());
  if (request.find('\0') != std::string::npos) return rpc::kRpcBadStubData;
  std::uint64_t context = 0;
  std::uint32_t size = 0;
  const int result = g_instance->SendFrom(from, to, request, data.data(), static_cast<std::uint32_t>(data.size()),
                                          &context, &size);
  out.Value(static_cast<std::int32_t>(result));
  out.Value(context);
  out.Value(size);
  return rpc::kRpcOk;
}

rpc::RpcStatus StubGetReply(rpc::Reader& in, rpc::Writer& out) {
  std::uint64_t context = 0;
  std::uint32_t size = 0;
  if (!in.Value(&context) || !in.Value(&size) || !in.AtEnd()) return rpc::kRpcBadStubData;
  std::vector<std::uint8_t> bytes;
  const int result = g_instance->GetReply(context, size, &bytes);
  out.Value(static_cast<std::int32_t>(result));
  out.Bytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  return rpc::kRpcOk;
}

rpc::RpcStatus StubGetFilePath(rpc::Reader& in, rpc::Writer& out) {
  std::u16string name, path;
  std::uint32_t size = 0;
  if (!in.WString(&name, kPathChars) || !in.Value(&size) || !in.AtEnd()) return rpc::kRpcBadStubData;
  const int result = g_instance->GetFilePath(name, size, &path);
  out.Value(static_cast<std::int32_t>(result));
  out.WString(path);
  return rpc::kRpcOk;
}

rpc::RpcStatus StubCreateFile(rpc::Reader& in, rpc::Writer& out) {
  std::u16string name;
  if (!in.WString(&name, kPathChars) || !in.AtEnd()) return rpc::kRpcBadStubData;
  out.Value(static_cast<std::int32_t>(0));
  out.Value(g_instance->CreateFile(name));
  return rpc::kRpcOk;
}

rpc::RpcStatus StubWriteFile(rpc::Reader& in, rpc::Writer& out) {
  std::uint64_t context = 0;
  std::span<const std::uint8_t> data;
  if (!in.Value(&context) || !in.Bytes(&data, rpc::kRpcMaxMessage) || !in.AtEnd()) return rpc::kRpcBadStubData;
  out.Value(static_cast<std::int32_t>(
      g_instance->WriteFile(context, data.data(), static_cast<std::uint32_t>(data.size()))));
  return rpc::kRpcOk;
}

rpc::RpcStatus StubCloseFile(rpc::Reader& in, rpc::Writer& out) {
  std::uint64_t context = 0;
  if (!in.Value(&context) || !in.AtEnd()) return rpc::kRpcBadStubData;
  out.Value(static_cast<std::int32_t>(g_instance->CloseFile(context)));
  return rpc::kRpcOk;
}

constexpr std::uint32_t kNameBody = 64 + kPathChars * 2;
constexpr rpc::ServerStub kStubs[kProcCount] = {
    {StubCreateFile, kNameBody},           {StubWriteFile, rpc::kRpcMaxMessage}, {StubCloseFile, 64},
    {StubSendReceive, rpc::kRpcMaxMessage}, {StubGetReply, 64},                   {StubGetFilePath, kNameBody}};

// Served by LinkPipeHost, called by LinkPipePeer.
const rpc::Interface kServerIfServed{rpc::MakeInterfaceId("58899b45-ac09-4ea2-aaaf-8387effa98cf", 1, 0), kStubs,
                                     kProcCount};
const rpc::Interface kServerIfCalled{kServerIfServed.id, nullptr, kProcCount};
// Served by LinkPipePeer, called by LinkPipeHost.
const rpc::Interface kClientIfServed{rpc::MakeInterfaceId("dcd78d45-c242-4606-beda-611a6f159c5d", 1, 0), kStubs,
                                     kProcCount};
const rpc::Interface kClientIfCalled{kClientIfServed.id, nullptr, kProcCount};

}  // namespace

CLocalCommunication::CLocalCommunication(ZELComLocalSide side)
    : CZELComModuleBase(ZELCOM_PROTOCOL_LOCAL), side_(side) {}

CLocalCommunication::~CLocalCommunication() {
  std::map<std::int32_t, std::unique_ptr<CRpcServer>> servers;
  {
    std::lock_guard lk(lock_);
    servers.swap(servers_);
  }
  for (auto& [port, server] : servers) server->Finalize(true);
  servers.clear();
  std::lock_guard lk(lock_);
  for (auto& [id, fd] : files_) ::close(fd);
  if (ports_table_ && ports_table_->Close())
    ZEL_TRACE_MSG("CZELComLocalPortMgr::ZELComLocalPortFinalize", "Delete SharedMem");
}

CLocalCommunication* CLocalCommunication::Instance(ZELComLocalSide side) {
  // Lives until the process ends; RPC threads may still reach it at exit.
  static CLocalCommunication* instance = [side] {
    auto* object = new (std::nothrow) CLocalCommunication(side);
    g_instance = object;
    return object;
  }();
  return instance;
}

const rpc::Interface& CLocalCommunication::Served() const {
  return side_ == ZELComLocalSide::kHost ? kServerIfServed : kClientIfServed;
}

const rpc::Interface& CLocalCommunication::Called() const {
  return side_ == ZELComLocalSide::kHost ? kClientIfCalled : kServerIfCalled;
}

int CLocalCommunication::ZELComIFInitialize(std::int32_t) {
  std::lock_guard lk(lock_);
  if (ports_table_) return zel::ZELERROR_NO_ERROR;
  auto table = std::make_unique<CZELComSharedSlots>("ZELComLocal_SharedMemE01");
  if (!table->Usable()) {
    ZEL_TRACE_WORD("hSharedMem != NULL", "bail");
    return zel::ZELERROR_MEMORY;
  }
  ports_table_ = std::move(table);
  return zel::ZELERROR_NO_ERROR;
}

int CLocalCommunication::ZELComIFStartListen(std::int32_t port, const ZELComSocketOption*) {
  try {
    return CreateRPCObject(port);
  } catch (...) {
    return zel::ZELERROR_UNKNOWN;
  }
}

int CLocalCommunication::CreateRPCObject(std::int32_t port) {
  std::lock_guard lk(lock_);
  if (servers_.count(port)) return ZELERROR_COM_LISTEN;
  if (!ports_table_) {
    ZEL_TRACE_CHECK("INVALID_HANDLE_VALUE != hHandle", zel::ZELERROR_MEMORY);
    return zel::ZELERROR_MEMORY;
  }
  const auto slot = static_cast<std::uint32_t>(port);
  if (!ports_table_->Contains(slot)) {
    ZEL_TRACE_MSG("CZELComLocalPortMgr::RegistPortNo", "Port %d", port);
    const int rc = ports_table_->Add(slot);
    if (rc == zel::ZELERROR_PARAMETER) ZEL_TRACE_MSG("CZELComLocalPortMgr::RegistPortNo", "No More Regist Port %d", port);
    if (rc != zel::ZELERROR_NO_ERROR) return rc;
  }
  auto server = std::make_unique<CRpcServer>();
  int rc = zel::ZELERROR_NO_ERROR;
  if (server->Initialize() != 1) {
    ZEL_TRACE_CHECK("TRUE == bRet", zel::ZELERROR_NO_OBJECT);
    rc = zel::ZELERROR_NO_OBJECT;
  }
  CRpcBindingInfo info;
  const std::u16string endpoint = EndpointName(port);
  if (rc == 0 && info.Set(u"ncacn_np", u"", endpoint.c_str()) != 1) rc = -1009;
  if (rc == 0 && server->Binding(&Served(), info, kEndpointCalls) != 1) rc = -1009;
  if (rc == 0 && server->Listen(1, kProcessCalls, true) != 1) rc = -1009;
  if (rc != zel::ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CZELComLocalPortMgr::CreateRPCObject", "Failed %d", rc);
    server->Finalize(true);
    ports_table_->Remove(slot);
    return rc;
  }
  servers_.emplace(port, std::move(server));
  ZEL_TRACE_MSG("CZELComLocalPortMgr::CreateRPCObject", "Port %d", port);
  return zel::ZELERROR_NO_ERROR;
}

int CLocalCommunication::ZELComIFStopListen(std::int32_t port) {
  std::unique_ptr<CRpcServer> server;
  {
    std::lock_guard lk(lock_);
    auto it = servers_.find(port);
    if (it == servers_.end()) return zel::ZELERROR_NO_ERROR;
    server = std::move(it->second);
    servers_.erase(it);
  }
  // Only this port's endpoint stops; calls in progress end first.
  server->Finalize(true);
  std::lock_guard lk(lock_);
  if (ports_table_) {
    ZEL_TRACE_MSG("CZELComLocalPortMgr::UnregistPortNo", "Port %d", port);
    ports_table_->Remove(static_cast<std::uint32_t>(port));
  }
  return zel::ZELERROR_NO_ERROR;
}

int CLocalCommunication::SendFrom(ZELComEndpoint from, ZELComEndpoint to, const std::string& request,
                                  const std::uint8_t* data, std::uint32_t size, std::uint64_t* reply_context,
                                  std::uint32_t* reply_size) {
  std::uint8_t* reply = nullptr;
  std::uint32_t length = 0;
  int result = RaiseReceive(this, from, to, request.c_str(), data, size, &reply, &length);
  if (reply && length > 0) {
    std::lock_guard lk(lock_);
    try {
      const std::uint64_t id = ++next_context_;
      replies_.emplace(id, std::vector<std::uint8_t>(reply, reply + length));
      *reply_context = id;
      *reply_size = length;
    } catch (const std::bad_alloc&) {
      ZEL_TRACE_CHECK("NULL != hDataHandle", zel::ZELERROR_MEMORY);
      result = zel::ZELERROR_MEMORY;
    }
  }
  ZELComIFFree(reply);
  if (result != zel::ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG("CLocalCommunication::ZELComIFSendFrom", "ZELComIFSendFrom Error (%d)", result);
  return result;
}

int CLocalCommunication::GetReply(std::uint64_t reply_context, std::uint32_t size, std::vector<std::uint8_t>* out) {
  std::lock_guard lk(lock_);
  auto it = replies_.find(reply_context);
  if (it == replies_.end()) return zel::ZELERROR_PARAMETER;
  std::vector<std::uint8_t> bytes = std::move(it->second);
  replies_.erase(it);
  if (bytes.size() > size) bytes.resize(size);
  *out = std::move(bytes);
  return zel::ZELERROR_NO_ERROR;
}

int CLocalCommunication::GetFilePath(const std::u16string& name, std::uint32_t size, std::u16string* path) {
  try {
    std::filesystem::path target;
    int rc = ZELComReceiveTarget(ReceiveFolder(), name, &target);
    if (rc == zel::ZELERROR_NO_ERROR) rc = CreateOutPutFolder(target);
    if (rc != zel::ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResult", rc);
      return rc;
    }
    const std::u16string text = zel::ToUtf16(target.string());
    if (text.size() + 1 > size) return zel::ZELERROR_PARAMETER;  // the sender's buffer cannot hold it
    *path = text;
    return zel::ZELERROR_NO_ERROR;
  } catch (...) {
    ZEL_TRACE_MSG("CLocalCommunication::ZELComLocalIFGetFilePath", "LastError (%d)", errno);
    return zel::ZELERROR_UNKNOWN;
  }
}

std::uint64_t CLocalCommunication::CreateFile(const std::u16string& name) {
  const std::u16string folder = ReceiveFolder();
  if (folder.empty()) return 0;
  ZEL_TRACE_MSG("CLocalCommunication::ZELComLocalIFCreateFile", "FileName = %s", zel::ToUtf8(name).c_str());
  std::filesystem::path target;
  if (ZELComReceiveTarget(folder, name, &target) != 0 || CreateOutPutFolder(target) != 0) return 0;
  const int fd = ::open(target.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  std::lock_guard lk(lock_);
  const std::uint64_t id = ++next_context_;
  files_.emplace(id, fd);
  return id;
}

int CLocalCommunication::WriteFile(std::uint64_t file_context, const std::uint8_t* data, std::uint32_t size) {
  std::lock_guard lk(lock_);
  auto it = files_.find(file_context);
  if (it == files_.end()) return zel::ZELERROR_PARAMETER;
  while (size > 0) {
    const ssize_t n = ::write(it->second, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return zel::ZELERROR_SYSTEM;
    data += n;
    size -= static_cast<std::uint32_t>(n);
  }
  return zel::ZELERROR_NO_ERROR;
}

int CLocalCommunication::CloseFile(std::uint64_t file_context) {
  std::lock_guard lk(lock_);
  auto it = files_.find(file_context);
  if (it == files_.end()) return zel::ZELERROR_NO_ERROR;
  ::close(it->second);
  files_.erase(it);
  return zel::ZELERROR_NO_ERROR;
}

int CLocalCommunication::ZELComIFSendReceive(ZELComEndpoint from, ZELComEndpoint to, const char* request,
                                             const std::uint8_t* data, std::uint32_t size, std::uint8_t** reply,
                                             std::uint32_t* reply_size, const ZELComSocketOption*) {
  try {
    rpc::Writer args;
    args.Record(&from, sizeof from);
    args.Record(&to, sizeof to);
    args.Flag(request != nullptr);
    if (request) args.Bytes(request, static_cast<std::uint32_t>(std::char_traits<char>::length(request)));
    args.Bytes(data, data ? size : 0);
    std::vector<std::uint8_t> body;
    const auto port = static_cast<std::int32_t>(to.nPort);
    int result = CallPort(Called(), port, kProcSendReceive, args, &body);
    if (result == zel::ZELERROR_NO_ERROR) {
      rpc::Reader r(body.data(), body.size());
      std::int32_t remote = 0;
      std::uint64_t context = 0;
      std::uint32_t length = 0;
      if (!r.Value(&remote) || !r.Value(&context) || !r.Value(&length) || !r.AtEnd()) {
        result = MapRpcStatus(rpc::kRpcBadStubData);
      } else {
        result = remote;
        if (context != 0) {
          // Fetch the reply; this also releases it on the receiver.
          rpc::Writer fetch;
          fetch.Value(context);
          fetch.Value(length);
          std::vector<std::uint8_t> got;
          int fetched = CallPort(Called(), port, kProcGetReply, fetch, &got);
          std::span<const std::uint8_t> bytes;
          if (fetched == zel::ZELERROR_NO_ERROR) {
            rpc::Reader g(got.data(), got.size());
            std::int32_t code = 0;
            if (!g.Value(&code) || !g.Bytes(&bytes, rpc::kRpcMaxMessage) || !g.AtEnd())
              fetched = MapRpcStatus(rpc::kRpcBadStubData);
            else
              fetched = code;
          }
          if (fetched == zel::ZELERROR_NO_ERROR && reply && reply_size) {
            std::uint8_t* block = ZELComIFAllocate(static_cast<std::uint32_t>(bytes.size()));
            if (block && !bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
            *reply = block;
            *reply_size = block ? static_cast<std::uint32_t>(bytes.size()) : 0;
          }
          if (result == zel::ZELERROR_NO_ERROR) result = fetched;
        }
      }
    }
    if (result != zel::ZELERROR_NO_ERROR)
      ZEL_TRACE_MSG("CLocalCommunication::ZELComIFSendReceive", "ZELComIFSendReceive Error (%d)", result);
    return result;
  } catch (...) {
    return zel::ZELERROR_UNKNOWN;
  }
}

int CLocalCommunication::ZELComIFSendDataAsFile(ZELComEndpoint, ZELComEndpoint to, const std::uint8_t* data,
                                                std::uint32_t size, const char16_t* file_name,
                                                const ZELComSocketOption*) {
  ZEL_TRACE_IN("CLocalCommunication::ZELComIFSendDataAsFile");
  try {
    if (!file_name || (!data && size)) return zel::ZELERROR_PARAMETER;
    ZEL_TRACE_MSG("CLocalCommunication::ZELComIFSendDataAsFile", "Size = %u", size);
    const auto start = std::chrono::steady_clock::now();
    rpc::Writer args;
    args.WString(file_name);
    args.Value(kPathChars);
    std::vector<std::uint8_t> body;
    int result = CallPort(Called(), static_cast<std::int32_t>(to.nPort), kProcGetFilePath, args, &body);
    std::u16string path;
    if (result == zel::ZELERROR_NO_ERROR) {
      rpc::Reader r(body.data(), body.size());
      std::int32_t remote = 0;
      if (!r.Value(&remote) || !r.WString(&path, kPathChars) || !r.AtEnd())
        result = MapRpcStatus(rpc::kRpcBadStubData);
      else
        result = remote;
    }
    if (result == zel::ZELERROR_NO_ERROR) {
      // Named only once every byte is written.
      CReceivedFile file;
      result = file.Open(zel::PathFromU16(path));
      if (result == zel::ZELERROR_NO_ERROR && !file.Write(data, size)) result = ZELERROR_COM_FILE_OPEN;
      if (result == zel::ZELERROR_NO_ERROR) result = file.Commit();
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    ZEL_TRACE_MSG("CLocalCommunication::ZELComIFSendDataAsFile", "End Time = %d(ms)", static_cast<int>(ms.count()));
    if (result != zel::ZELERROR_NO_ERROR)
      ZEL_TRACE_MSG("CLocalCommunication::ZELComIFSendDataAsFile", "ZELComIFSendDataAsFile Error (%d)", result);
    return result;
  } catch (...) {
    ZEL_TRACE_MSG("CLocalCommunication::ZELComIFSendDataAsFile", "LastError (%d)", errno);
    return zel::ZELERROR_UNKNOWN;
  }
}
