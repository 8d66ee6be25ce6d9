#pragma once
// The per-printer objects of the link to the print server: the printer
// session (locks, product and page sending, checkups, maintenance orders)
// and the universal-order object, each kept in a registry by printer ID.
// These objects do not reach the print server yet: every order answers
// -1005, no lock is ever held, and a completion finds no order awaiting it.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "station/client_types.h"

class CZELVariant;
struct ZELMaintenanceHeader;

class CZELPrinterMaintenance {
 public:
  explicit CZELPrinterMaintenance(std::uint32_t printer) : printer_(printer) {}
  virtual ~CZELPrinterMaintenance() = default;

  std::uint32_t PrinterID() const { return printer_; }
  int Lock(std::int32_t lock_type, std::int32_t key);
  int Unlock(std::int32_t lock_type, std::int32_t key);
  int UnlockAll();
  bool IsLockHeld(std::int32_t lock_type);
  int Checkup(std::uint32_t kind, std::int32_t key);
  int SendProductData(std::int32_t key, std::int32_t source_kind, const void* data);
  int SendPrintData(const char16_t* image, const char16_t* product_id, std::int32_t kind, const void* page,
                    std::int32_t value1, std::int32_t value2, std::int32_t key);
  int OrderMaintenance(std::int32_t index, const ZELClientNotifyFunction& completion, std::uint32_t maintenance_id,
                       const CZELVariant* request);
  int ReceiveCompleteMaintenance(const ZELMaintenanceHeader& header, CZELVariant* result);
  int OnPrinterStatusEvent(const CZELVariant* events);
  int CheckPrinterStatusEvent(const CZELVariant* events);

 private:
  const std::uint32_t printer_;
};

class CZELUniversalOrder {
 public:
  explicit CZELUniversalOrder(std::uint32_t printer) : printer_(printer) {}
  virtual ~CZELUniversalOrder() = default;

  int OrderUniversal(std::uint32_t order, const CZELVariant* request, const ZELClientNotifyFunction& completion,
                     std::int32_t index);
  int ReceiveCompleteUniversal(std::uint32_t first, std::uint32_t version, std::int32_t order, CZELVariant* request,
                               CZELVariant* reply);
  int NotifyEventOn(const CZELVariant* events);
  int NotifyEventOff(const CZELVariant* events);
  int LoadPrinterStaticInfo(CZELVariant* out);
  int RefreshPrinterStaticInfo(CZELVariant* out);

 private:
  const std::uint32_t printer_;
};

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

CZELPrinterRegistry<CZELPrinterMaintenance>& PrinterMaintenances();
CZELPrinterRegistry<CZELUniversalOrder>& UniversalOrders();
