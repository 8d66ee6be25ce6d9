// The printer session and the universal orders of a printer whose control
// PC is a test peer in the event relay's place: the peer records every
// request and sends completions, events and universal answers when told.
// The module's waits run ten times faster.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/file_utility.h"
#include "common/media_property.h"
#include "common/module_path.h"
#include "common/variant.h"
#include "platform/text.h"
#include "station/client_core_facade.h"
#include "station/client_maintenance_manager.h"
#include "station/client_printer_info.h"
#include "station/printer_sessions.h"
#include "station/station_clock.h"
#include "station/status_core.h"
#include "station/status_printer_group.h"
#include "station/status_printer_manager.h"
#include "station/tests/control_pc_fixture.h"
#include "station/tests/session_peer_fixture.h"
#include "station/tests/host_support.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using stationtest::WaitFor;
using zel::test::BinDir;
using zel::test::Child;

namespace {

using namespace stationtest;

// The parts build on each other and must stay in this order: the first refresh stores media 7 and
// 9, tag 1100 then reads them without an order, and the last refresh finds them when the control
// PC has stopped.
TEST_F(SessionPeer, OneUniversalOrderAPrinterAndTheStaticInformationCache) {
  ASSERT_NO_FATAL_FAILURE(Tell("media 7 9"));
  // A static-information order waits for its completion.
  CZELVariant first;
  // The refresh blocks until the peer sends a completion, so it runs on a thread of its own while
  // this one plays the peer. The variant is declared before the future, whose destructor waits for
  // the task, so it outlives the write into it.
  auto waiting = std::async(std::launch::async, [&] { return Universal()->RefreshPrinterStaticInfo(&first); });
  ASSERT_TRUE(Expect("universal 10000014")) << Heard();
  // A second order of the printer is refused at once.
  CZELVariant second;
  // Four bytes hold the three letters and their terminating zero. The order is refused for the
  // printer being busy, so its content has no part in the result.
  ASSERT_EQ(second.Set(10000, 4, 1, "abc"), 0);
  EXPECT_EQ(Universal()->OrderUniversal(0x10000001, &second, ZELClientNotifyFunction{}, -1), -5002);
  // The peer prints order codes in hexadecimal. A count of 0 shows that the refusal came from this
  // process and not from the control PC.
  EXPECT_EQ(CountHeard("universal 10000001"), 0u);
  // A completion of another order leaves the first waiting.
  ASSERT_NO_FATAL_FAILURE(Tell("universal 10000001"));
  // This half second is real time; the faster clock shortens the module's own waits, not those of
  // the test.
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
  // Its own completion answers it, and the media IDs are kept.
  ASSERT_NO_FATAL_FAILURE(Tell("universal 10000014"));
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ASSERT_EQ(waiting.get(), 0);
  ASSERT_EQ(first.GetTag(), 10021u);
  ASSERT_EQ(first.GetDataSize(), 192);
  EXPECT_EQ(Get<std::int32_t>(first.GetData(), 32), 7);
  EXPECT_EQ(Get<std::int32_t>(first.GetData(), 36), 9);
  // The cache has eight places. The two IDs the peer reported fill the first two, and the six
  // unused ones read -2.
  EXPECT_EQ(CachedMedia(), (std::vector<std::int32_t>{7, 9, -2, -2, -2, -2, -2, -2}));

  // Tag 1100 from the cache: no order.
  const std::size_t orders = CountHeard("universal ");
  CZELVariant status;
  ASSERT_EQ(status.SetTag(1100), 0);
  ASSERT_EQ(CZELClientCoreFacade::GetInstance().GetStatus(kPrinter, &status), 0);
  ASSERT_EQ(status.GetTag(), 1100u);
  // The record of tag 1100 is 160 bytes long and starts with the media IDs: the values found at 32
  // and 36 in the 192-byte record are at 0 and 4 here.
  ASSERT_EQ(status.GetDataSize(), 160);
  EXPECT_EQ(Get<std::int32_t>(status.GetData(), 0), 7);
  EXPECT_EQ(Get<std::int32_t>(status.GetData(), 4), 9);
  EXPECT_EQ(Get<std::int32_t>(status.GetData(), 8), -2);
  EXPECT_EQ(CountHeard("universal "), orders);

  // The control PC gone: a refresh answers from the cache.
  ASSERT_NO_FATAL_FAILURE(Quit());
  // Quit has dropped the peer, so Tell, Expect, Heard and CountHeard must not be called from here
  // on: they go through its pointer.
  CZELVariant refreshed;
  EXPECT_EQ(Universal()->RefreshPrinterStaticInfo(&refreshed), 0);
  ASSERT_EQ(refreshed.GetTag(), 10021u);
  EXPECT_EQ(Get<std::int32_t>(refreshed.GetData(), 32), 7);
  // Neither the control PC nor the cache: -1008.
  char16_t path[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetAppDataPath(30, path), 0);
  fs::remove(zel::ToUtf8(path));
  // The variant is question and answer in one. It still holds the record of the earlier call, so
  // it is emptied and given its tag again before the next question.
  ASSERT_EQ(status.Clear(), 0);
  ASSERT_EQ(status.SetTag(1100), 0);
  EXPECT_EQ(CZELClientCoreFacade::GetInstance().GetStatus(kPrinter, &status), -1008);
}

// With polling off, no status poll can notice the loss, yet the waiting order must still end. The
// completion then gets tag 7000 with the error code as its first value, in place of a 10021
// record.
TEST_F(SessionPeer, AStaticInformationOrderOfAPrinterNotPolledEndsWithPrinterLostWhenTheControlPcStops) {
  ASSERT_EQ(StatusCore_IsMonitoring(kPrinter), 0);
  std::promise<std::vector<std::int32_t>> done;
  // The values are copied out during the call, so the reply is not needed afterwards. A promise
  // takes one value: a second call of the completion would throw.
  const ZELClientNotifyFunction completion = [&](std::uint32_t, const void* v) {
    const auto* reply = static_cast<const CZELVariant*>(v);
    done.set_value({static_cast<std::int32_t>(reply ? reply->GetTag() : 0),
                    reply && reply->GetData() ? Get<std::int32_t>(reply->GetData(), 0) : 0});
    return 0;
  };
  CZELVariant request;
  std::uint8_t record[192] = {};
  ASSERT_EQ(request.Set(10021, 192, 1, record), 0);
  ASSERT_EQ(Universal()->OrderUniversal(0x10000014, &request, completion, -1), 0);
  // The request must have arrived before the peer is stopped; otherwise the test would cover an
  // order that could not be sent.
  ASSERT_TRUE(Expect("universal 10000014"));
  // The peer accepted the order and sends no completion; then it stops.
  ASSERT_NO_FATAL_FAILURE(Quit());
  auto result = done.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(result.get(), (std::vector<std::int32_t>{7000, -5003}));
}

TEST_F(SessionPeer, PrinterOfflineEndsAWaitingCheckupAndGivesBackEveryLock) {
  ASSERT_NO_FATAL_FAILURE(Tell("complete-checkup 0"));
  auto session = Session();
  ASSERT_EQ(session->Lock(0, -1), 0);
  // The second lock has a key of its own, 4 instead of -1, so the event has to give back locks of
  // different holders.
  ASSERT_EQ(session->Lock(1, 4), 0);
  // 2130706433 is kLoopback, 0x7F000001, in decimal: the address SetUp named as this PC's own goes
  // out with each lock and unlock.
  ASSERT_TRUE(Expect("lock 0 2130706433"));
  ASSERT_TRUE(Expect("lock 1 2130706433"));
  auto checkup = std::async(std::launch::async, [&] { return session->Checkup(0, -1); });
  ASSERT_TRUE(Expect("checkup 0")) << Heard();
  EXPECT_EQ(checkup.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
  // While the checkup is awaited its lock stays.
  EXPECT_EQ(session->Unlock(0, -1), -5002);
  EXPECT_TRUE(session->IsLockHeld(0));
  ASSERT_NO_FATAL_FAILURE(Tell("event 5001"));
  ASSERT_EQ(checkup.wait_for(std::chrono::seconds(30)), std::future_status::ready) << Heard();
  EXPECT_EQ(checkup.get(), -5009);
  // The locks are polled because the checkup may return before the last of them has been given
  // back.
  ASSERT_TRUE(WaitFor([&] { return !session->IsLockHeld(0) && !session->IsLockHeld(1); }));
  // Tell leaves the reading position where it was before the event, so unlocks printed ahead of
  // its "done" are still found. Expect only moves forward, so type 0 has to be released before
  // type 1.
  EXPECT_TRUE(Expect("unlock 0 2130706433")) << Heard();
  EXPECT_TRUE(Expect("unlock 1 2130706433")) << Heard();
}

TEST_F(SessionPeer, ACheckupCompletionThatComesBeforeTheWaiterIsNotLost) {
  // The peer sends the completion before it answers the checkup request.
  ASSERT_NO_FATAL_FAILURE(Tell("complete-checkup 2"));
  ASSERT_NO_FATAL_FAILURE(Tell("answer-universal 1"));
  // The checkup runs on the test's own thread below, so no Tell can complete a universal order in
  // the middle of it; the peer was told to answer by itself.
  auto session = Session();
  ASSERT_EQ(session->Lock(0, -1), 0);
  EXPECT_EQ(session->Checkup(0, -1), 0) << Heard();
  EXPECT_TRUE(Expect("checkup 0"));
  EXPECT_TRUE(Expect("maintenance 100 0")) << Heard();
  // No media is known: nothing to fetch, and nothing left to fetch.
  EXPECT_EQ(CountHeard("maintenance 40"), 0u);
  EXPECT_FALSE(CBFileAcquisition());
  EXPECT_EQ(StatusCore_IsMonitoring(kPrinter), 1);
  // The time went out before the checkup request.
  const std::string heard = Heard();
  ASSERT_NE(heard.find("time 0"), std::string::npos) << heard;
  // A missing text would give npos, the greatest value, and let this comparison pass; the Expect
  // for the checkup above rules that out.
  EXPECT_LT(heard.find("time 0"), heard.find("checkup 0"));
  EXPECT_EQ(session->Unlock(0, -1), 0);
  EXPECT_TRUE(Expect("unlock 0 2130706433"));
}

TEST_F(SessionPeer, AFailedCalibrationFileFetchFailsTheCheckupAndLeavesTheFetchToDo) {
  // The IDs come from the installed property file, since only media that name a quality lead to a
  // fetch. The size check guards the two index accesses below.
  const std::vector<std::int32_t> media = MediaWithFiles();
  ASSERT_EQ(media.size(), 2u);
  ASSERT_NO_FATAL_FAILURE(Tell("media " + std::to_string(media[0]) + " " + std::to_string(media[1])));
  ASSERT_NO_FATAL_FAILURE(Tell("answer-universal 1"));
  ASSERT_NO_FATAL_FAILURE(Tell("fail40 -1005"));
  auto session = Session();
  ASSERT_EQ(session->Lock(0, -1), 0);
  // The peer's own code, -1005, comes back unchanged as the result of the checkup.
  EXPECT_EQ(session->Checkup(0, -1), -1005) << Heard();
  EXPECT_TRUE(Expect("maintenance 40 7123")) << Heard();
  // Request 100 follows in a checkup that succeeds; a failed fetch ends the checkup before it.
  EXPECT_EQ(CountHeard("maintenance 100"), 0u);
  EXPECT_TRUE(CBFileAcquisition());
  // A failed checkup switches polling off again.
  EXPECT_EQ(StatusCore_IsMonitoring(kPrinter), 0);
}

TEST_F(SessionPeer, AReachableControlPcIsReachableFromTheFirstQuestionAfterAStart) {
  auto group = CZELStatusCoreFacade::GetInstance().GetGroup();
  ASSERT_TRUE(group);
  auto printer = group->FindPrinter(kPrinter);
  ASSERT_TRUE(printer);
  // The outcome depends on how the new thread and the question interleave, so one round could pass
  // by luck.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    // As at a registration: the thread starts anew, and at once an order
    // asks whether the control PC can be reached.
    ASSERT_EQ(printer->StartReachableCheck(), 0);
    EXPECT_EQ(StatusCore_IsReachable(kPrinter), 1);
  }
}

TEST_F(SessionPeer, AnOfflinePrinterAnswersByTheReachabilityOfItsControlPc) {
  auto session = Session();
  ASSERT_NO_FATAL_FAILURE(Tell("state 0"));
  // No lock is taken here, and the printer's state still decides the answer: -5009 while the
  // control PC can be reached, -5003 once it cannot.
  EXPECT_EQ(session->Checkup(0, -1), -5009);
  EXPECT_EQ(StatusCore_IsMonitoring(kPrinter), 0);
  ASSERT_NO_FATAL_FAILURE(Quit());
  // The loss is seen only by the reachability check, so the second checkup has to wait until that
  // has turned to 0.
  ASSERT_TRUE(WaitFor([] { return StatusCore_IsReachable(kPrinter) == 0; }, std::chrono::seconds(30)));
  EXPECT_EQ(session->Checkup(0, -1), -5003);
  EXPECT_EQ(StatusCore_IsMonitoring(kPrinter), 0);
}

TEST_F(SessionPeer, ACalibrationFolderThatIsNotOnePathComponentFailsTheFetch) {
  const std::vector<std::int32_t> media = MediaWithFiles();
  ASSERT_EQ(media.size(), 2u);
  ASSERT_NO_FATAL_FAILURE(Tell("media " + std::to_string(media[0]) + " " + std::to_string(media[1])));
  ASSERT_NO_FATAL_FAILURE(Tell("answer-universal 1"));
  auto session = Session();
  // A parent reference and both kinds of separator are tried; the last literal holds a single
  // backslash. Each is refused before any file is requested.
  for (const char* serial : {"..", "a/b", "a\\b"}) {
    SCOPED_TRACE(serial);
    ASSERT_NO_FATAL_FAILURE(Tell(std::string("serial ") + serial));
    ASSERT_EQ(session->Lock(0, -1), 0);
    EXPECT_EQ(session->Checkup(0, -1), -1004) << Heard();
    EXPECT_EQ(CountHeard("maintenance 40"), 0u);
    EXPECT_TRUE(CBFileAcquisition());
    // The failed checkup keeps the lock, so each round gives it back; the next Lock with the same
    // key would otherwise be refused.
    ASSERT_EQ(session->Unlock(0, -1), 0);
  }
}

TEST_F(SessionPeer, AFailedStaticInformationAnswerWithoutACacheEndsTheWaitingOrder) {
  CZELVariant info;
  auto waiting = std::async(std::launch::async, [&] { return Universal()->RefreshPrinterStaticInfo(&info); });
  ASSERT_TRUE(Expect("universal 10000014")) << Heard();
  ASSERT_NO_FATAL_FAILURE(Tell("universal-error 10000014 -1999"));
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // The peer's -1999 is not passed on: a refresh falls back to the cache, and with none the answer
  // is -1008.
  EXPECT_EQ(waiting.get(), -1008);
  // The next order is taken.
  ASSERT_NO_FATAL_FAILURE(Tell("answer-universal 1"));
  EXPECT_EQ(Universal()->RefreshPrinterStaticInfo(&info), 0);
}

TEST_F(SessionPeer, LockTypesOutsideTheFourAndMissingDataAreRefused) {
  auto session = Session();
  struct Case {
    const char* what;
    std::function<int()> call;
    int expected;
  };
  // The table only stores the calls; they run in the loop below, before any lock is taken. That is
  // why correct arguments still give -5001.
  const Case cases[] = {
      {"lock type 4", [&] { return session->Lock(4, -1); }, -1004},
      {"lock type -1", [&] { return session->Lock(-1, -1); }, -1004},
      {"unlock type 4", [&] { return session->Unlock(4, -1); }, -1004},
      {"product without a lock", [&] { return session->SendProductData(-1, 1, u"p.pdct"); }, -5001},
      {"page without a lock", [&] { return session->SendPrintData(u"i", u"P", 1, u"p.imf", 1, 0, -1); }, -5001},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
  EXPECT_FALSE(session->IsLockHeld(4));
  // From here the print data lock is held with key -1, so the next table gets past the lock check
  // and reaches the checks of source kind and data. Its last case shows that key 8 does not pass
  // as the holder.
  ASSERT_EQ(session->Lock(1, -1), 0);
  const Case held[] = {
      {"product of source kind 2", [&] { return session->SendProductData(-1, 2, u"p.pdct"); }, -1006},
      {"product of source kind 5", [&] { return session->SendProductData(-1, 5, u"p.pdct"); }, -1004},
      {"product without data", [&] { return session->SendProductData(-1, 0, nullptr); }, -1004},
      {"product with another key", [&] { return session->SendProductData(8, 1, u"p.pdct"); }, -5001},
  };
  for (const Case& c : held) EXPECT_EQ(c.call(), c.expected) << c.what;
  // Every refusal above is made in this process, so the peer has seen no product request.
  EXPECT_EQ(CountHeard("product"), 0u);
  EXPECT_EQ(CountHeard("lock 4"), 0u);
}

}  // namespace
