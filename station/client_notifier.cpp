#include "station/client_notifier.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"

using namespace zel;

namespace {

constexpr const char* kTypeCheck = "(0 <= in_eNotifyType && in_eNotifyType < ZELClientNotifyType_Max)";

int BadType() {
  ZEL_TRACE_CHECK(kTypeCheck, ZELERROR_NOTIFIER_TYPE);
  return ZELERROR_NOTIFIER_TYPE;
}

std::unique_ptr<CZELVariant> CopyOf(const CZELVariant* v) {
  auto copy = std::make_unique<CZELVariant>();
  if (v && v->GetData() && v->GetDataSize() > 0 && v->GetDataCount() > 0) {
    const int rc = copy->Set(v->GetTag(), v->GetDataSize(), v->GetDataCount(), v->GetData());
    if (rc != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
      throw ZelError{rc};
    }
  } else if (v) {
    copy->SetTag(v->GetTag());
  }
  return copy;
}

}  // namespace

CZELClientNotifier::CZELClientNotifier(std::int32_t index) : index_(index) {}

CZELClientNotifier::~CZELClientNotifier() {
  StopAllThreads();
  for (int t = 0; t < ZELClientNotifyType_Max; ++t) {
    EmptyQueue(t);
    std::lock_guard lk(callback_mutex_[t]);
    callbacks_[t] = nullptr;
    completions_[t].clear();
  }
  std::lock_guard lk(callback_mutex_[0]);
  event_callback_ = nullptr;
}

int CZELClientNotifier::Init() {
  ZEL_TRACE_IN("CZELClientNotifier::Init");
  StopAllThreads();
  for (int t = 0; t < ZELClientNotifyType_Max; ++t) EmptyQueue(t);
  return ZELERROR_NO_ERROR;
}

void CZELClientNotifier::EmptyQueue(std::int32_t type) {
  std::deque<Entry> gone;
  {
    std::lock_guard lk(queue_mutex_[type]);
    gone.swap(queues_[type]);
  }
}

std::size_t CZELClientNotifier::QueuedCount(std::int32_t type) {
  if (!IsValidNotifyType(type)) return 0;
  std::lock_guard lk(queue_mutex_[type]);
  return queues_[type].size();
}

int CZELClientNotifier::Notify(std::int32_t type, std::uint32_t printer, const void* data) {
  if (!IsValidNotifyType(type)) return BadType();
  return ZelGuard([&]() -> int {
    const auto* variant = static_cast<const CZELVariant*>(data);
    if (type == ZELClientNotifyType_Event) {
      const auto* notices = variant ? static_cast<const std::uint8_t*>(variant->GetData()) : nullptr;
      ZEL_CHECK(notices != nullptr && variant->GetDataCount() > 0, ZELERROR_STATE);
      // Other processes feed this notifier too: read only what the
      // variant says it holds.
      ZEL_CHECK(variant->GetTag() == ZELTag_StatusModule_EventNotification &&
                    variant->GetDataSize() == kZELEventNoticeSize,
                ZELERROR_PARAMETER);
      std::deque<Entry> entries;
      for (int i = 0; i < variant->GetDataCount(); ++i) {
        Entry e;
        e.printer = printer;
        e.variant = std::make_unique<CZELVariant>();
        const int rc = e.variant->Set(ZELTag_StatusModule_EventNotification, kZELEventNoticeSize, 1,
                                      notices + static_cast<std::size_t>(i) * kZELEventNoticeSize);
        ZEL_CHECK_OK(rc);
        entries.push_back(std::move(e));
      }
      std::lock_guard lk(queue_mutex_[type]);
      for (auto& e : entries) queues_[type].push_back(std::move(e));
    } else {
      Entry e;
      e.printer = printer;
      if (variant) e.variant = CopyOf(variant);
      std::lock_guard lk(queue_mutex_[type]);
      queues_[type].push_back(std::move(e));
    }
    queue_cv_[type].notify_one();
    return ZELERROR_NO_ERROR;
  });
}

int CZELClientNotifier::SetCallback(void* callback, std::int32_t type, void* user, std::uint32_t printer) {
  if (!callback) {
    ZEL_TRACE_CHECK("in_fpNotifyCallback != NULL", ZELERROR_PARAMETER);
    return ZELERROR_PARAMETER;
  }
  if (!IsValidNotifyType(type)) return BadType();
  return ZelGuard([&]() -> int {
    if (type == ZELClientNotifyType_Event) {
      auto fn = reinterpret_cast<ZELClientEventCallback>(callback);
      return StoreEvent([fn, user](std::uint32_t p, std::uint8_t on, const void* ev, const void* reserved) {
        return fn(p, on, ev, reserved, user);
      });
    }
    auto fn = reinterpret_cast<ZELClientNotifyCallback>(callback);
    return StoreNotify(type, [fn, user](std::uint32_t p, const void* v) { return fn(p, v, user); }, printer);
  });
}

int CZELClientNotifier::SetBoostCallback(const void* function, std::int32_t type, std::uint32_t printer) {
  if (!function) {
    ZEL_TRACE_CHECK("in_pBoostFunc != NULL", ZELERROR_PARAMETER);
    return ZELERROR_PARAMETER;
  }
  if (!IsValidNotifyType(type)) return BadType();
  return ZelGuard([&]() -> int {
    if (type == ZELClientNotifyType_Event) return StoreEvent(*static_cast<const ZELClientEventFunction*>(function));
    return StoreNotify(type, *static_cast<const ZELClientNotifyFunction*>(function), printer);
  });
}

int CZELClientNotifier::StoreEvent(ZELClientEventFunction f) {
  int rc = StartThread(ZELClientNotifyType_Event);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
    return rc;
  }
  std::lock_guard lk(callback_mutex_[ZELClientNotifyType_Event]);
  event_callback_ = std::move(f);
  return ZELERROR_NO_ERROR;
}

int CZELClientNotifier::StoreNotify(std::int32_t type, ZELClientNotifyFunction f, std::uint32_t printer) {
  int rc = StartThread(type);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
    return rc;
  }
  std::lock_guard lk(callback_mutex_[type]);
  if (type == ZELClientNotifyType_MaintenanceComplete || type == ZELClientNotifyType_UniversalComplete) {
    if (printer == 0) {
      ZEL_TRACE_CHECK("in_nPrinterID != 0", ZELERROR_PARAMETER);
      return ZELERROR_PARAMETER;
    }
    completions_[type][printer] = std::move(f);
  } else {
    callbacks_[type] = std::move(f);
  }
  return ZELERROR_NO_ERROR;
}

int CZELClientNotifier::ClearCallback(std::int32_t type) {
  if (!IsValidNotifyType(type)) return BadType();
  std::lock_guard lk(callback_mutex_[type]);
  if (type == ZELClientNotifyType_Event) {
    event_callback_ = nullptr;
  } else if (type == ZELClientNotifyType_MaintenanceComplete || type == ZELClientNotifyType_UniversalComplete) {
    completions_[type].clear();
  } else {
    callbacks_[type] = nullptr;
  }
  return ZELERROR_NO_ERROR;
}

bool CZELClientNotifier::HasCallback(std::int32_t type, std::uint32_t printer) {
  if (!IsValidNotifyType(type)) return false;
  std::lock_guard lk(callback_mutex_[type]);
  if (type == ZELClientNotifyType_Event) return static_cast<bool>(event_callback_);
  if (type == ZELClientNotifyType_MaintenanceComplete || type == ZELClientNotifyType_UniversalComplete) {
    auto it = completions_[type].find(printer);
    return it != completions_[type].end() && static_cast<bool>(it->second);
  }
  return static_cast<bool>(callbacks_[type]);
}

int CZELClientNotifier::RemoveCallback(std::int32_t type, std::uint32_t printer) {
  if (!IsValidNotifyType(type)) return BadType();
  if (printer == 0 ||
      !(type == ZELClientNotifyType_MaintenanceComplete || type == ZELClientNotifyType_UniversalComplete))
    return ClearCallback(type);
  std::lock_guard lk(callback_mutex_[type]);
  completions_[type].erase(printer);
  return ZELERROR_NO_ERROR;
}

int CZELClientNotifier::StartThread(std::int32_t type) {
  if (!IsValidNotifyType(type)) return BadType();
  return ZelGuard([&]() -> int {
    std::lock_guard lk(thread_mutex_);
    if (threads_[type]) return ZELERROR_NO_ERROR;
    try {
      threads_[type] = std::make_unique<std::thread>([this, type] { ThreadProc(type); });
    } catch (const std::system_error&) {
      return ZELERROR_MEMORY;
    }
    char name[16];
    std::snprintf(name, sizeof name, "ntf%d.%d", static_cast<int>(index_), static_cast<int>(type));
    pthread_setname_np(threads_[type]->native_handle(), name);
    return ZELERROR_NO_ERROR;
  });
}

int CZELClientNotifier::StopThread(std::int32_t type) {
  if (!IsValidNotifyType(type)) return BadType();
  return ZelGuard([&]() -> int {
    std::lock_guard lk(thread_mutex_);
    if (!threads_[type]) return ZELERROR_NO_ERROR;
    {
      std::lock_guard q(queue_mutex_[type]);
      stop_[type] = true;
    }
    queue_cv_[type].notify_all();
    if (threads_[type]->joinable()) threads_[type]->join();
    threads_[type].reset();
    std::lock_guard q(queue_mutex_[type]);
    stop_[type] = false;
    return ZELERROR_NO_ERROR;
  });
}

int CZELClientNotifier::StopAllThreads() {
  for (int t = 0; t < ZELClientNotifyType_Max; ++t) {
    const int rc = StopThread(t);
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  return ZELERROR_NO_ERROR;
}

void CZELClientNotifier::ThreadProc(std::int32_t type) {
  for (;;) {
    Entry entry;
    {
      std::unique_lock lk(queue_mutex_[type]);
      queue_cv_[type].wait(lk, [&] { return stop_[type] || !queues_[type].empty(); });
      if (stop_[type]) return;
      entry = std::move(queues_[type].front());
      queues_[type].pop_front();
    }
    // A failing or throwing callback ends only this entry.
    ZelGuard([&] { return Dispatch(type, entry); });
    entry.variant.reset();
    std::lock_guard lk(queue_mutex_[type]);
    if (stop_[type]) return;
  }
}

int CZELClientNotifier::Dispatch(std::int32_t type, Entry& entry) {
  switch (type) {
    case ZELClientNotifyType_Event: {
      ZELClientEventFunction f;
      {
        std::lock_guard lk(callback_mutex_[type]);
        f = event_callback_;
      }
      if (!f) return ZELERROR_NO_ERROR;
      if (!entry.variant) {
        ZEL_TRACE_CHECK("in_notifyVariant != NULL", ZELERROR_PARAMETER);
        return ZELERROR_PARAMETER;
      }
      const auto* notice = static_cast<const std::uint8_t*>(entry.variant->GetData());
      if (!notice) {
        ZEL_TRACE_CHECK("pEventData != NULL", ZELERROR_STATE);
        return ZELERROR_STATE;
      }
      CZELVariant event;
      const int rc = event.Set(ZELTag_PrinterStatus_Event, kZELEventRecordSize, 1, notice);
      if (rc != ZELERROR_NO_ERROR) {
        ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
        return rc;
      }
      return f(entry.printer, notice[kZELEventRecordSize], &event, nullptr);
    }
    case ZELClientNotifyType_Printing:
    case ZELClientNotifyType_Status:
    case ZELClientNotifyType_MaintenanceData: {
      ZELClientNotifyFunction f;
      {
        std::lock_guard lk(callback_mutex_[type]);
        f = callbacks_[type];
      }
      if (!entry.variant && type != ZELClientNotifyType_MaintenanceData) {
        ZEL_TRACE_CHECK("in_notifyVariant != NULL", ZELERROR_PARAMETER);
        return ZELERROR_PARAMETER;
      }
      return f ? f(entry.printer, entry.variant.get()) : ZELERROR_NO_ERROR;
    }
    case ZELClientNotifyType_MaintenanceComplete:
    case ZELClientNotifyType_UniversalComplete: {
      ZELClientNotifyFunction f;
      {
        std::lock_guard lk(callback_mutex_[type]);
        auto it = completions_[type].find(entry.printer);
        if (it != completions_[type].end()) {
          f = std::move(it->second);
          it->second = nullptr;
        }
      }
      if (!entry.variant) ZEL_TRACE_CHECK("in_notifyVariant != NULL", ZELERROR_PARAMETER);
      return f ? f(entry.printer, entry.variant.get()) : ZELERROR_NO_ERROR;
    }
    default:
      return ZELERROR_NOTIFIER_TYPE;
  }
}
