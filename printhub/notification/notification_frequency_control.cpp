#include "printhub/notification/notification_frequency_control.h"

#include <chrono>
#include <ctime>
#include <iterator>
#include <utility>

#include "common/errors.h"
#include "common/trace.h"
#include "printhub/unit/operation_info_manager.h"

namespace {

constexpr int kRegionClasses[] = {0, 0, 0, 0, 4, 4, 0, 0, 3, 0, 2, 0};
constexpr std::pair<int, int> kClassDays[] = {{0, -1}, {1, 7}, {2, 1}, {3, 0}, {4, 60}};
constexpr std::int64_t kDaySeconds = 86400;

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The local calendar date of a time as a day number.
long LocalDay(std::int64_t time) {
  std::time_t t = static_cast<std::time_t>(time);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) throw zel::ZelError{zel::ZELERROR_UNKNOWN};
  using namespace std::chrono;
  const year_month_day ymd{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                           day{static_cast<unsigned>(tm.tm_mday)}};
  return sys_days{ymd}.time_since_epoch().count();
}

}  // namespace

CNotificationFrequencyControl::~CNotificationFrequencyControl() = default;

int CNotificationFrequencyControl::Initialize(std::shared_ptr<COperationInfoManager> operation_info) {
  static constexpr const char* kMethod = "CNotificationFrequencyControl::Initialize";
  ZEL_TRACE_IN(kMethod);
  m_spOperationInfo = std::move(operation_info);
  m_mapNotificationFrequency.clear();
  for (int region = 0; region < static_cast<int>(std::size(kRegionClasses)); ++region)
    m_mapNotificationFrequency[region] = kRegionClasses[region];
  m_mapNotificationFrequencyDays.clear();
  for (const auto& [frequency_class, days] : kClassDays) m_mapNotificationFrequencyDays[frequency_class] = days;
  m_tmLastNotificationTime = m_spOperationInfo ? m_spOperationInfo->ReadLastNotificationTime() : 0;
  ZELUtilGetNationInfo(&m_stNationInfo);
  ZEL_TRACE_MSG(kMethod, "tmLastNotificationTime = %lld GEOID = 0x%04x",
                static_cast<long long>(m_tmLastNotificationTime.load()), static_cast<unsigned>(m_stNationInfo.nation));
  int frequency_class = 0;
  int nResult = zel::ZelGuard([&]() -> int {
    auto itFound = m_mapNotificationFrequency.find(m_stNationInfo.region);
    ZEL_CHECK(m_mapNotificationFrequency.end() != itFound, zel::ZELERROR_PARAMETER);
    frequency_class = itFound->second;
    return zel::ZELERROR_NO_ERROR;
  });
  if (nResult != zel::ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "catch error...(%d)", nResult);
  m_nNotificationFrequency = -1;
  nResult = zel::ZelGuard([&]() -> int {
    auto itFoundDays = m_mapNotificationFrequencyDays.find(frequency_class);
    ZEL_CHECK(m_mapNotificationFrequencyDays.end() != itFoundDays, zel::ZELERROR_PARAMETER);
    m_nNotificationFrequency = itFoundDays->second;
    return zel::ZELERROR_NO_ERROR;
  });
  if (nResult != zel::ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "catch error...(%d)", nResult);
  return zel::ZELERROR_NO_ERROR;
}

bool CNotificationFrequencyControl::IsNotificationDue() {
  const std::int64_t last = m_tmLastNotificationTime;
  if (last == 0) return false;
  if (m_nNotificationFrequency == -1) return false;
  if (m_nNotificationFrequency == 0) return true;
  return CalcPeriodOfDay(last, Now()) >= m_nNotificationFrequency;
}

int CNotificationFrequencyControl::SetNotificationTimeNow() {
  const std::int64_t now = Now();
  m_tmLastNotificationTime = now;
  return WriteNotificationTime(now);
}

int CNotificationFrequencyControl::ResetNotificationTime() {
  m_tmLastNotificationTime = 0;
  return WriteNotificationTime(0);
}

int CNotificationFrequencyControl::WriteNotificationTime(std::int64_t time) {
  if (m_spOperationInfo) m_spOperationInfo->WriteLastNotificationTime(time);
  ZEL_TRACE_MSG("CNotificationFrequencyControl::WriteNotificationTime", "tmCurrent = %lld",
                static_cast<long long>(time));
  return zel::ZELERROR_NO_ERROR;
}

int CNotificationFrequencyControl::CalcPeriodOfDay(std::int64_t base_time, std::int64_t compare_time) {
  int result = 60;
  int nResult = zel::ZelGuard([&]() -> int {
    if (compare_time < base_time) {
      result = -1;
    } else if (compare_time - base_time < kDaySeconds) {
      result = 0;
    } else {
      const long base_day = LocalDay(base_time);
      const long compare_day = LocalDay(compare_time);
      result = compare_day < base_day + 7 ? 1 : compare_day < base_day + 60 ? 7 : 60;
    }
    return zel::ZELERROR_NO_ERROR;
  });
  if (nResult != zel::ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CNotificationFrequencyControl::CalcPeriodOfDay", "catch error...");
  ZEL_TRACE_MSG("CNotificationFrequencyControl::CalcPeriodOfDay", "in_tmBaseTime = %lld in_tmCompareTime = %lld Rerurn %d",
                static_cast<long long>(base_time), static_cast<long long>(compare_time), result);
  return result;
}
