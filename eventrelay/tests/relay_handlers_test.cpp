// EventRelay's handlers against a print server in the test's place: which
// procedure each request reaches with which values, what is answered
// without a call, how RPC failures come back, and the call lock that lets
// only a time change run alone.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/variant.h"
#include "eventrelay/com_notify_main.h"
#include "eventrelay/tests/fake_print_server.h"
#include "platform/rpc_server_runtime.h"
#include "platform/text.h"
#include "printhub/service/print_server_records.h"
#include "testsupport/staged_root.h"

namespace {

constexpr std::uint32_t kPeer = 0x0A000007;
constexpr std::int32_t kAnswer = -8004;

using relaytest::FakePrintServer;

class RelayHandlers : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(relay_.Start(), 0); }
  void TearDown() override { relay_.Stop(); }

  const ComServerHandlerTable& T() const { return relay_.HandlerTable(); }
  void* X() const { return T().pContext; }

  zel::test::StagedRoot root_;
  CZELComNotifyMain relay_;
  ZELComClientRecord client_{kPeer};
};

struct Forward {
  const char* what;
  std::function<int(const ComServerHandlerTable&, void*)> call;
  int result;        // without a call: the handler's own code
  std::string line;  // the call the print server receives; empty: none
};

std::vector<Forward> Forwards(const ZELComClientRecord* c) {
  const std::string r = std::to_string(kPeer);
  auto product = std::make_shared<std::vector<std::uint8_t>>(748, 0);
  zel::U16Copy(reinterpret_cast<char16_t*>(product->data() + 4), 64, u"P-0042");
  auto sorter = std::make_shared<CZELVariant>();
  const std::int32_t sorter_record[6] = {7, 0, 0, 0, 0, 0};
  sorter->Set(1, sizeof sorter_record, 1, sorter_record);
  // The operator PC's default argument: 20 bytes of 0.
  auto short_sorter = std::make_shared<CZELVariant>();
  const std::uint8_t zero[20] = {};
  short_sorter->Set(9030, sizeof zero, 1, zero);
  auto order = std::make_shared<CZELVariant>();
  const std::int32_t header[6] = {24, 0, 5, 2, 0, 0};
  order->Set(7126, sizeof header, 1, header);
  auto buffer = std::make_shared<std::vector<std::uint8_t>>(8192, 0);
  return {
      {"lock checkup", [=](auto& t, void* x) { return t.Lock(c, 2, 0, x); }, kAnswer, "1 2 " + r},
      {"lock print data", [=](auto& t, void* x) { return t.Lock(c, 2, 1, x); }, kAnswer, "5 2 " + r},
      {"lock maintenance", [=](auto& t, void* x) { return t.Lock(c, 2, 3, x); }, kAnswer, "9 2 " + r},
      {"lock type 2", [=](auto& t, void* x) { return t.Lock(c, 2, 2, x); }, -1006, ""},
      {"lock type 4", [=](auto& t, void* x) { return t.Lock(c, 2, 4, x); }, -1004, ""},
      {"unlock checkup", [=](auto& t, void* x) { return t.Unlock(c, 2, 0, x); }, kAnswer, "3 2 " + r},
      {"unlock print data", [=](auto& t, void* x) { return t.Unlock(c, 2, 1, x); }, kAnswer, "7 2 " + r},
      {"unlock maintenance", [=](auto& t, void* x) { return t.Unlock(c, 2, 3, x); }, kAnswer, "11 2 " + r},
      {"unlock type 2", [=](auto& t, void* x) { return t.Unlock(c, 2, 2, x); }, -1006, ""},
      {"unlock type -1", [=](auto& t, void* x) { return t.Unlock(c, 2, 0xFFFFFFFFu, x); }, -1004, ""},
      {"checkup", [=](auto& t, void* x) { return t.ExecuteCheckup(c, 2, 9, x); }, kAnswer, "2 2 " + r + " 9"},
      {"maintenance order", [=](auto& t, void* x) { return t.ExecuteMaintenance(c, order.get(), x); }, kAnswer,
       "10 " + r + " 36"},
      {"status", [=](auto& t, void* x) { return t.GetPrinterStatus(c, 2, buffer->data(), 1, x); }, kAnswer,
       "4 2 " + r + " 1"},
      {"product", [=](auto& t, void* x) { return t.SendProductData(c, 2, product->data(), x); }, kAnswer,
       "6 2 " + r + " P-0042"},
      {"page", [=](auto& t, void* x) { return t.SendPrintData(c, 2, u"P-0042", buffer->data(), x); }, 0, ""},
      {"cancel", [=](auto& t, void* x) { return t.CtrlPrintingStatus(c, 2, u"P-0042", 0, 1, u"why", x); }, kAnswer,
       "8 2 " + r + " 1 P-0042 why"},
      {"pause", [=](auto& t, void* x) { return t.CtrlPrintingStatus(c, 2, u"P-0042", 1, 0, u"", x); }, -1006, ""},
      {"resume", [=](auto& t, void* x) { return t.CtrlPrintingStatus(c, 2, u"P-0042", 2, 0, u"", x); }, -1006, ""},
      {"control kind 3", [=](auto& t, void* x) { return t.CtrlPrintingStatus(c, 2, u"P-0042", 3, 0, u"", x); },
       -1004, ""},
      {"set time",
       [=](auto& t, void* x) {
         std::uint64_t time = 1700000000;
         return t.CtrlPCTime(0, &time, x);
       },
       kAnswer, "12 1700000000"},
      {"get time",
       [=](auto& t, void* x) {
         std::uint64_t time = 0;
         return t.CtrlPCTime(1, &time, x);
       },
       kAnswer, "13 "},
      {"time kind 2",
       [=](auto& t, void* x) {
         std::uint64_t time = 0;
         return t.CtrlPCTime(2, &time, x);
       },
       -1004, ""},
      {"feed sorter", [=](auto& t, void* x) { return t.PrinterRequest(c, 2, 0, sorter.get(), x); }, kAnswer,
       "14 2 " + r + " 7"},
      {"feed sorter, the default argument",
       [=](auto& t, void* x) { return t.PrinterRequest(c, 2, 0, short_sorter.get(), x); }, kAnswer,
       "14 2 " + r + " 0"},
      {"feed sorter without record", [=](auto& t, void* x) { return t.PrinterRequest(c, 2, 0, nullptr, x); }, -1004,
       ""},
      {"reboot", [=](auto& t, void* x) { return t.PrinterRequest(c, 2, 1, nullptr, x); }, kAnswer, "17 2 " + r},
      {"printer request 5", [=](auto& t, void* x) { return t.PrinterRequest(c, 2, 5, nullptr, x); }, -1004, ""},
      {"reply event",
       [=](auto& t, void* x) {
         const std::int32_t reply[4] = {31, 1, 0, 0};
         return t.ReplyEvent(c, 2, reinterpret_cast<const std::uint8_t*>(reply), x);
       },
       kAnswer, "15 2 " + r + " 31"},
      {"control-PC info", [=](auto& t, void* x) { return t.GetControlPcInfo(buffer->data(), x); }, kAnswer, "16 "},
      {"magazines", [=](auto& t, void* x) { return t.GetMagazineList(c, 2, buffer->data(), x); }, kAnswer,
       "18 2 " + r},
      {"software versions", [=](auto& t, void* x) { return t.GetSoftwareVersionInfo(c, buffer->data(), x); }, 0,
       ""},
      {"print history",
       [=](auto& t, void* x) { return t.GetPrintHistory(c, reinterpret_cast<char16_t*>(buffer->data()), x); },
       -1006, ""},
      {"discovery",
       [=](auto& t, void* x) {
         const std::uint32_t sender = 0x0A000063;
         return t.DiscoveryServer(&sender, x);
       },
       kAnswer, "0 " + std::to_string(0x0A000063)},
      {"user request",
       [=](auto& t, void* x) {
         CZELVariant request, reply;
         request.Set(5, 4, 2, "abcdefgh");
         return t.UserRequest(kPeer, 0x40000, 0x10000001, &request, &reply, x);
       },
       kAnswer, "20 " + r + " 262144 268435457 20"},
      {"firmware", [=](auto& t, void* x) { return t.GetFirmwareVersionInfo(c, 2, buffer->data(), x); }, kAnswer,
       "19 2 " + r},
      {"communication error",
       [=](auto& t, void* x) {
         const std::uint32_t peer = kPeer;
         return t.CommunicationError(&peer, x);
       },
       kAnswer, "21 " + r},
      {"registration", [=](auto& t, void* x) { return t.RegistTerminal(c, x); }, 0, ""},
      {"unregistration", [=](auto& t, void* x) { return t.UnRegistTerminal(c, x); }, 0, ""},
  };
}

TEST_F(RelayHandlers, EachRequestReachesItsProcedureWithItsValues) {
  FakePrintServer server;
  ASSERT_TRUE(server.Serving());
  server.Answer(kAnswer);
  for (const Forward& f : Forwards(&client_)) {
    SCOPED_TRACE(f.what);
    server.ClearCalls();
    EXPECT_EQ(f.call(T(), X()), f.result);
    EXPECT_EQ(server.Calls(), f.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{f.line});
  }
}

TEST_F(RelayHandlers, EveryEntryAnswersMinus1004WithoutContext) {
  FakePrintServer server;
  for (const Forward& f : Forwards(&client_)) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(f.call(T(), nullptr), -1004);
  }
  EXPECT_TRUE(server.Calls().empty());
}

TEST_F(RelayHandlers, RecordsTheServerFillsComeBack) {
  FakePrintServer server;
  std::uint64_t time = 0;
  ASSERT_EQ(T().CtrlPCTime(1, &time, X()), 0);
  EXPECT_EQ(time, 1234567u);
  std::vector<std::uint8_t> buffer(8192, 0);
  ASSERT_EQ(T().GetControlPcInfo(buffer.data(), X()), 0);
  std::uint32_t word = 0;
  std::memcpy(&word, buffer.data(), 4);
  EXPECT_EQ(word, 0x0A0B0C0Du);
  ASSERT_EQ(T().GetMagazineList(&client_, 1, buffer.data(), X()), 0);
  std::memcpy(&word, buffer.data(), 4);
  EXPECT_EQ(word, 0x40000u);
  ASSERT_EQ(T().GetPrinterStatus(&client_, 1, buffer.data(), 0, X()), 0);
  std::memcpy(&word, buffer.data() + 16, 4);
  EXPECT_EQ(word, 0x10u);
}

// Without a print server every forwarded request answers -7000, which the
// operator side takes for a passing network failure.
TEST_F(RelayHandlers, PrintServerDownAnswersServerUnavailable) {
  for (const Forward& f : Forwards(&client_)) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(f.call(T(), X()), f.line.empty() ? f.result : -7000);
  }
}

TEST_F(RelayHandlers, RpcFailuresMapToTheRelaysNetworkCodes) {
  // A server that knows only the first four procedures refuses the others.
  FakePrintServer server(4);
  ASSERT_TRUE(server.Serving());
  EXPECT_EQ(T().Lock(&client_, 1, 0, X()), 0);
  EXPECT_EQ(T().Lock(&client_, 1, 1, X()), -7004);
  EXPECT_EQ(CCallServerFunction::MapRpcStatus(zel::rpc::kRpcAccessDenied), -7003);
  EXPECT_EQ(CCallServerFunction::MapRpcStatus(zel::rpc::kRpcServerUnavailable), -7000);
  EXPECT_EQ(CCallServerFunction::MapRpcStatus(zel::rpc::kRpcServerTooBusy), -7001);
  EXPECT_EQ(CCallServerFunction::MapRpcStatus(zel::rpc::kRpcBadStubData), -7004);
}

TEST_F(RelayHandlers, ServerTooBusyIsMinus7001) {
  FakePrintServer server;
  const zel::rpc::ServerLimits before = zel::rpc::ServerGetLimits();
  zel::rpc::ServerLimits one = before;
  one.connections_per_peer = 1;
  zel::rpc::ServerSetLimits(one);
  server.HoldStatus(true);
  std::vector<std::uint8_t> status(2992, 0);
  std::thread held([&] { EXPECT_EQ(T().GetPrinterStatus(&client_, 1, status.data(), 0, X()), 0); });
  ASSERT_TRUE(server.WaitBegun(4, 1));
  EXPECT_EQ(T().Lock(&client_, 1, 0, X()), -7001);
  server.HoldStatus(false);
  held.join();
  zel::rpc::ServerSetLimits(before);
}

// The thread's present system call: 202 while it waits on a lock.
bool WaitsOnALock(pid_t tid) {
  for (int i = 0; i < 1500; ++i) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    if (in >> number && number == SYS_futex) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST_F(RelayHandlers, TimeChangeWaitsForRunningCallsAndHoldsBackNewOnes) {
  FakePrintServer server;
  ASSERT_TRUE(server.Serving());
  std::vector<std::uint8_t> first(2992, 0), second(2992, 0);

  // A status query runs inside the print server.
  server.HoldStatus(true);
  std::thread query([&] { EXPECT_EQ(T().GetPrinterStatus(&client_, 1, first.data(), 0, X()), 0); });
  ASSERT_TRUE(server.WaitBegun(4, 1));

  // The time change waits for it: it does not reach the server.
  std::atomic<pid_t> time_tid{0};
  std::thread change([&] {
    time_tid = static_cast<pid_t>(::syscall(SYS_gettid));
    std::uint64_t time = 1700000000;
    EXPECT_EQ(T().CtrlPCTime(0, &time, X()), 0);
  });
  while (time_tid == 0) std::this_thread::yield();
  ASSERT_TRUE(WaitsOnALock(time_tid));
  EXPECT_EQ(server.Running(12), 0);

  // Once the query has returned, the time change runs; a query arriving
  // meanwhile waits for it.
  server.HoldSetTime(true);
  server.HoldStatus(false);
  query.join();
  ASSERT_TRUE(server.WaitBegun(12, 1));
  server.HoldStatus(true);
  std::atomic<pid_t> query_tid{0};
  std::thread later([&] {
    query_tid = static_cast<pid_t>(::syscall(SYS_gettid));
    EXPECT_EQ(T().GetPrinterStatus(&client_, 1, second.data(), 0, X()), 0);
  });
  while (query_tid == 0) std::this_thread::yield();
  ASSERT_TRUE(WaitsOnALock(query_tid));
  EXPECT_EQ(server.Running(4), 0);
  server.HoldSetTime(false);
  change.join();
  ASSERT_TRUE(server.WaitBegun(4, 2));
  server.HoldStatus(false);
  later.join();
  const std::vector<std::string> calls = server.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].substr(0, 2), "4 ");
  EXPECT_EQ(calls[1], "12 1700000000");
  EXPECT_EQ(calls[2].substr(0, 2), "4 ");
}

TEST_F(RelayHandlers, StatusQueriesRunSideBySide) {
  FakePrintServer server;
  server.HoldStatus(true);
  std::vector<std::thread> queries;
  std::vector<std::vector<std::uint8_t>> buffers(3, std::vector<std::uint8_t>(2992, 0));
  for (auto& b : buffers)
    queries.emplace_back([&] { EXPECT_EQ(T().GetPrinterStatus(&client_, 1, b.data(), 0, X()), 0); });
  EXPECT_TRUE(server.WaitBegun(4, 3));
  EXPECT_EQ(server.Running(4), 3);
  server.HoldStatus(false);
  for (auto& q : queries) q.join();
}

TEST_F(RelayHandlers, AfterStopRequestsFindNoBindingAndStopRepeats) {
  FakePrintServer server;
  EXPECT_EQ(relay_.Stop(), 0);
  EXPECT_EQ(relay_.Stop(), 0);
  EXPECT_EQ(T().Lock(&client_, 1, 0, X()), -7000);
  EXPECT_TRUE(server.Calls().empty());
}

}  // namespace
