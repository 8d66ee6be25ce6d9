#pragma once
// A printer unit's watch on the work folder of the product being printed:
// each page information file that arrives there is registered with the
// image owner, so that pages can be printed while later ones are still
// being sent. One product at a time: the print job names it with
// StartMonitoring and releases it with Waiting; in between the thread
// takes each change the system reports, and looks at the whole folder every
// round (two seconds) and when changes were lost.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "printhub/unit/object_monitor_base.h"

class CImageMonitor : public CObjectMonitorBase {
 public:
  static constexpr int kIdleInterval = 3600;
  static constexpr int kMonitorInterval = 1;
  static constexpr std::size_t kChangeBufferSize = 53600;
  // A round's length unless the configuration's ImageMonitorRoundTime
  // gives another.
  static constexpr std::chrono::milliseconds kRoundTimeout{2000};

  CImageMonitor();
  ~CImageMonitor() override;

  // Runs until a stop request is seen while idle: 0, or the code that
  // ended the thread; -1004 for a null unit.
  int DoMonitoring(IPrinterUnitFacade* unit, void* context) override;
  // Names the product to watch and wakes the thread. 0, or -1999.
  int StartMonitoring(const std::u16string& product_id);
  // Releases the product; the thread goes back to sleep at the end of its
  // present round. 0, or -1999.
  int Waiting();
  // True when the named product is watched; with an empty ID, true while a
  // released product is still being watched until the round ends.
  bool IsMonitoring(const std::u16string& product_id);

  // Registers the page information files that the change records name as
  // added; the first registration error ends the walk and is returned.
  int AcceptFromNotifyInfo(const std::uint8_t* buffer, std::size_t bytes, const std::u16string& folder,
                           const std::u16string& product_id);
  // Registers every page information file of the folder that the owner
  // does not hold yet, when it holds fewer than there are.
  void SearchTargetFolder(const std::u16string& product_id, const std::u16string& folder);

 private:
  void MonitorFolder(std::uint8_t* buffer, const std::u16string& product_id);

  std::recursive_mutex m_NameLock;
  std::recursive_mutex m_CallLock;
  std::u16string m_strProductID;
  std::atomic<bool> m_bIdle{true};
};
