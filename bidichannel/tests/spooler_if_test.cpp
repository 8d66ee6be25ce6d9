// Print jobs and queue queries through BidiChannel's spooler object.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bidichannel/tests/channel_library.h"
#include "bidichannel/tests/fake_printer.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/printer_queue.h"
#include "testsupport/temp_root.h"

namespace bidi_test {
namespace {

namespace spl = zel::spooler;

const std::u16string kPrinter = u"QM-8200 #1";

// Gives each test its own queue and a spooler object from the library. SetUp creates the object
// before fetching the pointer, and its assertions end the test early if either step fails.
class BidiChannelSpooler : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.Complete());
    ASSERT_EQ(lib_.create_spooler(), 0);
    spooler_ = lib_.get_spooler();
    ASSERT_NE(spooler_, nullptr);
  }

  // Uses EXPECT because gtest's ASSERT macros need a void function; after a failed open the test
  // goes on with whatever h holds.
  ISpoolerIF::Handle Open() {
    SplPrinterDefaults defaults;
    defaults.desired_access = kSplPrinterAllAccess;
    ISpoolerIF::Handle h = 0;
    EXPECT_NE(spooler_->OpenPrinterW(kPrinter.c_str(), &h, &defaults), 0);
    return h;
  }

  // The level 2 record, asked for as machine control does: size, then data.
  std::vector<std::uint8_t> PrinterRecord(ISpoolerIF::Handle h) {
    std::uint32_t needed = 0;
    EXPECT_EQ(spooler_->GetPrinterW(h, 2, nullptr, 0, &needed), 0);
    EXPECT_EQ(spooler_->GetLastError(), spl::kErrorInsufficientBuffer);
    std::vector<std::uint8_t> buffer(needed);
    // More than the bare struct is expected, because the strings its pointers refer to need room
    // as well.
    EXPECT_GT(needed, sizeof(SplPrinterInfo2));
    EXPECT_NE(spooler_->GetPrinterW(h, 2, buffer.data(), needed, &needed), 0);
    return buffer;
  }

  // True once the queue holds no job (at most 10 s).
  bool WaitNoJobs(ISpoolerIF::Handle h) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::uint32_t needed = 0, returned = 0;
    // With no buffer the call can succeed only when there is nothing to return, so success means
    // an empty queue. Any other failure looks like remaining jobs and ends in false at the
    // deadline.
    while (!spooler_->EnumJobsW(h, 0, 0xFFFFFFFF, 3, nullptr, 0, &needed, &returned)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Members are built in this order and destroyed in reverse, so the root exists before the queue
  // is created and outlasts both the queue and the library.
  zel::test::TempRoot root_;
  zel::test::StandInPrinter queue_ = zel::test::CreatePrinterQueue(kPrinter);
  ChannelLibrary lib_;
  ISpoolerIF* spooler_ = nullptr;
};

// Sends 3 pages of 20 blocks, 3,932,730 bytes in all, and expects them back as one job.
// FakePrinter queues a job only when its connection ends, so NextJob waits for the complete
// transfer.
TEST_F(BidiChannelSpooler, APrintJobArrivesAtThePrinterWhole) {
  FakePrinter printer(queue_);
  ISpoolerIF::Handle h = Open();
  SplDocInfo1 doc;
  doc.document_name = u"order-1";
  doc.datatype = u"RAW";
  ASSERT_NE(spooler_->StartDocPrinterW(h, 1, &doc), 0u);
  std::string sent;
  for (int page = 0; page < 3; ++page) {
    ASSERT_NE(spooler_->StartPagePrinter(h), 0);
    for (int block = 0; block < 20; ++block) {
      // Sizes run from 65536 to 65555 and the letter changes with every block (page 0 starts at
      // 'a', page 1 at 'h', page 2 at 'o'), so a lost, cut or swapped block shows up in the
      // comparison.
      std::string data(65536 + block, static_cast<char>('a' + (page * 7 + block) % 26));
      std::uint32_t written = 0;
      ASSERT_NE(
          spooler_->WritePrinter(h, data.data(), static_cast<std::uint32_t>(data.size()), &written),
          0);
      EXPECT_EQ(written, data.size());
      sent += data;
    }
    ASSERT_NE(spooler_->EndPagePrinter(h), 0);
  }
  ASSERT_NE(spooler_->EndDocPrinter(h), 0);
  EXPECT_NE(spooler_->ClosePrinter(h), 0);
  auto job = printer.NextJob(20000);
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(job->size(), sent.size());
  // EXPECT_TRUE on the comparison keeps a mismatch from printing megabytes of data.
  EXPECT_TRUE(*job == sent);
}

TEST_F(BidiChannelSpooler, QueueRecordAttributesAndJobs) {
  // Nobody listens on the port: a complete job waits in the queue.
  ISpoolerIF::Handle h = Open();
  auto record = PrinterRecord(h);
  SplPrinterInfo2 info;
  // Copied out because a byte vector is not a SplPrinterInfo2 object; record stays in scope while
  // the strings are read through the copied pointers.
  std::memcpy(&info, record.data(), sizeof info);
  EXPECT_EQ(std::u16string(info.printer_name), kPrinter);
  EXPECT_EQ(std::u16string(info.driver_name), u"Print Monitor for QM-8200");
  EXPECT_EQ(zel::ToUtf8(info.port_name), "unix:" + queue_.job_socket.string());
  EXPECT_EQ(info.jobs, 0u);
  EXPECT_EQ(info.attributes & spl::kAttributeQueued, 0u);

  info.attributes |= spl::kAttributeQueued;
  ASSERT_NE(spooler_->SetPrinterW(h, 2, &info, 0), 0);
  // The temporary buffer is gone after this statement, so only number fields of this copy are read
  // afterwards.
  std::memcpy(&info, PrinterRecord(h).data(), sizeof info);
  EXPECT_EQ(info.attributes & spl::kAttributeQueued, spl::kAttributeQueued);

  // Starting at 1 shows that the 0 expected below was really written by the call.
  std::uint32_t needed = 1, returned = 1;
  EXPECT_NE(spooler_->EnumJobsW(h, 0, 0xFFFFFFFF, 3, nullptr, 0, &needed, &returned), 0);
  EXPECT_EQ(needed, 0u);  // no jobs: success without a buffer

  SplDocInfo1 doc;
  doc.document_name = u"waiting";
  std::uint32_t ids[2] = {spooler_->StartDocPrinterW(h, 1, &doc), 0};
  ASSERT_NE(ids[0], 0u);
  ASSERT_NE(spooler_->WritePrinter(h, "abc", 3, nullptr), 0);
  ASSERT_NE(spooler_->EndDocPrinter(h), 0);
  // This document gets no data at all, yet it counts as a job: the record must report 2.
  ids[1] = spooler_->StartDocPrinterW(h, 1, &doc);
  ASSERT_NE(ids[1], 0u);
  ASSERT_NE(spooler_->EndDocPrinter(h), 0);
  std::memcpy(&info, PrinterRecord(h).data(), sizeof info);
  EXPECT_EQ(info.jobs, 2u);

  EXPECT_EQ(spooler_->EnumJobsW(h, 0, 0xFFFFFFFF, 3, nullptr, 0, &needed, &returned), 0);
  EXPECT_EQ(spooler_->GetLastError(), spl::kErrorInsufficientBuffer);
  EXPECT_EQ(needed, 2 * sizeof(SplJobInfo3));
  std::vector<SplJobInfo3> jobs(2);
  // Same arguments as EnumJobsW, now with a buffer of the size just reported. The records come in
  // the order the jobs were started, each naming its successor and the last one naming 0.
  ASSERT_NE(spooler_->EnumJobsWAgain(h, 0, 0xFFFFFFFF, 3, jobs.data(), needed, &needed, &returned),
            0);
  ASSERT_EQ(returned, 2u);
  EXPECT_EQ(jobs[0].job_id, ids[0]);
  EXPECT_EQ(jobs[0].next_job_id, ids[1]);
  EXPECT_EQ(jobs[1].job_id, ids[1]);
  EXPECT_EQ(jobs[1].next_job_id, 0u);
  // Starts at index 1 and allows 5 records; with two jobs only the second is left, and it lands in
  // jobs[0].
  ASSERT_NE(spooler_->EnumJobsW(h, 1, 5, 3, jobs.data(), needed, &needed, &returned), 0);
  ASSERT_EQ(returned, 1u);
  EXPECT_EQ(jobs[0].job_id, ids[1]);

  for (std::uint32_t id : ids) EXPECT_NE(spooler_->SetJobW(h, id, 0, nullptr, spl::kJobDelete), 0);
  // Polls rather than checking once, so the deletions may take a moment to show.
  EXPECT_TRUE(WaitNoJobs(h));
  EXPECT_NE(spooler_->ClosePrinter(h), 0);
}

// GetLastError is read straight after each failing call, before another call can replace the
// reason.
TEST_F(BidiChannelSpooler, FailuresTellTheirReason) {
  ISpoolerIF::Handle h = 0;
  EXPECT_EQ(spooler_->OpenPrinterW(u"no such printer", &h, nullptr), 0);
  EXPECT_EQ(spooler_->GetLastError(), spl::kErrorInvalidPrinterName);
  h = Open();
  SplDocInfo1 doc;
  EXPECT_EQ(spooler_->StartDocPrinterW(h, 2, &doc), 0u);
  EXPECT_EQ(spooler_->GetLastError(), spl::kErrorInvalidLevel);
  // Level 1 is accepted now, so the output file is what makes this call fail.
  doc.output_file = u"/tmp/out.prn";
  EXPECT_EQ(spooler_->StartDocPrinterW(h, 1, &doc), 0u);
  EXPECT_EQ(spooler_->GetLastError(), spl::kErrorNotSupported);
  std::uint32_t needed = 0;
  EXPECT_EQ(spooler_->GetPrinterW(h, 1, nullptr, 0, &needed), 0);
  EXPECT_EQ(spooler_->GetLastError(), spl::kErrorInvalidLevel);
  EXPECT_EQ(spooler_->WritePrinter(h, "x", 1, nullptr), 0);  // no document started
  EXPECT_EQ(spooler_->GetLastError(), spl::kErrorInvalidParameter);
  EXPECT_EQ(spooler_->Reserved8(1, 2, 3, 4, 5, 6), 0);
  EXPECT_NE(spooler_->ClosePrinter(h), 0);
  // Deliberately uses the closed handle: the reason changes from a bad parameter to an invalid
  // handle.
  EXPECT_EQ(spooler_->EndDocPrinter(h), 0);
  EXPECT_EQ(spooler_->GetLastError(), spl::kErrorInvalidHandle);
}

}  // namespace
}  // namespace bidi_test
