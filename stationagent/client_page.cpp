#include "stationagent/client_page.h"

#include <cstring>
#include <memory>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/text.h"
#include "station/station_core.h"
#include "stationagent/client_notice.h"
#include "stationagent/client_product.h"
#include "stationagent/client_task.h"
#include "stationagent/cps_errors.h"
#include "stationagent/cps_printer.h"
#include "stationagent/print_item_support.h"
#include "stationagent/request_status.h"

using namespace zel;
using zel::cpsitem::Failed;
using zel::cpsitem::Text;
using namespace cpsstatus;

CZELCPageInfo::CZELCPageInfo(std::int32_t page_id) : page_id_(page_id) {}

CZELCPageInfo::~CZELCPageInfo() = default;

int CZELCPageInfo::SetEndPage(bool value) {
  const int rc = CZELPageInfo::SetEndPage(value);
  if (rc != ZELERROR_NO_ERROR) return rc;
  return SetLastItem(value);
}

std::int32_t CZELCPageInfo::GetImageSourceKind() { return image_kind_; }
void CZELCPageInfo::SetImageSourceKind(std::int32_t kind) { image_kind_ = kind; }
std::u16string CZELCPageInfo::GetSharedMemoryName() { return shared_memory_name_; }
void CZELCPageInfo::SetSharedMemoryName(const std::u16string& name) { shared_memory_name_ = name; }
std::int32_t CZELCPageInfo::GetImageDataOffset() { return image_offset_; }
void CZELCPageInfo::SetImageDataOffset(std::int32_t offset) { image_offset_ = offset; }
bool CZELCPageInfo::IsQueued() { return queued_; }
void CZELCPageInfo::SetQueued(bool flag) { queued_ = flag; }
std::int32_t CZELCPageInfo::GetClientUniquePageID() { return page_id_; }
std::int32_t CZELCPageInfo::GetPrintedCopies() { return printed_copies_; }

bool CZELCPageInfo::SettlePassedOver() {
  if (Of(this) != (kStarted | kCanceled)) return false;
  ZEL_TRACE_MSG("CZELCPageInfo::SettlePassedOver", "PSC$ Canceled Page Passed Over By Server. PageClientUniqueID[%d]",
                page_id_);
  Set(this, kFinished | kCanceled | kDone);
  return true;
}

bool CZELCPageInfo::IsCancelPending() { return Of(this) == (kStarted | kCanceled); }

CZELCProduct* CZELCPageInfo::GetParentProduct() { return dynamic_cast<CZELCProduct*>(GetParent()); }

std::string CZELCPageInfo::Describe() {
  CZELCProduct* product = GetParentProduct();
  const std::string id = product ? ToUtf8(product->GetProductID()) : std::string("BuffuringPage. Product Empty");
  char buf[256];
  std::snprintf(buf, sizeof buf, "PrdctID[%s] PageNo[%d] PageClientUniqueID[%d] bEnd[%d]", id.c_str(), GetPageNo(),
                page_id_, IsEndPage() ? 1 : 0);
  return buf;
}

int CZELCPageInfo::SetInitialStatus(CZELCPSPrinter* printer, std::uint32_t product_status, bool* rejected) {
  if (!printer) return Failed("in_pPrinter != NULL", ZELERROR_PARAMETER);
  if (!rejected) return ZELERROR_PARAMETER;
  *rejected = false;
  if (printer->HasAbnormalTerminateEvent() || (GetErrorRetry() == 1 && printer->HasNGRetryEvent())) {
    Set(this, kRejected);
    *rejected = true;
  } else if (product_status & kAbnormal) {
    Set(this, kRejected);
    *rejected = true;
  } else {
    Set(this, kWaiting | kNormal);
  }
  return ZELERROR_NO_ERROR;
}

int CZELCPageInfo::SendRequest(CZELCPSPrinter* printer) {
  if (!printer) return Failed("in_pPrinter != NULL", ZELERROR_PARAMETER);
  CZELCProduct* product = GetParentProduct();
  if (!product) return Failed("GetParentProduct() != NULL", ZELERROR_CPS_TREE);
  CZELCTask* task = product->GetParentTask();
  if (!task) return Failed("GetParentProduct()->GetParentTask() != NULL", ZELERROR_CPS_TREE);
  if (!(Of(this) & kWaiting)) return ZELERROR_NO_ERROR;

  auto record = std::make_unique<SZELSendPageDataInfo>();
  std::memset(record.get(), 0, sizeof *record);
  std::u16string name;
  if (image_kind_ == 1) {
    name = shared_memory_name_;
    record->nImageSource = 2;
  } else {
    name = GetImageFileName();
    record->nImageSource = 1;
  }
  constexpr std::size_t kNameMax = std::size(SZELSendPageDataInfo{}.szImageSourceName) - 1;
  if (name.size() > kNameMax) return Failed("wcslen(strImageSource) < 1024", ZELERROR_PARAMETER);
  record->nPrinterID = static_cast<std::int32_t>(printer->PrinterID());
  record->nTaskID = task->GetTaskID();
  const std::u16string id = product->GetProductID();
  std::memcpy(record->szProductID, id.data(), std::min<std::size_t>(id.size(), 63) * sizeof(char16_t));
  const int got = GetPageRecord(record->stPageInfo);
  if (got != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", got);
  std::memcpy(record->szImageSourceName, name.data(), name.size() * sizeof(char16_t));
  record->nImageDataOffset = image_offset_;
  record->nClientUniquePageID = page_id_;

  const int added = printer->AddSendPageDataInfoAsync(*record);
  ZEL_TRACE_MSG("CZELCPageInfo::SendRequest",
                "PSC$ in_pPrinter->AddSendPageDataInfoAsync() PrinterID[%d] ProductID[%s] PageNo[%d] UniqueID[%d] "
                "bEnd[%d] nAddRet[%d]",
                record->nPrinterID, ToUtf8(id).c_str(), GetPageNo(), page_id_, IsEndPage() ? 1 : 0, added);
  // A record the list could not take leaves the page unqueued: the next
  // send step tries again.
  if (added != ZELERROR_NO_ERROR) return added;
  TracePageInfo();
  queued_ = true;
  return ZELERROR_NO_ERROR;
}

int CZELCPageInfo::UpdateRequestStatusAtPageDataSent(CZELCPSPrinter* printer, const SZELSendPageDataInfo&,
                                                     int result) {
  const std::uint32_t status = Of(this);
  if (status == 0) return ZELERROR_NO_ERROR;
  if (status & kFinished) {
    ZEL_TRACE_MSG("CZELCPageInfo::UpdateRequestStatusAtPageDataSent",
                  "PSC$ UpdateStatus PageDataSent - Too Late. Already Waiting for ClientProccess Notify. "
                  "PageClientUniqueID[%d]",
                  page_id_);
    return ZELERROR_NO_ERROR;
  }
  CZELCProduct* product = GetParentProduct();
  if (result != ZELERROR_NO_ERROR) {
    Set(this, kFinished | kAbnormal | kDone);
    if (product) {
      MarkAbnormal(product);
      MarkAbnormal(product->GetParentTask());
    }
    return ZELERROR_NO_ERROR;
  }
  if (product && (Of(product) & kStarted))
    Set(this, (status & ~0xBu) | kStarted);
  else
    Set(this, (status & ~0xDu) | kSent);
  // The page has moved on whatever the client answers: a failed notice must
  // not stop its product from taking note of its end page.
  const int rc = SendCompleteNotifyToClient(printer, ZELCPSNotify_PageDataSent);
  if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", rc);
  return ZELERROR_NO_ERROR;
}

int CZELCPageInfo::UpdateRequestStatusAtPrintProgress(const SZELPrintProgressInfo& record, CZELCPSPrinter* printer) {
  const std::uint32_t status = Of(this);
  if (!(status & kStarted)) {
    ZEL_TRACE_MSG("CZELCPageInfo::UpdateRequestStatusAtPrintProgress",
                  "PSC$ !!! mismatch Client Page state and from Server Notify. obj state[%d]", static_cast<int>(status));
    return ZELERROR_NO_ERROR;
  }
  const std::int32_t count = GetPrintCount();
  if (record.nCopiesToPrint != count) {
    ZEL_TRACE_MSG("CZELCPageInfo::UpdateRequestStatusAtPrintProgress",
                  "PSC$ !!! mismatch Client Page count and from Server Count. PrintCount[%d] / "
                  "stPrintCount.nDenominator[%d]",
                  count, record.nCopiesToPrint);
    return ZELERROR_NO_ERROR;
  }
  printed_copies_ = record.nCopiesPrinted;
  ordered_copies_ = record.nCopiesToPrint;
  const std::string name = Text(record.szPageFileName, 64);
  if (printed_copies_ < count) {
    ZEL_TRACE_MSG("CZELCPageInfo::UpdateRequestStatusAtPrintProgress",
                  "PSC$ UpdateRequestStatusAtPrintProgress PageCount.    [%s]:[%d]/[%d]", name.c_str(), printed_copies_,
                  count);
    SendCompleteNotifyToClient(printer, ZELCPSNotify_PagePrinted);
    return ZELERROR_NO_ERROR;
  }
  ZEL_TRACE_MSG("CZELCPageInfo::UpdateRequestStatusAtPrintProgress",
                "PSC$ UpdateRequestStatusAtPrintProgress PageCount OK. [%s]:[%d]/[%d]", name.c_str(), printed_copies_,
                count);
  std::uint32_t next = status;
  if (ZELCStatus_IsCancel(next)) {
    ZEL_TRACE_MSG("CZELCPageInfo::UpdateRequestStatusAtPrintProgress",
                  "PSC$ PrintProgress State [Cancel] -> [Print]. [%s]:[%d]/[%d]", name.c_str(), printed_copies_, count);
    next = (next & ~0xE0u) | kNormal;
  }
  Set(this, next | kFinished);
  return ZELERROR_NO_ERROR;
}

int CZELCPageInfo::Cancel(CZELCPSPrinter* printer, bool single_page) {
  if (!printer) return Failed("in_pPrinter != NULL", ZELERROR_PARAMETER);
  const std::uint32_t status = Of(this);
  if (status == 0) return ZELERROR_NO_ERROR;
  if (status & kFinished) {
    ZEL_TRACE_MSG("CZELCPageInfo::Cancel",
                  "PSC$ Cancel Reject. Already Waiting for ClientProccess Notify. PageClientUniqueID[%d]", page_id_);
    return ZELERROR_NO_ERROR;
  }
  const std::int32_t printer_id = static_cast<std::int32_t>(printer->PrinterID());
  CZELCProduct* product = GetParentProduct();
  if (ZELCStatus_IsAtServer(status)) {
    if (!product) return Failed("pParentProduct != NULL", ZELERROR_CPS_TREE);
    if (single_page) {
      std::u16string name;
      int rc = GetPageFileName(&name, true);
      if (rc != ZELERROR_NO_ERROR) return rc;
      char16_t text[512] = {};
      std::memcpy(text, name.data(), std::min<std::size_t>(name.size(), 511) * sizeof(char16_t));
      char16_t id[64] = {};
      const std::u16string pid = product->GetProductID();
      std::memcpy(id, pid.data(), std::min<std::size_t>(pid.size(), 63) * sizeof(char16_t));
      rc = ZEL_ClientCtrlPrintStatus(printer->PrinterID(), id, 0, 1, text);
      ZEL_TRACE_MSG("CZELCPageInfo::Cancel",
                    "PSC$ Canceled Page To Server. ZEL_ClientCtrlPrintStatus(). nRet[%d] PrinterID[%d] PageName[%s] "
                    "PageClientUniqueID[%d]",
                    rc, printer_id, ToUtf8(name).c_str(), page_id_);
      if (rc != ZELERROR_NO_ERROR) return rc;
      canceled_at_server_ = true;
    }
    Set(this, kStarted | kCanceled);
    return ZELERROR_NO_ERROR;
  }
  if (single_page) {
    printer->SetSendPageDataClientCancel(page_id_, 1);
    SetClientCancel(true);
    SetImageFileName(u"");
    shared_memory_name_.clear();
    ZEL_TRACE_MSG("CZELCPageInfo::Cancel", "PSC$ Canceled Page Reject. Try Next AsyncCancel. PrinterID[%d] %s",
                  printer_id, Describe().c_str());
    return ZELERROR_CPS_CANCEL_LATER;
  }
  if (!product) return Failed("pParentProduct != NULL", ZELERROR_CPS_TREE);
  if (ZELCStatus_IsAtServer(Of(product))) {
    if (queued_) {
      bool removed = false;
      const int rc = printer->CancelSendPageDataInfoAsync(page_id_, &removed);
      ZEL_TRACE_MSG("CZELCPageInfo::Cancel",
                    "PSC$ Canceled Page. CancelSendPageDataInfoAsync(). PrinterID[%d] %s nRet[%d]", printer_id,
                    Describe().c_str(), rc);
      if (rc != ZELERROR_NO_ERROR) return rc;
      if (!removed) {
        Set(this, kStarted | kCanceled);
        ZEL_TRACE_MSG("CZELCPageInfo::Cancel",
                      "PSC$ Canceled Page. Wait From Server Cancel Notify. PrinterID[%d] %s", printer_id,
                      Describe().c_str());
        return ZELERROR_NO_ERROR;
      }
    } else {
      ZEL_TRACE_MSG("CZELCPageInfo::Cancel",
                    "PSC$ Canceled Page. page is a async send list addition waiting. PrinterID[%d] %s nRet[%d]",
                    printer_id, Describe().c_str(), 0);
    }
  } else {
    ZEL_TRACE_MSG("CZELCPageInfo::Cancel", "PSC$ Canceled Page. ParentProduct NoSend. PrinterID[%d] %s nRet[%d]",
                  printer_id, Describe().c_str(), 0);
  }
  Set(this, kFinished | kCanceled | kDone);
  ZEL_TRACE_MSG("CZELCPageInfo::Cancel", "PSC$ Canceled Page Local. PrinterID[%d] %s", printer_id,
                Describe().c_str());
  return ZELERROR_NO_ERROR;
}

int CZELCPageInfo::CheckComplete(CZELCPSPrinter* printer, bool* complete) {
  if (!printer) return Failed("in_pPrinter != NULL", ZELERROR_PARAMETER);
  if (!complete) return ZELERROR_PARAMETER;
  *complete = false;
  const std::uint32_t status = Of(this);
  if (!ZELCStatus_IsWaitingForNotifyClientProcess(status))
    return Failed("ZELCStatus_IsWaitingForNotifyClientProcess(m_unStatus)", ZELERROR_CPS_INVALID_NOTICE);
  const std::int16_t type = (status & kNormal)     ? ZELCPSNotify_PagePrinted
                            : (status & kCanceled) ? ZELCPSNotify_PageCanceled
                                                   : ZELCPSNotify_PageAbnormal;
  const int rc = SendCompleteNotifyToClient(printer, type);
  if (rc != ZELERROR_NO_ERROR) return rc;
  *complete = true;
  Set(this, 0);
  return ZELERROR_NO_ERROR;
}

int CZELCPageInfo::UpdateRequestStatusAtCancel() {
  const std::uint32_t status = Of(this);
  // A page that came out before the cancel took effect stays printed.
  if ((status & kFinished) && (status & kNormal)) return ZELERROR_NO_ERROR;
  if (status != 0) Set(this, kFinished | kCanceled | kDone);
  return ZELERROR_NO_ERROR;
}

int CZELCPageInfo::DropIfRetryPage(bool* dropped) {
  if (!dropped) return ZELERROR_PARAMETER;
  if (GetErrorRetry() == 1 && Of(this) != 0) {
    Set(this, kRejected);
    *dropped = true;
  }
  return ZELERROR_NO_ERROR;
}

int CZELCPageInfo::UpdateRequestStatusAtAbnormalTerminate() {
  if (Of(this) != 0) Set(this, kRejected);
  return ZELERROR_NO_ERROR;
}

bool CZELCPageInfo::UpdateRequestStatusAtServerRestart() {
  const std::uint32_t status = Of(this);
  if (status == 0 || (status & kFinished)) return false;
  Set(this, kRejected);
  return true;
}

int CZELCPageInfo::GetPageFileName(std::u16string* out, bool image) {
  if (!out) return ZELERROR_PARAMETER;
  CZELCProduct* product = GetParentProduct();
  if (!product) return Failed("pParentProduct != NULL", ZELERROR_CPS_TREE);
  char16_t name[512] = {};
  const std::u16string id = product->GetProductID();
  const int rc = GeneratePageInfoFileName(id.c_str(), image ? 1 : 0, GetPageNo(), IsEndPage(), name);
  if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
  *out = name;
  return ZELERROR_NO_ERROR;
}

int CZELCPageInfo::CountPendingCopies(std::int32_t* waiting, std::int32_t* sent) {
  if (!waiting || !sent) return ZELERROR_PARAMETER;
  const int rc = PrepareRecord();
  if (rc != ZELERROR_NO_ERROR) return rc;
  *waiting = 0;
  *sent = 0;
  const std::uint32_t status = Of(this);
  if (status & kWaiting)
    *waiting = GetPrintCount();
  else if (status & (kSent | kStarted))
    *sent = GetPrintCount() - printed_copies_;
  return ZELERROR_NO_ERROR;
}

int CZELCPageInfo::SendCompleteNotifyToClient(CZELCPSPrinter* printer, std::int16_t type) {
  if (!printer) return Failed("in_pPrinter != NULL", ZELERROR_CPS_INVALID_NOTICE);
  CZELCProduct* product = GetParentProduct();
  if (!product) return Failed("GetParentProduct() != NULL", ZELERROR_CPS_TREE);
  CZELCTask* task = product->GetParentTask();
  if (!task) return Failed("GetParentProduct()->GetParentTask() != NULL", ZELERROR_CPS_TREE);
  const char* what = nullptr;
  switch (type) {
    case ZELCPSNotify_PageDataSent: what = "[DataSend - PageInfo]                          "; break;
    case ZELCPSNotify_PagePrinted: what = "[PrintComplete - PageInfo] Success.            "; break;
    case ZELCPSNotify_PageCanceled: what = "[PrintComplete - PageInfo] Canceled.           "; break;
    case ZELCPSNotify_PageAbnormal: what = "[PrintComplete - PageInfo] Abnormal Terminated."; break;
    default: return ZELERROR_NO_ERROR;
  }
  const std::int32_t printer_id = static_cast<std::int32_t>(printer->PrinterID());
  ZEL_TRACE_MSG("CZELCPageInfo::SendCompleteNotifyToClient",
                "PSC$ To Client Callback %s PrinterID[%d] PageClientUniqueID[%d] PrdctID[%s] PageNo[%d] bEnd[%d]", what,
                printer_id, page_id_, ToUtf8(product->GetProductID()).c_str(), GetPageNo(), IsEndPage() ? 1 : 0);
  const int rc = cpsnotice::Send(printer, GetItemID(), type, task->GetTaskID(), page_id_);
  ZEL_TRACE_MSG("CZELCPageInfo::SendCompleteNotifyToClient", "PSC$ ZEL_CPS_CallbackProcessState() nRet[%d]", rc);
  return rc;
}

void CZELCPageInfo::TracePageInfo() {
  SZELPageInfo r{};
  if (GetPageRecord(r) != ZELERROR_NO_ERROR) return;
  const char* m = "CZELCPageInfo::TracePageInfo";
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.nStructureVersion[%d]", r.nStructureVersion);
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.stBandRect[%d/%d/%d/%d]", r.stBandRect.nLeft, r.stBandRect.nTop,
                r.stBandRect.nRight, r.stBandRect.nBottom);
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.stClipRect[%d/%d/%d/%d]", r.stClipRect.nLeft, r.stClipRect.nTop,
                r.stClipRect.nRight, r.stClipRect.nBottom);
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.stImageSize[%d/%d]", r.stImageSize.nWidth, r.stImageSize.nHeight);
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.nColorDepth[%d]", r.nColorDepth);
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.eColorModel[%d]", r.eColorModel);
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.nPrintCount[%d]", r.nPrintCount);
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.nPageNo[%d]", r.nPageNo);
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.strBackPrint1[%s]", Text(r.strBackPrint1, 128).c_str());
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.strBackPrint2[%s]", Text(r.strBackPrint2, 128).c_str());
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.bEndPage[%d]", r.bEndPage);
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.eErrorRetry[%d]", r.eErrorRetry);
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.nResolution[%d]", r.nResolution);
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.eRotateAngle[%d]", r.eRotateAngle);
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.bBorderless[%d]", r.bBorderless);
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.eFittingType[%d]", r.eFittingType);
  ZEL_TRACE_MSG(m, "PSC$ SZELPageInfo.bClientCancel[%d]", r.bClientCancel);
}
