#pragma once
// The one object behind the client interface library's functions: it
// counts the process's initialisations, chooses the mode the library runs
// in, owns the notifier that holds the process's observers and delivers
// StationCore's notifications to them (one thread per notify type), and
// owns the channel to StationCore. Calls run in parallel under a shared
// state lock; initialisation and release take it exclusively.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "station/client_types.h"

class CZELClientNotifier;
class CZELClientRpcClient;
class CZELVariant;

class CZELClientLibFacade {
 public:
  static CZELClientLibFacade& GetInstance();
  virtual ~CZELClientLibFacade();

  // Modes: 2 calls only (no notifier, no callback server); 3 as 1, and
  // removing observers also stops their delivery threads; any other value
  // notifications.
  int InitIF(std::int32_t mode);
  void ReleaseIF();

  std::shared_ptr<CZELClientNotifier> GetNotifier();
  std::shared_ptr<CZELClientRpcClient> GetChannel();
  std::int32_t Mode() const { return mode_; }
  std::int32_t ReferenceCount() const { return count_; }

  // Runs f(channel) under the shared lock; -1005 without channel, -1999
  // for anything thrown that is not a code.
  template <class F>
  int Call(F&& f);

  // callback: a ZELClientEventCallback for type 0, else a
  // ZELClientNotifyCallback.
  int AddObserver(std::int32_t type, void* callback, void* user);
  // function: a const ZELClientEventFunction* for type 0, else a const
  // ZELClientNotifyFunction*.
  int AddBoostObserver(std::int32_t type, const void* function);
  int RemoveObserver(std::int32_t type);
  int RemoveAllObservers();
  // A completion (plain callback with user value, or function object) makes
  // the order asynchronous: its result comes back through that completion
  // once. Without one the reply replaces the variant.
  int Order(bool universal, std::uint32_t printer, std::uint32_t id, CZELVariant* variant,
            ZELClientCompletionCallback callback, void* user, const ZELClientNotifyFunction* function);

 private:
  CZELClientLibFacade() = default;
  int InitSteps(std::int32_t mode);
  void ReleaseChannel(std::shared_ptr<CZELClientNotifier>* gone);
  int AddLocalThenRemote(std::int32_t type, const std::function<int(CZELClientNotifier&)>& add);

  std::shared_ptr<CZELClientNotifier> notifier_;
  std::mutex notifier_lock_;
  std::shared_ptr<CZELClientRpcClient> channel_;
  std::mutex channel_lock_;
  std::atomic<std::int32_t> mode_{-1};
  std::atomic<std::int32_t> count_{0};
  std::shared_mutex state_lock_;
  std::atomic<bool> stop_flag_{false};
  // Makes the check and the registration of a pending completion one step.
  std::mutex order_lock_;
};

template <class F>
int CZELClientLibFacade::Call(F&& f) {
  try {
    std::shared_lock lk(state_lock_);
    auto channel = GetChannel();
    if (!channel) return -1005;
    return f(*channel);
  } catch (int code) {
    return code;
  } catch (...) {
    return -1999;
  }
}
