#include "stationagent/request_spooler.h"

#include <cstring>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/text.h"
#include "stationagent/client_notice.h"
#include "stationagent/client_page.h"
#include "stationagent/client_product.h"
#include "stationagent/client_task.h"
#include "stationagent/cps_errors.h"
#include "stationagent/cps_printer.h"
#include "stationagent/print_item_support.h"
#include "stationagent/request_sorter.h"
#include "stationagent/request_status.h"
#include "stationagent/task_report.h"

using namespace zel;
using zel::cpsitem::Failed;
using namespace cpsstatus;

namespace {

// A page that the print server canceled, rather than printed, leaves its
// task's result canceled.
void TaskCanceledByServer(CZELCProduct* product) {
  if (CZELCTask* task = product ? product->GetParentTask() : nullptr) task->UpdateRequestStatusAtServerCancel();
}

constexpr std::int32_t kProductResolution = 360;

int Bail(const char* cond, int code) {
  ZEL_TRACE_WORD(cond, "bail");
  return code;
}

// A wide text of a fixed field, always terminated.
template <std::size_t N>
std::u16string Field(const char16_t (&text)[N]) {
  std::size_t n = 0;
  while (n < N && text[n]) ++n;
  return std::u16string(text, n);
}

}  // namespace

CZELCPSRequestSpooler::CZELCPSRequestSpooler(CZELCPSPrinter* printer) : printer_(printer) {}

CZELCPSRequestSpooler::~CZELCPSRequestSpooler() {
  std::lock_guard lk(lock_);
  working_page_.reset();
  working_sorter_.reset();
  DeleteAllTasks();
}

int CZELCPSRequestSpooler::Lock(std::int32_t connection, std::int32_t task_id) {
  std::lock_guard lk(lock_);
  return ZelGuard([&]() -> int {
    if (task_id == 0) return Bail("in_nTaskID != 0", ZELERROR_PARAMETER);
    if (locked_task_ == task_id) return Bail("m_nLockedTaskID != in_nTaskID", ZELERROR_STATE);
    if (locked_task_ != 0) return Bail("m_nLockedTaskID == 0", ZELERROR_CPS_QUEUE_LOCKED);
    locked_task_ = task_id;
    current_task_ = nullptr;
    working_product_ = nullptr;
    working_page_.reset();
    working_sorter_.reset();
    if (!CreateTask(connection, task_id)) {
      locked_task_ = 0;
      return ZELERROR_MEMORY;
    }
    return ZELERROR_NO_ERROR;
  });
}

int CZELCPSRequestSpooler::Unlock(std::int32_t, std::int32_t task_id) {
  std::lock_guard lk(lock_);
  return ZelGuard([&]() -> int {
    if (locked_task_ == 0 || task_id != locked_task_) return Bail("m_nLockedTaskID == in_nTaskID", ZELERROR_CPS_NOT_LOCKED_TASK);
    CZELCTask* task = GetTaskFromID(task_id);
    if (!task) return Bail("pTask != NULL", ZELERROR_PARAMETER);
    int rc = CloseWorkingItems(true);
    if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    rc = task->EndTaskData();
    if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    locked_task_ = 0;
    if (cpsdiag::IsOn()) AppendTaskReport(task, cpsdiag::TaskReportFile());
    return ZELERROR_NO_ERROR;
  });
}

std::int32_t CZELCPSRequestSpooler::GetLockedTaskID() { return locked_task_; }

CZELCTask* CZELCPSRequestSpooler::CreateTask(std::int32_t connection, std::int32_t task_id) {
  if (GetTaskFromID(task_id)) {
    ZEL_TRACE_CHECK("GetTaskFromID(in_nTaskID) == NULL", ZELERROR_STATE);
    return nullptr;
  }
  auto task = std::make_unique<CZELCTask>(task_id, connection);
  const int rc = task->SetInitialStatus(printer_);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", rc);
    return nullptr;
  }
  CZELCTask* raw = task.get();
  tasks_[task_id] = std::move(task);
  current_task_ = raw;
  return raw;
}

std::unique_ptr<CZELCProduct> CZELCPSRequestSpooler::CreateProduct(
    std::int32_t connection, std::int32_t task_id, std::int32_t paper_source, std::int32_t magazine_id,
    std::int32_t quality, std::int32_t paper_kind, std::int32_t paper_type, std::int32_t width, std::int32_t height,
    std::int32_t width_mm, std::int32_t height_mm, std::int32_t resolution, bool borderless) {
  SZELProductInfo record;
  std::memset(&record, 0, sizeof record);
  record.nStructureVersion = kZELPrintRecordVersion;
  record.nOrderID = task_id;
  record.ePaperKind = paper_kind;
  record.nPaperType = paper_type;
  record.stPaperSize = SZELSize{width, height};
  record.stPaperSizeMilli = SZELSize{width_mm, height_mm};
  record.ePaperSourceNo = paper_source;
  record.eMagazineID = magazine_id;
  record.nSenderIP = 0;
  record.ePrintQuality = quality;
  record.nResolution = resolution;
  record.bBorderless = borderless ? 1 : 0;
  auto product = std::make_unique<CZELCProduct>();
  const int rc = product->SetProductInfo(record, true);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_WORD("nRet == ZELERROR_NO_ERROR", "bail");
    return nullptr;
  }
  product->SetItemID(connection);
  Set(product.get(), kWaiting);
  return product;
}

std::unique_ptr<CZELCPageInfo> CZELCPSRequestSpooler::CreatePage(std::int32_t connection, std::int32_t page_id,
                                                                 const SZELPagePrintInfo& page,
                                                                 std::int32_t image_kind, const char16_t* image_name,
                                                                 std::int32_t image_offset) {
  auto item = std::make_unique<CZELCPageInfo>(page_id);
  if (item->SetPageRecord(page) != ZELERROR_NO_ERROR) {
    ZEL_TRACE_WORD("nRet == ZELERROR_NO_ERROR", "bail");
    return nullptr;
  }
  item->SetImageSourceKind(image_kind);
  const std::u16string name = image_name ? std::u16string(image_name) : std::u16string();
  if (image_kind == 0)
    item->SetImageFileName(name);
  else if (image_kind == 1)
    item->SetSharedMemoryName(name);
  else
    return nullptr;
  item->SetImageDataOffset(image_offset);
  item->SetItemID(connection);
  item->SetVersion(kZELPrintRecordVersion);
  Set(item.get(), kWaiting);
  return item;
}

int CZELCPSRequestSpooler::AddWorkingPage(bool end_page) {
  if (end_page) working_page_->SetEndPage(true);
  const int rc = working_product_->AddPage(printer_, working_page_.get());
  if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
  working_page_.release();
  return ZELERROR_NO_ERROR;
}

int CZELCPSRequestSpooler::AddWorkingSorter() {
  const int rc = current_task_->AddChild(working_sorter_.get());
  if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
  working_sorter_.release();
  return ZELERROR_NO_ERROR;
}

int CZELCPSRequestSpooler::SetRequestToPrintPage(std::int32_t connection, std::int32_t task_id, std::int32_t page_id,
                                                 std::int32_t paper_source, std::int32_t magazine_id,
                                                 std::int32_t quality, std::int32_t paper_kind,
                                                 std::int32_t paper_type, std::int32_t width, std::int32_t height,
                                                 std::int32_t width_mm, std::int32_t height_mm,
                                                 const SZELPagePrintInfo* page, std::int32_t image_kind,
                                                 const char16_t* image_name, std::int32_t image_offset) {
  std::lock_guard lk(lock_);
  return ZelGuard([&]() -> int {
    if (locked_task_ == 0 || task_id != locked_task_ || !current_task_)
      return Bail("m_nLockedTaskID == in_nTaskID", ZELERROR_CPS_NOT_LOCKED_TASK);
    if (IsTaskCanceled(task_id)) {
      ZEL_TRACE_MSG("CZELCPSRequestSpooler::SetRequestToPrintPage",
                    "PSC$ Task is canceled. Reject new print request. taskID[%d]", task_id);
      return ZELERROR_PARAMETER;
    }
    if (image_offset < 0 || !page) return Bail("in_nImageDataOffset >= 0", ZELERROR_PARAMETER);
    auto product = CreateProduct(connection, task_id, paper_source, magazine_id, quality, paper_kind, paper_type,
                                 width, height, width_mm, height_mm, kProductResolution, page->bBorderless != 0);
    if (!product) return Bail("pNewProduct != NULL", ZELERROR_MEMORY);
    auto item = CreatePage(connection, page_id, *page, image_kind, image_name, image_offset);
    if (!item) return Bail("pNewPage != NULL", ZELERROR_MEMORY);
    if (working_sorter_) {
      const int rc = AddWorkingSorter();
      if (rc != ZELERROR_NO_ERROR) return rc;
    }
    if (!working_product_) {
      const int rc = current_task_->AddChild(product.get());
      if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
      working_product_ = product.release();
      working_page_ = std::move(item);
      return ZELERROR_NO_ERROR;
    }
    if (!working_page_) return Bail("m_pWorkingPageInfo != NULL", ZELERROR_STATE);
    const bool same = working_page_->IsBorderless() == item->IsBorderless() &&
                      working_page_->GetRotateAngle() == item->GetRotateAngle() &&
                      working_product_->GetPaperType() == product->GetPaperType() &&
                      working_product_->GetPaperKind() == product->GetPaperKind() &&
                      working_product_->GetPaperSource() == product->GetPaperSource() &&
                      working_product_->GetMagazineID() == product->GetMagazineID() &&
                      working_product_->GetPrintQuality() == product->GetPrintQuality() &&
                      working_product_->GetPaperSize().nWidth == product->GetPaperSize().nWidth &&
                      working_product_->GetPaperSize().nHeight == product->GetPaperSize().nHeight;
    int rc = AddWorkingPage(!same);
    if (rc != ZELERROR_NO_ERROR) return rc;
    if (!same) {
      rc = current_task_->AddChild(product.get());
      if (rc != ZELERROR_NO_ERROR) {
        // The page before stays its product's end page; the new page waits
        // for a product of its own.
        working_product_ = nullptr;
        return Failed("nRet == ZELERROR_NO_ERROR", rc);
      }
      working_product_ = product.release();
    }
    working_page_ = std::move(item);
    return ZELERROR_NO_ERROR;
  });
}

int CZELCPSRequestSpooler::SetRequestToMoveUpSorterTray(std::int32_t connection, std::int32_t task_id) {
  std::lock_guard lk(lock_);
  return ZelGuard([&]() -> int {
    if (locked_task_ == 0 || task_id != locked_task_) return Bail("m_nLockedTaskID == in_nTaskID", ZELERROR_PARAMETER);
    if (!current_task_) return Bail("m_pCurrentTask != NULL", ZELERROR_CPS_NOT_LOCKED_TASK);
    if (working_sorter_) {
      const int rc = AddWorkingSorter();
      if (rc != ZELERROR_NO_ERROR) return rc;
    }
    if (working_product_ && working_page_) {
      const int rc = AddWorkingPage(true);
      if (rc != ZELERROR_NO_ERROR) return rc;
    }
    auto sorter = std::make_unique<CZELCRequestSorter>();
    sorter->SetItemID(connection);
    working_sorter_ = std::move(sorter);
    working_product_ = nullptr;
    working_page_.reset();
    return ZELERROR_NO_ERROR;
  });
}

int CZELCPSRequestSpooler::CloseWorkingItems(bool close_task) {
  if (current_task_ && working_sorter_) {
    const int rc = AddWorkingSorter();
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  if (working_product_ && working_page_) {
    const int rc = AddWorkingPage(true);
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  working_product_ = nullptr;
  working_page_.reset();
  if (close_task && current_task_) {
    const int rc = current_task_->MarkLastItem();
    if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    current_task_ = nullptr;
  }
  return ZELERROR_NO_ERROR;
}

int CZELCPSRequestSpooler::SetRequestToCancel(std::int32_t, std::int32_t task_id, std::int32_t page_id) {
  std::lock_guard lk(lock_);
  return ZelGuard([&]() -> int {
    if (task_id == 0) return Bail("in_nTaskID != 0", ZELERROR_PARAMETER);
    CZELCTask* task = GetTaskFromID(task_id);
    if (!task) return Bail("pTargetTask != NULL", ZELERROR_PARAMETER);
    if (page_id != 0) {
      if (task->IsCanceled()) {
        ZEL_TRACE_WORD("! pTargetTask->IsCanceled()", "bail");
        return ZELERROR_NO_ERROR;
      }
      if (working_page_ && task == current_task_ && working_page_->GetClientUniquePageID() == page_id)
        return working_page_->Cancel(printer_, true);
      return task->Cancel(printer_, page_id);
    }
    if (task == current_task_) {
      const int rc = CloseWorkingItems(false);
      if (rc != ZELERROR_NO_ERROR) return rc;
    }
    const int rc = task->Cancel(printer_, 0);
    if (rc == ZELERROR_NO_ERROR) printer_->RemoveTaskIDCancelInfoAsync(task_id);
    return rc;
  });
}

int CZELCPSRequestSpooler::SendRequestToServer() {
  std::lock_guard lk(lock_);
  return ZelGuard([&]() -> int {
    CZELCTask* task = FindTaskToSend();
    if (!task) return ZELERROR_NO_ERROR;
    const int rc = task->SendNextRequest(printer_);
    if (rc != ZELERROR_NO_ERROR)
      ZEL_TRACE_MSG("CZELCPSRequestSpooler::SendRequestToServer", "PSC$ !!!! Thread Error SendRequestToServer()");
    return rc;
  });
}

int CZELCPSRequestSpooler::UpdateRequestStatusAtProductStart(const SZELPrintProgressInfo* record) {
  std::lock_guard lk(lock_);
  if (!record) return ZELERROR_PARAMETER;
  return ZelGuard([&]() -> int {
    const std::u16string id = Field(record->szProductID);
    for (auto& [task_id, task] : tasks_) {
      if (!task) return Bail("p.second != NULL", ZELERROR_CPS_TREE);
      if (task->HasProduct(id.c_str())) return task->UpdateRequestStatusAtProductStart(id.c_str());
    }
    ZEL_TRACE_MSG("CZELCPSRequestSpooler::UpdateRequestStatusAtProductStart",
                  "PSC$ !!!! Mismatch Client & Server Communication. Target Product Not Found. in_strProductID[%s]",
                  ToUtf8(id).c_str());
    return ZELERROR_NO_ERROR;
  });
}

int CZELCPSRequestSpooler::UpdateRequestStatusAtPrintProgress(const SZELPrintProgressInfo* record) {
  std::lock_guard lk(lock_);
  if (!record) return ZELERROR_PARAMETER;
  return ZelGuard([&]() -> int {
    const std::u16string name = Field(record->szPageFileName);
    CZELCPageInfo* page = GetPageFromFileName(name.c_str());
    // The canceled flag is the record's byte at 268: the product is being
    // canceled. The record still reports a page that came out; a page the
    // client canceled is then reported printed, not canceled.
    if (record->byMark != 0 && !(page && page->IsCancelPending())) {
      ZEL_TRACE_MSG("CZELCPSRequestSpooler::UpdateRequestStatusAtPrintProgress",
                    "PSC$ UpdateRequestStatusAtPrintProgress Canceled Throu.");
      return ZELERROR_NO_ERROR;
    }
    if (!page) return Bail("pTargetPage != NULL", ZELERROR_CPS_INVALID_NOTICE);
    const int rc = page->UpdateRequestStatusAtPrintProgress(*record, printer_);
    if (rc != ZELERROR_NO_ERROR) return rc;
    if (CZELCProduct* product = page->GetParentProduct()) product->SettleCanceledPagesBefore(page);
    return ZELERROR_NO_ERROR;
  });
}

int CZELCPSRequestSpooler::UpdateRequestStatusAtCancel(const void* data) {
  std::lock_guard lk(lock_);
  if (!data) return ZELERROR_CPS_INVALID_NOTICE;
  return ZelGuard([&]() -> int {
    SZELPrintCancelInfo record;
    std::memcpy(&record, data, sizeof record);
    if (record.eTarget == 0) {
      const std::u16string id = Field(record.szProductID);
      CZELCProduct* product = GetProductFromID(id.c_str());
      ZEL_TRACE_MSG("CZELCPSRequestSpooler::UpdateRequestStatusAtCancel",
                    "PSC$ UpdateRequestStatusAtCancel(). Product Cancel[%s]", ToUtf8(id).c_str());
      if (!product) return Bail("pProduct != NULL", ZELERROR_CPS_INVALID_NOTICE);
      const int rc = product->UpdateRequestStatusAtCancel();
      if (rc == ZELERROR_NO_ERROR) {
        bool any = false;
        for (int i = 0; i < product->GetChildCount(); ++i)
          if (CZELPrintBaseItem* page = product->GetContainerChildObject(i)) any = any || ZELCStatus_IsCancel(Of(page));
        if (any) TaskCanceledByServer(product);
      }
      return rc;
    }
    if (record.eTarget == 1) {
      const std::u16string name = Field(record.szImageName);
      CZELCPageInfo* page = GetPageFromFileName(name.c_str());
      ZEL_TRACE_MSG("CZELCPSRequestSpooler::UpdateRequestStatusAtCancel",
                    "PSC$ UpdateRequestStatusAtCancel(). Image Cancel[%s]", ToUtf8(name).c_str());
      if (!page) return Bail("pPageInfo != NULL", ZELERROR_CPS_INVALID_NOTICE);
      const int rc = page->UpdateRequestStatusAtCancel();
      if (rc == ZELERROR_NO_ERROR && ZELCStatus_IsCancel(Of(page))) TaskCanceledByServer(page->GetParentProduct());
      return rc;
    }
    return ZELERROR_CPS_INVALID_NOTICE;
  });
}

int CZELCPSRequestSpooler::UpdateRequestStatusAtNGRetryEffective() {
  std::lock_guard lk(lock_);
  return UpdateAllTasksStatus(true);
}

int CZELCPSRequestSpooler::UpdateRequestStatusAtAbnormalTerminate() {
  std::lock_guard lk(lock_);
  return UpdateAllTasksStatus(false);
}

int CZELCPSRequestSpooler::UpdateRequestStatusAtServerRestart(int* ended) {
  if (!ended) return ZELERROR_PARAMETER;
  *ended = 0;
  std::lock_guard lk(lock_);
  return ZelGuard([&]() -> int {
    for (auto& [task_id, task] : tasks_) {
      if (!task) continue;
      bool lost = false;
      const int rc = task->UpdateRequestStatusAtServerRestart(printer_, &lost);
      if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
      if (lost) ++*ended;
    }
    return ZELERROR_NO_ERROR;
  });
}

int CZELCPSRequestSpooler::UpdateAllTasksStatus(bool retry_effective) {
  return ZelGuard([&]() -> int {
    for (auto& [task_id, task] : tasks_) {
      if (!task || Of(task.get()) == 0) continue;
      const int rc = retry_effective ? task->UpdateRequestStatusAtNGRetryEffective(printer_)
                                     : task->UpdateRequestStatusAtAbnormalTerminate(printer_);
      if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    }
    return ZELERROR_NO_ERROR;
  });
}

int CZELCPSRequestSpooler::UpdateRequestStatusAtPageDataSent(const SZELSendPageDataInfo* record, int result) {
  std::lock_guard lk(lock_);
  if (!record) return ZELERROR_PARAMETER;
  return ZelGuard([&]() -> int {
    CZELCTask* task = GetTaskFromID(record->nTaskID);
    if (!task) return Bail("pTask != NULL", ZELERROR_CPS_TREE);
    return task->UpdateRequestStatusAtPageDataSent(printer_, *record, result);
  });
}

int CZELCPSRequestSpooler::UpdateRequestStatusAtServerIdle() {
  std::lock_guard lk(lock_);
  return ZelGuard([&]() -> int {
    for (auto& [task_id, task] : tasks_) {
      if (!task || Of(task.get()) == 0) continue;
      const int count = task->GetChildCount();
      for (int i = 0; i < count; ++i)
        if (auto* product = dynamic_cast<CZELCProduct*>(task->GetContainerChildObject(i)))
          product->SettlePagesCanceledAtServer();
    }
    return ZELERROR_NO_ERROR;
  });
}

int CZELCPSRequestSpooler::DeleteCompletedTask() {
  std::lock_guard lk(lock_);
  return ZelGuard([&]() -> int {
    CZELCTask* task = FindTaskToComplete();
    if (!task) return ZELERROR_NO_ERROR;
    bool complete = false;
    const int rc = task->CheckComplete(printer_, &complete);
    if (complete) {
      const std::int32_t id = task->GetTaskID();
      printer_->RemoveTaskIDCancelInfoAsync(id);
      DeleteTask(id);
    }
    return rc;
  });
}

int CZELCPSRequestSpooler::RecoverClientDisconnect(std::int32_t connection) {
  std::int32_t locked = 0;
  {
    std::lock_guard lk(lock_);
    if (current_task_ && current_task_->GetItemID() == connection) locked = current_task_->GetTaskID();
  }
  if (locked != 0) Unlock(connection, locked);
  std::lock_guard lk(lock_);
  ZelGuard([&]() -> int {
    for (auto& [task_id, task] : tasks_) {
      if (!task || task->GetItemID() != connection) continue;
      ZEL_TRACE_MSG("CZELCPSRequestSpooler::RecoverClientDisconnect",
                    "PSC$ Client Process Disconnect..Recover Cancel. TaskID[%d]", task_id);
      if (task->Cancel(printer_, 0) == ZELERROR_NO_ERROR) printer_->RemoveTaskIDCancelInfoAsync(task_id);
    }
    return ZELERROR_NO_ERROR;
  });
  return ZELERROR_NO_ERROR;
}

int CZELCPSRequestSpooler::CountPendingCopies(std::int32_t* waiting, std::int32_t* sent) {
  std::lock_guard lk(lock_);
  if (!waiting || !sent) return ZELERROR_PARAMETER;
  return ZelGuard([&]() -> int {
    *waiting = 0;
    *sent = 0;
    for (auto& [task_id, task] : tasks_) {
      std::int32_t w = 0, s = 0;
      const int rc = task->CountPendingCopies(&w, &s);
      if (rc != ZELERROR_NO_ERROR) return rc;
      *waiting += w;
      *sent += s;
    }
    if (working_page_) *waiting += working_page_->GetPrintCount();
    return ZELERROR_NO_ERROR;
  });
}

int CZELCPSRequestSpooler::GetPageStatus(std::int32_t page_id, std::int32_t* status) {
  std::lock_guard lk(lock_);
  if (!status) return ZELERROR_PARAMETER;
  return ZelGuard([&]() -> int {
    *status = 0;
    for (auto& [task_id, task] : tasks_) {
      if (CZELCPageInfo* page = task->GetPageFromUniqueID(page_id)) {
        *status = page->GetStatus();
        return ZELERROR_NO_ERROR;
      }
    }
    if (working_page_ && working_page_->GetClientUniquePageID() == page_id) {
      *status = working_page_->GetStatus();
      return ZELERROR_NO_ERROR;
    }
    return ZELERROR_CPS_NO_PAGE;
  });
}

bool CZELCPSRequestSpooler::HasTasks() {
  std::lock_guard lk(lock_);
  return !tasks_.empty();
}

std::size_t CZELCPSRequestSpooler::TaskCount() {
  std::lock_guard lk(lock_);
  return tasks_.size();
}

bool CZELCPSRequestSpooler::IsTaskCanceled(std::int32_t task_id) {
  CZELCTask* task = GetTaskFromID(task_id);
  if (!task) {
    ZEL_TRACE_WORD("pTask != NULL", "bail");
    return false;
  }
  return task->IsCanceled();
}

CZELCTask* CZELCPSRequestSpooler::GetTaskFromID(std::int32_t task_id) {
  auto it = tasks_.find(task_id);
  return it == tasks_.end() ? nullptr : it->second.get();
}

CZELCTask* CZELCPSRequestSpooler::FindTaskToSend() {
  for (auto& [id, task] : tasks_)
    if (Of(task.get()) & kSending) return task.get();
  for (auto& [id, task] : tasks_)
    if (Of(task.get()) & kWaiting) return task.get();
  return nullptr;
}

CZELCTask* CZELCPSRequestSpooler::FindCanceledWaitingTask() {
  for (auto& [id, task] : tasks_)
    if (task->IsCanceledWhileWaiting()) return task.get();
  return nullptr;
}

CZELCTask* CZELCPSRequestSpooler::FindTaskToComplete() {
  if (CZELCTask* task = FindCanceledWaitingTask()) return task;
  if (tasks_.empty()) return nullptr;
  CZELCTask* first = tasks_.begin()->second.get();
  return (Of(first) & kFinished) ? first : nullptr;
}

CZELCPageInfo* CZELCPSRequestSpooler::GetPageFromFileName(const char16_t* name) {
  char16_t id[64] = {};
  int page_no = 0;
  bool last = false;
  static const char kHandle = 0;
  const int rc = ParseProductIDFromPageFileName(&kHandle, name, id, &page_no, &last);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", rc);
    return nullptr;
  }
  return GetPageFromProductID(id, page_no);
}

CZELCPageInfo* CZELCPSRequestSpooler::GetPageFromProductID(const char16_t* product_id, std::int32_t page_no) {
  CZELCProduct* product = GetProductFromID(product_id);
  if (!product) {
    ZEL_TRACE_WORD("pProduct != NULL", "bail");
    return nullptr;
  }
  return product->GetPageFromPageNo(page_no);
}

CZELCProduct* CZELCPSRequestSpooler::GetProductFromID(const char16_t* product_id) {
  for (auto& [id, task] : tasks_)
    if (CZELCProduct* product = task->GetProductFromID(product_id)) return product;
  return nullptr;
}

void CZELCPSRequestSpooler::DeleteAllTasks() { tasks_.clear(); }

void CZELCPSRequestSpooler::DeleteTask(std::int32_t task_id) {
  auto it = tasks_.find(task_id);
  if (it != tasks_.end()) {
    if (current_task_ == it->second.get()) {
      current_task_ = nullptr;
      working_product_ = nullptr;
    }
    tasks_.erase(it);
  }
  ZEL_TRACE_MSG("CZELCPSRequestSpooler::DeleteTask", "PSC$ [Task Delete] - TaskID[%d] remain task count(%d)", task_id,
                static_cast<int>(tasks_.size()));
}
