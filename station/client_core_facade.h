#pragma once
// The process-wide object behind the client API: it starts and stops the
// module as a whole and holds its members (the notifiers of the in-process
// clients, the notify selector, the RPC server and the maintenance
// manager). Members are shared: an operation that took one before the
// module's release finishes on it safely.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "station/client_types.h"

class CZELVariant;
class CZELClientNotifier;
class CZELClientNotifySelector;
class CZELClientRpcServer;
class CZELClientMaintenanceManager;

class CZELClientCoreFacade {
 public:
  static CZELClientCoreFacade& GetInstance();
  virtual ~CZELClientCoreFacade();

  int InitClientModule(std::int32_t mode);
  void QuitClientModule();
  void DeleteMember();

  std::shared_ptr<CZELClientNotifier> GetNotifier(std::int32_t index);
  std::shared_ptr<CZELClientNotifySelector> GetSelector();
  std::shared_ptr<CZELClientRpcServer> GetRpcServer();
  std::shared_ptr<CZELClientMaintenanceManager> GetMaintenanceManager();
  std::int32_t ObserverMode() const { return observer_mode_; }
  bool IsInitialized();

  int GetStatus(std::uint32_t printer, CZELVariant* variant);
  int GetStatusDirectly(std::uint32_t printer, CZELVariant* variant);

  // callback: a plain callback of the type's form (client index -1).
  int AddObserver(std::int32_t type, void* callback, void* user, std::int32_t mode);
  // function: a const ZELClientEventFunction* for type 0, else a const
  // ZELClientNotifyFunction*.
  int AddBoostObserver(std::int32_t index, std::int32_t type, const void* function, std::int32_t mode);
  int RemoveObserver(std::int32_t index, std::int32_t type, std::int32_t mode);
  int RemoveAllObservers(std::int32_t index, std::int32_t mode);
  int AddRemoteObserver(std::int32_t index, std::int32_t type, const ZELClientObserverFunction& callback,
                        std::int32_t mode);

  int RegisterPrinter(std::uint32_t printer);
  int OrderMaintenance(std::int32_t index, std::uint32_t printer, std::uint32_t maintenance_id, CZELVariant* request,
                       ZELClientNotifyFunction completion);
  int OrderUniversal(std::int32_t index, std::uint32_t printer, std::uint32_t order, CZELVariant* request,
                     ZELClientNotifyFunction completion);

 private:
  CZELClientCoreFacade() = default;
  int InitSteps(std::int32_t mode);
  int RegisterWithSelector(std::int32_t index, std::int32_t type, std::int32_t mode);
  // Routes the completion of a local client through its notifier.
  int BindCompletion(std::int32_t index, std::int32_t type, std::uint32_t printer,
                     ZELClientNotifyFunction& completion);

  std::map<std::int32_t, std::shared_ptr<CZELClientNotifier>> notifiers_;
  std::mutex notifier_mutex_;
  std::shared_ptr<CZELClientNotifySelector> selector_;
  std::mutex selector_mutex_;
  std::shared_ptr<CZELClientRpcServer> rpc_server_;
  std::mutex rpc_mutex_;
  std::shared_ptr<CZELClientMaintenanceManager> maintenance_;
  std::mutex maintenance_mutex_;
  std::atomic<std::int32_t> observer_mode_{0};
  bool initialized_ = false;
  std::mutex module_mutex_;
};
