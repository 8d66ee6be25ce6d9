#pragma once
// Universal orders: short requests of an operator PC that are not
// maintenance operations. CUniversalAnalyze makes one order object per
// order and owns it until its completion notice has gone out; a clean-up
// thread frees the finished ones every second, in order of arrival.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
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

  // Keeps the request, then runs the order's work. -1000 when the object
  // already holds an order, -1003 when the request cannot be copied, else
  // the work's code.
  virtual int DoUniversalOrder(std::uint32_t request_id, std::uint32_t client_ip, const CZELVariant* request);
  // Starts the thread that tells the client; the argument is not used.
  // The object holds the thread's handle before the thread runs, so the
  // order cannot be complete (and freed) before its handle is kept.
  virtual int AsyncNotifyCompleteUniversal(int result);
  // Sends the file (when the order has one), then the notice; marks the
  // order complete in every case.
  virtual void DoNotifyComplete();
  virtual void SetComplete(bool complete);
  virtual bool IsComplete();
  // Waits for the notice thread; the queue calls it before it destroys the
  // object, so no destructor runs while the thread still uses the object.
  void WaitNotice();

 protected:
  // Stores the request ID, client IP and a copy of the request.
  int StoreRequest(std::uint32_t request_id, std::uint32_t client_ip, const CZELVariant* request);
  // The order's own work; the plain object has none.
  virtual int Execute();
  // Runs after the file transfer, whatever its result.
  virtual void AfterTransfer() {}

  IPrinterUnitFacade* m_pPrinterUnit;
  std::uint32_t m_nRequestID = 0;
  std::uint32_t m_nClientIP = 0;
  std::unique_ptr<CZELVariant> m_pRequestData;
  std::unique_ptr<CZELVariant> m_pReplyData;
  std::u16string m_strTransferSource;
  std::u16string m_strTransferName;

 private:
  std::mutex m_ThreadLock;  // held while the notice thread is started and stored
  std::thread m_NoticeThread;
  std::mutex m_Lock;
  bool m_bComplete = false;
};

class CUniversalAnalyze {
 public:
  CUniversalAnalyze() = default;
  // Stops the clean-up thread; waits for the notices still under way.
  virtual ~CUniversalAnalyze();
  CUniversalAnalyze(const CUniversalAnalyze&) = delete;
  CUniversalAnalyze& operator=(const CUniversalAnalyze&) = delete;

  // The order object of the request ID's class (owned here), or null.
  CUniversalObj* CreateUniversalObject(IPrinterUnitFacade* unit, std::uint32_t request_id);
  // Frees the completed objects at the front of the queue, in order of
  // arrival; stops at the first unfinished one.
  virtual void DeleteObject();
  virtual int StartMonitoring();
  virtual int StopMonitoring();
  // Stops the clean-up thread and waits for it and for every notice still
  // under way; the queue is empty afterwards.
  void StopAll();
  std::size_t Count();

 protected:
  virtual int CreateMonitorThread();
  // The clean-up thread: a pass every second until stopped.
  virtual void DoMonitoring();

 private:
  std::mutex m_Lock;
  std::deque<std::unique_ptr<CUniversalObj>> m_queUniversal;
  std::mutex m_ThreadLock;
  std::unique_ptr<std::thread> m_pMonitorThread;
  std::mutex m_StopLock;
  std::condition_variable m_StopCondition;
  bool m_bStop = false;
};
