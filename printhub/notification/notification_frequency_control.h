#pragma once
// How often the periodic notice of a printer may be repeated: the time of
// the last notice (kept in the printer's operation information file) and
// the notice frequency of the user's sales region.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "common/nation_info.h"

class COperationInfoManager;

class CNotificationFrequencyControl {
 public:
  CNotificationFrequencyControl() = default;
  virtual ~CNotificationFrequencyControl();
  CNotificationFrequencyControl(const CNotificationFrequencyControl&) = delete;
  CNotificationFrequencyControl& operator=(const CNotificationFrequencyControl&) = delete;

  // Reads the last notice time and fixes the frequency; 0.
  int Initialize(std::shared_ptr<COperationInfoManager> operation_info);
  bool IsNotificationDue();
  int SetNotificationTimeNow();
  int ResetNotificationTime();
  // Stores the time through the operation information (when there is one).
  int WriteNotificationTime(std::int64_t time);
  // Whole periods from base to compare (local time): -1 compare before
  // base, 0 within a day, 1 before the seventh calendar day, 7 before the
  // sixtieth, else 60.
  static int CalcPeriodOfDay(std::int64_t base_time, std::int64_t compare_time);

  // Days between notices: -1 never, 0 always.
  int GetNotificationFrequency() const { return m_nNotificationFrequency; }
  std::int64_t GetLastNotificationTime() const { return m_tmLastNotificationTime; }

 private:
  std::atomic<std::int64_t> m_tmLastNotificationTime{0};
  ZELNationInfo m_stNationInfo{};
  int m_nNotificationFrequency = -1;
  std::map<int, int> m_mapNotificationFrequency;      // sales region -> frequency class
  std::map<int, int> m_mapNotificationFrequencyDays;  // frequency class -> days
  std::shared_ptr<COperationInfoManager> m_spOperationInfo;
};
