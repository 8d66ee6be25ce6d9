// The network log: the connection table read from the kernel's text, and
// the day's file with the time and that table.
#include "station/network_log.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "common/module_path.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;

namespace {

constexpr char kHeading[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

TEST(NetworkLog, ConnectionTableLines) {
  struct Case {
    const char* what;
    std::string proc;
    bool v6;
    std::string expected;
  };
  const Case cases[] = {
      {"listening IPv4",
       std::string(kHeading) +
           "   0: 0100007F:81B0 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1\n",
       false, "127.0.0.1:33200"},
      {"established IPv4",
       std::string(kHeading) +
           "   1: 0200000A:9C40 0300000A:7D80 01 00000000:00000000 00:00000000 00000000     0  0 2\n",
       false, "10.0.0.2:40000  "},
      {"IPv6 loopback",
       std::string(kHeading) +
           "   0: 00000000000000000000000001000000:7D78 00000000000000000000000000000000:0000 0A x\n",
       true, "[0:0:0:0:0:0:0:1]:32120"},
      {"state name",
       std::string(kHeading) +
           "   1: 0200000A:9C40 0300000A:7D80 06 00000000:00000000 00:00000000 00000000     0  0 2\n",
       false, "TIME_WAIT"},
  };
  for (const Case& c : cases) {
    const std::string out = FormatTcpTable(c.proc, c.v6);
    EXPECT_NE(out.find(c.expected), std::string::npos) << c.what << ": " << out;
  }
  // Lines that cannot be read are left out.
  const char* bad[] = {"",
                       "heading only\n",
                       "h\n   0: 0100007F 00000000:0000 0A\n",
                       "h\n 0: 0100007F:GGGG 0:0 0A\n",
                       "h\n 0: 0100007F:81B0 00000000:0000\n",
                       "h\n 0: 0100007F:81B0 00000000:0000 1FF\n"};
  for (const char* text : bad) EXPECT_EQ(FormatTcpTable(text, false), "") << text;
}

TEST(NetworkLog, TheDaysFileGetsTheTimeAndTheTableOfThisComputer) {
  zel::test::StagedRoot root;
  char16_t folder[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetAppDataPath(4, folder), 0);
  const fs::path logs = zel::ToUtf8(folder);
  fs::remove_all(logs);
  // No log folder: nothing is written.
  EXPECT_NE(WriteNetworkLog(), 0);
  EXPECT_FALSE(fs::exists(logs));

  fs::create_directories(logs);
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string own = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  ASSERT_EQ(WriteNetworkLog(), 0);
  ASSERT_EQ(WriteNetworkLog(), 0);
  close(listener);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::snprintf(name, sizeof name, "ZEL-NET_%04d%02d%02d.nlog", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const std::string text = zel::test::ReadFile(logs / name);
  char day[48];
  std::snprintf(day, sizeof day, "%04d/%02d/%02d ", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  // Two entries appended, each with the time and this test's listener.
  std::size_t times = 0, listeners = 0;
  for (auto at = text.find(day); at != std::string::npos; at = text.find(day, at + 1)) ++times;
  for (auto at = text.find(own); at != std::string::npos; at = text.find(own, at + 1)) ++listeners;
  EXPECT_EQ(times, 2u) << text;
  EXPECT_EQ(listeners, 2u) << text;
  EXPECT_NE(text.find("LISTENING"), std::string::npos);
}

}  // namespace
