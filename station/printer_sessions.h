#pragma once
// The registries of the per-printer objects of the link to the print
// server: the printer sessions and the universal-order objects, by printer
// ID.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "station/printer_session.h"
#include "station/printer_universal.h"

// A registry of one kind of per-printer object: made on first use, shared
// with the callers that use one while it is removed.
template <class T>
class CZELPrinterRegistry {
 public:
  std::shared_ptr<T> Get(std::uint32_t printer) {
    std::lock_guard lk(mutex_);
    auto& slot = objects_[printer];
    if (!slot) slot = std::make_shared<T>(printer);
    return slot;
  }
  std::shared_ptr<T> Find(std::uint32_t printer) {
    std::lock_guard lk(mutex_);
    auto it = objects_.find(printer);
    return it == objects_.end() ? nullptr : it->second;
  }
  template <class F>
  void ForEach(F&& f) {
    std::map<std::uint32_t, std::shared_ptr<T>> copy;
    {
      std::lock_guard lk(mutex_);
      copy = objects_;
    }
    for (auto& [id, obj] : copy) f(*obj);
  }
  void Clear() {
    std::map<std::uint32_t, std::shared_ptr<T>> gone;
    std::lock_guard lk(mutex_);
    gone.swap(objects_);
  }

 private:
  std::mutex mutex_;
  std::map<std::uint32_t, std::shared_ptr<T>> objects_;
};

CZELPrinterRegistry<CZELClientPrinterMaintenance>& PrinterMaintenances();
CZELPrinterRegistry<CZELClientPrinterUniversal>& UniversalOrders();
