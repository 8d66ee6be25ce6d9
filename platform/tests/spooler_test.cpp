#include "platform/spooler.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "testsupport/temp_root.h"

namespace zel::spooler {
namespace {

namespace fs = std::filesystem;

// A port listener that collects what each connection sends.
class Listener {
 public:
  explicit Listener(const fs::path& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
  }
  ~Listener() { ::close(fd_); }
  // One connection's bytes, or nullopt when none comes in time.
  std::optional<std::string> Next(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    int c = ::accept(fd_, nullptr, nullptr);
    std::string out;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(c, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(c);
    return out;
  }

 private:
  fs::path path_;
  int fd_;
};

PrinterHandle MakeQueue(const std::u16string& name, const std::string& port, std::uint32_t attrs = 0) {
  PrinterInfo info;
  info.name = name;
  info.driver_name = u"QM-8200";
  info.port_name = std::u16string(port.begin(), port.end());
  info.driver_path = u"/drivers/qm8200/driver.so";
  info.attributes = attrs;
  EXPECT_TRUE(AddPrinter(info));
  PrinterHandle h = 0;
  EXPECT_TRUE(OpenPrinter(name, &h));
  return h;
}

std::string Page(int n) { return "PAGE" + std::to_string(n) + std::string(3000, static_cast<char>('a' + n)); }

TEST(Spooler, QueuesAndPrinterData) {
  test::TempRoot root;
  PrinterHandle h = MakeQueue(u"QM-8200 #1", "/dev/null");
  EXPECT_FALSE(AddPrinter(PrinterInfo{u"QM-8200 #1", u"", u"", u"", 0, 0}));
  EXPECT_EQ(SpoolerLastError(), kErrorPrinterExists);
  auto all = EnumPrinters();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].driver_path, u"/drivers/qm8200/driver.so");

  std::vector<std::uint8_t> v{'l', 'i', 'b'};
  EXPECT_EQ(SetPrinterData(h, u"NBAPIBName", kRegSz, v), 0u);
  std::uint32_t type = 0;
  std::vector<std::uint8_t> back;
  EXPECT_EQ(GetPrinterData(h, u"nbapibname", &type, &back), 0u);  // names without case
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(back, v);
  EXPECT_EQ(GetPrinterData(h, u"NBAPIB6Name", &type, &back), kErrorFileNotFound);

  PrinterHandle none = 0;
  EXPECT_FALSE(OpenPrinter(u"nobody", &none));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidPrinterName);
  EXPECT_TRUE(ClosePrinter(h));
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidHandle);
}

TEST(Spooler, JobArrivesAtSocketPortWhole) {
  test::TempRoot root;
  fs::path sock = root.path() / "port.sock";
  Listener port(sock);
  PrinterHandle h = MakeQueue(u"P", "unix:" + sock.string());
  std::uint32_t id = StartDocPrinter(h, u"order-1", u"RAW");
  ASSERT_NE(id, 0u);
  std::string expect;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(StartPagePrinter(h));
    std::string p = Page(i);
    std::uint32_t written = 0;
    ASSERT_TRUE(WritePrinter(h, p.data(), static_cast<std::uint32_t>(p.size()), &written));
    EXPECT_EQ(written, p.size());
    ASSERT_TRUE(EndPagePrinter(h));
    expect += p;
  }
  std::vector<JobInfo> jobs;
  ASSERT_TRUE(EnumJobs(h, &jobs));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, id);
  EXPECT_EQ(jobs[0].pages, 3u);
  EXPECT_EQ(jobs[0].document, u"order-1");
  ASSERT_TRUE(EndDocPrinter(h));
  auto got = port.Next(10000);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, expect);
  EXPECT_TRUE(WaitQueueEmpty(h, 10000));
  ClosePrinter(h);
}

TEST(Spooler, QueuedPrinterDeliversOnlyCompleteJobs) {
  test::TempRoot root;
  fs::path sock = root.path() / "port.sock";
  Listener port(sock);
  PrinterHandle h = MakeQueue(u"Q", "unix:" + sock.string(), kAttributeQueued);
  ASSERT_NE(StartDocPrinter(h, u"doc", u""), 0u);
  ASSERT_TRUE(WritePrinter(h, "abc", 3, nullptr));
  EXPECT_FALSE(port.Next(300).has_value());
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(port.Next(10000).value_or(""), "abc");
  ClosePrinter(h);
}

TEST(Spooler, JobWaitsForAnAbsentPrinterThenPrints) {
  test::TempRoot root;
  fs::path sock = root.path() / "late.sock";
  PrinterHandle h = MakeQueue(u"L", "unix:" + sock.string());
  ASSERT_NE(StartDocPrinter(h, u"doc", u"RAW"), 0u);
  ASSERT_TRUE(WritePrinter(h, "late job", 8, nullptr));
  ASSERT_TRUE(EndDocPrinter(h));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<JobInfo> jobs;
  ASSERT_TRUE(EnumJobs(h, &jobs));
  EXPECT_EQ(jobs.size(), 1u);  // still queued
  Listener port(sock);
  EXPECT_EQ(port.Next(10000).value_or(""), "late job");
  EXPECT_TRUE(WaitQueueEmpty(h, 10000));
  ClosePrinter(h);
}

TEST(Spooler, DeletedJobLeavesTheQueue) {
  test::TempRoot root;
  PrinterHandle h = MakeQueue(u"D", "unix:" + (root.path() / "nobody.sock").string());
  std::uint32_t id = StartDocPrinter(h, u"doc", u"RAW");
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(EndDocPrinter(h));
  ASSERT_TRUE(SetJob(h, id, kJobDelete));
  EXPECT_TRUE(WaitQueueEmpty(h, 10000));
  EXPECT_FALSE(SetJob(h, 999, kJobDelete));
  ClosePrinter(h);
}

TEST(Spooler, AJobDeletedWhileWrittenDoesNotComeBack) {
  test::TempRoot root;
  PrinterHandle h = MakeQueue(u"D", "unix:" + (root.path() / "nobody.sock").string());
  std::uint32_t id = StartDocPrinter(h, u"doc", u"RAW");
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(SetJob(h, id, kJobDelete));
  ASSERT_TRUE(WaitQueueEmpty(h, 10000));
  ASSERT_TRUE(StartPagePrinter(h));
  ASSERT_TRUE(EndPagePrinter(h));
  ASSERT_TRUE(EndDocPrinter(h));
  std::vector<JobInfo> jobs;
  ASSERT_TRUE(EnumJobs(h, &jobs));
  EXPECT_TRUE(jobs.empty());
  ClosePrinter(h);
}

TEST(Spooler, FilePortAppendsJobs) {
  test::TempRoot root;
  fs::path out = root.path() / "device.out";
  PrinterHandle h = MakeQueue(u"F", out.string());
  for (const char* text : {"one;", "two;"}) {
    ASSERT_NE(StartDocPrinter(h, u"doc", u"RAW"), 0u);
    ASSERT_TRUE(WritePrinter(h, text, 4, nullptr));
    ASSERT_TRUE(EndDocPrinter(h));
    ASSERT_TRUE(WaitQueueEmpty(h, 10000));
  }
  EXPECT_EQ(test::ReadFile(out), "one;two;");
  EXPECT_EQ(StartDocPrinter(h, u"doc", u"EMF"), 0u);  // only RAW
  ClosePrinter(h);
}

}  // namespace
}  // namespace zel::spooler

namespace zel::spooler {
namespace {

TEST(Spooler, JobsAreDeliveredOneAfterTheOtherInOrder) {
  test::TempRoot root;
  fs::path sock = root.path() / "port.sock";
  Listener port(sock);
  PrinterHandle h = MakeQueue(u"O", "unix:" + sock.string());
  // The first job is still being written when the second is complete.
  ASSERT_NE(StartDocPrinter(h, u"first", u"RAW"), 0u);
  ASSERT_TRUE(WritePrinter(h, "one-", 4, nullptr));
  PrinterHandle h2 = 0;
  ASSERT_TRUE(OpenPrinter(u"O", &h2));
  ASSERT_NE(StartDocPrinter(h2, u"second", u"RAW"), 0u);
  ASSERT_TRUE(WritePrinter(h2, "two", 3, nullptr));
  ASSERT_TRUE(EndDocPrinter(h2));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(WritePrinter(h, "end", 3, nullptr));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(port.Next(10000).value_or(""), "one-end");
  EXPECT_EQ(port.Next(10000).value_or(""), "two");
  EXPECT_TRUE(WaitQueueEmpty(h, 10000));
  ClosePrinter(h2);
  ClosePrinter(h);
}

}  // namespace
}  // namespace zel::spooler
