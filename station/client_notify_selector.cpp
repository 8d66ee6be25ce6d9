/*
 * Passes notifications on to registered observers on the caller's thread. Types other than events
 * go to the list of their type, while a batch of event notices is split in two: a PS variant and a
 * normal variant, each sent to its own list. The choice depends on the printer's receiver flag,
 * the maintenance lock query and pending_, which remembers the on notices sent to the PS side so
 * that their clear notices can follow them. Observers run while their list's mutex is held, so
 * they must not add or remove observers on that list.
 */
#include "station/client_notify_selector.h"

#include <cstring>
#include <vector>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "station/status_bytes.h"

using namespace zel;

namespace {

using statusbytes::WordAt;

constexpr const char* kTypeCheck = "(0 <= in_eNotifyType) && (in_eNotifyType < ZELClientNotifyType_Max)";
// The flag lies right behind the event record within a notice: nonzero marks an event that came
// on, zero one that was cleared.
constexpr int kOnFlagOffset = kZELEventRecordSize;

using Notice = std::array<std::uint8_t, kZELEventNoticeSize>;

// Event ID and occurrence time name one event.
bool SameEvent(const std::uint8_t* a, const std::uint8_t* b) {
  return WordAt(a, 0) == WordAt(b, 0) && WordAt(a, 16) == WordAt(b, 16) && WordAt(a, 20) == WordAt(b, 20);
}

// Throws instead of returning a failure, which leaves the notice loop at once, before any observer
// is called and before the batch's on notices join pending_.
int Append(CZELVariant& target, const std::uint8_t* notice) {
  const int rc = target.Add(ZELTag_StatusModule_EventNotification, kZELEventNoticeSize, 1, notice);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
    throw ZelError{rc};
  }
  return rc;
}

}  // namespace

CZELClientNotifySelector::CZELClientNotifySelector(MaintenanceLockQuery maintenance_lock)
    : maintenance_lock_(std::move(maintenance_lock)) {}

CZELClientNotifySelector::~CZELClientNotifySelector() = default;

int CZELClientNotifySelector::Notify(std::int32_t type, std::uint32_t printer, const CZELVariant* variant) {
  if (!IsValidNotifyType(type)) {
    ZEL_TRACE_CHECK(kTypeCheck, ZELERROR_PARAMETER);
    return ZELERROR_PARAMETER;
  }
  return ZelGuard([&]() -> int {
    if (type == ZELClientNotifyType_Event) {
      const int rc = NotifyEventNotification(printer, variant);
      if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
      return rc;
    }
    std::lock_guard lk(observer_mutex_[type]);
    // One observer's error is traced and the rest are still called; the caller gets
    // ZELERROR_NO_ERROR either way.
    for (auto& [index, observer] : observers_[type]) {
      const int rc = observer ? observer(type, printer, variant) : ZELERROR_NO_ERROR;
      if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CZELClientNotifySelector::Notify", "Notify() error %d ", rc);
    }
    return ZELERROR_NO_ERROR;
  });
}

int CZELClientNotifySelector::NotifyEventNotification(std::uint32_t printer, const CZELVariant* variant) {
  return ZelGuard([&]() -> int {
    // Both mutexes stay held until the observers have returned, so batches are routed one after
    // another and the flag cannot change halfway through one.
    std::scoped_lock both(receiver_mutex_, pending_mutex_);
    const std::uint32_t tag = variant ? variant->GetTag() : 0;
    if (tag != ZELTag_StatusModule_EventNotification) {
      ZEL_TRACE_CHECK("eTag == ZELTag_StatusModule_EventNotification", ZELERROR_PARAMETER);
      return ZELERROR_PARAMETER;
    }
    if (variant->GetDataSize() != kZELEventNoticeSize) {
      ZEL_TRACE_CHECK("nDataSize == sizeof(ZELEventNotification)", ZELERROR_PARAMETER);
      return ZELERROR_PARAMETER;
    }
    CZELVariant ps_variant;
    CZELVariant normal_variant;

    // A printer without an entry gets one with flag 0 here and so counts as off. Values other than
    // 1 count as off too.
    const bool flag_on = event_receivers_[printer] == 1;
    // The query is asked only when the flag is on and once per batch. Holding the maintenance lock
    // sends new on notices to the normal observers.
    const bool ps_side = flag_on && !(maintenance_lock_ && maintenance_lock_(printer));

    // On notices of this batch are collected apart from pending_. Splicing them over later relinks
    // the list nodes without allocating, so that step cannot run out of memory.
    std::list<Notice> went_on;
    const auto* data = static_cast<const std::uint8_t*>(variant->GetData());
    const int count = data ? variant->GetDataCount() : 0;
    for (int i = 0; i < count; ++i) {
      const std::uint8_t* notice = data + static_cast<std::size_t>(i) * kZELEventNoticeSize;
      if (notice[kOnFlagOffset] != 0) {
        if (ps_side) {
          Notice copy;
          std::memcpy(copy.data(), notice, copy.size());
          went_on.push_back(copy);
          Append(ps_variant, notice);
        } else {
          Append(normal_variant, notice);
        }
        continue;
      }
      // A clear notice follows its on notice, whatever the flag says now. If an event came on with
      // flag 1 and the flag is then set to 0, its clear notice still finds the pending entry and
      // goes to the PS side; a second identical clear finds none and goes to the normal side.
      auto match = pending_.end();
      for (auto it = pending_.begin(); it != pending_.end(); ++it)
        if (SameEvent(it->data(), notice)) {
          match = it;
          break;
        }
      if (match != pending_.end()) {
        pending_.erase(match);
        Append(ps_variant, notice);
      } else {
        Append(normal_variant, notice);
      }
    }
    // Joined only now: a clear notice never matches an on notice of the
    // same variant.
    pending_.splice(pending_.end(), went_on);

    // Each side gets one variant with all its notices, or no call if it has none. Two on notices
    // for the PS side and one unmatched clear give a normal variant of one and a PS variant of
    // two. Both are locals, valid only during the observer's call.
    if (normal_variant.GetDataCount() > 0) {
      std::lock_guard lk(observer_mutex_[ZELClientNotifyType_Event]);
      for (auto& [index, observer] : observers_[ZELClientNotifyType_Event]) {
        const int rc = observer ? observer(ZELClientNotifyType_Event, printer, &normal_variant) : 0;
        if (rc != ZELERROR_NO_ERROR)
          ZEL_TRACE_MSG("CZELClientNotifySelector::NotifyEventNotification", "NotifyEventNotification() error %d ", rc);
      }
    }
    if (ps_variant.GetDataCount() > 0) {
      std::lock_guard lk(ps_mutex_);
      for (auto& [index, observer] : ps_observers_) {
        const int rc = observer ? observer(ZELClientNotifyType_Event, printer, &ps_variant) : 0;
        if (rc != ZELERROR_NO_ERROR)
          ZEL_TRACE_MSG("CZELClientNotifySelector::NotifyEventNotification", "NotifyEventNotification() error %d ", rc);
      }
    }
    return ZELERROR_NO_ERROR;
  });
}

// Picks the list and its mutex without locking; the caller locks. Only the event type has a
// separate PS list. For other types both modes share one list, so the same index names the same
// slot in either mode.
int CZELClientNotifySelector::ChooseList(std::int32_t mode, std::int32_t type, ObserverMap** list,
                                         std::mutex** lock) {
  if (!IsValidNotifyType(type)) {
    ZEL_TRACE_CHECK(kTypeCheck, ZELERROR_PARAMETER);
    return ZELERROR_PARAMETER;
  }
  if (mode == ZELObserverMode_PS && type == ZELClientNotifyType_Event) {
    *list = &ps_observers_;
    *lock = &ps_mutex_;
  } else if (mode == ZELObserverMode_PS || mode == ZELObserverMode_Normal) {
    *list = &observers_[type];
    *lock = &observer_mutex_[type];
  } else if (mode == ZELObserverMode_None) {
    return ZELERROR_SELECTOR_NO_OBSERVER;
  } else {
    return ZELERROR_SELECTOR_MODE;
  }
  return ZELERROR_NO_ERROR;
}

// A second observer under the same index replaces the first.
int CZELClientNotifySelector::AddObserver(std::int32_t mode, std::int32_t index, std::int32_t type,
                                          const ZELClientObserverFunction& observer) {
  return ZelGuard([&]() -> int {
    ObserverMap* list = nullptr;
    std::mutex* lock = nullptr;
    const int rc = ChooseList(mode, type, &list, &lock);
    if (rc != ZELERROR_NO_ERROR) return rc;
    std::lock_guard lk(*lock);
    (*list)[index] = observer;
    return ZELERROR_NO_ERROR;
  });
}

// Removing an index that is not there also succeeds. Since notifying holds the same mutex, the
// observer is no longer running in this list once the call returns.
int CZELClientNotifySelector::RemoveObserver(std::int32_t mode, std::int32_t index, std::int32_t type) {
  return ZelGuard([&]() -> int {
    ObserverMap* list = nullptr;
    std::mutex* lock = nullptr;
    const int rc = ChooseList(mode, type, &list, &lock);
    if (rc != ZELERROR_NO_ERROR) return rc;
    std::lock_guard lk(*lock);
    list->erase(index);
    return ZELERROR_NO_ERROR;
  });
}

int CZELClientNotifySelector::SetEventReceiver(std::uint32_t printer, std::int32_t flag) {
  return ZelGuard([&]() -> int {
    std::lock_guard lk(receiver_mutex_);
    // Affects later on notices only; pending_ is left alone, so events already sent to the PS side
    // are still cleared there.
    event_receivers_[printer] = flag;
    return ZELERROR_NO_ERROR;
  });
}

std::size_t CZELClientNotifySelector::PendingCount() {
  // Waits for a batch in progress, which holds this mutex to its end.
  std::lock_guard lk(pending_mutex_);
  return pending_.size();
}
