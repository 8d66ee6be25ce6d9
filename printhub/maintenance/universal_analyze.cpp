#include "printhub/maintenance/universal_analyze.h"

#include <new>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "printhub/notification/notify_status.h"

using zel::ZELERROR_NO_ERROR;

CUniversalObj::CUniversalObj(IPrinterUnitFacade* unit) : m_pPrinterUnit(unit) {}

CUniversalObj::~CUniversalObj() {
  if (m_NoticeThread.joinable()) m_NoticeThread.join();
}

int CUniversalObj::DoUniversalOrder(std::uint32_t request_id, std::uint32_t client_ip, const CZELVariant* request) {
  ZEL_TRACE_MSG("CUniversalObj::DoUniversalOrder", "in_nRequestID[%x] in_unClientIP[%x]", request_id, client_ip);
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK((m_pRequestData == NULL) && (m_pReplyData == NULL), zel::ZELERROR_STATE);
    m_nRequestID = request_id;
    m_nClientIP = client_ip;
    m_pRequestData.reset(new (std::nothrow) CZELVariant());
    ZEL_CHECK(NULL != m_pRequestData, zel::ZELERROR_MEMORY);
    if (request) *m_pRequestData = *request;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CUniversalObj::AsyncNotifyCompleteUniversal(int) {
  try {
    m_NoticeThread = std::thread([this] { DoNotifyComplete(); });
  } catch (...) {
    ZEL_TRACE_MSG("CUniversalObj::AsyncNotifyCompleteUniversal", "Error new boost::thread()");
    SetComplete(true);
  }
  return ZELERROR_NO_ERROR;
}

void CUniversalObj::DoNotifyComplete() {
  if (m_nRequestID & kUniversalRequestByUdp) {
    SetComplete(true);
    ZEL_TRACE_MSG("CUniversalObj::DoNotifyComplete", "Complete Universal(UDP). ID[%x] ClientIP[%x]", m_nRequestID,
                  m_nClientIP);
    return;
  }
  CZELVariant empty;
  const int nErrCode = CNotifyStatus::get().NotifyUniversalRequest(m_nClientIP, m_nRequestID,
                                                                    m_pReplyData ? m_pReplyData.get() : &empty);
  if (nErrCode == ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG("CUniversalObj::DoNotifyComplete", "Notify Complete Universal. ID[%x] ClientIP[%x]", m_nRequestID,
                  m_nClientIP);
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

CUniversalAnalyze::~CUniversalAnalyze() {
  std::lock_guard lk(m_Lock);
  m_queUniversal.clear();  // each object waits for its notice thread
}

CUniversalObj* CUniversalAnalyze::CreateUniversalObject(IPrinterUnitFacade* unit, std::uint32_t request_id) {
  DeleteObject();
  std::unique_ptr<CUniversalObj> object(new (std::nothrow) CUniversalObj(unit));
  if (!object) {
    ZEL_TRACE_CHECK("NULL != pUniversalObj", zel::ZELERROR_MEMORY);
    return nullptr;
  }
  ZEL_TRACE_MSG("CUniversalAnalyze::CreateUniversalObject", "in_nRequestID[%x]", request_id);
  std::lock_guard lk(m_Lock);
  m_queUniversal.push_back(std::move(object));
  return m_queUniversal.back().get();
}

void CUniversalAnalyze::DeleteObject() {
  std::lock_guard lk(m_Lock);
  while (!m_queUniversal.empty() && m_queUniversal.front()->IsComplete()) {
    m_queUniversal.pop_front();
    ZEL_TRACE_MSG("CUniversalAnalyze::DeleteObject", "m_queUniversal remain[%d]",
                  static_cast<int>(m_queUniversal.size()));
  }
}

std::size_t CUniversalAnalyze::Count() {
  std::lock_guard lk(m_Lock);
  return m_queUniversal.size();
}
