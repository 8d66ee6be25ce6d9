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
#include "link/linkhost/zel_com_server.h"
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
  s.sent.push_back(std::move(entry));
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

class CRecordingComServer : public IZELComServer {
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

  int ZELCom_SINotifyCompleteBootSystem(const ZELComClientInfo* client, const void* info) override {
    return SendRecord(client, info, "in_pstControlPCInfo", ZELCOM_CMD_NOTIFY_BOOT_SYSTEM, ZELCOM_TAG_CONTROL_PC_INFO,
                      info, kZELComControlPcInfoSize);
  }

  int ZELCom_SINotifyEventOccurred(const ZELComClientInfo* client, std::uint32_t value,
                                   const void* event_info) override {
    ZELComEventRecord rec{};
    rec.nValue = value;
    if (event_info) std::memcpy(rec.byEvents, event_info, sizeof rec.byEvents);
    return SendRecord(client, event_info, "in_pstEventInfo", ZELCOM_CMD_NOTIFY_EVENT_OCCURRED, ZELCOM_TAG_EVENT,
                      &rec, sizeof rec);
  }

  int ZELCom_SINotifyCtrlPrint(const ZELComClientInfo* client, std::uint32_t kind, std::uint32_t printer,
                               const char16_t* product_id, std::uint32_t second_value,
                               const char16_t* path) override {
    ZELComPrintControlRecord rec{};
    rec.nPrinterID = printer;
    if (product_id) zel::U16Copy(rec.szProductID, kZELComProductIdChars, product_id);
    rec.nKind = kind;
    rec.nSecondValue = second_value;
    if (path) zel::U16Copy(rec.szText, kZELComPathChars, path);
    return SendRecord(client, product_id, "in_wstrProductID", ZELCOM_CMD_NOTIFY_CTRL_PRINT,
                      ZELCOM_TAG_PRINT_CONTROL, &rec, sizeof rec);
  }

  int ZELCom_SINotifyPrintingProgress(const ZELComClientInfo* client, std::uint32_t kind, std::uint32_t printer,
                                      const char16_t* product_id, const void* progress_info) override {
    if (client && !progress_info) return Parameter("in_pstProgressInfo");
    ZELComProgressRecord rec{};
    rec.nKind = kind;
    rec.nPrinterID = printer;
    if (product_id) zel::U16Copy(rec.szProductID, kZELComProductIdChars, product_id);
    if (progress_info) std::memcpy(rec.byProgress, progress_info, sizeof rec.byProgress);
    return SendRecord(client, product_id, "in_wstrProductID", ZELCOM_CMD_NOTIFY_PRINTING, ZELCOM_TAG_PROGRESS,
                      &rec, sizeof rec);
  }

  int ZELCom_SINotifyCompleteMaintenance(const ZELComClientInfo* client, const CZELVariant* result) override {
    if (!client) return Parameter("in_pstClientInfo");
    if (!result) return Parameter("in_MaintenanceInfo");
    CZELVariant copy(*result);
    auto* data = static_cast<std::uint8_t*>(copy.GetData());
    const std::size_t size = data ? static_cast<std::size_t>(copy.GetDataSize()) * copy.GetDataCount() : 0;
    std::uint32_t inner_tag = 0;
    if (size >= 20) std::memcpy(&inner_tag, data + 16, sizeof inner_tag);
    if ((copy.GetTag() == ZELCOM_TAG_RESULT_FILE || inner_tag == ZELCOM_TAG_RESULT_FILE) && size > 24) {
      const std::size_t chars = std::min<std::size_t>(kZELComPathChars, (size - 24) / sizeof(char16_t));
      std::vector<char16_t> field(chars);
      std::memcpy(field.data(), data + 24, chars * sizeof(char16_t));
      std::u16string source = zel::U16Field(field.data(), chars);
      std::u16string unique = NewTransferName();
      int nResult = SendFile(client->nIP, source, unique);
      if (nResult != zel::ZELERROR_NO_ERROR) {
        ZEL_TRACE_MSG("CComServerIF::ZELCom_SINotifyCompleteMaintenance", "SendFileAsFile Failed (%d)", nResult);
        return nResult;
      }
      zel::U16Copy(field.data(), chars, unique);
      std::memcpy(data + 24, field.data(), chars * sizeof(char16_t));
    }
    const int block = copy.GetBlockSize();
    std::vector<std::uint8_t> rec(kZELComMaintenanceHeader + static_cast<std::size_t>(block) + 4, 0);
    const std::uint32_t address = client->nIP;
    const auto length = static_cast<std::uint32_t>(block);
    std::memcpy(rec.data(), &address, 4);
    std::memcpy(rec.data() + 4, &length, 4);
    if (block > 0) std::memcpy(rec.data() + kZELComMaintenanceHeader, copy.GetBlock(), static_cast<std::size_t>(block));
    return SendRecord(client, rec.data(), "in_MaintenanceInfo", ZELCOM_CMD_NOTIFY_MAINTENANCE,
                      ZELCOM_TAG_MAINTENANCE, rec.data(), rec.size());
  }

  int ZELCom_SINotifyDiscoveryServer(const ZELComClientInfo* client, const void* info) override {
    return SendRecord(client, info, "in_pstControlPCInfo", ZELCOM_CMD_NOTIFY_DISCOVERY_SERVER,
                      ZELCOM_TAG_CONTROL_PC_INFO, info, kZELComControlPcInfoSize);
  }

  int ZELCom_SISendRequest(const ZELComClientInfo* client, std::uint32_t version, std::int32_t command,
                           const CZELVariant* payload, CZELVariant*, const ZELComSocketOption*) override {
    if (!client) return Parameter("in_pstTargetInfo");
    if (!payload) return Parameter("in_Request");
    const auto* data = static_cast<const std::uint8_t*>(payload->GetData());
    const std::size_t size = data ? static_cast<std::size_t>(payload->GetDataSize()) * payload->GetDataCount() : 0;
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

  int ZELCom_SINotifyIsReachable(const ZELComClientInfo* client) override {
    if (!client || client->nIP == 0) return Parameter("in_pstClientInfo");
    ZELComAddressRecord rec{client->nIP, {0, 0}};
    return SendRecord(client, &rec, "in_pstClientInfo", ZELCOM_CMD_NOTIFY_IS_REACHABLE, ZELCOM_TAG_ADDRESS, &rec,
                      sizeof rec);
  }

  int ZELCom_SIGetReachableIP(std::uint32_t destination, std::uint32_t* source) override {
    if (destination == 0) return Parameter("in_nDstIP");
    if (!source) return Parameter("out_pnSrcIP");
    ZELComClientInfo client{destination, {0, 0}};
    ZELComAddressRecord rec{destination, {0, 0}};
    return SendRecord(&client, &rec, "in_nDstIP", ZELCOM_CMD_GET_REACHABLE_IP, ZELCOM_TAG_ADDRESS, &rec, sizeof rec);
  }

  int ZELCom_SITransferBufferToFile(const ZELComClientInfo* target, const void* data, std::uint32_t size,
                                    const char16_t* destination, const ZELComSocketOption*) override {
    if (!target) return Check("NULL != in_pstTargetInfo");
    if (target->nIP == 0) return Check("0 != in_pstTargetInfo->nIP");
    if (!data) return Check("NULL != in_pData");
    if (size == 0) return Check("0 != in_nSize");
    if (!destination) return Check("NULL != in_strDstFileName");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    SentRequest entry;
    entry.kind = SentRequest::kFile;
    entry.address = target->nIP;
    entry.payload.assign(bytes, bytes + size);
    entry.destination = destination;
    return Exchange(std::move(entry));
  }

  int ZELCom_SITransferFileToFile(const ZELComClientInfo* target, const char16_t* source,
                                  const char16_t* destination, const ZELComSocketOption*) override {
    if (!target) return Check("NULL != in_pstTargetInfo");
    if (target->nIP == 0) return Check("0 != in_pstTargetInfo->nIP");
    if (!source) return Check("NULL != in_strSrcFileName");
    if (!destination) return Check("NULL != in_strDstFileName");
    return SendFile(target->nIP, source, destination);
  }

 private:
  static int Parameter(const char* name) {
    ZEL_TRACE_MSG("CComServerIF", "ZELERROR_PARAMETER (%s)", name);
    return zel::ZELERROR_PARAMETER;
  }
  static int Check(const char* text) {
    ZEL_TRACE_CHECK(text, zel::ZELERROR_PARAMETER);
    return zel::ZELERROR_PARAMETER;
  }

  int SendRecord(const ZELComClientInfo* client, const void* checked, const char* name, std::int32_t command,
                 std::uint32_t tag, const void* record, std::size_t size) {
    if (!client) return Parameter("in_pstClientInfo");
    if (!checked) return Parameter(name);
    CZELVariant payload;
    int nResult = payload.Set(tag, static_cast<int>(size), 1, record);
    if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
    return ZELCom_SISendRequest(client, kZELComStructureVersion, command, &payload, nullptr, nullptr);
  }

  // A file goes as a whole: unreadable or empty files are refused first.
  static int SendFile(std::uint32_t address, const std::u16string& source, const std::u16string& destination) {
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

  static std::u16string NewTransferName() {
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

void Recorder::Reset() {
  std::lock_guard lk(State().lock);
  Shared& s = State();
  ++s.generation;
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
