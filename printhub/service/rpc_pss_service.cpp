#include "printhub/service/rpc_pss_service.h"

#include "common/errors.h"
#include "common/product.h"
#include "common/trace.h"
#include "platform/rpc_server_runtime.h"
#include "platform/text.h"
#include "link/common/zel_com_errors.h"
#include "printhub/notification/notify_status.h"
#include "printhub/service/pss_facade_factory.h"

using zel::ZELERROR_NO_ERROR;

namespace {

// A product ID names a work folder that is later deleted with everything in
// it: it must be valid and end within its field of 64 characters.
bool IsValidProductIdField(const char16_t* id) {
  if (!id) return false;
  std::size_t n = zel::U16Len(id, kPSProductIdChars);
  return n < kPSProductIdChars && zel::IsValidProductID(std::u16string_view(id, n));
}

}  // namespace

CRpcPssService* CRpcPssService::GetInstance() {
  static CRpcPssService instance;
  return &instance;
}

CRpcPssService::~CRpcPssService() {
  m_spMaintenance.reset();
  m_spProductPrint.reset();
}

int CRpcPssService::Initialize() {
  ZEL_TRACE_IN("CRpcPssService::Initialize");
  try {
    if (CRpcServer::Initialize() != 1) throw zel::ZelError{zel::ZELERROR_NO_OBJECT};
  } catch (const zel::ZelError& e) {
    ZEL_TRACE_MSG("CRpcPssService::Initialize", "Error=%d", e.code);
    return 0;
  } catch (...) {
    ZEL_TRACE_MSG("CRpcPssService::Initialize", "Error=%d", zel::ZELERROR_UNKNOWN);
    return 0;
  }
  return 1;
}

std::int32_t CRpcPssService::StartCoreSystem() {
  std::unique_lock lk(m_StartLock);
  if (m_bStarted) return ZELERROR_NO_ERROR;
  ZEL_TRACE_MSG("CRpcPssService::StartCoreSystem", "StartCoreSystem");
  int code = zel::ZelGuard([&]() -> int {
    if (!m_spProductPrint) CPssFacadeFactory::get().Create(CPssFacadeFactory::kProductPrint, m_spProductPrint);
    ZEL_CHECK(m_spProductPrint, zel::ZELERROR_MEMORY);
    if (!m_spMaintenance) CPssFacadeFactory::get().Create(CPssFacadeFactory::kMaintenance, m_spMaintenance);
    ZEL_CHECK(m_spMaintenance, zel::ZELERROR_MEMORY);
    int nErrCode = m_spProductPrint->PSC_Initialize();
    ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    nErrCode = m_spMaintenance->PSC_Initialize();
    ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    return ZELERROR_NO_ERROR;
  });
  if (code != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CRpcPssService::StartCoreSystem", "Error=%d", code);
    return code;
  }
  m_bStarted = true;
  lk.unlock();
  NotifyBootCompleted();
  return ZELERROR_NO_ERROR;
}

// The operator PCs learn of the start: products they handed over before it
// are gone with the emptied work folders. The other procedures go on
// meanwhile; this one's caller waits for the notice.
void CRpcPssService::NotifyBootCompleted() {
  static constexpr const char* kMethod = "CRpcPssService::NotifyBootCompleted";
  zel::ZelGuard([&]() -> int {
    PSControlPcRecord info{};
    int nErrCode = m_spMaintenance->PSC_GetControlPcInfo(&info);
    if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "No control PC information, Error=%d", nErrCode);
    nErrCode = CNotifyStatus::get().NotifyCompleteBootSystem(&info);
    if (nErrCode == ZELERROR_COM_NOT_REACHABLE) {
      ZEL_TRACE_MSG(kMethod, "Boot notice: no operator PC registered");
    } else if (nErrCode != ZELERROR_NO_ERROR) {
      ZEL_TRACE_MSG(kMethod, "Boot notice not delivered, Error=%d", nErrCode);
    } else {
      ZEL_TRACE_MSG(kMethod, "Boot notice sent");
    }
    return nErrCode;
  });
}

// The steps every procedure shares: entry line, the caller's identity, the
// core start, the facade's operation, and the failure lines.
template <class Op>
std::int32_t CRpcPssService::Serve(const char* method, bool trace_entry, Op&& op) {
  if (trace_entry) ZEL_TRACE_IN(method);
  zel::rpc::ImpersonateClient();
  int result = zel::ZelGuard([&]() -> int {
    int nErrCode = StartCoreSystem();
    if (nErrCode != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", nErrCode);
      return nErrCode;
    }
    nErrCode = op();
    if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", nErrCode);
    return nErrCode;
  });
  if (result != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(method, "Error=%d", result);
  zel::rpc::RevertToSelf();
  return result;
}

std::int32_t CRpcPssService::ZEL_PS_DiscoveryServer(const PSRequester* r) {
  return Serve("CRpcPssService::ZEL_PS_DiscoveryServer", true,
               [&] { return m_spMaintenance->PSC_DiscoveryServer(r); });
}

std::int32_t CRpcPssService::ZEL_PS_StartCheckup(std::int32_t p, const PSRequester* r) {
  return Serve("CRpcPssService::ZEL_PS_StartCheckup", true, [&] { return m_spMaintenance->PSC_StartCheckup(p, r); });
}

std::int32_t CRpcPssService::ZEL_PS_ExecuteCheckup(std::int32_t p, const PSRequester* r, std::int32_t item) {
  return Serve("CRpcPssService::ZEL_PS_ExecuteCheckup", true,
               [&] { return m_spMaintenance->PSC_ExecuteCheckup(p, r, item); });
}

std::int32_t CRpcPssService::ZEL_PS_TerminateCheckup(std::int32_t p, const PSRequester* r) {
  return Serve("CRpcPssService::ZEL_PS_TerminateCheckup", true,
               [&] { return m_spMaintenance->PSC_TerminateCheckup(p, r); });
}

std::int32_t CRpcPssService::ZEL_PS_GetPrinterStatus(std::int32_t p, const PSRequester* r, PSPrinterStatus* s,
                                                     PSStatusKind kind) {
  return Serve("CRpcPssService::ZEL_PS_GetPrinterStatus", false,
               [&] { return m_spMaintenance->PSC_GetPrinterStatus(p, r, s, kind); });
}

std::int32_t CRpcPssService::ZEL_PS_ReserveSendPrintData(std::int32_t p, const PSRequester* r) {
  return Serve("CRpcPssService::ZEL_PS_ReserveSendPrintData", true,
               [&] { return m_spProductPrint->PSC_ReserveSendPrintData(p, r); });
}

std::int32_t CRpcPssService::ZEL_PS_RequestProductPrint(std::int32_t p, const PSRequester* r, const char16_t* id) {
  return Serve("CRpcPssService::ZEL_PS_RequestProductPrint", true, [&] {
    if (!IsValidProductIdField(id)) return static_cast<std::int32_t>(zel::ZELERROR_PARAMETER);
    return m_spProductPrint->PSC_RequestProductPrint(p, r, id);
  });
}

std::int32_t CRpcPssService::ZEL_PS_CompleteSendPrintData(std::int32_t p, const PSRequester* r) {
  return Serve("CRpcPssService::ZEL_PS_CompleteSendPrintData", true,
               [&] { return m_spProductPrint->PSC_CompleteSendPrintData(p, r); });
}

std::int32_t CRpcPssService::ZEL_PS_CancelProductPrint(std::int32_t p, const PSRequester* r, PSCancelKind kind,
                                                       const char16_t* id, const char16_t* text) {
  return Serve("CRpcPssService::ZEL_PS_CancelProductPrint", true, [&] {
    if (!IsValidProductIdField(id)) return static_cast<std::int32_t>(zel::ZELERROR_PARAMETER);
    return m_spProductPrint->PSC_CancelProductPrint(p, r, kind, id, text);
  });
}

std::int32_t CRpcPssService::ZEL_PS_StartMaintenance(std::int32_t p, const PSRequester* r) {
  return Serve("CRpcPssService::ZEL_PS_StartMaintenance", true,
               [&] { return m_spMaintenance->PSC_StartMaintenance(p, r); });
}

std::int32_t CRpcPssService::ZEL_PS_ExecuteMaintenance(const PSRequester* r, const std::uint8_t* data,
                                                       std::uint32_t length) {
  return Serve("CRpcPssService::ZEL_PS_ExecuteMaintenance", true,
               [&] { return m_spMaintenance->PSC_ExecuteMaintenance(r, data, length); });
}

std::int32_t CRpcPssService::ZEL_PS_TerminateMaintenance(std::int32_t p, const PSRequester* r) {
  return Serve("CRpcPssService::ZEL_PS_TerminateMaintenance", true,
               [&] { return m_spMaintenance->PSC_TerminateMaintenance(p, r); });
}

std::int32_t CRpcPssService::ZEL_PS_SetTime(const std::int64_t* t) {
  return Serve("CRpcPssService::ZEL_PS_SetTime", true, [&] { return m_spMaintenance->PSC_SetTime(t); });
}

std::int32_t CRpcPssService::ZEL_PS_GetTime(std::int64_t* t) {
  return Serve("CRpcPssService::ZEL_PS_GetTime", true, [&] { return m_spMaintenance->PSC_GetTime(t); });
}

std::int32_t CRpcPssService::ZEL_PS_FeedSorter(std::int32_t p, const PSRequester* r, const PSSorterRecord* s) {
  return Serve("CRpcPssService::ZEL_PS_FeedSorter", true, [&] { return m_spProductPrint->PSC_FeedSorter(p, r, s); });
}

std::int32_t CRpcPssService::ZEL_PS_ReceiveReply(std::int32_t p, const PSRequester* r, const PSReplyRecord* reply) {
  return Serve("CRpcPssService::ZEL_PS_ReceiveReply", true,
               [&] { return m_spProductPrint->PSC_ReceiveReply(p, r, reply); });
}

std::int32_t CRpcPssService::ZEL_PS_GetControlPcInfo(PSControlPcRecord* info) {
  return Serve("CRpcPssService::ZEL_PS_GetControlPcInfo", true,
               [&] { return m_spMaintenance->PSC_GetControlPcInfo(info); });
}

std::int32_t CRpcPssService::ZEL_PS_RebootPrinter(std::int32_t p, const PSRequester* r) {
  return Serve("CRpcPssService::ZEL_PS_RebootPrinter", true,
               [&] { return m_spMaintenance->PSC_RebootPrinter(p, r); });
}

std::int32_t CRpcPssService::ZEL_PS_GetMagazineList(std::int32_t p, const PSRequester* r, PSMagazineList* list) {
  return Serve("CRpcPssService::ZEL_PS_GetMagazineList", true,
               [&] { return m_spMaintenance->PSC_GetMagazineList(p, r, list); });
}

std::int32_t CRpcPssService::ZEL_PS_GetFirmwareVersionInfo(std::int32_t p, const PSRequester* r,
                                                           PSFirmwareVersion* v) {
  return Serve("CRpcPssService::ZEL_PS_GetFirmwareVersionInfo", true,
               [&] { return m_spMaintenance->PSC_GetFirmwareVersionInfo(p, r, v); });
}

std::int32_t CRpcPssService::ZEL_PS_ExecuteUniversalOrder(std::uint32_t ip, std::int32_t version,
                                                          std::int32_t order_id, const std::uint8_t* data,
                                                          std::uint32_t length) {
  return Serve("CRpcPssService::ZEL_PS_ExecuteUniversalOrder", true,
               [&] { return m_spMaintenance->PSC_ExecuteUniversalOrder(ip, version, order_id, data, length); });
}

std::int32_t CRpcPssService::ZEL_PS_CommunicationErrorOccurred(const PSRequester* r) {
  return Serve("CRpcPssService::ZEL_PS_CommunicationErrorOccurred", true,
               [&] { return m_spMaintenance->PSC_CommunicationErrorOccurred(r); });
}
