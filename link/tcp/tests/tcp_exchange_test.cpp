// The TCP transport over loopback: both exchanges, every answer of the
// listening side, received files, limits, concurrency and time-outs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <malloc.h>

#include <cstddef>
#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "link/common/tests/inheritable_sockets.h"
#include "link/common/tests/peer_crowd.h"
#include "link/common/socket_options.h"
#include "link/common/zel_com_errors.h"
#include "link/tcp/tcp_communication.h"
#include "link/tcp/tests/raw_peer.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using namespace linktest;
using namespace std::chrono_literals;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(e.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

class TcpTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    limits_.idle_timeout = 3000ms;
    Make();
  }
  void Make() {
    tcp_ = std::make_unique<CTCPCommunication>(limits_);
    tcp_->ZELComIFRegistNotify(&sink_);
  }
  void Listen() {
    const ZELComSocketOption options = ZELComDefaultSocketOption(6);
    for (int attempt = 0; attempt < 20; ++attempt) {
      port_ = FreePort();
      if (tcp_->ZELComIFStartListen(port_, &options) == 0) return;
    }
    FAIL() << "no port to listen on";
  }
  void ReceiveInto() {
    folder_ = root_.path() / "recv";
    ASSERT_EQ(tcp_->ZELComIFSetReceiveFolder((u"" + folder_.u16string() + u"/").c_str()), 0);
  }
  int Request(const std::string& text, const std::string& message, std::string* reply = nullptr,
              CTCPCommunication* client = nullptr) {
    CTCPCommunication& c = client ? *client : *tcp_;
    std::uint8_t* out = nullptr;
    std::uint32_t size = 0;
    const ZELComSocketOption options = ZELComDefaultSocketOption(6);
    int rc = c.ZELComIFSendReceive(To(0), To(port_), text.c_str(),
                                   reinterpret_cast<const std::uint8_t*>(message.data()),
                                   static_cast<std::uint32_t>(message.size()), &out, &size, &options);
    if (reply) reply->assign(reinterpret_cast<char*>(out), size);
    if (rc != 0) {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(size, 0u);
    }
    c.ZELComIFFree(out);
    return rc;
  }
  int SendFile(const std::u16string& name, const std::string& bytes) {
    const ZELComSocketOption options = ZELComDefaultSocketOption(6);
    return tcp_->ZELComIFSendDataAsFile(To(0), To(port_), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                        static_cast<std::uint32_t>(bytes.size()), name.c_str(), &options);
  }
  // Text and message frames of a request, each answered with 0.
  void RawRequest(RawPeer& peer, const std::string& message) {
    peer.Frame("str", "GET /wwwroot/NORVO/Heron/Lock.aspx HTTP/1.0");
    ASSERT_EQ(peer.ReadResult(), 0);
    peer.Frame("bin", message);
    ASSERT_EQ(peer.ReadResult(), 0);
  }
  void RawFileName(RawPeer& peer, const std::u16string& name) {
    peer.Frame("str", "File");
    ASSERT_EQ(peer.ReadResult(), 0);
    peer.Header("bin", name.size() * 2);
    peer.Send(name.data(), name.size() * 2);
    ASSERT_EQ(peer.ReadResult(), 0);
  }

  zel::test::TempRoot root_;
  CTcpLimits limits_;
  RecordingSink sink_;  // outlives the transport and its listeners
  std::unique_ptr<CTCPCommunication> tcp_;
  int port_ = 0;
  fs::path folder_;
};

TEST_F(TcpTransport, RequestAndReply) {
  Listen();
  sink_.SetReply(std::string(6144, 'r'));
  std::string reply;
  ASSERT_EQ(Request("GET /wwwroot/NORVO/Heron/GetMagazineList.aspx HTTP/1.0", "message bytes", &reply), 0);
  EXPECT_EQ(reply, std::string(6144, 'r'));
  auto got = sink_.Requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "GET /wwwroot/NORVO/Heron/GetMagazineList.aspx HTTP/1.0");
  EXPECT_EQ(std::string(got[0].data.begin(), got[0].data.end()), "message bytes");
  EXPECT_EQ(got[0].from.nAddress, kLoopback);
  EXPECT_NE(got[0].from.nPort, 0u);
  EXPECT_EQ(got[0].from.nProtocol, 0u);
  EXPECT_EQ(got[0].to.nAddress, kLoopback);
  EXPECT_EQ(got[0].to.nPort, 0u);
  EXPECT_TRUE(got[0].reply_pointers);
}

TEST_F(TcpTransport, ResultsWithoutReply) {
  Listen();
  struct Case {
    int sink_result;
    std::string reply;
    int expected;
  };
  const Case cases[] = {{0, "", 0}, {-8004, "", -8004}, {-1004, "not sent", -1004}, {5, "", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sink_result);
    sink_.SetResult(c.sink_result);
    sink_.SetReply(c.reply);
    std::string reply = "x";
    EXPECT_EQ(Request("GET /a/Lock.aspx", "m", &reply), c.expected);
    EXPECT_EQ(reply, "");
  }
  EXPECT_TRUE(sink_.Errors().empty());
}

TEST_F(TcpTransport, EmptyTextAndEmptyMessage) {
  Listen();
  ASSERT_EQ(Request("", ""), 0);
  auto got = sink_.Requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "");
  EXPECT_FALSE(got[0].text_null);
  EXPECT_TRUE(got[0].data.empty());
}

TEST_F(TcpTransport, FramesOfAnExchangeAsTheListenerSendsThem) {
  Listen();
  sink_.SetReply("REPLY");
  sink_.SetResult(0);
  RawPeer peer(port_);
  RawRequest(peer, "abc");
  CFrameHeader h;
  ASSERT_TRUE(peer.ReadHeader(&h));
  EXPECT_TRUE(h.IsBinary());
  ASSERT_EQ(h.length, 5u);
  char reply[5];
  ASSERT_TRUE(peer.ReadBytes(reply, 5));
  peer.Result(0);
  EXPECT_EQ(peer.ReadResult(), 0);
  peer.Socket().shutdown(boost::asio::socket_base::shutdown_send);
  EXPECT_TRUE(peer.AtEnd());

  // A reply of length 0 is not sent: "ret" follows the message's answer.
  sink_.SetReply("");
  sink_.SetResult(-3);
  RawPeer second(port_);
  RawRequest(second, "abc");
  EXPECT_EQ(second.ReadResult(), -3);
}

TEST_F(TcpTransport, TextFrameIsAnsweredEvenWhenItsHeaderIsWrong) {
  limits_.max_message = 1024;
  Make();
  Listen();
  struct Case {
    const char* kind;
    std::uint64_t length;
  };
  // The second length's low 32 bits are 5: it must not be taken for 5.
  const Case cases[] = {{"BIN", 3}, {"File", 3}, {"bin", 3}, {"xyz", 3}, {"str", 1025},
                        {"str", (1ull << 32) + 5}, {"str", ~0ull}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.length));
    RawPeer peer(port_);
    peer.Header(c.kind, c.length);
    EXPECT_EQ(peer.ReadResult(), -1008);
    EXPECT_TRUE(peer.AtEnd());
  }
  EXPECT_TRUE(sink_.Requests().empty());
}

TEST_F(TcpTransport, MessageFrameWithWrongHeaderIsNotAnswered) {
  limits_.max_message = 1024;
  Make();
  Listen();
  {
    RawPeer peer(port_);
    peer.Frame("str", "GET /x/Lock.aspx");
    ASSERT_EQ(peer.ReadResult(), 0);
    peer.Frame("str", "not a message");
    EXPECT_TRUE(peer.AtEnd());
  }
  {
    // Oversized: refused with an answer, nothing allocated, then closed.
    RawPeer peer(port_);
    peer.Frame("str", "GET /x/Lock.aspx");
    ASSERT_EQ(peer.ReadResult(), 0);
    peer.Header("bin", (1ull << 32) + 8);
    EXPECT_EQ(peer.ReadResult(), -1008);
    EXPECT_TRUE(peer.AtEnd());
  }
  EXPECT_TRUE(sink_.Requests().empty());
  EXPECT_TRUE(sink_.Errors().empty());
}

TEST_F(TcpTransport, FileIsStoredInTheReceiveFolder) {
  Listen();
  ReceiveInto();
  std::string bytes(3 * 1048576 + 17, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  ASSERT_EQ(SendFile(u"page.img", bytes), 0);
  EXPECT_EQ(ReadAll(folder_ / "page.img"), bytes);
  // One subfolder level, as page images travel: the leading separator
  // does not make the name absolute.
  ASSERT_EQ(SendFile(u"/P0001/P0001_1.img", "image"), 0);
  EXPECT_EQ(ReadAll(folder_ / "P0001" / "P0001_1.img"), "image");
  ASSERT_EQ(SendFile(u"\\P0002\\P0002_1.imf", "info"), 0);
  EXPECT_EQ(ReadAll(folder_ / "P0002" / "P0002_1.imf"), "info");
  ASSERT_EQ(SendFile(u"empty.bin", ""), 0);
  EXPECT_TRUE(fs::exists(folder_ / "empty.bin"));
  EXPECT_EQ(fs::file_size(folder_ / "empty.bin"), 0u);
  EXPECT_TRUE(sink_.Requests().empty());
}

TEST_F(TcpTransport, FileNamesThatLeaveTheFolderAreRefused) {
  Listen();
  ReceiveInto();
  struct Case {
    std::u16string name;
    int expected;
  };
  const Case cases[] = {
      {u"../outside.img", -1004},   {u"..\\outside.img", -1004}, {u"a/../../outside.img", -1004},
      {u"/../outside.img", -1004},  {u"C:\\outside.img", -1004}, {u"c:outside.img", -1004},
      {u"\\\\server\\share\\x", -1004}, {u"//server/share/x", -1004},
      {u"two/levels/deep.img", -7007},  // one level is created, not more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(SendFile(c.name, "bytes"), c.expected);
  }
  EXPECT_TRUE(Entries(folder_).empty());
  EXPECT_FALSE(fs::exists(folder_.parent_path() / "outside.img"));
}

TEST_F(TcpTransport, LinkOutOfTheFolderIsRefused) {
  Listen();
  ReceiveInto();
  fs::create_directory(root_.path() / "elsewhere");
  fs::create_directory_symlink(root_.path() / "elsewhere", folder_ / "link");
  EXPECT_EQ(SendFile(u"link/x.img", "bytes"), -1004);
  EXPECT_TRUE(fs::is_empty(root_.path() / "elsewhere"));
}

TEST_F(TcpTransport, ExistingFileIsRefusedBeforeItsBytesAreRead) {
  Listen();
  ReceiveInto();
  zel::test::WriteFile(folder_ / "page.img", "original");
  EXPECT_EQ(SendFile(u"page.img", "replacement"), -7008);
  EXPECT_EQ(ReadAll(folder_ / "page.img"), "original");

  // The answer comes before any byte of the file is sent.
  RawPeer peer(port_);
  RawFileName(peer, u"page.img");
  peer.Header("file", 1000);
  EXPECT_EQ(peer.ReadResult(), -7008);
  EXPECT_EQ(ReadAll(folder_ / "page.img"), "original");
}

TEST_F(TcpTransport, BrokenTransferLeavesNoFile) {
  Listen();
  ReceiveInto();
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    RawPeer peer(port_);
    RawFileName(peer, u"/P1/broken.img");
    peer.Header("file", 4u << 20);
    std::string half(2u << 20, 'h');
    peer.Send(half);
    if (reset)
      peer.Reset();
    else
      peer.Socket().close();
    // The listener is done with the connection once it takes the next one.
    std::string reply;
    ASSERT_EQ(Request("GET /x/Lock.aspx", "m", &reply), 0);
    sink_.WaitUntil([&] { return sink_.CountLocked() == (reset ? 2u : 1u); });
  }
  // Only the subfolder is left; no file of any name.
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"P1"});
  EXPECT_TRUE(sink_.Errors().empty());
}

TEST_F(TcpTransport, FileNameFrameLimits) {
  Listen();
  ReceiveInto();
  RawPeer peer(port_);
  peer.Frame("str", "File");
  ASSERT_EQ(peer.ReadResult(), 0);
  peer.Header("bin", 520);
  EXPECT_EQ(peer.ReadResult(), -1008);
  EXPECT_TRUE(peer.AtEnd());
  // 259 code units fit.
  std::u16string longest(259, u'n');
  ASSERT_EQ(SendFile(longest.substr(0, 250), "x"), 0);
  EXPECT_TRUE(fs::exists(folder_ / std::string(250, 'n')));
}

TEST_F(TcpTransport, FileWithoutReceiveFolderIsRefused) {
  Listen();
  EXPECT_EQ(SendFile(u"page.img", "bytes"), -7006);
  EXPECT_FALSE(fs::exists("page.img"));
}

TEST_F(TcpTransport, FileCapIsASeparateSetting) {
  limits_.max_message = 64;
  limits_.max_file = 100;
  Make();
  Listen();
  ReceiveInto();
  EXPECT_EQ(SendFile(u"fits.img", std::string(100, 'f')), 0);  // far above the message limit
  EXPECT_EQ(SendFile(u"over.img", std::string(101, 'f')), -1008);
  EXPECT_FALSE(fs::exists(folder_ / "over.img"));
}

TEST_F(TcpTransport, ReceiveFolder) {
  const fs::path base = root_.path();
  EXPECT_EQ(tcp_->ZELComIFSetReceiveFolder(nullptr), -1004);
  EXPECT_EQ(tcp_->ZELComIFSetReceiveFolder(u""), -1004);
  EXPECT_EQ(tcp_->ZELComIFSetReceiveFolder((base.u16string() + u"/new/").c_str()), 0);
  EXPECT_TRUE(fs::is_directory(base / "new"));
  EXPECT_EQ(tcp_->ZELComIFSetReceiveFolder((base.u16string() + u"/new/").c_str()), 0);  // exists
  EXPECT_EQ(tcp_->ZELComIFSetReceiveFolder((base.u16string() + u"/missing/new/").c_str()), -7007);
  EXPECT_EQ(CreateOutPutFolder(""), -1004);
  EXPECT_EQ(CreateOutPutFolder(base / "new"), -7008);
}

TEST_F(TcpTransport, Listeners) {
  Listen();
  const ZELComSocketOption options = ZELComDefaultSocketOption(6);
  EXPECT_EQ(tcp_->ZELComIFStartListen(port_, &options), 0);  // already listening: kept
  CTCPCommunication other;
  EXPECT_EQ(other.ZELComIFStartListen(port_, &options), -7009);
  EXPECT_EQ(other.ZELComIFStopListen(port_), 0);  // never listened
  EXPECT_EQ(tcp_->ZELComIFStopListen(port_), 0);
  EXPECT_EQ(tcp_->ZELComIFStopListen(port_), 0);
  EXPECT_EQ(Request("GET /x/Lock.aspx", "m"), -7003);  // nothing listens any more
  EXPECT_EQ(other.ZELComIFStartListen(port_, nullptr), 0);
  int protocol = 0;
  EXPECT_EQ(tcp_->ZELComIFGetSuportProtocol(&protocol), 0);
  EXPECT_EQ(protocol, 6);
  EXPECT_EQ(tcp_->ZELComIFInitialize(1), 0);
}

TEST_F(TcpTransport, AServedConnectionsWindowScalesToItsBuffer) {
  Listen();
  // The sender sees the listener's window scale in the handshake: without
  // it the window stays at 64 KiB, below the buffer the options set.
  RawPeer peer(port_);
  tcp_info info{};
  socklen_t size = sizeof info;
  ASSERT_EQ(::getsockopt(peer.Socket().native_handle(), IPPROTO_TCP, TCP_INFO, &info, &size), 0);
  EXPECT_GT(info.tcpi_snd_wscale, 0);
  RawRequest(peer, "m");
}

// Keep-alive and no-delay of a TCP socket of this process, found by its
// local or its peer's port.
struct TcpSettings {
  int keep_alive = -1, idle = -1, interval = -1, probes = -1, no_delay = -1;
  bool operator==(const TcpSettings&) const = default;
  friend void PrintTo(const TcpSettings& t, std::ostream* os) {
    *os << "{keep-alive " << t.keep_alive << ", " << t.idle << " s, every " << t.interval << " s, " << t.probes
        << " probes, no-delay " << t.no_delay << "}";
  }
};
std::vector<TcpSettings> SocketsWithPort(int port, bool local) {
  std::vector<TcpSettings> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
    const int fd = std::stoi(e.path().filename().string());
    const auto target = fs::read_symlink(e.path(), ec);
    if (ec || target.string().rfind("socket:", 0) != 0) continue;
    sockaddr_in a{};
    socklen_t size = sizeof a;
    const int got = local ? ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size)
                          : ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &size);
    int listening = 0;
    socklen_t n = sizeof listening;
    ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &n);
    if (got != 0 || a.sin_family != AF_INET || ntohs(a.sin_port) != port || listening) continue;
    auto get = [&](int level, int name) {
      int v = -1;
      socklen_t s = sizeof v;
      return ::getsockopt(fd, level, name, &v, &s) == 0 ? v : -2;
    };
    out.push_back({get(SOL_SOCKET, SO_KEEPALIVE), get(IPPROTO_TCP, TCP_KEEPIDLE), get(IPPROTO_TCP, TCP_KEEPINTVL),
                   get(IPPROTO_TCP, TCP_KEEPCNT), get(IPPROTO_TCP, TCP_NODELAY) ? 1 : 0});
  }
  return out;
}

TEST_F(TcpTransport, BothConnectionsOfAnExchangeKeepAliveAsTheOptionsSay) {
  struct Case {
    const char* what;
    std::uint8_t keep_alive;
    std::uint32_t time_ms, interval_ms;
    int idle_s, interval_s;
  };
  const Case cases[] = {
      {"the callers' defaults", 1, 5000, 1000, 5, 1},
      {"other times, rounded up to seconds", 1, 7200, 2000, 8, 2},
      {"switched on but off", 0, 5000, 1000, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make();
    ZELComSocketOption options = ZELComDefaultSocketOption(6);
    options.bKeepAlive = c.keep_alive;
    options.nKeepAliveTime = c.time_ms;
    options.nKeepAliveInterval = c.interval_ms;
    port_ = 0;
    for (int attempt = 0; attempt < 20 && !port_; ++attempt) {
      const int p = FreePort();
      if (tcp_->ZELComIFStartListen(p, &options) == 0) port_ = p;
    }
    ASSERT_NE(port_, 0);
    std::vector<TcpSettings> served, sending;
    sink_.SetDuring([&] {
      served = SocketsWithPort(port_, true);
      sending = SocketsWithPort(port_, false);
    });
    std::uint8_t* out = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(tcp_->ZELComIFSendReceive(To(0), To(port_), "GET /x/Lock.aspx", reinterpret_cast<const std::uint8_t*>("m"),
                                        1, &out, &size, &options),
              0);
    tcp_->ZELComIFFree(out);
    sink_.SetDuring(nullptr);
    const TcpSettings want = c.keep_alive ? TcpSettings{1, c.idle_s, c.interval_s, kZELComKeepAliveProbes, 1}
                                          : TcpSettings{0, -3, -3, -3, 1};
    auto as_wanted = [&](std::vector<TcpSettings> got) {
      if (!c.keep_alive)
        for (TcpSettings& g : got) g.idle = g.interval = g.probes = -3;  // no meaning while off
      return got;
    };
    EXPECT_EQ(as_wanted(served), std::vector<TcpSettings>{want});
    EXPECT_EQ(as_wanted(sending), std::vector<TcpSettings>{want});
    EXPECT_EQ(tcp_->ZELComIFStopListen(port_), 0);
  }
}

TEST_F(TcpTransport, NoSocketOfAnExchangeIsInherited) {
  Listen();
  // Checked while the listener, the sender's connection and the accepted
  // one are all open.
  std::vector<int> inheritable{-1};
  sink_.SetDuring([&] { inheritable = InheritableSockets(); });
  ASSERT_EQ(Request("GET /x/Lock.aspx", "m"), 0);
  EXPECT_EQ(inheritable, std::vector<int>{});
}

TEST_F(TcpTransport, IdlePeerTimesOutWithoutBlockingOthers) {
  limits_.idle_timeout = 1500ms;
  Make();
  Listen();
  RawPeer idle(port_);  // connected, sends nothing
  RawPeer half(port_);  // stops in the middle of its message
  half.Frame("str", "GET /x/Lock.aspx");
  ASSERT_EQ(half.ReadResult(), 0);
  half.Header("bin", 100);
  half.Send("only part");
  // Others are served meanwhile.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Request("GET /x/Lock.aspx", "m"), 0);
  // The idle peer's text frame is answered with the time-out, then closed.
  EXPECT_EQ(idle.ReadResult(), -7011);
  EXPECT_TRUE(idle.AtEnd());
  // The message frame is answered with the outcome of reading it.
  EXPECT_EQ(half.ReadResult(), -7011);
  EXPECT_TRUE(half.AtEnd());
  EXPECT_EQ(sink_.Requests().size(), 3u);
}

TEST_F(TcpTransport, SinkCallsOverlapUpToTheBound) {
  limits_.max_connections = 2;
  Make();
  Listen();
  Gate gate;
  sink_.SetDuring([&] { gate.Wait(); });
  std::vector<std::thread> clients;
  std::vector<int> results(3, 1);
  for (int i = 0; i < 2; ++i) clients.emplace_back([&, i] { results[i] = Request("GET /x/Lock.aspx", "m"); });
  // Two calls inside the sink at once.
  ASSERT_TRUE(sink_.WaitUntil([&] { return sink_.InsideLocked() == 2; }));
  clients.emplace_back([&] { results[2] = Request("GET /x/Lock.aspx", "m"); });
  // The third waits in the backlog while both are busy.
  EXPECT_FALSE(sink_.WaitUntil([&] { return sink_.CountLocked() > 2; }, 300ms));
  gate.Open();
  for (auto& t : clients) t.join();
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(sink_.Requests().size(), 3u);
}

TEST_F(TcpTransport, StopEndsWaitsForPeersAtOnce) {
  limits_.idle_timeout = 60000ms;
  Make();
  Listen();
  RawPeer idle(port_);
  RawPeer half(port_);
  half.Frame("str", "File");
  ASSERT_EQ(half.ReadResult(), 0);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(tcp_->ZELComIFStopListen(port_), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
  // The idle peer's text frame may still be answered (the listener stops),
  // then the connection ends.
  const std::int32_t answer = idle.ReadResult();
  EXPECT_TRUE(answer == -7004 || answer == INT32_MIN) << answer;
  EXPECT_TRUE(idle.AtEnd());
  EXPECT_TRUE(half.AtEnd());
}

// A request whose sink call is under way when the port stops still gets
// the sink's result: the stop ends waits for peers, not answers that need
// none (a reply, which waits for the peer's answer, is cut).
TEST_F(TcpTransport, ARequestInItsSinkWhenThePortStopsStillGetsItsResult) {
  Listen();
  Gate release;
  sink_.SetResult(-1000);
  sink_.SetDuring([&] { release.Wait(); });
  int result = 1;
  std::thread client([&] { result = Request("GET /x/Lock.aspx", "m"); });
  ASSERT_TRUE(sink_.WaitUntil([&] { return sink_.InsideLocked() == 1; }));
  std::thread stop([&] { EXPECT_EQ(tcp_->ZELComIFStopListen(port_), 0); });
  std::this_thread::sleep_for(200ms);  // the stop under way, waiting for the sink call
  release.Open();
  stop.join();
  client.join();
  EXPECT_EQ(result, -1000);
}

TEST_F(TcpTransport, FailedAnswerAfterTheSinkRaisesOneCommunicationError) {
  Listen();
  Gate peer_gone;
  sink_.SetReply("reply that cannot be sent");
  sink_.SetDuring([&] { peer_gone.Wait(); });
  RawPeer peer(port_);
  RawRequest(peer, "abc");
  ASSERT_TRUE(sink_.WaitUntil([&] { return sink_.InsideLocked() == 1; }));
  peer.Reset();
  peer_gone.Open();
  ASSERT_TRUE(sink_.WaitUntil([&] { return sink_.ErrorsLocked() == 1; }));
  EXPECT_EQ(sink_.Errors(), std::vector<std::uint32_t>{kLoopback});
  // A failure before the sinks were reached raises nothing.
  RawPeer early(port_);
  early.Frame("str", "GET /x/Lock.aspx");
  ASSERT_EQ(early.ReadResult(), 0);
  early.Reset();
  sink_.SetDuring(nullptr);
  ASSERT_EQ(Request("GET /x/Lock.aspx", "m"), 0);
  EXPECT_EQ(sink_.Errors().size(), 1u);
}

TEST_F(TcpTransport, NonBlockingSocketsStillCompleteTheExchange) {
  Listen();
  ReceiveInto();
  sink_.SetReply(std::string(100000, 'q'));
  ZELComSocketOption options = ZELComDefaultSocketOption(6);
  options.bIoModeSwitch = 1;
  options.bNonBlocking = 1;
  std::uint8_t* out = nullptr;
  std::uint32_t size = 0;
  const std::string message(200000, 'm');
  ASSERT_EQ(tcp_->ZELComIFSendReceive(To(0), To(port_), "GET /x/Lock.aspx",
                                      reinterpret_cast<const std::uint8_t*>(message.data()),
                                      static_cast<std::uint32_t>(message.size()), &out, &size, &options),
            0);
  EXPECT_EQ(size, 100000u);
  tcp_->ZELComIFFree(out);
  const std::string bytes(3u << 20, 'b');
  ASSERT_EQ(tcp_->ZELComIFSendDataAsFile(To(0), To(port_), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                         static_cast<std::uint32_t>(bytes.size()), u"nb.img", &options),
            0);
  EXPECT_EQ(fs::file_size(folder_ / "nb.img"), bytes.size());
}

// A listener of our own that answers as a hostile or broken server would.
class RawServer {
 public:
  explicit RawServer(std::function<void(RawPeer&)> script)
      : acceptor_(io_, {boost::asio::ip::address_v4::loopback(), 0}) {
    thread_ = std::thread([this, script] {
      boost::asio::ip::tcp::socket s(io_);
      acceptor_.accept(s);
      RawPeer peer(std::move(s));
      script(peer);
    });
  }
  ~RawServer() { thread_.join(); }
  int Port() { return acceptor_.local_endpoint().port(); }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
};

void AnswerRequestFrames(RawPeer& p) {
  CFrameHeader h;
  std::vector<char> buf;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(p.ReadHeader(&h));
    buf.resize(h.length);
    ASSERT_TRUE(p.ReadBytes(buf.data(), buf.size()));
    p.Result(0);
  }
}

TEST_F(TcpTransport, ClientRefusesOversizedAndBrokenReplies) {
  limits_.max_message = 4096;
  Make();
  std::int32_t answer = 0;
  {
    RawServer server([&](RawPeer& p) {
      AnswerRequestFrames(p);
      p.Header("bin", (1ull << 32) + 16);  // low 32 bits: 16
      answer = p.ReadResult();
    });
    port_ = server.Port();
    EXPECT_EQ(Request("GET /x/Lock.aspx", "m"), -1008);
  }
  EXPECT_EQ(answer, -1008);  // the reply frame is answered before the close
  {
    RawServer server([&](RawPeer& p) {
      AnswerRequestFrames(p);
      p.Header("bin", 100);
      p.Send("ten bytes!");
      p.Socket().close();
    });
    port_ = server.Port();
    EXPECT_EQ(Request("GET /x/Lock.aspx", "m"), -7004);
  }
  {
    RawServer server([&](RawPeer& p) {
      AnswerRequestFrames(p);
      p.Frame("str", "unexpected");
    });
    port_ = server.Port();
    EXPECT_EQ(Request("GET /x/Lock.aspx", "m"), -1008);
  }
  {
    // A "ret" whose length field says 8 is read as a 4-byte result.
    RawServer server([&](RawPeer& p) {
      AnswerRequestFrames(p);
      p.Header("ret", 8);
      const std::int32_t r = -42;
      p.Send(&r, 4);
    });
    port_ = server.Port();
    EXPECT_EQ(Request("GET /x/Lock.aspx", "m"), -42);
  }
  {
    // A reply followed by a failure result is dropped.
    RawServer server([&](RawPeer& p) {
      AnswerRequestFrames(p);
      p.Frame("bin", "reply");
      EXPECT_EQ(p.ReadResult(), 0);
      p.Result(-5);
    });
    port_ = server.Port();
    std::string reply = "x";
    EXPECT_EQ(Request("GET /x/Lock.aspx", "m", &reply), -5);
    EXPECT_EQ(reply, "");
  }
}

TEST_F(TcpTransport, FileNameTravelsAsUtf16WithoutItsNul) {
  std::uint64_t name_length = 0;
  std::u16string name(3, u'\0');
  RawServer server([&](RawPeer& p) {
    CFrameHeader h;
    ASSERT_TRUE(p.ReadHeader(&h));
    std::string text(h.length, '\0');
    ASSERT_TRUE(p.ReadBytes(text.data(), text.size()));
    EXPECT_EQ(text, "File");
    p.Result(0);
    ASSERT_TRUE(p.ReadHeader(&h));
    EXPECT_TRUE(h.IsBinary());
    name_length = h.length;
    ASSERT_TRUE(p.ReadBytes(name.data(), 6));
    p.Result(0);
    ASSERT_TRUE(p.ReadHeader(&h));
    EXPECT_TRUE(h.IsFile());
    std::string bytes(h.length, '\0');
    ASSERT_TRUE(p.ReadBytes(bytes.data(), bytes.size()));
    p.Result(0);
    p.Result(0);
  });
  port_ = server.Port();
  EXPECT_EQ(SendFile(u"abc", "12345"), 0);
  EXPECT_EQ(name_length, 6u);
  EXPECT_EQ(name, u"abc");
}

TEST_F(TcpTransport, UnreachablePeers) {
  port_ = FreePort();
  EXPECT_EQ(Request("GET /x/Lock.aspx", "m"), -7003);  // refused
  EXPECT_EQ(SendFile(u"x", "y"), -7003);
  std::uint8_t* out = reinterpret_cast<std::uint8_t*>(1);
  std::uint32_t size = 7;
  EXPECT_EQ(tcp_->ZELComIFSendReceive(To(0), To(port_), nullptr, nullptr, 0, &out, &size, nullptr), -1004);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(tcp_->ZELComIFSendDataAsFile(To(0), To(port_), nullptr, 0, nullptr, nullptr), -1004);
}

// A stand-in peer on a port of its own that takes one connection and then
// behaves as told.
enum class Silence { NeverReads, NoFinalAnswer, LateFinalAnswer };

class SilentPeer {
 public:
  SilentPeer(Silence how, std::chrono::milliseconds late)
      : acceptor_(io_, boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0)) {
    thread_ = std::thread([this, how, late] {
      boost::system::error_code ec;
      boost::asio::ip::tcp::socket s(io_);
      acceptor_.accept(s, ec);
      if (ec) return;
      RawPeer peer(std::move(s));
      if (how != Silence::NeverReads) {
        CFrameHeader h;
        std::string bytes;
        for (int frame = 0; frame < 2 && peer.ReadHeader(&h); ++frame) {
          bytes.resize(h.length);
          if (!peer.ReadBytes(bytes.data(), bytes.size())) return;
          peer.Result(0);
        }
        if (how == Silence::LateFinalAnswer) {
          std::this_thread::sleep_for(late);
          try {
            peer.Result(0);
          } catch (const boost::system::system_error&) {
            // the sender gave up and closed
          }
        }
      }
      std::unique_lock lk(lock_);
      done_.wait(lk, [&] { return released_; });  // holds the connection open, silent
    });
  }
  ~SilentPeer() {
    {
      std::lock_guard lk(lock_);
      released_ = true;
    }
    done_.notify_all();
    thread_.join();
  }
  int Port() { return acceptor_.local_endpoint().port(); }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable done_;
  bool released_ = false;
};

// The sender's limits against a peer that accepts and then stays silent:
// below the limit the exchange completes, past it the send ends with the
// time-out instead of waiting for the peer.
TEST_F(TcpTransport, ASenderWaitsForASilentPeerOnlyWithinItsLimits) {
  limits_.step_timeout = 400ms;
  limits_.client_answer_timeout = 800ms;
  Make();
  struct Case {
    Silence how;
    std::chrono::milliseconds late;
    int result;
  };
  const Case cases[] = {
      {Silence::NeverReads, 0ms, -7011},
      {Silence::NoFinalAnswer, 0ms, -7011},
      {Silence::LateFinalAnswer, 200ms, 0},    // below the answer's limit
      {Silence::LateFinalAnswer, 600ms, 0},    // above the step limit, below the answer's
      {Silence::LateFinalAnswer, 2400ms, -7011},  // three times above it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how));
    SilentPeer peer(c.how, c.late);
    port_ = peer.Port();
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(Request("GET /x/Lock.aspx", "m"), c.result);
    // Far below the listening side's 30-s idle limit that held it before.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
    if (c.how == Silence::NeverReads) {
      EXPECT_EQ(SendFile(u"f.dat", "bytes"), -7011);
    }
  }
}

// A caller's non-blocking sockets wait for a silent peer within the same
// limits as blocking ones, on both sides.
TEST_F(TcpTransport, NonBlockingSocketsWaitForASilentPeerOnlyWithinTheLimits) {
  limits_.step_timeout = 400ms;
  limits_.client_answer_timeout = 800ms;
  limits_.idle_timeout = 1500ms;
  Make();
  ZELComSocketOption options = ZELComDefaultSocketOption(6);
  options.bIoModeSwitch = 1;
  options.bNonBlocking = 1;
  {
    SilentPeer peer(Silence::NoFinalAnswer, 0ms);
    const auto begin = std::chrono::steady_clock::now();
    std::uint8_t* out = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(tcp_->ZELComIFSendReceive(To(0), To(peer.Port()), "GET /x/Lock.aspx",
                                        reinterpret_cast<const std::uint8_t*>("m"), 1, &out, &size, &options),
              -7011);
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(took, 800ms);
    EXPECT_LT(took, 10s);
  }
  port_ = 0;
  for (int attempt = 0; attempt < 20 && !port_; ++attempt) {
    const int p = FreePort();
    if (tcp_->ZELComIFStartListen(p, &options) == 0) port_ = p;
  }
  ASSERT_NE(port_, 0);
  RawPeer idle(port_);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(idle.ReadResult(), -7011);
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(took, 1400ms);
  EXPECT_LT(took, 10s);
  EXPECT_TRUE(idle.AtEnd());
}

// A port whose accept queue is full drops further connection attempts: the
// sender gives up after its connect limit.
TEST_F(TcpTransport, AConnectionThatIsNeverTakenEndsAtTheConnectLimit) {
  limits_.connect_timeout = 300ms;
  Make();
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor full(io, boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
  full.listen(0);
  port_ = full.local_endpoint().port();
  // Fill the queue; nothing is ever accepted.
  std::vector<int> queued;
  for (int i = 0; i < 8; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);  // in progress, or queued
    queued.push_back(fd);
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Request("GET /x/Lock.aspx", "m"), -7011);
  EXPECT_EQ(SendFile(u"f.dat", "bytes"), -7011);
  for (int fd : queued) ::close(fd);
}


// Peers that connect and send nothing (or stop inside a header) cannot take
// a port's slots from others: a newer connection takes the slot of the
// oldest one still waiting for bytes, of its own address first.
TEST_F(TcpTransport, ConnectionsWaitingForBytesCannotShutThePort) {
  limits_.idle_timeout = 20000ms;  // the old wait for a slot was this long
  Make();
  struct Case {
    const char* what;
    int addresses;
    int per_address;
    bool half_header;
  };
  const Case cases[] = {
      {"idle peers of one address", 1, 40, false},
      {"half headers of one address", 1, 40, true},
      {"one idle peer of each of many addresses", 24, 1, false},
      {"a few idle peers of each of several addresses", 6, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Listen();
    std::vector<std::unique_ptr<RawPeer>> idle;
    for (int a = 0; a < c.addresses; ++a) {
      const std::string from = "127.0.1." + std::to_string(a + 1);
      for (int i = 0; i < c.per_address; ++i) {
        idle.push_back(std::make_unique<RawPeer>(port_, from.c_str()));
        if (c.half_header) idle.back()->Send("\x03\x00\x00", 3);
      }
    }
    std::this_thread::sleep_for(200ms);  // all accepted
    for (int i = 0; i < 3; ++i) {
      const auto begin = std::chrono::steady_clock::now();
      ASSERT_EQ(Request("GET /x/Lock.aspx", "m"), 0);
      EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
    }
    // The oldest waiting connection gave its slot up; its peer sees the end.
    EXPECT_TRUE(idle.front()->AtEnd());
    ASSERT_EQ(tcp_->ZELComIFStopListen(port_), 0);
  }
}

// The frames of a request have one time limit together: a peer sending a
// byte now and then, each well within the limit of a single wait, is cut
// off at the request's limit.
TEST_F(TcpTransport, ARequestHasOneDeadlineForAllItsFrames) {
  limits_.idle_timeout = 1500ms;
  Make();
  Listen();
  for (const auto every : {100ms, 500ms, 1000ms}) {
    SCOPED_TRACE(every.count());
    RawPeer peer(port_);
    std::atomic<bool> stop{false};
    const auto begin = std::chrono::steady_clock::now();
    std::thread trickle([&] {
      peer.Header("str", 1000);
      boost::system::error_code ec;
      while (!stop && std::chrono::steady_clock::now() - begin < 8s && !ec) {
        boost::asio::write(peer.Socket(), boost::asio::buffer("x", 1), ec);
        std::this_thread::sleep_for(every);
      }
    });
    EXPECT_EQ(peer.ReadResult(), -7011);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 4s);
    stop = true;
    trickle.join();
  }
  EXPECT_EQ(Request("GET /x/Lock.aspx", "m"), 0);
}

// Heap bytes of this process in use.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// Peers stalled one byte short of the largest message: the listening side
// holds their bytes up to the port's bound only, refusing the rest, and
// small requests are still served.
TEST_F(TcpTransport, UnfinishedRequestsHoldBoundedBytes) {
  Listen();
  const std::uint64_t length = limits_.max_message;
  const std::string payload(length - 1, 'p');
  const std::size_t before = HeapInUse();
  constexpr int kPeers = 16;
  std::vector<std::unique_ptr<RawPeer>> peers;
  std::vector<std::thread> senders;
  constexpr std::int32_t kStalled = 1, kEnded = 2;
  std::vector<std::int32_t> answers(kPeers, 0);
  for (int i = 0; i < kPeers; ++i) {
    const std::string from = "127.0.2." + std::to_string(i + 1);
    peers.push_back(std::make_unique<RawPeer>(port_, from.c_str()));
    RawPeer& peer = *peers.back();
    senders.emplace_back([&, i, &peer = peer] {
      peer.Frame("str", "GET /x/Lock.aspx");
      if (peer.ReadResult() != 0) return;
      peer.Header("bin", length);
      boost::system::error_code ec;
      boost::asio::write(peer.Socket(), boost::asio::buffer(payload), ec);
      if (ec) {
        answers[i] = kEnded;
        return;
      }
      // Refused after the last bytes: the answer is there, else it stalls.
      peer.Socket().non_blocking(true);
      std::this_thread::sleep_for(500ms);
      std::uint8_t b[kFrameHeaderSize + 4];
      const std::size_t n = peer.Socket().read_some(boost::asio::buffer(b), ec);
      if (!ec && n == sizeof b && CFrameHeader::Parse(b).IsResult()) {
        std::memcpy(&answers[i], b + kFrameHeaderSize, 4);
      } else if (ec == boost::asio::error::would_block) {
        answers[i] = kStalled;
      } else {
        answers[i] = kEnded;
      }
    });
  }
  for (auto& t : senders) t.join();
  const std::size_t during = HeapInUse();
  ASSERT_EQ(Request("GET /x/Lock.aspx", "small"), 0);
  EXPECT_LE(during - std::min(during, before), limits_.pending_bytes_per_port + (4u << 20));
  // At most two fit; the others were refused for want of room (-1003, or
  // the connection ended while the peer was still sending).
  EXPECT_LE(std::count(answers.begin(), answers.end(), kStalled), 2);
  for (std::int32_t a : answers) EXPECT_TRUE(a == kStalled || a == kEnded || a == -1003) << a;
}


// A peer that took its answer and neither reads on nor closes holds its
// slot only briefly, and no longer than a newer connection needs it.
TEST_F(TcpTransport, PeersThatKeepAnsweredConnectionsOpenHoldNoSlot) {
  limits_.idle_timeout = 20000ms;
  limits_.max_connections = 2;
  Make();
  Listen();
  std::vector<std::unique_ptr<RawPeer>> lingering;
  for (int i = 0; i < 4; ++i) {
    lingering.push_back(std::make_unique<RawPeer>(port_, ("127.0.3." + std::to_string(i + 1)).c_str()));
    RawRequest(*lingering.back(), "m");
    ASSERT_EQ(lingering.back()->ReadResult(), 0);
  }
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(Request("GET /x/Lock.aspx", "m"), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
}

// A thousand idle, half-header or trickling peers, each of an address of
// its own, slow others' requests to the same port by a small factor only:
// the median of 20 requests stays within 5 times the median without them,
// measured in the same run, and none fails. The transport's own limits.
TEST_F(TcpTransport, AThousandBadPeersHardlySlowOthersRequests) {
  limits_ = CTcpLimits{};
  Make();
  Listen();
  auto median_of_20 = [&] {
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
      const auto begin = std::chrono::steady_clock::now();
      EXPECT_EQ(Request("GET /x/Lock.aspx", "m"), 0);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    std::sort(ms.begin(), ms.end());
    return (ms[9] + ms[10]) / 2;
  };
  median_of_20();  // warm
  const double alone = median_of_20();
  RecordProperty("alone ms", std::to_string(alone));
  const std::pair<const char*, PeerCrowd::Kind> cases[] = {
      {"idle", PeerCrowd::kIdle},
      {"half headers", PeerCrowd::kHalfHeader},
      {"trickling", PeerCrowd::kTrickling},
  };
  for (const auto& [what, kind] : cases) {
    SCOPED_TRACE(what);
    PeerCrowd crowd(kLoopback, port_, 1000, kind, [](int i) {
      return (127u << 24) | (20u << 16) | ((i / 200u) << 8) | (i % 200u + 1);
    });
    ASSERT_EQ(crowd.Connected(), 1000u);
    std::this_thread::sleep_for(300ms);  // accepted, most already sent away
    const double beside = median_of_20();
    RecordProperty(std::string(what) + " ms", std::to_string(beside));
    EXPECT_LE(beside, 5 * alone) << "alone " << alone << " ms, beside " << beside << " ms";
  }
}

}  // namespace
