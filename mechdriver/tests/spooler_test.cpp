// Print jobs through spool objects and their spool threads, into the
// stand-in spooler and on to the printer's port.
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>

#include "mechdriver/tests/channel_fixture.h"
#include "platform/atomic_file.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/wait_for.h"

namespace mctest {
namespace {

using namespace std::chrono_literals;

template <typename F>
bool Eventually(F done, std::chrono::milliseconds limit = 10s) {
  return zel::test::WaitFor(done, limit, 5ms);
}

// Section "SpoolerControl" of the print-server configuration.
void WriteSpoolerControl(const std::string& keys) {
  // Two files are needed: ZELModules.ini names the configuration file, and that file holds the
  // section. Tests write them before a spool object is made or the settings are read.
  const std::filesystem::path folder = zel::InstallFolder() / "Controller";
  std::filesystem::create_directories(folder);
  zel::test::WriteFile(folder / "ZELModules.ini", "[Controller]\nZELPssConfig=ZELPssConfig.ini\n");
  zel::test::WriteFile(folder / "ZELPssConfig.ini", "[SpoolerControl]\n" + keys);
}

// Looks at the queue through a handle of its own, independent of any spool object. A printer that
// can't be opened also gives an empty list, so an empty result alone does not prove that the queue
// was reached.
std::vector<zel::spooler::JobInfo> QueueJobs() {
  zel::spooler::PrinterHandle h = 0;
  std::vector<zel::spooler::JobInfo> jobs;
  if (!zel::spooler::OpenPrinter(kPrinter, &h)) return jobs;
  zel::spooler::EnumJobs(h, &jobs);
  zel::spooler::ClosePrinter(h);
  return jobs;
}

// Each block starts with its page and block number and is filled with a letter derived from both,
// so lost or swapped blocks show in the comparison. Page 1, block 2 gives "<p1b2>" followed by
// d's, as (1 + 2) % 26 is 3.
std::string Block(int page, int block, std::size_t size) {
  std::string s = "<p" + std::to_string(page) + "b" + std::to_string(block) + ">";
  s.resize(size, static_cast<char>('a' + (page + block) % 26));
  return s;
}

// No printer listens until the test starts one: jobs wait in the queue.
class Spooler : public ChannelFixture {
 protected:
  void SetUp() override {
    ChannelFixture::SetUp();
    // The base fixture has started a printer that would take jobs at once. Dropping it lets a test
    // look at a job while it is still queued.
    printer_.reset();
  }
  void StartPrinter() {
    // The handler gives no answer to any command, as these tests only collect print jobs.
    printer_ = std::make_unique<TestPrinter>(queue_, [](const std::string&) { return std::nullopt; });
  }
  // The returned object belongs to its spool thread. A test hands it back with Abort and must not
  // use the pointer afterwards.
  CSpoolerObject* Open() {
    CSpoolerObject* spool = nullptr;
    EXPECT_EQ(print_queue_.CreateSpoolObject(kPrinter, &spool), 0);
    return spool;
  }
  int Write(CSpoolerObject* spool, const std::string& bytes) {
    return print_queue_.WriteData(spool, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  // Waits until the spool threads have ended. Since they work through their queues after Abort has
  // returned, checks on the finished job come after this.
  bool Closed() {
    return Eventually([&] { return print_queue_.LiveSpoolThreads() == 0; });
  }
};

TEST_F(Spooler, JobOfPagesArrivesAsOneJobInOrder) {
  constexpr int kPages = 5;
  CSpoolerObject* spool = Open();
  ASSERT_NE(spool, nullptr);
  EXPECT_EQ(print_queue_.LiveSpoolThreads(), 1);
  ASSERT_EQ(print_queue_.StartDoc(spool, u"P-0001"), 0);
  std::string expected;
  for (int page = 1; page <= kPages; ++page) {
    ASSERT_EQ(print_queue_.StartPage(spool), 0);
    for (int block = 0; block < 4; ++block) {
      // Sizes run from 3000 to 3300, so a page has 12600 bytes and the job 63000. Unequal sizes
      // keep block borders from falling into a regular pattern.
      const std::string bytes = Block(page, block, 3000 + 100 * block);
      ASSERT_EQ(Write(spool, bytes), 0);
      expected += bytes;
    }
    ASSERT_EQ(print_queue_.EndPage(spool), 0);
  }
  ASSERT_EQ(print_queue_.EndDoc(spool), 0);
  // Abort after EndDoc closes the object but discards nothing: what was queued before it still
  // reaches the spooler, as the complete job below shows.
  ASSERT_EQ(print_queue_.Abort(spool), 0);
  ASSERT_TRUE(Closed());

  // The queue holds one complete job of five pages until the printer listens.
  const auto jobs = QueueJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].document, u"P-0001");
  EXPECT_EQ(jobs[0].datatype, u"RAW");
  EXPECT_EQ(jobs[0].pages, static_cast<std::uint32_t>(kPages));
  EXPECT_TRUE(jobs[0].complete);
  EXPECT_EQ(jobs[0].size, expected.size());

  StartPrinter();
  const std::optional<std::string> job = printer_->NextJob(10000);
  ASSERT_TRUE(job);
  EXPECT_EQ(*job, expected);
  // A second job would mean that the pages had been split up.
  EXPECT_FALSE(printer_->NextJob(300));
}

TEST_F(Spooler, ThrottledProducerAndSlowPrinterLoseNothing) {
  WriteSpoolerControl(
      "BuffCheckCnt=4\nBuffFullThreshold=4096\nBuffOverThreshold=16384\n"
      "BuffNormalWaitTime=0\nBuffFullWaitTime=1\nBuffOverWaitTime=3\n");
  StartPrinter();
  printer_->SetJobReadPause(2ms);
  CSpoolerObject* spool = Open();
  ASSERT_NE(spool, nullptr);
  EXPECT_EQ(spool->Settings().check_count, 4u);
  EXPECT_EQ(spool->Settings().over_threshold, 16384u);
  // Held back by buffering, the blocks pile up and the waits grow.
  const std::uint32_t option[2] = {1u << 24, 0};
  ASSERT_EQ(print_queue_.SetOption(spool, option), 0);
  ASSERT_EQ(print_queue_.StartDoc(spool, u"P-0002"), 0);
  std::string expected;
  struct Step {
    int blocks;
    // The wait expected after the step, from the bytes pending by then: 4000 is below 4096 and
    // gives 0, 5000 and 15000 lie between the thresholds and give 1, and 20000 is above 16384 and
    // gives 3.
    std::uint32_t wait;
  } steps[] = {{4, 0}, {1, 1}, {10, 1}, {5, 3}};
  int n = 0;
  for (const Step& step : steps) {
    for (int i = 0; i < step.blocks; ++i) {
      const std::string bytes = Block(1, n++, 1000);
      ASSERT_EQ(Write(spool, bytes), 0);
      expected += bytes;
    }
    EXPECT_EQ(spool->ThrottleWaitMs(), step.wait) << n;
  }
  // The held blocks must be released before the loop below, or the slow printer would have nothing
  // to read while it runs.
  ASSERT_EQ(print_queue_.SetOption(spool, &option[1]), 0);
  // Unheld, the producer now outruns a printer that reads slowly.
  for (int i = 0; i < 300; ++i) {
    // 300 blocks of 4096 bytes add about 1.2 MB to the job.
    const std::string bytes = Block(2, i, 4096);
    ASSERT_EQ(Write(spool, bytes), 0);
    expected += bytes;
  }
  ASSERT_EQ(print_queue_.EndDoc(spool), 0);
  ASSERT_EQ(print_queue_.Abort(spool), 0);
  const std::optional<std::string> job = printer_->NextJob(60000);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->size(), expected.size());
  // Compared as a plain condition, so that a mismatch does not print both jobs in full.
  EXPECT_TRUE(*job == expected);
  EXPECT_TRUE(Closed());
}

TEST(SpoolerSettings, ValuesBeyondASettingTakeItsLimit) {
  zel::test::TempRoot root;
  WriteSpoolerControl(
      "BuffCheckCnt=4294967296\nBuffFullThreshold=99999999999999999999\nBuffOverThreshold=-1\n"
      "BuffNormalWaitTime=7 ms\nBuffFullWaitTime=word\nBuffOverWaitTime=4294967295\n");
  const SpoolerControlSettings s = SpoolerControlSettings::Read();
  // 4294967296 is one more than 32 bits can hold, so the setting takes the largest value and does
  // not wrap to 0.
  EXPECT_EQ(s.check_count, UINT32_MAX);
  // The limit follows the platform's long, which is why it is not written as a number.
  EXPECT_EQ(s.full_threshold, static_cast<std::uint64_t>(LONG_MAX));
  EXPECT_EQ(s.over_threshold, SpoolerControlSettings{}.over_threshold) << "a negative value keeps the default";
  // Reading stops after the leading digits, so the unit behind the 7 does no harm.
  EXPECT_EQ(s.normal_wait_ms, 7u);
  // Text without digits counts as 0 and not as the default, unlike the negative value above.
  EXPECT_EQ(s.full_wait_ms, 0u);
  EXPECT_EQ(s.over_wait_ms, UINT32_MAX);
}

TEST_F(Spooler, BufferingHoldsBlocksUntilItsSizeIsPassed) {
  StartPrinter();
  CSpoolerObject* spool = Open();
  ASSERT_NE(spool, nullptr);
  const std::uint32_t option = 1000;
  ASSERT_EQ(print_queue_.SetOption(spool, &option), 0);
  ASSERT_EQ(print_queue_.StartDoc(spool, u"P-0003"), 0);
  const std::string blocks[] = {std::string(400, 'x'), std::string(400, 'y'), std::string(400, 'z')};
  ASSERT_EQ(Write(spool, blocks[0]), 0);
  ASSERT_EQ(Write(spool, blocks[1]), 0);
  // The document starts; both blocks stay queued.
  ASSERT_TRUE(Eventually([&] { return spool->JobId() != 0; }));
  // Gives the spool thread time to write the blocks if buffering did not hold them. Without the
  // pause the next checks could pass too early.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(spool->Buffering());
  // Two blocks of 400. The limit of 1000 is not yet passed, and the document start adds no bytes.
  EXPECT_EQ(spool->PendingBytes(), 800u);
  ASSERT_EQ(Write(spool, blocks[2]), 0);  // 1200 > 1000
  EXPECT_FALSE(spool->Buffering());
  ASSERT_TRUE(Eventually([&] { return spool->PendingBytes() == 0; }));
  ASSERT_EQ(print_queue_.EndDoc(spool), 0);
  ASSERT_EQ(print_queue_.Abort(spool), 0);
  const std::optional<std::string> job = printer_->NextJob(10000);
  ASSERT_TRUE(job);
  EXPECT_EQ(*job, blocks[0] + blocks[1] + blocks[2]);
}

TEST_F(Spooler, EndDocEndsBufferingAtOnce) {
  StartPrinter();
  CSpoolerObject* spool = Open();
  ASSERT_NE(spool, nullptr);
  // 1 MiB, which the ten bytes below can't pass, so only EndDoc can release them.
  const std::uint32_t option = 1u << 20;
  ASSERT_EQ(print_queue_.SetOption(spool, &option), 0);
  ASSERT_EQ(print_queue_.StartDoc(spool, u"P-0004"), 0);
  ASSERT_EQ(Write(spool, "only block"), 0);
  EXPECT_TRUE(spool->Buffering());
  ASSERT_EQ(print_queue_.EndDoc(spool), 0);
  // Checked right after the call: buffering ends in EndDoc itself and not when the spool thread
  // gets to the item.
  EXPECT_FALSE(spool->Buffering());
  ASSERT_EQ(print_queue_.Abort(spool), 0);
  EXPECT_EQ(printer_->NextJob(10000), std::optional<std::string>("only block"));
}

TEST_F(Spooler, RefusedItemsAndObjects) {
  CSpoolerObject* spool = Open();
  ASSERT_NE(spool, nullptr);
  EXPECT_EQ(spool->AddItem(999, nullptr, 0), -1004);
  EXPECT_EQ(spool->AddItem(1007, nullptr, 0), -1004);
  EXPECT_EQ(spool->AddItem(kSpoolItemData, nullptr, 5), -1004);
  // The refused data item with a null pointer and size 5 must not be counted, or its five bytes
  // would stay pending for good.
  EXPECT_EQ(spool->PendingBytes(), 0u);
  EXPECT_EQ(spool->Open(kPrinter), -1000);  // already open
  EXPECT_EQ(print_queue_.Abort(spool), 0);
  EXPECT_TRUE(Closed());

  // The unary plus turns each lambda into a plain function pointer. Without it every lambda has
  // its own type and the list could not be looped over.
  for (auto op : {+[](CPrinterQueue& q) { return q.StartDoc(nullptr, u"x"); },
                  +[](CPrinterQueue& q) { return q.WriteData(nullptr, "x", 1); },
                  +[](CPrinterQueue& q) { return q.EndDoc(nullptr); },
                  +[](CPrinterQueue& q) { return q.Abort(nullptr); },
                  +[](CPrinterQueue& q) { return q.StartPage(nullptr); },
                  +[](CPrinterQueue& q) { return q.EndPage(nullptr); },
                  +[](CPrinterQueue& q) { return q.SetJob(nullptr, 1, 5); }})
    EXPECT_EQ(op(print_queue_), -1004);

  // A made-up non-null value that is not dereferenced. It shows that a failed creation sets the
  // out pointer to null and does not leave the caller's old one.
  CSpoolerObject* none = reinterpret_cast<CSpoolerObject*>(1);
  EXPECT_EQ(print_queue_.CreateSpoolObject(u"no such printer", &none), -9005);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(print_queue_.LiveSpoolThreads(), 0);
}

TEST_F(Spooler, PrinterAndJobCallsRunOnTheCallersThread) {
  // With no printer listening the job stays in the queue, so the calls below have something to
  // find.
  CSpoolerObject* spool = Open();
  ASSERT_NE(spool, nullptr);
  ASSERT_EQ(print_queue_.StartDoc(spool, u"P-0005"), 0);
  ASSERT_EQ(Write(spool, "data"), 0);
  ASSERT_EQ(print_queue_.EndDoc(spool), 0);
  // The whole job waits in the queue (no printer listens).
  ASSERT_TRUE(Eventually([&] {
    const auto jobs = QueueJobs();
    return jobs.size() == 1 && jobs[0].complete;
  }));
  std::uint32_t needed = 0;
  // Although the result is an error, the call fills in the needed size, which then sets the size
  // of the buffer.
  EXPECT_EQ(print_queue_.GetPrinter(spool, 2, nullptr, 0, &needed), -1003);  // a size query
  std::vector<unsigned char> buffer(needed);
  ASSERT_EQ(print_queue_.GetPrinter(spool, 2, buffer.data(), needed, &needed), 0);
  SplPrinterInfo2 info;
  std::memcpy(&info, buffer.data(), sizeof info);
  EXPECT_EQ(info.jobs, 1u);
  EXPECT_EQ(std::u16string(info.printer_name), kPrinter);

  std::uint32_t returned = 0;
  // Room for four entries, while the returned count tells how many are valid.
  SplJobInfo3 entries[4];
  ASSERT_EQ(print_queue_.EnumJobs(spool, 0, 0xFFFFFFFF, 3, entries, sizeof entries, &needed, &returned), 0);
  ASSERT_EQ(returned, 1u);
  EXPECT_EQ(entries[0].job_id, spool->JobId());
  EXPECT_EQ(print_queue_.SetJob(spool, entries[0].job_id, zel::spooler::kJobDelete), 0);
  // A level that is not supported gives the same -1003 as a buffer that is too small, so the code
  // alone does not mean that a retry with more room will work.
  EXPECT_EQ(print_queue_.GetPrinter(spool, 7, buffer.data(), needed, &needed), -1003);
  ASSERT_EQ(print_queue_.Abort(spool), 0);
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(Eventually([] { return QueueJobs().empty(); }));
}

TEST_F(Spooler, RequestBaseWaitsForTheQueueAndCopiesFiles) {
  EXPECT_EQ(request_.WaitSpoolerJobCount(), 0);  // empty queue
  const std::filesystem::path file = root_.path() / "print.prn";
  // One byte more than 64 KiB, so a copy in blocks of a power of two up to that size ends with a
  // partial block.
  std::string content(65537, '\0');
  // Steps of 7 pass through all 256 byte values, zero included, so a copy that treats the content
  // as text would fail.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  zel::test::WriteFile(file, content);
  zel::test::WriteFile(root_.path() / "empty.prn", "");

  CSpoolerObject* spool = Open();
  ASSERT_NE(spool, nullptr);
  ASSERT_EQ(print_queue_.StartDoc(spool, u"UPD"), 0);
  EXPECT_EQ(request_.WriteSpoolDataFromFile(spool, zel::ToUtf16(file.string()).c_str()), 0);
  // An empty file is refused like a missing one, so -1002 does not tell the two apart.
  EXPECT_EQ(request_.WriteSpoolDataFromFile(spool, zel::ToUtf16((root_.path() / "empty.prn").string()).c_str()), -1002);
  EXPECT_EQ(request_.WriteSpoolDataFromFile(spool, u"/no/such/file"), -1002);
  EXPECT_EQ(request_.WriteSpoolDataFromFile(nullptr, u"x"), -1004);
  EXPECT_EQ(request_.WriteSpoolDataFromFile(spool, nullptr), -1004);
  ASSERT_EQ(print_queue_.EndDoc(spool), 0);
  ASSERT_EQ(print_queue_.Abort(spool), 0);
  ASSERT_TRUE(Closed());

  StartPrinter();
  const std::optional<std::string> job = printer_->NextJob(10000);
  ASSERT_TRUE(job);
  // The refused calls in between have added nothing: the job is exactly the one good file.
  EXPECT_TRUE(*job == content);
  EXPECT_TRUE(Eventually([] { return QueueJobs().empty(); }));
  EXPECT_EQ(request_.WaitSpoolerJobCount(), 0);
}

// A quick clock for the queue wait: its 5-s looks come 100 ms apart.
class QuickWaitClock : public IWaitClock {
 public:
  Clock::time_point Now() override { return Clock::now(); }
  // Only the sleeps are shortened, 5000 ms to 100 ms, while Now still gives real time.
  void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration / 50); }
};

// A document queued on a spool object whose thread has not yet handed it to
// the spooler is waited for as one in the queue: the wait ends once the
// printer has it, not while the spooler still has no job.
TEST_F(Spooler, TheQueueWaitWaitsForADocumentItsSpoolThreadHasNotHandedOver) {
  QuickWaitClock clock;
  // The request base keeps using this local clock, so it is taken out again before the test ends.
  request_.SetWaitClock(&clock);
  const std::string content = Block(1, 1, 70000);
  // Written by the waiter thread and read by the test, hence atomic.
  std::atomic<bool> waited{false};
  std::thread waiter;
  {
    // The spooler numbers a new job under the lock of the queue's counter:
    // held here, the spool thread's document start waits for it.
    zel::LockFile counter(zel::SpoolFolder() / "printers" / zel::ToUtf8(kPrinter) / "nextjob", true);
    ASSERT_TRUE(counter.Held());
    CSpoolerObject* spool = Open();
    ASSERT_NE(spool, nullptr);
    ASSERT_EQ(print_queue_.StartDoc(spool, u"UPD"), 0);
    ASSERT_EQ(Write(spool, content), 0);
    ASSERT_EQ(print_queue_.EndDoc(spool), 0);
    // Returns although the document start is still blocked, since the items are only queued. From
    // here the document is known to the spool object but not to the spooler.
    ASSERT_EQ(print_queue_.Abort(spool), 0);
    waiter = std::thread([&] {
      EXPECT_EQ(request_.WaitSpoolerJobCount(), 0);
      waited = true;
    });
    // Several of the wait's looks while the spooler has no job.
    std::this_thread::sleep_for(500ms);
    // Must not be an ASSERT: returning here would destroy a thread that has not been joined, which
    // ends the whole program.
    EXPECT_FALSE(waited) << "the wait ended before the document reached the queue";
  }
  StartPrinter();
  // The job is fetched before the join, because the waiter returns only once the printer has taken
  // the document.
  const std::optional<std::string> job = printer_->NextJob(10000);
  waiter.join();
  // Comes after the join, as the waiter uses the clock until then.
  request_.SetWaitClock(nullptr);
  EXPECT_TRUE(waited);
  ASSERT_TRUE(job);
  EXPECT_TRUE(*job == content);
  EXPECT_TRUE(QueueJobs().empty());
  EXPECT_TRUE(Closed());
}

}  // namespace
}  // namespace mctest
