#pragma once
// One printer followed by the status core: its status model, the polling
// thread that refreshes the status from the control PC and sends every
// change to the status notifier, and the reachability thread that keeps
// asking whether the control PC can be reached. Printers of one control PC
// share an entry of the process-wide connection table, through which this
// PC registers at that control PC once while any of them is polled.
#include <array>
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "station/printer_status_model.h"

class CZELVariant;
class CZELStatusNotification;

enum class PollingMode : std::int32_t { Normal = 0, Printing = 1, Offline = 2 };

class CZELStatusPrinterManager {
 public:
  CZELStatusPrinterManager();
  ~CZELStatusPrinterManager();
  CZELStatusPrinterManager(const CZELStatusPrinterManager&) = delete;
  CZELStatusPrinterManager& operator=(const CZELStatusPrinterManager&) = delete;

  int Init(const CZELVariant* variant);

  std::uint32_t GetCtrlPCIP();
  std::array<std::uint8_t, 6> GetCtrlPCMacAddress();
  std::int32_t GetPrinterID();
  std::uint32_t GetStatusFlags();
  int GetPollingInterval();
  std::uint32_t GetLocalIP();
  int SetLocalIP(std::uint32_t local_ip);
  int GetPrinterState();
  bool IsMonitoring();
  bool GetReachable();
  // One probe of the control PC at once; the periodic probe's answer can be
  // seconds old.
  bool ProbeReachable();

  int GetStatusDirectly(CZELVariant* variant);
  int GetStatusByTag(CZELVariant* variant);
  int UpdateStatus();

  int BeginPrint();
  int EndPrint();
  int SetPolling(bool on);
  int ConnectPrinter();
  int IsReachable();
  int StartReachableCheck();
  int StopReachableCheck();
  int ApplyNotification(const CZELVariant* variant);

  // The connection table.
  static void ClearConnectionTable();
  static bool IsClientRegistered(std::uint32_t control_pc);

 private:
  int StartPolling();
  void StopPolling();
  int RefreshStatus(CZELStatusNotification* set);
  int CollectNewEvents(CZELStatusNotification* set);
  void AnnounceNewEvents();
  void SendNotification(CZELStatusNotification& set);
  void DoPolling();
  void DoPollingReachableCheck();
  void SetReachStop(bool stop);
  int PollingLoop(std::uint32_t ip, const std::array<std::uint8_t, 6>& mac, CZELStatusNotification& set);

  static void AddServerUser(std::uint32_t ip);
  static void ReleaseServerUser(std::uint32_t ip);
  static int RegisterAtServer(std::uint32_t ip, const std::array<std::uint8_t, 6>& mac);
  static int UnregisterAtServer(std::uint32_t ip, const std::array<std::uint8_t, 6>& mac);

  std::chrono::milliseconds Interval() const;

  PollingMode mode_ = PollingMode::Offline;
  // The status poll of the normal (and off-line) and the printing mode.
  std::chrono::milliseconds normal_poll_{5000};
  std::chrono::milliseconds printing_poll_{2000};
  std::mutex mode_mutex_;
  bool stop_ = true;
  std::mutex polling_mutex_;
  std::condition_variable polling_cv_;
  std::atomic<bool> update_request_{false};
  bool enabled_ = false;
  std::mutex enable_mutex_;
  bool connected_ = false;
  std::mutex connect_mutex_;
  std::unique_ptr<std::thread> polling_thread_;
  std::mutex thread_mutex_;
  std::unique_ptr<CZELStatusPrinterStatusIF> model_;
  std::shared_mutex model_lock_;
  std::unique_ptr<std::thread> reach_thread_;
  std::recursive_mutex reach_thread_mutex_;
  bool reach_stop_ = false;
  std::mutex reach_stop_mutex_;
  std::condition_variable reach_cv_;
  std::atomic<bool> reachable_{false};
  // Set while a started reachability thread has not answered once, so a
  // question right after the start waits for that answer.
  bool reach_first_pending_ = false;
  std::mutex reach_first_mutex_;
  std::condition_variable reach_first_cv_;
  void SetReachFirstPending(bool pending);
};
