/*
 * Carries a print task from its first request to its final notice by rewriting one status word,
 * which the task and its children each have (Of reads it, Set writes it). Sending takes the next
 * child that is sending or waiting, while completion retires finished children from the front of
 * the list. The first send step reserves the print server through the client module's lock, and
 * the step after which the sending mark is gone gives it back. A status of 0 means settled:
 * CheckComplete writes it to the task after the final notice, and the cancel, termination and
 * restart paths return early on it.
 */
#include "stationagent/client_task.h"

#include "common/errors.h"
#include "common/trace.h"
#include "station/station_core.h"
#include "stationagent/client_notice.h"
#include "stationagent/client_page.h"
#include "stationagent/client_product.h"
#include "stationagent/cps_errors.h"
#include "stationagent/cps_printer.h"
#include "stationagent/print_item_support.h"
#include "stationagent/request_sorter.h"
#include "stationagent/request_status.h"

using namespace zel;
using zel::cpsitem::Failed;
using namespace cpsstatus;

// The client's connection is stored as the item ID; SendCompleteNotifyToClient reads it back from
// there for the notice.
CZELCTask::CZELCTask(std::int32_t task_id, std::int32_t connection) : task_id_(task_id) { SetItemID(connection); }

CZELCTask::~CZELCTask() { DeleteAllChildren(); }

// The child's first status is derived from the task's present one, so it is set before the child
// is linked in. When a check fails, the child is not linked, and the task's destructor will not
// delete it.
int CZELCTask::AddChild(CZELPrintBaseItem* child) {
  if (!child) return Failed("in_pChild != NULL", ZELERROR_PARAMETER);
  if (auto* product = dynamic_cast<CZELCProduct*>(child)) {
    const int rc = product->SetInitialStatus(Of(this));
    if (rc != ZELERROR_NO_ERROR) return rc;
  } else if (auto* sorter = dynamic_cast<CZELCRequestSorter*>(child)) {
    sorter->SetInitialStatus(Of(this));
  } else {
    return Failed("pBaseItem is product or sorter", ZELERROR_CPS_TREE);
  }
  return CZELPrintBaseItem::AddChild(child);
}

// A printer with an abnormal termination pending gets a rejected task: it is open but has neither
// the waiting nor the normal mark. Unless it is canceled later, CheckComplete therefore reports it
// as abnormal.
int CZELCTask::SetInitialStatus(CZELCPSPrinter* printer) {
  if (!printer) return Failed("in_pPrinter != NULL", ZELERROR_CPS_TREE);
  Set(this, printer->HasAbnormalTerminateEvent() ? (kOpen | kRejected) : (kOpen | kWaiting | kNormal));
  return ZELERROR_NO_ERROR;
}

// An empty task gets the finished mark here because no send step would set it: SendNextRequest
// returns at once when there are no children.
int CZELCTask::EndTaskData() {
  std::uint32_t status = Of(this) & ~kOpenBits;
  if (GetChildCount() == 0) status |= kFinished;
  Set(this, status);
  return ZELERROR_NO_ERROR;
}

// SendNextChild and CheckComplete recognize the end of the task by this mark, not by the position
// of the child. With no children the index is -1, and a null answer counts as success.
int CZELCTask::MarkLastItem() {
  CZELPrintBaseItem* last = GetContainerChildObject(GetChildCount() - 1);
  return last ? last->SetLastItem(true) : ZELERROR_NO_ERROR;
}

bool CZELCTask::IsCanceledWhileWaiting() {
  const std::uint32_t status = Of(this);
  return (status & kCanceled) && (status & kWaiting);
}

// With begin true this takes the client module's lock for the printer, with false it gives it
// back. The kReserved mark that records the held lock is not touched here; the callers change it
// themselves, so a new caller has to keep the two in step.
int CZELCTask::ExecuteRequestSendReserveToPrintServer(CZELCPSPrinter* printer, bool begin) {
  if (begin) {
    const int rc = ZEL_ClientLock(printer->PrinterID(), 1);
    ZEL_TRACE_MSG("CZELCTask::ExecuteRequestSendReserveToPrintServer",
                  "PSC$ [Task Begin] (PrintServer Send Reserve Start). m_nTaskID[%d] nRet[%d]", task_id_, rc);
    return rc;
  }
  const int rc = ZEL_ClientUnlock(printer->PrinterID(), 1);
  ZEL_TRACE_MSG("CZELCTask::ExecuteRequestSendReserveToPrintServer",
                "PSC$ [Task End] (PrintServer Send Reserve End). m_nTaskID[%d] nRet[%d]", task_id_, rc);
  return rc;
}

// One step does up to three things: it reserves the print server if the task holds no reservation,
// sends the next piece of the next child, and gives the reservation back once the sending mark is
// gone.
int CZELCTask::SendNextRequest(CZELCPSPrinter* printer) {
  if (!printer) return Failed("in_pPrinter != NULL", ZELERROR_PARAMETER);
  if (!(Of(this) & kReserved)) {
    // An empty task does not take the printer's lock, as there is nothing to send under it yet.
    if (GetChildCount() == 0) return ZELERROR_NO_ERROR;
    const int rc = ExecuteRequestSendReserveToPrintServer(printer, true);
    if (rc != ZELERROR_NO_ERROR) {
      // Not a failure of the step: the next step reserves again.
      ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", rc);
      return ZELERROR_NO_ERROR;
    }
    // The sent and finished marks are set here already, when the reservation succeeds and before a
    // child has gone out. What holds CheckComplete back until the last item is out are the
    // reserved and sending marks set along with them.
    Set(this, (Of(this) & ~0xDu) | kReserved | kFinished | kSending | kSent);
  }
  int rc = SendNextChild(printer);
  if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
  // The unlock comes before the status change. If it fails, kReserved stays set, and the next step
  // comes back here to try the unlock again instead of taking a second reservation.
  if (!(Of(this) & kSending)) {
    rc = ExecuteRequestSendReserveToPrintServer(printer, false);
    if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    Set(this, Of(this) & ~kReservedBits);
    // This kind of notice is written to the trace and not sent to the client, so its result needs
    // no check.
    SendCompleteNotifyToClient(printer, ZELCPSNotify_PageDataSent);
  }
  return ZELERROR_NO_ERROR;
}

// Returns early as long as more is to be sent, and reaches the status change at the end when the
// last item is through. With products A and B, B marked last, the step that finishes A returns
// early because A is not the last item; the one that finishes B gets to the end.
int CZELCTask::SendNextChild(CZELCPSPrinter* printer) {
  CZELPrintBaseItem* child = GetNextChildToSend();
  if (auto* product = dynamic_cast<CZELCProduct*>(child)) {
    const int rc = product->SendNextRequest(printer);
    if (rc != ZELERROR_NO_ERROR) return rc;
    // A product sends one page per step, so being the last item is not enough: its own sending
    // mark must be gone as well. A sorter request goes out in one step and needs just the first
    // test.
    if (!product->IsLastItem() || (Of(product) & kSending)) return ZELERROR_NO_ERROR;
  } else if (auto* sorter = dynamic_cast<CZELCRequestSorter*>(child)) {
    const int rc = sorter->SendRequest(printer);
    if (rc != ZELERROR_NO_ERROR) return rc;
    if (!sorter->IsLastItem()) return ZELERROR_NO_ERROR;
  } else if (Of(this) & kOpen) {
    // Nothing is ready, but the task is still open and more children may come, so its status and
    // its reservation stay as they are.
    return ZELERROR_NO_ERROR;
  }
  Set(this, (Of(this) & ~0xF0Bu) | kStarted);
  return ZELERROR_NO_ERROR;
}

// Cancels one page or, with page ID 0, the whole task. Both ways put the canceled mark into the
// status, but canceled_, which IsCanceled reports, is set just for the whole task. A task or page
// already settled counts as success; an unknown page ID is a parameter error.
int CZELCTask::Cancel(CZELCPSPrinter* printer, std::int32_t page_id) {
  if (!printer) return Failed("in_pPrinter != NULL", ZELERROR_PARAMETER);
  if (Of(this) == 0) return ZELERROR_NO_ERROR;
  if (page_id != 0) {
    CZELCPageInfo* page = GetPageFromUniqueID(page_id);
    if (!page) return Failed("pPage != NULL", ZELERROR_PARAMETER);
    if (Of(page) == 0) return ZELERROR_NO_ERROR;
    const int rc = page->Cancel(printer, true);
    if (rc != ZELERROR_NO_ERROR) return rc;
    Set(this, (Of(this) & ~0xD0u) | kCanceled);
    return ZELERROR_NO_ERROR;
  }
  const int count = GetChildCount();
  for (int i = 0; i < count; ++i) {
    CZELPrintBaseItem* child = GetContainerChildObject(i);
    if (!child) {
      ZEL_TRACE_WORD("pBaseItem != NULL", "bail");
      continue;
    }
    if (auto* product = dynamic_cast<CZELCProduct*>(child)) {
      // This runs before product->Cancel, so that the sorter requests are judged by the status the
      // product had before the cancel. Sorter requests that follow a product are handled here
      // along with it, which is why the loop passes over them afterwards.
      int rc = CancelSortersAfterProduct(printer, product, i);
      if (rc == ZELERROR_NO_ERROR) rc = product->Cancel(printer);
      if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    } else if (!dynamic_cast<CZELCRequestSorter*>(child)) {
      return Failed("pBaseItem is product or sorter", ZELERROR_CPS_TREE);
    }
  }
  Set(this, (Of(this) & ~0xD0u) | kCanceled);
  canceled_ = true;
  return ZELERROR_NO_ERROR;
}

void CZELCTask::UpdateRequestStatusAtServerCancel() {
  // A settled task stays at 0, so a late cancel from the print server does not bring it back to
  // life.
  if (Of(this) != 0) Set(this, (Of(this) & ~0xD0u) | kCanceled);
}

// Handles the unbroken run of sorter requests right behind the product. With the children product,
// sorter, sorter, product and index 0, it treats children 1 and 2 and stops at 3. The index must
// be that of the given product, or the wrong run would be taken.
int CZELCTask::CancelSortersAfterProduct(CZELCPSPrinter* printer, CZELCProduct* product, int index) {
  if (GetContainerChildObject(index) != product)
    return Failed("GetContainerChildObject(in_nBaseProductIndex) == in_pBaseProduct", ZELERROR_CPS_TREE);
  // Sheets of a product already at the print server are still moved up.
  const bool canceled = !ZELCStatus_IsAtServer(Of(product));
  const int count = GetChildCount();
  for (int i = index + 1; i < count; ++i) {
    auto* sorter = dynamic_cast<CZELCRequestSorter*>(GetContainerChildObject(i));
    if (!sorter) break;
    const int rc = sorter->SendIfPending(printer, canceled);
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  return ZELERROR_NO_ERROR;
}

// Works in two stages: it first lets one finished child complete, then decides whether the task
// itself is through. The second stage needs a child that is both marked last and done, and a task
// that is no longer open, reserved or sending.
int CZELCTask::CheckComplete(CZELCPSPrinter* printer, bool* complete) {
  if (!printer) return Failed("in_pPrinter != NULL", ZELERROR_PARAMETER);
  if (!complete) return ZELERROR_PARAMETER;
  *complete = false;
  bool last = false;
  bool done = false;
  CZELPrintBaseItem* child = GetFirstFinishedChild();
  if (child) {
    int rc = ZELERROR_NO_ERROR;
    if (auto* product = dynamic_cast<CZELCProduct*>(child))
      rc = product->CheckComplete(printer, &done);
    else if (auto* sorter = dynamic_cast<CZELCRequestSorter*>(child))
      rc = sorter->CheckComplete(printer, &done);
    if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    last = child->IsLastItem();
  } else if (IsLastItemDone()) {
    // The last item may have been settled in an earlier call while the task was still open or held
    // its reservation. No finished child is left to find then, and this branch lets the task
    // complete. A closed task without children ends here too.
    last = done = true;
  }
  const std::uint32_t status = Of(this);
  if (!last || !done || (status & (kOpen | kReserved | kSending))) return ZELERROR_NO_ERROR;
  // The normal mark is looked at first, then the canceled one; a task with neither is reported as
  // abnormal.
  const std::int16_t type = (status & kNormal)     ? ZELCPSNotify_TaskPrinted
                            : (status & kCanceled) ? ZELCPSNotify_TaskCanceled
                                                   : ZELCPSNotify_TaskAbnormal;
  // The notice goes out before the status is cleared. If it fails, the task keeps its status and
  // complete stays false, so the caller does not take the task for finished.
  const int rc = SendCompleteNotifyToClient(printer, type);
  if (rc != ZELERROR_NO_ERROR) return rc;
  *complete = true;
  Set(this, 0);
  return ZELERROR_NO_ERROR;
}

// A product ID the task does not hold is reported as an invalid notice; HasProduct lets a caller
// find out beforehand.
int CZELCTask::UpdateRequestStatusAtProductStart(const char16_t* product_id) {
  CZELCProduct* product = GetProductFromID(product_id);
  if (!product) return Failed("pProduct != NULL", ZELERROR_CPS_INVALID_NOTICE);
  return product->UpdateRequestStatusAtProductStart();
}

// Lets the products go through their pages and notes whether one of them dropped something. The
// task is marked abnormal once, after the loop, so the later products are still updated while the
// task has its former status.
int CZELCTask::UpdateRequestStatusAtNGRetryEffective(CZELCPSPrinter* printer) {
  return ZelGuard([&]() -> int {
    if (Of(this) == 0) return ZELERROR_NO_ERROR;
    bool any = false;
    const int count = GetChildCount();
    for (int i = 0; i < count; ++i) {
      CZELPrintBaseItem* child = GetContainerChildObject(i);
      if (auto* product = dynamic_cast<CZELCProduct*>(child)) {
        bool dropped = false;
        const int rc = product->UpdateRequestStatusAtNGRetryEffective(printer, &dropped);
        if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
        any = any || dropped;
      } else if (!dynamic_cast<CZELCRequestSorter*>(child)) {
        return Failed("pBaseItem != NULL", ZELERROR_CPS_TREE);
      }
    }
    if (any) MarkAbnormal(this);
    return ZELERROR_NO_ERROR;
  });
}

// The children are ended before the task. The reservation has to be looked at before the final
// Set, which replaces the status and with it the mark that the lock is held.
int CZELCTask::UpdateRequestStatusAtAbnormalTerminate(CZELCPSPrinter* printer) {
  return ZelGuard([&]() -> int {
    if (Of(this) == 0) return ZELERROR_NO_ERROR;
    const int count = GetChildCount();
    for (int i = 0; i < count; ++i) {
      CZELPrintBaseItem* child = GetContainerChildObject(i);
      int rc = ZELERROR_NO_ERROR;
      if (auto* product = dynamic_cast<CZELCProduct*>(child))
        rc = product->UpdateRequestStatusAtAbnormalTerminate();
      else if (auto* sorter = dynamic_cast<CZELCRequestSorter*>(child))
        rc = sorter->UpdateRequestStatusAtAbnormalTerminate();
      else
        rc = ZELERROR_CPS_TREE;
      if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    }
    if (Of(this) & kReserved) {
      // The result of the unlock is traced but does not stop the termination.
      ExecuteRequestSendReserveToPrintServer(printer, false);
      ZEL_TRACE_MSG("CZELCTask::UpdateRequestStatusAtAbnormalTerminate",
                    "PSC$ !! Task AbnormalTerminate. Try Unlock. m_nTaskID[%d]", task_id_);
    }
    // The open bits survive so that the client can still end the task data in the usual way;
    // CheckComplete waits for that before it sends the final notice.
    Set(this, (Of(this) & kOpenBits) | kRejected);
    return ZELERROR_NO_ERROR;
  });
}

// Makes two passes: the first one changes nothing and finds out whether the task lost something,
// the second ends the children. Mixing them would end some products of a task that may go on.
int CZELCTask::UpdateRequestStatusAtServerRestart(CZELCPSPrinter* printer, bool* ended) {
  if (!ended) return ZELERROR_PARAMETER;
  *ended = false;
  return ZelGuard([&]() -> int {
    const std::uint32_t status = Of(this);
    if (status == 0) return ZELERROR_NO_ERROR;
    // A held reservation is a loss by itself, even when no page had reached the print server; the
    // products are then not asked.
    bool lost = (status & kReserved) != 0;
    const int count = GetChildCount();
    for (int i = 0; i < count && !lost; ++i)
      if (auto* product = dynamic_cast<CZELCProduct*>(GetContainerChildObject(i)))
        lost = product->HasUnfinishedPageAtServer();
    if (!lost) return ZELERROR_NO_ERROR;
    for (int i = 0; i < count; ++i) {
      CZELPrintBaseItem* child = GetContainerChildObject(i);
      int rc = ZELERROR_NO_ERROR;
      if (auto* product = dynamic_cast<CZELCProduct*>(child)) {
        rc = product->UpdateRequestStatusAtServerRestart(printer);
      } else if (auto* sorter = dynamic_cast<CZELCRequestSorter*>(child)) {
        // A sorter request that is settled or finished keeps its result; the others are ended as
        // in an abnormal termination.
        if (Of(sorter) != 0 && !(Of(sorter) & kFinished)) rc = sorter->UpdateRequestStatusAtAbnormalTerminate();
      } else {
        rc = ZELERROR_CPS_TREE;
      }
      if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    }
    // The session the task held went with the old server; the client
    // module lets go of its side.
    if (status & kReserved) ExecuteRequestSendReserveToPrintServer(printer, false);
    ZEL_TRACE_MSG("CZELCTask::UpdateRequestStatusAtServerRestart",
                  "PSC$ !! Task ended: the print server started anew. m_nTaskID[%d]", task_id_);
    Set(this, (Of(this) & kOpenBits) | kRejected);
    *ended = true;
    return ZELERROR_NO_ERROR;
  });
}

int CZELCTask::UpdateRequestStatusAtPageDataSent(CZELCPSPrinter* printer, const SZELSendPageDataInfo& record,
                                                 int result) {
  // A send result that arrives after the task was settled is dropped and counts as success.
  if (Of(this) == 0) return ZELERROR_NO_ERROR;
  CZELCProduct* product = GetProductFromID(record.szProductID);
  if (!product) return Failed("pProduct != NULL", ZELERROR_CPS_TREE);
  bool finished = false;
  const int rc = product->UpdateRequestStatusAtPageDataSent(printer, record, result, &finished);
  if (rc != ZELERROR_NO_ERROR) return rc;
  // The next child starts without waiting for the monitor's round; a task
  // no longer holding its reservation (ended meanwhile) reserves nothing.
  if (finished && (Of(this) & kReserved)) return SendNextRequest(printer);
  return ZELERROR_NO_ERROR;
}

// Adds up the counts of the products; sorter requests have no copies and are skipped. Products
// with 2 waiting and 1 sent, and 0 waiting and 3 sent, give 2 and 4. After an error the outputs
// hold the sums of the products before it.
int CZELCTask::CountPendingCopies(std::int32_t* waiting, std::int32_t* sent) {
  if (!waiting || !sent) return ZELERROR_PARAMETER;
  *waiting = 0;
  *sent = 0;
  const int count = GetChildCount();
  for (int i = 0; i < count; ++i) {
    auto* product = dynamic_cast<CZELCProduct*>(GetContainerChildObject(i));
    if (!product) continue;
    std::int32_t w = 0, s = 0;
    const int rc = product->CountPendingCopies(&w, &s);
    if (rc != ZELERROR_NO_ERROR) return rc;
    *waiting += w;
    *sent += s;
  }
  return ZELERROR_NO_ERROR;
}

CZELCPageInfo* CZELCTask::GetPageFromUniqueID(std::int32_t page_id) {
  const int count = GetChildCount();
  for (int i = 0; i < count; ++i) {
    auto* product = dynamic_cast<CZELCProduct*>(GetContainerChildObject(i));
    if (!product) continue;
    if (CZELCPageInfo* page = product->GetPageFromUniqueID(page_id)) return page;
  }
  return nullptr;
}

// Null in gives null out, so callers need one check for both a missing ID and an unknown product.
CZELCProduct* CZELCTask::GetProductFromID(const char16_t* product_id) {
  if (!product_id) return nullptr;
  const int count = GetChildCount();
  for (int i = 0; i < count; ++i) {
    auto* product = dynamic_cast<CZELCProduct*>(GetContainerChildObject(i));
    if (product && product->IsSameProductID(product_id)) return product;
  }
  return nullptr;
}

bool CZELCTask::HasProduct(const char16_t* product_id) { return GetProductFromID(product_id) != nullptr; }

// Of the kinds handled here, the three completion kinds go on to the client. The data-sent kind
// ends in the trace, and an unknown type is ignored and counts as success.
int CZELCTask::SendCompleteNotifyToClient(CZELCPSPrinter* printer, std::int16_t type) {
  if (!printer) return Failed("in_pPrinter != NULL", ZELERROR_CPS_INVALID_NOTICE);
  const int printer_id = static_cast<int>(printer->PrinterID());
  const char* m = "CZELCTask::SendCompleteNotifyToClient";
  switch (type) {
    case ZELCPSNotify_PageDataSent:
      ZEL_TRACE_MSG(m, "PSC$ To Client Callback  [DataSend - Task] PrinterID[%d] TaskID[%d]", printer_id, task_id_);
      return ZELERROR_NO_ERROR;
    case ZELCPSNotify_TaskPrinted:
      ZEL_TRACE_MSG(m, "PSC$ To Client Callback [PrintComplete - Task] PrinterID[%d] TaskID[%d]", printer_id, task_id_);
      break;
    case ZELCPSNotify_TaskCanceled:
      ZEL_TRACE_MSG(m, "PSC$ To Client Callback [PrintComplete - Task] PrinterID[%d] TaskID[%d] Canceled", printer_id,
                    task_id_);
      break;
    case ZELCPSNotify_TaskAbnormal:
      ZEL_TRACE_MSG(m, "PSC$ To Client Callback [PrintComplete - Task] PrinterID[%d] TaskID[%d] Abnormal Terminated",
                    printer_id, task_id_);
      break;
    default:
      return ZELERROR_NO_ERROR;
  }
  const int rc = cpsnotice::Send(printer, GetItemID(), type, task_id_, 0);
  ZEL_TRACE_MSG(m, "PSC$ ZEL_CPS_CallbackProcessState() nRet[%d]", rc);
  return rc;
}

// Looks for a sending child first and for a waiting one in a second pass, so that a product with
// pages still to go is continued before another one starts. If child 0 waits and child 1 is
// sending, child 1 is returned.
CZELPrintBaseItem* CZELCTask::GetNextChildToSend() {
  const int count = GetChildCount();
  for (int i = 0; i < count; ++i)
    if (Of(GetContainerChildObject(i)) & kSending) return GetContainerChildObject(i);
  for (int i = 0; i < count; ++i)
    if (Of(GetContainerChildObject(i)) & kWaiting) return GetContainerChildObject(i);
  return nullptr;
}

// Keeps the completions in order: the first child with the finished mark counts only if the one
// before it is settled. The statuses 0, finished, finished give child 1; with child 0 still
// unsettled and not finished, the answer is null, however many behind it are finished. Looking at
// one predecessor is enough because children are settled from the front.
CZELPrintBaseItem* CZELCTask::GetFirstFinishedChild() {
  const int count = GetChildCount();
  for (int i = 0; i < count; ++i) {
    CZELPrintBaseItem* child = GetContainerChildObject(i);
    if (!(Of(child) & kFinished)) continue;
    if (i > 0 && Of(GetContainerChildObject(i - 1)) != 0) return nullptr;
    return child;
  }
  return nullptr;
}

// An empty task is done once it is closed. Otherwise the last child must carry the last-item mark
// besides being settled, since an open task whose present children are settled may still get more.
bool CZELCTask::IsLastItemDone() {
  const int count = GetChildCount();
  if (count == 0) {
    if (!(Of(this) & kOpen)) return true;
    ZEL_TRACE_WORD("pLastItem != NULL", "bail");
    return false;
  }
  CZELPrintBaseItem* last = GetContainerChildObject(count - 1);
  return last && last->IsLastItem() && Of(last) == 0;
}
