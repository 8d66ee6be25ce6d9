#include "platform/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "testsupport/settle_period.h"
#include "testsupport/temp_root.h"

namespace zel {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

std::int64_t Ns(nanoseconds d) { return d.count(); }

// A change counts until the period has passed since it, by the file's
// modification and status-change times alike: below the period a file is
// not settled, at and above it is.
TEST(FileStamp, AFileIsSettledOncePeriodHasPassedSinceBothItsTimes) {
  EXPECT_EQ(SettlePeriod(), std::chrono::seconds(2));
  const std::int64_t now = 1'700'000'000LL * 1'000'000'000LL;
  for (const milliseconds given : {milliseconds(0), milliseconds(200)}) {
    SCOPED_TRACE(given.count());
    std::optional<test::ShortSettle> shorter;
    if (given.count() > 0) shorter.emplace(given);
    const std::int64_t p = Ns(SettlePeriod());
    EXPECT_EQ(p, given.count() > 0 ? Ns(given) : Ns(std::chrono::seconds(2)));
    const struct {
      std::int64_t modified_age, changed_age;
      bool settled;
    } cases[] = {
        {p - 1, p - 1, false}, {p - 1, p + 1000, false}, {p + 1000, p - 1, false}, {p, p, true},
        {p, p + 1000, true},   {p + 1, p + 1, true},     {-1000, p, false},        {p, -1000, false},
    };
    for (const auto& c : cases) {
      FileStamp s{true, 1, 2, 3, now - c.modified_age, now - c.changed_age};
      EXPECT_EQ(SettledAt(s, now), c.settled) << c.modified_age << " " << c.changed_age;
    }
    EXPECT_TRUE(SettledAt(FileStamp{}, now)) << "an absent file has nothing to settle";
  }
  EXPECT_EQ(SettlePeriod(), std::chrono::seconds(2)) << "given back";
}

// A file just written is not settled, nor one whose modification time was
// put back (its status changed now); left alone for the period it is.
TEST(FileStamp, AFileJustWrittenOrWithItsTimesPutBackIsNotSettled) {
  test::TempRoot root;
  const auto file = root.path() / "f.txt";
  test::WriteFile(file, "x");
  FileStamp s;
  ASSERT_TRUE(StampOf(file, false, &s));
  ASSERT_TRUE(s.present);
  EXPECT_FALSE(Settled(s));
  const struct timespec old[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
  ASSERT_TRUE(StampOf(file, false, &s));
  EXPECT_FALSE(Settled(s)) << "changed now, whatever its modification time says";

  const test::ShortSettle settle;
  std::this_thread::sleep_for(settle.Past());
  ASSERT_TRUE(StampOf(file, false, &s));
  EXPECT_TRUE(Settled(s));
  FileStamp none;
  ASSERT_TRUE(StampOf(root.path() / "none", false, &none));
  EXPECT_FALSE(none.present);
  EXPECT_TRUE(Settled(none));
}

}  // namespace
}  // namespace zel
