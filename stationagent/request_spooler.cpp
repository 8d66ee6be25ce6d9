#include "stationagent/request_spooler.h"

#include "common/errors.h"
#include "common/trace.h"
#include "stationagent/cps_errors.h"

using namespace zel;

CZELCPSRequestSpooler::CZELCPSRequestSpooler(CZELCPSPrinter* printer) : printer_(printer) {}

CZELCPSRequestSpooler::~CZELCPSRequestSpooler() = default;

int CZELCPSRequestSpooler::Lock(std::int32_t connection, std::int32_t task_id) {
  std::lock_guard lk(lock_);
  if (task_id == 0) return ZELERROR_PARAMETER;
  if (locked_task_ == task_id) return ZELERROR_STATE;
  if (locked_task_ != 0) return ZELERROR_CPS_QUEUE_LOCKED;
  locked_task_ = task_id;
  locked_connection_ = connection;
  return ZELERROR_NO_ERROR;
}

int CZELCPSRequestSpooler::Unlock(std::int32_t, std::int32_t task_id) {
  std::lock_guard lk(lock_);
  if (locked_task_ == 0 || task_id != locked_task_) return ZELERROR_CPS_NOT_LOCKED_TASK;
  locked_task_ = 0;
  locked_connection_ = 0;
  return ZELERROR_NO_ERROR;
}

std::int32_t CZELCPSRequestSpooler::GetLockedTaskID() { return locked_task_; }

int CZELCPSRequestSpooler::SetRequestToPrintPage(std::int32_t, std::int32_t task_id, std::int32_t, std::int32_t,
                                                 std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                                 std::int32_t, std::int32_t, std::int32_t, const SZELPagePrintInfo*,
                                                 std::int32_t, const char16_t*, std::int32_t) {
  std::lock_guard lk(lock_);
  if (locked_task_ == 0 || task_id != locked_task_) return ZELERROR_CPS_NOT_LOCKED_TASK;
  return ZELERROR_NO_OBJECT;  // pages are not spooled yet
}

int CZELCPSRequestSpooler::SetRequestToMoveUpSorterTray(std::int32_t, std::int32_t task_id) {
  std::lock_guard lk(lock_);
  if (task_id != locked_task_ || locked_task_ == 0) return ZELERROR_PARAMETER;
  return ZELERROR_NO_OBJECT;
}

int CZELCPSRequestSpooler::SetRequestToCancel(std::int32_t, std::int32_t, std::int32_t) {
  return ZELERROR_PARAMETER;  // no task of that ID
}

int CZELCPSRequestSpooler::SendRequestToServer() { return ZELERROR_NO_ERROR; }

int CZELCPSRequestSpooler::UpdateRequestStatusAtProductStart(const SZELPrintProgressInfo*) {
  return ZELERROR_CPS_INVALID_NOTICE;
}

int CZELCPSRequestSpooler::UpdateRequestStatusAtPrintProgress(const SZELPrintProgressInfo*) {
  return ZELERROR_CPS_INVALID_NOTICE;
}

int CZELCPSRequestSpooler::UpdateRequestStatusAtCancel(const void*) { return ZELERROR_CPS_INVALID_NOTICE; }

int CZELCPSRequestSpooler::UpdateRequestStatusAtNGRetryEffective() {
  std::lock_guard lk(lock_);
  return ZELERROR_NO_ERROR;
}

int CZELCPSRequestSpooler::UpdateRequestStatusAtAbnormalTerminate() {
  std::lock_guard lk(lock_);
  return ZELERROR_NO_ERROR;
}

int CZELCPSRequestSpooler::UpdateRequestStatusAtPageDataSent(const SZELSendPageDataInfo*, int) {
  return ZELERROR_CPS_TREE;
}

int CZELCPSRequestSpooler::DeleteCompletedTask() { return ZELERROR_NO_ERROR; }

int CZELCPSRequestSpooler::RecoverClientDisconnect(std::int32_t connection) {
  std::int32_t task = 0;
  {
    std::lock_guard lk(lock_);
    if (locked_task_ != 0 && locked_connection_ == connection) task = locked_task_;
  }
  if (task != 0) Unlock(connection, task);
  return ZELERROR_NO_ERROR;
}

int CZELCPSRequestSpooler::CountPendingCopies(std::int32_t* waiting, std::int32_t* sent) {
  if (!waiting || !sent) return ZELERROR_PARAMETER;
  *waiting = 0;
  *sent = 0;
  return ZELERROR_NO_ERROR;
}

int CZELCPSRequestSpooler::GetPageStatus(std::int32_t, std::int32_t*) { return ZELERROR_CPS_NO_PAGE; }

bool CZELCPSRequestSpooler::HasTasks() {
  std::lock_guard lk(lock_);
  return false;
}
