/*
 * Drives the spooler's queue, job, driver, port and handle functions inside temporary roots and
 * checks both what they return and which files they leave. In most job tests a queue is added and
 * opened, a document is started, written and ended on the handle, and the bytes are then awaited
 * at the port, where Listener plays the printer on a Unix socket. Delivery runs beside the calling
 * thread, so its results are awaited with a time limit and not read at once. SpoolerLastError is
 * read straight after a refused call, before another call can change it. Child processes stand for
 * writers that are killed or exit with work outstanding.
 */
#include "platform/spooler.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/settle_period.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace zel::spooler {
namespace {

namespace fs = std::filesystem;

// A port listener that collects what each connection sends.
class Listener {
 public:
  // From here on connections queue up in the kernel, so a job may connect before Next is called.
  // The bind creates the socket file, so nothing may exist at the path yet; tests of an absent
  // printer build the Listener late for that reason.
  explicit Listener(const fs::path& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The structure starts zeroed and one byte is left uncopied, so the path stays
    // null-terminated. It has to fit into sun_path, which is short, about a hundred bytes.
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
  }
  ~Listener() { ::close(fd_); }
  // One connection's bytes, or nullopt when none comes in time.
  std::optional<std::string> Next(int timeout_ms) {
    // A listening socket polls as readable once a connection waits. The timeout covers that wait
    // alone; the reading below lasts until the sender closes its end.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    int c = ::accept(fd_, nullptr, nullptr);
    std::string out;
    char buf[65536];
    // Reading goes on to the end of the stream, so the returned text is everything one connection
    // carried. Tests rely on this to tell jobs apart: one job, one connection.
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
      // The read is capped at what is still wanted, so no more than keep bytes are taken: with
      // keep at 1000 the first read asks for 1000 although the buffer holds 4096. The close that
      // follows leaves the rest unread and makes the sender's further writes fail.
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

// Adds a queue and returns an open handle that the caller closes. The port is widened byte by
// byte, which is right for ASCII paths only. With attrs left at 0 the queue streams, so a job may
// start going out before it is complete; kAttributeQueued holds it back until its end.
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

// A page of 3005 bytes for a one-digit n: PAGE, the digit and 3000 copies of one letter, a for 0,
// b for 1. Pages that were lost, swapped or cut would therefore show in a plain comparison.
std::string Page(int n) { return "PAGE" + std::to_string(n) + std::string(3000, static_cast<char>('a' + n)); }

TEST(Spooler, QueuesAndPrinterData) {
  test::TempRoot root;
  PrinterHandle h = MakeQueue(u"QM-8200 #1", "/dev/null");
  // The name alone decides: the second record has no driver and no port, yet it is refused as a
  // duplicate and the first queue keeps its driver path.
  EXPECT_FALSE(AddPrinter(PrinterInfo{u"QM-8200 #1", u"", u"", u"", 0, 0, {}, u""}));
  EXPECT_EQ(SpoolerLastError(), kErrorPrinterExists);
  auto all = EnumPrinters();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].driver_path, u"/drivers/qm8200/driver.so");

  // Three bytes without a terminator are stored as a string type and must come back unchanged, so
  // the data is neither completed nor checked against its type.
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
  // Closing a handle twice is an error the caller gets to see, not something passed over.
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
  // A refused document gives the id 0. The handle outlives the stop: the same h starts a document
  // once the spooler runs again, without being opened anew.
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
  // The job is looked at before EndDocPrinter, because once ended it may be delivered and leave
  // the list at any moment.
  std::vector<JobInfo> jobs;
  ASSERT_TRUE(EnumJobs(h, &jobs));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, id);
  EXPECT_EQ(jobs[0].pages, 3u);
  EXPECT_EQ(jobs[0].document, u"order-1");
  ASSERT_TRUE(EndDocPrinter(h));
  auto got = port.Next(10000);
  ASSERT_TRUE(got.has_value());
  // The three pages arrive as 9015 bytes in a row with nothing added between them; page starts and
  // ends affect the page count, not the data.
  EXPECT_EQ(*got, expect);
  EXPECT_TRUE(WaitQueueEmpty(h, 10000));
  ClosePrinter(h);
}

TEST(Spooler, QueuedPrinterDeliversOnlyCompleteJobs) {
  test::TempRoot root;
  fs::path sock = root.path() / "port.sock";
  Listener port(sock);
  PrinterHandle h = MakeQueue(u"Q", "unix:" + sock.string(), kAttributeQueued);
  // An empty datatype is accepted here just as RAW is elsewhere.
  ASSERT_NE(StartDocPrinter(h, u"doc", u""), 0u);
  ASSERT_TRUE(WritePrinter(h, "abc", 3, nullptr));
  // The bytes are already written, but a queued printer must not even connect before the document
  // ends. The short wait gives a connection made too early the time to appear.
  EXPECT_FALSE(port.Next(300).has_value());
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(port.Next(10000).value_or(""), "abc");
  ClosePrinter(h);
}

TEST(Spooler, JobWaitsForAnAbsentPrinterThenPrints) {
  test::TempRoot root;
  fs::path sock = root.path() / "late.sock";
  // No socket exists at this path yet, so delivery cannot connect. The job has to stay in the
  // queue and be tried again, not fail.
  PrinterHandle h = MakeQueue(u"L", "unix:" + sock.string());
  ASSERT_NE(StartDocPrinter(h, u"doc", u"RAW"), 0u);
  ASSERT_TRUE(WritePrinter(h, "late job", 8, nullptr));
  ASSERT_TRUE(EndDocPrinter(h));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<JobInfo> jobs;
  ASSERT_TRUE(EnumJobs(h, &jobs));
  EXPECT_EQ(jobs.size(), 1u);  // still queued
  // The printer appears only now. The long limit on Next leaves room for the pause before the next
  // try to connect.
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
  // Nothing listens at the port, so the job cannot leave by being printed: if the queue empties,
  // the deletion did it.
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
  // A deleted job no longer counts for the queue, even though its writer has not ended it. Waiting
  // for the writer here would block for good, since the writer is this same thread.
  ASSERT_TRUE(WaitQueueEmpty(h, 10000));
  // The writer still holds the job: it shows as deleting and takes no more bytes.
  JobInfo job;
  ASSERT_TRUE(GetJob(h, id, 1, &job));
  EXPECT_TRUE(job.status & kJobStatusDeleting);
  EXPECT_FALSE(WritePrinter(h, "late", 4, nullptr));
  EXPECT_EQ(SpoolerLastError(), kErrorPrintCancelled);
  // Page calls and the end of the document still succeed on a cancelled job; the write is what
  // reports the cancel. A writer can thus close its document in the usual way.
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
    // Waiting inside the loop sees the first job through before the second starts. The file must
    // then hold both texts, so opening it for the second job may not empty it.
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
  // A second handle is needed because the first still has its document open; both belong to the
  // same queue.
  PrinterHandle h2 = 0;
  ASSERT_TRUE(OpenPrinter(u"O", &h2));
  ASSERT_NE(StartDocPrinter(h2, u"second", u"RAW"), 0u);
  ASSERT_TRUE(WritePrinter(h2, "two", 3, nullptr));
  ASSERT_TRUE(EndDocPrinter(h2));
  // The second job is complete and could go out at this point. The pause gives it the chance to
  // overtake, and the order checked below shows that it waited for the first.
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

// The job list as a value, for use inside conditions. A failed listing marks the test as failed
// and gives an empty list, so a check for emptiness alone does not prove that the call worked.
std::vector<JobInfo> Jobs(PrinterHandle h) {
  std::vector<JobInfo> jobs;
  EXPECT_TRUE(EnumJobs(h, &jobs));
  return jobs;
}

// The full name is needed: this function hides the helper of the same name, which a plain call
// with three arguments would not find.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  return zel::test::WaitFor(done, timeout, std::chrono::milliseconds(10));
}

// A job written by a process that is killed while the printer's port is down.
std::uint32_t JobOfAKilledWriter(const std::string& queue, const std::string& text, const std::string& mode) {
  // The modes differ in how the writer leaves its job: "end" completes it and "open" leaves it
  // unfinished. The tests further down use "exit", where the writer ends by itself without being
  // killed.
  test::Child writer({(test::BinDir() / "spool_test_writer").string(), queue, text, mode});
  auto line = writer.ReadLine();
  EXPECT_TRUE(line && line->rfind("written ", 0) == 0) << line.value_or("(nothing)");
  // The kill comes after the line was read, so the job is known to be written by then. SIGKILL
  // cannot be caught, so no cleanup of the writer runs. Wait reports such a death as 128 plus the
  // signal, 137 here.
  writer.Signal(SIGKILL);
  EXPECT_EQ(writer.Wait(), 128 + SIGKILL);
  // Eight characters, "written " with its space, are skipped, so "written 12" gives the id 12.
  // Without a line the result is 0, which the callers take as no job.
  return line ? static_cast<std::uint32_t>(std::stoul(line->substr(8))) : 0;
}

TEST(SpoolerOrphans, ACompleteJobOfAKilledWriterIsDeliveredByTheNextProcess) {
  test::TempRoot root;
  fs::path sock = root.path() / "port.sock";
  PrinterHandle setup = MakeQueue(u"K", "unix:" + sock.string());
  // The queue outlives its handle because it is kept in files, and those are also how the child
  // process finds it by name.
  ClosePrinter(setup);
  std::uint32_t orphan = JobOfAKilledWriter("K", "job of a killed writer", "end");
  ASSERT_NE(orphan, 0u);

  // The port opens only after the writer is dead, so the writer cannot have delivered the job
  // itself. This process has to pick it up, and ahead of its own: the orphan arrives first, then
  // the next job.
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

TEST(SpoolerOrphans, AWriterThatEndsLetsTheJobItIsSendingGoOutWhole) {
  test::TempRoot root;
  fs::path sock = root.path() / "port.sock";
  Listener port(sock);
  PrinterHandle h = MakeQueue(u"X", "unix:" + sock.string());
  // The job is far more than the socket holds, so the writer ends while it
  // is still being sent.
  test::Child writer({(test::BinDir() / "spool_test_writer").string(), "X", "0123456789abcdef", "exit"});
  auto line = writer.ReadLine();
  ASSERT_TRUE(line && line->rfind("written ", 0) == 0) << line.value_or("(nothing)");
  const std::string got = port.Next(10000).value_or("");
  // 4 << 20 is 4194304 bytes, which is the 16 characters given to the writer 262144 times over.
  // The check after it proves that no foreign byte got in, but not the order of the characters.
  EXPECT_EQ(got.size(), std::size_t{4} << 20);
  EXPECT_EQ(got.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The port is read before the writer is waited for. Nothing else drains the socket, so a writer
  // that stayed for the sending would otherwise never end and the test would hang.
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_TRUE(WaitQueueEmpty(h, 10000));
  ClosePrinter(h);
}

// A queue that sends only whole jobs: the writer ends right after ending
// its job, before the job was begun; it still goes out, as the system's
// spooler would send it without its writer.
TEST(SpoolerOrphans, AWriterThatEndsRightAfterItsJobOnAQueuedPrinterLetsItGoOut) {
  test::TempRoot root;
  fs::path sock = root.path() / "port.sock";
  Listener port(sock);
  // The queued attribute is what sets this apart from the test above: here sending cannot have
  // begun while the document was open.
  PrinterHandle h = MakeQueue(u"Q", "unix:" + sock.string(), kAttributeQueued);
  test::Child writer({(test::BinDir() / "spool_test_writer").string(), "Q", "fedcba9876543210", "exit"});
  auto line = writer.ReadLine();
  ASSERT_TRUE(line && line->rfind("written ", 0) == 0) << line.value_or("(nothing)");
  const std::string got = port.Next(10000).value_or("");
  EXPECT_EQ(got.size(), std::size_t{4} << 20);
  EXPECT_EQ(got.find_first_not_of("fedcba9876543210"), std::string::npos);
  EXPECT_EQ(writer.Wait(), 0);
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
  // No new document is started first: an open handle and a look at the list are enough for the
  // abandoned job to get its error. The id is compared too, so that another job's error would not
  // satisfy the wait.
  ASSERT_TRUE(WaitFor([&] {
    auto jobs = Jobs(h);
    return jobs.size() == 1 && jobs[0].id == orphan && jobs[0].error;
  }));
  ASSERT_NE(StartDocPrinter(h, u"next", u"RAW"), 0u);
  ASSERT_TRUE(WritePrinter(h, "next job", 8, nullptr));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(port.Next(10000).value_or(""), "next job");  // nothing of the unfinished one
  // The wait is for one remaining job, not for an empty queue, because the failed job stays listed
  // and WaitQueueEmpty is not the test for that.
  ASSERT_TRUE(WaitFor([&] { return Jobs(h).size() == 1; }));
  // The failed job stays until it is deleted.
  ASSERT_TRUE(SetJob(h, orphan, kJobDelete));
  EXPECT_TRUE(Jobs(h).empty());
  // Deleting the job also has to remove its data file, not just take the job off the list.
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
  // The job is deleted by a process that did not write it, while nothing listens at the port. The
  // Listener opened afterwards must then see no connection at all.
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
  // The printer takes 1000 of the 4194304 bytes and closes. The rest cannot fit into the socket's
  // buffer, so the sender is sure to run into the closed connection and cannot believe the job was
  // delivered.
  EXPECT_EQ(port.TakeAndHangUp(10000, 1000), 1000u);
  // A connection that breaks midway ends in an error and not in another try, unlike a port that
  // was absent from the start: part of the job may already be on paper.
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

TEST(Spooler, AFailedDocumentStaysMarkedAndTheNextJobPrints) {
  // Queued and streaming printers: a document its writer ends as failed
  // sends nothing more; it stays in the queue with an error until deleted.
  for (const std::uint32_t attributes : {kAttributeQueued, 0u}) {
    // Both rounds get a root of their own, so the streaming round does not see the queue or the
    // failed job of the queued one.
    test::TempRoot root;
    fs::path sock = root.path() / "port.sock";
    Listener port(sock);
    PrinterHandle h = MakeQueue(u"X", "unix:" + sock.string(), attributes);
    const std::uint32_t failed = StartDocPrinter(h, u"failed", u"RAW");
    ASSERT_NE(failed, 0u);
    ASSERT_TRUE(WritePrinter(h, "partial", 7, nullptr));
    // The refused call leaves the document open, as the next call with a reason still succeeds on
    // it.
    EXPECT_FALSE(FailDocPrinter(h, u""));  // a failure names its reason
    ASSERT_TRUE(FailDocPrinter(h, u"the print processor failed"));
    EXPECT_FALSE(EndDocPrinter(h));  // the document is over
    JobInfo job;
    // The condition fetches the record and tests it in one go, so the checks below look at the
    // very state that ended the wait.
    ASSERT_TRUE(WaitFor([&] { return GetJob(h, failed, 1, &job) && job.complete; }));
    EXPECT_TRUE(job.error) << attributes;
    EXPECT_TRUE(job.status & kJobStatusError) << attributes;
    EXPECT_FALSE(job.status & kJobStatusPrinting) << attributes;

    ASSERT_NE(StartDocPrinter(h, u"next", u"RAW"), 0u);
    ASSERT_TRUE(WritePrinter(h, "next job", 8, nullptr));
    ASSERT_TRUE(EndDocPrinter(h));
    // A queued printer never got the failed job; a streaming one got what
    // was written before the failure on a connection of its own.
    std::string got = port.Next(10000).value_or("");
    // Whether "partial" arrives depends on whether sending had begun before the failure, so the
    // streaming round passes over that connection if it comes and does not insist on it. A queued
    // printer has no such excuse: its first connection must be the next job.
    if (attributes == 0 && got == "partial") got = port.Next(10000).value_or("");
    EXPECT_EQ(got, "next job") << attributes;
    ASSERT_TRUE(WaitFor([&] { return Jobs(h).size() == 1; }));
    ASSERT_TRUE(GetJob(h, failed, 1, &job));
    EXPECT_TRUE(job.error);
    ASSERT_TRUE(SetJob(h, failed, kJobDelete));
    EXPECT_TRUE(WaitQueueEmpty(h, 10000));
    ClosePrinter(h);
  }
}

TEST(Spooler, BadAttributesInTheQueueFileAreRefused) {
  // In turn: a number above the 32-bit maximum of 4294967295, one too large even for 64 bits, a
  // negative one, digits with a letter after them, and hexadecimal. None may be cut down or read
  // in part.
  for (const char* value : {"99999999999", "99999999999999999999999", "-1", "12x", "0x2"}) {
    SCOPED_TRACE(value);
    test::TempRoot root;
    fs::path out = root.path() / "device.out";
    PrinterHandle h = MakeQueue(u"A", out.string());
    fs::path ini = root.path() / "spool/printers/A/printer.ini";
    std::string text = test::ReadFile(ini);
    auto at = text.find("Attributes=0");
    ASSERT_NE(at, std::string::npos);
    // Twelve characters, "Attributes=" and its 0, are replaced. The handle was opened while the
    // file was still good, so the calls below have to notice the change on their own.
    text.replace(at, 12, std::string("Attributes=") + value);
    test::WriteFile(ini, text);

    PrinterInfo info;
    EXPECT_FALSE(GetPrinter(h, &info));
    EXPECT_EQ(SpoolerLastError(), kErrorInvalidData);
    // A queue that cannot be read is left out of the list, and the last error is what tells this
    // from having no printers.
    EXPECT_TRUE(EnumPrinters().empty());
    EXPECT_EQ(SpoolerLastError(), kErrorInvalidData);
    // A job on it fails; the process goes on.
    std::uint32_t id = StartDocPrinter(h, u"doc", u"RAW");
    // Starting, writing and ending the document still work; the bad attributes surface at
    // delivery. That is why the error is looked for on the job, and why the port's file must not
    // exist afterwards.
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

// A queue read again sees its files as they are now: changed in place
// (same file, same size) right after a read, and again once the files have
// been left alone for a while.
TEST(Spooler, AQueueReadAgainSeesItsFilesChangedBehindIt) {
  test::TempRoot root;
  PrinterInfo add;
  add.name = u"A";
  add.port_name = u"/dev/null";
  add.devmode = std::vector<std::uint8_t>(16, 0x11);
  ASSERT_TRUE(AddPrinter(add));
  PrinterHandle h = 0;
  ASSERT_TRUE(OpenPrinter(u"A", &h));
  const fs::path folder = root.path() / "spool/printers/A";
  const fs::path ini = folder / "printer.ini";
  // Overwrites the one digit after "Attributes=", which is 11 characters long. The file keeps its
  // size, so a check of the size alone would miss the change.
  auto set_attributes = [&](char digit) {
    std::string text = test::ReadFile(ini);
    auto at = text.find("Attributes=");
    ASSERT_NE(at, std::string::npos);
    text[at + 11] = digit;
    test::WriteFile(ini, text);
  };
  // Reads everything twice, through the handle and through the list. The first pass has to see the
  // change, and the second must agree with it even if it is answered from what the first one read.
  auto read = [&](std::uint32_t attributes, std::vector<std::uint8_t> devmode, std::uint32_t jobs) {
    for (int i = 0; i < 2; ++i) {
      PrinterInfo info;
      ASSERT_TRUE(GetPrinter(h, &info));
      EXPECT_EQ(info.attributes, attributes);
      EXPECT_EQ(info.devmode, devmode);
      EXPECT_EQ(info.jobs, jobs);
      auto all = EnumPrinters();
      ASSERT_EQ(all.size(), 1u);
      EXPECT_EQ(all[0].attributes, attributes);
      EXPECT_EQ(all[0].devmode, devmode);
      EXPECT_EQ(all[0].jobs, jobs);
    }
  };
  const test::ShortSettle short_settle;
  const auto settle = short_settle.Past();
  // The files just written are left alone past the settle period before the first read, so that
  // the changes below meet contents which had already settled.
  std::this_thread::sleep_for(settle);
  read(0, add.devmode, 0);

  // Right after the changes, and after they settled.
  set_attributes('8');
  test::WriteFile(folder / "devmode.bin", std::string(16, '\x22'));
  fs::create_directories(folder / "jobs");
  // A file in the jobs folder counts as a job even though its section holds no entries. No job was
  // started through the spooler, so the count must come from the folder.
  test::WriteFile(folder / "jobs/7.job", "[Job]\n");
  read(8, std::vector<std::uint8_t>(16, 0x22), 1);
  std::this_thread::sleep_for(settle);
  read(8, std::vector<std::uint8_t>(16, 0x22), 1);

  set_attributes('4');
  // The .cancel file takes job 7 out of the count while 7.job is still there. Nothing in
  // printer.ini tells of it, so the folder itself has to be looked at again.
  test::WriteFile(folder / "jobs/7.cancel", "");
  read(4, std::vector<std::uint8_t>(16, 0x22), 0);
  std::this_thread::sleep_for(settle);
  read(4, std::vector<std::uint8_t>(16, 0x22), 0);

  // Missing files are not an error: without devmode.bin the record is empty, and without the jobs
  // folder the count is 0. A changed digit that is no number, set next, does fail the read.
  fs::remove(folder / "devmode.bin");
  fs::remove_all(folder / "jobs");
  read(4, {}, 0);
  set_attributes('x');
  PrinterInfo info;
  EXPECT_FALSE(GetPrinter(h, &info));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidData);
  ClosePrinter(h);
}

// Values a queue file cannot hold are refused before anything is written;
// a queue or job file that cannot be written fails the call that wrote it.
TEST(Spooler, WritesTheQueueFilesRefuseAreReported) {
  test::TempRoot root;
  PrinterInfo bad;
  bad.name = u"A";
  // Written as it stands, the line break would end the driver's line and start a PortName entry of
  // its own, pointing the queue at another file.
  bad.driver_name = u"QM-8200\nPortName=/etc/passwd";
  EXPECT_FALSE(AddPrinter(bad));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidParameter);
  EXPECT_TRUE(EnumPrinters().empty());
  EXPECT_FALSE(fs::exists(root.path() / "spool/printers/A/printer.ini"));

  fs::path out = root.path() / "device.out";
  PrinterHandle h = MakeQueue(u"A", out.string());
  // The same with a document name: the part after the line break would become an entry of its own
  // in the job's record. The refusal must come before a job exists, hence the empty list.
  EXPECT_EQ(StartDocPrinter(h, u"doc\r\nComplete=1", u"RAW"), 0u);
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidParameter);
  EXPECT_TRUE(Jobs(h).empty());

  // A job whose record cannot be written: each write of it fails the call.
  std::uint32_t id = StartDocPrinter(h, u"doc", u"RAW");
  ASSERT_NE(id, 0u);
  fs::path job = root.path() / "spool/printers/A/jobs" / (std::to_string(id) + ".job");
  ASSERT_TRUE(fs::remove(job));
  // A directory under the record's name makes writing fail even for a superuser, whom file
  // permissions would not stop.
  fs::create_directory(job);
  ASSERT_TRUE(StartPagePrinter(h));
  ASSERT_TRUE(WritePrinter(h, "data", 4, nullptr));
  // Starting a page and writing data succeeded without the record; ending the page has to store it
  // and so is the first call to fail.
  EXPECT_FALSE(EndPagePrinter(h));
  EXPECT_EQ(SpoolerLastError(), kErrorAccessDenied);
  EXPECT_FALSE(SetJob(h, id, kJobPause));
  EXPECT_EQ(SpoolerLastError(), kErrorAccessDenied);
  // The error is cleared because the code expected next is the one already set; without this an
  // EndDocPrinter that failed without setting it would pass.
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
  // With the file back in place the same call works, so the earlier failure left nothing behind
  // that blocks the queue.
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
    // The result carries the failure flag and the error code combined in one value, so it has to
    // be compared with both.
    EXPECT_EQ(SendThrough(name, "x", 1, &sent), kSendThroughFailure | kErrorInvalidPrinterName);
  }
  ASSERT_EQ(EnumPrinters().size(), 1u);
  EXPECT_TRUE(fs::exists(root.path() / "spool/printers/Keep/printer.ini"));
  // These are the places the bad names would have reached: printers/../printer.ini is
  // spool/printer.ini, and "a/b" would have made a folder printers/a.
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
  // The close has to fall into the middle of a call of the other thread, which is a matter of
  // timing, so it is tried 50 times.
  for (int round = 0; round < 50; ++round) {
    PrinterHandle h = 0;
    ASSERT_TRUE(OpenPrinter(u"C", &h));
    std::atomic<int> calls{0};
    std::thread user([&] {
      PrinterInfo info;
      while (GetPrinter(h, &info)) ++calls;
    });
    while (calls < 3) std::this_thread::yield();
    // The thread has made at least three calls by now, so it is in its loop when the handle
    // closes. The loop ends when GetPrinter fails, so join returns only because closing makes
    // later calls fail.
    EXPECT_TRUE(ClosePrinter(h));
    user.join();
  }
}

// The spooler as the printer driver uses it: driver packages, printer
// information levels, settings records, named ports, job status and the
// user's default printer.

DriverInfo Package() {
  // A full driver record for the tests below. The files it names are not created here, and version
  // is left unset; the driver still reads back as version 3.
  DriverInfo d;
  d.name = u"Norvo QM-8200";
  fs::path dir = PrinterDriverDirectory() / "3";
  d.driver_path = (dir / "QmRender64.so").u16string();
  d.data_file = (dir / "QM8200.ini").u16string();
  d.config_file = (dir / "libStudioDriverUi64.so").u16string();
  d.help_file = (dir / "QM8200.chm").u16string();
  d.dependent_files = {(dir / "libRegistryAccess64.so").u16string(), (dir / "QM8200.dat").u16string()};
  d.monitor_name = u"QM Language Monitor";
  d.default_datatype = u"RAW";
  return d;
}

// The user's default printer as stored in the registry, in the form "name,winspool,port". A
// missing value and one that is not a string both give an empty result.
std::u16string DeviceValue() {
  RegValue v;
  if (RegGetValue(RegHive::CurrentUser, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", u"Device",
                  &v) != RegResult::Ok)
    return u"";
  return v.AsString().value_or(u"");
}

TEST(SpoolerDriver, TheDriversLibraryHearsOfItsInstallationItsPrintersAndItsRemoval) {
  test::TempRoot root;
  const fs::path log = root.path() / "fixtures" / "DriverEvents.log";
  // Reading also removes the log, so each call returns what happened since the last one. No log at
  // all gives an empty list, which is how the tests check that nothing was heard.
  auto lines = [&] {
    std::vector<std::string> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    fs::remove(log);
    return out;
  };
  DriverInfo d = Package();
  // The events go to the library named as the driver's config file, so the recorder takes that
  // place. What it is told ends up in the log.
  d.config_file = (test::LibDir() / "libdriver_event_recorder.so").u16string();
  const std::string data_file = ToUtf8(d.data_file);
  ASSERT_TRUE(AddPrinterDriver(d));
  EXPECT_EQ(LastDriverEventAnswer(), 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"driver 1 3 Norvo QM-8200 " + data_file + " " +
                                                ToUtf8(d.dependent_files[0]) + ";" + ToUtf8(d.dependent_files[1])}));
  PrinterInfo info;
  info.name = u"Studio";
  info.driver_name = d.name;
  info.port_name = u"/dev/null";
  info.attributes = kAttributeLocal;
  ASSERT_TRUE(AddPrinter(info));
  EXPECT_EQ(lines(), (std::vector<std::string>{"printer 3 Studio"}));
  ASSERT_TRUE(AddPrinterConnection(u"Studio"));
  // The refused connection must leave no trace: the log is read after both calls and holds one
  // line, for Studio. A plain local queue name is accepted as a connection.
  EXPECT_FALSE(AddPrinterConnection(u"Nobody"));
  EXPECT_EQ(lines(), (std::vector<std::string>{"printer 1 Studio"}));
  PrinterHandle h = 0;
  ASSERT_TRUE(OpenPrinter(u"Studio", &h));
  ASSERT_TRUE(SetPrinterAttributes(h, kAttributeLocal | kAttributeShared));
  ASSERT_TRUE(SetPrinterAttributes(h, kAttributeLocal | kAttributeShared));  // no change: no event
  // The two numbers are the attributes before and after: 64 is local, and 72 is local with the
  // shared bit 8 added. Two calls give one line, since the second changes nothing.
  EXPECT_EQ(lines(), (std::vector<std::string>{"printer 7 Studio 64 72"}));
  ClosePrinter(h);
  // The driver replaced: its printers are upgraded.
  ASSERT_TRUE(AddPrinterDriver(d));
  EXPECT_EQ(lines(), (std::vector<std::string>{"upgrade 1 Studio " + ToUtf8(fs::path(d.driver_path).parent_path().u16string())}));
  // A driver in use stays; the printer goes first, then the driver.
  EXPECT_FALSE(DeletePrinterDriver(d.name));
  EXPECT_TRUE(lines().empty());
  ASSERT_TRUE(DeletePrinter(u"Studio"));
  EXPECT_EQ(lines(), (std::vector<std::string>{"printer 4 Studio"}));
  ASSERT_TRUE(DeletePrinterDriver(d.name));
  EXPECT_EQ(lines(), (std::vector<std::string>{"driver 2 3 Norvo QM-8200 " + data_file + " " +
                                                ToUtf8(d.dependent_files[0]) + ";" + ToUtf8(d.dependent_files[1])}));
  // A library that does not load is passed over.
  d.config_file = (root.path() / "absent.so").u16string();
  ASSERT_TRUE(AddPrinterDriver(d));
  // The answer -1 says that no library was reached, yet the driver is installed and a printer can
  // be added on it.
  EXPECT_EQ(LastDriverEventAnswer(), -1);
  info.name = u"Other";
  ASSERT_TRUE(AddPrinter(info));
  EXPECT_TRUE(lines().empty());
}

TEST(SpoolerDriver, InstalledDriverAndPrinterReadBackAtEveryLevel) {
  test::TempRoot root;
  ASSERT_TRUE(AddPrinterDriver(Package()));
  ASSERT_TRUE(AddPort(u"QMPORT1", u"unix:" + (root.path() / "p1.sock").u16string()));
  ASSERT_TRUE(AddPort(u"QMPORT2", u"unix:" + (root.path() / "p2.sock").u16string()));
  PrinterInfo info;
  info.name = u"QM-8200 Studio";
  info.driver_name = u"Norvo QM-8200";
  // Two ports in one string, separated by a comma. The queue gives the string back whole and does
  // not split it.
  info.port_name = u"QMPORT1,QMPORT2";
  info.attributes = kAttributeLocal | kAttributeShared;
  info.devmode = std::vector<std::uint8_t>(1208, 0x5A);
  ASSERT_TRUE(AddPrinter(info));

  PrinterHandle h = 0;
  ASSERT_TRUE(OpenPrinter(u"QM-8200 Studio", &h));
  PrinterInfo two;
  ASSERT_TRUE(GetPrinter(h, 2, &two));
  EXPECT_EQ(two.name, u"QM-8200 Studio");
  EXPECT_EQ(two.driver_name, u"Norvo QM-8200");
  EXPECT_EQ(two.port_name, u"QMPORT1,QMPORT2");
  EXPECT_EQ(two.attributes, kAttributeLocal | kAttributeShared);
  EXPECT_EQ(two.devmode, info.devmode);
  PrinterInfo five;
  ASSERT_TRUE(GetPrinter(h, 5, &five));
  EXPECT_EQ(five.port_name, u"QMPORT1,QMPORT2");
  // Level 5 carries the port but no settings record. The record is a fresh one, so nothing from
  // the level 2 read can be mistaken for it.
  EXPECT_TRUE(five.devmode.empty());
  EXPECT_FALSE(GetPrinter(h, 7, &five));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidLevel);

  const DriverInfo want = Package();
  DriverInfo d2, d3;
  ASSERT_TRUE(GetPrinterDriver(h, 2, &d2));
  EXPECT_EQ(d2.name, want.name);
  EXPECT_EQ(d2.version, 3u);
  EXPECT_EQ(d2.driver_path, want.driver_path);
  EXPECT_EQ(d2.data_file, want.data_file);
  EXPECT_EQ(d2.config_file, want.config_file);
  EXPECT_TRUE(d2.help_file.empty()) << "level 2 has no help file";
  EXPECT_TRUE(d2.dependent_files.empty());
  ASSERT_TRUE(GetPrinterDriver(h, 3, &d3));
  EXPECT_EQ(d3.help_file, want.help_file);
  EXPECT_EQ(d3.dependent_files, want.dependent_files);
  EXPECT_EQ(d3.monitor_name, want.monitor_name);
  EXPECT_EQ(d3.default_datatype, u"RAW");
  EXPECT_FALSE(GetPrinterDriver(h, 4, &d3));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidLevel);

  // A printer whose driver is not installed.
  PrinterInfo orphan;
  orphan.name = u"No driver";
  // AddPrinter does not ask whether the driver exists; that shows up only when the driver is
  // looked up through the queue.
  orphan.driver_name = u"Missing driver";
  orphan.port_name = u"QMPORT1";
  ASSERT_TRUE(AddPrinter(orphan));
  PrinterHandle o = 0;
  ASSERT_TRUE(OpenPrinter(u"No driver", &o));
  EXPECT_FALSE(GetPrinterDriver(o, 2, &d2));
  EXPECT_EQ(SpoolerLastError(), kErrorUnknownPrinterDriver);
  ClosePrinter(o);

  EXPECT_FALSE(DeletePrinterDriver(u"Norvo QM-8200")) << "still used by a printer";
  ClosePrinter(h);
}

// The installed drivers read again are as the drivers file is now: changed
// in place right after a read, and again once it was left alone a while.
TEST(SpoolerDriver, ADriverReadAgainSeesTheDriversFileChangedBehindIt) {
  test::TempRoot root;
  ASSERT_TRUE(AddPrinterDriver(Package()));
  PrinterInfo info;
  info.name = u"P";
  info.driver_name = u"Norvo QM-8200";
  info.port_name = u"/dev/null";
  ASSERT_TRUE(AddPrinter(info));
  PrinterHandle h = 0;
  ASSERT_TRUE(OpenPrinter(u"P", &h));
  const fs::path file = root.path() / "spool/drivers.ini";
  // Renames the data file in place, whichever way the file is encoded.
  auto rename_data = [&](const std::u16string& from, const std::u16string& to) {
    std::string text = test::ReadFile(file);
    std::string narrow_from = ToUtf8(from), narrow_to = ToUtf8(to);
    std::string wide_from, wide_to;
    // Each character becomes two bytes, low byte first, so Q turns into 51 00 in hexadecimal. This
    // form is searched for when the UTF-8 form is not in the file. Old and new names are equally
    // long, so the file keeps its size.
    for (char16_t c : from) wide_from += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    for (char16_t c : to) wide_to += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    auto at = text.find(narrow_from);
    if (at != std::string::npos) {
      text.replace(at, narrow_from.size(), narrow_to);
    } else {
      at = text.find(wide_from);
      ASSERT_NE(at, std::string::npos);
      text.replace(at, wide_from.size(), wide_to);
    }
    test::WriteFile(file, text);
  };
  // Asks for the driver through the printer and by its name, and both must agree, so neither path
  // can go on using an older reading of the file.
  auto data_file = [&] {
    DriverInfo d;
    EXPECT_TRUE(GetPrinterDriver(h, 2, &d));
    DriverInfo again;
    EXPECT_TRUE(GetDriverByName(u"Norvo QM-8200", 3, &again));
    EXPECT_EQ(again.data_file, d.data_file);
    return fs::path(d.data_file).filename().string();
  };
  const test::ShortSettle short_settle;
  const auto settle = short_settle.Past();
  std::this_thread::sleep_for(settle);
  EXPECT_EQ(data_file(), "QM8200.ini");
  rename_data(u"QM8200.ini", u"QM8201.ini");
  EXPECT_EQ(data_file(), "QM8201.ini");
  std::this_thread::sleep_for(settle);
  EXPECT_EQ(data_file(), "QM8201.ini");
  rename_data(u"QM8201.ini", u"QM8202.ini");
  EXPECT_EQ(data_file(), "QM8202.ini");

  // With the file gone the driver is unknown at once; what was read before must not stand in for
  // it.
  fs::remove(file);
  DriverInfo d;
  EXPECT_FALSE(GetPrinterDriver(h, 2, &d));
  EXPECT_EQ(SpoolerLastError(), kErrorUnknownPrinterDriver);
  ClosePrinter(h);
}

TEST(SpoolerDriver, SettingLevelTwoStoresTheRecordAndTellsTheHookOfAttributeChanges) {
  test::TempRoot root;
  PrinterInfo info;
  info.name = u"P";
  info.port_name = u"/dev/null";
  info.attributes = kAttributeLocal;
  ASSERT_TRUE(AddPrinter(info));
  std::vector<std::tuple<std::u16string, std::uint32_t, std::uint32_t>> heard;
  // The hook writes into a local variable by reference, so it is taken out again below before that
  // variable goes away.
  SetAttributeChangeHook([&](const std::u16string& p, std::uint32_t before, std::uint32_t after) {
    heard.emplace_back(p, before, after);
  });
  PrinterHandle h = 0;
  ASSERT_TRUE(OpenPrinter(u"P", &h));
  PrinterInfo set;
  set.devmode = {1, 2, 3, 4, 5};
  set.attributes = kAttributeLocal | kAttributeShared;
  ASSERT_TRUE(SetPrinter(h, 2, set));
  set.devmode = {9, 8, 7};
  // The attributes are the same but the settings record is new: it has to be stored all the same,
  // while the hook stays silent. That is why heard holds one entry and the record reads back as 9,
  // 8, 7.
  ASSERT_TRUE(SetPrinter(h, 2, set));  // same attributes: nothing heard
  EXPECT_FALSE(SetPrinter(h, 5, set));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidLevel);
  SetAttributeChangeHook(nullptr);
  PrinterInfo back;
  ASSERT_TRUE(GetPrinter(h, 2, &back));
  EXPECT_EQ(back.devmode, (std::vector<std::uint8_t>{9, 8, 7}));
  EXPECT_EQ(back.attributes, kAttributeLocal | kAttributeShared);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], std::make_tuple(std::u16string(u"P"), kAttributeLocal, kAttributeLocal | kAttributeShared));
  ClosePrinter(h);
}

TEST(SpoolerDriver, JobKeepsItsNameRecordAndStatusAndACancelWaitsForTheWriter) {
  test::TempRoot root;
  PrinterInfo info;
  info.name = u"P";
  info.port_name = u"unix:" + (root.path() / "nobody.sock").u16string();
  info.devmode = std::vector<std::uint8_t>(16, 0x11);
  ASSERT_TRUE(AddPrinter(info));
  PrinterHandle h = 0;
  ASSERT_TRUE(OpenPrinter(u"P", &h));

  // Without a record of its own the job takes the printer's.
  std::uint32_t first = StartDocPrinter(h, u"first", u"RAW");
  ASSERT_NE(first, 0u);
  JobInfo j;
  ASSERT_TRUE(GetJob(h, first, 2, &j));
  EXPECT_EQ(j.devmode, info.devmode);
  // Ends the document and drops its job, which leaves the handle free for the next one. Nothing
  // listens at the port, so the queue could not have emptied by printing.
  ASSERT_TRUE(AbortPrinter(h));
  ASSERT_TRUE(WaitQueueEmpty(h, 10000));

  const std::vector<std::uint8_t> record(1208, 0x42);
  std::uint32_t id = StartDocPrinter(h, u"Holiday photos", u"RAW", record);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(GetJob(h, id, 2, &j));
  EXPECT_EQ(j.document, u"Holiday photos");
  EXPECT_EQ(j.printer_name, u"P");
  EXPECT_EQ(j.devmode, record);
  EXPECT_TRUE(j.status & kJobStatusSpooling);
  EXPECT_FALSE(j.status & kJobStatusDeleting);
  ASSERT_TRUE(GetJob(h, id, 1, &j));
  EXPECT_TRUE(j.devmode.empty()) << "level 1 has no record";

  JobInfo change;
  change.document = u"Renamed";
  change.devmode = {7, 7, 7};
  ASSERT_TRUE(SetJob(h, id, 2, &change, 0));
  ASSERT_TRUE(GetJob(h, id, 2, &j));
  EXPECT_EQ(j.document, u"Renamed");
  EXPECT_EQ(j.devmode, change.devmode);

  // A cancel from another handle while the writer holds the job.
  PrinterHandle other = 0;
  ASSERT_TRUE(OpenPrinter(u"P", &other));
  ASSERT_TRUE(SetJob(other, id, kJobCancel));
  // Asking repeatedly must not make the job vanish: until its writer ends it, it can be found by
  // id, marked as deleting, although the list below no longer shows it.
  for (int i = 0; i < 3; ++i) {  // stays until the writer ends it
    ASSERT_TRUE(GetJob(other, id, 1, &j));
    EXPECT_TRUE(j.status & kJobStatusDeleting);
  }
  EXPECT_FALSE(WritePrinter(h, "x", 1, nullptr));
  EXPECT_EQ(SpoolerLastError(), kErrorPrintCancelled);
  std::vector<JobInfo> listed;
  ASSERT_TRUE(EnumJobs(other, &listed));
  EXPECT_TRUE(listed.empty()) << "a job being deleted is no longer the queue's";
  ASSERT_TRUE(EndDocPrinter(h));
  // Gone once its writer ended it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (GetJob(other, id, 1, &j) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop above also ends at its deadline, so the job is asked for once more to tell whether it
  // is really gone. An unknown job id is reported as an invalid parameter.
  EXPECT_FALSE(GetJob(other, id, 1, &j));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidParameter);
  EXPECT_FALSE(GetJob(other, id, 3, &j));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidLevel);
  ClosePrinter(other);
  ClosePrinter(h);
}

TEST(SpoolerDriver, AJobBeingDeletedDoesNotHoldUpTheNextOne) {
  test::TempRoot root;
  const fs::path sock = root.path() / "port.sock";
  Listener listener(sock);
  // On a queued printer nothing of the held job goes out while it is open, so the one connection
  // expected later can carry the next job alone.
  PrinterHandle writer = MakeQueue(u"P", "unix:" + sock.string(), kAttributeQueued);
  PrinterHandle next = 0;
  ASSERT_TRUE(OpenPrinter(u"P", &next));
  std::uint32_t held = StartDocPrinter(writer, u"held", u"RAW");
  ASSERT_NE(held, 0u);
  ASSERT_TRUE(WritePrinter(writer, "never", 5, nullptr));
  // The held job is first in line and its writer does not end it until later. Marked as deleted,
  // it has to be stepped over at once, or the next job would wait for that writer.
  ASSERT_TRUE(SetJob(next, held, kJobDelete));
  ASSERT_NE(StartDocPrinter(next, u"next", u"RAW"), 0u);
  ASSERT_TRUE(WritePrinter(next, "next job", 8, nullptr));
  ASSERT_TRUE(EndDocPrinter(next));
  EXPECT_EQ(listener.Next(10000), std::optional<std::string>("next job"));
  JobInfo j;
  ASSERT_TRUE(GetJob(next, held, 1, &j)) << "still deleting while its writer holds it";
  EXPECT_TRUE(j.status & kJobStatusDeleting);
  ASSERT_TRUE(EndDocPrinter(writer));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (GetJob(next, held, 1, &j) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(GetJob(next, held, 1, &j));
  EXPECT_FALSE(listener.Next(200).has_value()) << "nothing of the deleted job went out";
  ClosePrinter(next);
  ClosePrinter(writer);
}

TEST(SpoolerDriver, AJobOfAQueueOnANamedPortArrivesAtThePortsAddress) {
  test::TempRoot root;
  const fs::path sock = root.path() / "named.sock";
  Listener listener(sock);
  ASSERT_TRUE(AddPort(u"QMUSB001", u"unix:" + sock.u16string()));
  EXPECT_EQ(PortAddress(u"QMUSB001"), u"unix:" + sock.u16string());
  EXPECT_EQ(PortAddress(u"/dev/null"), u"/dev/null") << "a path is its own address";
  auto ports = EnumPorts();
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].name, u"QMUSB001");
  // A comma cannot be part of a port's name, because it separates the names in a printer's list of
  // ports.
  EXPECT_FALSE(AddPort(u"A,B", u"/dev/null"));

  PrinterInfo info;
  info.name = u"P";
  // QMUSB002 was not registered, and AddPrinter takes the list all the same. The job goes to the
  // address of the first port.
  info.port_name = u"QMUSB001,QMUSB002";
  ASSERT_TRUE(AddPrinter(info));
  PrinterHandle h = 0;
  ASSERT_TRUE(OpenPrinter(u"P", &h));
  ASSERT_NE(StartDocPrinter(h, u"doc", u"RAW"), 0u);
  ASSERT_TRUE(WritePrinter(h, "to the named port", 17, nullptr));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(listener.Next(10000), std::optional<std::string>("to the named port"));
  EXPECT_TRUE(WaitQueueEmpty(h, 10000));
  ClosePrinter(h);
  EXPECT_TRUE(DeletePort(u"QMUSB001"));
  EXPECT_FALSE(DeletePort(u"QMUSB001"));
  EXPECT_EQ(SpoolerLastError(), kErrorUnknownPort);
}

TEST(SpoolerDriver, DefaultPrinterAndTheUsersDeviceValueAgreeBothWays) {
  test::TempRoot root;
  for (const char16_t* name : {u"First", u"Second"}) {
    PrinterInfo info;
    info.name = name;
    info.port_name = std::u16string(u"PORT_") + name + u",OTHER";
    ASSERT_TRUE(AddPrinter(info));
  }
  std::u16string def;
  // Adding printers does not choose a default: until one is set, asking for it fails as not found.
  EXPECT_FALSE(GetDefaultPrinter(&def));
  EXPECT_EQ(SpoolerLastError(), kErrorFileNotFound);

  RegValue devices;
  ASSERT_EQ(RegGetValue(RegHive::CurrentUser, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices",
                        u"Second", &devices),
            RegResult::Ok);
  // Adding the printer wrote this entry, and it names the first port of "PORT_Second,OTHER" alone.
  // The Device value below follows the same rule with the printer's name in front.
  EXPECT_EQ(devices.AsString(), std::u16string(u"winspool,PORT_Second"));

  ASSERT_TRUE(SetDefaultPrinter(u"Second"));
  EXPECT_EQ(DeviceValue(), u"Second,winspool,PORT_Second");
  ASSERT_TRUE(GetDefaultPrinter(&def));
  EXPECT_EQ(def, u"Second");

  // Written the way the driver's install event writes it.
  ASSERT_EQ(RegSetValue(RegHive::CurrentUser, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", u"Device",
                        RegValue::String(u"First,winspool,PORT_First")),
            RegResult::Ok);
  // The registry value is what counts: it was changed without the spooler, and the default printer
  // follows the name before its first comma.
  ASSERT_TRUE(GetDefaultPrinter(&def));
  EXPECT_EQ(def, u"First");

  EXPECT_FALSE(SetDefaultPrinter(u"Nobody"));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidPrinterName);
  ASSERT_TRUE(DeletePrinter(u"First"));
  EXPECT_FALSE(GetDefaultPrinter(&def)) << "the deleted default printer is forgotten";
}

TEST(SpoolerDriver, PrinterDataNamesAreListedAsSpelled) {
  test::TempRoot root;
  PrinterInfo info;
  info.name = u"P";
  info.port_name = u"/dev/null";
  ASSERT_TRUE(AddPrinter(info));
  PrinterHandle h = 0;
  ASSERT_TRUE(OpenPrinter(u"P", &h));
  ASSERT_EQ(SetPrinterData(h, u"DefaultSpoolDirectory", kRegSz, {'a', 0}), 0u);
  ASSERT_EQ(SetPrinterData(h, u"CBT Enable", kRegDword, {1, 0, 0, 0}), 0u);
  std::vector<std::u16string> names;
  ASSERT_EQ(EnumPrinterData(h, &names), 0u);
  // The names keep the case they were set with, and their order is not that of setting: CBT Enable
  // was set last and comes first.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"CBT Enable", u"DefaultSpoolDirectory"}));
  ClosePrinter(h);
}

}  // namespace
}  // namespace zel::spooler

namespace zel::spooler {
namespace {

// Libraries with their own copy of the spooler functions find a handle
// through its file.
TEST(Spooler, HandlesAreFoundThroughTheirFile) {
  test::TempRoot root;
  const PrinterHandle h = MakeQueue(u"Shared", "/dev/null");
  // The file is named after the process and the handle, joined by a dot, so equal handle numbers
  // in two processes do not clash. It holds the queue's name and nothing else while no document is
  // open.
  const fs::path file = root.path() / "spool" / "handles" / (std::to_string(::getpid()) + "." + std::to_string(h));
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(test::ReadFile(file), "Shared");
  // A handle another copy opened: only its file is known here.
  const PrinterHandle foreign = 0x7FFFFFF0;
  test::WriteFile(file.parent_path() / (std::to_string(::getpid()) + "." + std::to_string(foreign)), "Shared");
  PrinterInfo info;
  ASSERT_TRUE(GetPrinter(foreign, 2, &info));
  EXPECT_EQ(info.name, u"Shared");
  EXPECT_FALSE(GetPrinter(foreign + 1, 2, &info));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidHandle);
  PrinterHandle second = 0;
  ASSERT_TRUE(OpenPrinter(u"Shared", &second));
  EXPECT_NE(second, h);
  EXPECT_TRUE(ClosePrinter(h));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(ClosePrinter(second));
}

// The other copies write the open job of a handle, through its file.
TEST(Spooler, OtherCopiesWriteTheOpenJobOfAHandle) {
  test::TempRoot root;
  const fs::path port = root.path() / "port.out";
  const PrinterHandle h = MakeQueue(u"Shared", port.string());
  const fs::path dir = root.path() / "spool" / "handles";
  const fs::path file = dir / (std::to_string(::getpid()) + "." + std::to_string(h));
  const std::uint32_t job = StartDocPrinter(h, u"doc", u"RAW");
  ASSERT_NE(job, 0u);
  const std::string text = test::ReadFile(file);
  // While a document is open, the file has a second line that starts with the job's id. Copied
  // under the other handle's name, it leads that handle to the same job.
  ASSERT_EQ(text.rfind("Shared\n" + std::to_string(job) + " ", 0), 0u) << text;
  const PrinterHandle foreign = 0x7FFFFFF0;
  test::WriteFile(dir / (std::to_string(::getpid()) + "." + std::to_string(foreign)), text);
  std::uint32_t written = 0;
  ASSERT_TRUE(WritePrinter(h, "one ", 4, &written));
  // The write through the other handle has to land between the two of the owner, so both must
  // append to the same data in the order of the calls.
  ASSERT_TRUE(WritePrinter(foreign, "two ", 4, &written));
  EXPECT_EQ(written, 4u);
  ASSERT_TRUE(WritePrinter(h, "three", 5, &written));
  EXPECT_FALSE(EndDocPrinter(foreign));  // the job stays its owner's
  EXPECT_FALSE(AbortPrinter(foreign));
  ASSERT_TRUE(EndDocPrinter(h));
  // Ending the document takes the job's line out of the file again, so no handle can find the job
  // through it any more and the write below fails.
  EXPECT_EQ(test::ReadFile(file), "Shared");
  EXPECT_FALSE(WritePrinter(h, "x", 1, &written));
  JobInfo info;
  // The job may have been delivered and be gone already, so its size is checked only if it is
  // still there: 4, 4 and 5 bytes make 13, including those written through the other handle.
  if (GetJob(h, job, 1, &info)) {
    EXPECT_EQ(info.size, 13u);
  }
  EXPECT_TRUE(WaitQueueEmpty(h, 10000));
  EXPECT_EQ(test::ReadFile(port), "one two three");
  EXPECT_TRUE(ClosePrinter(h));
}

}  // namespace
}  // namespace zel::spooler
