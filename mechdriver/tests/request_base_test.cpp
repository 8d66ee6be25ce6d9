// The request base over the channel library, the printer's NBAPI library
// and a printer on the queue's port: wrapping, status checks, replies.
#include <cstring>

#include "common/variant.h"
#include "mechdriver/command_table.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/tests/channel_fixture.h"

namespace mctest {
namespace {

const std::string kEscAt("\x1B\x40", 2);
// The explicit length keeps the zero bytes, where a plain literal would end at the first one: six
// bytes of prefix and the seven letters of REMOTE1 make 13.
const std::string kRemoteOn("\x1B\x28\x52\x08\x00\x00REMOTE1", 13);
const std::string kRemoteOff("\x1B\x00\x00\x00", 4);

CZELByte Bytes(const std::string& s) { return CZELByte(s.data(), static_cast<std::uint32_t>(s.size())); }
// A buffer without data becomes "", so its pointer is not read and a missing reply compares equal
// to an empty one.
std::string Text(const CZELByte& b) { return b.HasData() ? std::string(reinterpret_cast<const char*>(b.GetData()), b.GetLength()) : ""; }

using RequestBase = ChannelFixture;

TEST_F(RequestBase, PrinterLanguageCommandGoesOutWrappedAfterAStatusRead) {
  CZELByte reply;
  EXPECT_EQ(request_.SendCommand(kChannelNscp, Bytes("PQ"), reply, 4000, 0), 0);
  EXPECT_FALSE(reply.HasData());
  // Two separate commands reach the printer. The status query goes first, then one block that
  // leaves remote mode, resets, carries PQ, resets three times and enters remote mode again, so
  // the channel is back in remote mode for the next command.
  const std::vector<std::string> expected = {
      QueryCommand(1), kRemoteOff + kEscAt + "PQ" + kEscAt + kEscAt + kEscAt + kRemoteOn};
  EXPECT_EQ(printer_->Commands(2), expected);
}

TEST_F(RequestBase, RepliesAreReadAsTheChannelKindAsks) {
  // For the remote kind the wait flag decides whether a reply is read, and a status read comes
  // first. The packet kind reads its reply with either flag and skips the status read.
  struct Case {
    std::uint32_t kind;
    int wait;
    bool status_first;
    bool reply;
  } cases[] = {
      {kChannelRemote, 0, true, false},
      {kChannelRemote, 1, true, true},
      {kChannelPacket, 0, false, true},
      {kChannelPacket, 1, false, true},
  };
  for (const Case& c : cases) {
    // Commands of the previous case would otherwise be counted as this one's.
    printer_->ClearCommands();
    CZELByte reply;
    EXPECT_EQ(request_.SendCommand(c.kind, Bytes("CX"), reply, 4000, c.wait), 0);
    EXPECT_EQ(Text(reply), c.reply ? "OK CX" : "") << std::hex << c.kind << " " << c.wait;
    std::vector<std::string> expected;
    if (c.status_first) expected.push_back(QueryCommand(1));
    expected.push_back("CX");
    EXPECT_EQ(printer_->Commands(expected.size()), expected);
  }
  CZELByte reply;
  // A kind outside the known ones is refused as a bad argument, even with a good command and
  // buffer.
  EXPECT_EQ(request_.SendCommand(0x12345678, Bytes("CX"), reply, 4000, 1), -1004);
}

TEST_F(RequestBase, EmptySilentAndMissingReplies) {
  Answer("EMPTY", std::string());
  Answer("SILENT", std::nullopt);
  // Filled beforehand, so that a reply buffer left alone can be told from one that was cleared.
  CZELByte reply = Bytes("kept");
  EXPECT_EQ(request_.SendCommand(kChannelPacket, Bytes("EMPTY"), reply, 4000, 1), 0);
  EXPECT_EQ(Text(reply), "kept");  // an empty reply leaves it
  // The limit is 300 here and not 4000, since this call gets no reply and is expected to use it
  // up.
  EXPECT_EQ(request_.SendCommand(kChannelPacket, Bytes("SILENT"), reply, 300, 1), -9009);
  EXPECT_FALSE(bidi_.IsOpen());  // closed after every exchange

  std::unique_ptr<IPrtCtrlCmdIF> reset = CMachineRequest::CreateCommand(0x20001);  // d4 "rs"
  ASSERT_TRUE(reset);
  CZELByte built;
  reset->Build(nullptr, built);
  // The built bytes serve as the key of the scripted answer, so the printer recognises exactly
  // what the request sends.
  Answer(Text(built), std::string());
  CZELVariant out;
  // SendCommand takes the same empty reply as success (0). The step that parses the answer turns
  // it into -9004 and leaves the out variant unset.
  EXPECT_EQ(request_.NbapiSetRequest(reset.get(), &out, 4000, 1), -9004);  // a d4 command must answer
  EXPECT_EQ(out.GetTag(), 0u);
}

TEST_F(RequestBase, ChannelKindsThePrinterOffers) {
  EXPECT_EQ(bidi_.IsChannelAvailable(0, kChannelRemote), 0);
  EXPECT_EQ(bidi_.IsChannelAvailable(0, kChannelPacket), 0);
  // This kind counts as not offered, yet SendCommand accepts it in the first test, where its bytes
  // travel between the strings that leave and enter remote mode. The result here is thus no
  // precondition for sending.
  EXPECT_EQ(bidi_.IsChannelAvailable(0, kChannelNscp), -9008);
}

TEST_F(RequestBase, SendThroughWrapsRemoteCommandsAndRefusesPacketOnes) {
  EXPECT_EQ(request_.SendThroughtRequest(kChannelRemote, Bytes("NC")), 0);
  // The mirror image of SendCommand's wrapping: two resets, enter remote mode, the command, leave
  // remote mode.
  EXPECT_EQ(CommandsBesideStatus(2), std::vector<std::string>{kEscAt + kEscAt + kRemoteOn + "NC" + kRemoteOff});
  printer_->ClearCommands();
  EXPECT_EQ(request_.SendThroughtRequest(kChannelNscp, Bytes("PL")), 0);
  // Printer language goes through bare here, whereas SendCommand wraps the same kind.
  EXPECT_EQ(CommandsBesideStatus(2), std::vector<std::string>{"PL"});
  printer_->ClearCommands();
  EXPECT_EQ(request_.SendThroughtRequest(kChannelPacket, Bytes("lb")), -1004);
  EXPECT_TRUE(printer_->Commands(1, 200).empty());
}

TEST_F(RequestBase, PrinterInErrorStopsRemoteCommandsBeforeTheChannelOpens) {
  // Both status values count as an error state, and the remote paths must refuse each of them with
  // -1000.
  for (std::uint8_t status : {2, 14}) {
    AnswerStatus(status);
    printer_->ClearCommands();
    CZELByte reply;
    EXPECT_EQ(request_.SendCommand(kChannelRemote, Bytes("CH"), reply, 4000, 1), -1000);
    EXPECT_EQ(request_.SendThroughtRequest(kChannelRemote, Bytes("CH")), -1000);
    EXPECT_EQ(request_.SendCommand(kChannelPacket, Bytes("lb"), reply, 4000, 1), 0);  // no check for d4
    // Three requests were made but only the packet one arrives, which shows that the two remote
    // ones stopped before sending their bytes.
    EXPECT_EQ(CommandsBesideStatus(3), std::vector<std::string>{"lb"});
  }
}

TEST_F(RequestBase, BusyStatusReplyLeavesTheRecordAndStopsRemoteCommands) {
  Answer(QueryCommand(1), TextReply(1, "BUSY"));
  SZELMCStatusInfo status;
  // A fill pattern makes a write to any byte of the record visible, and the loop below checks them
  // one by one.
  std::memset(&status, 0xAB, sizeof status);
  EXPECT_EQ(request_.GetPrinterStatus(&status), -9012);
  for (std::size_t i = 0; i < sizeof status; ++i)
    ASSERT_EQ(reinterpret_cast<const unsigned char*>(&status)[i], 0xAB) << i;
  CZELByte reply;
  // The status error comes back from SendCommand unchanged, so a caller sees -9012 and not a
  // general failure, and PQ is not sent.
  EXPECT_EQ(request_.SendCommand(kChannelNscp, Bytes("PQ"), reply, 4000, 0), -9012);
  EXPECT_TRUE(CommandsBesideStatus(3, 200).empty());

  // Each text reply maps to its own code, and an unknown word such as HUH gets -9010.
  const std::pair<std::string, int> texts[] = {{"NA", -9011}, {"OK", 0}, {"HUH", -9010}};
  for (const auto& [text, rc] : texts) {
    Answer(QueryCommand(1), TextReply(1, text));
    std::memset(&status, 0xAB, sizeof status);
    EXPECT_EQ(request_.GetPrinterStatus(&status), rc) << text;
    // Even OK, which returns 0, leaves the record unfilled. A caller must therefore not read the
    // record on the strength of the return value alone.
    EXPECT_EQ(status.status_valid, 0xAB) << text;
  }
}

TEST_F(RequestBase, SetRequestHandsOutTheResultText) {
  // d4 "lb 00H 01H" (shut-down) and its short answer.
  std::unique_ptr<IPrtCtrlCmdIF> shutdown = CMachineRequest::CreateCommand(0x20005);
  ASSERT_TRUE(shutdown);
  CZELByte built;
  shutdown->Build(nullptr, built);
  // The length of 2 keeps the zero byte of the parameters, without which the answer would not
  // repeat the command's 00H 01H.
  Answer(Text(built), "lb:" + std::string("\x00\x01", 2) + ":OK;\x0C");
  CZELVariant out;
  EXPECT_EQ(request_.NbapiSetRequest(shutdown.get(), &out, 4000, 1), 0);
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_ZEL_STRING);
  // Two letters and the closing NUL make 3, so the data can be read as a C string.
  ASSERT_EQ(out.GetDataSize(), 3);
  EXPECT_STREQ(static_cast<const char*>(out.GetData()), "OK");

  // An answer no definition knows.
  Answer(Text(built), "??");
  CZELVariant untouched;
  EXPECT_EQ(request_.NbapiSetRequest(shutdown.get(), &untouched, 4000, 1), -9004);
  EXPECT_EQ(untouched.GetTag(), 0u);

  // A remote command without a reply leaves the out variant alone.
  std::unique_ptr<IPrtCtrlCmdIF> remote = CMachineRequest::CreateCommand(0x1001a);
  ASSERT_TRUE(remote);
  EXPECT_EQ(request_.NbapiSetRequest(remote.get(), &untouched, 4000, 0), 0);
  EXPECT_EQ(untouched.GetTag(), 0u);
  EXPECT_EQ(request_.NbapiSetRequest(nullptr, &untouched, 4000, 0), -1004);
}

TEST_F(RequestBase, ByteAndIntParametersComeFromTheVariantsElements) {
  std::unique_ptr<IPrtCtrlCmdIF> cmd = CMachineRequest::CreateCommand(5);  // "(T": a word m1
  ASSERT_TRUE(cmd);
  CZELVariant in;
  // One name is passed, so only the first element is used. 0x0102 goes out low byte first as 02
  // 01, after its length 02 00, and the 7 stays unused.
  const std::uint32_t values[] = {0x0102, 7};
  ASSERT_EQ(in.Set(1000001, 4, 2, values), 0);
  EXPECT_EQ(CMachineRequest::SetIntParams({u"m1"}, cmd.get(), &in), 0);
  CZELByte built;
  cmd->Build(nullptr, built);
  EXPECT_EQ(Text(built), std::string("\x1B\x28\x54\x02\x00\x02\x01", 7));

  std::unique_ptr<IPrtCtrlCmdIF> g = CMachineRequest::CreateCommand(4);  // "(G": a byte m1
  // Likewise only 0x33 is sent, and 0x44 has no parameter name to go to.
  const std::uint8_t bytes[] = {0x33, 0x44};
  ASSERT_EQ(in.Set(1000000, 1, 2, bytes), 0);
  EXPECT_EQ(CMachineRequest::SetByteParams({u"m1"}, g.get(), &in), 0);
  // Emptied so that the comparison below sees the second command alone.
  built.Clear();
  g->Build(nullptr, built);
  EXPECT_EQ(Text(built), std::string("\x1B\x28\x47\x01\x00\x33", 6));

  CZELVariant empty;
  // A variant without elements and a parameter name the command lacks give the same -1004.
  EXPECT_EQ(CMachineRequest::SetByteParams({u"m1"}, g.get(), &empty), -1004);
  EXPECT_EQ(CMachineRequest::SetByteParams({u"nope"}, g.get(), &in), -1004);
}

TEST(RequestBaseText, HexTextOfLittleEndianValues) {
  // The text lists bytes from the lowest up: A1 is the low byte and B2 the high one, which gives
  // 0xB2A1.
  EXPECT_EQ(CMachineRequest::HexWordText2Value("A1B2"), 0xB2A1);
  EXPECT_EQ(CMachineRequest::HexWordText2Value("1F"), 0x1F);
  EXPECT_EQ(CMachineRequest::HexWordText2Value(nullptr), 0);
  EXPECT_EQ(CMachineRequest::HexDwordText2Value("A1B2C3D4"), 0xD4C3B2A1u);
  // Six digits do not fill a dword, and only the first two bytes count: A1 and B2 give 0xB2A1,
  // while C3 is dropped.
  EXPECT_EQ(CMachineRequest::HexDwordText2Value("A1B2C3"), 0xB2A1u);
  EXPECT_EQ(CMachineRequest::HexDwordText2Value(nullptr), 0u);
}

TEST(RequestBaseAlone, WithoutAChannelNothingIsSent) {
  // No fixture prepares this test, so it loads the command table itself.
  ASSERT_EQ(LoadCommandTable(), 0);
  CMachineRequest request;
  // Initialize accepts the null pointers. The lack shows later, as -1005 from each call that needs
  // the channel or the queue.
  ASSERT_EQ(request.Initialize(kPrinter, nullptr, nullptr), 0);
  CZELByte reply;
  EXPECT_EQ(request.SendCommand(kChannelPacket, CZELByte("lb", 2), reply, 4000, 1), -1005);
  EXPECT_EQ(request.SendThroughtRequest(kChannelRemote, CZELByte("NC", 2)), -1005);
  SZELMCStatusInfo status{};
  EXPECT_EQ(request.GetPrinterStatus(&status), -1005);
  EXPECT_EQ(request.WaitSpoolerJobCount(), -1005);
  EXPECT_EQ(request.Request(0x10001, nullptr, nullptr), -1006);
}

}  // namespace
}  // namespace mctest
