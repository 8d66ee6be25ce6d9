#pragma once
// A printer's request spooler: turns the print requests of SDK clients into
// a tree of print items (task, product, page, sorter request), groups
// consecutive pages of equal paper and layout into products, drives the
// tree towards the print server one step at a time and routes the print
// server's notices to the items. Tasks complete strictly in order.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "stationagent/sdk_records.h"

struct SZELPrintCancelInfo;
struct SZELSendPageDataInfo;
class CZELCPSPrinter;
class CZELCPageInfo;
class CZELCProduct;
class CZELCRequestSorter;
class CZELCTask;

class CZELCPSRequestSpooler {
 public:
  explicit CZELCPSRequestSpooler(CZELCPSPrinter* printer);
  virtual ~CZELCPSRequestSpooler();
  CZELCPSRequestSpooler(const CZELCPSRequestSpooler&) = delete;
  CZELCPSRequestSpooler& operator=(const CZELCPSRequestSpooler&) = delete;

  // 0; -1004 task ID 0; -1000 locked by that task already; -2001 locked
  // by another task; -1003 the task could not be made.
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
  // Page ID 0 cancels the whole task; -2009 a page that cannot be canceled
  // yet (the caller files the cancel).
  virtual int SetRequestToCancel(std::int32_t connection, std::int32_t task_id, std::int32_t page_id);
  virtual int SendRequestToServer();
  virtual int UpdateRequestStatusAtProductStart(const SZELPrintProgressInfo* record);
  virtual int UpdateRequestStatusAtPrintProgress(const SZELPrintProgressInfo* record);
  virtual int UpdateRequestStatusAtCancel(const void* record);
  virtual int UpdateRequestStatusAtNGRetryEffective();
  virtual int UpdateRequestStatusAtAbnormalTerminate();
  // The print server started anew: the tasks that had products there end
  // abnormally; the number ended.
  int UpdateRequestStatusAtServerRestart(int* ended);
  virtual int UpdateRequestStatusAtPageDataSent(const SZELSendPageDataInfo* record, int result);
  // The print server has stopped printing: pages it canceled on their own
  // request and never reported are settled as canceled.
  virtual int UpdateRequestStatusAtServerIdle();
  virtual int DeleteCompletedTask();
  // Unlocks the connection's locked task and cancels its tasks; 0.
  virtual int RecoverClientDisconnect(std::int32_t connection);
  virtual int CountPendingCopies(std::int32_t* waiting, std::int32_t* sent);
  virtual int GetPageStatus(std::int32_t page_id, std::int32_t* status);
  virtual bool HasTasks();
  virtual bool IsTaskCanceled(std::int32_t task_id);

  // Tests: the number of tasks held.
  std::size_t TaskCount();

 protected:
  CZELCTask* CreateTask(std::int32_t connection, std::int32_t task_id);
  std::unique_ptr<CZELCProduct> CreateProduct(std::int32_t connection, std::int32_t task_id,
                                              std::int32_t paper_source, std::int32_t magazine_id,
                                              std::int32_t quality, std::int32_t paper_kind, std::int32_t paper_type,
                                              std::int32_t width, std::int32_t height, std::int32_t width_mm,
                                              std::int32_t height_mm, std::int32_t resolution, bool borderless);
  std::unique_ptr<CZELCPageInfo> CreatePage(std::int32_t connection, std::int32_t page_id,
                                            const SZELPagePrintInfo& page, std::int32_t image_kind,
                                            const char16_t* image_name, std::int32_t image_offset);
  int CloseWorkingItems(bool close_task);
  CZELCTask* GetTaskFromID(std::int32_t task_id);
  CZELCTask* FindTaskToSend();
  CZELCTask* FindTaskToComplete();
  CZELCTask* FindCanceledWaitingTask();
  CZELCPageInfo* GetPageFromFileName(const char16_t* name);
  CZELCPageInfo* GetPageFromProductID(const char16_t* product_id, std::int32_t page_no);
  CZELCProduct* GetProductFromID(const char16_t* product_id);
  void DeleteAllTasks();
  void DeleteTask(std::int32_t task_id);
  int UpdateAllTasksStatus(bool retry_effective);

 private:
  // Adds the working page, as its product's end page when asked, to the
  // working product.
  int AddWorkingPage(bool end_page);
  int AddWorkingSorter();

  std::recursive_mutex lock_;
  CZELCPSPrinter* printer_;
  std::int32_t locked_task_ = 0;
  std::map<std::int32_t, std::unique_ptr<CZELCTask>> tasks_;
  CZELCTask* current_task_ = nullptr;
  CZELCProduct* working_product_ = nullptr;  // a child of the current task
  std::unique_ptr<CZELCPageInfo> working_page_;
  std::unique_ptr<CZELCRequestSorter> working_sorter_;
};
