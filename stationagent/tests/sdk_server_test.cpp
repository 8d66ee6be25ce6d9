// The SDK RPC server with the facade in this process, the client module
// answered by the test, and SDK clients in processes of their own: their
// connection IDs and what each may do with them, the printer procedures,
// the notices every client receives, and clients that die.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/error_ctrl_tbl.h"
#include "common/module_path.h"
#include "common/variant.h"
#include "platform/registry.h"
#include "platform/rpc_server_runtime.h"
#include "stationagent/async_workers.h"
#include "stationagent/cps_facade.h"
#include "stationagent/cps_printer.h"
#include "stationagent/cps_rpc_server.h"
#include "stationagent/printer_rack.h"
#include "stationagent/sdk_procedures.h"
#include "stationagent/tests/fake_client_module.h"
#include "stationagent/tests/sdk_client.h"
#include "testsupport/staged_root.h"
#include "testsupport/wait_for.h"

namespace {

using cpstest::SdkClient;
using fakecore::CountCalls;

// Registered in this order, which the index checks of procedure 10 rely on. The printed-task test
// spells 21 out in its callback lines, and another test needs 23 to be unregistered at first, so a
// change here has to respect both.
constexpr int kPrinterA = 21;
constexpr int kPrinterB = 22;

// Polls f every 10 ms and gives false once limit has passed. It serves for effects that come from
// a worker's round or from another process, which are not there yet when a procedure has answered.
template <class F>
bool Eventually(F f, std::chrono::seconds limit = std::chrono::seconds(30)) {
  return zel::test::WaitFor(f, limit, std::chrono::milliseconds(10));
}

class SdkServer : public ::testing::Test {
 protected:
  // The fake client module is emptied and given its printers before the facade starts, so no test
  // sees calls or printers left by the one before.
  void SetUp() override {
    fakecore::Reset();
    fakecore::AddPrinter(kPrinterA);
    fakecore::AddPrinter(kPrinterB);
    CZELErrorCtrlTbl::GetInstance()->Clear();
    facade_ = CZELCPSFacade::GetInstance();
    ASSERT_NE(facade_, nullptr);
    ASSERT_EQ(facade_->Initialize(), 0);
  }
  // The clients are locals of the test bodies, so their processes are let go before this runs. The
  // server is deleted ahead of the facade its procedures work on; a test that restarts the facade
  // keeps the same order.
  void TearDown() override {
    CZELCPSRPCServer::DeleteInstance();
    CZELCPSFacade::DeleteInstance();
    CZELErrorCtrlTbl::GetInstance()->Clear();
  }
  // A connected client; its connection ID in *id.
  std::unique_ptr<SdkClient> Connect(int* id) {
    // The client is returned even when the connection failed. The ID is then -1, which matches no
    // expected ID, so the caller's check of the ID reports the failure.
    auto client = std::make_unique<SdkClient>();
    auto got = client->Connected();
    *id = got ? *got : -1;
    return client;
  }
  // Facade state is read while no procedure runs.
  CZELCPSPrinter* PrinterObject(int printer) {
    // Null while the facade has no rack, as after the last client has quit. The tests that use the
    // result directly keep a client connected meanwhile.
    auto lk = LockSdkProcedures();
    return facade_->Rack() ? facade_->Rack()->GetCPSPrinter(printer) : nullptr;
  }
  template <class F>
  auto Facade(F f) {
    // The lock covers the whole of f, so several reads in one call belong to the same moment. The
    // result is returned by value; the tests therefore compare the workers' pointers inside f and
    // hand out just the outcome.
    auto lk = LockSdkProcedures();
    return f(facade_);
  }
  std::string S(int v) { return std::to_string(v); }
  // The workers' rounds every 100 ms, idle or busy, instead of their own 3
  // seconds idle (read when they start, at the first client's connection):
  // what they hand over comes that much sooner.
  static void QuickWorkerRounds() {
    // A fatal assertion leaves this function but not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE. They also make it before their first Connect, because later
    // the workers have already read their waits.
    ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, kZELCPSSettingsKey), zel::RegResult::Ok);
    for (const char16_t* name : {u"WorkerIdleWait", u"WorkerBusyWait"}) {
      ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELCPSSettingsKey, name, zel::RegValue::DWord(100u)),
                zel::RegResult::Ok);
    }
  }

  // As a member it is built before SetUp and destroyed after TearDown, so the staged root outlives
  // the facade and the server that use it.
  zel::test::StagedRoot root_;
  CZELCPSFacade* facade_ = nullptr;
};

TEST_F(SdkServer, TwoClientsReadThePrinterListOpenAPrinterAndReadItsInformation) {
  int one = 0, two = 0;
  auto a = Connect(&one);
  auto b = Connect(&two);
  ASSERT_EQ(one, 1);
  ASSERT_EQ(two, 2);
  // Both clients go through the same calls, which shows that a printer opened by the first can
  // still be opened and read by the second. A command is "p", the procedure number, the connection
  // ID and then the arguments.
  for (auto* c : {a.get(), b.get()}) {
    const std::string id = S(c == a.get() ? one : two);
    EXPECT_EQ(c->Run("p 9 " + id), "0 2");
    EXPECT_EQ(c->Run("p 10 " + id + " 0"), "0 " + S(kPrinterA));
    EXPECT_EQ(c->Run("p 10 " + id + " 1"), "0 " + S(kPrinterB));
    EXPECT_EQ(c->Result("p 10 " + id + " 2"), -1004) << "index equal to the count";
    EXPECT_EQ(c->Result("p 10 " + id + " -1"), -1004);
    EXPECT_EQ(c->Result("p 4 " + id + " " + S(kPrinterA) + " 0"), 0);
    // This call and the next differ in the last number alone: 607 is refused and 608 passes, so
    // the limit is tested from both sides.
    EXPECT_EQ(c->Result("p 20 " + id + " " + S(kPrinterA) + " 1009 607"), -1004);
    EXPECT_EQ(c->Run("p 20 " + id + " " + S(kPrinterA) + " 1009 608"), "0 " + S(kPrinterA));
    EXPECT_EQ(c->Run("p 21 " + id + " " + S(kPrinterA) + " 1003 4"), "0 16") << "the state word";
  }
  // Each client's opening reaches the client module, while both are counted on one printer object:
  // two calls and a connection count of 2.
  EXPECT_EQ(CountCalls("ConnectPrinter", kPrinterA), 2);
  EXPECT_EQ(PrinterObject(kPrinterA)->GetConnectionCount(), 2);
  EXPECT_EQ(a->Result("p 4 " + S(one) + " 999 0"), -2000) << "a printer the client module does not know";
}

TEST_F(SdkServer, EveryClientReceivesPrinterEventsAndStateChanges) {
  int one = 0, two = 0;
  auto a = Connect(&one);
  auto b = Connect(&two);
  ASSERT_EQ(a->Result("p 4 " + S(one) + " " + S(kPrinterA) + " 0"), 0);
  ASSERT_EQ(b->Result("p 4 " + S(two) + " " + S(kPrinterA) + " 0"), 0);
  // 1004 has a rule; 7777 has none and still reaches the clients.
  for (int id : {1004, 7777}) {
    // For 1004 the line expected from both clients is "cb1 21 1 1004 0".
    EXPECT_EQ(fakecore::FireEvent(kPrinterA, true, id), 0) << id;
    const std::string expected = "cb1 " + S(kPrinterA) + " 1 " + S(id) + " 0";
    EXPECT_TRUE(a->WaitCallback(expected)) << id;
    EXPECT_TRUE(b->WaitCallback(expected)) << id;
  }
  EXPECT_EQ(fakecore::FireStateChange(kPrinterA, 0x80000010u, 0x10), 0);
  // std::to_string is used here because the value is unsigned: 0x80000010 has to appear as
  // 2147483664, whereas S takes an int and would print a negative number. The 0x10 arrives as 16.
  const std::string expected = "cb2 " + S(kPrinterA) + " " + std::to_string(0x80000010u) + " 16";
  EXPECT_TRUE(a->WaitCallback(expected));
  EXPECT_TRUE(b->WaitCallback(expected));
}

TEST_F(SdkServer, ANoticeReachesTheLaterClientsAfterAnEarlierOneFailed) {
  int one = 0, two = 0;
  auto a = Connect(&one);
  auto b = Connect(&two);
  ASSERT_EQ(a->Result("p 4 " + S(one) + " " + S(kPrinterA) + " 0"), 0);
  ASSERT_EQ(b->Result("p 4 " + S(two) + " " + S(kPrinterA) + " 0"), 0);
  // Kill also waits for the process to end, so the notices below find the callback endpoint gone.
  // The client had no chance to sign off, and its connection is still registered.
  a->Kill();
  EXPECT_EQ(fakecore::FireEvent(kPrinterA, true, 1004), -1009) << "the first failure is answered";
  EXPECT_TRUE(b->WaitCallback("cb1 " + S(kPrinterA) + " 1 1004 0"));
  // The second -1009 shows that a failed notice does not by itself remove the dead client. The two
  // words arrive in decimal, 0x10 as 16 and 0x50 as 80.
  EXPECT_EQ(fakecore::FireStateChange(kPrinterA, 0x10, 0x50), -1009);
  EXPECT_TRUE(b->WaitCallback("cb2 " + S(kPrinterA) + " 16 80"));
}

TEST_F(SdkServer, AKilledClientIsFoundByTheMonitorAndTheOtherClientStaysServed) {
  ASSERT_NO_FATAL_FAILURE(QuickWorkerRounds());
  int one = 0, two = 0;
  auto a = Connect(&one);
  auto b = Connect(&two);
  ASSERT_EQ(a->Result("p 4 " + S(one) + " " + S(kPrinterA) + " 1"), 0);
  ASSERT_EQ(a->Result("p 4 " + S(one) + " " + S(kPrinterB) + " 0"), 0);
  ASSERT_EQ(b->Result("p 4 " + S(two) + " " + S(kPrinterA) + " 1"), 0);
  // A reply of the client that the control PC cannot take yet is filed.
  fakecore::With([](fakecore::State& s) {
    // The reply gets -7001, which makes the server file it and still answer 0 to the client. Other
    // failures are handed back, as the next test shows with -5003.
    s.reply_results = {-7001};
    s.status[kPrinterA].ePrinterStatus = 0;  // nothing is retried meanwhile
  });
  EXPECT_EQ(a->Result("p 12 " + S(one) + " " + S(kPrinterA) + " 1004 39"), 0);
  // Checked before the kill, because the count of 0 afterwards proves nothing unless a reply was
  // really filed.
  EXPECT_EQ(PrinterObject(kPrinterA)->EventReactionCount(), 1u);
  ASSERT_EQ(a->Run("p 7 " + S(one) + " " + S(kPrinterB)), "0 1") << "the first task ID is 1";

  a->Kill();
  // Printer A was opened by both clients, so its count falls from 2 to 1; printer B was opened by
  // the killed one alone and falls to 0. Both need a wait, since the monitor notices the death in
  // a round of its own.
  EXPECT_TRUE(Eventually([&] { return PrinterObject(kPrinterA)->GetConnectionCount() == 1; }));
  EXPECT_TRUE(Eventually([&] { return PrinterObject(kPrinterB)->GetConnectionCount() == 0; }));
  EXPECT_EQ(PrinterObject(kPrinterA)->EventReactionCount(), 0u) << "its filed replies are dropped";
  EXPECT_NE(PrinterObject(kPrinterB)->Spooler(), nullptr) << "its spooler is kept";
  EXPECT_EQ(PrinterObject(kPrinterB)->GetLockedTaskID(), 0) << "its locked task is unlocked";
  // The answer is 0 where a dead client that is still registered gives -1009, so the killed one is
  // no longer among those notified.
  EXPECT_EQ(fakecore::FireEvent(kPrinterA, true, 1004), 0);
  EXPECT_TRUE(b->WaitCallback("cb1 " + S(kPrinterA) + " 1 1004 0"));
}

TEST_F(SdkServer, AFiledEventReplyIsSentOnceThePrinterCanBeReached) {
  ASSERT_NO_FATAL_FAILURE(QuickWorkerRounds());
  int one = 0;
  auto a = Connect(&one);
  ASSERT_EQ(a->Result("p 4 " + S(one) + " " + S(kPrinterA) + " 1"), 0);
  fakecore::With([](fakecore::State& s) { s.reply_results = {-7001}; });
  EXPECT_EQ(a->Result("p 12 " + S(one) + " " + S(kPrinterA) + " 1004 39"), 0);
  EXPECT_TRUE(fakecore::WaitUntil([](fakecore::State& s) {
    for (const auto& c : s.calls)
      if (c.name == "ReplyEvent" && c.value == 39) return true;
    return false;
  }));
  // The calls are counted after the filed entry has gone, when no further sending is due. Counted
  // earlier, a repeated reply could be missed.
  EXPECT_TRUE(Eventually([&] { return PrinterObject(kPrinterA)->EventReactionCount() == 0; }));
  EXPECT_EQ(CountCalls("ReplyEvent"), 1) << "sent once";
  fakecore::With([](fakecore::State& s) { s.reply_results = {-5003}; });
  EXPECT_EQ(a->Result("p 12 " + S(one) + " " + S(kPrinterA) + " 1004 39"), -5003);
}

TEST_F(SdkServer, ConnectionIDsNeverRegisteredAreRefused) {
  int one = 0;
  auto a = Connect(&one);
  ASSERT_EQ(one, 1);
  const std::string p = S(kPrinterA);
  // Procedures 4 to 21, one call each. The answer has to be -1004 for the unknown ID: a known
  // client asking about a printer it has not opened gets -1000 from procedure 11, so the
  // connection is judged before the printer.
  const std::vector<std::string> calls = {"p 4 99 " + p + " 0",
                                          "p 5 99 " + p,
                                          "p 6 99 " + p,
                                          "p 7 99 " + p,
                                          "p 8 99 " + p + " 1",
                                          "p 9 99",
                                          "p 10 99 0",
                                          "p 11 99 " + p,
                                          "p 12 99 " + p + " 1004 39",
                                          "p 13 99 " + p + " 1",
                                          "p 14 99 " + p + " 1 0",
                                          "p 15 99 " + p + " 1",
                                          "p 16 99 " + p,
                                          "p 17 99 " + p,
                                          "p 18 99 0 " + p,
                                          "p 19 99 " + p + " 1 6000 4",
                                          "p 20 99 " + p + " 1009 608",
                                          "p 21 99 " + p + " 1003 4"};
  for (const auto& c : calls) EXPECT_EQ(a->Result(c), -1004) << c;
  // Procedure 2 answers an unknown connection with -1000 instead of -1004, and does the same for
  // another process's ID in the next test.
  EXPECT_EQ(a->Result("p 2 99"), -1000);
}

TEST_F(SdkServer, AnotherProcessesConnectionIDIsTreatedAsNeverRegistered) {
  int one = 0, two = 0;
  auto a = Connect(&one);
  auto b = Connect(&two);
  ASSERT_EQ(a->Result("p 4 " + S(one) + " " + S(kPrinterA) + " 0"), 0);
  // The ID is registered and its printer is open, but the call comes from the other client's
  // process. Knowing a number is therefore not enough to act for its owner.
  EXPECT_EQ(b->Result("p 5 " + S(one) + " " + S(kPrinterA)), -1004);
  EXPECT_EQ(b->Result("p 9 " + S(one)), -1004);
  EXPECT_EQ(b->Result("p 3 " + S(one)), -1004);
  EXPECT_EQ(b->Result("p 2 " + S(one)), -1000);
  // Its callbacks stay where they are.
  EXPECT_EQ(b->Result("p 1 " + S(one) + " \\Pipe\\NPC_02_" + S(two)), -1004);
  // Even the endpoint name that fits this ID is refused, because the caller is not the owner. The
  // event fired next proves that nothing was redirected: it still arrives at the first client.
  EXPECT_EQ(b->Result("p 1 " + S(one) + " \\Pipe\\NPC_02_" + S(one)), -1004);
  EXPECT_EQ(fakecore::FireEvent(kPrinterA, true, 1004), 0);
  EXPECT_TRUE(a->WaitCallback("cb1 " + S(kPrinterA) + " 1 1004 0"));
  EXPECT_EQ(a->Result("p 9 " + S(one)), 0) << "the owner is still served";
}

TEST_F(SdkServer, ACallbackEndpointOtherThanTheClientsOwnIsRefused) {
  int one = 0;
  auto a = Connect(&one);
  const auto fresh = a->Run("p 0");
  // Takes the word after the result, so "0 2" gives "2". Without a space, npos + 1 wraps to 0 and
  // the whole answer is kept.
  const std::string id = fresh.substr(fresh.find(' ') + 1);
  EXPECT_EQ(a->Result("p 1 " + id + " \\Pipe\\SomewhereElse"), -1004);
  // The name has the right form but carries the number of the client's first connection. It must
  // end in the ID being registered, even when both IDs belong to the same process.
  EXPECT_EQ(a->Result("p 1 " + id + " \\Pipe\\NPC_02_" + S(one)), -1004);
  EXPECT_EQ(a->Result("p 1 " + id + " \\Pipe\\NPC_02_" + id), 0) << "its own endpoint (nobody serves it)";
}

TEST_F(SdkServer, TheLastClientToLeaveTearsDownRackCallbacksAndWorkers) {
  int one = 0, two = 0;
  auto a = Connect(&one);
  auto b = Connect(&two);
  EXPECT_TRUE(Facade([](CZELCPSFacade* f) { return f->Monitor() != nullptr; }));
  // Unlike a kill, quit is answered, and the state is checked straight after the answer without
  // polling. The teardown therefore has to be finished by then and cannot be left to a worker's
  // round.
  EXPECT_EQ(a->Run("quit"), "0");
  EXPECT_TRUE(Facade([](CZELCPSFacade* f) { return f->Rack() != nullptr; })) << "one client is left";
  EXPECT_TRUE(Facade([](CZELCPSFacade* f) { return f->Monitor() != nullptr; }));
  EXPECT_EQ(b->Run("quit"), "0");
  EXPECT_TRUE(Facade([](CZELCPSFacade* f) { return f->Rack() == nullptr; }));
  EXPECT_TRUE(Facade([](CZELCPSFacade* f) { return f->Monitor() == nullptr; }));
  EXPECT_TRUE(Facade([](CZELCPSFacade* f) { return f->Sender() == nullptr; }));
  EXPECT_TRUE(Facade([](CZELCPSFacade* f) { return f->Notifier() == nullptr; }));
  // Two clients left but the observers were removed once, so this belongs to the last departure
  // and not to each one.
  EXPECT_EQ(CountCalls("RemoveAllObservers"), 1);
  fakecore::With([](fakecore::State& s) { EXPECT_EQ(s.utilization, 0); });
}

TEST_F(SdkServer, QueueLockTaskIDsCountFromOneAndARefusedLockTakesNone) {
  int one = 0, two = 0;
  auto a = Connect(&one);
  auto b = Connect(&two);
  ASSERT_EQ(a->Result("p 4 " + S(one) + " " + S(kPrinterA) + " 0"), 0);
  ASSERT_EQ(b->Result("p 4 " + S(two) + " " + S(kPrinterA) + " 0"), 0);
  EXPECT_EQ(a->Run("p 7 " + S(one) + " " + S(kPrinterA)), "0 1");
  EXPECT_EQ(b->Result("p 7 " + S(two) + " " + S(kPrinterA)), -2001);
  EXPECT_EQ(b->Run("p 6 " + S(two) + " " + S(kPrinterA)), "0 1");
  EXPECT_EQ(b->Result("p 8 " + S(two) + " " + S(kPrinterA) + " 2"), -2002);
  // The printer cannot be closed while this client holds the queue lock; the unlock on the next
  // line has to come first.
  EXPECT_EQ(a->Result("p 5 " + S(one) + " " + S(kPrinterA)), -2003) << "its queue is still locked";
  EXPECT_EQ(a->Result("p 8 " + S(one) + " " + S(kPrinterA) + " 1"), 0);
  // The IDs run on across clients: the first lock took 1, the refused one took nothing, and this
  // one gets 2. Had the refusal used up an ID, the answer would be 3.
  EXPECT_EQ(b->Run("p 7 " + S(two) + " " + S(kPrinterA)), "0 2");
}

TEST_F(SdkServer, ProceduresRunOneAtATime) {
  int one = 0, two = 0;
  auto a = Connect(&one);
  auto b = Connect(&two);
  ASSERT_EQ(a->Result("p 4 " + S(one) + " " + S(kPrinterA) + " 0"), 0);
  // The first reads the status and is held there; the second waits its turn.
  fakecore::With([](fakecore::State& s) { s.hold_status = true; });
  // Sent with WriteLine because Run would wait for an answer that cannot come while the status
  // read is held. Next collects it further down.
  ASSERT_TRUE(a->child().WriteLine("p 21 " + S(one) + " " + S(kPrinterA) + " 1003 4"));
  ASSERT_TRUE(fakecore::WaitUntil([](fakecore::State& s) { return s.status_reads_waiting >= 1; }));
  // Taken once the first call is known to be held and before the second is sent, so that any
  // growth can be put down to the second call.
  const int before = CountCalls("GetPrinters");
  ASSERT_TRUE(b->child().WriteLine("p 9 " + S(two)));
  // The second call has reached the server; waiting for what should not
  // come is kept short.
  EXPECT_TRUE(Eventually([] { return zel::rpc::ServerGetLoad().connections >= 2; }));
  EXPECT_FALSE(fakecore::WaitUntil(
      [&](fakecore::State& s) {
        int n = 0;
        for (const auto& c : s.calls) n += c.name == "GetPrinters";
        return n > before;
      },
      1000));
  // Must be released before the answers are read, since both calls are waiting on it: the first
  // directly, the second for its turn.
  fakecore::With([](fakecore::State& s) { s.hold_status = false; });
  EXPECT_EQ(a->Next(), "0 16");
  EXPECT_EQ(b->Next(), "0 2");
  // The check that makes the silence above meaningful: the second call does read the printer list,
  // and did so only after the first was let go.
  EXPECT_GT(CountCalls("GetPrinters"), before);
}

}  // namespace

namespace {

TEST_F(SdkServer, WorkersStoppedForALeavingClientRunAgainForTheNextOne) {
  int one = 0, two = 0;
  auto a = Connect(&one);
  // Procedure 3 stops the workers while the connection remains: the monitor object still exists
  // but reports itself stopped. The client is then killed without having given up its connection.
  ASSERT_EQ(a->Result("p 3 " + S(one)), 0);
  EXPECT_TRUE(Facade([](CZELCPSFacade* f) { return f->Monitor() && f->Monitor()->IsStopped(); }));
  a->Kill();
  auto b = Connect(&two);
  // The number of the killed client is not handed out again, so the newcomer is 2.
  ASSERT_EQ(two, 2);
  EXPECT_TRUE(Facade([](CZELCPSFacade* f) {
    // The list names the base type because the three workers are handed over as one range. All of
    // them must exist and be running; checking the monitor alone would miss a worker that was not
    // started again.
    for (CZELCPSASyncWorker* w : std::initializer_list<CZELCPSASyncWorker*>{f->Monitor(), f->Sender(), f->Notifier()})
      if (!w || w->IsStopped()) return false;
    return true;
  }));
}

}  // namespace

namespace {

TEST_F(SdkServer, ASecondListenOnTheSameServerIsRefused) {
  // The server has been listening since SetUp, so this call is the second one. Its refusal must
  // leave the first intact, which the connection below confirms.
  EXPECT_FALSE(CZELCPSRPCServer::GetInstance()->Listen());
  int one = 0;
  auto a = Connect(&one);
  EXPECT_EQ(one, 1) << "the first listening serves on";
}

}  // namespace

namespace {

TEST_F(SdkServer, ARefusedPageGivesItsPageIDBack) {
  int one = 0;
  auto a = Connect(&one);
  ASSERT_EQ(a->Result("p 4 " + S(one) + " " + S(kPrinterA) + " 0"), 0);
  ASSERT_EQ(a->Run("p 7 " + S(one) + " " + S(kPrinterA)), "0 1");
  EXPECT_EQ(a->Run("p 13 " + S(one) + " " + S(kPrinterA) + " 1"), "0 1") << "accepted";
  // A canceled task refuses its pages: each refused page's ID is handed out again.
  ASSERT_EQ(a->Result("p 14 " + S(one) + " " + S(kPrinterA) + " 1 0"), 0);
  // The page accepted before took ID 1, so a refused page is answered with -1004 and ID 2. The
  // second round gets 2 again; if the ID were not given back it would be 3.
  for (int round = 0; round < 2; ++round)
    EXPECT_EQ(a->Run("p 13 " + S(one) + " " + S(kPrinterA) + " 1"), "-1004 2");
  EXPECT_EQ(a->Result("p 13 " + S(one) + " " + S(kPrinterA) + " 7"), -2002) << "not the locked task";
}

TEST_F(SdkServer, APrinterRegisteredAfterTheRackWasBuiltCanBeOpened) {
  int one = 0;
  auto a = Connect(&one);
  // Asked once before the printer is added, so the success below cannot come from a list read
  // earlier. It also shows that a failed opening leaves nothing behind that blocks the next
  // attempt.
  EXPECT_EQ(a->Result("p 4 " + S(one) + " 23 0"), -2000);
  fakecore::AddPrinter(23);
  EXPECT_EQ(a->Result("p 4 " + S(one) + " 23 0"), 0);
  EXPECT_EQ(a->Result("p 4 " + S(one) + " 23 0"), -1000) << "opened twice";
}

TEST_F(SdkServer, SelfOperationFollowsTheQueueLockOfAnyPrinter) {
  int one = 0;
  auto a = Connect(&one);
  ASSERT_EQ(a->Result("p 4 " + S(one) + " " + S(kPrinterB) + " 0"), 0);
  EXPECT_EQ(a->Run("p 18 " + S(one) + " 1 0"), "0 0");
  ASSERT_EQ(a->Run("p 7 " + S(one) + " " + S(kPrinterB)), "0 1");
  EXPECT_EQ(a->Run("p 18 " + S(one) + " 1 0"), "0 1") << "all printers";
  // The lock is on printer B, so asking for all printers gives 1 while asking for printer A alone
  // still gives 0.
  EXPECT_EQ(a->Run("p 18 " + S(one) + " 0 " + S(kPrinterA)), "0 0") << "one printer";
  // The printer's status names this PC as the operating client.
  fakecore::With([](fakecore::State& s) {
    // Any equal pair would do: what counts is that the printer's operating client matches the
    // local address. Printer A then answers 1 although its queue was not locked.
    s.local_ip = 0x7F000001;
    s.status[kPrinterA].nClientIP = 0x7F000001;
  });
  ASSERT_EQ(a->Result("p 4 " + S(one) + " " + S(kPrinterA) + " 0"), 0);
  EXPECT_EQ(a->Run("p 18 " + S(one) + " 0 " + S(kPrinterA)), "0 1");
}

TEST_F(SdkServer, PrintCountsComeFromTheProgressRecord) {
  int one = 0;
  auto a = Connect(&one);
  ASSERT_EQ(a->Result("p 4 " + S(one) + " " + S(kPrinterA) + " 0"), 0);
  fakecore::With([](fakecore::State& s) {
    // The two counts differ on purpose: they come back as the third and fourth words of "0 0 2 1
    // 0", so a mix-up of the fields would show.
    s.status[kPrinterA].stProgress.nReceivedImageCount = 2;
    s.status[kPrinterA].stProgress.nSentImageCount = 1;
  });
  // Nothing of this client is unprinted: the server queue is what it received.
  EXPECT_EQ(a->Run("p 11 " + S(one) + " " + S(kPrinterA)), "0 0 2 1 0");
  EXPECT_EQ(a->Result("p 11 " + S(one) + " " + S(kPrinterB)), -1000) << "not opened: no spooler";
}

TEST_F(SdkServer, NoticesOfTheWrongShapeAreRefused) {
  int one = 0;
  auto a = Connect(&one);
  SZELStatusInfo one_record{};
  CZELVariant v;
  v.Set(cpstag::kStatusAll, sizeof one_record, 1, &one_record);
  // The facade is called directly, as the client module would call it. Missing data is not
  // answered alike everywhere: the state change gives -1004 for null, the reply notice -2006.
  EXPECT_EQ(facade_->CallBackClientIFStateChange(kPrinterA, &v), -2006);
  EXPECT_EQ(facade_->CallBackClientIFStateChange(kPrinterA, nullptr), -1004);
  SZELEventInfo events[2]{};
  CZELVariant two_events;
  two_events.Set(cpstag::kEvents, sizeof(SZELEventInfo), 2, events);
  EXPECT_EQ(facade_->CallBackClientIFPrinterEvent(kPrinterA, 1, &two_events), -2006);
  EXPECT_EQ(facade_->CallBackClientIFReplyNotify(kPrinterA, nullptr), -2006);
  EXPECT_EQ(facade_->CallBackClientIFReplyNotify(999, &v), -2006) << "no such printer";
}

TEST_F(SdkServer, TheDiagnosticSwitchIsReadOnceAtStart) {
  EXPECT_FALSE(facade_->IsLogMode());
  // An empty file is enough, as its presence is what switches the log mode on. The running facade
  // keeps the answer it found at its start.
  zel::test::WriteFile(LogSwitchFile(), "");
  EXPECT_FALSE(facade_->IsLogMode()) << "made after the start";
  CZELCPSRPCServer::DeleteInstance();
  CZELCPSFacade::DeleteInstance();
  // The old pointer is dead after DeleteInstance, so facade_ must take the new instance, which
  // TearDown deletes in turn.
  facade_ = CZELCPSFacade::GetInstance();
  ASSERT_EQ(facade_->Initialize(), 0);
  EXPECT_TRUE(facade_->IsLogMode());
  // The switch file is a setting.
  const auto elsewhere = root_.path() / "switch";
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, kZELCPSSettingsKey), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELCPSSettingsKey, u"LogSwitchFile",
                             zel::RegValue::String(elsewhere.u16string())),
            zel::RegResult::Ok);
  // The path follows the setting at once, without a restart, unlike the log mode itself.
  EXPECT_EQ(LogSwitchFile(), elsewhere);
}

}  // namespace

namespace {

TEST_F(SdkServer, TheInstallerValueChoosesTheSavedPrinterList) {
  int one = 0;
  auto a = Connect(&one);
  struct Case {
    std::vector<std::uint8_t> value;
    const char* list;
  };
  // The second value has a 1 behind a leading 0 and still selects the ordinary list, so a nonzero
  // byte somewhere in the value is not enough to select the saved one.
  for (const Case& c : {Case{{1}, "GetSavedPrinters"}, Case{{0, 1}, "GetPrinters"}}) {
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"NORVO", zel::RegValue::Binary(c.value)),
              zel::RegResult::Ok);
    // The value changes while the client stays connected, and exactly one more call of the chosen
    // list is expected, so the choice is made anew for each request.
    const int before = CountCalls(c.list);
    EXPECT_EQ(a->Run("p 9 " + S(one)), "0 2");
    EXPECT_EQ(CountCalls(c.list), before + 1) << c.list;
  }
}

}  // namespace

namespace {

// The print server's progress notice for a page the client module sent.
void PrintedNotice(int printer, const fakecore::Call& sent, std::int32_t printed, std::int32_t copies) {
  // Built from the recorded call, so that the notice refers to the very page the client module was
  // given.
  const SZELPrintProgressInfo r = fakecore::ProgressRecord(sent, printed, copies);
  fakecore::FireJobNotice(static_cast<std::uint32_t>(printer), 5001, &r, sizeof r);
}

TEST_F(SdkServer, APrintedTasksNoticesReachItsClientOnTheWorkerThreads) {
  ASSERT_NO_FATAL_FAILURE(QuickWorkerRounds());
  int one = 0;
  auto a = Connect(&one);
  ASSERT_EQ(a->Result("p 4 " + S(one) + " " + S(kPrinterA) + " 0"), 0);
  ASSERT_EQ(a->Run("p 7 " + S(one) + " " + S(kPrinterA)), "0 1");
  ASSERT_EQ(a->Run("p 13 " + S(one) + " " + S(kPrinterA) + " 1"), "0 1");
  // Comes between the two pages of task 1. The client module is later handed two products with one
  // page call each, but a single lock and unlock for the whole task.
  ASSERT_EQ(a->Result("p 15 " + S(one) + " " + S(kPrinterA) + " 1"), 0);
  ASSERT_EQ(a->Run("p 13 " + S(one) + " " + S(kPrinterA) + " 1"), "0 2");
  ASSERT_EQ(a->Result("p 8 " + S(one) + " " + S(kPrinterA) + " 1"), 0);

  // The monitor and the sender hand everything to the client module.
  ASSERT_TRUE(Eventually([] { return CountCalls("Unlock") == 1; }));
  EXPECT_EQ(CountCalls("Lock"), 1);
  EXPECT_EQ(CountCalls("SendProductData"), 2);
  EXPECT_EQ(CountCalls("PrinterRequestEx"), 1);
  const auto pages = fakecore::Calls("SendPrintData");
  ASSERT_EQ(pages.size(), 2u);
  // Printer 21, then 0 for this stage, then task 1 with page 1 or 2. After the print server's
  // notices the same pages are reported with 1 in place of the 0.
  for (const char* line : {"cb0 21 0 1 1", "cb0 21 0 1 2"}) EXPECT_TRUE(a->WaitCallback(line)) << line;

  // The print server's notices come back through the client module.
  const auto products = fakecore::Calls("SendProductData");
  for (int i = 0; i < 2; ++i) {
    SZELPrintProgressInfo start{};
    // memcpy counts bytes, hence the factor: an ID of 10 characters copies 20. The record was
    // zeroed before, so the rest of the field stays zero.
    std::memcpy(start.szProductID, products[i].product.data(), products[i].product.size() * sizeof(char16_t));
    // For each product the 5000 notice goes out before the 5001 notice of its page, and the
    // products are paired with the pages by their order of sending.
    fakecore::FireJobNotice(kPrinterA, 5000, &start, sizeof start);
    PrintedNotice(kPrinterA, pages[i], 1, 1);
  }
  for (const char* line : {"cb0 21 1 1 1", "cb0 21 1 1 2", "cb0 21 3 1 0"}) EXPECT_TRUE(a->WaitCallback(line)) << line;
  EXPECT_TRUE(Eventually([&] { return !PrinterObject(kPrinterA)->HasTasks(); })) << "the task is deleted";
}

}  // namespace

namespace {

// The workers' wait between rounds once a page is taken: each worker's own
// (requests 500 ms, notices 400, page data 300), or the settings'
// WorkerBusyWait for all three. Idle for an hour, no round comes between.
struct BusyWaitCase {
  std::uint32_t given;  // 0: no setting
  std::int32_t monitor, notifier, sender;
};

class SdkServerBusyWait : public SdkServer, public ::testing::WithParamInterface<BusyWaitCase> {};

TEST_P(SdkServerBusyWait, AnAcceptedPageSetsTheWorkersWaits) {
  const BusyWaitCase c = GetParam();
  // The settings have to be in place before Connect, because the workers read them as they start.
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, kZELCPSSettingsKey), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELCPSSettingsKey, u"WorkerIdleWait",
                             zel::RegValue::DWord(3600u * 1000u)),
            zel::RegResult::Ok);
  // A given of 0 leaves the value out altogether, so the workers fall back on their own waits;
  // writing a 0 would be a different case.
  if (c.given > 0) {
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELCPSSettingsKey, u"WorkerBusyWait",
                               zel::RegValue::DWord(c.given)),
              zel::RegResult::Ok);
  }
  int one = 0;
  auto a = Connect(&one);
  ASSERT_EQ(a->Result("p 4 " + S(one) + " " + S(kPrinterA) + " 0"), 0);
  ASSERT_EQ(a->Run("p 7 " + S(one) + " " + S(kPrinterA)), "0 1");
  const auto waits = [&] {
    return Facade([](CZELCPSFacade* f) {
      // The order is monitor, notifier, sender, the same as the fields of BusyWaitCase, and the
      // comparison below depends on it.
      return std::vector<std::int32_t>{f->Monitor()->GetWaitTime(), f->Notifier()->GetWaitTime(),
                                       f->Sender()->GetWaitTime()};
    });
  };
  EXPECT_EQ(waits(), (std::vector<std::int32_t>(3, 3600 * 1000))) << "idle before the page";
  ASSERT_EQ(a->Run("p 13 " + S(one) + " " + S(kPrinterA) + " 1"), "0 1");
  // Read right after the answer, so the accepting procedure itself must have set the waits. With
  // an hour of idle time, no worker round is due that could have done it.
  EXPECT_EQ(waits(), (std::vector<std::int32_t>{c.monitor, c.notifier, c.sender}));
}

INSTANTIATE_TEST_SUITE_P(Settings, SdkServerBusyWait,
                         ::testing::Values(BusyWaitCase{0, 500, 400, 300}, BusyWaitCase{40, 40, 40, 40}),
                         [](const auto& info) { return "Given" + std::to_string(info.param.given) + "ms"; });

}  // namespace
