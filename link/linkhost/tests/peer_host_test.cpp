// LinkPeer in this process, LinkHost in others: requests with their files,
// notifications to every registered terminal, the local transport for this
// computer, and the requester's address checked against the peer's.
#include "link/linkhost/tests/peer_host_test.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "common/page_info.h"
#include "common/product.h"
#include "link/common/local_address_list.h"
#include "link/linkhost/zel_com_server.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using linktest::HostChild;
using linktest::Notice;
using linktest::RecordingPeer;

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001u;

std::string Dec(std::uint32_t v) { return std::to_string(v); }

// The checks are EXPECTs because the function returns a value, so a refused id is recorded as a
// failure and the caller still gets a record.
SZELProductInfo Product(const std::u16string& id) {
  CZELProduct product(false);
  EXPECT_EQ(product.SetProductID(id), 0);
  SZELProductInfo info{};
  EXPECT_EQ(product.GetProductInfo(info), 0);
  return info;
}

// Member order matters: received_ is built from root_, so root_ has to stay declared before it.
// Destruction runs the other way, so peer_ releases its client first, host_ goes next and the
// folder root last. host_ is null until StartHost, and two groups of tests rely on that: those
// with no server at all and those that only launch notifying processes.
class PeerHost : public ::testing::Test {
 protected:
  // Waits for the child to print "ready", so that no request is sent before the host serves.
  // ASSERT_TRUE in a helper leaves only the helper; a test that calls it carries on and fails at
  // its first request.
  void StartHost() {
    host_ = HostChild({"serve", received_.string() + "/"});
    ASSERT_TRUE(host_->WaitFor("ready"));
  }
  std::string NextLine() {
    auto line = host_->ReadLine(std::chrono::seconds(20));
    return line ? *line : "<none>";
  }

  zel::test::StagedRoot root_;
  fs::path received_ = root_.path() / "received";
  std::unique_ptr<zel::test::Child> host_;
  RecordingPeer peer_;
  ZELComTargetInfo local_{kLoopback, {}, {}};
  ZELComClientRecord me_{kLoopback};
};

TEST_F(PeerHost, LockProductAndPageOverTheLocalTransport) {
  StartHost();
  ASSERT_EQ(peer_->ZELCom_CIInitialize(nullptr, nullptr), 0);

  ASSERT_EQ(peer_->ZELCom_CILock(&local_, &me_, 1, 2), 0);
  EXPECT_EQ(NextLine(), "lock " + Dec(kLoopback) + " 1 2");

  const SZELProductInfo product = Product(u"P-100");
  ASSERT_EQ(peer_->ZELCom_CISendProductData(&local_, &me_, 3, 0, &product), 0);
  EXPECT_EQ(NextLine(), "product " + Dec(kLoopback) + " 3");
  CZELProduct stored(false);
  // The host process wrote this file, in a folder named after the product id. Loading it back here
  // shows that the record crossed the transport whole.
  EXPECT_EQ(stored.LoadProductInfo(zel::ToUtf16((received_ / "P-100" / "P-100.pdct").string())), 0);
  EXPECT_EQ(stored.GetProductID(), u"P-100");

  CZELPageInfo page;
  ASSERT_EQ(page.SetPageNo(4), 0);
  ASSERT_EQ(page.SetColorDepth(24), 0);
  ASSERT_EQ(page.SetImageSize(SZELSize{2, 2}), 0);
  SZELPageInfo record{};
  ASSERT_EQ(page.GetPageRecord(record), 0);
  const fs::path image = root_.path() / "page.raw";
  // The first 8 bytes, "header--", stand for what the sender must skip. The last argument of the
  // send below is that offset, so the stored image has to begin at "pixels".
  zel::test::WriteFile(image, "header--pixels-of-the-page");
  const std::u16string source = zel::ToUtf16(image.string());
  ASSERT_EQ(peer_->ZELCom_CISendPrintData(&local_, &me_, 3, u"P-100", 0, &record, 1, source.c_str(), 8), 0);
  EXPECT_EQ(NextLine(), "page " + Dec(kLoopback) + " 3 P-100");

  // Both names are generated with the page number 4 set above, so a file stored under another page
  // number would not be found.
  char16_t info_name[512] = {}, image_name[512] = {};
  ASSERT_EQ(zel::GeneratePageInfoFileName(u"P-100", ZEL_PAGE_FILE_INFO, 4, false, info_name), 0);
  ASSERT_EQ(zel::GeneratePageInfoFileName(u"P-100", ZEL_PAGE_FILE_IMAGE, 4, false, image_name), 0);
  EXPECT_EQ(zel::test::ReadFile(received_ / "P-100" / zel::ToUtf8(image_name)), "pixels-of-the-page");
  CZELPageInfo back;
  ASSERT_EQ(back.LoadPageInfo(zel::ToUtf16((received_ / "P-100" / zel::ToUtf8(info_name)).string())), 0);
  EXPECT_EQ(back.GetPageNo(), 4);
}

TEST_F(PeerHost, ProductIdThatCannotNameAFolderIsRefusedBeforeAnyPath) {
  StartHost();
  ASSERT_EQ(peer_->ZELCom_CIInitialize(nullptr, nullptr), 0);
  for (const std::u16string id : {u"../outside", u"a_b", u"", u"x/y"}) {
    // The record is filled by hand and sent through the general request call. The id is copied
    // straight into the field, so CZELProduct::SetProductID has no part in it and the refusal has
    // to come from further along the path.
    ZELComProductSendRecord rec{};
    rec.nIP = kLoopback;
    SZELProductInfo info{};
    zel::U16Copy(info.strProductID, 64, id);
    std::memcpy(rec.byProduct, &info, sizeof info);
    CZELVariant payload;
    ASSERT_EQ(payload.Set(ZELCOM_TAG_PRODUCT, sizeof rec, 1, &rec), 0);
    EXPECT_EQ(peer_->ZELCom_CISendRequest(&local_, 1, ZELCOM_CMD_SEND_PRODUCT_DATA, &payload, nullptr, nullptr), -1004)
        << zel::ToUtf8(id);
  }
  // "../outside" appended to the receive folder would lead here, one level above it.
  EXPECT_FALSE(fs::exists(root_.path() / "outside"));
  // is_empty throws for a path that does not exist, so this also needs the receive folder to be
  // there, although the test does not create it.
  EXPECT_TRUE(fs::is_empty(received_));
  // Nothing reached the handler: the next line is the lock that follows.
  ASSERT_EQ(peer_->ZELCom_CILock(&local_, &me_, 1, 1), 0);
  EXPECT_EQ(NextLine(), "lock " + Dec(kLoopback) + " 1 1");
}

TEST_F(PeerHost, RequesterAddressMustBeThePeersOwn) {
  StartHost();
  ASSERT_EQ(peer_->ZELCom_CIInitialize(nullptr, nullptr), 0);
  // Over the local transport any address of this computer stands; another
  // computer's does not; 0 stays 0.
  const ZELComClientRecord other{0x0A0B0C0Du};
  EXPECT_EQ(peer_->ZELCom_CILock(&local_, &other, 1, 2), -1004);
  EXPECT_EQ(peer_->ZELCom_CIRegistClient(&local_, &other), -1004);
  const ZELComClientRecord none{0};
  ASSERT_EQ(peer_->ZELCom_CILock(&local_, &none, 1, 2), 0);
  EXPECT_EQ(NextLine(), "lock 0 1 2");

  // Over TCP the payload must name the address the connection came from.
  std::uint32_t own[8] = {};
  int count = 8;
  // count goes in as the room in the array and comes back as the number of addresses found.
  // Without a network address the TCP half is skipped; the checks above have already run by then.
  if (LocalIPv4AddressList(own, &count) != 0 || count == 0) GTEST_SKIP() << "no network address";
  const ZELComTargetInfo tcp{own[0], {}, {}};
  const ZELComClientRecord honest{own[0]};
  ASSERT_EQ(peer_->ZELCom_CILock(&tcp, &honest, 5, 6), 0);
  EXPECT_EQ(NextLine(), "lock " + Dec(own[0]) + " 5 6");
  const ZELComClientRecord claimed{kLoopback == own[0] + 1 ? own[0] + 2 : own[0] + 1};
  EXPECT_EQ(peer_->ZELCom_CILock(&tcp, &claimed, 5, 6), -1004);
  // Different numbers, 7 and 8, tell this lock from the refused one. Had the refused request
  // reached the handler, its line would come first and the comparison would fail.
  ASSERT_EQ(peer_->ZELCom_CILock(&tcp, &honest, 7, 8), 0);
  EXPECT_EQ(NextLine(), "lock " + Dec(own[0]) + " 7 8");
}

TEST_F(PeerHost, RequestToThisComputerTakesTheLocalTransport) {
  // A TCP listener on the port takes nothing: the request goes to the
  // local endpoint, which no one serves.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(fd, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(kZELComServerPort);
  sa.sin_addr.s_addr = htonl(kLoopback);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    GTEST_SKIP() << "port in use";
  }
  ASSERT_EQ(peer_->ZELCom_CIInitialize(nullptr, nullptr), 0);
  // StartHost is not called here, so nothing answers on the local endpoint. A fall back to TCP
  // would connect to the listener above and give another outcome.
  EXPECT_EQ(peer_->ZELCom_CILock(&local_, &me_, 1, 2), ZELERROR_COM_NOT_REACHABLE);
  // A negative result means the listener's queue is empty: no connection was even attempted on the
  // port.
  EXPECT_LT(::accept(fd, nullptr, nullptr), 0);
  ::close(fd);
}

TEST_F(PeerHost, SecondHostProcessNotifiesEveryRegisteredTerminal) {
  StartHost();
  ASSERT_EQ(peer_.Listen(zel::ToUtf16((root_.path() / "peer").string())), 0);
  ASSERT_EQ(peer_->ZELCom_CIRegistClient(&local_, &me_), 0);
  EXPECT_EQ(NextLine(), "regist " + Dec(kLoopback));

  // The terminal registered with the first host, yet this separate process has to find it, so the
  // registration must be visible across host processes. Address 0 asks for every registered
  // terminal.
  auto notifier = HostChild({"notify-event", "0"});
  EXPECT_TRUE(notifier->WaitFor("result 0", std::chrono::seconds(30)));
  Notice n;
  ASSERT_TRUE(peer_.WaitFor(ZELCOM_CMD_NOTIFY_EVENT_OCCURRED, &n));
  EXPECT_EQ(n.value, 7u);
  EXPECT_EQ(n.text, "paper out");

  // Unregistered, no terminal is left to notify.
  ASSERT_EQ(peer_->ZELCom_CIUnRegistClient(&local_, &me_), 0);
  auto again = HostChild({"notify-event", "0"});
  // With address 0 and an empty list the result is "not reachable"; naming one unregistered PC
  // gives "not registered" instead, as the next test shows.
  EXPECT_TRUE(again->WaitFor("result " + std::to_string(ZELERROR_COM_NOT_REACHABLE), std::chrono::seconds(30)));
}

// The event and printing notices of one operator PC follow its
// registration: after the PC unregistered, LinkHost sends it none and says
// so; a PC still registered that no longer listens gives the network's
// error.
TEST_F(PeerHost, APcThatUnregisteredIsSentNoPrinterNoticeAndOneThatVanishedFails) {
  StartHost();
  ASSERT_EQ(peer_.Listen(zel::ToUtf16((root_.path() / "peer").string())), 0);
  ASSERT_EQ(peer_->ZELCom_CIRegistClient(&local_, &me_), 0);
  EXPECT_EQ(NextLine(), "regist " + Dec(kLoopback));
  auto first = HostChild({"notify-event", Dec(kLoopback)});
  EXPECT_TRUE(first->WaitFor("result 0", std::chrono::seconds(30)));
  Notice n;
  ASSERT_TRUE(peer_.WaitFor(ZELCOM_CMD_NOTIFY_EVENT_OCCURRED, &n));

  ASSERT_EQ(peer_->ZELCom_CIUnRegistClient(&local_, &me_), 0);
  EXPECT_EQ(NextLine(), "unregist " + Dec(kLoopback));
  auto after = HostChild({"notify-event", Dec(kLoopback)});
  EXPECT_TRUE(after->WaitFor("result " + std::to_string(ZELERROR_COM_NOT_REGISTERED), std::chrono::seconds(30)));
  // Gives a notice sent by mistake time to arrive. The count must stay at the 1 received before
  // the PC unregistered.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(peer_.Count(ZELCOM_CMD_NOTIFY_EVENT_OCCURRED), 1u) << "nothing sent";

  // Registered again, then gone without a word.
  ASSERT_EQ(peer_->ZELCom_CIRegistClient(&local_, &me_), 0);
  EXPECT_EQ(NextLine(), "regist " + Dec(kLoopback));
  // Stop releases the client without unregistering, so the host still lists this PC. The
  // destructor of peer_ releases the same client once more.
  peer_.Stop();
  auto vanished = HostChild({"notify-event", Dec(kLoopback)});
  auto line = vanished->ReadLine(std::chrono::seconds(60));
  ASSERT_TRUE(line.has_value());
  // Which network error comes back is left open. What counts is that the failure is neither hidden
  // as success nor confused with a PC that had unregistered.
  EXPECT_NE(*line, "result 0");
  EXPECT_NE(*line, "result " + std::to_string(ZELERROR_COM_NOT_REGISTERED));
}

TEST_F(PeerHost, MaintenanceResultSendsItsFileFirstUnderAUniqueName) {
  const fs::path folder = root_.path() / "peer";
  ASSERT_EQ(peer_.Listen(zel::ToUtf16(folder.string())), 0);
  const fs::path log = root_.path() / "nozzle.log";
  zel::test::WriteFile(log, "nozzle check log");

  // No serving host is started: the notifying process connects to the listening peer itself and
  // sends both the file and the notice.
  auto notifier = HostChild({"notify-maintenance", Dec(kLoopback), log.string()});
  EXPECT_TRUE(notifier->WaitFor("result 0", std::chrono::seconds(30)));
  Notice n;
  ASSERT_TRUE(peer_.WaitFor(ZELCOM_CMD_NOTIFY_MAINTENANCE, &n));
  const auto* data = static_cast<const std::uint8_t*>(n.variant.GetData());
  ASSERT_NE(data, nullptr);
  // 24 bytes come before the file name, and the name field holds 512 characters of 2 bytes, 1024
  // in all. The check keeps both memcpy calls below inside the payload.
  ASSERT_GE(static_cast<std::size_t>(n.variant.GetDataSize()) * n.variant.GetDataCount(), 24u + 1024u);
  std::uint32_t inner = 0;
  std::memcpy(&inner, data + 16, 4);
  EXPECT_EQ(n.variant.GetTag(), ZELCOM_TAG_RESULT_FILE);
  EXPECT_EQ(inner, 7116u);
  char16_t name[512] = {};
  std::memcpy(name, data + 24, sizeof name);
  const std::string unique = zel::ToUtf8(zel::U16Field(name, 512));
  ASSERT_FALSE(unique.empty());
  EXPECT_NE(unique, log.string());
  // The notice has just arrived and the file is read without waiting, which works only because the
  // file is sent before the notice.
  EXPECT_EQ(zel::test::ReadFile(folder / unique), "nozzle check log");
}

TEST_F(PeerHost, MaintenanceResultWhoseFileCannotBeSentIsNotNotified) {
  ASSERT_EQ(peer_.Listen(zel::ToUtf16((root_.path() / "peer").string())), 0);
  auto notifier = HostChild({"notify-maintenance", Dec(kLoopback), (root_.path() / "missing.log").string()});
  // missing.log is not created anywhere, so sending the file fails. The process must report that
  // error, and the wait below confirms that no notice went out without its file.
  EXPECT_TRUE(notifier->WaitFor("result " + std::to_string(-1002), std::chrono::seconds(30)));
  Notice n;
  EXPECT_FALSE(peer_.WaitFor(ZELCOM_CMD_NOTIFY_MAINTENANCE, &n, std::chrono::seconds(1)));
}

}  // namespace
