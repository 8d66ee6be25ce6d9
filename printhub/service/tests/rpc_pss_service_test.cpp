// The RPC service object behind a real endpoint: core start, dispatch of all
// 22 procedures to their facades, product-ID checks, and the bytes on the
// socket.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "printhub/service/pss_registration.h"

#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "platform/root.h"
#include "platform/rpc_server_runtime.h"
#include "platform/rpc_wire.h"
#include "platform/service_host.h"
#include "platform/text.h"
#include "printhub/maintenance/maintenance_facade.h"
#include "printhub/service/print_server_interface.h"
#include "printhub/service/print_server_stubs.h"
#include "printhub/products/product_print_facade.h"
#include "printhub/service/pss_facade_factory.h"
#include "printhub/service/pss_service_module.h"
#include "printhub/service/rpc_pss_service.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace {

// What the facades saw.
struct Log {
  // Calls can run on several threads at once, so Op changes ops and args under this lock. The
  // tests read and clear them without it, which is correct only after their calls have returned.
  std::mutex mu;
  // Keeps the order of arrival, which one test compares as a whole.
  std::vector<std::string> ops;
  // Holds the bytes of the latest call under each name; a later call with data replaces them.
  std::map<std::string, std::vector<std::uint8_t>> args;
  // The init counters count starts and the made counters count objects, so a repeated start of a
  // kept facade can be told from a new facade.
  std::atomic<int> init_product{0}, init_maintenance{0}, made_product{0}, made_maintenance{0};
  std::atomic<int> fail_maintenance_init{0};  // answers of the next maintenance starts
  // Stretches the start of each facade so that other first calls arrive while it is still running.
  std::atomic<int> init_delay_ms{0};
  // Keeps a GetTime call in progress long enough for the stop signal to arrive in the middle of
  // it.
  std::atomic<int> gettime_delay_ms{0};
  // With a null pointer only the name is recorded, and bytes stored earlier under that name stay.
  void Op(const std::string& name, const void* p = nullptr, std::size_t n = 0) {
    std::lock_guard lk(mu);
    ops.push_back(name);
    const auto* b = static_cast<const std::uint8_t*>(p);
    if (p) args[name].assign(b, b + n);
  }
};
// SetUp does not reset this, so the tests that compare absolute counts, such as made_product being
// 1, need a process in which no earlier test has used the facades.
Log g_log;

// Copies the object as it lies in memory, so on a little-endian machine the number 3 becomes 3, 0,
// 0, 0. Use it only for trivially copyable types without padding, whose bytes would be
// unspecified.
template <class T>
void Append(std::vector<std::uint8_t>& v, const T& x) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(&x);
  v.insert(v.end(), b, b + sizeof x);
}

// Each operation answers with a code of its own, so a procedure wired to the wrong operation shows
// up in the result alone.
class RecordingProductPrint : public CProductPrintFacade {
 public:
  std::int32_t PSC_Initialize() override {
    // Counted before the delay, so a second start that overlaps the first is seen as well.
    ++g_log.init_product;
    std::this_thread::sleep_for(std::chrono::milliseconds(g_log.init_delay_ms));
    return 0;
  }
  std::int32_t PSC_ReserveSendPrintData(std::int32_t p, const PSRequester* r) override {
    std::vector<std::uint8_t> a;
    Append(a, p);
    Append(a, *r);
    g_log.Op("Reserve", a.data(), a.size());
    return -105;
  }
  std::int32_t PSC_RequestProductPrint(std::int32_t p, const PSRequester* r, const char16_t* id) override {
    std::vector<std::uint8_t> a;
    Append(a, p);
    Append(a, *r);
    // The ID is taken up to its terminator, two bytes for each unit; what follows in the 64-unit
    // array is not recorded.
    a.insert(a.end(), reinterpret_cast<const std::uint8_t*>(id),
             reinterpret_cast<const std::uint8_t*>(id) + std::char_traits<char16_t>::length(id) * 2);
    g_log.Op("Request", a.data(), a.size());
    return -106;
  }
  std::int32_t PSC_CompleteSendPrintData(std::int32_t, const PSRequester*) override {
    g_log.Op("Complete");
    return -107;
  }
  std::int32_t PSC_CancelProductPrint(std::int32_t, const PSRequester*, PSCancelKind kind, const char16_t* id,
                                      const char16_t* text) override {
    // Joins the arguments into one comparable string. The kind becomes a digit, so 2 ends up as
    // the character '2'; this works for kinds 0 to 9.
    std::u16string s = std::u16string(id) + u"|" + text + u"|" + static_cast<char16_t>(u'0' + kind);
    g_log.Op("Cancel", s.data(), s.size() * 2);
    return -108;
  }
  std::int32_t PSC_FeedSorter(std::int32_t, const PSRequester*, const PSSorterRecord* s) override {
    g_log.Op("Sorter", s, sizeof *s);
    return -114;
  }
  std::int32_t PSC_ReceiveReply(std::int32_t, const PSRequester*, const PSReplyRecord* r) override {
    g_log.Op("Reply", r, sizeof *r);
    return -115;
  }
};

// Besides recording, this facade fills output records, so that the way back to the client is
// tested too. Operations without an entry in the log are checked by their result only.
class RecordingMaintenance : public CMaintenanceFacade {
 public:
  std::int32_t PSC_Initialize() override {
    ++g_log.init_maintenance;
    std::this_thread::sleep_for(std::chrono::milliseconds(g_log.init_delay_ms));
    // The exchange hands out the planned failure once and clears it, so the next start succeeds
    // without help from the test.
    int fail = g_log.fail_maintenance_init.exchange(0);
    return fail;
  }
  std::int32_t PSC_DiscoveryServer(const PSRequester* r) override {
    g_log.Op("Discovery", r, sizeof *r);
    return -100;
  }
  std::int32_t PSC_StartCheckup(std::int32_t, const PSRequester*) override { return -101; }
  std::int32_t PSC_ExecuteCheckup(std::int32_t p, const PSRequester*, std::int32_t item) override {
    // The answer is built from both arguments, so swapped ones would show: printer 2 and item 3
    // give -1020 - 20 - 3 = -1043.
    return -1020 - p * 10 - item;
  }
  std::int32_t PSC_TerminateCheckup(std::int32_t, const PSRequester*) override { return -103; }
  std::int32_t PSC_GetPrinterStatus(std::int32_t, const PSRequester*, PSPrinterStatus* s,
                                    PSStatusKind kind) override {
    if (kind == PS_STATUS_EVENTS) {
      // Writes the count and two fields of the first event and leaves the rest alone. The
      // byte-exact test relies on this, as it expects the other bytes to come back as they were
      // sent.
      s->nEventCount = 1;
      s->events[0].nEventID = 2106;
      s->events[0].llTime = 0x0102030405060708LL;
      return 0;
    }
    if (kind == PS_STATUS_STATE) {
      s->nServerState = 0x40;
      return 0;
    }
    // An unknown kind gets this far and is refused here, so the refusal also shows that the value
    // crossed the wire.
    if (kind != PS_STATUS_ALL) return -1004;
    s->nInnerState = 9;
    s->printer.nPrinterID = 7;
    // The result is negative although the record is filled, to show that the record travels back
    // with an error too.
    return -104;
  }
  std::int32_t PSC_StartMaintenance(std::int32_t, const PSRequester*) override { return -109; }
  std::int32_t PSC_ExecuteMaintenance(const PSRequester*, const std::uint8_t* d, std::uint32_t n) override {
    g_log.Op("ExecuteMaintenance", d, n);
    return -110;
  }
  std::int32_t PSC_TerminateMaintenance(std::int32_t, const PSRequester*) override { return -111; }
  std::int32_t PSC_SetTime(const std::int64_t* t) override {
    g_log.Op("SetTime", t, sizeof *t);
    return -112;
  }
  std::int32_t PSC_GetTime(std::int64_t* t) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(g_log.gettime_delay_ms));
    *t = 1234567890123LL;
    // The time is set first and the result is left to the base class, which answers -1006 and does
    // not overwrite the value.
    return CMaintenanceFacade::PSC_GetTime(t);
  }
  std::int32_t PSC_GetControlPcInfo(PSControlPcRecord* c) override {
    c->nIP = 0x0A000001;
    c->szName[0] = u'X';
    return 0;
  }
  std::int32_t PSC_GetMagazineList(std::int32_t, const PSRequester*, PSMagazineList* l) override {
    // An entry far into the array, so a reply carrying just the beginning of the list would fail
    // the test.
    l->entries[127].nPaperWidth = 152;
    return 0;
  }
  std::int32_t PSC_GetFirmwareVersionInfo(std::int32_t, const PSRequester*, PSFirmwareVersion* v) override {
    // Six bytes are the five characters and the terminator.
    std::memcpy(v->szVersion, "V1.02", 6);
    return 0;
  }
  std::int32_t PSC_ExecuteUniversalOrder(std::uint32_t ip, std::int32_t version, std::int32_t order,
                                         const std::uint8_t* d, std::uint32_t n) override {
    // The three numbers and the block are laid end to end, so one comparison covers both their
    // values and their order.
    std::vector<std::uint8_t> a;
    Append(a, ip);
    Append(a, version);
    Append(a, order);
    a.insert(a.end(), d, d + n);
    g_log.Op("Universal", a.data(), a.size());
    return -120;
  }
  std::int32_t PSC_CommunicationErrorOccurred(const PSRequester* r) override {
    // A null requester gets a name of its own, which shows that null arrives as null and not as an
    // empty record.
    g_log.Op(r ? "CommError" : "CommError(null)");
    return -121;
  }
};

// Makes the next attempt to create the maintenance facade fail; it clears itself when used.
std::atomic<int> g_fail_make_maintenance{0};

// Runs server and client in one process, but the calls still pass through the real endpoint.
class PssService : public ::testing::Test {
 protected:
  void SetUp() override {
    // The maker has to be set before the first call, because that call is what creates the
    // facades.
    CPssFacadeFactory::get().SetMaker([](int kind) -> std::shared_ptr<IPrintServerFacade> {
      if (kind == CPssFacadeFactory::kProductPrint) {
        ++g_log.made_product;
        return std::make_shared<RecordingProductPrint>();
      }
      // A null pointer tells the factory's caller that no facade could be made. The made counter
      // is left alone in that case.
      if (g_fail_make_maintenance.exchange(0)) return nullptr;
      ++g_log.made_maintenance;
      return std::make_shared<RecordingMaintenance>();
    });
    CPssServiceModule module;
    ASSERT_EQ(module.PreMessageLoop(0), kPssOk);
    ASSERT_EQ(CRpcPssService::GetInstance()->Listen(1, 1234, true), 1);
    info_.Set(u"ncacn_np", u"", printserver::kEndpoint);
    // Fills the global handle by which the ZEL_PS_ stubs find the server; they take no handle
    // themselves.
    ASSERT_EQ(client_.Binding(info_, &g_hPrintServerBinding), 1);
  }
  void TearDown() override {
    // The client lets go of its binding before the server is taken down.
    client_.Finalize(true);
    CRpcPssService::GetInstance()->Finalize(true);
  }

  zel::test::TempRoot root_;
  CRpcBindingInfo info_;
  CRpcClient client_;
};

TEST_F(PssService, FirstCallStartsTheCoreAndGetTimeStillAnswersMinus1006) {
  // Listening alone starts nothing; the facades are started by the first call.
  EXPECT_EQ(g_log.init_product, 0);
  std::int64_t t = 0;
  EXPECT_EQ(ZEL_PS_GetTime(&t), -1006);
  // The time comes back although the result is an error.
  EXPECT_EQ(t, 1234567890123LL);
  EXPECT_EQ(g_log.init_product, 1);
  EXPECT_EQ(g_log.init_maintenance, 1);
  PSRequester r{1};
  EXPECT_EQ(ZEL_PS_RebootPrinter(1, &r), -1006);
  EXPECT_EQ(g_log.init_product, 1);
}

TEST_F(PssService, ConcurrentFirstCallsStartTheCoreOnce) {
  // Each facade takes 200 ms to start, so the 16 calls overlap with the one start that is allowed.
  g_log.init_delay_ms = 200;
  std::vector<std::thread> ts;
  std::atomic<int> answers{0};
  for (int i = 0; i < 16; ++i)
    ts.emplace_back([&] {
      std::int64_t t = 0;
      // Only the facade's own answer counts. A call let through before the core was up, or refused
      // because a start was running, would leave the sum below 16.
      if (ZEL_PS_GetTime(&t) == -1006) ++answers;
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(answers, 16);
  EXPECT_EQ(g_log.made_product, 1);
  EXPECT_EQ(g_log.made_maintenance, 1);
  EXPECT_EQ(g_log.init_product, 1);
  EXPECT_EQ(g_log.init_maintenance, 1);
}

TEST_F(PssService, FailedStartIsRetriedByTheNextCall) {
  PSRequester r{1};
  g_log.fail_maintenance_init = -8000;
  // The code of the failed start goes to the caller unchanged, and the empty log below shows that
  // the operation itself was not reached.
  EXPECT_EQ(ZEL_PS_DiscoveryServer(&r), -8000);
  // The product facade had been started before the maintenance facade failed.
  EXPECT_EQ(g_log.init_product, 1);
  EXPECT_EQ(g_log.init_maintenance, 1);
  EXPECT_TRUE(g_log.ops.empty());
  // The facades made stay; both start again.
  EXPECT_EQ(ZEL_PS_DiscoveryServer(&r), -100);
  EXPECT_EQ(g_log.made_product, 1);
  EXPECT_EQ(g_log.made_maintenance, 1);
  // The product facade is started a second time although its first start had succeeded: a retry
  // repeats the whole start, not just the failed part.
  EXPECT_EQ(g_log.init_product, 2);
  EXPECT_EQ(g_log.init_maintenance, 2);
  EXPECT_EQ(ZEL_PS_DiscoveryServer(&r), -100);
  // After a success, further calls start nothing.
  EXPECT_EQ(g_log.init_product, 2);
}

TEST_F(PssService, FacadeThatCannotBeMadeAnswersMinus1003AndIsMadeLater) {
  PSRequester r{1};
  g_fail_make_maintenance = 1;
  EXPECT_EQ(ZEL_PS_DiscoveryServer(&r), -1003);
  EXPECT_EQ(g_log.made_product, 1);
  // The product facade was made but not started: both have to exist before either is started.
  EXPECT_EQ(g_log.init_product, 0);
  EXPECT_EQ(ZEL_PS_DiscoveryServer(&r), -100);
  // The retry keeps the product facade and makes only the one that was lacking.
  EXPECT_EQ(g_log.made_product, 1);
  EXPECT_EQ(g_log.made_maintenance, 1);
}

TEST_F(PssService, EveryProcedureReachesItsFacadeOperation) {
  // Four different bytes, so a wrong byte order cannot go unnoticed; the value is recorded as 0D
  // 0C 0B 0A.
  PSRequester r{0x0A0B0C0D};
  char16_t id[64] = u"ORDER-17";
  char16_t text[512] = u"stop it";
  EXPECT_EQ(ZEL_PS_DiscoveryServer(&r), -100);
  EXPECT_EQ(ZEL_PS_StartCheckup(1, &r), -101);
  EXPECT_EQ(ZEL_PS_ExecuteCheckup(2, &r, 3), -1043);
  EXPECT_EQ(ZEL_PS_TerminateCheckup(1, &r), -103);
  PSPrinterStatus st{};
  EXPECT_EQ(ZEL_PS_GetPrinterStatus(1, &r, &st, PS_STATUS_ALL), -104);
  EXPECT_EQ(st.nInnerState, 9);  // the record comes back whatever the result
  EXPECT_EQ(st.printer.nPrinterID, 7);
  EXPECT_EQ(ZEL_PS_GetPrinterStatus(1, &r, &st, static_cast<PSStatusKind>(5)), -1004);
  EXPECT_EQ(ZEL_PS_ReserveSendPrintData(3, &r), -105);
  EXPECT_EQ(ZEL_PS_RequestProductPrint(3, &r, id), -106);
  EXPECT_EQ(ZEL_PS_CompleteSendPrintData(3, &r), -107);
  EXPECT_EQ(ZEL_PS_CancelProductPrint(3, &r, static_cast<PSCancelKind>(2), id, text), -108);
  EXPECT_EQ(ZEL_PS_StartMaintenance(1, &r), -109);
  const std::uint8_t data[] = {9, 8, 7};
  EXPECT_EQ(ZEL_PS_ExecuteMaintenance(&r, data, 3), -110);
  EXPECT_EQ(ZEL_PS_TerminateMaintenance(1, &r), -111);
  std::int64_t t = -5;
  EXPECT_EQ(ZEL_PS_SetTime(&t), -112);
  EXPECT_EQ(ZEL_PS_GetTime(&t), -1006);
  PSSorterRecord sorter{42, {'a', 'b'}};
  EXPECT_EQ(ZEL_PS_FeedSorter(1, &r, &sorter), -114);
  PSReplyRecord reply{2350, 2, 77};
  EXPECT_EQ(ZEL_PS_ReceiveReply(1, &r, &reply), -115);
  PSControlPcRecord pc{};
  EXPECT_EQ(ZEL_PS_GetControlPcInfo(&pc), 0);
  EXPECT_EQ(pc.nIP, 0x0A000001u);
  EXPECT_EQ(pc.szName[0], u'X');
  // Neither recorder overrides a reboot operation, so this answer is not one made up for the test.
  EXPECT_EQ(ZEL_PS_RebootPrinter(1, &r), -1006);
  auto list = std::make_unique<PSMagazineList>();
  EXPECT_EQ(ZEL_PS_GetMagazineList(1, &r, list.get()), 0);
  EXPECT_EQ(list->entries[127].nPaperWidth, 152);
  PSFirmwareVersion fw{};
  EXPECT_EQ(ZEL_PS_GetFirmwareVersionInfo(1, &r, &fw), 0);
  EXPECT_STREQ(fw.szVersion, "V1.02");
  EXPECT_EQ(ZEL_PS_ExecuteUniversalOrder(0x01020304, 3, 11, data, 3), -120);
  EXPECT_EQ(ZEL_PS_CommunicationErrorOccurred(&r), -121);
  EXPECT_EQ(ZEL_PS_CommunicationErrorOccurred(nullptr), -121);

  // Lists only the operations that write to the log, in the order of the calls above. Those such
  // as StartCheckup that just return a code do not appear.
  std::vector<std::string> want = {"Discovery", "Reserve", "Request",   "Complete",  "Cancel",   "ExecuteMaintenance",
                                   "SetTime",   "Sorter",  "Reply",     "Universal", "CommError", "CommError(null)"};
  EXPECT_EQ(g_log.ops, want);
  auto& a = g_log.args;
  EXPECT_EQ(a["Discovery"], (std::vector<std::uint8_t>{0x0D, 0x0C, 0x0B, 0x0A}));
  EXPECT_EQ(a["Reserve"], (std::vector<std::uint8_t>{3, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A}));
  std::vector<std::uint8_t> request = {3, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A};
  // Plain ASCII letters become the letter and a zero byte in UTF-16LE.
  for (char c : std::string("ORDER-17")) request.insert(request.end(), {static_cast<std::uint8_t>(c), 0});
  EXPECT_EQ(a["Request"], request);
  std::u16string cancel = u"ORDER-17|stop it|2";
  EXPECT_EQ(a["Cancel"], std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(cancel.data()),
                                                   reinterpret_cast<const std::uint8_t*>(cancel.data()) +
                                                       cancel.size() * 2));
  EXPECT_EQ(a["ExecuteMaintenance"], (std::vector<std::uint8_t>{9, 8, 7}));
  // -5 as a 64-bit two's complement number, lowest byte first; a value cut to 32 bits on the way
  // would lose the upper ff bytes.
  std::vector<std::uint8_t> minus5 = {0xfb, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  EXPECT_EQ(a["SetTime"], minus5);
  // The record is 24 bytes long: the number 42 in four bytes, then the text, whose unused part has
  // to arrive as zeros.
  std::vector<std::uint8_t> srec(24, 0);
  srec[0] = 42;
  srec[4] = 'a';
  srec[5] = 'b';
  EXPECT_EQ(a["Sorter"], srec);
  // 2350 is 0x092E and so starts with 2e 09; then follow 2 and 77.
  std::vector<std::uint8_t> rrec = {0x2e, 0x09, 0, 0, 2, 0, 0, 0, 77, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(a["Reply"], rrec);
  EXPECT_EQ(a["Universal"], (std::vector<std::uint8_t>{4, 3, 2, 1, 3, 0, 0, 0, 11, 0, 0, 0, 9, 8, 7}));
}

TEST_F(PssService, ProductIdsAreOnlyLettersDigitsAndDashes) {
  PSRequester r{1};
  struct Case {
    std::u16string id;
    bool ok;
  } cases[] = {
      {u"P1", true},
      {u"A-b-9", true},
      {std::u16string(63, u'x'), true},
      {u"", false},
      {std::u16string(64, u'x'), false},  // fills the array, no terminator
      {u"..", false},
      {u"a/b", false},
      {u"a\\b", false},
      {u"P 1", false},
      {u"P_1", false},
      {u"\u00fc", false},
  };
  for (auto& c : cases) {
    char16_t id[64] = {};
    // Copies at most 64 units and no terminator. An ID of 63 units is ended by the zeroed last
    // unit of the array, while one of 64 leaves no room for an end.
    std::memcpy(id, c.id.data(), std::min<std::size_t>(c.id.size(), 64) * 2);
    g_log.ops.clear();
    char16_t text[512] = {};
    EXPECT_EQ(ZEL_PS_RequestProductPrint(1, &r, id), c.ok ? -106 : -1004) << zel::ToUtf8(c.id);
    EXPECT_EQ(ZEL_PS_CancelProductPrint(1, &r, static_cast<PSCancelKind>(0), id, text), c.ok ? -108 : -1004);
    // A valid ID is logged twice, once for the request and once for the cancel. A refused one is
    // not logged at all, so the check comes before the facade.
    EXPECT_EQ(g_log.ops.size(), c.ok ? 2u : 0u);
  }
}

// One request over a raw socket; the reply's status and body.
std::pair<std::int32_t, std::vector<std::uint8_t>> Raw(std::uint32_t procnum, const std::vector<std::uint8_t>& body,
                                                        std::uint32_t announced) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::string p = (zel::PipeFolder() / "PrintHubE01").string();
  // The extra byte takes the terminator along; the path has to fit into sun_path.
  std::memcpy(sa.sun_path, p.c_str(), p.size() + 1);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  zel::rpc::RequestHeader h{};
  h.magic = zel::rpc::kFrameMagic;
  h.version = zel::rpc::kFrameVersion;
  h.kind = zel::rpc::kFrameRequest;
  std::memcpy(h.uuid, printserver::kInterfaceId.uuid.data(), 16);
  h.major = 1;
  h.procnum = procnum;
  // The size is given apart from the body, so that a test can announce more or fewer bytes than it
  // sends.
  h.body_size = announced;
  auto dl = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  zel::rpc::WriteAll(fd, &h, sizeof h, dl);
  // The sending side is closed after this, so a server that expects more bytes meets the end of
  // the stream instead of waiting for them.
  zel::rpc::WriteAll(fd, body.data(), body.size(), dl);
  ::shutdown(fd, SHUT_WR);
  zel::rpc::ReplyHeader rh{};
  std::vector<std::uint8_t> out;
  // Without a complete reply header the status stays 0 and the body empty, so a caller expecting
  // success has to check the body too.
  if (zel::rpc::ReadAll(fd, &rh, sizeof rh, dl) == sizeof rh) {
    out.resize(rh.body_size);
    zel::rpc::ReadAll(fd, out.data(), out.size(), dl);
  }
  ::close(fd);
  return {rh.status, out};
}

TEST_F(PssService, StatusRecordCrossesTheSocketByteExact) {
  // GetPrinterStatus(printer 5, requester 0x11223344, record filled with 0xAB, kind 2).
  std::vector<std::uint8_t> body = {5, 0, 0, 0, 4, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0xB0, 0x0B, 0, 0};
  // The record follows its size, B0 0B 00 00, which is 0x0BB0 = 2992. The requester before it is
  // led by its size of 4 in the same way.
  body.insert(body.end(), 2992, 0xAB);
  // The kind takes two bytes on the wire, not four.
  body.insert(body.end(), {2, 0});
  auto [status, reply] = Raw(4, body, static_cast<std::uint32_t>(body.size()));
  ASSERT_EQ(status, 0);
  // Result, then the whole record: only the event count and the events changed.
  std::vector<std::uint8_t> want = {0, 0, 0, 0, 0xB0, 0x0B, 0, 0};
  // Starts from the filler that was sent, so a byte changed by accident anywhere in the record is
  // found.
  std::vector<std::uint8_t> rec(2992, 0xAB);
  // The event count is at offset 24 and takes four bytes, so the filler in the other three has to
  // go.
  rec[24] = 1;
  rec[25] = rec[26] = rec[27] = 0;
  rec[32] = 0x3A;  // 2106
  rec[33] = 0x08;
  rec[34] = rec[35] = 0;
  // The event's time 0x0102030405060708, lowest byte first, at offset 48 of the record.
  const std::uint8_t time[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  std::memcpy(&rec[48], time, 8);
  want.insert(want.end(), rec.begin(), rec.end());
  EXPECT_EQ(reply, want);
}

TEST_F(PssService, CutOrOversizedRequestsAreRefusedBeforeTheFacade) {
  PSRequester r{1};
  // With the core already running, the refusals below cannot come from a failed start. The log is
  // cleared because this call is recorded too.
  EXPECT_EQ(ZEL_PS_DiscoveryServer(&r), -100);  // core started
  g_log.ops.clear();
  // Printer 1, the requester's size and value, then the size of the ID, 128 bytes for 64 units.
  // With the ID that makes 144 bytes.
  std::vector<std::uint8_t> good = {1, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 128, 0, 0, 0};
  good.insert(good.end(), 128, 0);
  good[16] = 'P';
  auto cut = good;
  cut.pop_back();
  auto longer = good;
  longer.push_back(0);
  auto small_id = good;
  // Only the stated size changes; the 128 bytes of the ID still follow.
  small_id[12] = 126;  // a product ID of 63 characters does not fit the layout
  // The block claims 0x00FFFFFF = 16777215 bytes, but only two are there. The claimed size must
  // not be believed before it is compared with what arrived.
  std::vector<std::uint8_t> block = {4, 0, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0x00, 1, 2};
  struct Case {
    const char* name;
    std::uint32_t proc;
    std::vector<std::uint8_t> body;
    // When the announced size matches the body but the arguments do not add up, the answer is
    // kRpcBadStubData; a body that ends early gives kRpcProtocolError. Procedure 6 is refused as
    // bad stub data even with ten bytes too many announced, because its arguments have a fixed
    // size. Procedure 22 is the first number past the 22 procedures, which count from 0.
    std::uint32_t announced;
    std::int32_t want;
  } cases[] = {
      {"product ID cut", 6, cut, static_cast<std::uint32_t>(cut.size()), zel::rpc::kRpcBadStubData},
      {"a byte too many", 6, longer, static_cast<std::uint32_t>(longer.size()), zel::rpc::kRpcBadStubData},
      {"product ID of another size", 6, small_id, static_cast<std::uint32_t>(small_id.size()),
       zel::rpc::kRpcBadStubData},
      {"block longer than sent", 10, block, static_cast<std::uint32_t>(block.size()), zel::rpc::kRpcBadStubData},
      {"body shorter than announced", 10, block, static_cast<std::uint32_t>(block.size() + 10),
       zel::rpc::kRpcProtocolError},
      {"more announced than the arguments take", 6, good, static_cast<std::uint32_t>(good.size() + 10),
       zel::rpc::kRpcBadStubData},
      {"body over the limit", 6, {}, zel::rpc::kRpcMaxMessage + 1, zel::rpc::kRpcProtocolError},
      {"no such procedure", 22, {}, 0, zel::rpc::kRpcProcnumOutOfRange},
  };
  for (auto& c : cases) {
    auto [status, reply] = Raw(c.proc, c.body, c.announced);
    EXPECT_EQ(status, c.want) << c.name;
    EXPECT_TRUE(reply.empty()) << c.name;
  }
  EXPECT_TRUE(g_log.ops.empty());
  // The unchanged request goes through, so each refusal above comes from its one alteration.
  auto [status, reply] = Raw(6, good, static_cast<std::uint32_t>(good.size()));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(reply, (std::vector<std::uint8_t>{0x96, 0xff, 0xff, 0xff}));  // -106
}

TEST_F(PssService, ClientStubRaisesWhenTheServerIsGone) {
  // The client keeps its binding while the server goes away. TearDown finalizes the service once
  // more, so a second call has to be tolerated.
  CRpcPssService::GetInstance()->Finalize(true);
  PSRequester r{1};
  try {
    ZEL_PS_DiscoveryServer(&r);
    // Reached only if the stub returns normally; a lost server has to raise and not come back as a
    // result code.
    FAIL() << "no exception";
  } catch (const zel::rpc::RpcException& e) {
    EXPECT_EQ(e.code, zel::rpc::kRpcServerUnavailable);
  }
}

// Stands outside the fixture because the module's Run does the listening here, on a thread of its
// own.
TEST(PssServiceHost, StopLetsTheCallInProgressFinish) {
  zel::test::TempRoot root;
  // SIGTERM must reach the service host's sigwait only.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // Has to come before any thread is started, since new threads inherit the mask. One thread with
  // SIGTERM unblocked could receive it, and its default action would end the whole test process.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  CPssFacadeFactory::get().SetMaker([](int kind) -> std::shared_ptr<IPrintServerFacade> {
    if (kind == CPssFacadeFactory::kProductPrint) return std::make_shared<RecordingProductPrint>();
    return std::make_shared<RecordingMaintenance>();
  });
  g_log.gettime_delay_ms = 600;
  char prog[] = "PrintHub";
  char sw[] = "/Service";
  char* argv[] = {prog, sw, nullptr};
  // Registers the program as a service before the host runs, so that there is a service status to
  // wait for and to check at the end.
  ASSERT_EQ(printserver::HandleRegistrationSwitch(2, argv), 0);
  std::int32_t rc = -1;
  std::thread host([&] { rc = CPssServiceModule().Run(0); });
  // Polls every 10 ms for at most two seconds, so that the client does not bind before the host is
  // running.
  zel::test::WaitFor([] {
    const auto status = zel::ReadServiceStatus(kPssServiceName);
    return status && status->state == zel::ServiceState::Running;
  }, std::chrono::seconds(2), std::chrono::milliseconds(10));
  CRpcBindingInfo info;
  info.Set(u"ncacn_np", u"", printserver::kEndpoint);
  CRpcClient client;
  ASSERT_EQ(client.Binding(info, &g_hPrintServerBinding), 1);
  std::int32_t answer = 0;
  std::thread caller([&] {
    std::int64_t t = 0;
    try {
      answer = ZEL_PS_GetTime(&t);
    } catch (const zel::rpc::RpcException& e) {
      // An exception leaving the thread's function would end the process, so its code is kept as
      // the answer and fails the comparison below instead.
      answer = static_cast<std::int32_t>(e.code);
    }
  });
  // Gives the call time to reach the facade. It sleeps there for 600 ms, so about 400 ms are left
  // when the signal is sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto t0 = std::chrono::steady_clock::now();
  ::kill(::getpid(), SIGTERM);
  host.join();
  caller.join();
  // Both joins together must take most of the remaining 400 ms or so. 250 leaves room for uneven
  // timing, while a stop that cut the call off would be over much sooner.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
  EXPECT_EQ(rc, 0);
  // The caller got the facade's real answer, not the code of a broken connection.
  EXPECT_EQ(answer, -1006);
  EXPECT_EQ(zel::ReadServiceStatus(kPssServiceName)->state, zel::ServiceState::Stopped);
  EXPECT_FALSE(std::filesystem::exists(zel::PipeFolder() / "PrintHubE01"));
}

}  // namespace
