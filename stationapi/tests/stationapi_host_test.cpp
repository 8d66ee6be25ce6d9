// StationApi64 against StationCore hosted in this test's process: clients
// in processes of their own load the library by its module ID and drive it
// line by line. The host side looks at what StationCore's RPC server keeps
// and sends notifications through the module's selector.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/variant.h"
#include "platform/module_loader.h"
#include "platform/root.h"
#include "platform/rpc_binding.h"
#include "station/client_core_facade.h"
#include "station/client_notify_selector.h"
#include "station/client_rpc_interface.h"
#include "station/client_ordinals.h"
#include "station/client_rpc_server.h"
#include "station/station_core.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/traced_root_test.h"
#include "stationapi/tests/api_client.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zel::test::BinDir;
using zel::test::Child;
using apitest::ApiClient;
using apitest::WaitFor;

namespace {

// Collects pipe names from the folder listing, so it sees the callback pipes of whichever process
// made them under this root. The error code overload turns an unreadable or absent folder into an
// empty set instead of an exception, so an empty result alone does not show that the folder
// exists.
std::set<std::string> CallbackPipes() {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(zel::PipeFolder(), ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("QM8200_CLIENT_RPC_CLIENT_", 0) == 0) out.insert(name);
  }
  return out;
}

// Tests that dereference the result directly must do so between ZEL_ClientInit and
// ZEL_ClientRelease; only IndicesOf checks for a null pointer.
std::shared_ptr<CZELClientRpcServer> Server() { return CZELClientCoreFacade::GetInstance().GetRpcServer(); }

// The two numbers play different parts: the callback index names a client's pipe and endpoint,
// while the client index goes along with locks, orders and observers to say whose they are.
struct Indices {
  std::vector<std::int32_t> callbacks, clients;
};
// Looks the numbers up by process ID. With no RPC server both lists stay empty, so a caller's size
// assertion fails before it indexes into them.
Indices IndicesOf(pid_t pid) {
  Indices out;
  if (auto s = Server()) s->IndicesOf(pid, &out.callbacks, &out.clients);
  return out;
}

// Sends a notification of the type through the module's selector.
int Notify(std::int32_t type, std::uint32_t printer) {
  // The result is -1005 when the module has no selector. A 0 does not prove delivery: the tests
  // get 0 with no observer registered and also after an observer's process was killed. Delivery
  // has to be checked with WaitNotice, and a failed one in the trace log.
  auto selector = CZELClientCoreFacade::GetInstance().GetSelector();
  if (!selector) return -1005;
  CZELVariant v;
  if (type == 0) {
    // Type 0 is the one kind that arrives converted: this 56-byte notice under tag 4000 reaches
    // the client as a 48-byte record under tag 1006, with byte 48 passed on as the separate on
    // flag.
    std::uint8_t notice[56] = {};
    notice[0] = 0x21;
    notice[48] = 1;  // on
    v.Set(4000, 56, 1, notice);
  } else {
    // The other types arrive with the same tag, size and count, which the client prints as "4003 4
    // 1". The value itself is not part of that line.
    const std::uint32_t value = 0xABCD;
    v.Set(4003, 4, 1, &value);
  }
  return selector->Notify(type, printer, &v);
}

class StationApiHost : public zel::test::TracedRootTest {
 protected:
  // Runs after a failed assertion too, so StationCore does not stay hosted into the next test.
  // Some tests have released the host themselves by then, so this may be one release more than
  // there were initialisations. It comes before the base class takes down its own set-up.
  void TearDown() override {
    ZEL_ClientRelease();
    TracedRootTest::TearDown();
  }
};

// A raw client of StationCore's interface in this process.
class RawClient {
 public:
  // Both calls' results are ignored; if either fails, binding_ keeps its null value and the
  // failure shows up in the first Call. As the calls come from the test's own process, the indices
  // it obtains belong to that process and not to an ApiClient.
  RawClient() {
    std::u16string text;
    zel::rpc::ComposeStringBinding(nullptr, clientrpc::kProtocolSequence, u"", clientrpc::kEndpoint, nullptr, &text);
    zel::rpc::BindingFromStringBinding(text.c_str(), &binding_);
  }
  ~RawClient() { zel::rpc::BindingFree(&binding_); }
  template <class P, class... A>
  int Call(A... args) {
    // Two results are folded into one number: the interface's answer if the call went through,
    // otherwise the RPC status moved below -100000. A status of 5 becomes -100005, so a transport
    // failure cannot pass for an answer such as -1004.
    std::int32_t result = 0;
    const auto st = P::Call(binding_, clientrpc::kClientInterface, &result, args...);
    return st == zel::rpc::kRpcOk ? result : -100000 - static_cast<int>(st);
  }

 private:
  zel::rpc::RpcBinding binding_ = nullptr;
};

// Checks that nothing is shared between two client processes, then that the release of one removes
// its registrations and leaves the other's working.
TEST_F(StationApiHost, TwoProcessesGetTheirOwnCallbackNumbersClientIndicesAndPipes) {
  ASSERT_EQ(ZEL_ClientInit(1), 0);
  ApiClient a, b;
  ASSERT_TRUE(a.Ready() && b.Ready());
  ASSERT_EQ(a.AskCode("init 1"), 0);
  ASSERT_EQ(b.AskCode("init 1"), 0);

  const Indices ia = IndicesOf(a.Pid()), ib = IndicesOf(b.Pid());
  ASSERT_EQ(ia.callbacks.size(), 1u);
  ASSERT_EQ(ib.callbacks.size(), 1u);
  ASSERT_EQ(ia.clients.size(), 1u);
  ASSERT_EQ(ib.clients.size(), 1u);
  EXPECT_NE(ia.callbacks[0], ib.callbacks[0]);
  EXPECT_NE(ia.clients[0], ib.clients[0]);
  // The host's own initialisation adds no callback; only the two clients count. The comparison of
  // the whole pipe set below relies on the same.
  EXPECT_EQ(Server()->CallbackCount(), 2u);
  const std::set<std::string> expected{"QM8200_CLIENT_RPC_CLIENT_" + std::to_string(ia.callbacks[0]),
                                       "QM8200_CLIENT_RPC_CLIENT_" + std::to_string(ib.callbacks[0])};
  EXPECT_EQ(CallbackPipes(), expected);

  // Releasing down to 0 withdraws the endpoint and the observers.
  ASSERT_EQ(a.AskCode("observe 2"), 0);
  // The observer is deliberately not removed first: the release has to do it. Had it survived, the
  // next Notify would try the withdrawn endpoint and leave the "Notify() error" that the end of
  // the test looks for.
  ASSERT_EQ(a.AskCode("release"), 0);
  EXPECT_EQ(Server()->CallbackCount(), 1u);
  EXPECT_TRUE(WaitFor([&] { return CallbackPipes().size() == 1; }));
  EXPECT_EQ(Notify(2, 7), 0);
  ASSERT_EQ(b.AskCode("observe 2"), 0);
  EXPECT_EQ(Notify(2, 7), 0);
  ASSERT_TRUE(b.WaitNotice("event 2 7 "));
  // Everything traced before the probe is in the log once the probe is.
  ASSERT_TRUE(WaitFor([&] {
    // The probe is needed because the final check is for an absence, which means nothing until the
    // log has caught up. Each round of the wait starts another writer process and lets it finish
    // before reading the log.
    Child w({(BinDir() / "trace_test_writer").string(), "lines", "1", "1", "probe2"});
    w.Wait();
    return TraceLog().find("probe2") != std::string::npos;
  }));
  EXPECT_EQ(TraceLog().find("Notify() error"), std::string::npos) << TraceLog();
}

// Each expected line ends in the name of the thread that ran the observer, and its last digit is
// the notification type: ntf0.0, ntf0.1 and ntf0.2.
TEST_F(StationApiHost, NotificationsReachEachKindOnItsOwnLibraryThreadAndAKilledClientLeavesTheOthersServed) {
  ASSERT_EQ(ZEL_ClientInit(1), 0);
  ApiClient a, b;
  ASSERT_TRUE(a.Ready() && b.Ready());
  for (ApiClient* c : {&a, &b}) {
    ASSERT_EQ(c->AskCode("init 1"), 0);
    ASSERT_EQ(c->AskCode("observe 0"), 0);
    ASSERT_EQ(c->AskCode("observe 2"), 0);
    // Type 1 is received through its own registration, and the client reports it as "boost"
    // instead of "event".
    ASSERT_EQ(c->AskCode("boost 1"), 0);
  }
  EXPECT_EQ(Notify(0, 5), 0);
  EXPECT_EQ(Notify(1, 5), 0);
  EXPECT_EQ(Notify(2, 5), 0);
  for (ApiClient* c : {&a, &b}) {
    // Event: the 48-byte record under tag 1006 with the notice's on flag.
    EXPECT_EQ(c->WaitNotice("event 0 "), std::optional<std::string>("event 0 5 1 1006 48 1 ntf0.0 0"));
    EXPECT_EQ(c->WaitNotice("boost 1 "), std::optional<std::string>("boost 1 5 4003 4 1 ntf0.1"));
    EXPECT_EQ(c->WaitNotice("event 2 "), std::optional<std::string>("event 2 5 4003 4 1 ntf0.2"));
  }

  // A killed client never releases, so StationCore still holds its observer. The next Notify
  // answers 0 all the same, b gets its notice, and the dead end appears only in the trace. Printer
  // 6 keeps this notice apart from the earlier ones for printer 5.
  a.Kill();
  EXPECT_EQ(Notify(2, 6), 0);
  EXPECT_EQ(b.WaitNotice("event 2 "), std::optional<std::string>("event 2 6 4003 4 1 ntf0.2"));
  EXPECT_TRUE(WaitFor([&] { return TraceLog().find("RPC Error #") != std::string::npos; })) << TraceLog();
  EXPECT_TRUE(WaitFor([&] { return TraceLog().find("Notify() error -1010") != std::string::npos; })) << TraceLog();
}

// Two codes are told apart here: -1005 when the library is not initialised, and -1010 when it is
// initialised but StationCore cannot be reached.
TEST_F(StationApiHost, WithoutStationCoreInitFailsLeavingNothingAndBindsAnewOnceItRuns) {
  ApiClient a;
  ASSERT_TRUE(a.Ready());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(a.AskCode("init 1"), -1009);
  // Mode 1 keeps trying for about five seconds before it gives up with -1009. Mode 2 below fails
  // sooner and with another code, so the two time limits do not overlap.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 4500ms);
  // The failed initialisation must take back its callback pipe, or a later one would find two.
  EXPECT_TRUE(CallbackPipes().empty());
  const auto start2 = std::chrono::steady_clock::now();
  EXPECT_EQ(a.AskCode("init 2"), -1010);
  EXPECT_LT(std::chrono::steady_clock::now() - start2, 3000ms);
  EXPECT_EQ(a.AskCode("state 1"), 8);
  EXPECT_EQ(a.AskCode("lock 1 1"), -1005);

  ASSERT_EQ(ZEL_ClientInit(1), 0);
  ASSERT_EQ(a.AskCode("init 1"), 0);
  EXPECT_EQ(CallbackPipes().size(), 1u);
  ZEL_ClientRelease();
  // StationCore gone while the library is initialised.
  EXPECT_EQ(a.AskCode("state 1"), 8);
  // The same call answered -1005 before the initialisation; now it gets as far as the channel.
  EXPECT_EQ(a.AskCode("lock 1 1"), -1010);
  EXPECT_EQ(a.AskCode("connected 1"), 0);
  // A release has to succeed without StationCore, as the client could not otherwise return to 0
  // and bind again below.
  EXPECT_EQ(a.AskCode("release"), 0);

  ASSERT_EQ(ZEL_ClientInit(1), 0);
  ASSERT_EQ(a.AskCode("init 1"), 0);
  // The newly started host has a new list, so the number from the first binding is no longer
  // counted.
  EXPECT_EQ(IndicesOf(a.Pid()).callbacks.size(), 1u);
  EXPECT_EQ(a.AskCode("observe 2"), 0);
  EXPECT_EQ(Notify(2, 3), 0);
  EXPECT_TRUE(a.WaitNotice("event 2 3 "));
}

TEST_F(StationApiHost, CountAndModeRules) {
  ASSERT_EQ(ZEL_ClientInit(1), 0);
  ApiClient a;
  ASSERT_TRUE(a.Ready());

  // Mode 2: calls only.
  ASSERT_EQ(a.AskCode("init 2"), 0);
  EXPECT_TRUE(CallbackPipes().empty());
  EXPECT_EQ(a.AskCode("observe 2"), 0);
  // 268435476 is 0x10000014, and the last 1 asks for a completion. Without a callback server there
  // is nowhere to deliver one, so the order is refused, although registering an observer in the
  // same mode answers 0.
  EXPECT_EQ(a.AskCode("universal 1 268435476 1"), -1005);
  EXPECT_EQ(a.AskCode("state 1"), 8);
  // Then mode 1 initialises again, with a callback server.
  ASSERT_EQ(a.AskCode("init 1"), 0);
  EXPECT_EQ(CallbackPipes().size(), 1u);
  EXPECT_EQ(Server()->CallbackCount(), 1u);
  EXPECT_EQ(a.AskCode("release"), 0);
  EXPECT_EQ(CallbackPipes().size(), 1u);
  EXPECT_EQ(a.AskCode("release"), 0);
  EXPECT_TRUE(CallbackPipes().empty());
  EXPECT_EQ(Server()->CallbackCount(), 0u);

  // Nested initialisations count.
  ASSERT_EQ(a.AskCode("init 1"), 0);
  ASSERT_EQ(a.AskCode("init 1"), 0);
  const auto first = IndicesOf(a.Pid()).callbacks;
  EXPECT_EQ(a.AskCode("release"), 0);
  EXPECT_EQ(Server()->CallbackCount(), 1u);
  EXPECT_EQ(a.AskCode("release"), 0);
  EXPECT_EQ(Server()->CallbackCount(), 0u);

  // An extra release does not count below 0: the next init builds, the one
  // after only counts.
  EXPECT_EQ(a.AskCode("release"), 0);
  ASSERT_EQ(a.AskCode("init 1"), 0);
  ASSERT_EQ(a.AskCode("observe 2"), 0);
  const auto built = IndicesOf(a.Pid()).callbacks;
  ASSERT_EQ(a.AskCode("init 1"), 0);
  EXPECT_EQ(IndicesOf(a.Pid()).callbacks, built);
  EXPECT_EQ(Notify(2, 4), 0);
  EXPECT_TRUE(a.WaitNotice("event 2 4 "));
  EXPECT_EQ(a.AskCode("release"), 0);
  EXPECT_EQ(Server()->CallbackCount(), 1u);
  EXPECT_EQ(a.AskCode("release"), 0);
  EXPECT_EQ(Server()->CallbackCount(), 0u);
  // The list for a process keeps the numbers of callbacks already withdrawn, so it grows with a
  // new build even though CallbackCount went back to 0 in between.
  EXPECT_GT(built.size(), first.size());
}

// Argument checks of the library: with StationCore gone, any call that
// reached the channel would answer -1010.
TEST_F(StationApiHost, ArgumentChecksAnswerWithoutACall) {
  ASSERT_EQ(ZEL_ClientInit(1), 0);
  ApiClient a;
  ASSERT_TRUE(a.Ready());
  ASSERT_EQ(a.AskCode("init 1"), 0);
  // The order matters: the client must be initialised while StationCore runs, so that the checks
  // are not cut short by the not-initialised answer, and StationCore must be gone before the first
  // case.
  ZEL_ClientRelease();
  struct Case {
    const char* name;
    int expected;
  };
  const std::vector<Case> cases{
      {"status-null", -1004},     {"status-directly-null", -1004}, {"printers-null", -1004},
      {"registered-null", -1004}, {"saved-null", -1004},           {"search-new-null", -1004},
      {"reply-null", -1004},      {"reply-tag-8000", -1004},       {"reply-no-data", -1004},
      {"time-null", -1004},       {"wake-null", -1004},            {"product-null", -1004},
      {"page-null", -1004},       {"print-data-null", -1004},      {"search-id-null", -1004},
      {"local-ip-null", -1004},   {"observe-type-3", -1004},       {"observe-type-5", -1004},
      {"observe-type-6", -10000}, {"observe-null", -1004},
      // A 16-bit enumeration out of range fails in the run time.
      {"lock-type-40000", -1010}, {"lock-type-negative", -1010},
  };
  for (const auto& c : cases) {
    // The answer repeats the case name, so a reply belonging to another case fails the comparison
    // as well.
    const std::string answer = a.Ask(std::string("check ") + c.name);
    EXPECT_EQ(answer, std::string(c.name) + " " + std::to_string(c.expected));
  }
  EXPECT_EQ(a.AskCode("release"), 0);
}

// StationCore's checks of what another process sends.
TEST_F(StationApiHost, IndicesBelongToTheirProcessAndArraysMustMatchTheirSizes) {
  ASSERT_EQ(ZEL_ClientInit(1), 0);
  ApiClient a;
  ASSERT_TRUE(a.Ready());
  ASSERT_EQ(a.AskCode("init 1"), 0);
  ASSERT_EQ(a.AskCode("observe 2"), 0);
  const Indices theirs = IndicesOf(a.Pid());
  ASSERT_EQ(theirs.callbacks.size(), 1u);
  ASSERT_EQ(theirs.clients.size(), 1u);
  const std::int32_t their_cb = theirs.callbacks[0];
  const std::int32_t their_client = theirs.clients[0];

  RawClient raw;
  std::int32_t own_cb = 0, own_client = 0;
  // Fetching an index only reserves the number for this process; nothing is registered under it.
  // That is why unregistering own_cb in the last case answers -1000, as for a number never given,
  // and not the -1004 for someone else's.
  ASSERT_EQ(raw.Call<clientrpc::GetCallbackIndex>(&own_cb), 0);
  ASSERT_EQ(raw.Call<clientrpc::GetClientIndex>(&own_client), 0);
  const std::u16string their_ep = clientrpc::CallbackEndpoint(their_cb);
  const std::u16string own_ep = clientrpc::CallbackEndpoint(own_cb);
  const std::uint8_t bytes[16] = {};
  const char16_t product[64] = u"P";
  using zel::rpc::ByteBlock;
  using namespace clientrpc;
  struct Case {
    const char* name;
    std::function<int()> call;
    int expected;
  };
  // The size cases are chosen so that careless arithmetic would accept them. 0x10000 x 0x10000 is
  // 2^32, which wraps to 0 in 32 bits and would match the empty block; -8 x -2 is 16 and would
  // match the 16 bytes. The plain mismatches are 8 x 2 against 15 bytes and 4 x 3 against 16.
  const std::vector<Case> cases{
      {"lock with their index", [&] { return raw.Call<Lock>(1, 1, their_client); }, -1004},
      {"unlock with their index", [&] { return raw.Call<Unlock>(1, 1, their_client); }, -1004},
      {"checkup with their index", [&] { return raw.Call<Checkup>(1, 0, their_client); }, -1004},
      {"remove all of theirs", [&] { return raw.Call<RemoveAllObservers>(their_client, 1); }, -1004},
      {"remove one of theirs", [&] { return raw.Call<RemoveObserver>(2, their_client, 1); }, -1004},
      {"remove the host's", [&] { return raw.Call<RemoveAllObservers>(-1, 1); }, -1004},
      {"observe for them", [&] { return raw.Call<AddObserver>(2, their_client, 1, own_cb); }, -1004},
      {"observe through their pipe", [&] { return raw.Call<AddObserver>(2, own_client, 1, their_cb); }, -1004},
      {"observe as the host", [&] { return raw.Call<AddObserver>(2, -1, 1, own_cb); }, -1006},
      {"register their pipe",
       [&] { return raw.Call<RegisterCallback>(u"ncacn_np", u"", their_ep.c_str(), their_cb, std::uint64_t{0}); },
       -1004},
      {"register another endpoint",
       [&] { return raw.Call<RegisterCallback>(u"ncacn_np", u"", u"\\Pipe\\Elsewhere", own_cb, std::uint64_t{0}); },
       -1004},
      {"register their pipe under our number",
       [&] { return raw.Call<RegisterCallback>(u"ncacn_np", u"", their_ep.c_str(), own_cb, std::uint64_t{0}); },
       -1004},
      {"register a network address",
       [&] { return raw.Call<RegisterCallback>(u"ncacn_np", u"far", own_ep.c_str(), own_cb, std::uint64_t{0}); },
       -1004},
      {"register another protocol",
       [&] { return raw.Call<RegisterCallback>(u"ncalrpc", u"", own_ep.c_str(), own_cb, std::uint64_t{0}); }, -1004},
      {"unregister theirs", [&] { return raw.Call<UnregisterCallback>(their_cb); }, -1004},
      {"unregister one never given", [&] { return raw.Call<UnregisterCallback>(999999); }, -1000},
      {"reply shorter than size x count",
       [&] { return raw.Call<ReplyEvent>(1, 8, 2, ByteBlock{bytes, 15}); }, -1004},
      {"reply with a product beyond 32 bits",
       [&] { return raw.Call<ReplyEvent>(1, 0x10000, 0x10000, ByteBlock{bytes, 0}); }, -1004},
      {"reply with a negative size", [&] { return raw.Call<ReplyEvent>(1, -8, -2, ByteBlock{bytes, 16}); }, -1004},
      {"request longer than size x count",
       [&] { return raw.Call<PrinterRequest>(1, 0, 9, 4, 3, ByteBlock{bytes, 16}, own_client); }, -1004},
      {"product data of another size",
       [&] { return raw.Call<SendProductData>(1, 0, 10, ByteBlock{bytes, 3}, own_client); }, -1004},
      {"print data of another size",
       [&] {
         // The first block agrees with its size of 4, so only the second, 6 against 8 bytes, can
         // cause the refusal.
         return raw.Call<SendPrintData>(1, product, 0, 4, ByteBlock{bytes, 4}, 0, 6, ByteBlock{bytes, 8}, 0, own_client);
       },
       -1004},
      {"universal order of another size",
       [&] {
         std::int32_t tag = 9;
         zel::rpc::OutArray out;
         return raw.Call<OrderUniversal>(1, 0x10000014, &tag, 1, 2, ByteBlock{bytes, 1}, &out, own_client);
       },
       -1004},
      {"universal order through their pipe",
       [&] { return raw.Call<OrderUniversalAsync>(1, 0x10000014, 0, 0, 0, ByteBlock{bytes, 0}, own_client, their_cb); },
       -1004},
      {"maintenance order through their pipe",
       [&] { return raw.Call<OrderMaintenanceAsync>(1, 1, 0, 0, 0, ByteBlock{bytes, 0}, own_client, their_cb); },
       -1004},
      {"unregister our own, never registered", [&] { return raw.Call<UnregisterCallback>(own_cb); }, -1000},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;

  // Their observer is still theirs.
  EXPECT_EQ(Notify(2, 9), 0);
  // A refused removal must also have had no effect: the notice still arrives after every case has
  // run.
  EXPECT_TRUE(a.WaitNotice("event 2 9 "));
}

// The library's callback server takes calls only from the StationCore end
// it bound to.
TEST_F(StationApiHost, CallbackServerRefusesOtherProcesses) {
  ASSERT_EQ(ZEL_ClientInit(1), 0);
  ApiClient a, stranger;
  ASSERT_TRUE(a.Ready() && stranger.Ready());
  ASSERT_EQ(a.AskCode("init 1"), 0);
  ASSERT_EQ(a.AskCode("observe 2"), 0);
  const auto cb = IndicesOf(a.Pid()).callbacks;
  ASSERT_EQ(cb.size(), 1u);
  // The refusal comes back as the RPC status itself, not as a result of the callback, so the call
  // never got as far as the library's observer handling.
  EXPECT_EQ(stranger.AskCode("notify " + std::to_string(cb[0])), zel::rpc::kRpcAccessDenied);

  // This process is the StationCore end: its call is taken.
  std::u16string text;
  zel::rpc::ComposeStringBinding(nullptr, u"ncacn_np", u"", clientrpc::CallbackEndpoint(cb[0]).c_str(), nullptr,
                                 &text);
  zel::rpc::RpcBinding b = nullptr;
  ASSERT_EQ(zel::rpc::BindingFromStringBinding(text.c_str(), &b), 0);
  // Starting from -1 makes the later 0 proof that the callback filled it in. Call returns the
  // transport status, which is 0 even for the refused payload below; the library's verdict is in
  // result.
  std::int32_t result = -1;
  const std::uint32_t value = 5;
  EXPECT_EQ(clientrpc::ClientCallback::Call(b, clientrpc::kCallbackClientInterface, &result, 11, 2, 4003, 4, 1,
                                            zel::rpc::ByteBlock{&value, 4}),
            0);
  EXPECT_EQ(result, 0);
  // A payload that is not size x count bytes is refused.
  EXPECT_EQ(clientrpc::ClientCallback::Call(b, clientrpc::kCallbackClientInterface, &result, 12, 2, 4003, 4, 2,
                                            zel::rpc::ByteBlock{&value, 4}),
            0);
  EXPECT_EQ(result, -1004);
  zel::rpc::BindingFree(&b);
  EXPECT_EQ(a.WaitNotice("event 2 11 "), std::optional<std::string>("event 2 11 4003 4 1 ntf0.2"));
  // Printer 12 marks the refused call (4 x 2 is 8, but 4 bytes were sent). The notice for printer
  // 11 has already come through, so silence here is not just a dead pipe.
  EXPECT_FALSE(a.WaitNotice("event 2 12 ", 1s));
}

}  // namespace

namespace {

// Every client and variant function by ordinal is the one of its name;
// ordinal 44 is not assigned.
TEST(StationApiExports, OrdinalsNameTheFunctionsOfTheirNames) {
  zel::LoadedModule lib(zel::test::LibDir() / "libStationApi64.so");
  ASSERT_TRUE(lib.Loaded()) << zel::LastModuleError();
  struct Row {
    unsigned ordinal;
    const char* name;
  };
// Number and name come from the same list entry, so the test compares the built library with that
// list and needs no second table.
#define ZEL_ROW(n, f) Row{n, #f},
  const std::vector<Row> rows{ZEL_CLIENT_ORDINALS(ZEL_ROW)};
#undef ZEL_ROW
  EXPECT_EQ(rows.size(), 59u);
  for (const Row& r : rows) {
    void* by_name = zel::GetModuleSymbol(lib.Handle(), r.name);
    // Checked apart from the comparison, since two failed lookups would both be null and count as
    // equal.
    EXPECT_NE(by_name, nullptr) << r.name;
    EXPECT_EQ(zel::GetModuleSymbolByOrdinal(lib.Handle(), r.ordinal), by_name) << r.name;
  }
  EXPECT_EQ(zel::GetModuleSymbolByOrdinal(lib.Handle(), 44), nullptr);
  EXPECT_EQ(zel::GetModuleSymbol(lib.Handle(), "InitProduct"), nullptr) << "no product functions";
}

}  // namespace
