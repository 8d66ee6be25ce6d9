#include "link/linkhost/com_server_if.h"

#include <cstring>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "link/common/zel_com_errors.h"
#include "platform/private_profile.h"

namespace {

// The server configuration file (ZELPssConfig).
constexpr std::uint32_t kServerConfigModule = 50;

bool AnySet(const ComServerHandlerTable& t, std::initializer_list<int> entries) {
  return CZELComIF::AnyHandlerSetIn(&t, sizeof t, entries);
}

}  // namespace

CComServerIF::CComServerIF() : CZELComIF(ZELSide_Controller, kZELComClientPort) {}

CComServerIF::~CComServerIF() {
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
  ReleaseTransports();
  files_.Stop();
  return zel::ZELERROR_NO_ERROR;
}

int CComServerIF::ZELCom_SISendRequest(const ZELComClientInfo* client, std::uint32_t version, std::int32_t command,
                                       const CZELVariant* payload, CZELVariant* reply,
                                       const ZELComSocketOption* options) {
  if (!client) return Parameter("in_pstTargetInfo");
  if (!payload) return Parameter("in_Request");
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
int CComServerIF::ToEveryTerminal(std::uint32_t address, const char* base, F&& send) {
  if (address != 0) return send(address);
  int result = ZELERROR_COM_NOT_REACHABLE;
  const std::vector<std::uint32_t> list = terminals_.List();
  for (std::size_t index = 0; index < list.size(); ++index) {
    if (list[index] == 0) continue;
    result = zel::ZELERROR_NO_ERROR;
    const int nResult = send(list[index]);
    if (nResult != zel::ZELERROR_NO_ERROR)
      ZEL_TRACE_MSG("CComServerIF::SendToTerminals", "%s Error Index(%d) Result(%d)", base, static_cast<int>(index),
                    nResult);
  }
  return result;
}

int CComServerIF::SendAndReceiveRequest(std::uint32_t address, int protocol, const char* request,
                                        const std::uint8_t* message, std::uint32_t size,
                                        std::vector<std::uint8_t>* reply, const ZELComSocketOption* options) {
  if (protocol != ZELCOM_PROTOCOL_TCP && protocol != ZELCOM_PROTOCOL_UDP && protocol != ZELCOM_PROTOCOL_LOCAL)
    return zel::ZELERROR_PARAMETER;
  if (address != 0)
    return SendAndReceiveRequestBase(address, protocol, kZELComClientPort, request, message, size, reply, options);
  return ToEveryTerminal(0, "SendAndReceiveRequest", [&](std::uint32_t to) {
    const int p = protocol == ZELCOM_PROTOCOL_UDP ? ZELCOM_PROTOCOL_UDP : ProtocolFor(to);
    return SendAndReceiveRequestBase(to, p, kZELComClientPort, request, message, size, nullptr, options);
  });
}

int CComServerIF::SendBufferAsFile(std::uint32_t address, int protocol, const std::uint8_t* data, std::uint32_t size,
                                   const char16_t* destination, const ZELComSocketOption* options) {
  if (protocol != ZELCOM_PROTOCOL_TCP && protocol != ZELCOM_PROTOCOL_LOCAL) return zel::ZELERROR_PARAMETER;
  return ToEveryTerminal(address, "SendBufferAsFileBase", [&](std::uint32_t to) {
    return SendBufferAsFileBase(to, protocol, data, size, destination, options);
  });
}

int CComServerIF::SendFileAsFile(std::uint32_t address, int protocol, const char16_t* source,
                                 const char16_t* destination, const ZELComSocketOption* options) {
  if (protocol != ZELCOM_PROTOCOL_TCP && protocol != ZELCOM_PROTOCOL_LOCAL) return zel::ZELERROR_PARAMETER;
  return ToEveryTerminal(address, "SendFileAsFileBase", [&](std::uint32_t to) {
    return SendFileAsFileBase(to, protocol, source, destination, options);
  });
}

int CComServerIF::SendMemMapAsFile(std::uint32_t address, int protocol, const char16_t* mapping,
                                   std::uint32_t offset, std::uint32_t size, const char16_t* destination,
                                   const ZELComSocketOption* options) {
  if (protocol != ZELCOM_PROTOCOL_TCP && protocol != ZELCOM_PROTOCOL_LOCAL) return zel::ZELERROR_PARAMETER;
  return ToEveryTerminal(address, "SendMemMapAsFileBase", [&](std::uint32_t to) {
    return SendMemMapAsFileBase(to, protocol, mapping, offset, size, destination, options);
  });
}

int CComServerIF::SendFileAsFileUseOffset(std::uint32_t address, int protocol, const char16_t* source,
                                          std::uint32_t offset, const char16_t* destination,
                                          const ZELComSocketOption* options) {
  if (protocol != ZELCOM_PROTOCOL_TCP && protocol != ZELCOM_PROTOCOL_LOCAL) return zel::ZELERROR_PARAMETER;
  return ToEveryTerminal(address, "SendFileAsFileUseOffsetBase", [&](std::uint32_t to) {
    return SendFileAsFileUseOffsetBase(to, protocol, source, offset, destination, options);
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
