#pragma once
// The status core's notifier, with one callback slot per status notify
// type (0 events, 1 job progress and control, 2 status change), and the
// notification set a status change is collected in before it is sent.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class CZELVariant;

inline constexpr int ZELStatusNotifyType_Max = 3;
using ZELStatusNotifyCallback = std::function<int(int printer, CZELVariant* variant)>;

class CZELStatusNotifier {
 public:
  int Init();
  // 0, or -1004 for a type other than 0 to 2.
  int SetCallback(int type, ZELStatusNotifyCallback callback);
  int ClearCallback(int type);
  int ClearAllCallbacks();
  // The slot's result; 0 for an empty slot; -1004 null variant or bad type.
  // The slot's lock is held while its callback runs.
  int Notify(CZELVariant* variant, int type, int printer);

 private:
  ZELStatusNotifyCallback slots_[ZELStatusNotifyType_Max];
  std::mutex mutex_[ZELStatusNotifyType_Max];
};

// Three slots, one variant each, made on first use.
class CZELStatusNotification {
 public:
  CZELStatusNotification();
  ~CZELStatusNotification();
  CZELStatusNotification(const CZELStatusNotification&) = delete;
  CZELStatusNotification& operator=(const CZELStatusNotification&) = delete;

  bool IsEmpty() const;
  void Clear();
  // -1003 a type above 2 or no memory; -1004 a slot holding another tag or
  // element size.
  int Add(int type, std::uint32_t tag, int size, const void* record);
  int AddRecords(int type, std::uint32_t tag, int size, int count, const void* records);
  // Null when the slot is empty.
  CZELVariant* Slot(int type) const;
  // Every slot in type order; a failing slot is traced. Always 0.
  int Send(CZELStatusNotifier* notifier, int printer);

 private:
  std::unique_ptr<CZELVariant> slots_[ZELStatusNotifyType_Max];
};
