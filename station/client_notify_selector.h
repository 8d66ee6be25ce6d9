#pragma once
// The module's single router of client notifications: the observers of
// every client, keyed by client index, one list per notify type, and the
// rule that sends a printer's event notices either to the PS observers or
// to the normal observers.
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>

#include "station/client_types.h"

class CZELVariant;

class CZELClientNotifySelector {
 public:
  // Answers whether this PC holds the printer's maintenance lock; none
  // means never.
  using MaintenanceLockQuery = std::function<bool(std::uint32_t printer)>;

  explicit CZELClientNotifySelector(MaintenanceLockQuery maintenance_lock = nullptr);
  virtual ~CZELClientNotifySelector();
  CZELClientNotifySelector(const CZELClientNotifySelector&) = delete;
  CZELClientNotifySelector& operator=(const CZELClientNotifySelector&) = delete;

  int Notify(std::int32_t type, std::uint32_t printer, const CZELVariant* variant);
  int NotifyEventNotification(std::uint32_t printer, const CZELVariant* variant);
  int AddObserver(std::int32_t mode, std::int32_t index, std::int32_t type, const ZELClientObserverFunction& observer);
  int RemoveObserver(std::int32_t mode, std::int32_t index, std::int32_t type);
  int SetEventReceiver(std::uint32_t printer, std::int32_t flag);

  // Event notices that went on to the PS side and await their clear notice.
  std::size_t PendingCount();

 private:
  using ObserverMap = std::map<std::int32_t, ZELClientObserverFunction>;
  // The list for the mode and type, or a code.
  int ChooseList(std::int32_t mode, std::int32_t type, ObserverMap** list, std::mutex** lock);

  MaintenanceLockQuery maintenance_lock_;
  ObserverMap ps_observers_;
  std::mutex ps_mutex_;
  std::array<ObserverMap, ZELClientNotifyType_Max> observers_;
  std::array<std::mutex, ZELClientNotifyType_Max> observer_mutex_;
  std::map<std::uint32_t, std::int32_t> event_receivers_;
  std::mutex receiver_mutex_;
  std::list<std::array<std::uint8_t, kZELEventNoticeSize>> pending_;
  std::mutex pending_mutex_;
};
