// Frame headers, the socket error table, socket settings and the sink list.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/error.hpp>
#include <cerrno>
#include <cstring>

#include "link/common/com_notify_mgr.h"
#include "link/common/socket_error.h"
#include "link/common/socket_options.h"
#include "link/tcp/frame_header.h"

namespace {

TEST(FrameHeader, Kinds) {
  struct Case {
    const char bytes[8];
    bool str, bin, file, ret;
  };
  const Case cases[] = {
      {{'s', 't', 'r', 0}, true, false, false, false},
      {{'b', 'i', 'n', 0, 0, 'x', 'y', 'z'}, false, true, false, false},  // padding ignored
      {{'f', 'i', 'l', 'e', 0}, false, false, true, false},
      {{'r', 'e', 't', 0}, false, false, false, true},
      {{'B', 'I', 'N', 0}, false, false, false, false},
      {{'F', 'i', 'l', 'e', 0}, false, false, false, false},
      {{'f', 'i', 'l', 'e', 's', 0}, false, false, false, false},  // no NUL in the kind's 5 bytes
      {{'b', 'i', 'n', 'x', 0}, false, false, false, false},
      {{0}, false, false, false, false},
  };
  for (const Case& c : cases) {
    std::uint8_t b[16] = {};
    std::memcpy(b, c.bytes, 8);
    CFrameHeader h = CFrameHeader::Parse(b);
    SCOPED_TRACE(std::string(h.Kind()));
    EXPECT_EQ(h.IsString(), c.str);
    EXPECT_EQ(h.IsBinary(), c.bin);
    EXPECT_EQ(h.IsFile(), c.file);
    EXPECT_EQ(h.IsResult(), c.ret);
    EXPECT_EQ(h.IsKnown(), c.str || c.bin || c.file || c.ret);
  }
}

TEST(FrameHeader, LayoutAndLength) {
  std::uint8_t b[16];
  CFrameHeader::Make("file", 0x0102030405060708ull).Serialize(b);
  const std::uint8_t expected[16] = {'f', 'i', 'l', 'e', 0, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_EQ(std::memcmp(b, expected, 16), 0);
  EXPECT_EQ(CFrameHeader::Parse(b).length, 0x0102030405060708ull);
  CFrameHeader::Make("toolong", 4).Serialize(b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b)), "tool");
}

TEST(SocketErrors, WinsockNumbersAndResults) {
  using boost::system::error_code;
  const auto sys = [](int e) { return error_code(e, boost::system::system_category()); };
  struct Case {
    error_code error;
    int winsock;
    int result;
  };
  const Case cases[] = {
      {error_code(), 0, 0},
      {sys(ETIMEDOUT), 10060, -7011},
      {sys(ECONNREFUSED), 10061, -7003},
      {sys(EACCES), 10013, -7003},
      {sys(ENETUNREACH), 10051, -7000},
      {sys(EHOSTUNREACH), 10065, -7000},
      {boost::asio::error::host_not_found, 11001, -7000},
      {sys(ECONNRESET), 10054, -7004},
      {sys(EWOULDBLOCK), 10035, -7004},
      {sys(EMSGSIZE), 10040, -7004},
      {sys(ESHUTDOWN), 10058, -7004},
      {boost::asio::error::eof, -1, -7004},
      {sys(ENOMEM), -1, -7004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.message());
    EXPECT_EQ(ZELComWinsockNumber(c.error), c.winsock);
    EXPECT_EQ(ZELComMapSocketError(c.error), c.result);
  }
  EXPECT_EQ(ZELComMapErrno(ETIMEDOUT), -7011);
}

int GetInt(int fd, int level, int name) {
  int v = -1;
  socklen_t len = sizeof v;
  getsockopt(fd, level, name, &v, &len);
  return v;
}

TEST(SocketOptions, KeepAliveAndBuffersAsCallersSetThem) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  ZELComSocketOption o = ZELComDefaultSocketOption(6);
  EXPECT_EQ(ZELComApplyKeepAlive(fd, o), 0);
  EXPECT_EQ(ZELComApplyBuffers(fd, o), 0);
  EXPECT_EQ(GetInt(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(GetInt(fd, IPPROTO_TCP, TCP_KEEPIDLE), 5);
  EXPECT_EQ(GetInt(fd, IPPROTO_TCP, TCP_KEEPINTVL), 1);
  EXPECT_EQ(GetInt(fd, IPPROTO_TCP, TCP_KEEPCNT), kZELComKeepAliveProbes);
  EXPECT_GE(GetInt(fd, SOL_SOCKET, SO_RCVBUF), 65535);
  o.nKeepAliveTime = 1500;  // rounds up to whole seconds
  o.nKeepAliveInterval = 1;
  EXPECT_EQ(ZELComApplyKeepAlive(fd, o), 0);
  EXPECT_EQ(GetInt(fd, IPPROTO_TCP, TCP_KEEPIDLE), 2);
  EXPECT_EQ(GetInt(fd, IPPROTO_TCP, TCP_KEEPINTVL), 1);
  o.bKeepAlive = 0;
  EXPECT_EQ(ZELComApplyKeepAlive(fd, o), 0);
  EXPECT_EQ(GetInt(fd, SOL_SOCKET, SO_KEEPALIVE), 0);
  ::close(fd);
  // A setting on something that is not a socket fails with a mapped code.
  EXPECT_EQ(ZELComApplyKeepAlive(-1, ZELComDefaultSocketOption(6)), -7004);
  EXPECT_EQ(ZELComApplyBuffers(-1, ZELComSocketOption{}), 0);  // switch off: nothing applied
}

class CountingSink : public IZELComNotify {
 public:
  explicit CountingSink(int result) : result_(result) {}
  int ZELComNotifyReceive(IZELCommunicationModuleIF*, ZELComEndpoint, ZELComEndpoint, const char*,
                          const std::uint8_t*, std::uint32_t, std::uint8_t**, std::uint32_t*) override {
    ++calls;
    return result_;
  }
  int ZELComNotifyCommunicationError(const std::uint32_t* peer) override {
    ++errors;
    last_peer = *peer;
    return result_;
  }
  int calls = 0, errors = 0;
  std::uint32_t last_peer = 0;

 private:
  int result_;
};

TEST(SinkList, OrderDuplicatesAndResults) {
  CZELComNotifyMgr list;
  CountingSink a(-5), b(-7), ok(0);
  EXPECT_EQ(list.RaiseReceive(nullptr, {}, {}, nullptr, nullptr, 0, nullptr, nullptr), 0);  // no sink
  EXPECT_EQ(list.RegistNotify(&a), 0);
  EXPECT_EQ(list.RegistNotify(&b), 0);
  EXPECT_EQ(list.RaiseReceive(nullptr, {}, {}, nullptr, nullptr, 0, nullptr, nullptr), -5);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 1);
  const std::uint32_t peer = 0x0A000002;
  EXPECT_EQ(list.RaiseCommunicationError(&peer), -5);
  EXPECT_EQ(b.errors, 1);
  EXPECT_EQ(b.last_peer, peer);

  CZELComNotifyMgr twice;
  twice.RegistNotify(&ok);
  twice.RegistNotify(&ok);
  twice.RaiseReceive(nullptr, {}, {}, nullptr, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(ok.calls, 2);
  EXPECT_EQ(twice.UnregistNotify(&ok), 0);
  EXPECT_TRUE(twice.IsRegistNotify(&ok));
  twice.RaiseReceive(nullptr, {}, {}, nullptr, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(ok.calls, 3);
  EXPECT_EQ(twice.UnregistNotify(&ok), 0);
  EXPECT_FALSE(twice.IsRegistNotify(&ok));
  EXPECT_EQ(twice.UnregistNotify(&ok), 0);  // absent
}

}  // namespace
