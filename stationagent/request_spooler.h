#pragma once
// A printer's request spooler as far as this service builds it yet: the
// printer's queue lock under one task ID and an empty task table. The
// spooling of tasks, products and pages comes with the print items.
#include <cstdint>
#include <mutex>

struct SZELPrintProgressInfo;
struct SZELPageInfo;
using SZELPagePrintInfo = SZELPageInfo;
struct SZELSendPageDataInfo;
class CZELCPSPrinter;

class CZELCPSRequestSpooler {
 public:
  explicit CZELCPSRequestSpooler(CZELCPSPrinter* printer);
  virtual ~CZELCPSRequestSpooler();
  CZELCPSRequestSpooler(const CZELCPSRequestSpooler&) = delete;
  CZELCPSRequestSpooler& operator=(const CZELCPSRequestSpooler&) = delete;

  // 0; -1004 task ID 0; -1000 locked by that task already; -2001 locked
  // by another task.
  virtual int Lock(std::int32_t connection, std::int32_t task_id);
  // 0; -2002 when the task does not hold the lock.
  virtual int Unlock(std::int32_t connection, std::int32_t task_id);
  virtual std::int32_t GetLockedTaskID();
  virtual int SetRequestToPrintPage(std::int32_t connection, std::int32_t task_id, std::int32_t page_id,
                                    std::int32_t paper_source, std::int32_t magazine_id, std::int32_t quality,
                                    std::int32_t paper_kind, std::int32_t paper_type, std::int32_t width,
                                    std::int32_t height, std::int32_t width_mm, std::int32_t height_mm,
                                    const SZELPagePrintInfo* page, std::int32_t image_kind, const char16_t* image_name,
                                    std::int32_t image_offset);
  virtual int SetRequestToMoveUpSorterTray(std::int32_t connection, std::int32_t task_id);
  virtual int SetRequestToCancel(std::int32_t connection, std::int32_t task_id, std::int32_t page_id);
  virtual int SendRequestToServer();
  virtual int UpdateRequestStatusAtProductStart(const SZELPrintProgressInfo* record);
  virtual int UpdateRequestStatusAtPrintProgress(const SZELPrintProgressInfo* record);
  virtual int UpdateRequestStatusAtCancel(const void* record);
  virtual int UpdateRequestStatusAtNGRetryEffective();
  virtual int UpdateRequestStatusAtAbnormalTerminate();
  virtual int UpdateRequestStatusAtPageDataSent(const SZELSendPageDataInfo* record, int result);
  virtual int DeleteCompletedTask();
  // Unlocks the connection's locked task and cancels its tasks; 0.
  virtual int RecoverClientDisconnect(std::int32_t connection);
  virtual int CountPendingCopies(std::int32_t* waiting, std::int32_t* sent);
  virtual int GetPageStatus(std::int32_t page_id, std::int32_t* status);
  virtual bool HasTasks();

 private:
  CZELCPSPrinter* printer_;
  std::recursive_mutex lock_;
  std::int32_t locked_task_ = 0;
  std::int32_t locked_connection_ = 0;
};
