#pragma once
// Universal orders: short requests of an operator PC that are not
// maintenance operations. CUniversalAnalyze makes one order object per
// order and owns it until its completion notice has gone out.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class CZELVariant;
class IPrinterUnitFacade;

// Request-ID bit of an order that arrived by UDP: it gets no notice.
inline constexpr std::uint32_t kUniversalRequestByUdp = 0x20000000u;

// One running universal order. The plain object keeps a copy of the
// request and answers with an empty reply.
class CUniversalObj {
 public:
  explicit CUniversalObj(IPrinterUnitFacade* unit);
  // Waits for the notice thread.
  virtual ~CUniversalObj();
  CUniversalObj(const CUniversalObj&) = delete;
  CUniversalObj& operator=(const CUniversalObj&) = delete;

  // -1000 when the object already holds an order, -1003 when the request
  // cannot be copied.
  virtual int DoUniversalOrder(std::uint32_t request_id, std::uint32_t client_ip, const CZELVariant* request);
  // Starts the thread that tells the client; the argument is not used.
  virtual int AsyncNotifyCompleteUniversal(int result);
  virtual void DoNotifyComplete();
  virtual void SetComplete(bool complete);
  virtual bool IsComplete();

 private:
  IPrinterUnitFacade* m_pPrinterUnit;
  std::thread m_NoticeThread;
  std::uint32_t m_nRequestID = 0;
  std::uint32_t m_nClientIP = 0;
  std::unique_ptr<CZELVariant> m_pRequestData;
  std::unique_ptr<CZELVariant> m_pReplyData;
  std::mutex m_Lock;
  bool m_bComplete = false;
};

class CUniversalAnalyze {
 public:
  CUniversalAnalyze() = default;
  // Waits for the notices still under way.
  virtual ~CUniversalAnalyze();
  CUniversalAnalyze(const CUniversalAnalyze&) = delete;
  CUniversalAnalyze& operator=(const CUniversalAnalyze&) = delete;

  // The order object for the request ID (owned here), or null.
  CUniversalObj* CreateUniversalObject(IPrinterUnitFacade* unit, std::uint32_t request_id);
  // Frees the completed objects at the front of the queue, in order of arrival.
  virtual void DeleteObject();
  std::size_t Count();

 private:
  std::mutex m_Lock;
  std::deque<std::unique_ptr<CUniversalObj>> m_queUniversal;
};
