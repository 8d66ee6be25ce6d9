#include "platform/bidi_port.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "testsupport/temp_root.h"

namespace zel::bidi_port {
namespace {

// Two connected ends of a stream socket.
struct Pair {
  Pair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd), 0); }
  ~Pair() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void Raw(const std::string& bytes) {
    ASSERT_EQ(::write(fd[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int fd[2] = {-1, -1};
};

std::string Frame(const std::string& body) {
  std::uint32_t n = static_cast<std::uint32_t>(body.size());
  std::string h = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                   static_cast<char>(n >> 24)};
  return h + body;
}

TEST(BidiPort, SocketPathOfAPort) {
  EXPECT_EQ(SocketPath("unix:/run/p.sock"), "/run/p.sock.bidi");
  EXPECT_EQ(SocketPath("/dev/usb/lp0"), "");
  EXPECT_EQ(SocketPath("unix:"), "");
}

TEST(BidiPort, FramesSplitOrJoinedComeOutWhole) {
  Pair p;
  FrameReader reader;
  std::string two = Frame("first") + Frame("") + Frame("third");
  p.Raw(two.substr(0, 3));
  EXPECT_EQ(reader.Wait(p.fd[1], DeadlineIn(50)), Status::kTimeout);
  p.Raw(two.substr(3));
  std::vector<std::uint8_t> frame;
  for (const char* expected : {"first", "", "third"}) {
    ASSERT_EQ(ReadFrame(p.fd[1], &reader, &frame, DeadlineIn(1000)), Status::kOk);
    EXPECT_EQ(std::string(frame.begin(), frame.end()), expected);
  }
  EXPECT_EQ(reader.Buffered(), 0u);
}

TEST(BidiPort, WrittenFramesAreRead) {
  Pair p;
  std::string big(300000, 'z');  // more than the socket buffer holds at once
  std::vector<std::uint8_t> frame;
  FrameReader reader;
  std::thread writer(
      [&] { EXPECT_EQ(WriteFrame(p.fd[0], big.data(), 300000, DeadlineIn(5000)), Status::kOk); });
  EXPECT_EQ(ReadFrame(p.fd[1], &reader, &frame, DeadlineIn(5000)), Status::kOk);
  writer.join();
  EXPECT_EQ(frame.size(), big.size());
  EXPECT_EQ(WriteFrame(p.fd[0], nullptr, kMaxFrame + 1, DeadlineIn(0)), Status::kBadFrame);
}

TEST(BidiPort, BadLengthHangUpAndCancel) {
  {
    Pair p;
    FrameReader reader;
    p.Raw(std::string("\xff\xff\xff\x7f", 4));
    EXPECT_EQ(reader.Wait(p.fd[1], DeadlineIn(1000)), Status::kBadFrame);
  }
  {
    Pair p;
    FrameReader reader;
    p.Raw(Frame("partial").substr(0, 6));
    ::close(p.fd[0]);
    p.fd[0] = -1;
    EXPECT_EQ(reader.Wait(p.fd[1], DeadlineIn(1000)), Status::kOffline);
    EXPECT_EQ(WriteFrame(p.fd[1], "x", 1, DeadlineIn(1000)), Status::kOffline);
  }
  {
    Pair p;
    FrameReader reader;
    int cancel = ::eventfd(1, EFD_CLOEXEC);
    EXPECT_EQ(reader.Wait(p.fd[1], DeadlineIn(10000), cancel), Status::kCancelled);
    ::close(cancel);
  }
}

// A descriptor that is not open, the port's or the cancel one, fails the
// wait at once.
TEST(BidiPort, AWaitOnADescriptorNotOpenFails) {
  Pair p;
  int closed[2] = {-1, -1};  // numbers no descriptor has after the close
  ASSERT_EQ(::pipe(closed), 0);
  ::close(closed[0]);
  ::close(closed[1]);
  FrameReader reader;
  EXPECT_EQ(reader.Wait(closed[0], DeadlineIn(60000)), Status::kFailed);
  EXPECT_EQ(reader.Wait(p.fd[1], DeadlineIn(60000), closed[1]), Status::kFailed);
}

TEST(BidiPort, ConnectTellsOfflineFromBusy) {
  test::TempRoot root;
  std::string path = (root.path() / "p.sock.bidi").string();
  Status s = Status::kOk;
  EXPECT_EQ(Connect(path, &s), -1);
  EXPECT_EQ(s, Status::kOffline);
  int listener = Listen(path, 0);
  ASSERT_GE(listener, 0);
  int first = Connect(path, &s);
  EXPECT_GE(first, 0);
  EXPECT_EQ(Connect(path, &s), -1);
  EXPECT_EQ(s, Status::kBusy);
  ::close(first);
  ::close(listener);
}

}  // namespace
}  // namespace zel::bidi_port
