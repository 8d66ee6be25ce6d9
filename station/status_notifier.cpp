/*
 * Passes variants to callbacks, one per notify type, and collects the records of a change before
 * they go out. A producer fills a CZELStatusNotification through Add or AddRecords, and Send then
 * hands each filled slot to the notifier, which runs the callback set for that type. The type is
 * the index on both sides, so records added under type 2 reach callback 2. Each callback slot has
 * its own mutex, so a slow callback holds up its own type and not the others.
 */
#include "station/status_notifier.h"

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"

using namespace zel;

int CZELStatusNotifier::Init() {
  ZEL_TRACE_IN("CZELStatusNotifier::Init");
  return ZELERROR_NO_ERROR;
}

int CZELStatusNotifier::SetCallback(int type, ZELStatusNotifyCallback callback) {
  if (type < 0 || type >= ZELStatusNotifyType_Max) return ZELERROR_PARAMETER;
  return ZelGuard([&]() -> int {
    // Notify holds this lock while the callback runs, so once this returns the old callback is no
    // longer running. A callback must not set or clear its own slot, because std::mutex is not
    // recursive.
    std::lock_guard lk(mutex_[type]);
    slots_[type] = std::move(callback);
    return ZELERROR_NO_ERROR;
  });
}

int CZELStatusNotifier::ClearCallback(int type) { return SetCallback(type, nullptr); }

int CZELStatusNotifier::ClearAllCallbacks() {
  for (int t = 0; t < ZELStatusNotifyType_Max; ++t) {
    const int rc = ClearCallback(t);
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  return ZELERROR_NO_ERROR;
}

int CZELStatusNotifier::Notify(CZELVariant* variant, int type, int printer) {
  if (!variant || type < 0 || type >= ZELStatusNotifyType_Max) return ZELERROR_PARAMETER;
  return ZelGuard([&]() -> int {
    std::lock_guard lk(mutex_[type]);
    return slots_[type] ? slots_[type](printer, variant) : ZELERROR_NO_ERROR;
  });
}

CZELStatusNotification::CZELStatusNotification() = default;
CZELStatusNotification::~CZELStatusNotification() = default;

bool CZELStatusNotification::IsEmpty() const {
  for (const auto& s : slots_)
    if (s) return false;
  return true;
}

void CZELStatusNotification::Clear() {
  for (auto& s : slots_) s.reset();
}

CZELVariant* CZELStatusNotification::Slot(int type) const {
  return type >= 0 && type < ZELStatusNotifyType_Max ? slots_[type].get() : nullptr;
}

int CZELStatusNotification::Add(int type, std::uint32_t tag, int size, const void* record) {
  return AddRecords(type, tag, size, 1, record);
}

int CZELStatusNotification::AddRecords(int type, std::uint32_t tag, int size, int count, const void* records) {
  if (type < 0 || type >= ZELStatusNotifyType_Max) return ZELERROR_MEMORY;
  return ZelGuard([&]() -> int {
    auto& slot = slots_[type];
    if (!slot) slot = std::make_unique<CZELVariant>();
    // A zero tag or size means that nothing is set yet, so the first record fixes both and later
    // ones must match.
    if ((slot->GetTag() != 0 && slot->GetTag() != tag) || (slot->GetDataSize() != 0 && slot->GetDataSize() != size))
      return ZELERROR_PARAMETER;
    return slot->Add(tag, size, count, records);
  });
}

int CZELStatusNotification::Send(CZELStatusNotifier* notifier, int printer) {
  if (!notifier) return ZELERROR_NO_ERROR;
  for (int t = 0; t < ZELStatusNotifyType_Max; ++t) {
    // Slots are read but not emptied here, so a notification that is to be reused needs Clear()
    // first.
    if (!slots_[t]) continue;
    const int rc = notifier->Notify(slots_[t].get(), t, printer);
    if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CZELStatusNotification::Send", "Notify() error %d", rc);
  }
  return ZELERROR_NO_ERROR;
}
