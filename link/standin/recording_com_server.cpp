#include "link/standin/recording_com_server.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <new>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "link/linkhost/server_notifications.h"
#include "platform/text.h"

namespace linkhost_standin {
namespace {

struct Peer {
  int result = 0;
  std::chrono::milliseconds delay{0};
};

struct Shared {
  std::mutex lock;
  std::condition_variable reset;
  std::uint64_t generation = 0;  // bumped by Reset: delayed exchanges end
  std::vector<std::uint32_t> terminals;
  std::map<std::uint32_t, Peer> peers;
  std::vector<SentRequest> sent;
  std::function<void(const SentRequest&)> on_delivered;
  int initialize_result = 0;
  int initialize_calls = 0;
  int live = 0;
  unsigned transfer_counter = 0;
};

Shared& State() {
  static Shared* shared = new Shared();  // threads of late exchanges may outlive static destruction
  return *shared;
}

// One exchange with one PC: waits its delay, records it, gives its result.
int Exchange(SentRequest entry) {
  Shared& s = State();
  std::unique_lock lk(s.lock);
  Peer peer;
  if (auto it = s.peers.find(entry.address); it != s.peers.end()) peer = it->second;
  if (peer.delay.count() > 0) {
    const std::uint64_t generation = s.generation;
    s.reset.wait_for(lk, peer.delay, [&] { return s.generation != generation; });
    if (s.generation != generation) return ZELERROR_COM_NOT_REACHABLE;
  }
  entry.result = peer.result;
  s.sent.push_back(entry);
  const auto hook = s.on_delivered;
  lk.unlock();
  if (hook && peer.result == zel::ZELERROR_NO_ERROR) hook(entry);
  return peer.result;
}

std::vector<std::uint32_t> Terminals() {
  std::lock_guard lk(State().lock);
  return State().terminals;
}

// Address 0: every registered PC in turn; -7000 when none is registered.
template <typename F>
int ToEveryone(std::uint32_t address, const char* base, F&& send) {
  if (address != 0) return send(address);
  int result = ZELERROR_COM_NOT_REACHABLE;
  std::vector<std::uint32_t> list = Terminals();
  for (std::size_t index = 0; index < list.size(); ++index) {
    result = zel::ZELERROR_NO_ERROR;
    int nResult = send(list[index]);
    if (nResult != zel::ZELERROR_NO_ERROR)
      ZEL_TRACE_MSG("CComServerIF::SendAndReceiveRequest", "%s Error Index(%d) Result(%d)", base,
                    static_cast<int>(index), nResult);
  }
  return result;
}

// Payloads come from LinkHost's own code; only the sending is recorded.
class CRecordingComServer : public CComServerNotifier {
 public:
  CRecordingComServer() {
    std::lock_guard lk(State().lock);
    ++State().live;
  }
  ~CRecordingComServer() override {
    std::lock_guard lk(State().lock);
    --State().live;
  }

  int ZELCom_SIInitialize(const ComServerHandlerTable* handlers, const char16_t* receive_folder) override {
    ZEL_TRACE_IN("CComServerIF::ZELCom_SIInitialize");
    std::lock_guard lk(State().lock);
    ++State().initialize_calls;
    if (State().initialize_result != 0 || (handlers && !receive_folder)) {
      ZEL_TRACE_MSG("CComServerIF::ZELCom_SIInitialize", "ZELCom_SIInitialize Failed");
      return ZELERROR_COM_INITIALIZE;
    }
    return zel::ZELERROR_NO_ERROR;
  }

  int ZELCom_SIRelease() override { return zel::ZELERROR_NO_ERROR; }

  int ZELCom_SISendRequest(const ZELComClientInfo* client, std::uint32_t version, std::int32_t command,
                           const CZELVariant* payload, CZELVariant*, const ZELComSocketOption*) override {
    if (!client) return Parameter("in_pstTargetInfo");
    if (!payload) return Parameter("in_Request");
    const auto* data = static_cast<const std::uint8_t*>(payload->GetData());
    const std::size_t size = VariantDataBytes(*payload);
    return ToEveryone(client->nIP, "SendAndReceiveRequest", [&](std::uint32_t address) {
      SentRequest entry;
      entry.address = address;
      entry.version = version;
      entry.command = command;
      entry.tag = payload->GetTag();
      if (size) entry.payload.assign(data, data + size);
      return Exchange(std::move(entry));
    });
  }

 protected:
  int SendBufferTo(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t size,
                   const char16_t* destination, const ZELComSocketOption*) override {
    SentRequest entry;
    entry.kind = SentRequest::kFile;
    entry.address = address;
    entry.payload.assign(bytes, bytes + size);
    entry.destination = destination;
    return Exchange(std::move(entry));
  }

  // A file goes as a whole: unreadable or empty files are refused first.
  int SendFileTo(std::uint32_t address, const char16_t* source, const char16_t* destination,
                 const ZELComSocketOption*) override {
    std::ifstream in(zel::ToUtf8(source), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) bytes.clear();
    if (bytes.empty()) {
      ZEL_TRACE_CHECK("0 != nFileSize", zel::ZELERROR_READ_FILE);
      return zel::ZELERROR_READ_FILE;
    }
    return ToEveryone(address, "SendFileAsFileBase", [&](std::uint32_t to) {
      SentRequest entry;
      entry.kind = SentRequest::kFile;
      entry.address = to;
      entry.payload = bytes;
      entry.source = source;
      entry.destination = destination;
      return Exchange(std::move(entry));
    });
  }

  std::u16string NewTransferName() override {
    std::lock_guard lk(State().lock);
    return zel::ToUtf16("transfer-" + std::to_string(++State().transfer_counter));
  }
};

}  // namespace

void Recorder::RegisterTerminal(std::uint32_t ip) {
  std::lock_guard lk(State().lock);
  auto& list = State().terminals;
  if (ip != 0 && std::find(list.begin(), list.end(), ip) == list.end()) list.push_back(ip);
}

void Recorder::UnregisterTerminal(std::uint32_t ip) {
  std::lock_guard lk(State().lock);
  auto& list = State().terminals;
  list.erase(std::remove(list.begin(), list.end(), ip), list.end());
}

void Recorder::SetPeerResult(std::uint32_t ip, int result) {
  std::lock_guard lk(State().lock);
  State().peers[ip].result = result;
}

void Recorder::SetPeerDelay(std::uint32_t ip, std::chrono::milliseconds delay) {
  std::lock_guard lk(State().lock);
  State().peers[ip].delay = delay;
}

void Recorder::SetInitializeResult(int result) {
  std::lock_guard lk(State().lock);
  State().initialize_result = result;
}

void Recorder::SetOnDelivered(std::function<void(const SentRequest&)> hook) {
  std::lock_guard lk(State().lock);
  State().on_delivered = std::move(hook);
}

void Recorder::Reset() {
  std::lock_guard lk(State().lock);
  Shared& s = State();
  ++s.generation;
  s.on_delivered = nullptr;
  s.terminals.clear();
  s.peers.clear();
  s.sent.clear();
  s.initialize_result = 0;
  s.reset.notify_all();
}

void Recorder::ClearSent() {
  std::lock_guard lk(State().lock);
  State().sent.clear();
}

std::vector<SentRequest> Recorder::Sent() {
  std::lock_guard lk(State().lock);
  return State().sent;
}

std::vector<SentRequest> Recorder::Delivered(std::int32_t command) {
  std::vector<SentRequest> out;
  for (SentRequest& entry : Sent())
    if (entry.kind == SentRequest::kRequest && entry.command == command && entry.result == 0)
      out.push_back(std::move(entry));
  return out;
}

int Recorder::InitializeCalls() {
  std::lock_guard lk(State().lock);
  return State().initialize_calls;
}

int Recorder::LiveInstances() {
  std::lock_guard lk(State().lock);
  return State().live;
}

}  // namespace linkhost_standin

extern "C" IZELComServer* ZEL_COM_SICreateInstance() {
  return new (std::nothrow) linkhost_standin::CRecordingComServer();
}

extern "C" void ZEL_COM_SIDeleteInstance(IZELComServer* server) {
  delete static_cast<linkhost_standin::CRecordingComServer*>(server);
}
