// How often the periodic notice is due: by the sales region of the user's
// nation, from the last notice time kept in the operation information file.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "platform/registry.h"
#include "platform/text.h"
#include "printhub/notification/notification_frequency_control.h"
#include "printhub/unit/operation_info_manager.h"
#include "testsupport/temp_root.h"

namespace {

constexpr std::int64_t kDay = 86400;

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Local noon of a day offset from a fixed date, so that day arithmetic
// does not depend on when the test runs.
std::int64_t LocalNoon(int day_offset) {
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 1 + day_offset;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

class Frequency : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_.nPrinterID = 55;
    info_ = std::make_shared<COperationInfoManager>();
    ASSERT_EQ(info_->Initialize(&printer_), 0);
  }
  void SetNation(int geo_id) {
    const std::u16string key = u"Control Panel\\International\\Geo";
    ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, key), zel::RegResult::Ok);
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::CurrentUser, key, u"Nation",
                               zel::RegValue::String(zel::ToUtf16(std::to_string(geo_id)))),
              zel::RegResult::Ok);
  }
  zel::test::TempRoot root_;
  PSPrinterBlock printer_{};
  std::shared_ptr<COperationInfoManager> info_;
};

TEST_F(Frequency, PeriodsFollowCalendarDays) {
  const std::int64_t base = LocalNoon(0);
  EXPECT_EQ(CNotificationFrequencyControl::CalcPeriodOfDay(base, base - 1), -1);
  EXPECT_EQ(CNotificationFrequencyControl::CalcPeriodOfDay(base, base + kDay - 1), 0);
  EXPECT_EQ(CNotificationFrequencyControl::CalcPeriodOfDay(base, base + kDay), 1);
  EXPECT_EQ(CNotificationFrequencyControl::CalcPeriodOfDay(base, LocalNoon(6)), 1);
  EXPECT_EQ(CNotificationFrequencyControl::CalcPeriodOfDay(base, LocalNoon(7) - 12 * 3600), 7);
  EXPECT_EQ(CNotificationFrequencyControl::CalcPeriodOfDay(base, LocalNoon(59)), 7);
  EXPECT_EQ(CNotificationFrequencyControl::CalcPeriodOfDay(base, LocalNoon(60) - 12 * 3600), 60);
}

TEST_F(Frequency, NeverDueWithoutALastNotice) {
  SetNation(104);  // region 8: always
  CNotificationFrequencyControl control;
  ASSERT_EQ(control.Initialize(info_), 0);
  EXPECT_EQ(control.GetNotificationFrequency(), 0);
  EXPECT_FALSE(control.IsNotificationDue());
  ASSERT_EQ(control.SetNotificationTimeNow(), 0);
  EXPECT_TRUE(control.IsNotificationDue());
  // The time is kept in the printer's operation information.
  EXPECT_NEAR(static_cast<double>(info_->ReadLastNotificationTime()), static_cast<double>(Now()), 5.0);
  ASSERT_EQ(control.ResetNotificationTime(), 0);
  EXPECT_FALSE(control.IsNotificationDue());
  EXPECT_EQ(info_->ReadLastNotificationTime(), 0);
}

TEST_F(Frequency, ByRegion) {
  struct Case {
    int nation;
    int days;
    std::int64_t ago;
    bool due;
  } cases[] = {
      {104, 0, 10, true},           // region 8: always
      {134, 1, kDay - 60, false},   // region 10: after a full day
      {134, 1, kDay + 60, true},
      {3, 60, 30 * kDay, false},    // region 4: after 60 calendar days
      {3, 60, 61 * kDay, true},
      {122, -1, 400 * kDay, false}, // region 1: never
      {-5, -1, 400 * kDay, false},  // no nation: never
  };
  for (const Case& c : cases) {
    SetNation(c.nation);
    ASSERT_EQ(info_->WriteLastNotificationTime(Now() - c.ago), 0);
    CNotificationFrequencyControl control;
    ASSERT_EQ(control.Initialize(info_), 0);
    EXPECT_EQ(control.GetNotificationFrequency(), c.days) << c.nation;
    EXPECT_EQ(control.IsNotificationDue(), c.due) << c.nation << " " << c.ago;
  }
  // A notice time in the future is never due.
  SetNation(134);
  ASSERT_EQ(info_->WriteLastNotificationTime(Now() + 3 * kDay), 0);
  CNotificationFrequencyControl control;
  ASSERT_EQ(control.Initialize(info_), 0);
  EXPECT_FALSE(control.IsNotificationDue());
}

}  // namespace
