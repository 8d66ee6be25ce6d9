#include "link/linkhost/com_server_if.h"

#include <cstring>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "link/common/zel_com_errors.h"
#include "platform/private_profile.h"

namespace {

// The longest send to an operator PC: connect, write and answer limits.
constexpr std::chrono::milliseconds kLaneStopWait{30000};
// Sends waiting on one operator PC's lane; more to a PC that is this far
// behind are dropped.
constexpr std::size_t kLaneDepth = 32;
// Datagrams of one sender waiting for their dispatch, and senders served at
// once; datagrams beyond them are dropped (a discovery is sent again).
constexpr std::size_t kDatagramLaneDepth = 2;
constexpr std::size_t kDatagramLanes = 16;

// The server configuration file (ZELPssConfig).
constexpr std::uint32_t kServerConfigModule = 50;

bool AnySet(const ComServerHandlerTable& t, std::initializer_list<int> entries) {
  return CZELComIF::AnyHandlerSetIn(&t, sizeof t, entries);
}

}  // namespace

CComServerIF::CComServerIF()
    : CZELComIF(ZELSide_Controller, kZELComClientPort),
      lanes_(kLaneDepth),
      datagram_lanes_(kDatagramLaneDepth, kDatagramLanes) {}

CComServerIF::~CComServerIF() {
  datagram_lanes_.Stop(kLaneStopWait);
  lanes_.Drain(kLaneStopWait);
  lanes_.Stop(kLaneStopWait);
  UnloadAll();
  files_.Stop();
}

int CComServerIF::ZELCom_SIInitialize(const ComServerHandlerTable* handlers, const char16_t* receive_folder) {
  ZEL_TRACE_IN("CComServerIF::ZELCom_SIInitialize");
  return FinishInitialize("CComServerIF::ZELCom_SIInitialize", Initialize(handlers, receive_folder));
}

int CComServerIF::Initialize(const ComServerHandlerTable* handlers, const char16_t* receive_folder) {
  std::vector<LoadedTransport> order;
  int nRet = LoadSide(handlers != nullptr, receive_folder,
                      {ZELModuleID_PssComRpc, ZELModuleID_PssComUDP, ZELModuleID_PssComTCP}, &order);
  if (nRet != zel::ZELERROR_NO_ERROR) return nRet;
  if (handlers) {
    handlers_ = *handlers;
    char16_t config[kZELPathChars] = {};
    const bool found = ZELUtilGetModulePath(ZELSide_Controller, kServerConfigModule, 1, config) == zel::ZELERROR_NO_ERROR;
    served_.Load(found ? zel::PathFromU16(config) : std::filesystem::path());
    files_.Start();
  }
  for (const auto& [protocol, t] : order) {
    if (protocol == ZELCOM_PROTOCOL_TCP || protocol == ZELCOM_PROTOCOL_LOCAL) {
      nRet = t->ZELComIFInitialize(protocol == ZELCOM_PROTOCOL_LOCAL && handlers ? 1 : 0);
      if (nRet != zel::ZELERROR_NO_ERROR) return nRet;
      if (!handlers) continue;
      const ZELComSocketOption options = ZELComDefaultSocketOption(ZELCOM_PROTOCOL_TCP);
      if (AnySet(handlers_, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19})) {
        if ((nRet = RegisterSink(t, protocol)) != zel::ZELERROR_NO_ERROR) return nRet;
        if ((nRet = Listen(t, protocol, kZELComServerPort, options)) != zel::ZELERROR_NO_ERROR) return nRet;
      }
      if (AnySet(handlers_, {6, 8, 17, 19})) {
        nRet = t->ZELComIFSetReceiveFolder(ReceiveFolder().c_str());
        if (nRet != zel::ZELERROR_NO_ERROR) return nRet;
        if ((nRet = Listen(t, protocol, kZELComServerPort, options)) != zel::ZELERROR_NO_ERROR) return nRet;
      }
    } else if (protocol == ZELCOM_PROTOCOL_UDP) {
      nRet = t->ZELComIFInitialize(0);
      if (nRet != zel::ZELERROR_NO_ERROR) return nRet;
      if (!handlers || !AnySet(handlers_, {18, 19})) continue;
      if ((nRet = RegisterSink(t, protocol)) != zel::ZELERROR_NO_ERROR) return nRet;
      nRet = Listen(t, protocol, kZELComServerPort, DiscoveryListenOptions());
      if (nRet != zel::ZELERROR_NO_ERROR) return nRet;
    } else {
      return ZELERROR_COM_PROTOCOL;
    }
  }
  return zel::ZELERROR_NO_ERROR;
}

int CComServerIF::ZELCom_SIRelease() {
  ZEL_TRACE_IN("CComServerIF::ZELCom_SIRelease");
  // Datagrams not yet dispatched are dropped. Notices already taken go out
  // first, each within the transports' limits, all within the wait; what is
  // left then is dropped.
  datagram_lanes_.Stop(kLaneStopWait);
  lanes_.Drain(kLaneStopWait);
  lanes_.Stop(kLaneStopWait);
  ReleaseTransports();
  files_.Stop();
  return zel::ZELERROR_NO_ERROR;
}

int CComServerIF::ZELCom_SISendRequest(const ZELComClientInfo* client, std::uint32_t version, std::int32_t command,
                                       const CZELVariant* payload, CZELVariant* reply,
                                       const ZELComSocketOption* options) {
  if (!client) return Parameter("in_pstTargetInfo");
  if (!payload) return Parameter("in_Request");
  // The event and printing notices of one operator PC follow its
  // registration: a PC that unregistered hears no more of them.
  const bool printer_notice = command == ZELCOM_CMD_NOTIFY_EVENT_OCCURRED || command == ZELCOM_CMD_NOTIFY_CTRL_PRINT ||
                              command == ZELCOM_CMD_NOTIFY_PRINTING;
  if (printer_notice && client->nIP != 0 && !terminals_.IsRegistered(client->nIP)) {
    ZEL_TRACE_MSG("CComServerIF::ZELCom_SISendRequest", "Not registered (%08x): command %d not sent", client->nIP,
                  command);
    return ZELERROR_COM_NOT_REGISTERED;
  }
  CZELVariant copy(*payload);
  std::vector<std::uint8_t> message;
  int protocol = 0;
  std::string text;
  int nResult = BuildRequest(command, client->nIP, version, copy, &message, &protocol, &text);
  if (nResult != zel::ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResult", nResult);
    return nResult;
  }
  std::vector<std::uint8_t> answer;
  nResult = SendAndReceiveRequest(client->nIP, protocol, text.c_str(), message.data(),
                                  static_cast<std::uint32_t>(message.size()), reply ? &answer : nullptr, options);
  if (reply && answer.size() > 11) reply->SetFromBlock(static_cast<int>(answer.size()), answer.data());
  return nResult;
}

template <typename F>
int CComServerIF::ToEveryTerminal(std::uint32_t address, const char* base, F&& make) {
  // Each operator PC's sends go out in order on a lane of its own: one
  // slow or gone holds up only its own.
  if (address != 0) return lanes_.Run(address, make(address)).value_or(zel::ZELERROR_STATE);
  int result = ZELERROR_COM_NOT_REACHABLE;
  const std::vector<std::uint32_t> list = terminals_.List();
  const std::string what = base;
  for (std::size_t index = 0; index < list.size(); ++index) {
    if (list[index] == 0) continue;
    result = zel::ZELERROR_NO_ERROR;
    // A notice to every terminal waits for none of them.
    auto send = make(list[index]);
    const bool queued = lanes_.Post(list[index], [send = std::move(send), what, index] {
      const int nResult = send();
      if (nResult != zel::ZELERROR_NO_ERROR)
        ZEL_TRACE_MSG("CComServerIF::SendToTerminals", "%s Error Index(%d) Result(%d)", what.c_str(),
                      static_cast<int>(index), nResult);
      return nResult;
    });
    if (!queued)
      ZEL_TRACE_MSG("CComServerIF::SendToTerminals", "%s Index(%d) dropped: its earlier sends are still waiting",
                    what.c_str(), static_cast<int>(index));
  }
  return result;
}

namespace {

// Copies of a send's arguments, for a send that outlives its call.
struct OptionsCopy {
  explicit OptionsCopy(const ZELComSocketOption* options) : present(options != nullptr) {
    if (options) value = *options;
  }
  const ZELComSocketOption* get() const { return present ? &value : nullptr; }
  bool present;
  ZELComSocketOption value{};
};

std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

int CComServerIF::SendAndReceiveRequest(std::uint32_t address, int protocol, const char* request,
                                        const std::uint8_t* message, std::uint32_t size,
                                        std::vector<std::uint8_t>* reply, const ZELComSocketOption* options) {
  if (protocol != ZELCOM_PROTOCOL_TCP && protocol != ZELCOM_PROTOCOL_UDP && protocol != ZELCOM_PROTOCOL_LOCAL)
    return zel::ZELERROR_PARAMETER;
  if (address != 0) {
    return ToEveryTerminal(address, "SendAndReceiveRequest", [&](std::uint32_t to) {
      return [&, to] {
        return SendAndReceiveRequestBase(to, protocol, kZELComClientPort, request, message, size, reply, options);
      };
    });
  }
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(message, message + (message ? size : 0));
  auto text = std::make_shared<const std::string>(request ? request : "");
  const OptionsCopy copied(options);
  return ToEveryTerminal(0, "SendAndReceiveRequest", [&](std::uint32_t to) {
    const int p = protocol == ZELCOM_PROTOCOL_UDP ? ZELCOM_PROTOCOL_UDP : ProtocolFor(to);
    return [this, to, p, bytes, text, copied] {
      return SendAndReceiveRequestBase(to, p, kZELComClientPort, text->c_str(), bytes->data(),
                                       static_cast<std::uint32_t>(bytes->size()), nullptr, copied.get());
    };
  });
}

int CComServerIF::SendBufferAsFile(std::uint32_t address, int protocol, const std::uint8_t* data, std::uint32_t size,
                                   const char16_t* destination, const ZELComSocketOption* options) {
  if (protocol != ZELCOM_PROTOCOL_TCP && protocol != ZELCOM_PROTOCOL_LOCAL) return zel::ZELERROR_PARAMETER;
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + (data ? size : 0));
  const std::u16string name = Text(destination);
  const bool named = destination != nullptr;
  const OptionsCopy copied(options);
  return ToEveryTerminal(address, "SendBufferAsFileBase", [&](std::uint32_t to) {
    return [this, to, protocol, bytes, name, named, copied, data] {
      return SendBufferAsFileBase(to, protocol, data ? bytes->data() : nullptr,
                                  static_cast<std::uint32_t>(bytes->size()), named ? name.c_str() : nullptr,
                                  copied.get());
    };
  });
}

int CComServerIF::SendFileAsFile(std::uint32_t address, int protocol, const char16_t* source,
                                 const char16_t* destination, const ZELComSocketOption* options) {
  if (protocol != ZELCOM_PROTOCOL_TCP && protocol != ZELCOM_PROTOCOL_LOCAL) return zel::ZELERROR_PARAMETER;
  const std::u16string from = Text(source), name = Text(destination);
  const bool has_source = source != nullptr, named = destination != nullptr;
  const OptionsCopy copied(options);
  return ToEveryTerminal(address, "SendFileAsFileBase", [&](std::uint32_t to) {
    return [this, to, protocol, from, name, has_source, named, copied] {
      return SendFileAsFileBase(to, protocol, has_source ? from.c_str() : nullptr, named ? name.c_str() : nullptr,
                                copied.get());
    };
  });
}

int CComServerIF::SendMemMapAsFile(std::uint32_t address, int protocol, const char16_t* mapping,
                                   std::uint32_t offset, std::uint32_t size, const char16_t* destination,
                                   const ZELComSocketOption* options) {
  if (protocol != ZELCOM_PROTOCOL_TCP && protocol != ZELCOM_PROTOCOL_LOCAL) return zel::ZELERROR_PARAMETER;
  const std::u16string map = Text(mapping), name = Text(destination);
  const bool has_map = mapping != nullptr, named = destination != nullptr;
  const OptionsCopy copied(options);
  return ToEveryTerminal(address, "SendMemMapAsFileBase", [&](std::uint32_t to) {
    return [this, to, protocol, map, offset, size, name, has_map, named, copied] {
      return SendMemMapAsFileBase(to, protocol, has_map ? map.c_str() : nullptr, offset, size,
                                  named ? name.c_str() : nullptr, copied.get());
    };
  });
}

int CComServerIF::SendFileAsFileUseOffset(std::uint32_t address, int protocol, const char16_t* source,
                                          std::uint32_t offset, const char16_t* destination,
                                          const ZELComSocketOption* options) {
  if (protocol != ZELCOM_PROTOCOL_TCP && protocol != ZELCOM_PROTOCOL_LOCAL) return zel::ZELERROR_PARAMETER;
  const std::u16string from = Text(source), name = Text(destination);
  const bool has_source = source != nullptr, named = destination != nullptr;
  const OptionsCopy copied(options);
  return ToEveryTerminal(address, "SendFileAsFileUseOffsetBase", [&](std::uint32_t to) {
    return [this, to, protocol, from, offset, name, has_source, named, copied] {
      return SendFileAsFileUseOffsetBase(to, protocol, has_source ? from.c_str() : nullptr, offset,
                                         named ? name.c_str() : nullptr, copied.get());
    };
  });
}

int CComServerIF::SendFileTo(std::uint32_t address, const char16_t* source, const char16_t* destination,
                             const ZELComSocketOption* options) {
  return SendFileAsFile(address, ProtocolFor(address), source, destination, options);
}

int CComServerIF::SendBufferTo(std::uint32_t address, const std::uint8_t* data, std::uint32_t size,
                               const char16_t* destination, const ZELComSocketOption* options) {
  return SendBufferAsFile(address, ProtocolFor(address), data, size, destination, options);
}

int CComServerIF::ZELComNotifyCommunicationError(const std::uint32_t* peer_address) {
  if (!handlers_.CommunicationError || !peer_address) return zel::ZELERROR_NO_ERROR;
  std::uint32_t peer = *peer_address;
  const int nResult = handlers_.CommunicationError(&peer, handlers_.pContext);
  if (nResult != zel::ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("nResult == ZELERROR_NO_ERROR", nResult);
  return nResult;
}
