#include "stationagent/request_sorter.h"

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "station/station_core.h"
#include "stationagent/client_task.h"
#include "stationagent/cps_errors.h"
#include "stationagent/cps_printer.h"
#include "stationagent/request_status.h"

using namespace zel;
using namespace cpsstatus;

int CZELCRequestSorter::SetInitialStatus(std::uint32_t task_status) {
  if (task_status & kNormal)
    Set(this, kWaiting | kNormal);
  else if (task_status & kCanceled)
    Set(this, kWaiting | kCanceled);
  else
    Set(this, kRejected);
  return ZELERROR_NO_ERROR;
}

int CZELCRequestSorter::SendRequest(CZELCPSPrinter* printer) { return SendSorterRequest(printer, false); }

int CZELCRequestSorter::SendIfPending(CZELCPSPrinter* printer, bool canceled) {
  if (Of(this) == 0) return ZELERROR_NO_ERROR;
  return SendSorterRequest(printer, canceled);
}

int CZELCRequestSorter::SendSorterRequest(CZELCPSPrinter* printer, bool canceled) {
  if (!printer) {
    ZEL_TRACE_CHECK("in_pPrinter != NULL", ZELERROR_PARAMETER);
    return ZELERROR_PARAMETER;
  }
  const std::uint32_t status = Of(this);
  if (!(status & kWaiting)) return ZELERROR_NO_ERROR;
  std::int16_t type = ZELCPSNotify_PageDataSent;
  if (canceled) {
    ZEL_TRACE_MSG("CZELCRequestSorter::SendSorterRequest", "PSC$ Canceled Sorter. PrinterID[%d]",
                  static_cast<int>(printer->PrinterID()));
    type = kZELCPSNotify_SorterCanceled;
  } else {
    SZELSorterRequestInfo record{};
    CZELCTask* task = GetParentTask();
    record.nOrderID = task ? task->GetTaskID() : 0;
    CZELVariant variant;
    int rc = variant.Set(kZELTagSorterRequest, sizeof record, 1, &record);
    if (rc == ZELERROR_NO_ERROR) rc = ZEL_ClientPrinterRequestEx(printer->PrinterID(), 0, &variant);
    if (rc != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", rc);
      return rc;
    }
  }
  Set(this, (status & ~0x7u) | kFinished | kDone);
  return SendCompleteNotifyToClient(printer, type);
}

int CZELCRequestSorter::CheckComplete(CZELCPSPrinter* printer, bool* complete) {
  if (!complete) return ZELERROR_PARAMETER;
  *complete = true;
  Set(this, 0);
  CZELCTask* task = GetParentTask();
  ZEL_TRACE_MSG("CZELCRequestSorter::CheckComplete", "PSC$ To Client Callback - Sorter Complete. PrinterID[%d] OrderID[%d]",
                printer ? static_cast<int>(printer->PrinterID()) : 0, task ? task->GetTaskID() : 0);
  return ZELERROR_NO_ERROR;
}

int CZELCRequestSorter::UpdateRequestStatusAtAbnormalTerminate() {
  if (Of(this) != 0) Set(this, kRejected);
  return ZELERROR_NO_ERROR;
}

CZELCTask* CZELCRequestSorter::GetParentTask() { return dynamic_cast<CZELCTask*>(GetParent()); }

int CZELCRequestSorter::SendCompleteNotifyToClient(CZELCPSPrinter* printer, std::int16_t type) {
  if (!printer) {
    ZEL_TRACE_CHECK("in_pPrinter != NULL", ZELERROR_CPS_INVALID_NOTICE);
    return ZELERROR_CPS_INVALID_NOTICE;
  }
  if (type == ZELCPSNotify_PageDataSent)
    ZEL_TRACE_MSG("CZELCRequestSorter::SendCompleteNotifyToClient",
                  "PSC$ To Client Callback  [DataSend - Sorter] PrinterID[%d]", static_cast<int>(printer->PrinterID()));
  else if (type == kZELCPSNotify_SorterCanceled)
    ZEL_TRACE_MSG("CZELCRequestSorter::SendCompleteNotifyToClient",
                  "PSC$ To Client Callback  [Canceled - Sorter] PrinterID[%d]", static_cast<int>(printer->PrinterID()));
  return ZELERROR_NO_ERROR;
}
