// Maintenance orders of a maintenance program through StationApi64: the
// clients run in processes of their own and reach StationCore, hosted in
// this test's process, over RPC; a test peer in the event relay's place
// records every order and answers it as told. Each test runs in a network
// namespace of its own where one can be made, so the fixed ports are its
// own. The module's waits of ten seconds and more pass at once.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "platform/text.h"
#include "station/tests/session_peer_fixture.h"
#include "stationapi/tests/api_client.h"

namespace fs = std::filesystem;
using apitest::ApiClient;

namespace {

using stationtest::kPrinter;

const std::string kId = std::to_string(kPrinter);

fs::path DataPath(int id) {
  char16_t path[kZELPathChars] = {};
  EXPECT_EQ(ZELUtilGetAppDataPath(id, path), 0);
  return fs::path(zel::ToUtf8(path));
}

void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

class StationApiMaintenance : public stationtest::SessionPeer {
 protected:
  StationApiMaintenance() { clock_ = &skip_clock_; }
  void SetUp() override {
    stationtest::PrivateLoopback();
    ASSERT_NO_FATAL_FAILURE(SessionPeer::SetUp());
    a_ = std::make_unique<ApiClient>();
    ASSERT_TRUE(a_->Ready());
    ASSERT_EQ(a_->AskCode("init 1"), 0);
  }
  void TearDown() override {
    if (a_) a_->Ask("release");
    a_.reset();
    b_.reset();
    SessionPeer::TearDown();
  }
  // The maintenance lock, held under the client's own index.
  void LockMaintenance(ApiClient& c) {
    ASSERT_EQ(c.AskCode("lock " + kId + " 3"), 0);
    ASSERT_TRUE(Expect("lock 3 2130706433")) << SessionPeer::Heard();
  }
  std::string Order(ApiClient& c, const std::string& rest) { return c.Ask("order " + kId + " " + rest); }

  stationtest::SkipClock skip_clock_;
  std::unique_ptr<ApiClient> a_, b_;
};

TEST_F(StationApiMaintenance, OrdersNeedTheMaintenanceLockOfTheCallersOwnIndex) {
  EXPECT_EQ(Order(*a_, "60 0 7106 1"), "-5001 7106 4 1 words=1");
  ASSERT_NO_FATAL_FAILURE(LockMaintenance(*a_));
  // Another program's index does not hold it.
  b_ = std::make_unique<ApiClient>();
  ASSERT_TRUE(b_->Ready());
  ASSERT_EQ(b_->AskCode("init 1"), 0);
  EXPECT_EQ(Order(*b_, "60 0 7106 1"), "-5001 7106 4 1 words=1");
  EXPECT_EQ(b_->AskCode("unlock " + kId + " 3"), -5001);
  EXPECT_EQ(CountHeard("maintenance"), 0u);
  EXPECT_EQ(b_->AskCode("release"), 0);

  // The holder's order goes out.
  ASSERT_NO_FATAL_FAILURE(Tell("answer 60 0"));
  EXPECT_EQ(a_->AskCode("order " + kId + " 60 0 7106 1"), 0);
  EXPECT_TRUE(Expect("order 60 7106 1"));
  EXPECT_EQ(a_->AskCode("unlock " + kId + " 3"), 0);
  EXPECT_TRUE(Expect("unlock 3 2130706433"));
  EXPECT_EQ(Order(*a_, "60 0 7106 1"), "-5001 7106 4 1 words=1");
}

TEST_F(StationApiMaintenance, ASynchronousOrderReturnsTheReplyAndOnFailureLeavesTheVariantAsItWas) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance(*a_));
  ASSERT_NO_FATAL_FAILURE(Tell("answer 60 0 7106 5"));
  EXPECT_EQ(Order(*a_, "60 0 7106 1 2"), "0 7106 4 1 words=5") << SessionPeer::Heard();
  EXPECT_TRUE(Expect("order 60 7106 1"));
  // The print server's code comes back; its tag-7000 reply does not.
  ASSERT_NO_FATAL_FAILURE(Tell("answer 61 -8004"));
  EXPECT_EQ(Order(*a_, "61 0 7106 1 2"), "-8004 7106 4 2 words=1,2");
  EXPECT_TRUE(Expect("order 61 7106 1"));
}

TEST_F(StationApiMaintenance, AnOrderWithACallbackCompletesOnceAndAnotherMeanwhileAnswersBusy) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance(*a_));
  // Handed over: the caller's variant is emptied.
  EXPECT_EQ(Order(*a_, "62 1 0"), "0 0 0 0 words=");
  ASSERT_TRUE(Expect("maintenance 62 0"));
  EXPECT_EQ(a_->AskCode("order " + kId + " 63 0 0"), -5002);
  EXPECT_EQ(a_->AskCode("order " + kId + " 63 1 0"), -5002);
  EXPECT_EQ(a_->AskCode("unlock " + kId + " 3"), -5002);
  ASSERT_NO_FATAL_FAILURE(Tell("complete 62 0"));
  const auto done = a_->WaitNotice("complete 3 " + kId + " ", std::chrono::seconds(60));
  ASSERT_TRUE(done) << a_->Unclaimed();
  EXPECT_NE(done->find(" ntf0.3"), std::string::npos) << *done;
  ASSERT_NO_FATAL_FAILURE(Tell("complete 62 0"));
  EXPECT_FALSE(a_->WaitNotice("complete 3 ", std::chrono::seconds(2))) << "the completion runs once";
  EXPECT_EQ(CountHeard("maintenance 63"), 0u);
  // The next order is taken.
  ASSERT_NO_FATAL_FAILURE(Tell("answer 64 0"));
  EXPECT_EQ(a_->AskCode("order " + kId + " 64 0 0"), 0);
  EXPECT_EQ(a_->AskCode("unlock " + kId + " 3"), 0);
}

TEST_F(StationApiMaintenance, RefusedRequestsTheDateFormatAndTheFatalCode) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance(*a_));
  struct Case {
    const char* order;
    const char* answer;
  };
  const std::vector<Case> refused{
      {"27 2 0", "-1006 0 0 0 words="},
      {"28 2 0", "-1006 0 0 0 words="},
      {"44 0 7106 2", "-1004 7106 4 1 words=2"},
      {"44 2 0", "-1004 0 0 0 words="},
  };
  for (const auto& c : refused) EXPECT_EQ(Order(*a_, c.order), c.answer) << c.order;
  EXPECT_EQ(CountHeard("maintenance"), 0u);

  ASSERT_NO_FATAL_FAILURE(Tell("answer 44 0"));
  EXPECT_EQ(a_->AskCode("order " + kId + " 44 0 7200 2"), 0);
  EXPECT_TRUE(Expect("order 44 7200 2"));
  EXPECT_EQ(Session()->DateFormat(), 2u);

  // The first fatal event's code bytes, from the status monitor.
  ASSERT_NO_FATAL_FAILURE(Tell("fatal 1234 7"));
  const std::int32_t code = 7 | 0x11 << 8 | 0x22 << 16 | 0x33 << 24;
  EXPECT_EQ(Order(*a_, "42 0 0"), "0 7001 1 4 words=" + std::to_string(code));
  EXPECT_EQ(CountHeard("maintenance 42"), 0u);
}

TEST_F(StationApiMaintenance, TheWorkingRecordsArriveInTheirFolderAndTheirPathsComeBackNvramFirst) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance(*a_));
  const fs::path sent = root_.path() / "control-pc";
  for (const char* n : {"nvram", "working", "counts"}) {
    WriteText(sent / n, std::string(n) + " record\n");
    ASSERT_NO_FATAL_FAILURE(Tell("answer-file 25 " + (sent / n).string()));
  }
  const fs::path folder = DataPath(5);
  const std::string answer = Order(*a_, "31 0 0");
  const std::string expected = "0 7116 1024 3 paths=" + (folder / ("ZEL_NVRAM_" + kId + ".dat")).string() + "|" +
                               (folder / ("WorkingRecord_" + kId + ".ini")).string() + "|" +
                               (folder / ("SoftCountRecord_" + kId + ".ini")).string();
  EXPECT_EQ(answer, expected) << SessionPeer::Heard();
  EXPECT_EQ(zel::test::ReadFile(folder / ("WorkingRecord_" + kId + ".ini")), "working record\n");
}

TEST_F(StationApiMaintenance, AHeadMaintenanceSequenceWithACallbackReportsTheNozzleFlag) {
  ASSERT_NO_FATAL_FAILURE(LockMaintenance(*a_));
  for (const char* id : {"1167", "1166", "1168", "46", "23", "22"})
    ASSERT_NO_FATAL_FAILURE(Tell(std::string("answer ") + id + " 0"));
  ASSERT_NO_FATAL_FAILURE(Tell("answer 20 0 7112 0 0 0 0 0 0 0 0 0 3 0 0"));
  EXPECT_EQ(a_->AskCode("order " + kId + " 1164 1 0"), 0);
  const auto done = a_->WaitNotice("complete 3 " + kId + " ", std::chrono::seconds(60));
  ASSERT_TRUE(done) << a_->Unclaimed() << SessionPeer::Heard();
  EXPECT_NE(done->find(" 7161 "), std::string::npos) << *done;
  EXPECT_TRUE(Expect("order 20 0 0"));
  // A failed step ends the next chain with its code.
  ASSERT_NO_FATAL_FAILURE(Tell("answer 1167 0"));
  ASSERT_NO_FATAL_FAILURE(Tell("answer 1166 -1234"));
  EXPECT_EQ(Order(*a_, "1163 0 0"), "-1234 0 0 0 words=");
}

}  // namespace
