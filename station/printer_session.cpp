/*
 * Keeps one printer's session with its print server: the locks held here, the sending of products,
 * pages and orders, and the matching of replies to waiting callers. A caller first locks a type
 * with its key; later calls check that key and send through the shared client. An order fills the
 * single completion slot, which is emptied by the reply, an abort, Shutdown or the destructor.
 * keys_ belongs to lock_state_mutex_, the slot to completeLock, and the result of a blocking wait
 * to result_mutex_. Status events and the reachability watch end a wait whose reply will not come.
 */
#include "station/printer_session.h"

#include <cstring>
#include <exception>

#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/product.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/text.h"
#include "station/client_core_facade.h"
#include "station/client_maintenance_manager.h"
#include "station/network_log.h"
#include "station/order_replies.h"
#include "station/station_clock.h"
#include "station/status_core.h"

using namespace zel;

namespace {

constexpr std::int32_t kEventPrinterOffline = 5001;
constexpr std::int32_t kEventNetworkError = 5002;
// Bit tested in the flags that OrderMaintenance stored: 0x6 contains it, 0x3 does not.
constexpr std::uint32_t kStateClosing = 0x4;
constexpr std::uint32_t kMaintenancePowerOff = 2;
constexpr std::uint32_t kMaintenanceShutdown = 3;
constexpr std::uint32_t kMaintenanceShutdownEx = 39;
constexpr std::size_t kProductPathChars = 1024;

int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

// Unlike Fail it leaves by exception, so it belongs inside a ZelGuard body, as in SendProductData.
int Step(int code) {
  if (code != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", code);
    throw ZelError{code};
  }
  return code;
}

// The type is used as an index into keys_, so a value from a caller has to pass this test before
// the array is touched.
bool ValidLockType(std::int32_t type) { return type >= 0 && type < ZELLockType_Count; }

using session::IsNetworkError;

// The first event ID of a tag-1006 variant; -1004 for a null or other one.
int EventOf(const CZELVariant* events, std::int32_t* id) {
  if (!events) return Fail("in_pEventData != NULL", ZELERROR_PARAMETER);
  if (events->GetTag() != ZELTag_PrinterStatus_Event)
    return Fail("eTag == ZELTag_PrinterStatus_Event", ZELERROR_PARAMETER);
  *id = 0;
  // An event list with fewer than 4 bytes is still accepted and yields ID 0, which
  // OnPrinterStatusEvent ignores.
  if (VariantDataBytes(*events) >= 4) std::memcpy(id, events->GetData(), 4);
  return ZELERROR_NO_ERROR;
}

}  // namespace

// Fetches the manager and its client together. An exception on the way gives an empty link, so
// callers test client for null and need no handler of their own.
ZELSessionLink GetSessionComClient() {
  ZELSessionLink link;
  try {
    link.manager = CZELClientCoreFacade::GetInstance().GetMaintenanceManager();
    if (link.manager) link.client = link.manager->GetComClient();
  } catch (...) {
    link = ZELSessionLink{};
  }
  return link;
}

// Fills in the IP and MAC address that every request of this session is directed to. The structure
// is reset first, and after an error it may be half filled and must not be used.
int GetTargetInfo(ZELComTargetInfo* out, std::uint32_t printer) {
  if (!out) return ZELERROR_PARAMETER;
  *out = ZELComTargetInfo{};
  int rc = StatusCore_GetCtrlPCIP(&out->nIP, printer);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  rc = StatusCore_GetCtrlPCMacAddress(out->byMac, printer);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  return ZELERROR_NO_ERROR;
}

CZELClientPrinterMaintenance::CZELClientPrinterMaintenance(std::uint32_t printer)
    : printer_(printer),
      watch_(printer, "maintenance", [this](int code) { return AbortWaitingMaintenanceCompletion(code); }) {}

// The watch is ended first because its callback uses this object. A completion still pending is
// then called one last time with printer 0 and a null container, so completions must accept null.
// Exceptions are swallowed, since one leaving a destructor would terminate the program.
CZELClientPrinterMaintenance::~CZELClientPrinterMaintenance() {
  try {
    watch_.End();
    std::lock_guard lk(completeLock);
    if (m_completeFunc) {
      {
        std::lock_guard r(result_mutex_);
        result_code_ = ZELERROR_STATE;
      }
      auto func = std::move(m_completeFunc);
      m_completeFunc = nullptr;
      func(0, nullptr);
    }
  } catch (...) {
  }
}

// Takes lock_state_mutex_ itself, so UnlockAll calls it before it acquires that mutex for clearing
// the keys.
bool CZELClientPrinterMaintenance::IsLockHeld(std::int32_t lock_type) {
  if (!ValidLockType(lock_type)) return false;
  std::lock_guard lk(lock_state_mutex_);
  return keys_[lock_type] != 0;
}

// Locks.

int CZELClientPrinterMaintenance::Lock(std::int32_t lock_type, std::int32_t key) {
  ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Lock", "Lock %d, type %d", static_cast<int>(printer_), lock_type);
  return ZelGuard([&] { return DoLock(lock_type, key); });
}

// Reserves a lock type on the print server and records the key once the server has agreed. The
// mutex is held across the request, so two callers on this PC cannot both find the slot free.
int CZELClientPrinterMaintenance::DoLock(std::int32_t lock_type, std::int32_t key) {
  if (!ValidLockType(lock_type)) return Fail("ZELC_IsValidLockType(in_eLockType)", ZELERROR_PARAMETER);
  std::lock_guard lk(lock_state_mutex_);
  const std::int32_t held = keys_[lock_type];
  // Repeating a lock with the same key does not reach the server. A key of 0 equals a free slot
  // and ends here too, so it does not reserve anything.
  if (held == key) {
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Lock", "Already locked.");
    return ZELERROR_ALREADY_LOCKED;
  }
  // Another requester of this PC holds the type: the print server would
  // refuse a second reservation, and taking its key would break its work.
  if (held != 0) {
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Lock", "Locked by other client. key %d", held);
    return ZELERROR_PS_REJECT_REQUEST;
  }
  const ZELComClientRecord sender{StatusCore_GetLocalIP(printer_)};
  ZELComTargetInfo target{};
  int rc = GetTargetInfo(&target, printer_);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  ZELSessionLink link = GetSessionComClient();
  if (!link.client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
  rc = link.client->ZELCom_CILock(&target, &sender, printer_, static_cast<std::uint32_t>(lock_type));
  if (rc == ZELERROR_NO_ERROR) {
    keys_[lock_type] = key;
    return ZELERROR_NO_ERROR;
  }
  // Only a rejection is looked into further; any other error is returned as it came.
  if (rc != ZELERROR_PS_REJECT_REQUEST) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Lock", "Rejected lock request.");
  // While another type is locked here, the server may rightly name this PC as owner, so the
  // comparison below would prove nothing and the rejection stands.
  for (std::int32_t k : keys_)
    if (k != 0) return ZELERROR_PS_REJECT_REQUEST;
  // Nothing is held here: does the print server name this PC as the owner?
  CZELVariant owner;
  rc = owner.SetTag(ZELTag_PrinterStatus_Second);
  if (rc == ZELERROR_NO_ERROR) rc = StatusCore_GetStatusDirectly(printer_, &owner);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("nGetStatusRet == ZELERROR_NO_ERROR", rc);
    return ZELERROR_PS_REJECT_REQUEST;
  }
  std::uint32_t owner_ip = 0;
  // The owner's address is in the first 4 bytes; a shorter answer leaves 0.
  if (VariantDataBytes(owner) >= 4) std::memcpy(&owner_ip, owner.GetData(), 4);
  // The server says that this PC holds the printer, yet no key is recorded here. The separate code
  // lets the caller tell this from a printer reserved by somebody else.
  if (owner_ip == sender.nIP) {
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Lock", "Printer lock state corrupted.");
    return ZELERROR_LOCK_STATE_CORRUPTED;
  }
  return ZELERROR_PS_REJECT_REQUEST;
}

int CZELClientPrinterMaintenance::Unlock(std::int32_t lock_type, std::int32_t key) {
  ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Unlock", "Unlock %d, type %d", static_cast<int>(printer_), lock_type);
  return ZelGuard([&] { return DoUnlock(lock_type, key); });
}

// Releases a type in the order server, key, status. A free slot counts as success for any key, so
// unlocking twice does no harm, while a foreign key is refused without contacting the server.
int CZELClientPrinterMaintenance::DoUnlock(std::int32_t lock_type, std::int32_t key) {
  if (!ValidLockType(lock_type)) return Fail("ZELC_IsValidLockType(in_eLockType)", ZELERROR_PARAMETER);
  std::lock_guard lk(lock_state_mutex_);
  const std::int32_t held = keys_[lock_type];
  if (held == 0) {
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Unlock", "Already unlocked.");
    return ZELERROR_NO_ERROR;
  }
  if (held != key) {
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Unlock", "Other client locked.");
    return ZELERROR_WRONG_LOCK_KEY;
  }
  // Orders run under these two types, so neither may be given up while one is in progress. The
  // mutex is tried, not awaited: a waiting caller would otherwise hold lock_state_mutex_ for as
  // long as the order takes.
  if (lock_type == ZELLockType_Checkup || lock_type == ZELLockType_Maintenance) {
    std::unique_lock complete(completeLock, std::try_to_lock);
    if (!complete.owns_lock() || m_completeFunc) {
      ZEL_TRACE_MSG("CZELClientPrinterMaintenance::Unlock", "Maintening now.");
      return ZELERROR_ORDER_BUSY;
    }
  }
  int rc = OrderUnlock(lock_type, StatusCore_GetLocalIP(printer_));
  // The key stays recorded after a failed release, so the caller can try again with it.
  if (rc != ZELERROR_NO_ERROR) return rc;
  // Cleared before the status refresh: if just the refresh fails, the caller gets its error, but
  // the type is already free.
  keys_[lock_type] = 0;
  rc = StatusCore_UpdateStatus(printer_);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  return ZELERROR_NO_ERROR;
}

// Sends the release and decides which failures matter; the keys are left to the callers. A missing
// target address or client is returned as an error for each type, while failures of the release
// itself may be passed over below.
int CZELClientPrinterMaintenance::OrderUnlock(std::int32_t lock_type, std::uint32_t sender_ip) {
  return ZelGuard([&]() -> int {
    int rc;
    // A release dropped here would leave the print server holding this
    // PC's reservation: a stale "unreachable" is checked again first.
    if (!StatusCore_IsReachable(printer_) && !StatusCore_ProbeReachable(printer_)) {
      ZEL_TRACE_MSG("CZELClientPrinterMaintenance::OrderUnlock", "Network error: Server is unreachable.");
      // No request is sent in this case; the code goes through the same decisions as one returned
      // by the client.
      rc = -7004;
    } else {
      ZELComTargetInfo target{};
      rc = GetTargetInfo(&target, printer_);
      if (rc != ZELERROR_NO_ERROR) return rc;
      ZELSessionLink link = GetSessionComClient();
      if (!link.client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
      const ZELComClientRecord sender{sender_ip};
      rc = link.client->ZELCom_CIUnlock(&target, &sender, printer_, static_cast<std::uint32_t>(lock_type));
      if (rc == ZELERROR_NO_ERROR) return ZELERROR_NO_ERROR;
    }
    // For a checkup lock any failed release counts as done, so DoUnlock goes on to clear the key.
    if (lock_type == ZELLockType_Checkup) {
      ZEL_TRACE_MSG("CZELClientPrinterMaintenance::OrderUnlock", "Unlock Error Throu. (Checkup) errCode[%d]", rc);
      return ZELERROR_NO_ERROR;
    }
    // With the connection gone the release cannot be delivered. Reporting success lets the key on
    // this PC be dropped instead of blocking the type here.
    if (IsNetworkError(rc)) {
      ZEL_TRACE_MSG("CZELClientPrinterMaintenance::OrderUnlock", "Unlock Error Throu. (NetworkErr) errCode[%d]", rc);
      return ZELERROR_NO_ERROR;
    }
    return Fail("errCode == ZELERROR_NO_ERROR", rc);
  });
}

// Used when the printer goes offline: asks for the release of each held type without checking
// keys. A failure is traced and the loop carries on with the next type.
int CZELClientPrinterMaintenance::UnlockAll() {
  ZEL_TRACE_MSG("CZELClientPrinterMaintenance::UnlockAll", "UnlockAll %d ", static_cast<int>(printer_));
  return ZelGuard([&]() -> int {
    const std::uint32_t sender = StatusCore_GetLocalIP(printer_);
    int result = ZELERROR_NO_ERROR;
    for (std::int32_t type = 0; type < ZELLockType_Count; ++type) {
      if (!IsLockHeld(type)) continue;
      result = OrderUnlock(type, sender);
      if (result != ZELERROR_NO_ERROR)
        ZEL_TRACE_MSG("CZELClientPrinterMaintenance::UnlockAll", "Unlock type %d error %d", type, result);
    }
    std::lock_guard lk(lock_state_mutex_);
    // Cleared whether or not the server confirmed each release, so no key from before remains
    // valid on this PC.
    for (std::int32_t& k : keys_) k = 0;
    return result;
  });
}

// Product and pages.

bool CZELClientPrinterMaintenance::HoldsPrintData(std::int32_t key) {
  std::lock_guard lk(lock_state_mutex_);
  // The test against 0 comes first because free slots hold 0. Two lock types entitle a caller to
  // send products and pages.
  return key != 0 && (keys_[ZELLockType_PrintData] == key || keys_[ZELLockType_Refused] == key);
}

// Builds a product from the given source, puts this PC's address into it and sends the resulting
// record. Kind 0 takes data as a product record in memory, kind 1 as a path; kind 2 is refused as
// not implemented and any other number as a wrong parameter.
int CZELClientPrinterMaintenance::SendProductData(std::int32_t key, std::int32_t source_kind, const void* data) {
  ZEL_TRACE_MSG("CZELClientPrinterMaintenance::SendProductData", "Order to %d", static_cast<int>(printer_));
  return ZelGuard([&]() -> int {
    if (!HoldsPrintData(key)) return Fail("ZELC_IsLocked(in_nKey)", ZELERROR_WRONG_LOCK_KEY);
    CZELProduct product(false);
    int rc;
    switch (source_kind) {
      case 0: {
        if (!data) return Fail("in_pData != NULL", ZELERROR_PARAMETER);
        SZELProductInfo info{};
        // data must point to a full record, since its size cannot be checked here. Copying it also
        // makes its alignment irrelevant.
        std::memcpy(&info, data, sizeof info);
        rc = product.SetProductInfo(info, false);
        break;
      }
      case 1: {
        if (!data) return Fail("in_pData != NULL", ZELERROR_PARAMETER);
        const auto* path = static_cast<const char16_t*>(data);
        // The search for the end of the path stops after 1024 characters.
        rc = product.LoadProductInfo(std::u16string(path, U16Len(path, kProductPathChars)));
        break;
      }
      case 2:
        return Fail("eSourceType != ZELProductSource_Memory", ZELERROR_IMPLEMENTATION);
      default:
        return Fail("eSourceType", ZELERROR_PARAMETER);
    }
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    const ZELComClientRecord sender{StatusCore_GetLocalIP(printer_)};
    // The address has to be set before the record is taken out on the next lines, or the record
    // would go out without it.
    Step(product.SetSenderIP(static_cast<int>(sender.nIP)));
    SZELProductInfo record{};
    Step(product.GetProductInfo(record));
    ZELComTargetInfo target{};
    rc = GetTargetInfo(&target, printer_);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    ZELSessionLink link = GetSessionComClient();
    if (!link.client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
    rc = link.client->ZELCom_CISendProductData(&target, &sender, printer_, 0, &record);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    return ZELERROR_NO_ERROR;
  });
}

int CZELClientPrinterMaintenance::SendPrintData(const char16_t* image, const char16_t* product_id, std::int32_t kind,
                                                const void* page, std::int32_t value1, std::int32_t value2,
                                                std::int32_t key) {
  // This conversion serves the trace alone and reads at most 64 characters; the client gets the
  // original pointer. A null product ID is traced as an empty string.
  const std::string id = product_id ? ToUtf8(std::u16string_view(product_id, U16Len(product_id, 64))) : "";
  ZEL_TRACE_MSG("CZELClientPrinterMaintenance::SendPrintData", "Order to %d product %s", static_cast<int>(printer_),
                id.c_str());
  return ZelGuard([&]() -> int {
    if (!HoldsPrintData(key)) return Fail("ZELC_IsLocked(in_nKey)", ZELERROR_WRONG_LOCK_KEY);
    ZELComTargetInfo target{};
    int rc = GetTargetInfo(&target, printer_);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    ZELSessionLink link = GetSessionComClient();
    if (!link.client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
    const ZELComClientRecord sender{StatusCore_GetLocalIP(printer_)};
    // Note the order: value1 goes before the image and value2 after it, unlike in this method's
    // own parameter list.
    rc = link.client->ZELCom_CISendPrintData(&target, &sender, printer_, product_id, static_cast<std::uint32_t>(kind),
                                             page, static_cast<std::uint32_t>(value1), image,
                                             static_cast<std::uint32_t>(value2));
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    return ZELERROR_NO_ERROR;
  });
}

// Orders and their completion.

int CZELClientPrinterMaintenance::SendMaintenanceOrder(std::uint32_t maintenance_id, const CZELVariant* request) {
  ZEL_TRACE_MSG("CZELClientPrinterMaintenance::SendMaintenanceOrder", "Order to %d type %d", static_cast<int>(printer_),
                static_cast<int>(maintenance_id));
  return ZelGuard([&]() -> int {
    int rc;
    // Without monitoring no status event would tell of a lost printer, so the watch is started
    // before the order and ends the wait through its callback.
    if (!StatusCore_IsMonitoring(printer_)) {
      rc = StartReachableCheck();
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    }
    CZELVariant order;
    // Set before the order leaves, because ReceiveCompleteMaintenance compares each reply's ID
    // with it.
    awaited_id_ = maintenance_id;
    CZELMaintenanceParser parser;
    rc = parser.BuildRequestInfo(static_cast<std::int32_t>(printer_), static_cast<std::int32_t>(maintenance_id), 0,
                                 request, &order);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    ZELComTargetInfo target{};
    rc = GetTargetInfo(&target, printer_);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    ZELSessionLink link = GetSessionComClient();
    if (!link.client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
    const ZELComClientRecord sender{StatusCore_GetLocalIP(printer_)};
    rc = link.client->ZELCom_CISendMaintenanceOrder(&target, &sender, &order);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    return ZELERROR_NO_ERROR;
  });
}

// Completion function behind a blocking wait: it stores the code and the reply, then wakes
// WaitCompletion. The code is 0 unless the reply is tagged ZELTag_ErrorResult and has at least 4
// bytes.
void CZELClientPrinterMaintenance::InternalWaiter(const CZELVariant* reply) {
  std::lock_guard r(result_mutex_);
  if (reply) {
    result_code_ = ZELERROR_NO_ERROR;
    if (reply->GetTag() == ZELTag_ErrorResult && VariantDataBytes(*reply) >= 4)
      std::memcpy(&result_code_, reply->GetData(), 4);
    // The reply is copied because it may be a local variable of the caller, as in an abort. If
    // both pointers are the same container, clearing it would destroy the source. A reply without
    // data leaves the waiting container as it was.
    if (result_container_ && result_container_ != reply && reply->GetData()) {
      result_container_->Clear();
      if (result_container_->Set(reply->GetTag(), reply->GetDataSize(), reply->GetDataCount(), reply->GetData()) !=
          ZELERROR_NO_ERROR)
        ZEL_TRACE_MSG("CZELClientPrinterMaintenance::WaitCompletion", "reply not copied");
    }
  } else {
    result_code_ = ZELERROR_NO_ERROR;
    if (result_container_) result_container_->Clear();
  }
  // The waiter tests this flag, so a notification sent before it sleeps is not lost and a spurious
  // wakeup is not taken for a reply.
  completed_ = true;
  complete_cv_.notify_all();
}

// Blocks until the pending order is completed. The caller must own completeLock through held with
// the slot empty, and gets the lock back on return. There is no time limit: the wait ends with a
// reply, an abort, Shutdown or the destructor.
int CZELClientPrinterMaintenance::WaitCompletion(std::unique_lock<std::mutex>& held, CZELVariant* container) {
  {
    // Reset before the waiter is installed, so the code or flag of an earlier order cannot end
    // this wait.
    std::lock_guard r(result_mutex_);
    result_container_ = container;
    completed_ = false;
    result_code_ = ZELERROR_NO_ERROR;
  }
  m_completeFunc = [this](std::uint32_t, const void* reply) {
    InternalWaiter(static_cast<const CZELVariant*>(reply));
    return ZELERROR_NO_ERROR;
  };
  // A completion or abort waits for completeLock, so it finds the waiter.
  held.unlock();
  int result;
  {
    std::unique_lock r(result_mutex_);
    complete_cv_.wait(r, [&] { return completed_; });
    result = result_code_;
    // The container belongs to the caller and may not outlive this call, so the pointer is dropped
    // under the mutex that InternalWaiter uses.
    result_container_ = nullptr;
    completed_ = false;
  }
  // result_mutex_ has been released by now. An abort holds completeLock while the waiter takes
  // result_mutex_, so taking them in the opposite order here could deadlock.
  held.lock();
  return result;
}

// Handles a reply from the print server. If its ID is the awaited one, the completion is taken
// from the slot and called; with another ID it stays in place and goes on waiting.
int CZELClientPrinterMaintenance::ReceiveCompleteMaintenance(const ZELMaintenanceHeader& header, CZELVariant* reply) {
  int result = ZelGuard([&]() -> int {
    ZELClientNotifyFunction func;
    {
      std::lock_guard lk(completeLock);
      if (m_completeFunc) {
        const auto id = static_cast<std::uint32_t>(header.maintenance_id);
        // After orders 3 and 39 the printer is going away, so polling is turned off before the
        // caller learns of the completion.
        if (id == kMaintenanceShutdown || id == kMaintenanceShutdownEx) {
          const int rc = StatusCore_SetPolling(printer_, false);
          if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
        }
        if (id == awaited_id_) {
          func = std::move(m_completeFunc);
          // A moved-from function object has no guaranteed value, and the busy checks read this
          // slot, so it is emptied explicitly.
          m_completeFunc = nullptr;
        }
      }
    }
    if (!func) return ZELERROR_NO_ERROR;
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::ReceiveCompleteMaintenance",
                  "Execute complete maintenance callback. MainteID %d Result %d ", header.maintenance_id,
                  header.result);
    // Called after completeLock has been released, so the completion may send the next order.
    const int rc = func(printer_, reply);
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::ReceiveCompleteMaintenance", "Executed callback. Result:%d ", rc);
    return rc;
  });
  StopReachableCheck();
  return result;
}

// Ends a pending wait with the given code, wrapped like an error reply. It is reached from the
// watch's callback and from status events. Without a maintenance or checkup lock, or with an empty
// slot, it does nothing and reports success.
int CZELClientPrinterMaintenance::AbortWaitingMaintenanceCompletion(int code) {
  ZEL_TRACE_MSG("CZELClientPrinterMaintenance::AbortWaitingMaintenanceCompletion", "PrinterID %d",
                static_cast<int>(printer_));
  int result = ZelGuard([&]() -> int {
    bool held;
    {
      // The keys are read in a scope of their own, so this mutex is free again before the wait for
      // completeLock. DoUnlock holds it while it tries completeLock.
      std::lock_guard lk(lock_state_mutex_);
      held = keys_[ZELLockType_Maintenance] != 0 || keys_[ZELLockType_Checkup] != 0;
    }
    int rc = ZELERROR_NO_ERROR;
    std::lock_guard lk(completeLock);
    if (!held || !m_completeFunc) return ZELERROR_NO_ERROR;
    CZELVariant reply;
    rc = reply.Set(ZELTag_ErrorResult, sizeof code, 1, &code);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::AbortWaitingMaintenanceCompletion",
                  "Abort complete maintenance callback MainteID %d err %d", static_cast<int>(awaited_id_), code);
    auto func = std::move(m_completeFunc);
    m_completeFunc = nullptr;
    rc = func(printer_, &reply);
    ZEL_TRACE_MSG("CZELClientPrinterMaintenance::AbortWaitingMaintenanceCompletion", "Aborted callback. Result:%d", rc);
    // After orders 2 and 3 a lost printer is the expected end, so polling stops. For other orders,
    // or another code, polling goes on.
    if ((awaited_id_ == kMaintenancePowerOff || awaited_id_ == kMaintenanceShutdown) && code == ZELERROR_PRINTER_LOST) {
      const int off = StatusCore_SetPolling(printer_, false);
      if (off != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", off);
    }
    return rc;
  });
  StopReachableCheck();
  return result;
}

// Reacts to two events by the first ID in the list. On 5001 the wait is aborted and all locks are
// released; on 5002 the wait is aborted and the locks stay. Other IDs are accepted without effect.
int CZELClientPrinterMaintenance::OnPrinterStatusEvent(const CZELVariant* events) {
  return ZelGuard([&]() -> int {
    std::int32_t id = 0;
    int rc = EventOf(events, &id);
    if (rc != ZELERROR_NO_ERROR) return rc;
    if (id == kEventPrinterOffline) {
      rc = AbortWaitingMaintenanceCompletion(ZELERROR_PRINTER_OFFLINE);
      // An error from the completion is only traced here, because the locks of an offline printer
      // have to be released in either case.
      if (rc != ZELERROR_NO_ERROR)
        ZEL_TRACE_MSG("CZELClientPrinterMaintenance::OnPrinterStatusEvent",
                      "AbortWaitingMaintenanceCompletion error %d ", rc);
      return UnlockAll();
    }
    if (id == kEventNetworkError) {
      WriteNetworkLog();
      rc = AbortWaitingMaintenanceCompletion(ZELERROR_PRINTER_LOST);
      if (rc != ZELERROR_NO_ERROR) return rc;
      // The flags date from the last order that passed through OrderMaintenance, not from this
      // event. With the bit set the loss of connection was to be expected and polling ends.
      if (last_status_flags_.load() & kStateClosing) return StatusCore_SetPolling(printer_, false);
    }
    return ZELERROR_NO_ERROR;
  });
}

// Validates the container without acting on it: the result is an error for null or a foreign tag,
// otherwise success.
int CZELClientPrinterMaintenance::CheckPrinterStatusEvent(const CZELVariant* events) {
  std::int32_t id = 0;
  return EventOf(events, &id);
}

// Stops pauses and local sequences and ends a pending order with ZELERROR_STATE. The flag is set
// before completeLock is taken, so a sequence woken by this finds it and sends no further step.
void CZELClientPrinterMaintenance::Shutdown() {
  try {
    {
      std::lock_guard lk(pause_mutex_);
      // Set under the mutex of Pause: otherwise the change and the notification could fall between
      // its test of the flag and its sleep, and the pause would run its full time.
      stopping_ = true;
    }
    pause_cv_.notify_all();
    std::lock_guard lk(completeLock);
    if (!m_completeFunc) return;
    const std::int32_t code = ZELERROR_STATE;
    CZELVariant reply;
    if (reply.Set(ZELTag_ErrorResult, sizeof code, 1, &code) != ZELERROR_NO_ERROR) return;
    auto func = std::move(m_completeFunc);
    m_completeFunc = nullptr;
    func(printer_, &reply);
  } catch (...) {
  }
}

// Waits for the given time unless the session is stopped, using the station's clock. The result is
// the negated outcome of the wait, whose condition is stopping_, so false tells the caller to give
// up.
bool CZELClientPrinterMaintenance::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lk(pause_mutex_);
  return !StationClock().WaitFor(pause_cv_, lk, duration, [&] { return stopping_.load(); });
}

// The reachability watch.

int CZELClientPrinterMaintenance::StartReachableCheck() { return watch_.Start(); }

// Called after each reply or abort. An abort may itself run inside the watch's callback, so Stop
// must not wait there for that callback to finish.
int CZELClientPrinterMaintenance::StopReachableCheck() { return watch_.Stop(); }
