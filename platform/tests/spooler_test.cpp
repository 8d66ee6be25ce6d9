#include "platform/spooler.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "testsupport/child.h"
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
  // Takes the first bytes of one connection and hangs up; the bytes taken.
  std::size_t TakeAndHangUp(int timeout_ms, std::size_t keep) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return 0;
    int c = ::accept(fd_, nullptr, nullptr);
    std::size_t got = 0;
    char buf[4096];
    while (got < keep) {
      ssize_t n = ::read(c, buf, std::min(sizeof buf, keep - got));
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(c);
    return got;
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
  EXPECT_FALSE(AddPrinter(PrinterInfo{u"QM-8200 #1", u"", u"", u"", 0, 0, {}}));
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

TEST(Spooler, AStoppedSpoolerTakesNoJobUntilStarted) {
  test::TempRoot root;
  const fs::path port = root.path() / "port.sock";
  Listener listener(port);
  PrinterHandle h = MakeQueue(u"QM-8200 #1", "unix:" + port.string());
  EXPECT_TRUE(SpoolerRunning());
  ASSERT_TRUE(StopSpooler());
  EXPECT_FALSE(SpoolerRunning());
  EXPECT_EQ(StartDocPrinter(h, u"doc", u"RAW"), 0u);
  EXPECT_EQ(SpoolerLastError(), kErrorServiceNotActive);
  ASSERT_TRUE(StartSpooler());
  EXPECT_TRUE(SpoolerRunning());
  ASSERT_NE(StartDocPrinter(h, u"doc", u"RAW"), 0u);
  std::uint32_t written = 0;
  ASSERT_TRUE(WritePrinter(h, "data", 4, &written));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(listener.Next(10000), std::optional<std::string>("data"));
  EXPECT_TRUE(StartSpooler());  // already running
  ClosePrinter(h);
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
  // The writer still holds the job: it stays, deleting, and takes no more bytes.
  JobInfo job;
  ASSERT_TRUE(GetJob(h, id, 1, &job));
  EXPECT_TRUE(job.status & kJobStatusDeleting);
  EXPECT_FALSE(WritePrinter(h, "late", 4, nullptr));
  EXPECT_EQ(SpoolerLastError(), kErrorPrintCancelled);
  ASSERT_TRUE(StartPagePrinter(h));
  ASSERT_TRUE(EndPagePrinter(h));
  ASSERT_TRUE(EndDocPrinter(h));
  ASSERT_TRUE(WaitQueueEmpty(h, 10000));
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

namespace zel::spooler {
namespace {

std::vector<JobInfo> Jobs(PrinterHandle h) {
  std::vector<JobInfo> jobs;
  EXPECT_TRUE(EnumJobs(h, &jobs));
  return jobs;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A job written by a process that is killed while the printer's port is down.
std::uint32_t JobOfAKilledWriter(const std::string& queue, const std::string& text, const std::string& mode) {
  test::Child writer({(test::BinDir() / "spool_test_writer").string(), queue, text, mode});
  auto line = writer.ReadLine();
  EXPECT_TRUE(line && line->rfind("written ", 0) == 0) << line.value_or("(nothing)");
  writer.Signal(SIGKILL);
  EXPECT_EQ(writer.Wait(), 128 + SIGKILL);
  return line ? static_cast<std::uint32_t>(std::stoul(line->substr(8))) : 0;
}

TEST(SpoolerOrphans, ACompleteJobOfAKilledWriterIsDeliveredByTheNextProcess) {
  test::TempRoot root;
  fs::path sock = root.path() / "port.sock";
  PrinterHandle setup = MakeQueue(u"K", "unix:" + sock.string());
  ClosePrinter(setup);
  std::uint32_t orphan = JobOfAKilledWriter("K", "job of a killed writer", "end");
  ASSERT_NE(orphan, 0u);

  Listener port(sock);
  PrinterHandle h = 0;
  ASSERT_TRUE(OpenPrinter(u"K", &h));
  ASSERT_NE(StartDocPrinter(h, u"next", u"RAW"), 0u);
  ASSERT_TRUE(WritePrinter(h, "next job", 8, nullptr));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(port.Next(10000).value_or(""), "job of a killed writer");
  EXPECT_EQ(port.Next(10000).value_or(""), "next job");
  EXPECT_TRUE(WaitQueueEmpty(h, 10000));
  ClosePrinter(h);
}

TEST(SpoolerOrphans, AnUnfinishedJobOfAKilledWriterFailsAndTheQueueGoesOn) {
  test::TempRoot root;
  fs::path sock = root.path() / "port.sock";
  PrinterHandle setup = MakeQueue(u"K", "unix:" + sock.string());
  ClosePrinter(setup);
  std::uint32_t orphan = JobOfAKilledWriter("K", "half a job", "open");
  ASSERT_NE(orphan, 0u);

  Listener port(sock);
  PrinterHandle h = 0;
  ASSERT_TRUE(OpenPrinter(u"K", &h));
  ASSERT_TRUE(WaitFor([&] {
    auto jobs = Jobs(h);
    return jobs.size() == 1 && jobs[0].id == orphan && jobs[0].error;
  }));
  ASSERT_NE(StartDocPrinter(h, u"next", u"RAW"), 0u);
  ASSERT_TRUE(WritePrinter(h, "next job", 8, nullptr));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(port.Next(10000).value_or(""), "next job");  // nothing of the unfinished one
  ASSERT_TRUE(WaitFor([&] { return Jobs(h).size() == 1; }));
  // The failed job stays until it is deleted.
  ASSERT_TRUE(SetJob(h, orphan, kJobDelete));
  EXPECT_TRUE(Jobs(h).empty());
  EXPECT_FALSE(fs::exists(root.path() / "spool/printers/K/jobs" / (std::to_string(orphan) + ".spl")));
  ClosePrinter(h);
}

TEST(SpoolerOrphans, AJobOfAKilledWriterCanBeDeletedBeforeThePrinterComes) {
  test::TempRoot root;
  fs::path sock = root.path() / "port.sock";
  PrinterHandle setup = MakeQueue(u"K", "unix:" + sock.string());
  ClosePrinter(setup);
  std::uint32_t orphan = JobOfAKilledWriter("K", "never printed", "end");
  PrinterHandle h = 0;
  ASSERT_TRUE(OpenPrinter(u"K", &h));
  ASSERT_TRUE(SetJob(h, orphan, kJobDelete));
  EXPECT_TRUE(WaitQueueEmpty(h, 10000));
  Listener port(sock);
  EXPECT_FALSE(port.Next(500).has_value());
  ClosePrinter(h);
}

TEST(Spooler, ABrokenConnectionEndsTheJobWithAnErrorAndTheNextJobPrints) {
  test::TempRoot root;
  fs::path sock = root.path() / "port.sock";
  Listener port(sock);
  PrinterHandle h = MakeQueue(u"B", "unix:" + sock.string());
  std::string big(4 << 20, 'R');  // far more than a socket holds
  std::uint32_t first = StartDocPrinter(h, u"cut", u"RAW");
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(WritePrinter(h, big.data(), static_cast<std::uint32_t>(big.size()), nullptr));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(port.TakeAndHangUp(10000, 1000), 1000u);
  ASSERT_TRUE(WaitFor([&] {
    auto jobs = Jobs(h);
    return jobs.size() == 1 && jobs[0].id == first && jobs[0].error;
  }));

  ASSERT_NE(StartDocPrinter(h, u"second", u"RAW"), 0u);
  ASSERT_TRUE(WritePrinter(h, "second job", 10, nullptr));
  ASSERT_TRUE(EndDocPrinter(h));
  // The next connection carries the next job alone: no rest of the cut one.
  EXPECT_EQ(port.Next(10000).value_or(""), "second job");
  ASSERT_TRUE(WaitFor([&] { return Jobs(h).size() == 1; }));
  ASSERT_TRUE(SetJob(h, first, kJobDelete));
  EXPECT_TRUE(WaitQueueEmpty(h, 10000));
  ClosePrinter(h);
}

TEST(Spooler, BadAttributesInTheQueueFileAreRefused) {
  for (const char* value : {"99999999999", "99999999999999999999999", "-1", "12x", "0x2"}) {
    SCOPED_TRACE(value);
    test::TempRoot root;
    fs::path out = root.path() / "device.out";
    PrinterHandle h = MakeQueue(u"A", out.string());
    fs::path ini = root.path() / "spool/printers/A/printer.ini";
    std::string text = test::ReadFile(ini);
    auto at = text.find("Attributes=0");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 12, std::string("Attributes=") + value);
    test::WriteFile(ini, text);

    PrinterInfo info;
    EXPECT_FALSE(GetPrinter(h, &info));
    EXPECT_EQ(SpoolerLastError(), kErrorInvalidData);
    EXPECT_TRUE(EnumPrinters().empty());
    EXPECT_EQ(SpoolerLastError(), kErrorInvalidData);
    // A job on it fails; the process goes on.
    std::uint32_t id = StartDocPrinter(h, u"doc", u"RAW");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WritePrinter(h, "data", 4, nullptr));
    ASSERT_TRUE(EndDocPrinter(h));
    ASSERT_TRUE(WaitFor([&] {
      auto jobs = Jobs(h);
      return jobs.size() == 1 && jobs[0].error;
    }));
    EXPECT_FALSE(fs::exists(out));
    ClosePrinter(h);
  }
}

// Values a queue file cannot hold are refused before anything is written;
// a queue or job file that cannot be written fails the call that wrote it.
TEST(Spooler, WritesTheQueueFilesRefuseAreReported) {
  test::TempRoot root;
  PrinterInfo bad;
  bad.name = u"A";
  bad.driver_name = u"QM-8200\nPortName=/etc/passwd";
  EXPECT_FALSE(AddPrinter(bad));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidParameter);
  EXPECT_TRUE(EnumPrinters().empty());
  EXPECT_FALSE(fs::exists(root.path() / "spool/printers/A/printer.ini"));

  fs::path out = root.path() / "device.out";
  PrinterHandle h = MakeQueue(u"A", out.string());
  EXPECT_EQ(StartDocPrinter(h, u"doc\r\nComplete=1", u"RAW"), 0u);
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidParameter);
  EXPECT_TRUE(Jobs(h).empty());

  // A job whose record cannot be written: each write of it fails the call.
  std::uint32_t id = StartDocPrinter(h, u"doc", u"RAW");
  ASSERT_NE(id, 0u);
  fs::path job = root.path() / "spool/printers/A/jobs" / (std::to_string(id) + ".job");
  ASSERT_TRUE(fs::remove(job));
  fs::create_directory(job);
  ASSERT_TRUE(StartPagePrinter(h));
  ASSERT_TRUE(WritePrinter(h, "data", 4, nullptr));
  EXPECT_FALSE(EndPagePrinter(h));
  EXPECT_EQ(SpoolerLastError(), kErrorAccessDenied);
  EXPECT_FALSE(SetJob(h, id, kJobPause));
  EXPECT_EQ(SpoolerLastError(), kErrorAccessDenied);
  SetSpoolerLastError(0);
  EXPECT_FALSE(EndDocPrinter(h));
  EXPECT_EQ(SpoolerLastError(), kErrorAccessDenied);
  EXPECT_FALSE(EndDocPrinter(h)) << "the job ended all the same";
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidParameter);

  fs::path ini = root.path() / "spool/printers/A/printer.ini";
  const std::string kept = test::ReadFile(ini);
  ASSERT_TRUE(fs::remove(ini));
  fs::create_directory(ini);
  EXPECT_FALSE(SetPrinterAttributes(h, 4));
  EXPECT_EQ(SpoolerLastError(), kErrorAccessDenied);
  fs::remove(ini);
  test::WriteFile(ini, kept);
  EXPECT_TRUE(SetPrinterAttributes(h, 4));
  ClosePrinter(h);
}

TEST(Spooler, QueueNamesStayInsideTheSpoolFolder) {
  test::TempRoot root;
  PrinterHandle keep = MakeQueue(u"Keep", "/dev/null");
  ClosePrinter(keep);
  for (const std::u16string& name : {std::u16string(u".."), std::u16string(u"."), std::u16string(u"a/b"),
                                     std::u16string(u"../x"), std::u16string(u"a\\b"), std::u16string(u""),
                                     std::u16string(u"a\0b", 3), std::u16string(201, u'n'),
                                     std::u16string(u"a\nb")}) {
    SCOPED_TRACE(ToUtf8(name));
    PrinterInfo info;
    info.name = name;
    info.port_name = u"/dev/null";
    EXPECT_FALSE(AddPrinter(info));
    EXPECT_EQ(SpoolerLastError(), kErrorInvalidPrinterName);
    PrinterHandle h = 0;
    EXPECT_FALSE(OpenPrinter(name, &h));
    EXPECT_FALSE(DeletePrinter(name));
    EXPECT_EQ(SpoolerLastError(), kErrorInvalidPrinterName);
    std::uint32_t sent = 0;
    EXPECT_EQ(SendThrough(name, "x", 1, &sent), kSendThroughFailure | kErrorInvalidPrinterName);
  }
  ASSERT_EQ(EnumPrinters().size(), 1u);
  EXPECT_TRUE(fs::exists(root.path() / "spool/printers/Keep/printer.ini"));
  EXPECT_FALSE(fs::exists(root.path() / "spool/printer.ini"));
  EXPECT_FALSE(fs::exists(root.path() / "spool/printers/a"));
  PrinterInfo longest;
  longest.name = std::u16string(200, u'n');
  EXPECT_TRUE(AddPrinter(longest));
}

TEST(Spooler, AHandleClosedWhileAnotherThreadUsesItStaysValid) {
  test::TempRoot root;
  PrinterHandle setup = MakeQueue(u"C", (root.path() / "device.out").string());
  ClosePrinter(setup);
  for (int round = 0; round < 50; ++round) {
    PrinterHandle h = 0;
    ASSERT_TRUE(OpenPrinter(u"C", &h));
    std::atomic<int> calls{0};
    std::thread user([&] {
      PrinterInfo info;
      while (GetPrinter(h, &info)) ++calls;
    });
    while (calls < 3) std::this_thread::yield();
    EXPECT_TRUE(ClosePrinter(h));
    user.join();
  }
}

}  // namespace
}  // namespace zel::spooler
