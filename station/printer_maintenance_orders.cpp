// The maintenance orders of a printer session: the dispatch of an order by
// its ID, sent and awaited or reported later, and the orders carried out on
// this PC (working records, head-maintenance sequences, the printer's error
// code, the date format).
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "station/order_replies.h"
#include "station/order_workers.h"
#include "station/printer_session.h"
#include "station/status_core.h"

using namespace zel;

namespace {

// Orders answered or carried out here.
constexpr std::uint32_t kOrderNozzleCheck = 20;
constexpr std::uint32_t kOrderHeadCleaningNormal = 22;
constexpr std::uint32_t kOrderHeadCleaningStrong = 23;
constexpr std::uint32_t kOrderGetFile = 25;
// IDs 27 and 28 are turned down by OrderMaintenance with ZELERROR_IMPLEMENTATION, after the key
// and status checks have passed and before anything is sent.
constexpr std::uint32_t kOrderRefused1 = 27;
constexpr std::uint32_t kOrderRefused2 = 28;
constexpr std::uint32_t kOrderWorkingRecords = 31;
constexpr std::uint32_t kOrderPrintServerUpdate = 32;
constexpr std::uint32_t kOrderUpdateNecessity = 33;
constexpr std::uint32_t kOrderErrorCode = 42;
constexpr std::uint32_t kOrderDateFormat = 44;
constexpr std::uint32_t kOrderHeadCleaningStrongEx = 46;
// Lower bound of the range that OrderMaintenance hands to OrderSSMaintenance: 1000 and above go
// there, 999 and below stay in its own switch. A case for an ID of 1000 or more would not be
// reached in the first switch.
constexpr std::uint32_t kOrderServiceFirst = 1000;
constexpr std::uint32_t kOrderPrintPreChart = 1025;
constexpr std::uint32_t kOrderPrintCheckChart = 1027;
constexpr std::uint32_t kOrderPrintBaseChart = 1030;
constexpr std::uint32_t kOrderGrayChartPrint = 1057;
constexpr std::uint32_t kOrderCleanHead = 1162;
constexpr std::uint32_t kOrderCleanWiper = 1163;
constexpr std::uint32_t kOrderHeadMaintenanceEnd = 1164;
constexpr std::uint32_t kOrderHeadMaintenanceSequence = 1166;
constexpr std::uint32_t kOrderSetErrorControl = 1167;
constexpr std::uint32_t kOrderSetHeaterControl = 1168;

constexpr std::uint32_t kTagFilePath = 7120;
constexpr std::uint32_t kTagErrorCode = 7001;
constexpr std::uint32_t kTagSequenceResult = 7161;
constexpr int kDataWorkingRecords = 5;
// This size and the next one describe the same field: 512 UTF-16 units of 2 bytes each make 1024
// bytes. They must change together, because the length check uses the units and the copy uses the
// bytes.
constexpr int kResultPathBytes = 1024;
constexpr std::size_t kResultPathChars = 512;
constexpr std::size_t kStepRecordSize = 44;
constexpr std::size_t kHeadCleaningSize = 6;
// Upper bound on the values read from a nozzle check reply; values past the twelfth are not looked
// at.
constexpr int kNozzleResults = 12;

// The index is the kind number that GetWorkingRecordFiles puts into its request, so the order of
// the names is part of the exchange. Each name needs its %s, which WorkingRecordName replaces with
// the printer number.
const char16_t* const kWorkingRecordNames[3] = {u"ZEL_NVRAM_%s.dat", u"WorkingRecord_%s.ini",
                                                u"SoftCountRecord_%s.ini"};

// Traces the failed condition and hands the code back, so a check and its return fit on one line.
// The text is what appears in the trace, not an expression that is evaluated.
int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

using session::ReceivedFile;

// A head-maintenance step: the value, then 40 bytes of 0.
int StepRecord(CZELVariant& v, std::uint32_t tag, std::uint32_t value) {
  std::uint8_t record[kStepRecordSize] = {};
  std::memcpy(record, &value, sizeof value);
  // The sequences reuse one container for all their steps, so the previous step's tag and record
  // are dropped before the new ones are set.
  v.Clear();
  return v.Set(tag, sizeof record, 1, record);
}

// Builds the 16-byte reply of a head-maintenance sequence: the order ID in bytes 0 to 3, the
// nozzle flag in byte 12, all others 0. For order 1164 with a nonzero nozzle sum, the first four
// bytes hold 1164 and byte 12 holds 1. A null container counts as success, since a caller without
// one wants no reply.
int SequenceResult(CZELVariant* out, std::uint32_t id, std::uint8_t nozzle) {
  if (!out) return ZELERROR_NO_ERROR;
  std::uint8_t record[16] = {};
  std::memcpy(record, &id, sizeof id);
  record[12] = nozzle;
  out->Clear();
  return out->Set(kTagSequenceResult, sizeof record, 1, record);
}

// Kind 1 for printer 7 gives WorkingRecord_7.ini. The kind must be below 3, and a name without %s
// would make find return npos and replace throw.
std::u16string WorkingRecordName(std::size_t kind, std::uint32_t printer) {
  std::u16string name = kWorkingRecordNames[kind];
  const std::size_t at = name.find(u"%s");
  name.replace(at, 2, ToUtf16(std::to_string(printer)));
  return name;
}

// Moves a received file to its place; a file already there is replaced.
int MoveFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  // The outcome of this removal is not tested: a missing target is the normal first case, and
  // rename sets ec anew, so only the rename decides what follows.
  std::filesystem::remove(to, ec);
  std::filesystem::rename(from, to, ec);
  if (!ec) return ZELERROR_NO_ERROR;
  // Another file system: copied, then removed.
  ec.clear();
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return Fail("MoveFileExW()", ZELERROR_SYSTEM);
  // By now the copy is in place, so a source that cannot be deleted leaves a spare file behind but
  // does not turn the move into a failure.
  std::filesystem::remove(from, ec);
  return ZELERROR_NO_ERROR;
}

}  // namespace

// Entry point for an order. It checks the caller's key, refreshes the status flags, then picks one
// of three ways: a local method, the range from 1000 up, or a plain order to the printer. With a
// completion a sent order returns once it is on its way; without one the call blocks until the
// reply is in request.
int CZELClientPrinterMaintenance::OrderMaintenance(std::int32_t key, const ZELClientNotifyFunction& completion,
                                                   std::uint32_t maintenance_id, CZELVariant* request) {
  ZEL_TRACE_MSG("CZELClientPrinterMaintenance::OrderMaintenance", "Order to %d type %d", static_cast<int>(printer_),
                static_cast<int>(maintenance_id));
  return ZelGuard([&]() -> int {
    {
      std::lock_guard lk(lock_state_mutex_);
      // A free slot holds 0, so a key of 0 would match an unlocked printer and has to be excluded
      // first. Either the maintenance or the checkup lock entitles the caller to give orders.
      if (key == 0 || (keys_[ZELLockType_Maintenance] != key && keys_[ZELLockType_Checkup] != key))
        return Fail("ZELC_IsLocked(in_nKey)", ZELERROR_WRONG_LOCK_KEY);
    }
    std::uint32_t flags = 0;
    int rc = StatusCore_GetStatusFlags(&flags, printer_);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    // Kept for OnPrinterStatusEvent, which reads these flags when the network error event arrives
    // and decides from them whether polling is switched off.
    last_status_flags_ = flags;
    if (maintenance_id >= kOrderServiceFirst) return OrderSSMaintenance(maintenance_id, completion, request);
    switch (maintenance_id) {
      case kOrderRefused1:
      case kOrderRefused2:
        return Fail("eMaintenanceID", ZELERROR_IMPLEMENTATION);
      case kOrderWorkingRecords:
        return ExecuteOnWorker(completion, request, &CZELClientPrinterMaintenance::GetWorkingRecordFiles, true);
      case kOrderPrintServerUpdate:
        return ExecuteOnWorker(completion, request, &CZELClientPrinterMaintenance::ExecutePrintServerUpdate, true);
      case kOrderUpdateNecessity:
        return ExecuteOnWorker(completion, request, &CZELClientPrinterMaintenance::ExecuteSoftwareUpdateNecessity,
                               true);
      // Answered on the caller's thread from the status core, straight into request; the
      // completion slot is not involved.
      case kOrderErrorCode:
        return GetPrinterErrorCode(request);
      case kOrderDateFormat:
        // The format is stored in the session first and the order then goes on to the printer like
        // any other. A request that fails the checks is not sent.
        rc = SetDateFormat(request);
        if (rc != ZELERROR_NO_ERROR) return rc;
        break;
      default:
        break;
    }
    return completion ? SendOrderAsync(completion, maintenance_id, request) : SendOrderSync(request, maintenance_id);
  });
}

// Runs the three head-maintenance orders as local sequences and sends the rest. Chart orders take
// a second step: once the order has gone out without error, a print request for the chart follows,
// and its code becomes the result. In the asynchronous case that follows the sending, not the
// completion, of the order.
int CZELClientPrinterMaintenance::OrderSSMaintenance(std::uint32_t maintenance_id,
                                                     const ZELClientNotifyFunction& completion, CZELVariant* request) {
  return ZelGuard([&]() -> int {
    switch (maintenance_id) {
      case kOrderCleanHead:
        // The last argument lets request be null here: the sequences build their own step records
        // and use the container just for the reply.
        return ExecuteOnWorker(completion, request, &CZELClientPrinterMaintenance::ExecuteSSHMCleanHead, false);
      case kOrderCleanWiper:
        return ExecuteOnWorker(completion, request, &CZELClientPrinterMaintenance::ExecuteSSHMCleanWiper, false);
      case kOrderHeadMaintenanceEnd:
        return ExecuteOnWorker(completion, request, &CZELClientPrinterMaintenance::ExecuteSSHMEnd, false);
      default:
        break;
    }
    int rc;
    if (completion) {
      rc = SendOrderAsync(completion, maintenance_id, request);
      ZEL_TRACE_MSG("CZELClientPrinterMaintenance::OrderSSMaintenance",
                    "PMC$ - SS OrderSSMaintenance() - Async - in_eMaintenanceID[%d] - errCode[%d]",
                    static_cast<int>(maintenance_id), rc);
    } else {
      rc = SendOrderSync(request, maintenance_id);
      ZEL_TRACE_MSG("CZELClientPrinterMaintenance::OrderSSMaintenance",
                    "PMC$ - SS OrderSSMaintenance() - Sync - in_eMaintenanceID[%d] errCode[%d]",
                    static_cast<int>(maintenance_id), rc);
    }
    // A failed order ends here, so no chart is requested from a printer that did not accept the
    // order.
    if (rc != ZELERROR_NO_ERROR) return rc;
    switch (maintenance_id) {
      case kOrderPrintPreChart:
      case kOrderPrintCheckChart:
      case kOrderPrintBaseChart:
        rc = SendPrintRequestForSSCalibrationChartPrint(request, maintenance_id);
        ZEL_TRACE_MSG("CZELClientPrinterMaintenance::OrderSSMaintenance",
                      "PMC$ - SS SendPrintRequestForSSCalibrationChartPrint() errCode[%d]", rc);
        return rc;
      case kOrderGrayChartPrint:
        rc = SendPrintRequestForSSGrayAdjustChartPrint(request);
        ZEL_TRACE_MSG("CZELClientPrinterMaintenance::OrderSSMaintenance",
                      "PMC$ - SS SendPrintRequestForGrayAdjustChartPrint() errCode[%d]", rc);
        return rc;
      default:
        return ZELERROR_NO_ERROR;
    }
  });
}

// Registers the completion and sends the order; ReceiveCompleteMaintenance or an abort calls it
// later. completeLock stays held during the send, so a reply that arrives very quickly waits until
// the slot and the awaited ID are settled.
int CZELClientPrinterMaintenance::SendOrderAsync(const ZELClientNotifyFunction& completion,
                                                 std::uint32_t maintenance_id, const CZELVariant* request) {
  return ZelGuard([&]() -> int {
    // Trying instead of waiting turns a second order into ZELERROR_ORDER_BUSY at once. A filled
    // slot means the same even when the mutex is free, because an asynchronous order gives up the
    // mutex while it is pending.
    std::unique_lock lk(completeLock, std::try_to_lock);
    if (!lk.owns_lock() || m_completeFunc)
      return Fail("completeLock.owns_lock() && m_completeFunc.empty()", ZELERROR_ORDER_BUSY);
    m_completeFunc = completion;
    const int rc = SendMaintenanceOrder(maintenance_id, request);
    if (rc != ZELERROR_NO_ERROR) {
      // Nobody will answer an order that was not sent. If the slot stayed filled, each later order
      // would be refused as busy.
      m_completeFunc = nullptr;
      return rc;
    }
    return ZELERROR_NO_ERROR;
  });
}

// Sends and then waits on the same lock without a gap, so the reply cannot be handled before
// WaitCompletion has installed its waiter. The container is read as the request and afterwards
// receives the reply.
int CZELClientPrinterMaintenance::SendOrderSync(CZELVariant* request, std::uint32_t maintenance_id) {
  return ZelGuard([&]() -> int {
    std::unique_lock lk(completeLock, std::try_to_lock);
    if (!lk.owns_lock() || m_completeFunc)
      return Fail("completeLock.owns_lock() && m_completeFunc.empty()", ZELERROR_ORDER_BUSY);
    const int rc = SendMaintenanceOrder(maintenance_id, request);
    if (rc != ZELERROR_NO_ERROR) return rc;
    return WaitCompletion(lk, request);
  });
}

// Runs a local method on the caller's thread when there is no completion, and on a worker
// otherwise. In the second case ZELERROR_NO_ERROR means that the worker was started; the outcome
// of the method reaches the caller through the completion.
int CZELClientPrinterMaintenance::ExecuteOnWorker(const ZELClientNotifyFunction& completion, CZELVariant* request,
                                                  LocalMethod method, bool request_required) {
  return ZelGuard([&]() -> int {
    if (!method) return Fail("(in_pMethod != NULL)", ZELERROR_PARAMETER);
    if (request_required && !request) return Fail("(io_maintenanceInfo != NULL)", ZELERROR_PARAMETER);
    if (!completion) return (this->*method)(ZELClientNotifyFunction{}, request);
    // The worker keeps the session and its own copy of the request: the
    // caller's container may be gone before the order ends.
    std::shared_ptr<CZELClientPrinterMaintenance> self = shared_from_this();
    // Without a request the copy is an empty container for the reply.
    auto copy = request ? std::make_shared<CZELVariant>(*request) : std::make_shared<CZELVariant>();
    // A source with bytes but a copy without data means the copy did not succeed, and the worker
    // would run on an empty request. A source that is empty itself passes.
    if (request && VariantDataBytes(*request) != 0 && !copy->GetData()) return Fail("NULL != pCopy", ZELERROR_MEMORY);
    if (!StartOrderWorker([self, copy, completion, method] { ((*self).*method)(completion, copy.get()); }))
      return Fail("boost::thread", ZELERROR_MEMORY);
    return ZELERROR_NO_ERROR;
  });
}

// Frame shared by the local orders: it takes completeLock, runs the body and reports the result.
// Without a completion the code is returned directly. With one, the code travels in the container
// under ZELTag_ErrorResult, a busy session included, and the return value is the completion's own.
int CZELClientPrinterMaintenance::RunLocal(const ZELClientNotifyFunction& completion, CZELVariant* reply,
                                           const std::function<int(std::unique_lock<std::mutex>&)>& body) {
  int result;
  {
    std::unique_lock lk(completeLock, std::try_to_lock);
    if (!lk.owns_lock() || m_completeFunc) {
      result = Fail("completeLock.owns_lock() && m_completeFunc.empty()", ZELERROR_ORDER_BUSY);
    } else {
      // The body gets the lock itself because each exchange has to release it while waiting and
      // take it back afterwards.
      result = ZelGuard([&] { return body(lk); });
    }
  }
  // The inner block has ended, so completeLock is free and the completion may give another order
  // without finding the session busy.
  if (!completion) return result;
  CZELVariant own;
  // The completion receives a container even when the caller passed none, so an error code has a
  // place to go.
  CZELVariant* out = reply ? reply : &own;
  if (result != ZELERROR_NO_ERROR) {
    out->Clear();
    if (out->Set(ZELTag_ErrorResult, sizeof result, 1, &result) != ZELERROR_NO_ERROR)
      ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", ZELERROR_MEMORY);
  }
  try {
    return completion(printer_, out);
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}

// One order and its reply inside a local sequence. The caller must own completeLock through held,
// and owns it again on return. A failure code in the reply becomes the return value, which stops
// the sequence.
int CZELClientPrinterMaintenance::Exchange(std::unique_lock<std::mutex>& held, std::uint32_t maintenance_id,
                                           const CZELVariant* request, CZELVariant* reply) {
  // Shutdown sets stopping_ and then takes completeLock to end the pending wait. If this test
  // still passes, the lock held here makes Shutdown wait until the waiter is installed, so the
  // wait is ended; if not, no new one begins.
  if (stopping_) return Fail("!m_bStopping", ZELERROR_STATE);
  int rc = SendMaintenanceOrder(maintenance_id, request);
  if (rc != ZELERROR_NO_ERROR) return rc;
  rc = WaitCompletion(held, reply);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  // A genuine reply can arrive while the session is being stopped. Testing again keeps the next
  // step of the sequence from being sent.
  if (stopping_) return Fail("!m_bStopping", ZELERROR_STATE);
  return ZELERROR_NO_ERROR;
}

// Working records.

int CZELClientPrinterMaintenance::GetWorkingRecordFiles(const ZELClientNotifyFunction& completion,
                                                        CZELVariant* result) {
  ZEL_TRACE_IN("CZELClientPrinterMaintenance::GetWorkingRecordFiles");
  // Fetches the three record files one after another, moves each into the application data folder
  // and returns the paths. If one fails, the files already moved stay there.
  return RunLocal(completion, result, [&](std::unique_lock<std::mutex>& held) -> int {
    if (!result) return Fail("io_maintenanceInfo != NULL", ZELERROR_PARAMETER);
    char16_t folder[kZELPathChars] = {};
    int rc = ZELUtilGetAppDataPath(kDataWorkingRecords, folder);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    const std::filesystem::path dir = PathFromU16(std::u16string_view(folder, U16Len(folder)));
    // The same container brought the request, so its content must go before the first path is
    // added.
    result->Clear();
    for (std::uint32_t kind = 0; kind < 3; ++kind) {
      CZELVariant request, reply;
      rc = request.Set(kTagFilePath, sizeof kind, 1, &kind);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
      rc = Exchange(held, kOrderGetFile, &request, &reply);
      if (rc != ZELERROR_NO_ERROR) return rc;
      std::u16string sent;
      rc = ReceivedFile(reply, &sent);
      if (rc != ZELERROR_NO_ERROR) return Fail("pReply->GetTag() == ZELTag_Maintenance_ResultFile", rc);
      const std::filesystem::path received = PathFromU16(sent);
      const std::u16string name = WorkingRecordName(kind, printer_);
      const std::filesystem::path destination = dir / PathFromU16(name);
      rc = MoveFile(received, destination);
      if (rc != ZELERROR_NO_ERROR) return rc;
      const std::u16string path = destination.u16string();
      // At most 511 units may be used: 511 times 2 is 1022 bytes, which leaves the last 2 bytes of
      // the field as the terminating zero.
      if (path.size() >= kResultPathChars) return Fail("wcslen(szPath) < MAX_PATH", ZELERROR_PARAMETER);
      // The first path sets the tag and element size; later ones are added to a container that
      // still has both, so the result stays a list of equal 1024-byte fields.
      if (result->GetDataCount() != 0 &&
          (result->GetTag() != ZELTag_Maintenance_ResultFile || result->GetDataSize() != kResultPathBytes))
        return Fail("pResult->GetTag() == ZELTag_Maintenance_ResultFile", ZELERROR_PARAMETER);
      // Zero-filled, so the path is terminated and no stack content ends up behind it.
      std::uint8_t field[kResultPathBytes] = {};
      std::memcpy(field, path.data(), path.size() * sizeof(char16_t));
      rc = result->Add(ZELTag_Maintenance_ResultFile, kResultPathBytes, 1, field);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    }
    return ZELERROR_NO_ERROR;
  });
}

// Head-maintenance sequences.

int CZELClientPrinterMaintenance::ExecuteSSHMCleanHead(const ZELClientNotifyFunction& completion,
                                                       CZELVariant* request) {
  return ExecuteSSHMCommon(0, completion, kOrderCleanHead, request);
}

int CZELClientPrinterMaintenance::ExecuteSSHMCleanWiper(const ZELClientNotifyFunction& completion,
                                                        CZELVariant* request) {
  return ExecuteSSHMCommon(1, completion, kOrderCleanWiper, request);
}

// Runs a sequence of three exchanges: error control 1, the head-maintenance sequence with the
// given mode, error control 0. Mode 0 is used for the head and mode 1 for the wiper;
// ExecuteSSHMEnd sends mode 2 itself.
int CZELClientPrinterMaintenance::ExecuteSSHMCommon(std::int32_t mode, const ZELClientNotifyFunction& completion,
                                                    std::uint32_t maintenance_id, CZELVariant* reply) {
  ZEL_TRACE_MSG("CZELClientPrinterMaintenance::ExecuteSSHMCommon", "in_MaintenanceID[%d], in_eHMSequenceMode[%d]",
                static_cast<int>(maintenance_id), mode);
  return RunLocal(completion, reply, [&](std::unique_lock<std::mutex>& held) -> int {
    CZELVariant step, answer;
    int rc = StepRecord(step, ZELTag_Maintenance_SS_ErrorControllInfo, 1);
    // From here on each step depends on rc, so the first failure skips all the rest and is the
    // code that is reported.
    if (rc == ZELERROR_NO_ERROR) rc = Exchange(held, kOrderSetErrorControl, &step, &answer);
    if (rc == ZELERROR_NO_ERROR) rc = StepRecord(step, ZELTag_Maintenance_SS_HeadMaintenanceInfo,
                                                 static_cast<std::uint32_t>(mode));
    if (rc == ZELERROR_NO_ERROR) rc = Exchange(held, kOrderHeadMaintenanceSequence, &step, &answer);
    if (rc == ZELERROR_NO_ERROR) rc = StepRecord(step, ZELTag_Maintenance_SS_ErrorControllInfo, 0);
    if (rc == ZELERROR_NO_ERROR) rc = Exchange(held, kOrderSetErrorControl, &step, &answer);
    if (rc == ZELERROR_NO_ERROR) rc = SequenceResult(reply, maintenance_id, 0);
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::ExecuteSSHMCommon",
                  "Execute complete maintenance callback. MainteID %d Result %d", static_cast<int>(maintenance_id), rc);
    return rc;
  });
}

// The closing sequence: error control, mode 2, heater control, three head cleanings and a nozzle
// check. The answers to the steps before the check are not evaluated beyond their codes; the
// values of the check decide the flag in the reply.
int CZELClientPrinterMaintenance::ExecuteSSHMEnd(const ZELClientNotifyFunction& completion, CZELVariant* request) {
  ZEL_TRACE_MSG("CZELClientPrinterMaintenance::ExecuteSSHMEnd", "in_MaintenanceID[%d], in_eHMSequenceMode[%d]",
                static_cast<int>(kOrderHeadMaintenanceEnd), 2);
  return RunLocal(completion, request, [&](std::unique_lock<std::mutex>& held) -> int {
    CZELVariant step, answer;
    int rc = StepRecord(step, ZELTag_Maintenance_SS_ErrorControllInfo, 1);
    if (rc == ZELERROR_NO_ERROR) rc = Exchange(held, kOrderSetErrorControl, &step, &answer);
    if (rc == ZELERROR_NO_ERROR) rc = StepRecord(step, ZELTag_Maintenance_SS_HeadMaintenanceInfo, 2);
    if (rc == ZELERROR_NO_ERROR) rc = Exchange(held, kOrderHeadMaintenanceSequence, &step, &answer);
    if (rc == ZELERROR_NO_ERROR) rc = StepRecord(step, ZELTag_Maintenance_SS_HeaterControllInfo, 1);
    if (rc == ZELERROR_NO_ERROR) rc = Exchange(held, kOrderSetHeaterControl, &step, &answer);
    if (rc != ZELERROR_NO_ERROR) return rc;
    std::uint8_t cleaning[kHeadCleaningSize];
    std::memset(cleaning, 0x01, sizeof cleaning);
    // The cleanings go out in the order 46, 23, 22, and each must be completed before the next is
    // sent.
    for (std::uint32_t id : {kOrderHeadCleaningStrongEx, kOrderHeadCleaningStrong, kOrderHeadCleaningNormal}) {
      step.Clear();
      rc = step.Set(ZELTag_Maintenance_HeadCleaning, sizeof cleaning, 1, cleaning);
      if (rc == ZELERROR_NO_ERROR) rc = Exchange(held, id, &step, &answer);
      if (rc != ZELERROR_NO_ERROR) return rc;
    }
    CZELVariant nozzles;
    rc = Exchange(held, kOrderNozzleCheck, nullptr, &nozzles);
    if (rc != ZELERROR_NO_ERROR) return rc;
    // 64 bits wide, so twelve 32-bit values cannot overflow the sum.
    std::int64_t sum = 0;
    // Only whole values count: a reply of 30 bytes gives 7 values and the last 2 bytes are
    // ignored, one of 60 bytes is cut to 12. An empty reply gives 0 values, a sum of 0 and
    // therefore flag 0.
    const std::size_t count = std::min<std::size_t>(VariantDataBytes(nozzles) / 4, kNozzleResults);
    for (std::size_t i = 0; i < count; ++i) {
      std::int32_t value = 0;
      std::memcpy(&value, static_cast<const std::uint8_t*>(nozzles.GetData()) + i * 4, 4);
      ZEL_TRACE_MSG("CZELClientPrinterMaintenance::ExecuteSSHMEnd", "Manual AID Result. Nozzle[%d]=[%d]",
                    static_cast<int>(i), value);
      sum += value;
    }
    rc = SequenceResult(request, kOrderHeadMaintenanceEnd, sum != 0 ? 1 : 0);
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::ExecuteSSHMEnd",
                  "Execute complete maintenance callback. MainteID %d Result %d",
                  static_cast<int>(kOrderHeadMaintenanceEnd), rc);
    return rc;
  });
}

// The printer's error code and the date format.

int CZELClientPrinterMaintenance::FindFatalEvent(const CZELVariant& events, CZELVariant* result, bool* found) {
  *found = false;
  const std::size_t bytes = VariantDataBytes(events);
  const auto* data = static_cast<const std::uint8_t*>(events.GetData());
  // The condition demands a full record, so a truncated one at the end of the list is not read.
  for (std::size_t at = 0; at + kZELEventRecordSize <= bytes; at += kZELEventRecordSize) {
    // A zero byte at offset 8 marks a record without a code to report. The first record with
    // another value there wins, and its four bytes from offset 8 become the result.
    if (data[at + 8] == 0) continue;
    *found = true;
    return result->Set(kTagErrorCode, 1, 4, data + at + 8);
  }
  return ZELERROR_NO_ERROR;
}

// Looks for a code in the status core's event list and, for a printer that is not monitored, asks
// the print server as well. Success with an empty result means that no event carried a code.
int CZELClientPrinterMaintenance::GetPrinterErrorCode(CZELVariant* result) {
  ZEL_TRACE_IN("CZELClientPrinterMaintenance::GetPrinterErrorCode");
  return ZelGuard([&]() -> int {
    if (!result) return Fail("out_resultInfo != NULL", ZELERROR_PARAMETER);
    result->Clear();
    const bool monitored = StatusCore_IsMonitoring(printer_) == 1;
    CZELVariant events;
    int rc = events.SetTag(ZELTag_PrinterStatus_Event);
    if (rc == ZELERROR_NO_ERROR) rc = StatusCore_GetStatusByTag(printer_, &events);
    bool found = false;
    if (rc == ZELERROR_NO_ERROR) {
      rc = FindFatalEvent(events, result, &found);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    } else if (monitored) {
      return Fail("errCode == ZELERROR_NO_ERROR", rc);
    }
    if (found || monitored) return ZELERROR_NO_ERROR;
    // Not polled: the print server's own list.
    events.Clear();
    rc = events.SetTag(ZELTag_PrinterStatus_Event);
    if (rc == ZELERROR_NO_ERROR) rc = StatusCore_GetStatusDirectly(printer_, &events);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    rc = FindFatalEvent(events, result, &found);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    return ZELERROR_NO_ERROR;
  });
}

// Accepts a request with the date format tag and at least 4 bytes; only the first 4 are used. The
// stored format changes after all checks have passed, so a refused request leaves the old one.
int CZELClientPrinterMaintenance::SetDateFormat(const CZELVariant* request) {
  if (!request) return Fail("pVariant != NULL", ZELERROR_PARAMETER);
  if (request->GetTag() != ZELTag_Maintenance_DateFormatInfo)
    return Fail("pVariant->GetTag() == ZELTag_Maintenance_DateFormatInfo", ZELERROR_PARAMETER);
  if (VariantDataBytes(*request) < 4) return Fail("NULL != pstInfo", ZELERROR_PARAMETER);
  std::uint32_t format = 0;
  std::memcpy(&format, request->GetData(), 4);
  date_format_ = format;
  return ZELERROR_NO_ERROR;
}
