/*
 * Turns calls made on LinkPeer's thread into queued entries that one worker thread delivers to the
 * owner's handlers. The static entries check their arguments, pack them into a variant and push it
 * with a kind number from 0 to 5; ThreadProc pops in arrival order and Dispatch unpacks by the
 * same number, so both sides must agree on number and record layout. Init must run before
 * GetComHandlerTable, which offers entries only for handlers the owner has set. queue_mutex_
 * guards the queue and the stop flag, and is not held while a handler runs.
 */
#include "station/client_notify_receiver.h"

#include <pthread.h>

#include <cstring>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "link/linkhost/zel_com_server.h"
#include "platform/text.h"
#include "station/client_types.h"

using namespace zel;

namespace {

// Field sizes in characters, terminator included, so the longest product ID has 63 characters and
// the longest text 511.
constexpr std::size_t kIdChars = 64;
constexpr std::size_t kTextChars = 512;

// Queued records.
struct CtrlPrintRecord {
  std::int32_t kind;
  std::int32_t printer;
  char16_t product_id[kIdChars];
  std::int32_t value;
  char16_t text[kTextChars];
};
// The layout has no padding: two 4-byte numbers and 64 two-byte characters put value at 8 + 128 =
// 136, text follows at 140, and 512 characters more end at 140 + 1024 = 1164. Dispatch reads the
// queued bytes back through this same struct.
static_assert(sizeof(CtrlPrintRecord) == 1164);
static_assert(offsetof(CtrlPrintRecord, value) == 136);
static_assert(offsetof(CtrlPrintRecord, text) == 140);

// Queued as LinkPeer's payloads of the same kinds carry them.
using PrintingRecord = ZELComProgressRecord;
using EventRecord = ZELComEventRecord;

// A null context is traced but yields null instead of an error; the entries then return
// ZELERROR_NO_ERROR, as they do when the owner has no handler.
CZELClientNotifyReceiver* Receiver(void* context) {
  if (!context) ZEL_TRACE_CHECK("lParam != NULL", ZELERROR_NO_ERROR);
  return static_cast<CZELClientNotifyReceiver*>(context);
}

// Traces the failed condition and hands back ZELERROR_PARAMETER, so an entry can refuse its input
// in one return statement. It serves oversized texts as well as null pointers.
int NullRecord(const char* text) {
  ZEL_TRACE_CHECK(text, ZELERROR_PARAMETER);
  return ZELERROR_PARAMETER;
}

// Copies a text up to its terminator into a field of `chars`; false when
// it does not fit with its terminator.
bool CopyText(char16_t* field, std::size_t chars, const char16_t* text) {
  // A null text counts as an empty one: the field keeps the zeros the caller's record was
  // initialised with.
  if (!text) return true;
  const std::size_t n = U16Len(text, chars);
  if (n >= chars) return false;
  // The terminator is not written here, so the field must already be zeroed. With 64 characters of
  // room, a text of 63 copies 126 bytes and leaves the last character zero; one of 64 has been
  // refused above.
  std::memcpy(field, text, n * sizeof(char16_t));
  return true;
}

}  // namespace

CZELClientNotifyReceiver::CZELClientNotifyReceiver() = default;

// The thread runs on this object's members, so it is joined before they go. Entries still waiting
// are dropped without reaching the owner; a handler already running is waited for.
CZELClientNotifyReceiver::~CZELClientNotifyReceiver() {
  std::unique_ptr<std::thread> thread;
  {
    std::lock_guard lk(receiver_mutex_);
    thread = std::move(thread_);
    if (thread) {
      {
        std::lock_guard q(queue_mutex_);
        // Set under queue_mutex_ because ThreadProc tests the flag under it. Otherwise the change
        // could fall between the thread's test and its sleep, the wake-up would be lost and the
        // join would not return.
        stop_ = true;
      }
      queue_cv_.notify_all();
      if (thread->joinable()) thread->join();
    }
  }
  // Declared before the lock, so it is destroyed after the lock is released and the variants are
  // freed outside the mutex.
  std::deque<Entry> gone;
  std::lock_guard q(queue_mutex_);
  gone.swap(queue_);
}

int CZELClientNotifyReceiver::Init(const ComClientHandlerTable* owner) {
  return ZelGuard([&]() -> int {
    std::lock_guard lk(receiver_mutex_);
    // A null owner leaves an empty table, with which the entries accept notifications and queue
    // nothing.
    owner_ = owner ? *owner : ComClientHandlerTable{};
    // A repeated Init replaces the table but keeps the running thread, so there is one consumer
    // and the arrival order holds.
    if (!thread_) {
      thread_ = std::make_unique<std::thread>([this] { ThreadProc(); });
      pthread_setname_np(thread_->native_handle(), "ntfreceiver");
    }
    return ZELERROR_NO_ERROR;
  }, ZELERROR_UNKNOWN);
}

// The table reflects the owner's handlers at the time of the call; a handler added by a later Init
// needs a new table. Because pContext is this object, the receiver must outlive the use of the
// table.
int CZELClientNotifyReceiver::GetComHandlerTable(ComClientHandlerTable* out) {
  if (!out) return ZELERROR_PARAMETER;
  std::lock_guard lk(receiver_mutex_);
  out->NotifyBootSystem = owner_.NotifyBootSystem ? &OnNotifyBootSystem : nullptr;
  out->NotifyEventOccurred = owner_.NotifyEventOccurred ? &OnNotifyEventOccurred : nullptr;
  out->NotifyCtrlPrint = owner_.NotifyCtrlPrint ? &OnNotifyCtrlPrint : nullptr;
  out->NotifyPrinting = owner_.NotifyPrinting ? &OnNotifyPrinting : nullptr;
  out->NotifyMaintenance = owner_.NotifyMaintenance ? &OnNotifyMaintenance : nullptr;
  out->NotifyDiscoveryServer = owner_.NotifyDiscoveryServer ? &OnNotifyDiscoveryServer : nullptr;
  out->UserRequest = owner_.UserRequest ? &OnNotifyUniversalRequest : nullptr;
  out->pContext = this;
  return ZELERROR_NO_ERROR;
}

std::size_t CZELClientNotifyReceiver::QueuedCount() {
  std::lock_guard lk(queue_mutex_);
  return queue_.size();
}

int CZELClientNotifyReceiver::Queue(int kind, std::unique_ptr<CZELVariant> variant) {
  {
    std::lock_guard lk(queue_mutex_);
    queue_.push_back(Entry{kind, std::move(variant)});
  }
  // Notified after the lock is released, so the woken thread does not run straight into a held
  // mutex.
  queue_cv_.notify_one();
  return ZELERROR_NO_ERROR;
}

// Wraps a fixed-size record as a variant of one element. Whatever code Set fails with, the caller
// gets ZELERROR_MEMORY.
int CZELClientNotifyReceiver::QueueRecord(int kind, std::uint32_t tag, const void* record, int size) {
  const int rc = ZelGuard([&]() -> int {
    auto variant = std::make_unique<CZELVariant>();
    const int set = variant->Set(tag, size, 1, record);
    if (set != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", ZELERROR_MEMORY);
      return ZELERROR_MEMORY;
    }
    return Queue(kind, std::move(variant));
  });
  // A failed Set has been traced inside the guard; this line adds the trace for ZELERROR_UNKNOWN
  // alone.
  if (rc == ZELERROR_UNKNOWN) ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
  return rc;
}

int CZELClientNotifyReceiver::OnNotifyBootSystem(const std::uint8_t* info, void* context) {
  auto* self = Receiver(context);
  // The handler is checked before the data, so a null pointer is an error only when the owner
  // wants this notification.
  if (!self || !self->owner_.NotifyBootSystem) return ZELERROR_NO_ERROR;
  if (!info) return NullRecord("in_pstControlPCInfo != NULL");
  return self->QueueRecord(0, ZELTag_Notify_BootSystem, info, kZELControlPcInfoSize);
}

int CZELClientNotifyReceiver::OnNotifyEventOccurred(std::uint32_t printer, const std::uint8_t* events,
                                                    void* context) {
  auto* self = Receiver(context);
  if (!self || !self->owner_.NotifyEventOccurred) return ZELERROR_NO_ERROR;
  if (!events) return NullRecord("in_pstEventArray != NULL");
  EventRecord rec{};
  rec.nValue = printer;
  // events must point to at least as many bytes as the record's array holds; no length comes with
  // it.
  std::memcpy(rec.byEvents, events, sizeof rec.byEvents);
  return self->QueueRecord(1, ZELTag_Notify_EventOccurred, &rec, sizeof rec);
}

int CZELClientNotifyReceiver::OnNotifyCtrlPrint(std::uint32_t kind, std::uint32_t printer,
                                                const char16_t* product_id, std::uint32_t value,
                                                const char16_t* text, void* context) {
  auto* self = Receiver(context);
  if (!self || !self->owner_.NotifyCtrlPrint) return ZELERROR_NO_ERROR;
  // Zeroing the whole record supplies the terminators CopyText relies on and clears the unused
  // tail of both fields.
  CtrlPrintRecord rec{};
  rec.kind = static_cast<std::int32_t>(kind);
  rec.printer = static_cast<std::int32_t>(printer);
  rec.value = static_cast<std::int32_t>(value);
  // A product ID or text that does not fit its field is refused whole.
  if (!CopyText(rec.product_id, kIdChars, product_id)) return NullRecord("wcslen(in_pszProductID) < 64");
  if (!CopyText(rec.text, kTextChars, text)) return NullRecord("wcslen(in_pszText) < 512");
  return self->QueueRecord(2, ZELTag_Notify_CtrlPrint, &rec, sizeof rec);
}

int CZELClientNotifyReceiver::OnNotifyPrinting(std::uint32_t kind, std::uint32_t printer,
                                               const char16_t* product_id, const std::uint8_t* progress,
                                               void* context) {
  auto* self = Receiver(context);
  if (!self || !self->owner_.NotifyPrinting) return ZELERROR_NO_ERROR;
  if (!progress) return NullRecord("in_pstProgressInfo != NULL");
  PrintingRecord rec{};
  rec.nKind = kind;
  rec.nPrinterID = printer;
  if (!CopyText(rec.szProductID, kIdChars, product_id)) return NullRecord("wcslen(in_pszProductID) < 64");
  std::memcpy(rec.byProgress, progress, sizeof rec.byProgress);
  return self->QueueRecord(3, ZELTag_Notify_Printing, &rec, sizeof rec);
}

// A maintenance result has no fixed record, so the variant itself is copied and its tag and
// element layout stay with it.
int CZELClientNotifyReceiver::OnNotifyMaintenance(CZELVariant* result, void* context) {
  auto* self = Receiver(context);
  if (!self || !self->owner_.NotifyMaintenance) return ZELERROR_NO_ERROR;
  if (!result) {
    ZEL_TRACE_CHECK("pVariant != NULL", ZELERROR_MEMORY);
    return ZELERROR_MEMORY;
  }
  const int rc = ZelGuard([&]() -> int {
    auto copy = std::make_unique<CZELVariant>(*result);
    // A copy without data is a failure only if the source had elements; an empty result is queued
    // like any other.
    if (result->GetDataCount() > 0 && !copy->GetData()) {
      ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", ZELERROR_MEMORY);
      return ZELERROR_MEMORY;
    }
    return self->Queue(4, std::move(copy));
  });
  if (rc == ZELERROR_UNKNOWN) ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
  return rc;
}

int CZELClientNotifyReceiver::OnNotifyDiscoveryServer(const std::uint8_t* info, void* context) {
  auto* self = Receiver(context);
  if (!self || !self->owner_.NotifyDiscoveryServer) return ZELERROR_NO_ERROR;
  if (!info) return NullRecord("in_pstControlPCInfo != NULL");
  return self->QueueRecord(5, ZELTag_Notify_DiscoveryServer, info, kZELControlPcInfoSize);
}

// Runs the owner's handler directly because the caller needs its return code and the reply
// variant. The version is checked first, so a wrong one is refused even when there is no receiver
// or handler.
int CZELClientNotifyReceiver::OnNotifyUniversalRequest(std::uint32_t first, std::uint32_t version, std::int32_t order,
                                                       CZELVariant* request, CZELVariant* reply, void* context) {
  if (version != kZELUniversalVersion) {
    ZEL_TRACE_CHECK("ZEL_UNIVERSAL_STRUCT_VERSION == in_unVersion", ZELERROR_UNIVERSAL_VERSION);
    return ZELERROR_UNIVERSAL_VERSION;
  }
  auto* self = Receiver(context);
  if (!self || !self->owner_.UserRequest) return ZELERROR_NO_ERROR;
  return self->owner_.UserRequest(first, kZELUniversalVersion, order, request, reply, self->owner_.pContext);
}

void CZELClientNotifyReceiver::ThreadProc() {
  for (;;) {
    Entry entry;
    {
      std::unique_lock lk(queue_mutex_);
      queue_cv_.wait(lk, [&] { return stop_ || !queue_.empty(); });
      // Stopping takes priority over entries that are still queued.
      if (stop_) return;
      // The entry is moved out so that the handler runs without the lock and LinkPeer's thread can
      // go on queueing meanwhile.
      entry = std::move(queue_.front());
      queue_.pop_front();
    }
    if (ZelGuard([&] { return Dispatch(entry); }) == ZELERROR_UNKNOWN) return;
    // Frees the data right after the handler returns; a handler that needs the bytes longer must
    // copy them.
    entry.variant.reset();
    std::lock_guard lk(queue_mutex_);
    if (stop_) return;
  }
}

// Calls the owner's handler with the owner's own context. Without a handler the result is just the
// kind number, for example 3 for a printing entry.
int CZELClientNotifyReceiver::Dispatch(Entry& entry) {
  const ComClientHandlerTable& h = owner_;
  void* ctx = h.pContext;
  const auto* data = entry.variant ? static_cast<const std::uint8_t*>(entry.variant->GetData()) : nullptr;
  // Handled before the data check below, because a maintenance variant may rightly hold no data.
  if (entry.kind == 4) {
    if (!entry.variant) {
      ZEL_TRACE_CHECK("in_notifyVariant != NULL", ZELERROR_PARAMETER);
      return ZELERROR_PARAMETER;
    }
    return h.NotifyMaintenance ? h.NotifyMaintenance(entry.variant.get(), ctx) : entry.kind;
  }
  if (entry.kind < 0 || entry.kind > 5) return ZELERROR_NOTIFIER_TYPE;
  if (!data) {
    ZEL_TRACE_CHECK("pStArgs != NULL", ZELERROR_PARAMETER);
    return ZELERROR_PARAMETER;
  }
  switch (entry.kind) {
    case 0:
      return h.NotifyBootSystem ? h.NotifyBootSystem(data, ctx) : entry.kind;
    case 5:
      return h.NotifyDiscoveryServer ? h.NotifyDiscoveryServer(data, ctx) : entry.kind;
    case 1: {
      // The cast relies on OnNotifyEventOccurred having queued kind 1 with exactly this record;
      // kinds 2 and 3 pair with their entries in the same way.
      const auto* rec = reinterpret_cast<const EventRecord*>(data);
      return h.NotifyEventOccurred ? h.NotifyEventOccurred(rec->nValue, rec->byEvents, ctx) : entry.kind;
    }
    case 2: {
      const auto* rec = reinterpret_cast<const CtrlPrintRecord*>(data);
      return h.NotifyCtrlPrint ? h.NotifyCtrlPrint(static_cast<std::uint32_t>(rec->kind),
                                                   static_cast<std::uint32_t>(rec->printer), rec->product_id,
                                                   static_cast<std::uint32_t>(rec->value), rec->text, ctx)
                               : entry.kind;
    }
    case 3: {
      const auto* rec = reinterpret_cast<const PrintingRecord*>(data);
      return h.NotifyPrinting ? h.NotifyPrinting(rec->nKind, rec->nPrinterID, rec->szProductID, rec->byProgress, ctx)
                              : entry.kind;
    }
  }
  return ZELERROR_NOTIFIER_TYPE;
}
