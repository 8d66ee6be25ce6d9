#include "stationapi/client_lib_facade.h"

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "station/client_notifier.h"
#include "stationapi/client_rpc_client.h"

using namespace zel;

namespace {

int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

}  // namespace

CZELClientLibFacade& CZELClientLibFacade::GetInstance() {
  static const bool before = (CTraceChannel::GetInstance(), true);
  (void)before;
  static CZELClientLibFacade instance;
  return instance;
}

CZELClientLibFacade::~CZELClientLibFacade() {
  ZEL_TRACE_IN("CZELClientLibFacade::~CZELClientLibFacade");
  try {
    std::shared_ptr<CZELClientNotifier> gone;
    {
      std::unique_lock lk(state_lock_);
      ReleaseChannel(&gone);
      count_ = 0;
    }
    gone.reset();
  } catch (...) {
  }
}

std::shared_ptr<CZELClientNotifier> CZELClientLibFacade::GetNotifier() {
  try {
    std::lock_guard lk(notifier_lock_);
    return notifier_;
  } catch (...) {
    return nullptr;
  }
}

std::shared_ptr<CZELClientRpcClient> CZELClientLibFacade::GetChannel() {
  try {
    std::lock_guard lk(channel_lock_);
    return channel_;
  } catch (...) {
    return nullptr;
  }
}

int CZELClientLibFacade::InitIF(std::int32_t mode) {
  ZEL_TRACE_IN("CZELClientLibFacade::InitIF");
  int rc = ZELERROR_NO_ERROR;
  std::shared_ptr<CZELClientNotifier> gone;
  {
    std::unique_lock lk(state_lock_);
    const std::int32_t n = ++count_;
    if (mode == ZELObserverMode_None) {
      if (n > 1) return ZELERROR_NO_ERROR;
    } else if (n > 1 && mode_ != ZELObserverMode_None) {
      return ZELERROR_NO_ERROR;
    }
    rc = ZelGuard([&] {
      ReleaseChannel(&gone);
      return InitSteps(mode);
    });
  }
  gone.reset();
  if (rc != ZELERROR_NO_ERROR) ReleaseIF();
  return rc;
}

int CZELClientLibFacade::InitSteps(std::int32_t mode) {
  TraceFormatW(512, L"Initialize start...");
  mode_ = mode == 3 ? ZELObserverMode_Normal : mode;
  stop_flag_ = mode == 3;
  if (mode_ != ZELObserverMode_None) {
    std::lock_guard lk(notifier_lock_);
    if (!notifier_) notifier_ = std::make_shared<CZELClientNotifier>(0);
    const int rc = notifier_->Init();
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  }
  std::lock_guard lk(channel_lock_);
  if (!channel_) channel_ = std::make_shared<CZELClientRpcClient>();
  const int rc = channel_->Init(mode_);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  return ZELERROR_NO_ERROR;
}

void CZELClientLibFacade::ReleaseIF() {
  ZEL_TRACE_IN("CZELClientLibFacade::ReleaseIF");
  std::shared_ptr<CZELClientNotifier> gone;
  try {
    std::unique_lock lk(state_lock_);
    if (count_ <= 1) {
      TraceFormatW(512, L"Release start...");
      ReleaseChannel(&gone);
    }
    // An extra release does not count below 0.
    if (count_ > 0) --count_;
  } catch (...) {
  }
  // Delivery threads are joined with no lock held: an observer running now
  // may still call the library.
  try {
    gone.reset();
  } catch (...) {
  }
}

void CZELClientLibFacade::ReleaseChannel(std::shared_ptr<CZELClientNotifier>* gone) {
  std::shared_ptr<CZELClientRpcClient> channel;
  {
    std::lock_guard lk(channel_lock_);
    channel.swap(channel_);
  }
  if (channel) {
    if (channel->GetClientIndex() != 0) channel->RemoveAllObservers(mode_);
    // Withdraws the callback binding and stops the callback server once its
    // notifications in progress have ended.
    channel.reset();
  }
  if (mode_ != ZELObserverMode_None) {
    std::lock_guard lk(notifier_lock_);
    if (notifier_) {
      for (int type = 0; type < ZELClientNotifyType_Max; ++type) notifier_->RemoveCallback(type, 0);
      gone->swap(notifier_);
      notifier_.reset();
    }
  }
  mode_ = -1;
}

int CZELClientLibFacade::AddLocalThenRemote(std::int32_t type,
                                            const std::function<int(CZELClientNotifier&)>& add) {
  try {
    std::shared_lock lk(state_lock_);
    if (mode_ == ZELObserverMode_None) return ZELERROR_NO_ERROR;
    auto notifier = GetNotifier();
    if (!notifier) return Fail("pNotifier != NULL", ZELERROR_NO_OBJECT);
    int rc = add(*notifier);
    if (rc != ZELERROR_NO_ERROR) return Fail("nErrCode == ZELERROR_NO_ERROR", rc);
    auto channel = GetChannel();
    if (!channel) return Fail("pClient != NULL", ZELERROR_NO_OBJECT);
    rc = channel->AddObserver(type, mode_);
    if (rc != ZELERROR_NO_ERROR) return Fail("nErrCode == ZELERROR_NO_ERROR", rc);
    return ZELERROR_NO_ERROR;
  } catch (int code) {
    return code;
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}

int CZELClientLibFacade::AddObserver(std::int32_t type, void* callback, void* user) {
  return AddLocalThenRemote(type, [&](CZELClientNotifier& n) { return n.SetCallback(callback, type, user, 0); });
}

int CZELClientLibFacade::AddBoostObserver(std::int32_t type, const void* function) {
  return AddLocalThenRemote(type, [&](CZELClientNotifier& n) { return n.SetBoostCallback(function, type, 0); });
}

int CZELClientLibFacade::RemoveObserver(std::int32_t type) {
  try {
    std::shared_lock lk(state_lock_);
    if (mode_ == ZELObserverMode_None) return ZELERROR_NO_ERROR;
    auto channel = GetChannel();
    if (!channel) return Fail("pClient != NULL", ZELERROR_NO_OBJECT);
    int rc = channel->RemoveObserver(type, mode_);
    if (rc != ZELERROR_NO_ERROR) return Fail("nErrCode == ZELERROR_NO_ERROR", rc);
    auto notifier = GetNotifier();
    if (!notifier) return Fail("pNotifier != NULL", ZELERROR_NO_OBJECT);
    rc = notifier->RemoveCallback(type, 0);
    if (rc != ZELERROR_NO_ERROR) return Fail("nErrCode == ZELERROR_NO_ERROR", rc);
    if (stop_flag_) {
      rc = notifier->StopThread(type);
      if (rc != ZELERROR_NO_ERROR) return Fail("nErrCode == ZELERROR_NO_ERROR", rc);
    }
    return ZELERROR_NO_ERROR;
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}

int CZELClientLibFacade::RemoveAllObservers() {
  try {
    std::shared_lock lk(state_lock_);
    if (mode_ == ZELObserverMode_None) return ZELERROR_NO_ERROR;
    auto channel = GetChannel();
    if (!channel) return Fail("pClient != NULL", ZELERROR_NO_OBJECT);
    int rc = channel->RemoveAllObservers(mode_);
    if (rc != ZELERROR_NO_ERROR) return Fail("nErrCode == ZELERROR_NO_ERROR", rc);
    auto notifier = GetNotifier();
    if (!notifier) return Fail("pNotifier != NULL", ZELERROR_NO_OBJECT);
    for (int type = 0; type < ZELClientNotifyType_Max; ++type) {
      rc = notifier->RemoveCallback(type, 0);
      if (rc != ZELERROR_NO_ERROR) return Fail("nErrCode == ZELERROR_NO_ERROR", rc);
    }
    if (stop_flag_) {
      rc = notifier->StopAllThreads();
      if (rc != ZELERROR_NO_ERROR) return Fail("nErrCode == ZELERROR_NO_ERROR", rc);
    }
    return ZELERROR_NO_ERROR;
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}

int CZELClientLibFacade::Order(bool universal, std::uint32_t printer, std::uint32_t id, CZELVariant* variant,
                               ZELClientCompletionCallback callback, void* user,
                               const ZELClientNotifyFunction* function) {
  try {
    std::shared_lock lk(state_lock_);
    auto channel = GetChannel();
    if (!channel) return Fail("pClient != NULL", ZELERROR_NO_OBJECT);
    const bool has_completion = callback != nullptr || (function && *function);
    if (!has_completion) {
      const int rc = universal ? channel->OrderUniversal(printer, id, variant)
                               : channel->OrderMaintenance(printer, id, variant);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
      return rc;
    }
    const std::int32_t type =
        universal ? ZELClientNotifyType_UniversalComplete : ZELClientNotifyType_MaintenanceComplete;
    auto notifier = GetNotifier();
    if (!notifier) return Fail("pNotifier != NULL", ZELERROR_NO_OBJECT);
    {
      std::lock_guard order(order_lock_);
      if (notifier->HasCallback(type, printer))
        return Fail(universal ? "!bAlreadyOrdered" : "!bAlreadyMaintained", ZELERROR_LIB_PENDING);
      const int rc = callback ? notifier->SetCallback(reinterpret_cast<void*>(callback), type, user, printer)
                              : notifier->SetBoostCallback(function, type, printer);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    }
    const int rc = universal ? channel->OrderUniversalAsync(printer, id, variant)
                             : channel->OrderMaintenanceAsync(printer, id, variant);
    if (rc != ZELERROR_NO_ERROR) {
      notifier->RemoveCallback(type, printer);
      ZEL_TRACE_WORD("errCode == ZELERROR_NO_ERROR", "error");
      return rc;
    }
    if (variant) variant->Clear();
    return ZELERROR_NO_ERROR;
  } catch (int code) {
    return code;
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}
