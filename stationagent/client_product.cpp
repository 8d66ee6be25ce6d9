#include "stationagent/client_product.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/text.h"
#include "station/station_core.h"
#include "stationagent/client_notice.h"
#include "stationagent/client_page.h"
#include "stationagent/client_task.h"
#include "stationagent/cps_errors.h"
#include "stationagent/cps_printer.h"
#include "stationagent/print_item_support.h"
#include "stationagent/request_status.h"

using namespace zel;
using zel::cpsitem::Failed;
using zel::cpsitem::Text;
using namespace cpsstatus;

CZELCProduct::CZELCProduct() : CZELProduct(true) {}

CZELCProduct::~CZELCProduct() { DeleteAllChildren(); }

int CZELCProduct::ForEachPage(const std::function<int(CZELCPageInfo*)>& f) {
  const int count = GetChildCount();
  for (int i = 0; i < count; ++i) {
    auto* page = dynamic_cast<CZELCPageInfo*>(GetContainerChildObject(i));
    if (!page) return Failed("pPage != NULL", ZELERROR_MEMORY);
    const int rc = f(page);
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  return ZELERROR_NO_ERROR;
}

int CZELCProduct::SetInitialStatus(std::uint32_t task_status) {
  if (ZELCStatus_IsCancel(task_status))
    return Failed("! ZELCStatus_IsCancel(in_nParentTaskStatus)", ZELERROR_CPS_TREE);
  Set(this, (task_status & kNormal) ? (kWaiting | kNormal) : kRejected);
  return ZELERROR_NO_ERROR;
}

int CZELCProduct::AddPage(CZELCPSPrinter* printer, CZELCPageInfo* page) {
  if (!page) return Failed("pPage != NULL", ZELERROR_CPS_TREE);
  bool rejected = false;
  int rc = page->SetInitialStatus(printer, Of(this), &rejected);
  if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
  if (!rejected) {
    page->SetPageNo(next_page_no_++);
  } else {
    CZELCTask* task = GetParentTask();
    if (!task) return Failed("pParentTask != NULL", ZELERROR_CPS_TREE);
    page->SetPageNo(-1);
    MarkAbnormal(task);
  }
  rc = AddChild(page);
  if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
  return ZELERROR_NO_ERROR;
}

int CZELCProduct::SendNextRequest(CZELCPSPrinter* printer) {
  if (!printer) return Failed("in_pPrinter != NULL", ZELERROR_CPS_INVALID_NOTICE);
  const std::uint32_t status = Of(this);
  if (!(status & (kNormal | kAbnormal))) return ZELERROR_NO_ERROR;
  if (ZELCStatus_IsAtServer(status)) {
    if (CZELCPageInfo* page = GetNextPageToSend()) return page->SendRequest(printer);
    // An end page that will never be reported as handed over (it ended
    // here, or took the end flag after its data went) must not keep the
    // product sending for ever.
    CZELCPageInfo* last = GetLastPage(false);
    if ((status & kSending) && last && last->IsEndPage() && !(Of(last) & kWaiting))
      Set(this, (status & ~kSendingBits) | kFinished);
    return ZELERROR_NO_ERROR;
  }
  if (!(status & kWaiting)) return ZELERROR_NO_ERROR;
  TraceProductInfo();
  SZELProductInfo record{};
  int rc = GetProductInfo(record);
  if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
  rc = ZEL_ClientSendProductData(printer->PrinterID(), 0, &record);
  if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
  if (cpsdiag::IsOn()) WriteDiagnosticProductFile();
  Set(this, (status & ~0xDu) | kSent | kSending);
  SendCompleteNotifyToClient(printer, ZELCPSNotify_PageDataSent);
  return ZELERROR_NO_ERROR;
}

int CZELCProduct::Cancel(CZELCPSPrinter* printer) {
  if (!printer) return Failed("in_pPrinter != NULL", ZELERROR_CPS_INVALID_NOTICE);
  const std::uint32_t status = Of(this);
  if (status == 0) return ZELERROR_NO_ERROR;
  const std::int32_t printer_id = static_cast<std::int32_t>(printer->PrinterID());
  const std::string id = ToUtf8(GetProductID());
  if (ZELCStatus_IsAtServer(status)) {
    char16_t text[512] = {};
    const int rc = ZEL_ClientCtrlPrintStatus(printer->PrinterID(), GetProductIDText(), 0, 0, text);
    ZEL_TRACE_MSG("CZELCProduct::Cancel",
                  "PSC$ Canceled Product. ZEL_ClientCtrlPrintStatus. nRet[%d] PrinterID[%d] ProductID[%s]", rc,
                  printer_id, id.c_str());
    if (rc != ZELERROR_NO_ERROR) return rc;
    Set(this, kFinished | kCanceled | kStarted);
  } else {
    Set(this, kFinished | kCanceled | kDone);
    ZEL_TRACE_MSG("CZELCProduct::Cancel", "PSC$ Canceled Product. Local. nRet[%d] PrinterID[%d] ProductID[%s]", 0,
                  printer_id, id.c_str());
  }
  return ForEachPage([&](CZELCPageInfo* page) -> int {
    const int rc = page->Cancel(printer, false);
    if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", rc);
    return rc;
  });
}

int CZELCProduct::CheckComplete(CZELCPSPrinter* printer, bool* complete) {
  if (!printer) return Failed("in_pPrinter != NULL", ZELERROR_CPS_INVALID_NOTICE);
  if (!complete) return ZELERROR_PARAMETER;
  *complete = false;
  const std::uint32_t status = Of(this);
  if (!ZELCStatus_IsWaitingForNotifyClientProcess(status))
    return Failed("ZELCStatus_IsWaitingForNotifyClientProcess(m_unStatus)", ZELERROR_CPS_INVALID_NOTICE);
  CZELCPageInfo* page = GetFirstFinishedPage();
  if (!page) return ZELERROR_NO_ERROR;
  bool done = false;
  const int rc = page->CheckComplete(printer, &done);
  if (rc != ZELERROR_NO_ERROR) return rc;
  if (done && HasEndPage() && page == GetContainerChildObject(GetChildCount() - 1)) {
    SendCompleteNotifyToClient(printer, (status & kNormal)     ? kZELCPSNotify_ProductPrinted
                                        : (status & kCanceled) ? kZELCPSNotify_ProductCanceled
                                                               : kZELCPSNotify_ProductAbnormal);
    *complete = true;
    Set(this, 0);
  }
  return ZELERROR_NO_ERROR;
}

int CZELCProduct::UpdateRequestStatusAtProductStart() {
  const std::uint32_t status = Of(this);
  if (status == 0) {
    ZEL_TRACE_MSG("CZELCProduct::UpdateRequestStatusAtProductStart",
                  "PSC$ Already completed Product. nRet[%d] ProductID[%s]", 0, ToUtf8(GetProductID()).c_str());
    return ZELERROR_NO_ERROR;
  }
  ForEachPage([](CZELCPageInfo* page) -> int {
    const std::uint32_t s = Of(page);
    if (s & kSent) Set(page, (s & ~0xBu) | kStarted);
    return ZELERROR_NO_ERROR;
  });
  Set(this, (status & ~0xBu) | kStarted | kFinished);
  return ZELERROR_NO_ERROR;
}

int CZELCProduct::UpdateRequestStatusAtCancel() {
  if (Of(this) == 0) {
    ZEL_TRACE_MSG("CZELCProduct::UpdateRequestStatusAtCancel", "PSC$ Already completed Product. nRet[%d] ProductID[%s]",
                  0, ToUtf8(GetProductID()).c_str());
    return ZELERROR_NO_ERROR;
  }
  Set(this, kFinished | kCanceled | kDone);
  return ForEachPage([](CZELCPageInfo* page) -> int { return page->UpdateRequestStatusAtCancel(); });
}

int CZELCProduct::UpdateRequestStatusAtAbnormalTerminate() {
  if (Of(this) == 0) return ZELERROR_NO_ERROR;
  Set(this, kRejected);
  return ForEachPage([](CZELCPageInfo* page) -> int { return page->UpdateRequestStatusAtAbnormalTerminate(); });
}

bool CZELCProduct::HasUnfinishedPageAtServer() {
  if (Of(this) == 0) return false;
  bool found = false;
  ForEachPage([&](CZELCPageInfo* page) -> int {
    const std::uint32_t s = Of(page);
    found = found || (s != 0 && !(s & kFinished) && ZELCStatus_IsAtServer(s));
    return ZELERROR_NO_ERROR;
  });
  return found;
}

int CZELCProduct::UpdateRequestStatusAtServerRestart(CZELCPSPrinter* printer) {
  if (Of(this) == 0) return ZELERROR_NO_ERROR;
  bool any = false;
  const int rc = ForEachPage([&](CZELCPageInfo* page) -> int {
    if (!page->UpdateRequestStatusAtServerRestart()) return ZELERROR_NO_ERROR;
    any = true;
    if (printer) {
      printer->RemoveUniqueIDSendPageDataInfoAsync(page->GetClientUniquePageID());
      printer->RemoveUniqueIDCancelInfoAsync(page->GetClientUniquePageID());
    }
    return ZELERROR_NO_ERROR;
  });
  if (rc != ZELERROR_NO_ERROR) return rc;
  if (any) {
    // Nothing more of it goes out; its notices are due.
    Set(this, (Of(this) & ~kSendingBits) | kFinished);
    MarkAbnormal(this);
  }
  return ZELERROR_NO_ERROR;
}

int CZELCProduct::UpdateRequestStatusAtPageDataSent(CZELCPSPrinter* printer, const SZELSendPageDataInfo& record,
                                                    int result, bool* finished) {
  if (!finished) return ZELERROR_PARAMETER;
  *finished = false;
  if (Of(this) == 0) return ZELERROR_NO_ERROR;
  CZELCPageInfo* page = GetPageFromUniqueID(record.nClientUniquePageID);
  if (!page) return Failed("pPage != NULL", ZELERROR_CPS_TREE);
  if (!record.byCanceled) {
    const int rc = page->UpdateRequestStatusAtPageDataSent(printer, record, result);
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  if (page->IsEndPage()) {
    Set(this, (Of(this) & ~kSendingBits) | kFinished);
    *finished = true;
  }
  return ZELERROR_NO_ERROR;
}

int CZELCProduct::UpdateRequestStatusAtNGRetryEffective(CZELCPSPrinter* printer, bool* dropped) {
  if (!dropped) return ZELERROR_PARAMETER;
  *dropped = false;
  if (Of(this) == 0) return ZELERROR_NO_ERROR;
  bool nothing_left = false;
  int rc = RenumberPages(printer, dropped, &nothing_left);
  if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
  if (ZELCStatus_IsAtServer(Of(this))) {
    rc = DropRetryPages(dropped);
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  if (*dropped) MarkAbnormal(this);
  if (nothing_left) Set(this, (Of(this) & ~kSendingBits) | kFinished);
  return ZELERROR_NO_ERROR;
}

int CZELCProduct::RenumberPages(CZELCPSPrinter* printer, bool* dropped, bool* nothing_left) {
  if (!printer) return Failed("in_pPrinter != NULL", ZELERROR_CPS_INVALID_NOTICE);
  *nothing_left = true;
  int rc = ZELERROR_NO_ERROR;
  if (GetChildCount() == 0) {
    *nothing_left = false;
    next_page_no_ = 0;
  } else {
    std::int32_t n = 0;
    bool end_cleared = false;
    rc = ForEachPage([&](CZELCPageInfo* page) -> int {
      if (Of(page) & kWaiting) {
        const bool end = page->IsEndPage();
        bool gone = false;
        const int r = page->DropIfRetryPage(&gone);
        if (r != ZELERROR_NO_ERROR) return r;
        if (!gone) {
          page->SetPageNo(n++);
          *nothing_left = false;
        } else {
          page->SetPageNo(-1);
          *dropped = true;
          printer->RemoveUniqueIDSendPageDataInfoAsync(page->GetClientUniquePageID());
          printer->RemoveUniqueIDCancelInfoAsync(page->GetClientUniquePageID());
        }
        if (end) {
          page->SetEndPage(false);
          end_cleared = true;
        }
      } else {
        // A page that ended without a number (-1) does not set the count
        // back onto numbers already given.
        n = std::max(n, page->GetPageNo() + 1);
        *nothing_left = false;
      }
      return ZELERROR_NO_ERROR;
    });
    if (rc != ZELERROR_NO_ERROR) return rc;
    if (end_cleared) {
      for (int i = GetChildCount() - 1; i >= 0; --i) {
        auto* page = dynamic_cast<CZELCPageInfo*>(GetContainerChildObject(i));
        if (page && page->GetPageNo() != -1) {
          page->SetEndPage(true);
          break;
        }
      }
    } else {
      *nothing_left = false;
      next_page_no_ = n;
    }
  }
  const std::string id = ToUtf8(GetProductID());
  ForEachPage([&](CZELCPageInfo* page) -> int {
    ZEL_TRACE_MSG("CZELCProduct::RenumberPages", "PSC$ RenumberPage. ProductID[%s] No[%d] End[%d] ClientUniquePageNo[%d]",
                  id.c_str(), page->GetPageNo(), page->IsEndPage() ? 1 : 0, page->GetClientUniquePageID());
    return ZELERROR_NO_ERROR;
  });
  return rc;
}

int CZELCProduct::DropRetryPages(bool* dropped) {
  return ForEachPage([&](CZELCPageInfo* page) -> int {
    if (!ZELCStatus_IsAtServer(Of(page))) return ZELERROR_NO_ERROR;
    return page->DropIfRetryPage(dropped);
  });
}

int CZELCProduct::CountPendingCopies(std::int32_t* waiting, std::int32_t* sent) {
  if (!waiting || !sent) return ZELERROR_PARAMETER;
  *waiting = 0;
  *sent = 0;
  return ForEachPage([&](CZELCPageInfo* page) -> int {
    std::int32_t w = 0, s = 0;
    const int rc = page->CountPendingCopies(&w, &s);
    if (rc != ZELERROR_NO_ERROR) return rc;
    *waiting += w;
    *sent += s;
    return ZELERROR_NO_ERROR;
  });
}

CZELCPageInfo* CZELCProduct::GetPageFromUniqueID(std::int32_t page_id) {
  CZELCPageInfo* found = nullptr;
  ForEachPage([&](CZELCPageInfo* page) -> int {
    if (page->GetClientUniquePageID() != page_id) return ZELERROR_NO_ERROR;
    found = page;
    return 1;
  });
  return found;
}

CZELCPageInfo* CZELCProduct::GetPageFromPageNo(std::int32_t page_no) {
  CZELCPageInfo* found = nullptr;
  ForEachPage([&](CZELCPageInfo* page) -> int {
    if (page->GetPageNo() != page_no) return ZELERROR_NO_ERROR;
    found = page;
    return 1;
  });
  return found;
}

CZELCPageInfo* CZELCProduct::GetLastPage(bool canceled_end_page_only) {
  auto* page = dynamic_cast<CZELCPageInfo*>(GetContainerChildObject(GetChildCount() - 1));
  if (!page || !canceled_end_page_only) return page;
  return (ZELCStatus_IsCancel(Of(page)) && page->IsEndPage()) ? page : nullptr;
}

CZELCTask* CZELCProduct::GetParentTask() { return dynamic_cast<CZELCTask*>(GetParent()); }

CZELCPageInfo* CZELCProduct::GetNextPageToSend() {
  CZELCPageInfo* found = nullptr;
  ForEachPage([&](CZELCPageInfo* page) -> int {
    if (!(Of(page) & kWaiting) || page->IsQueued()) return ZELERROR_NO_ERROR;
    found = page;
    return 1;
  });
  return found;
}

void CZELCProduct::SettleCanceledPagesBefore(CZELCPageInfo* page) {
  const int count = GetChildCount();
  for (int i = 0; i < count; ++i) {
    auto* before = dynamic_cast<CZELCPageInfo*>(GetContainerChildObject(i));
    if (!before || before == page) break;
    before->SettlePassedOver();
  }
}

int CZELCProduct::SettlePagesCanceledAtServer() {
  int settled = 0;
  ForEachPage([&](CZELCPageInfo* page) -> int {
    if (page->IsCanceledAtServer() && page->SettlePassedOver()) ++settled;
    return ZELERROR_NO_ERROR;
  });
  return settled;
}

bool CZELCProduct::HasEndPage() {
  bool found = false;
  ForEachPage([&](CZELCPageInfo* page) -> int {
    if (!page->IsEndPage()) return ZELERROR_NO_ERROR;
    found = true;
    return 1;
  });
  return found;
}

CZELCPageInfo* CZELCProduct::GetFirstFinishedPage() {
  const int count = GetChildCount();
  for (int i = 0; i < count; ++i) {
    auto* page = dynamic_cast<CZELCPageInfo*>(GetContainerChildObject(i));
    if (!page || !(Of(page) & kFinished)) continue;
    if (i > 0 && Of(GetContainerChildObject(i - 1)) != 0) return nullptr;
    return page;
  }
  return nullptr;
}

int CZELCProduct::SendCompleteNotifyToClient(CZELCPSPrinter* printer, std::int16_t type) {
  if (!printer) return Failed("in_pPrinter != NULL", ZELERROR_CPS_INVALID_NOTICE);
  const std::int32_t printer_id = static_cast<std::int32_t>(printer->PrinterID());
  const std::string id = ToUtf8(GetProductID());
  const char* m = "CZELCProduct::SendCompleteNotifyToClient";
  switch (type) {
    case ZELCPSNotify_PageDataSent:
      ZEL_TRACE_MSG(m, "PSC$ To Client Callback  [DataSend - Product] PrinterID[%d] ProductID[%s]", printer_id,
                    id.c_str());
      break;
    case kZELCPSNotify_ProductPrinted:
      ZEL_TRACE_MSG(m, "PSC$ To Client Callback [PrintComplete - Product] PrinterID[%d] ProductID[%s]", printer_id,
                    id.c_str());
      break;
    case kZELCPSNotify_ProductCanceled:
      ZEL_TRACE_MSG(m, "PSC$ To Client Callback [PrintComplete - Product] PrinterID[%d] ProductID[%s] Canceled",
                    printer_id, id.c_str());
      break;
    case kZELCPSNotify_ProductAbnormal:
      ZEL_TRACE_MSG(m,
                    "PSC$ To Client Callback [PrintComplete - Product] PrinterID[%d] ProductID[%s] AbnormalTerminated",
                    printer_id, id.c_str());
      break;
    default:
      break;
  }
  return ZELERROR_NO_ERROR;
}

std::filesystem::path CZELCProduct::GetDiagnosticFolder() {
  const std::filesystem::path folder = cpsdiag::ProductFolder() / ToUtf8(GetProductID());
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

int CZELCProduct::WriteDiagnosticProductFile() {
  const std::filesystem::path file = GetDiagnosticFolder() / (ToUtf8(GetProductID()) + ".pdct");
  SaveProductInfo(file.u16string());
  return ZELERROR_NO_ERROR;
}

void CZELCProduct::TraceProductInfo() {
  SZELProductInfo r{};
  if (GetProductInfo(r) != ZELERROR_NO_ERROR) return;
  const char* m = "CZELCProduct::TraceProductInfo";
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.nStructureVersion[%d]", r.nStructureVersion);
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.strProductID[%s]", Text(r.strProductID, 64).c_str());
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.nOrderID[%d]", r.nOrderID);
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.ePaperKind[%d]", r.ePaperKind);
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.nPaperType[%d]", r.nPaperType);
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.stPaperSize[%d/%d]", r.stPaperSize.nWidth, r.stPaperSize.nHeight);
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.stPaperSizeMilli[%d/%d]", r.stPaperSizeMilli.nWidth,
                r.stPaperSizeMilli.nHeight);
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.ePaperSourceNo[%d]", r.ePaperSourceNo);
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.eMagazineID[%d]", r.eMagazineID);
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.nSenderIP[%x]", static_cast<unsigned>(r.nSenderIP));
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.ePrintQuality[%d]", r.ePrintQuality);
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.nBrightness[%d]", r.nBrightness);
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.nContrast[%d]", r.nContrast);
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.nSaturation[%d]", r.nSaturation);
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.stColorCalibration[%d/%d/%d]", r.stColorCalibration.nRed,
                r.stColorCalibration.nGreen, r.stColorCalibration.nBlue);
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.nPrintCount[%d]", r.nPrintCount);
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.strBackPrint1[%s]", Text(r.strBackPrint1, 128).c_str());
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.strBackPrint2[%s]", Text(r.strBackPrint2, 128).c_str());
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.eColorCorrectionType[%d]", r.eColorCorrectionType);
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.nResolution[%d]", r.nResolution);
  ZEL_TRACE_MSG(m, "PSC$ SZELProductInfo.bBorderless[%d]", r.bBorderless);
}
