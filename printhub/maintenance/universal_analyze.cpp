#include "printhub/maintenance/universal_analyze.h"

#include <chrono>
#include <filesystem>
#include <new>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "printhub/maintenance/universal_orders.h"
#include "printhub/notification/notify_status.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr auto kCleanUpInterval = std::chrono::milliseconds(1000);

}  // namespace

CUniversalObj::CUniversalObj(IPrinterUnitFacade* unit) : m_pPrinterUnit(unit) {}

CUniversalObj::~CUniversalObj() { WaitNotice(); }

void CUniversalObj::WaitNotice() {
  std::thread notice;
  {
    std::lock_guard lk(m_ThreadLock);
    notice.swap(m_NoticeThread);
  }
  if (notice.joinable() && notice.get_id() != std::this_thread::get_id()) notice.join();
  else if (notice.joinable()) notice.detach();
}

int CUniversalObj::StoreRequest(std::uint32_t request_id, std::uint32_t client_ip, const CZELVariant* request) {
  ZEL_CHECK((m_pRequestData == NULL) && (m_pReplyData == NULL), zel::ZELERROR_STATE);
  m_nRequestID = request_id;
  m_nClientIP = client_ip;
  m_pRequestData.reset(new (std::nothrow) CZELVariant());
  ZEL_CHECK(NULL != m_pRequestData, zel::ZELERROR_MEMORY);
  if (request) *m_pRequestData = *request;
  return static_cast<int>(ZELERROR_NO_ERROR);
}

int CUniversalObj::Execute() { return ZELERROR_NO_ERROR; }

int CUniversalObj::DoUniversalOrder(std::uint32_t request_id, std::uint32_t client_ip, const CZELVariant* request) {
  ZEL_TRACE_MSG("CUniversalObj::DoUniversalOrder", "in_nRequestID[%x] in_unClientIP[%x]", request_id, client_ip);
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK_OK(StoreRequest(request_id, client_ip, request));
    return Execute();
  });
}

int CUniversalObj::AsyncNotifyCompleteUniversal(int) {
  try {
    std::lock_guard lk(m_ThreadLock);
    if (m_NoticeThread.joinable()) return zel::ZELERROR_STATE;  // one notice per order
    m_NoticeThread = std::thread([this] {
      // Runs once the handle is stored: nothing can free the order before.
      { std::lock_guard started(m_ThreadLock); }
      DoNotifyComplete();
    });
  } catch (...) {
    ZEL_TRACE_MSG("CUniversalObj::AsyncNotifyCompleteUniversal", "Error new boost::thread()");
    SetComplete(true);
  }
  return ZELERROR_NO_ERROR;
}

void CUniversalObj::DoNotifyComplete() {
  static constexpr const char* kMethod = "CUniversalObj::DoNotifyComplete";
  if (m_nRequestID & kUniversalRequestByUdp) {
    SetComplete(true);
    ZEL_TRACE_MSG(kMethod, "Complete Universal(UDP). ID[%x] ClientIP[%x]", m_nRequestID, m_nClientIP);
    return;
  }
  zel::ZelGuard([&]() -> int {
    std::error_code ec;
    if (!m_strTransferSource.empty() && !m_strTransferName.empty() &&
        std::filesystem::exists(zel::PathFromU16(m_strTransferSource), ec)) {
      const int nErrCode =
          CNotifyStatus::get().NotifyUniversalRequestTrasferFile(m_nClientIP, m_strTransferSource, m_strTransferName);
      ZEL_TRACE_MSG(kMethod, "Transfer File. Src[%s] Dst[%s]", zel::ToUtf8(m_strTransferSource).c_str(),
                    zel::ToUtf8(m_strTransferName).c_str());
      AfterTransfer();
      ZEL_CHECK_OK(nErrCode);  // no notice without the file
    }
    CZELVariant empty;
    const int nErrCode =
        CNotifyStatus::get().NotifyUniversalRequest(m_nClientIP, static_cast<std::int32_t>(m_nRequestID),
                                                    m_pReplyData ? m_pReplyData.get() : &empty);
    if (nErrCode == ZELERROR_NO_ERROR)
      ZEL_TRACE_MSG(kMethod, "Notify Complete Universal. ID[%x] ClientIP[%x]", m_nRequestID, m_nClientIP);
    return nErrCode;
  });
  SetComplete(true);
}

void CUniversalObj::SetComplete(bool complete) {
  std::lock_guard lk(m_Lock);
  m_bComplete = complete;
}

bool CUniversalObj::IsComplete() {
  std::lock_guard lk(m_Lock);
  return m_bComplete;
}

// The queue and its clean-up thread.

CUniversalAnalyze::~CUniversalAnalyze() { StopAll(); }

void CUniversalAnalyze::StopAll() {
  StopMonitoring();
  {
    std::lock_guard lk(m_ThreadLock);
    if (m_pMonitorThread && m_pMonitorThread->joinable()) m_pMonitorThread->join();
    m_pMonitorThread.reset();
  }
  std::deque<std::unique_ptr<CUniversalObj>> objects;
  {
    std::lock_guard lk(m_Lock);
    objects.swap(m_queUniversal);
  }
  for (auto& object : objects) object->WaitNotice();
  objects.clear();
}

CUniversalObj* CUniversalAnalyze::CreateUniversalObject(IPrinterUnitFacade* unit, std::uint32_t request_id) {
  ZEL_TRACE_MSG("CUniversalAnalyze::CreateUniversalObject", "in_nRequestID[%x]", request_id);
  std::unique_ptr<CUniversalObj> object;
  switch (request_id) {
    case ZELUniversalRequestID_GetPrinterDataFile:
      object.reset(new (std::nothrow) CUVRGetPrinterDataFile(unit));
      break;
    case ZELUniversalRequestID_GetDebugLogFile:
      object.reset(new (std::nothrow) CUVRGetDebugLog(unit));
      break;
    case ZELUniversalRequestID_GetPrinterStaticInfo:
      object.reset(new (std::nothrow) CUVRGetPrinterStaticInfo(unit));
      break;
    default:
      object.reset(new (std::nothrow) CUniversalObj(unit));
      break;
  }
  if (!object) {
    ZEL_TRACE_CHECK("NULL != pUniversalObj", zel::ZELERROR_MEMORY);
    return nullptr;
  }
  CUniversalObj* pUniversalObj = object.get();
  {
    std::lock_guard lk(m_Lock);
    m_queUniversal.push_back(std::move(object));
  }
  if (StartMonitoring() != ZELERROR_NO_ERROR) {
    // Out of the queue before it goes: nothing else holds it yet.
    std::unique_ptr<CUniversalObj> failed;
    std::lock_guard lk(m_Lock);
    for (auto it = m_queUniversal.begin(); it != m_queUniversal.end(); ++it) {
      if (it->get() != pUniversalObj) continue;
      failed = std::move(*it);
      m_queUniversal.erase(it);
      break;
    }
    return nullptr;
  }
  return pUniversalObj;
}

void CUniversalAnalyze::DeleteObject() {
  std::lock_guard lk(m_Lock);
  while (!m_queUniversal.empty() && m_queUniversal.front()->IsComplete()) {
    m_queUniversal.front()->WaitNotice();
    m_queUniversal.pop_front();
    ZEL_TRACE_MSG("CUniversalAnalyze::DeleteObject", "m_queUniversal remain[%d]",
                  static_cast<int>(m_queUniversal.size()));
  }
}

int CUniversalAnalyze::StartMonitoring() { return CreateMonitorThread(); }

int CUniversalAnalyze::CreateMonitorThread() {
  try {
    std::lock_guard lk(m_ThreadLock);
    if (m_pMonitorThread) return ZELERROR_NO_ERROR;
    {
      std::lock_guard stop(m_StopLock);
      m_bStop = false;
    }
    m_pMonitorThread = std::make_unique<std::thread>([this] { DoMonitoring(); });
    return ZELERROR_NO_ERROR;
  } catch (const std::bad_alloc&) {
    ZEL_TRACE_CHECK("NULL != m_pMonitorThread", zel::ZELERROR_MEMORY);
    return zel::ZELERROR_MEMORY;
  } catch (...) {
    return zel::ZELERROR_UNKNOWN;
  }
}

int CUniversalAnalyze::StopMonitoring() {
  std::lock_guard lk(m_ThreadLock);
  if (!m_pMonitorThread) return ZELERROR_NO_ERROR;
  std::lock_guard stop(m_StopLock);
  m_bStop = true;
  m_StopCondition.notify_all();
  return ZELERROR_NO_ERROR;
}

void CUniversalAnalyze::DoMonitoring() {
  ZEL_TRACE_MSG("CUniversalAnalyze::DoMonitoring", "Start Universal Monitoring");
  for (;;) {
    DeleteObject();
    std::unique_lock stop(m_StopLock);
    if (m_bStop) break;
    m_StopCondition.wait_for(stop, kCleanUpInterval, [&] { return m_bStop; });
    if (m_bStop) break;
  }
  ZEL_TRACE_MSG("CUniversalAnalyze::DoMonitoring", "End Universal Monitoring");
}

std::size_t CUniversalAnalyze::Count() {
  std::lock_guard lk(m_Lock);
  return m_queUniversal.size();
}
