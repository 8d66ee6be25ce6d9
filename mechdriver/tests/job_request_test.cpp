// The job requests against a stand-in printer queue and a printer on its
// port: print jobs named by product ID, print files, the queue's job count,
// its clearing and its transfer mode.
#include <chrono>
#include <thread>

#include "mechdriver/machine_job.h"
#include "mechdriver/mc_request_tags.h"
#include "mechdriver/tests/family_fixture.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/wait_for.h"

namespace mctest {
namespace {

namespace spl = zel::spooler;

CZELVariant Wide(const std::u16string& text) {
  const std::u16string with_nul = text + u'\0';
  CZELVariant v;
  EXPECT_EQ(v.Set(ZELTag_MCRequest_ZEL_STRING, static_cast<int>(with_nul.size() * sizeof(char16_t)), 1, with_nul.data()),
            0);
  return v;
}

CZELVariant PrintData(const std::string& bytes) {
  const SZELMCPrintData block{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  CZELVariant v;
  EXPECT_EQ(v.Set(ZELTag_MCRequest_ZEL_PRNDATA, sizeof block, 1, &block), 0);
  return v;
}

// Waits until the condition holds, for at most 10 s.
template <typename Condition>
bool Eventually(Condition condition) {
  return zel::test::WaitFor(condition, std::chrono::seconds(10));
}

class JobRequest : public FamilyFixture<CMachineJob> {
 protected:
  void SetUp() override {
    FamilyFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(spl::OpenPrinter(kPrinter, &queue_handle_));
  }
  void TearDown() override {
    spl::ClosePrinter(queue_handle_);
    FamilyFixture::TearDown();
  }

  int Start(const std::u16string& document, CZELVariant* out = nullptr) {
    CZELVariant in = Wide(document);
    return Request(ZEL_MC_REQ_JB_START, &in, out);
  }
  int Write(const std::string& bytes) {
    CZELVariant in = PrintData(bytes);
    return Request(ZEL_MC_REQ_JB_WRITEDATA, &in);
  }
  std::vector<spl::JobInfo> QueueJobs() {
    std::vector<spl::JobInfo> jobs;
    EXPECT_TRUE(spl::EnumJobs(queue_handle_, &jobs));
    return jobs;
  }
  int SpoolCount() {
    CZELVariant out;
    EXPECT_EQ(Request(ZEL_MC_REQ_JB_GETSPOOLCOUNT, nullptr, &out), 0);
    EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_ZEL_INT);
    std::int32_t count = -1;
    if (out.GetDataSize() == sizeof count) std::memcpy(&count, out.GetData(), sizeof count);
    return count;
  }
  int TransferMode(std::int32_t mode) {
    CZELVariant in = IntVariant(ZELTag_MCRequest_ZEL_INT, mode);
    return Request(ZEL_MC_REQ_JB_SETSPOOLERTRANSFERMODE, &in);
  }
  std::uint32_t QueueAttributes() {
    spl::PrinterInfo info;
    EXPECT_TRUE(spl::GetPrinter(queue_handle_, &info));
    return info.attributes;
  }

  spl::PrinterHandle queue_handle_ = 0;
};

TEST_F(JobRequest, PagesOfAProductReachThePrinterAsOneJobNamedByItsId) {
  // Whole jobs only, so the open job can be looked at in the queue.
  ASSERT_EQ(TransferMode(1), 0);
  CZELVariant started;
  ASSERT_EQ(Start(u"P-20260115-0042", &started), 0);
  EXPECT_EQ(started.GetTag(), ZELTag_MCRequest_ZEL_UINT);
  EXPECT_EQ(Data(started), std::string(4, '\0'));

  std::string expected;
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(Request(ZEL_MC_REQ_JB_STARTPAGE), 0);
    const std::string band(5000 + page, static_cast<char>('A' + page));
    ASSERT_EQ(Write(band), 0);
    CZELVariant raw = MakeVariant(ZELTag_MCRequest_ZEL_CHAR, "end of page " + std::to_string(page));
    ASSERT_EQ(Request(ZEL_MC_REQ_JB_WRITEDATA, &raw), 0);
    ASSERT_EQ(Request(ZEL_MC_REQ_JB_ENDPAGE), 0);
    expected += band + "end of page " + std::to_string(page);
  }
  ASSERT_TRUE(Eventually([&] {
    const auto jobs = QueueJobs();
    return jobs.size() == 1 && jobs[0].pages == 3 && jobs[0].size == expected.size();
  }));
  const spl::JobInfo job = QueueJobs().at(0);
  EXPECT_EQ(job.document, u"P-20260115-0042");
  EXPECT_EQ(job.datatype, u"RAW");
  EXPECT_FALSE(job.complete);
  EXPECT_EQ(SpoolCount(), 1);

  ASSERT_EQ(Request(ZEL_MC_REQ_JB_END), 0);
  const std::optional<std::string> printed = printer_->NextJob(10000);
  ASSERT_TRUE(printed.has_value());
  EXPECT_EQ(*printed, expected);
  EXPECT_TRUE(Eventually([&] { return SpoolCount() == 0; }));
  EXPECT_FALSE(family_->JobOpen());
}

TEST_F(JobRequest, RequestsThatNeedAJobOrTheirRecordAreRefused) {
  RefusedCase cases[] = {
      {"data without a job", ZEL_MC_REQ_JB_WRITEDATA, PrintData("x"), -1008},
      {"sorter without a job", ZEL_MC_REQ_JB_SORTERUP, CZELVariant(), -1008},
      {"end without a job", ZEL_MC_REQ_JB_END, CZELVariant(), -1004},
      {"page without a job", ZEL_MC_REQ_JB_STARTPAGE, CZELVariant(), -1004},
      {"page end without a job", ZEL_MC_REQ_JB_ENDPAGE, CZELVariant(), -1004},
      {"buffering without a job", ZEL_MC_REQ_JB_SETPRINTERQUEUEOPTION,
       IntVariant(ZELTag_MCRequest_PrinterQueueOption, 1000), -1004},
      {"start named by bytes", ZEL_MC_REQ_JB_START, MakeVariant(ZELTag_MCRequest_ZEL_CHAR, "P1"), -1004},
      {"start without a name", ZEL_MC_REQ_JB_START, MakeVariant(ZELTag_MCRequest_ZEL_STRING, ""), -1004},
      {"data of another tag", ZEL_MC_REQ_JB_WRITEDATA, IntVariant(ZELTag_MCRequest_ZEL_INT, 1), -1004},
      {"data record cut short", ZEL_MC_REQ_JB_WRITEDATA, MakeVariant(ZELTag_MCRequest_ZEL_PRNDATA, "abc"), -1004},
      {"transfer mode of another tag", ZEL_MC_REQ_JB_SETSPOOLERTRANSFERMODE, IntVariant(ZELTag_MCRequest_ZEL_UINT, 1),
       -1004},
      {"unknown transfer mode", ZEL_MC_REQ_JB_SETSPOOLERTRANSFERMODE, IntVariant(ZELTag_MCRequest_ZEL_INT, 2), -1004},
      {"buffering of another tag", ZEL_MC_REQ_JB_SETPRINTERQUEUEOPTION, IntVariant(ZELTag_MCRequest_ZEL_INT, 1000),
       -1004},
      {"file named by bytes", ZEL_MC_REQ_JB_SENDFILE, MakeVariant(ZELTag_MCRequest_ZEL_CHAR, "/tmp/x"), -1004},
      {"unassigned 0x30004", 0x30004, CZELVariant(), -1004},
      {"unassigned 0x3000f", 0x3000f, CZELVariant(), -1004},
      {"not built 0x30005", 0x30005, CZELVariant(), -1006},
      {"not built 0x30006", 0x30006, CZELVariant(), -1006},
  };
  ExpectRefused(cases);
  // A block record that claims bytes it does not point to.
  ASSERT_EQ(Start(u"P2"), 0);
  const SZELMCPrintData nothing{nullptr, 10};
  CZELVariant bad;
  ASSERT_EQ(bad.Set(ZELTag_MCRequest_ZEL_PRNDATA, sizeof nothing, 1, &nothing), 0);
  EXPECT_EQ(Request(ZEL_MC_REQ_JB_WRITEDATA, &bad), -1004);
  EXPECT_EQ(Request(ZEL_MC_REQ_JB_END), 0);
  EXPECT_EQ(printer_->NextJob(10000), std::string());
  EXPECT_TRUE(QueueJobs().empty() || Eventually([&] { return QueueJobs().empty(); }));
}

TEST_F(JobRequest, PrintFileBecomesOneJob) {
  std::string content(131073, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  const auto file = root_.path() / "P-0007.prn";
  zel::test::WriteFile(file, content);
  CZELVariant in = Wide(zel::ToUtf16(file.string()));
  CZELVariant out = Marked();
  ASSERT_EQ(Request(ZEL_MC_REQ_JB_SENDFILE, &in, &out), 0);
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_ZEL_UINT);
  EXPECT_EQ(Data(out), std::string(4, '\0'));
  EXPECT_FALSE(family_->JobOpen());
  const std::optional<std::string> printed = printer_->NextJob(10000);
  ASSERT_TRUE(printed.has_value());
  EXPECT_EQ(*printed, content);

  struct Case {
    const char* what;
    std::string path;
  } refused[] = {
      {"empty file", (root_.path() / "empty.prn").string()},
      {"missing file", (root_.path() / "missing.prn").string()},
      {"no file name", (root_.path() / "").string()},
  };
  zel::test::WriteFile(root_.path() / "empty.prn", "");
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    CZELVariant path = Wide(zel::ToUtf16(c.path));
    CZELVariant none = Marked();
    EXPECT_EQ(Request(ZEL_MC_REQ_JB_SENDFILE, &path, &none), -1002);
    EXPECT_TRUE(IsMarked(none));
  }
  EXPECT_FALSE(printer_->NextJob(300).has_value());
  EXPECT_TRUE(QueueJobs().empty());
}

TEST_F(JobRequest, JobCountAndClearingOfTheQueue) {
  EXPECT_EQ(SpoolCount(), 0);
  EXPECT_EQ(Request(ZEL_MC_REQ_JB_CLEAR_SPOOLER), 0);
  // Three jobs held in the queue: whole jobs only, none finished.
  ASSERT_EQ(TransferMode(1), 0);
  std::vector<spl::PrinterHandle> writers(3);
  for (spl::PrinterHandle& h : writers) {
    ASSERT_TRUE(spl::OpenPrinter(kPrinter, &h));
    ASSERT_NE(spl::StartDocPrinter(h, u"old product", u"RAW"), 0u);
    std::uint32_t written = 0;
    ASSERT_TRUE(spl::WritePrinter(h, "data", 4, &written));
  }
  EXPECT_EQ(SpoolCount(), 3);
  EXPECT_EQ(Request(ZEL_MC_REQ_JB_CLEAR_SPOOLER), 0);
  EXPECT_TRUE(Eventually([&] { return SpoolCount() == 0; }));
  for (spl::PrinterHandle h : writers) spl::ClosePrinter(h);
  EXPECT_FALSE(printer_->NextJob(300).has_value());
}

TEST_F(JobRequest, TransferModeSetsAndClearsWholeJobDelivery) {
  ASSERT_EQ(QueueAttributes() & spl::kAttributeQueued, 0u);
  EXPECT_EQ(TransferMode(1), 0);
  EXPECT_NE(QueueAttributes() & spl::kAttributeQueued, 0u);
  EXPECT_EQ(TransferMode(1), 0);
  EXPECT_NE(QueueAttributes() & spl::kAttributeQueued, 0u);
  EXPECT_EQ(TransferMode(0), 0);
  EXPECT_EQ(TransferMode(0), 0);
  EXPECT_EQ(QueueAttributes() & spl::kAttributeQueued, 0u);
  EXPECT_EQ(TransferMode(2), -1004);
  EXPECT_EQ(QueueAttributes() & spl::kAttributeQueued, 0u);
}

TEST_F(JobRequest, SorterCommandsAndBufferingInsideAJob) {
  ASSERT_EQ(Start(u"P-3"), 0);
  CZELVariant option = IntVariant(ZELTag_MCRequest_PrinterQueueOption, 1000);
  ASSERT_EQ(Request(ZEL_MC_REQ_JB_SETPRINTERQUEUEOPTION, &option), 0);
  const std::string block(400, 'b');
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Write(block), 0);
  ASSERT_EQ(Request(ZEL_MC_REQ_JB_SORTERUP), 0);
  ASSERT_EQ(Request(ZEL_MC_REQ_JB_END), 0);
  const std::optional<std::string> printed = printer_->NextJob(10000);
  ASSERT_TRUE(printed.has_value());
  EXPECT_EQ(*printed, block + block + block + CommandFrame(4) + CommandFrame(5) + kEscAt);
}

TEST_F(JobRequest, AJobLeftOpenIsClosedNotLost) {
  // A start while a job is open closes that job first.
  ASSERT_EQ(Start(u"P-first"), 0);
  ASSERT_EQ(Write("first"), 0);
  ASSERT_EQ(Start(u"P-second"), 0);
  ASSERT_EQ(Write("second"), 0);
  ASSERT_EQ(Request(ZEL_MC_REQ_JB_END), 0);
  std::vector<std::string> printed;
  for (int i = 0; i < 2; ++i) {
    const std::optional<std::string> job = printer_->NextJob(10000);
    ASSERT_TRUE(job.has_value());
    printed.push_back(*job);
  }
  std::sort(printed.begin(), printed.end());
  EXPECT_EQ(printed, (std::vector<std::string>{"first", "second"}));

  // The job object's end closes a job still open.
  {
    CMachineJob job;
    ASSERT_EQ(job.Initialize(kPrinter, &bidi_, &print_queue_), 0);
    CZELVariant name = Wide(u"P-third");
    CZELVariant none;
    ASSERT_EQ(job.Request(ZEL_MC_REQ_JB_START, &name, &none), 0);
    const std::string third = "third";
    CZELVariant data = PrintData(third);
    ASSERT_EQ(job.Request(ZEL_MC_REQ_JB_WRITEDATA, &data, &none), 0);
  }
  EXPECT_EQ(printer_->NextJob(10000), std::string("third"));
  EXPECT_TRUE(Eventually([&] { return print_queue_.LiveSpoolThreads() == 0; }));
}

}  // namespace
}  // namespace mctest
