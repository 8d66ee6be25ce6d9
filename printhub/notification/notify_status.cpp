#include "printhub/notification/notify_status.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/trace.h"
#include "common/variant.h"
#include "link/linkhost/zel_com_server.h"
#include "platform/text.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::uint32_t kUniversalStructureVersion = 0x40000;
constexpr std::int32_t kCheckupMaintenanceID = 1;
constexpr std::uint32_t kKindCancelCompleted = 0;
constexpr std::uint32_t kKindStartPrinting = 0;
constexpr std::uint32_t kKindPrintingProgress = 1;
// The lane of the framework's start, apart from every destination's.
constexpr std::uint32_t kInitializeLane = 0xFFFFFFFFu;

ZELComClientInfo Target(std::uint32_t client_ip) { return ZELComClientInfo{client_ip, {0, 0}}; }

}  // namespace

std::atomic<bool> CNotifyStatus::s_bInitialized{false};

CNotifyStatus& CNotifyStatus::get() {
  static CNotifyStatus notifier;
  return notifier;
}

CNotifyStatus::~CNotifyStatus() {
  if (!m_Lanes.Stop(GetExchangeTimeLimit())) {
    // An exchange that never ends keeps the server object; the process is ending.
    return;
  }
  if (m_pComServer) {
    m_pComServer->ZELCom_SIRelease();
    ZEL_COM_SIDeleteInstance(m_pComServer);
    m_pComServer = nullptr;
  }
}

bool CNotifyStatus::Undelivered(std::uint32_t client_ip, int result) {
  if (result == ZELERROR_NO_ERROR) return false;
  // An operator PC that unregistered has left: not a network error.
  if (result == ZELERROR_COM_NOT_REGISTERED) return false;
  return !(client_ip == 0 && result == ZELERROR_COM_NOT_REACHABLE);
}

void CNotifyStatus::SetExchangeTimeLimit(std::chrono::milliseconds limit) {
  m_nLimitMs = limit.count() > 0 ? limit.count() : 1;
}

std::chrono::milliseconds CNotifyStatus::GetExchangeTimeLimit() { return std::chrono::milliseconds(m_nLimitMs.load()); }

int CNotifyStatus::Initialize() {
  static constexpr const char* kMethod = "CNotifyStatus::Initialize";
  ZEL_TRACE_IN(kMethod);
  return zel::ZelGuard([&]() -> int {
    std::lock_guard lk(m_Lock);
    if (s_bInitialized) return static_cast<int>(ZELERROR_NO_ERROR);
    if (!m_pComServer) m_pComServer = ZEL_COM_SICreateInstance();
    ZEL_CHECK(m_pComServer != NULL, zel::ZELERROR_NO_OBJECT);
    auto returned = std::make_shared<std::atomic<bool>>(false);
    int nResult = Exchange(kMethod, kInitializeLane, [returned](IZELComServer* server) {
      const int rc = server->ZELCom_SIInitialize(nullptr, nullptr);
      *returned = true;
      return rc;
    });
    if (nResult != ZELERROR_NO_ERROR) {
      // The next attempt starts from a new object, unless the call is still running.
      if (*returned) {
        ZEL_COM_SIDeleteInstance(m_pComServer);
        m_pComServer = nullptr;
      }
      ZEL_TRACE_MSG(kMethod, "Error=%d", nResult);
      return nResult;
    }
    s_bInitialized = true;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CNotifyStatus::Exchange(const char* method, std::uint32_t client_ip,
                            const std::function<int(IZELComServer*)>& call) {
  return zel::ZelGuard([&]() -> int {
    IZELComServer* server = nullptr;
    {
      std::lock_guard lk(m_Lock);
      server = m_pComServer;
    }
    if (!server) {
      ZEL_TRACE_CHECK("m_pComServer != NULL", zel::ZELERROR_STATE);
      return static_cast<int>(zel::ZELERROR_STATE);
    }
    const auto deadline = std::chrono::steady_clock::now() + GetExchangeTimeLimit();
    const std::optional<int> result = m_Lanes.Run(client_ip, [server, call] { return call(server); }, deadline);
    if (!result) {
      ZEL_TRACE_MSG(method, "Exchange timed out, Error=%d", ZELERROR_COM_TIMEOUT);
      return static_cast<int>(ZELERROR_COM_TIMEOUT);
    }
    if (*result != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(method, "Error=%d", *result);
    return *result;
  });
}

int CNotifyStatus::NotifyCompleteBootSystem(const PSControlPcRecord* info) {
  static constexpr const char* kMethod = "CNotifyStatus::NotifyCompleteBootSystem";
  ZEL_TRACE_IN(kMethod);
  std::optional<PSControlPcRecord> copy;
  if (info) copy = *info;
  // A notice that did not go out is the caller's to report: an operator PC
  // that never hears of the start waits for products the start emptied.
  return Exchange(kMethod, 0, [copy](IZELComServer* server) {
    ZELComClientInfo target = Target(0);
    return server->ZELCom_SINotifyCompleteBootSystem(&target, copy ? &*copy : nullptr);
  });
}

int CNotifyStatus::NotifyCompleteCancel(std::uint32_t client_ip, std::int32_t printer_id,
                                        const std::u16string& product_id, const std::u16string& message) {
  static constexpr const char* kMethod = "CNotifyStatus::NotifyCompleteCancel";
  ZEL_TRACE_MSG(kMethod, "nClientIP=%u, nPrinterID=%d, strProductID=%s", client_ip, printer_id,
                zel::ToUtf8(product_id).c_str());
  const std::uint32_t present = (!message.empty() && message[0] != u'\0') ? 1 : 0;
  return Exchange(kMethod, client_ip, [=](IZELComServer* server) {
    ZELComClientInfo target = Target(client_ip);
    return server->ZELCom_SINotifyCtrlPrint(&target, kKindCancelCompleted, static_cast<std::uint32_t>(printer_id),
                                            product_id.c_str(), present, message.c_str());
  });
}

int CNotifyStatus::NotifyCompleteMaintenance(std::uint32_t client_ip, std::int32_t printer_id,
                                             std::int32_t maintenance_id, const CZELVariant* result_data,
                                             std::int32_t result) {
  static constexpr const char* kMethod = "CNotifyStatus::NotifyCompleteMaintenance";
  ZEL_TRACE_MSG(kMethod, "mainteID %d result %d ", maintenance_id, result);
  return zel::ZelGuard([&]() -> int {
    CZELVariant info;
    const CZELVariant* data = (result == ZELERROR_NO_ERROR) ? result_data : nullptr;
    ZEL_CHECK_OK(CZELMaintenanceParser().BuildRequestInfo(printer_id, maintenance_id, result, data, &info));
    return Exchange(kMethod, client_ip, [client_ip, info](IZELComServer* server) {
      ZELComClientInfo target = Target(client_ip);
      return server->ZELCom_SINotifyCompleteMaintenance(&target, &info);
    });
  });
}

int CNotifyStatus::NotifyCompleteStartCheckup(std::uint32_t client_ip, std::int32_t printer_id,
                                              const CZELVariant* result_data, std::int32_t result) {
  ZEL_TRACE_IN("CNotifyStatus::NotifyCompleteStartCheckup");
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(0 != client_ip, zel::ZELERROR_PARAMETER);
    return NotifyCompleteMaintenance(client_ip, printer_id, kCheckupMaintenanceID, result_data, result);
  });
}

int CNotifyStatus::NotifyEventOccurred(std::uint32_t client_ip, std::int32_t printer_id,
                                       const PSEventRecord* events) {
  static constexpr const char* kMethod = "CNotifyStatus::NotifyEventOccurred";
  ZEL_TRACE_MSG(kMethod, "eventID %d", events ? events[0].nEventID : 0);
  static_assert(sizeof(PSEventRecord) * kPSMaxEvents == kZELComEventInfoSize);
  std::optional<std::array<PSEventRecord, kPSMaxEvents>> copy;
  if (events) {
    copy.emplace();
    std::copy(events, events + kPSMaxEvents, copy->begin());
  }
  return Exchange(kMethod, client_ip, [=](IZELComServer* server) {
    ZELComClientInfo target = Target(client_ip);
    return server->ZELCom_SINotifyEventOccurred(&target, static_cast<std::uint32_t>(printer_id),
                                                copy ? copy->data() : nullptr);
  });
}

int CNotifyStatus::NotifyPrintingProgress(std::uint32_t client_ip, std::int32_t printer_id,
                                          const std::u16string& product_id, const PSPrintProgress* progress) {
  static constexpr const char* kMethod = "CNotifyStatus::NotifyPrintingProgress";
  ZEL_TRACE_IN(kMethod);
  static_assert(sizeof(PSPrintProgress) == kZELComProgressInfoSize);
  std::optional<PSPrintProgress> copy;
  if (progress) copy = *progress;
  return Exchange(kMethod, client_ip, [=](IZELComServer* server) {
    ZELComClientInfo target = Target(client_ip);
    return server->ZELCom_SINotifyPrintingProgress(&target, kKindPrintingProgress,
                                                   static_cast<std::uint32_t>(printer_id), product_id.c_str(),
                                                   copy ? &*copy : nullptr);
  });
}

int CNotifyStatus::NotifyStartPrintingProcess(std::uint32_t client_ip, const std::int32_t* printer_id,
                                              const std::u16string& product_id, const PSPrintProgress* progress) {
  static constexpr const char* kMethod = "CNotifyStatus::NotifyStartPrintingProcess";
  ZEL_TRACE_IN(kMethod);
  if (!printer_id) return zel::ZELERROR_PARAMETER;
  std::array<char16_t, kPSProductIdChars> id{};
  zel::U16Copy(id.data(), id.size(), product_id);
  const std::int32_t printer = *printer_id;
  std::optional<PSPrintProgress> copy;
  if (progress) copy = *progress;
  return Exchange(kMethod, client_ip, [=](IZELComServer* server) {
    ZELComClientInfo target = Target(client_ip);
    return server->ZELCom_SINotifyPrintingProgress(&target, kKindStartPrinting, static_cast<std::uint32_t>(printer),
                                                   id.data(), copy ? &*copy : nullptr);
  });
}

int CNotifyStatus::NotifyControlPcInfo(const PSRequester* requester, const PSControlPcRecord* info) {
  static constexpr const char* kMethod = "CNotifyStatus::NotifyControlPcInfo";
  ZEL_TRACE_IN(kMethod);
  if (!requester) return zel::ZELERROR_PARAMETER;
  const std::uint32_t client_ip = requester->nClientIP;
  std::optional<PSControlPcRecord> copy;
  if (info) copy = *info;
  return Exchange(kMethod, client_ip, [=](IZELComServer* server) {
    ZELComClientInfo target = Target(client_ip);
    return server->ZELCom_SINotifyDiscoveryServer(&target, copy ? &*copy : nullptr);
  });
}

int CNotifyStatus::IsReachable(std::uint32_t client_ip) {
  static constexpr const char* kMethod = "CNotifyStatus::IsReachable";
  ZEL_TRACE_MSG(kMethod, "ClientIP=%x ", client_ip);
  if (client_ip == 0) return zel::ZELERROR_PARAMETER;
  return Exchange(kMethod, client_ip, [=](IZELComServer* server) {
    ZELComClientInfo target = Target(client_ip);
    return server->ZELCom_SINotifyIsReachable(&target);
  });
}

int CNotifyStatus::NotifyUniversalRequest(std::uint32_t client_ip, std::int32_t command, const CZELVariant* request) {
  static constexpr const char* kMethod = "CNotifyStatus::NotifyUniversalRequest";
  ZEL_TRACE_IN(kMethod);
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(0 != client_ip, zel::ZELERROR_PARAMETER);
    std::optional<CZELVariant> copy;
    if (request) copy = *request;
    Exchange(kMethod, client_ip, [=](IZELComServer* server) {
      ZELComClientInfo target = Target(client_ip);
      return server->ZELCom_SISendRequest(&target, kUniversalStructureVersion, command, copy ? &*copy : nullptr,
                                          nullptr, nullptr);
    });
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CNotifyStatus::NotifyUniversalRequestTrasferFile(std::uint32_t client_ip, const std::u16string& source,
                                                     const std::u16string& destination) {
  static constexpr const char* kMethod = "CNotifyStatus::NotifyUniversalRequestTrasferFile";
  ZEL_TRACE_IN(kMethod);
  if (client_ip == 0) {
    ZEL_TRACE_CHECK("0 != in_nClientIP", zel::ZELERROR_PARAMETER);
    return zel::ZELERROR_PARAMETER;
  }
  return Exchange(kMethod, client_ip, [=](IZELComServer* server) {
    ZELComClientInfo target = Target(client_ip);
    return server->ZELCom_SITransferFileToFile(&target, source.c_str(), destination.c_str(), nullptr);
  });
}
