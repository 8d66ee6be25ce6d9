#pragma once
// A print task of an SDK client, from the lock of the printer's queue to its
// last completion notice: its products and sorter requests in the order the
// client sent them, the print server session it reserves while it sends,
// and its request status.
#include <cstdint>

#include "common/print_base_item.h"

class CZELCPSPrinter;
class CZELCPageInfo;
class CZELCProduct;
struct SZELSendPageDataInfo;

class CZELCTask : public CZELPrintBaseItem {
 public:
  CZELCTask(std::int32_t task_id, std::int32_t connection);
  // Deletes its products (with their pages) and sorter requests.
  ~CZELCTask() override;

  // Takes products and sorter requests only (-2004 otherwise, and for a
  // product when the task is canceled); the child gets its first status.
  int AddChild(CZELPrintBaseItem* child) override;

  int SetInitialStatus(CZELCPSPrinter* printer);
  // The client unlocked the queue: the task accepts no more requests.
  int EndTaskData();
  int MarkLastItem();
  bool IsCanceledWhileWaiting();
  // One send step.
  int SendNextRequest(CZELCPSPrinter* printer);
  // Page ID 0 cancels the whole task.
  int Cancel(CZELCPSPrinter* printer, std::int32_t page_id);
  int CancelSortersAfterProduct(CZELCPSPrinter* printer, CZELCProduct* product, int index);
  // The print server gave up on a page of the task: its result turns
  // canceled as a page cancel of the client makes it (the canceled mark
  // stays unset).
  void UpdateRequestStatusAtServerCancel();
  // Completes at most one child per call, strictly in order; the task
  // completes after its last item.
  int CheckComplete(CZELCPSPrinter* printer, bool* complete);
  int UpdateRequestStatusAtProductStart(const char16_t* product_id);
  int UpdateRequestStatusAtNGRetryEffective(CZELCPSPrinter* printer);
  int UpdateRequestStatusAtAbnormalTerminate(CZELCPSPrinter* printer);
  // The print server started anew: a task that had a product there or held
  // its session lost them and ends abnormally (ended true); results already
  // known stay. A task with nothing there goes on.
  int UpdateRequestStatusAtServerRestart(CZELCPSPrinter* printer, bool* ended);
  int UpdateRequestStatusAtPageDataSent(CZELCPSPrinter* printer, const SZELSendPageDataInfo& record, int result);
  std::int32_t GetTaskID() const { return task_id_; }
  int CountPendingCopies(std::int32_t* waiting, std::int32_t* sent);
  CZELCPageInfo* GetPageFromUniqueID(std::int32_t page_id);
  CZELCProduct* GetProductFromID(const char16_t* product_id);
  bool HasProduct(const char16_t* product_id);
  bool IsCanceled() const { return canceled_; }
  int ExecuteRequestSendReserveToPrintServer(CZELCPSPrinter* printer, bool begin);
  int SendNextChild(CZELCPSPrinter* printer);
  int SendCompleteNotifyToClient(CZELCPSPrinter* printer, std::int16_t type);
  CZELPrintBaseItem* GetNextChildToSend();
  CZELPrintBaseItem* GetFirstFinishedChild();
  bool IsLastItemDone();

 private:
  const std::int32_t task_id_;
  bool canceled_ = false;
};
