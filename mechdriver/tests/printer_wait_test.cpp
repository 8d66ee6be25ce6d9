// The request base's waits on printer status, on a clock the test drives:
// each sleep moves the clock on and may change what the printer reports.
#include <functional>

#include "mechdriver/tests/channel_fixture.h"

namespace mctest {
namespace {

class ScriptClock : public IWaitClock {
 public:
  Clock::time_point Now() override { return now_; }
  void Sleep(std::chrono::milliseconds duration) override {
    now_ += duration;
    ++sleeps;
    if (on_sleep) on_sleep(sleeps);
  }

  int sleeps = 0;
  std::function<void(int)> on_sleep;

 private:
  Clock::time_point now_{};
};

class PrinterWait : public ChannelFixture {
 protected:
  void SetUp() override {
    ChannelFixture::SetUp();
    request_.SetWaitClock(&clock_);
  }
  // The status becomes `status` after `sleeps` sleeps.
  void ChangeStatusAfter(int sleeps, std::uint8_t status) {
    clock_.on_sleep = [this, sleeps, status](int n) {
      if (n == sleeps) AnswerStatus(status);
    };
  }
  ScriptClock clock_;
};

TEST_F(PrinterWait, RemoteCommandWait) {
  struct Case {
    const char* what;
    std::uint8_t first;
    int change_after;  // 0: never
    std::uint8_t then;
    std::uint32_t timeout_ms;
    int rc;
    int sleeps;
  } cases[] = {
      {"idle printer: five rounds", 0, 0, 0, 60000, 0, 5},
      {"busy, then done", 11, 3, 3, 60000, 0, 3},
      {"idle at once after busy", 11, 1, 0, 60000, 0, 5},
      {"other status at once", 7, 0, 0, 60000, 0, 0},
      {"busy past the time", 11, 0, 0, 3000, -9009, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnswerStatus(c.first);
    clock_.sleeps = 0;
    clock_.on_sleep = nullptr;
    if (c.change_after) ChangeStatusAfter(c.change_after, c.then);
    EXPECT_EQ(request_.WaitRemoteCommand(c.timeout_ms), c.rc);
    EXPECT_EQ(clock_.sleeps, c.sleeps);
  }
}

TEST_F(PrinterWait, StatusChange) {
  AnswerStatus(4);
  std::uint8_t status = 0;
  EXPECT_EQ(request_.WaitPrinterChangeStatus(&status, -1, 10), 0);
  EXPECT_EQ(status, 4);
  ChangeStatusAfter(2, 9);
  EXPECT_EQ(request_.WaitPrinterChangeStatus(&status, 4, 60), 0);
  EXPECT_EQ(status, 9);
  EXPECT_EQ(clock_.sleeps, 2);
  // A printer that only answers "BUSY" never shows a change.
  clock_.on_sleep = nullptr;
  Answer(QueryCommand(1), TextReply(1, "BUSY"));
  clock_.sleeps = 0;
  EXPECT_EQ(request_.WaitPrinterChangeStatus(&status, -1, 10), -9009);
  EXPECT_EQ(clock_.sleeps, 2);
  EXPECT_EQ(status, 9);
}

TEST_F(PrinterWait, PrintWait) {
  struct Case {
    const char* what;
    std::uint8_t first;
    int change_after;
    std::uint8_t then;
    std::uint8_t last;
  } cases[] = {
      {"update state that stays", 0xF0, 0, 0, 0xF0},
      {"update state, then an error", 0xF0, 1, 14, 14},
      {"printing, then idle", 4, 3, 0, 0},
      {"error at once", 2, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnswerStatus(c.first);
    clock_.on_sleep = nullptr;
    if (c.change_after) ChangeStatusAfter(c.change_after, c.then);
    clock_.sleeps = 0;
    std::uint8_t last = 0x55;
    EXPECT_EQ(request_.WaitPrint(&last), 0);
    EXPECT_EQ(last, c.last);
  }
  // Printing that never ends runs into the time limit.
  AnswerStatus(4);
  clock_.on_sleep = nullptr;
  std::uint8_t last = 0x55;
  EXPECT_EQ(request_.WaitPrint(&last), -9009);
  EXPECT_EQ(last, 0x55);
}

}  // namespace
}  // namespace mctest
