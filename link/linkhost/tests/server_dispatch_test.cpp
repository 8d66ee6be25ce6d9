// LinkHost's dispatch of received bytes: the checks, what reaches which
// handler, the replies, and the files it stores itself.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <mutex>
#include <chrono>
#include <vector>

#include "common/module_path.h"
#include "common/page_info.h"
#include "common/product.h"
#include "common/variant.h"
#include "link/common/com_request.h"
#include "link/common/tests/arrival_transport.h"
#include "link/linkhost/com_server_if.h"
#include "link/tcp/tests/raw_peer.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"
#include "testsupport/trace_lines.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kPeer = 0x0A000007;

struct Calls {
  std::vector<std::string> lines;
};

// The handlers are lambdas without captures, stored as plain function pointers, so they reach the
// running test's record through this pointer. SetUp points it at the fixture's calls_. The lines
// have no lock; tests read and clear them between requests, not during one.
Calls* g_calls = nullptr;

// Each handler adds one line and returns 0, so a nonzero answer in these tests comes from the
// server's own checks or storage. Entries not set here stay null through the empty initialiser;
// DiscoveryServer is one of them, and the port test adds it.
ComServerHandlerTable Handlers() {
  ComServerHandlerTable t{};
  t.RegistTerminal = [](const ZELComClientRecord* c, void*) {
    g_calls->lines.push_back("regist " + std::to_string(c->nIP));
    return 0;
  };
  t.Lock = [](const ZELComClientRecord* c, std::uint32_t printer, std::uint32_t type, void*) {
    g_calls->lines.push_back("lock " + std::to_string(c->nIP) + " " + std::to_string(printer) + " " +
                             std::to_string(type));
    return 0;
  };
  t.SendProductData = [](const ZELComClientRecord*, std::uint32_t, const std::uint8_t*, void*) {
    g_calls->lines.push_back("product");
    return 0;
  };
  t.SendPrintData = [](const ZELComClientRecord*, std::uint32_t, const char16_t*, const std::uint8_t*, void*) {
    g_calls->lines.push_back("page");
    return 0;
  };
  t.CtrlPCTime = [](std::uint32_t mode, std::uint64_t*, void*) {
    g_calls->lines.push_back("time " + std::to_string(mode));
    return 0;
  };
  t.ExecuteMaintenance = [](const ZELComClientRecord*, CZELVariant*, void*) {
    g_calls->lines.push_back("maintenance");
    return 0;
  };
  t.CtrlPrintingStatus = [](const ZELComClientRecord*, std::uint32_t, const char16_t*, std::uint32_t kind,
                            std::uint32_t, const char16_t*, void*) {
    g_calls->lines.push_back("control " + std::to_string(kind));
    return 0;
  };
  t.UserRequest = [](std::uint32_t sender, std::uint32_t version, std::int32_t command, CZELVariant* request,
                     CZELVariant* reply, void*) {
    g_calls->lines.push_back("user " + std::to_string(sender) + " " + std::to_string(version) + " " +
                             std::to_string(command) + " " + std::to_string(request->GetTag()));
    // One command number gets a reply: tag 77 with the 4 bytes of "abc" and its terminating zero.
    // For other numbers the reply is left untouched, which the sender sees as an empty one.
    if (command == 0x10000001) reply->Set(77, 4, 1, "abc");
    return 0;
  };
  return t;
}

// The server configuration file of the installation.
fs::path ServerConfig() {
  char16_t path[kZELPathChars] = {};
  EXPECT_EQ(ZELUtilGetModulePath(ZELSide_Controller, 50, 1, path), 0);
  return zel::PathFromU16(path);
}

void ServeOperatorPCs(const std::u16string& list) {
  const std::u16string key = u"OperatorPCs";
  ASSERT_TRUE(zel::ProfileWrite(ServerConfig(), u"Network", &key, &list));
}

// Runs a real CComServerIF in this process and reaches it in two ways. Receive and ReceiveBytes
// hand bytes straight to ZELComNotifyReceive, with via_ choosing the transport they seem to arrive
// on. RequestFrom and FileFrom, further down, connect to its TCP port instead, so there the
// sender's address is a real one.
class ServerDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = &calls_;
    // The peer the requests come from is an operator PC this control PC serves.
    ServeOperatorPCs(u"10.0.0.0/24");
    server_ = new CComServerIF();
    ASSERT_NE(server_, nullptr);
    const ComServerHandlerTable t = Handlers();
    ASSERT_EQ(server_->ZELCom_SIInitialize(&t, zel::ToUtf16(folder_.string()).c_str()), 0);
  }
  // The server is released and deleted before g_calls is cleared, so a handler still running
  // during the release does not meet a null pointer. The null check covers a SetUp that stopped
  // early.
  void TearDown() override {
    if (server_) {
      server_->ZELCom_SIRelease();
      delete server_;
    }
    g_calls = nullptr;
  }

  // One request as the TCP transport hands it over, from kPeer.
  int Receive(std::int32_t command, std::uint32_t tag, const void* record, std::size_t size,
              std::vector<std::uint8_t>* reply = nullptr, std::uint32_t version = 1) {
    std::string text;
    // A number for which no request text can be built is sent with a text that names no command.
    // Number 0 takes this path in the user request test.
    if (ZELComBuildRequestText(command, &text) != 0) text = "GET /wwwroot/NORVO/Heron/Nothing.aspx HTTP/1.0";
    CZELVariant payload;
    EXPECT_EQ(payload.Set(tag, static_cast<int>(size), 1, record), 0);
    std::vector<std::uint8_t> message;
    EXPECT_EQ(ZELComBuildMessage(ZELCOM_PROTOCOL_TCP, text, version, payload, &message), 0);
    return ReceiveBytes(text.c_str(), message, reply);
  }
  // The message is handed over as it stands, so a test can pass bytes that Receive would not
  // build. The reply block comes from the server and is freed here, after its bytes are copied.
  // Without a reply, block stays null and length 0, and the caller's vector ends up empty.
  int ReceiveBytes(const char* text, const std::vector<std::uint8_t>& message, std::vector<std::uint8_t>* reply) {
    ZELComEndpoint from{};
    from.nAddress = kPeer;
    std::uint8_t* block = nullptr;
    std::uint32_t length = 0;
    const int rc = server_->ZELComNotifyReceive(via_, from, ZELComEndpoint{}, text, message.data(),
                                                static_cast<std::uint32_t>(message.size()), &block, &length);
    if (reply) reply->assign(block, block + length);
    tcp_.ZELComIFFree(block);
    return rc;
  }

  zel::test::StagedRoot root_;
  fs::path folder_ = root_.path() / "received";
  CComServerIF* server_ = nullptr;
  CArrivalTransport tcp_{ZELCOM_PROTOCOL_TCP};
  CArrivalTransport local_{ZELCOM_PROTOCOL_LOCAL};
  IZELCommunicationModuleIF* via_ = &tcp_;  // the transport requests arrive on
  Calls calls_;
};

// Another program's socket on the port, bound to every address.
class PortHolder {
 public:
  // SOCK_CLOEXEC keeps the socket out of child processes, which would otherwise hold the port
  // after this object is gone.
  PortHolder(int type, int port) : fd_(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    // The steps stop at the first failure. Only a TCP socket has to listen as well; a UDP socket
    // holds its port once bound. Tests check Held, since a constructor that could not take the
    // port reports nothing else.
    held_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            (type != SOCK_STREAM || ::listen(fd_, 1) == 0);
  }
  ~PortHolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

TEST_F(ServerDispatch, AStartWhosePortAnotherProgramHoldsFailsAndTracesThePort) {
  // SetUp has already started the server. It has to give up its ports first, or PortHolder could
  // not bind them.
  server_->ZELCom_SIRelease();
  ComServerHandlerTable t = Handlers();
  t.DiscoveryServer = [](const std::uint32_t*, void*) { return 0; };  // listens on UDP too
  zel::test::TraceLines trace;
  ASSERT_TRUE(trace.Running());
  for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
    SCOPED_TRACE(type == SOCK_STREAM ? "TCP" : "UDP");
    {
      PortHolder other(type, 33200);
      ASSERT_TRUE(other.Held());
      // Discards lines traced earlier, so that in the second round the error of the first is not
      // taken for a new one.
      trace.Take();
      EXPECT_EQ(server_->ZELCom_SIInitialize(&t, zel::ToUtf16(folder_.string()).c_str()), -7005);
      bool traced = false;
      for (const std::string& line : trace.Take())
        if (line.find("Port 33200 Listen Error") != std::string::npos) traced = true;
      EXPECT_TRUE(traced);
      // A failed start is released too, before the next one. PortHolder then goes out of scope at
      // the end of the block and frees the port for the start that must succeed.
      server_->ZELCom_SIRelease();
    }
    // Once the port is free the start succeeds, and a second start of the
    // same ports in this process is no failure.
    ASSERT_EQ(server_->ZELCom_SIInitialize(&t, zel::ToUtf16(folder_.string()).c_str()), 0);
    // Frees the ports for the UDP round. After the last round TearDown releases the server a
    // second time.
    server_->ZELCom_SIRelease();
  }
}

TEST_F(ServerDispatch, LockChecks) {
  // The fields are the requester's address, the printer and the lock type. Each refused case below
  // changes one thing only: the tag, the length, the version or the address.
  const ZELComPrinterValueRecord lock{kPeer, 1, 2};
  EXPECT_EQ(Receive(ZELCOM_CMD_LOCK, ZELCOM_TAG_CLIENT, &lock, sizeof lock), -1004);
  // 8 bytes hold the address and the printer but not the type, so the length does not fit the
  // record the tag stands for.
  EXPECT_EQ(Receive(ZELCOM_CMD_LOCK, ZELCOM_TAG_LOCK, &lock, 8), -1004);
  EXPECT_EQ(Receive(ZELCOM_CMD_LOCK, ZELCOM_TAG_LOCK, &lock, sizeof lock, nullptr, 2), -7013);
  const ZELComPrinterValueRecord claimed{kPeer + 1, 1, 2};
  EXPECT_EQ(Receive(ZELCOM_CMD_LOCK, ZELCOM_TAG_LOCK, &claimed, sizeof claimed), -1004);
  // Checked before the good request, so that the four refusals cannot hide behind its line.
  EXPECT_TRUE(calls_.lines.empty());
  EXPECT_EQ(Receive(ZELCOM_CMD_LOCK, ZELCOM_TAG_LOCK, &lock, sizeof lock), 0);
  EXPECT_EQ(calls_.lines, std::vector<std::string>{"lock " + std::to_string(kPeer) + " 1 2"});
}

// Setting the clock, a shut-down order and cancelling a product change this
// computer: only a registered terminal's requests reach their handlers.
TEST_F(ServerDispatch, RequestsThatChangeThisComputerComeFromRegisteredTerminalsOnly) {
  // The lambdas below capture this by reference. The loop changes it before each send, so one
  // table of cases serves both transports.
  std::uint32_t requester = kPeer;  // as the payload names it
  auto time = [&](std::uint32_t mode) {
    const ZELComTimeRecord rec{mode, 0, 1700000000};
    return Receive(ZELCOM_CMD_CTRL_PC_TIME, ZELCOM_TAG_TIME, &rec, sizeof rec);
  };
  // Builds the record in its wire layout: 4 bytes of requester address, 4 bytes with the size of
  // the block, the variant block itself, then 4 zero bytes. The third number of the inner header
  // is the order's id, and 24 at its start is the size of the header, six numbers of 4 bytes.
  auto order = [&](std::int32_t maintenance_id) {
    const std::int32_t header[6] = {24, 0, maintenance_id, 1, 0, 0};
    CZELVariant v;
    EXPECT_EQ(v.Set(7126, sizeof header, 1, header), 0);
    // The first 8 bytes are reserved for the address and the size, which are copied in once the
    // block's size is known.
    std::vector<std::uint8_t> rec(8);
    const std::uint32_t size = static_cast<std::uint32_t>(v.GetBlockSize());
    std::memcpy(rec.data(), &requester, 4);
    std::memcpy(rec.data() + 4, &size, 4);
    const auto* block = static_cast<const std::uint8_t*>(v.GetBlock());
    rec.insert(rec.end(), block, block + size);
    rec.resize(rec.size() + 4, 0);
    return Receive(ZELCOM_CMD_EXECUTE_MAINTENANCE, ZELCOM_TAG_MAINTENANCE, rec.data(), rec.size());
  };
  auto control = [&](std::uint32_t kind) {
    // make_unique zeroes the record, so the fields not set here go out as 0.
    auto rec = std::make_unique<ZELComPrintControlRecord>();
    rec->nClientIP = requester;
    rec->nPrinterID = 1;
    zel::U16Copy(rec->szProductID, 64, u"P-1");
    rec->nKind = kind;
    return Receive(ZELCOM_CMD_CTRL_PRINTING_STATUS, ZELCOM_TAG_PRINT_CONTROL, rec.get(), sizeof *rec);
  };
  // One request and what it should leave: call is the handler's line, and guarded says whether the
  // request needs a registered terminal. The pairs differ only in a number, such as mode 0 against
  // mode 1, so the check must look inside the request and not just at its command.
  struct Case {
    const char* what;
    std::function<int()> send;
    const char* call;
    bool guarded;
  };
  const Case cases[] = {
      {"set the time", [&] { return time(0); }, "time 0", true},
      {"read the time", [&] { return time(1); }, "time 1", false},
      {"shut down", [&] { return order(3); }, "maintenance", true},
      {"another order", [&] { return order(2); }, "maintenance", false},
      {"cancel a product", [&] { return control(0); }, "control 0", true},
      {"pause printing", [&] { return control(1); }, "control 1", false},
  };
  const std::uint32_t kOther = 0x0A000009;
  struct Terminal {
    const char* what;
    IZELCommunicationModuleIF* via;
    std::uint32_t registered;  // 0: none
    bool allowed;
  };
  // Each row runs with each of the six requests. In the local rows the payload names loopback,
  // though ReceiveBytes still gives kPeer as the endpoint address. The fourth row registers kPeer
  // and is refused, the fifth registers loopback and passes; so over the local transport the
  // endpoint address does not count as the terminal.
  const Terminal terminals[] = {
      {"no terminal registered", &tcp_, 0, false},
      {"another terminal registered", &tcp_, kOther, false},
      {"the peer registered", &tcp_, kPeer, true},
      {"this computer, over the local transport, unregistered", &local_, kPeer, false},
      {"this computer, over the local transport, registered", &local_, kZELComLoopback, true},
  };
  for (const Terminal& t : terminals) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(t.what) + ": " + c.what);
      // Empties the list left by the previous case. The list can hold zeros for places without a
      // terminal, and those are passed over.
      for (std::uint32_t a : server_->Terminals().List())
        if (a) server_->Terminals().UnregistIPaddr(a);
      if (t.registered) {
        ASSERT_EQ(server_->Terminals().RegistIPaddr(t.registered), 0);
      }
      via_ = t.via;
      requester = t.via == &local_ ? kZELComLoopback : kPeer;
      calls_.lines.clear();
      // With another terminal registered, "set the time" is guarded and not allowed: the answer is
      // -1000 and no line appears. "Read the time" is not guarded, so the same terminal gets 0 and
      // the line "time 1".
      const bool passes = t.allowed || !c.guarded;
      EXPECT_EQ(c.send(), passes ? 0 : -1000);
      EXPECT_EQ(calls_.lines, passes ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }
  }
}

TEST_F(ServerDispatch, CutMessagesAreRefused) {
  const ZELComPrinterValueRecord lock{kPeer, 1, 2};
  CZELVariant payload;
  ASSERT_EQ(payload.Set(ZELCOM_TAG_LOCK, sizeof lock, 1, &lock), 0);
  std::string text;
  ASSERT_EQ(ZELComBuildRequestText(ZELCOM_CMD_LOCK, &text), 0);
  std::vector<std::uint8_t> message;
  ASSERT_EQ(ZELComBuildMessage(ZELCOM_PROTOCOL_TCP, text, 1, payload, &message), 0);
  // An empty message, one of 11 bytes and one that lacks its last 8 bytes. The request text is
  // passed whole each time, so the refusal is due to the bytes alone.
  for (std::size_t cut : {std::size_t{0}, std::size_t{11}, message.size() - 8}) {
    std::vector<std::uint8_t> part(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(ReceiveBytes(text.c_str(), part, nullptr), -1004) << cut;
  }
  EXPECT_TRUE(calls_.lines.empty());
}

TEST_F(ServerDispatch, UserRequestsAndNumbersWithoutHandler) {
  const std::uint32_t value = 5;
  std::vector<std::uint8_t> reply;
  // The version, 3 here, is passed on to the handler, whereas a lock request with version 2 is
  // refused before its handler.
  EXPECT_EQ(Receive(0x10000001, 9999, &value, sizeof value, &reply, 3), 0);
  // 12 bytes of block header, holding tag, size and count, and then the 4 bytes of "abc" with its
  // zero.
  ASSERT_EQ(reply.size(), 16u);
  std::uint32_t tag = 0;
  std::memcpy(&tag, reply.data(), 4);
  EXPECT_EQ(tag, 77u);
  // A text naming no command reaches the same entry with number 0.
  EXPECT_EQ(Receive(0, 9999, &value, sizeof value, &reply), 0);
  EXPECT_TRUE(reply.empty());
  // 268435457 is 0x10000001 in decimal. The second line has version 1, the default of Receive, and
  // command 0, for the text that named no command.
  EXPECT_EQ(calls_.lines, (std::vector<std::string>{"user " + std::to_string(kPeer) + " 3 268435457 9999",
                                                    "user " + std::to_string(kPeer) + " 1 0 9999"}));
}

TEST_F(ServerDispatch, GetReachableIpAnswersTheSendersAddress) {
  const ZELComAddressRecord rec{0x01020304, {0, 0}};
  std::vector<std::uint8_t> reply;
  ASSERT_EQ(Receive(ZELCOM_CMD_GET_REACHABLE_IP, ZELCOM_TAG_ADDRESS, &rec, sizeof rec, &reply), 0);
  // 12 bytes of block header and a record of 12 bytes. The address is the first field of the
  // record, so it is the fourth number of the reply.
  ASSERT_EQ(reply.size(), 24u);
  std::uint32_t head[4] = {};
  std::memcpy(head, reply.data(), sizeof head);
  EXPECT_EQ(head[0], ZELCOM_TAG_ADDRESS);
  EXPECT_EQ(head[3], kPeer);
}

TEST_F(ServerDispatch, ExistingProductFileIsKeptAndTheHandlerCalled) {
  CZELProduct product(false);
  ASSERT_EQ(product.SetProductID(u"P-7"), 0);
  ZELComProductSendRecord rec{kPeer, 1, {}};
  SZELProductInfo info{};
  ASSERT_EQ(product.GetProductInfo(info), 0);
  std::memcpy(rec.byProduct, &info, sizeof info);
  fs::create_directories(folder_ / "P-7");
  // "kept" is not what the server would write for this product, so if it stored the record over
  // the file, the content would change.
  zel::test::WriteFile(folder_ / "P-7" / "P-7.pdct", "kept");
  EXPECT_EQ(Receive(ZELCOM_CMD_SEND_PRODUCT_DATA, ZELCOM_TAG_PRODUCT, &rec, sizeof rec), 0);
  EXPECT_EQ(zel::test::ReadFile(folder_ / "P-7" / "P-7.pdct"), "kept");
  EXPECT_EQ(calls_.lines, std::vector<std::string>{"product"});
}

TEST_F(ServerDispatch, PageFileThatCannotBeStoredIsAnError) {
  ZELComPageRecord rec{};
  rec.nIP = kPeer;
  zel::U16Copy(rec.szProductID, 64, u"P-8");
  CZELPageInfo page;
  ASSERT_EQ(page.SetPageNo(1), 0);
  SZELPageInfo record{};
  ASSERT_EQ(page.GetPageRecord(record), 0);
  std::memcpy(rec.byPage, &record, sizeof record);
  // The temporary folder the file is written in first cannot be made.
  char16_t temp[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetTemporaryFolder(temp, false), 0);
  fs::path blocked = zel::PathFromU16(temp);
  // A path that ends in a slash has no file name, and its parent is the same folder without the
  // slash. The plain form is needed because a file is to be created under that very name.
  if (!blocked.has_filename()) blocked = blocked.parent_path();
  // Whatever is there is removed and a plain file takes the folder's name, so creating the folder
  // fails. The parent is created first, since the file could not be written without it.
  fs::remove_all(blocked);
  fs::create_directories(blocked.parent_path());
  zel::test::WriteFile(blocked, "not a folder");
  // Any error will do here. The empty record of calls shows that the page is stored before the
  // handler is told of it; a failed store stops the request.
  EXPECT_NE(Receive(ZELCOM_CMD_SEND_PRINT_DATA, ZELCOM_TAG_PAGE, &rec, sizeof rec), 0);
  EXPECT_TRUE(calls_.lines.empty());

  // With the obstacle gone the same record succeeds, so the failure above was due to the folder
  // and not to the request.
  fs::remove(blocked);
  EXPECT_EQ(Receive(ZELCOM_CMD_SEND_PRINT_DATA, ZELCOM_TAG_PAGE, &rec, sizeof rec), 0);
  EXPECT_EQ(calls_.lines, std::vector<std::string>{"page"});
  char16_t name[512] = {};
  ASSERT_EQ(zel::GeneratePageInfoFileName(u"P-8", ZEL_PAGE_FILE_INFO, 1, false, name), 0);
  EXPECT_TRUE(fs::exists(folder_ / "P-8" / zel::ToUtf8(name)));
}

}  // namespace

namespace {

// One request over TCP to port 33200 from a loopback address of its own;
// the final answer, or INT32_MIN when the exchange broke.
int RequestFrom(const char* from, std::int32_t command, std::uint32_t tag, const void* record, std::size_t size) {
  std::string text;
  if (ZELComBuildRequestText(command, &text) != 0) return INT32_MIN;
  CZELVariant payload;
  if (payload.Set(tag, static_cast<int>(size), 1, record) != 0) return INT32_MIN;
  std::vector<std::uint8_t> message;
  if (ZELComBuildMessage(ZELCOM_PROTOCOL_TCP, text, 1, payload, &message) != 0) return INT32_MIN;
  try {
    linktest::RawPeer peer(33200, from);
    peer.Frame("str", text);
    if (peer.ReadResult() != 0) return INT32_MIN;
    peer.Frame("bin", std::string(message.begin(), message.end()));
    if (peer.ReadResult() != 0) return INT32_MIN;
    CFrameHeader h;
    if (!peer.ReadHeader(&h)) return INT32_MIN;
    // A request with a reply, such as the one for the reachable address, gets the reply as a
    // binary frame first. It has to be read to its end and acknowledged with 0 before the final
    // result comes.
    if (h.IsBinary()) {  // a reply, then the result
      std::string reply(static_cast<std::size_t>(h.length), '\0');
      if (!peer.ReadBytes(reply.data(), reply.size())) return INT32_MIN;
      peer.Result(0);
      return peer.ReadResult();
    }
    // The header has already been read to tell the two cases apart, so only the 4 bytes of the
    // result are left to read.
    std::int32_t r = INT32_MIN;
    if (!h.IsResult() || !peer.ReadBytes(&r, 4)) return INT32_MIN;
    return r;
  } catch (const std::exception&) {
    return INT32_MIN;
  }
}

std::uint32_t Address(const char* dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  return ntohl(a.s_addr);
}

}  // namespace

// Over the network only the operator PCs the server configuration lists
// may register, set the clock or lock a printer; others may still ask what
// changes nothing.
TEST_F(ServerDispatch, OperatorPCsNotListedAreRefusedAllButQuestions) {
  // The server runs with the list SetUp wrote, so it is stopped, the list is replaced and it
  // starts again.
  server_->ZELCom_SIRelease();
  ServeOperatorPCs(u"127.0.0.2, 127.0.4.0/24");
  const ComServerHandlerTable t = Handlers();
  ASSERT_EQ(server_->ZELCom_SIInitialize(&t, zel::ToUtf16(folder_.string()).c_str()), 0);
  struct Peer {
    const char* address;
    bool listed;
  };
  const Peer peers[] = {{"127.0.0.2", true}, {"127.0.4.9", true}, {"127.0.0.3", false}, {"127.0.5.9", false}};
  for (const Peer& p : peers) {
    SCOPED_TRACE(p.address);
    // Registrations of the peer before are dropped, so the check of IsRegistered below speaks for
    // this peer alone.
    for (std::uint32_t a : server_->Terminals().List())
      if (a) server_->Terminals().UnregistIPaddr(a);
    const std::uint32_t me = Address(p.address);
    calls_.lines.clear();
    const ZELComClientRecord client{me};
    const int changed = p.listed ? 0 : -1000;
    // Registering comes first because setting the clock also needs a registered terminal. In
    // another order a listed peer would be refused for that reason.
    EXPECT_EQ(RequestFrom(p.address, ZELCOM_CMD_REGIST_TERMINAL, ZELCOM_TAG_CLIENT, &client, sizeof client), changed);
    EXPECT_EQ(server_->Terminals().IsRegistered(me), p.listed);
    const ZELComTimeRecord set{0, 0, 1700000000};
    EXPECT_EQ(RequestFrom(p.address, ZELCOM_CMD_CTRL_PC_TIME, ZELCOM_TAG_TIME, &set, sizeof set), changed);
    const ZELComPrinterValueRecord lock{me, 1, 2};
    EXPECT_EQ(RequestFrom(p.address, ZELCOM_CMD_LOCK, ZELCOM_TAG_LOCK, &lock, sizeof lock), changed);
    // Questions are answered for every peer.
    const ZELComTimeRecord get{1, 0, 0};
    EXPECT_EQ(RequestFrom(p.address, ZELCOM_CMD_CTRL_PC_TIME, ZELCOM_TAG_TIME, &get, sizeof get), 0);
    const ZELComAddressRecord where{me, {0, 0}};
    EXPECT_EQ(RequestFrom(p.address, ZELCOM_CMD_GET_REACHABLE_IP, ZELCOM_TAG_ADDRESS, &where, sizeof where), 0);
    // The lines appear in the order of the requests. The question for the reachable address adds
    // none, since no handler of the table takes part in it. A peer that is not listed leaves just
    // the line of reading the time.
    const std::vector<std::string> listed{"regist " + std::to_string(me), "time 0",
                                          "lock " + std::to_string(me) + " 1 2", "time 1"};
    EXPECT_EQ(calls_.lines, p.listed ? listed : std::vector<std::string>{"time 1"});
  }
}

namespace {

// A file stored over TCP from a loopback address of its own: the answer
// to its bytes (0 when stored), or INT32_MIN when the exchange broke.
int FileFrom(const char* from, const std::u16string& name, const std::string& bytes) {
  try {
    linktest::RawPeer peer(33200, from);
    // The string "File" in place of a request text opens a file transfer. Name and content then
    // follow as frames of their own, each answered with a result.
    peer.Frame("str", "File");
    if (peer.ReadResult() != 0) return INT32_MIN;
    // The name travels as UTF-16 without a terminating zero, 2 bytes for each unit, so its length
    // is given by the header alone.
    peer.Header("bin", name.size() * 2);
    peer.Send(name.data(), name.size() * 2);
    if (peer.ReadResult() != 0) return INT32_MIN;
    peer.Frame("file", bytes);
    // A refusal of the bytes is returned at once. After a 0 one more result closes the exchange,
    // and that one is returned.
    const std::int32_t stored = peer.ReadResult();
    if (stored != 0) return stored;
    return peer.ReadResult();
  } catch (const std::exception&) {
    return INT32_MIN;
  }
}

}  // namespace

// The control PC takes files only from registered terminals it serves: the
// page images of a product the peer announced, or a maintenance order's
// unique name; within the peer's budget; a file no request names goes.
TEST_F(ServerDispatch, FilesOnlyFromRegisteredTerminalsWithinTheirBudget) {
  server_->ZELCom_SIRelease();
  ServeOperatorPCs(u"127.0.0.2, 127.0.0.4");
  const ComServerHandlerTable t = Handlers();
  ASSERT_EQ(server_->ZELCom_SIInitialize(&t, zel::ToUtf16(folder_.string()).c_str()), 0);
  CZELComReceivedFiles::Limits limits;
  // Small enough for a few hundred bytes to reach it: two files of 300 bytes fit, a further one of
  // 500 does not.
  limits.budget_per_peer = 1000;
  // Long enough for the cases below and the order to arrive before the
  // order's file would count as unnamed, also on a loaded machine.
  limits.unnamed = std::chrono::milliseconds(5000);
  server_->ReceivedFiles().SetLimits(limits);
  const std::uint32_t me = Address("127.0.0.2");
  const ZELComClientRecord client{me};
  ASSERT_EQ(RequestFrom("127.0.0.2", ZELCOM_CMD_REGIST_TERMINAL, ZELCOM_TAG_CLIENT, &client, sizeof client), 0);
  // Its product P-1 announced.
  CZELProduct product(false);
  ASSERT_EQ(product.SetProductID(u"P-1"), 0);
  ZELComProductSendRecord rec{me, 1, {}};
  SZELProductInfo info{};
  ASSERT_EQ(product.GetProductInfo(info), 0);
  std::memcpy(rec.byProduct, &info, sizeof info);
  // Announcing the product is what makes page names below /P-1/ acceptable from this peer. P-9 is
  // not announced, and its page is refused in the table.
  ASSERT_EQ(RequestFrom("127.0.0.2", ZELCOM_CMD_SEND_PRODUCT_DATA, ZELCOM_TAG_PRODUCT, &rec, sizeof rec), 0);

  const std::u16string order_file = u"0f8e5a52-3c1d-4b7e-9a60-2d4c8b1e7f03";
  struct Case {
    const char* what;
    const char* from;
    std::u16string name;
    std::size_t size;
    int result;
    const char* stored;  // below the receive folder; null: nothing stored
  };
  // The order of the rows matters for the budget. The first two files take 600 of the 1000 bytes,
  // so the 500 of the third would make 1100 and give -1003. The remaining files are 10 bytes each
  // and would fit, so their refusals come from the name or from the peer.
  const Case cases[] = {
      {"a page image of its product", "127.0.0.2", u"/P-1/P-1_0001.jpg", 300, 0, "P-1/P-1_0001.jpg"},
      {"a maintenance order's file", "127.0.0.2", order_file, 300, 0, "0f8e5a52-3c1d-4b7e-9a60-2d4c8b1e7f03"},
      {"past its budget", "127.0.0.2", u"/P-1/P-1_0002.jpg", 500, -1003, nullptr},
      {"a product it never announced", "127.0.0.2", u"/P-9/P-9_0001.jpg", 10, -1004, nullptr},
      {"a name nothing asks for", "127.0.0.2", u"notes.txt", 10, -1004, nullptr},
      {"a listed peer not registered", "127.0.0.4", u"/P-1/P-1_0003.jpg", 10, -1000, nullptr},
      {"a peer not listed", "127.0.0.3", u"1f8e5a52-3c1d-4b7e-9a60-2d4c8b1e7f03", 10, -1000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FileFrom(c.from, c.name, std::string(c.size, 'i')), c.result);
    if (c.stored) {
      EXPECT_TRUE(fs::exists(folder_ / c.stored));
    }
  }
  // A refused transfer must leave nothing behind, neither a file nor the folder of a product that
  // was not announced.
  EXPECT_FALSE(fs::exists(folder_ / "P-1" / "P-1_0002.jpg"));
  EXPECT_FALSE(fs::exists(folder_ / "P-9"));
  EXPECT_FALSE(fs::exists(folder_ / "notes.txt"));
  EXPECT_FALSE(fs::exists(folder_ / "1f8e5a52-3c1d-4b7e-9a60-2d4c8b1e7f03"));

  // The order names its file; the page image stays unnamed and goes.
  std::vector<std::uint8_t> order(8);
  {
    // The same six-number header as in the test of registered terminals, this time with the id 2
    // and followed by the file name. Here the name is what ties the stored file to the order.
    std::vector<std::int32_t> header = {24, 0, 2, 1, 0, 0};
    std::vector<std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(header.data()),
                                   reinterpret_cast<const std::uint8_t*>(header.data() + header.size()));
    const auto* n = reinterpret_cast<const std::uint8_t*>(order_file.data());
    // The characters are appended as raw bytes without a terminating zero; the size of the variant
    // marks where the name ends.
    data.insert(data.end(), n, n + order_file.size() * 2);
    CZELVariant v;
    ASSERT_EQ(v.Set(7126, static_cast<int>(data.size()), 1, data.data()), 0);
    // The outer layout is the requester's address, the block size, the block and 4 zero bytes.
    const std::uint32_t size = static_cast<std::uint32_t>(v.GetBlockSize());
    std::memcpy(order.data(), &me, 4);
    std::memcpy(order.data() + 4, &size, 4);
    const auto* block = static_cast<const std::uint8_t*>(v.GetBlock());
    order.insert(order.end(), block, block + size);
    order.resize(order.size() + 4, 0);
  }
  ASSERT_EQ(RequestFrom("127.0.0.2", ZELCOM_CMD_EXECUTE_MAINTENANCE, ZELCOM_TAG_MAINTENANCE, order.data(), order.size()),
            0);
  // The limit set above is 5 seconds, and the longer wait leaves room for a slow machine.
  EXPECT_TRUE(zel::test::WaitFor([&] { return !fs::exists(folder_ / "P-1" / "P-1_0001.jpg"); },
                                  std::chrono::seconds(30)))
      << "the unnamed page image goes after the limit";
  EXPECT_TRUE(fs::exists(folder_ / order_file));
  // The budget is free again once the unnamed file went.
  EXPECT_EQ(FileFrom("127.0.0.2", u"/P-1/P-1_0002.jpg", std::string(500, 'i')), 0);
}

namespace {

// An operator PC's listener on port 32200 of one loopback address that
// answers every exchange and keeps the last payload bytes of each message.
class AnsweringPc {
 public:
  // The thread starts in the constructor's body, when all members exist. It serves one connection
  // after the other; an exchange that breaks is dropped and the next accept follows, and an error
  // from accept ends the thread.
  explicit AnsweringPc(const char* address)
      : acceptor_(io_, {boost::asio::ip::make_address_v4(address), 32200}) {
    thread_ = std::thread([this] {
      for (;;) {
        boost::system::error_code ec;
        boost::asio::ip::tcp::socket socket(io_);
        acceptor_.accept(socket, ec);
        if (ec) return;
        linktest::RawPeer peer(std::move(socket));
        CFrameHeader h;
        std::string text, message;
        if (!peer.ReadHeader(&h) || !h.IsString()) continue;
        text.resize(h.length);
        if (!peer.ReadBytes(text.data(), text.size())) continue;
        peer.Result(0);
        if (!peer.ReadHeader(&h) || !h.IsBinary()) continue;
        message.resize(h.length);
        if (!peer.ReadBytes(message.data(), message.size())) continue;
        // The first result acknowledges the message and the second is the final answer the sender
        // waits for.
        peer.Result(0);
        peer.Result(0);
        // The message is kept only after the answers went out, so the sender may be done a moment
        // before Messages shows it. The test therefore polls.
        std::lock_guard lk(lock_);
        messages_.push_back(message);
      }
    });
  }
  ~AnsweringPc() {
    // Wakes the blocking accept.
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    // The thread uses acceptor_, so it has to end before the acceptor is closed and the members
    // are destroyed.
    thread_.join();
    boost::system::error_code ec;
    acceptor_.close(ec);
  }
  // Returns a copy made under the lock, so the caller can go through it while the thread adds
  // more.
  std::vector<std::string> Messages() {
    std::lock_guard lk(lock_);
    return messages_;
  }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::mutex lock_;
  std::vector<std::string> messages_;
  std::thread thread_;
};

}  // namespace

// A notice to every operator PC waits for none of them: one that accepts
// and never answers holds up only its own notices, the others get theirs
// at once and in order.
TEST_F(ServerDispatch, ANoticeToEveryPcWaitsForNoneOfThem) {
  // Accepts (its backlog does) and never answers.
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor silent(io, {boost::asio::ip::make_address_v4("127.0.0.5"), 32200});
  AnsweringPc live("127.0.0.6");
  ASSERT_EQ(server_->Terminals().RegistIPaddr(Address("127.0.0.5")), 0);
  ASSERT_EQ(server_->Terminals().RegistIPaddr(Address("127.0.0.6")), 0);
  // Address 0 stands for every registered terminal.
  const ZELComClientInfo every{0, {0, 0}};
  std::vector<std::uint8_t> events(kZELComEventInfoSize, 0);
  const auto begin = std::chrono::steady_clock::now();
  // The printer number serves as a serial number, 1 to 5, by which the order of arrival is checked
  // at the end. The silent PC is registered first, so a server that sent to one after the other
  // would be held up by it at once.
  for (std::uint32_t printer = 1; printer <= 5; ++printer)
    EXPECT_EQ(server_->ZELCom_SINotifyEventOccurred(&every, printer, events.data()), 0);
  // A send to the silent PC waits 10 s for its answer.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
  std::vector<std::string> got;
  // Asks every 50 ms for up to 5 seconds. The result of the wait is not used; the count asserted
  // below decides and shows how many arrived.
  zel::test::WaitFor([&] {
    got = live.Messages();
    return got.size() >= 5;
  }, 5s, 50ms);
  ASSERT_EQ(got.size(), 5u);
  // 8 seconds is less than the 10 a single send to the silent PC takes, so none of the notices can
  // have waited for it.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 8s);
  for (std::size_t i = 0; i < got.size(); ++i) {
    // The event record follows its block header {tag, size, count 1}.
    const std::uint32_t head[3] = {ZELCOM_TAG_EVENT, sizeof(ZELComEventRecord), 1};
    const std::string marker(reinterpret_cast<const char*>(head), sizeof head);
    // The record does not start at a fixed place in the message, so its 12-byte header is searched
    // for. A missing header must stop the test here, or the copy below would read from a
    // meaningless offset.
    const std::size_t at = got[i].find(marker);
    ASSERT_NE(at, std::string::npos);
    std::uint32_t printer = 0;
    std::memcpy(&printer, got[i].data() + at + sizeof head, 4);
    // The printer is the first field after the header. Message 0 must carry printer 1, message 1
    // printer 2 and so on, which proves the order as well as the number.
    EXPECT_EQ(printer, i + 1);
  }
  for (std::uint32_t a : server_->Terminals().List())
    if (a) server_->Terminals().UnregistIPaddr(a);
}
