// The notifier against LinkHost's recording stand-in: what each
// notification puts on the wire, broadcasts, refusals, and the time limit
// of an exchange with a slow operator PC.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/variant.h"
#include "link/linkhost/zel_com_server.h"
#include "link/standin/recording_com_server.h"
#include "platform/text.h"
#include "printhub/notification/notify_status.h"
#include "testsupport/temp_root.h"

using linkhost_standin::Recorder;
using linkhost_standin::SentRequest;
using namespace std::chrono_literals;

namespace {

// Target addresses as plain numbers. Neither is 0, because 0 names no single PC: some notices then
// go to every registered PC, others refuse it.
constexpr std::uint32_t kPcA = 0x0A000001;
constexpr std::uint32_t kPcB = 0x0A000002;

// Reads a sent payload back as its record. A wrong size fails the test, but the copy is still
// limited to the shorter length, so it never reads past the payload. ASSERT cannot be used here,
// as it needs a function returning void.
template <typename T>
T Payload(const SentRequest& sent) {
  T rec{};
  EXPECT_EQ(sent.payload.size(), sizeof rec);
  std::memcpy(&rec, sent.payload.data(), std::min(sent.payload.size(), sizeof rec));
  return rec;
}

// The notifier and the recorder both live as long as the process, so every test starts and ends
// with a reset recorder. Repeating Initialize is harmless: once started, it just returns 0.
class NotifyStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder::Reset();
    ASSERT_EQ(notifier_.Initialize(), 0);
    notifier_.SetExchangeTimeLimit(10s);
  }
  void TearDown() override {
    Recorder::Reset();
    // The limit belongs to the shared notifier; without this, the 300 ms that some tests set would
    // outlast them.
    notifier_.SetExchangeTimeLimit(15s);
  }
  CNotifyStatus& notifier_ = CNotifyStatus::get();
};

// Does not use the fixture, whose SetUp would already initialize the notifier. It also has to run
// before the first fixture test in the same process, since nothing here takes a started notifier
// back to its initial state.
TEST(NotifyStatusStart, RefusesEveryNoticeUntilInitializedAndInitializesOnce) {
  Recorder::Reset();
  CNotifyStatus& notifier = CNotifyStatus::get();
  Recorder::RegisterTerminal(kPcA);
  EXPECT_EQ(notifier.NotifyCompleteCancel(kPcA, 1, u"P", u""), zel::ZELERROR_STATE);
  // A failed start leaves nothing behind and is tried again.
  Recorder::SetInitializeResult(ZELERROR_COM_INITIALIZE);
  EXPECT_EQ(notifier.Initialize(), ZELERROR_COM_INITIALIZE);
  EXPECT_EQ(Recorder::LiveInstances(), 0);
  Recorder::SetInitializeResult(0);
  // Taken after the failed attempt, so the check below counts only the two calls that follow: the
  // first starts the server, the second finds it running.
  const int calls = Recorder::InitializeCalls();
  EXPECT_EQ(notifier.Initialize(), 0);
  EXPECT_EQ(notifier.Initialize(), 0);
  EXPECT_EQ(Recorder::InitializeCalls(), calls + 1);
  EXPECT_EQ(Recorder::LiveInstances(), 1);
  EXPECT_EQ(notifier.NotifyCompleteCancel(kPcA, 1, u"P", u""), 0);
  Recorder::Reset();
}

TEST_F(NotifyStatus, BroadcastNeedsARegisteredPcAndSurvivesOneFailing) {
  PSEventRecord events[kPSMaxEvents] = {};
  events[0].nEventID = 2132;
  // With target 0 and no registered PC there is nobody to tell, and that is an error rather than
  // an empty success.
  EXPECT_EQ(notifier_.NotifyEventOccurred(0, 7, events), ZELERROR_COM_NOT_REACHABLE);
  Recorder::RegisterTerminal(kPcA);
  Recorder::RegisterTerminal(kPcB);
  Recorder::SetPeerResult(kPcA, -7003);
  // One PC's failure does not show in a broadcast's result: A answers -7003, B is still served,
  // and the call returns 0.
  EXPECT_EQ(notifier_.NotifyEventOccurred(0, 7, events), 0);
  auto delivered = Recorder::Delivered(ZELCOM_CMD_NOTIFY_EVENT_OCCURRED);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].address, kPcB);
  EXPECT_EQ(delivered[0].tag, ZELCOM_TAG_EVENT);
  EXPECT_EQ(delivered[0].version, 1u);
  auto rec = Payload<ZELComEventRecord>(delivered[0]);
  EXPECT_EQ(rec.nValue, 7u);
  EXPECT_EQ(rec.nReserved, 0u);
  EXPECT_EQ(std::memcmp(rec.byEvents, events, sizeof events), 0);
  // A single PC gets that exchange's result.
  EXPECT_EQ(notifier_.NotifyEventOccurred(kPcA, 7, events), -7003);
}

// The boot notice tells its caller what became of it: none registered,
// every PC's control-PC record, and a send that never ended.
TEST_F(NotifyStatus, TheBootNoticeReachesEveryRegisteredPcAndReportsAFailedSend) {
  PSControlPcRecord info{};
  info.nIP = 0x0A000064;
  info.byFlag = 1;
  zel::U16Copy(info.szName, 64, u"CONTROL-PC");
  EXPECT_EQ(notifier_.NotifyCompleteBootSystem(&info), ZELERROR_COM_NOT_REACHABLE);
  Recorder::RegisterTerminal(kPcA);
  Recorder::RegisterTerminal(kPcB);
  EXPECT_EQ(notifier_.NotifyCompleteBootSystem(&info), 0);
  const auto sent = Recorder::Delivered(ZELCOM_CMD_NOTIFY_BOOT_SYSTEM);
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& s : sent) {
    EXPECT_EQ(s.tag, ZELCOM_TAG_CONTROL_PC_INFO);
    // Pins the size of the record on the wire, so a changed layout fails here before the bytes are
    // compared.
    ASSERT_EQ(s.payload.size(), 172u);
    EXPECT_EQ(std::memcmp(s.payload.data(), &info, sizeof info), 0);
  }
  notifier_.SetExchangeTimeLimit(300ms);
  Recorder::SetPeerDelay(kPcA, 20s);
  // A's exchange would take 20 s against a limit of 300 ms. Here the broadcast does report the
  // failure, unlike the event broadcast above, which returned 0 although one PC had failed.
  EXPECT_EQ(notifier_.NotifyCompleteBootSystem(&info), ZELERROR_COM_TIMEOUT);
}

TEST_F(NotifyStatus, CancelCompleteCarriesTheMessageOnlyWhenThereIsOne) {
  EXPECT_EQ(notifier_.NotifyCompleteCancel(kPcA, 3, u"ORDER-1", u""), 0);
  EXPECT_EQ(notifier_.NotifyCompleteCancel(kPcA, 3, u"ORDER-2", u"paper jam"), 0);
  auto sent = Recorder::Delivered(ZELCOM_CMD_NOTIFY_CTRL_PRINT);
  ASSERT_EQ(sent.size(), 2u);
  auto first = Payload<ZELComPrintControlRecord>(sent[0]);
  EXPECT_EQ(sent[0].address, kPcA);
  // The target address steers the exchange but is not repeated in the record, where nClientIP
  // stays 0.
  EXPECT_EQ(first.nClientIP, 0u);
  EXPECT_EQ(first.nPrinterID, 3u);
  EXPECT_EQ(zel::U16Field(first.szProductID, 64), u"ORDER-1");
  EXPECT_EQ(first.nKind, 0u);
  // nSecondValue tells the receiver whether szText holds a message: 0 for ORDER-1, 1 for ORDER-2.
  EXPECT_EQ(first.nSecondValue, 0u);
  const char16_t zeros[512] = {};
  // Compares the whole field and not just its first character, so no leftover memory may go out
  // behind an empty text.
  EXPECT_EQ(std::memcmp(first.szText, zeros, sizeof zeros), 0);
  auto second = Payload<ZELComPrintControlRecord>(sent[1]);
  EXPECT_EQ(second.nSecondValue, 1u);
  EXPECT_EQ(zel::U16Field(second.szText, 512), u"paper jam");
}

TEST_F(NotifyStatus, StartOfPrintingAndProgressDifferOnlyInKind) {
  PSPrintProgress progress{};
  progress.nPrintedPage = 4;
  const std::u16string long_id(70, u'X');
  const std::int32_t printer = 2;
  EXPECT_EQ(notifier_.NotifyStartPrintingProcess(kPcA, &printer, long_id, &progress), 0);
  EXPECT_EQ(notifier_.NotifyPrintingProgress(kPcA, printer, u"ORDER-1", &progress), 0);
  auto sent = Recorder::Delivered(ZELCOM_CMD_NOTIFY_PRINTING);
  ASSERT_EQ(sent.size(), 2u);
  auto start = Payload<ZELComProgressRecord>(sent[0]);
  auto step = Payload<ZELComProgressRecord>(sent[1]);
  EXPECT_EQ(start.nKind, 0u);
  EXPECT_EQ(step.nKind, 1u);
  EXPECT_EQ(start.nPrinterID, 2u);
  // The field has 64 characters including the closing zero, so of the 70 characters 63 arrive.
  EXPECT_EQ(zel::U16Field(start.szProductID, 64), std::u16string(63, u'X'));
  EXPECT_EQ(std::memcmp(step.byProgress, &progress, sizeof progress), 0);
}

TEST_F(NotifyStatus, CheckupCompletionNeedsAClientWhileMaintenanceMayBroadcast) {
  Recorder::RegisterTerminal(kPcB);
  CZELVariant data;
  std::int32_t value = 1;
  ASSERT_EQ(data.Set(7124, 4, 1, &value), 0);
  // The data is valid, so the refusal can only come from target 0. Nothing may have been sent by
  // then.
  EXPECT_EQ(notifier_.NotifyCompleteStartCheckup(0, 1, &data, 0), zel::ZELERROR_PARAMETER);
  EXPECT_TRUE(Recorder::Sent().empty());
  // Without a result the notice still goes out; its header carries the maintenance ID, the printer
  // and the error code.
  EXPECT_EQ(notifier_.NotifyCompleteMaintenance(0, 1, 30, nullptr, -9007), 0);
  auto sent = Recorder::Delivered(ZELCOM_CMD_NOTIFY_MAINTENANCE);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].address, kPcB);
  // {address, B, the block of the maintenance information, 0}
  const auto& bytes = sent[0].payload;
  std::uint32_t address = 1, block = 0;
  std::memcpy(&address, bytes.data(), 4);
  std::memcpy(&block, bytes.data() + 4, 4);
  EXPECT_EQ(address, 0u);
  // The payload is 4 bytes of address, 4 bytes of block length, the block itself and 4 closing
  // bytes. This check must come before the block is parsed, because SetFromBlock is given the
  // length read from the payload.
  ASSERT_EQ(bytes.size(), 8u + block + 4u);
  CZELVariant info;
  ASSERT_EQ(info.SetFromBlock(static_cast<int>(block), bytes.data() + 8), 0);
  ZELMaintenanceHeader header{};
  // The copy below reads a full header, so the data must be at least that large.
  ASSERT_GE(info.GetDataSize() * info.GetDataCount(), static_cast<int>(sizeof header));
  std::memcpy(&header, info.GetData(), sizeof header);
  EXPECT_EQ(header.maintenance_id, 30);
  EXPECT_EQ(header.printer_number, 1);
  EXPECT_EQ(header.result, -9007);
}

TEST_F(NotifyStatus, AResultNamingAFileSendsTheFileFirst) {
  zel::test::TempRoot root;
  const auto file = root.path() / "history.csv";
  std::ofstream(file) << "1,2,3\n";
  char16_t path[512] = {};
  zel::U16Copy(path, 512, zel::ToUtf16(file.string()));
  CZELVariant result;
  ASSERT_EQ(result.Set(7116, sizeof path, 1, path), 0);
  EXPECT_EQ(notifier_.NotifyCompleteMaintenance(kPcA, 1, 12, &result, 0), 0);
  auto sent = Recorder::Sent();
  // The order matters: the file goes out before the notice that names it, so the PC already has
  // the file when it reads the notice.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].kind, SentRequest::kFile);
  EXPECT_EQ(sent[0].source, zel::ToUtf16(file.string()));
  EXPECT_EQ(std::string(sent[0].payload.begin(), sent[0].payload.end()), "1,2,3\n");
  ASSERT_EQ(sent[1].command, ZELCOM_CMD_NOTIFY_MAINTENANCE);
  // The path in the notice is now the name the PC received the file under.
  const auto& bytes = sent[1].payload;
  std::uint32_t block = 0;
  std::memcpy(&block, bytes.data() + 4, 4);
  CZELVariant info;
  ASSERT_EQ(info.SetFromBlock(static_cast<int>(block), bytes.data() + 8), 0);
  const auto* data = static_cast<const std::uint8_t*>(info.GetData());
  // The path field starts 24 bytes into the maintenance data. It must hold the destination name,
  // since the local path means nothing on the other PC.
  EXPECT_EQ(zel::U16Field(reinterpret_cast<const char16_t*>(data + 24), 512), sent[0].destination);

  // A file that cannot be sent stops the notice.
  zel::U16Copy(path, 512, zel::ToUtf16((root.path() / "missing.csv").string()));
  ASSERT_EQ(result.Set(7116, sizeof path, 1, path), 0);
  // Drops the two requests of the first call, so the empty list below speaks for the second call
  // alone.
  Recorder::ClearSent();
  EXPECT_EQ(notifier_.NotifyCompleteMaintenance(kPcA, 1, 12, &result, 0), zel::ZELERROR_READ_FILE);
  EXPECT_TRUE(Recorder::Sent().empty());
}

TEST_F(NotifyStatus, ReachabilityUniversalOrdersAndFileTransfers) {
  EXPECT_EQ(notifier_.IsReachable(0), zel::ZELERROR_PARAMETER);
  // No PC is registered in this test; a notice to a single address does not need it.
  EXPECT_EQ(notifier_.IsReachable(kPcA), 0);
  auto sent = Recorder::Delivered(ZELCOM_CMD_NOTIFY_IS_REACHABLE);
  ASSERT_EQ(sent.size(), 1u);
  auto rec = Payload<ZELComAddressRecord>(sent[0]);
  EXPECT_EQ(rec.nIP, kPcA);
  Recorder::SetPeerResult(kPcB, ZELERROR_COM_NOT_REACHABLE);
  EXPECT_EQ(notifier_.IsReachable(kPcB), ZELERROR_COM_NOT_REACHABLE);

  CZELVariant order;
  std::int32_t value = 5;
  ASSERT_EQ(order.Set(9500, 4, 1, &value), 0);
  EXPECT_EQ(notifier_.NotifyUniversalRequest(0, 0x10000001, &order), zel::ZELERROR_PARAMETER);
  EXPECT_EQ(notifier_.NotifyUniversalRequest(kPcB, 0x10000001, &order), 0);  // the send's result is not looked at
  EXPECT_EQ(notifier_.NotifyUniversalRequest(kPcA, 0x10000001, &order), 0);
  sent = Recorder::Delivered(0x10000001);
  // Both orders returned 0, yet only A's was delivered, as B is still set to be unreachable. A
  // caller cannot take 0 as proof of delivery.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].version, 0x40000u);
  // The tag is the type code that the order was set with.
  EXPECT_EQ(sent[0].tag, 9500u);

  EXPECT_EQ(notifier_.NotifyUniversalRequestTrasferFile(0, u"/x", u"y"), zel::ZELERROR_PARAMETER);
  // With a valid target, a file that cannot be read ends the transfer with a read error.
  EXPECT_EQ(notifier_.NotifyUniversalRequestTrasferFile(kPcA, u"/nonexistent/file", u"y"), zel::ZELERROR_READ_FILE);
}

// A slow operator PC holds up only its own notices: each of its callers
// waits at most the time limit, the other PCs' notices go out meanwhile, in
// their order.
TEST_F(NotifyStatus, ASlowPcHoldsUpOnlyItsOwnNoticesEachAtMostTheTimeLimit) {
  notifier_.SetExchangeTimeLimit(300ms);
  Recorder::SetPeerDelay(kPcA, 20s);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(notifier_.NotifyCompleteCancel(kPcA, 1, u"SLOW", u""), ZELERROR_COM_TIMEOUT);
  // The stuck exchange holds A's lane: A's next notice waits its own limit
  // and, never started, is dropped.
  EXPECT_EQ(notifier_.NotifyCompleteCancel(kPcA, 1, u"LATE", u""), ZELERROR_COM_TIMEOUT);
  // B's notices do not wait for A's (each would take 20 s behind it).
  for (const char16_t* id : {u"B1", u"B2", u"B3"}) EXPECT_EQ(notifier_.NotifyCompleteCancel(kPcB, 1, id, u""), 0);
  // Far below one 20-s exchange of A's, whatever the machine's load.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  std::vector<std::u16string> ids;
  for (const SentRequest& sent : Recorder::Delivered(ZELCOM_CMD_NOTIFY_CTRL_PRINT)) {
    EXPECT_EQ(sent.address, kPcB);
    ids.push_back(Payload<ZELComPrintControlRecord>(sent).szProductID);
  }
  // Neither SLOW nor LATE counts as delivered, and B's notices keep the order of the calls.
  EXPECT_EQ(ids, (std::vector<std::u16string>{u"B1", u"B2", u"B3"}));
  // Once the slow exchange has ended, A's notices go out again.
  Recorder::Reset();
  EXPECT_EQ(notifier_.NotifyCompleteCancel(kPcA, 1, u"AFTER", u""), 0);
  const auto after = Recorder::Delivered(ZELCOM_CMD_NOTIFY_CTRL_PRINT);
  // Exactly one: LATE was given up for good and must not turn up once A's lane is free.
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(std::u16string(Payload<ZELComPrintControlRecord>(after[0]).szProductID), u"AFTER");
}

}  // namespace
