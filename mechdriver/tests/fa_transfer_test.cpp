// Firmware and adjustment data transfer against a printer model that takes
// the document "UPD" in its update state.
#include <fstream>
#include <thread>

#include "mechdriver/fwupdate/fw_update_printer.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/tests/fa_fixture.h"
#include "platform/text.h"

namespace fatest {
namespace {

// Firmware and adjustment data are both accepted in this state, and it is also the state a
// successful transfer has to end in.
constexpr std::uint8_t kUpdate = 0xF0;
// Firmware may start from this state, but adjustment data is refused in it.
constexpr std::uint8_t kRecovery = 0xF1;

// The fixture ties the request's waits to the printer's progress. A test announces a document with
// ExpectJob, the request sleeps on the fixture's clock, and that sleep returns once on_job has
// seen the document and set the new status. Without this link the request could poll the old
// status and take it for the final one.
class FaTransfer : public FaFixture {
 protected:
  void SetUp() override {
    FaFixture::SetUp();
    SetStatus(kUpdate);
    // Waits on the queue and the printer move on at once, but once a
    // document is on its way, not before the printer has taken it.
    clock_.on_sleep = [this](std::chrono::milliseconds) {
      std::unique_lock lock(job_mutex_);
      // The predicate lets a document that arrived before the wait count at once. The limit of ten
      // seconds keeps a lost document from hanging the test.
      if (expect_job_) job_taken_.wait_for(lock, std::chrono::seconds(10), [&] { return job_seen_; });
    };
    // A document taken: the printer writes it and settles.
    printer_->on_job = [this](const std::string& job) {
      // An empty job neither changes the status nor wakes the waiting request.
      if (job.empty()) return;
      // The status is set before job_seen_, so a request woken by the flag already reads the state
      // after writing.
      SetStatus(after_);
      std::lock_guard lock(job_mutex_);
      job_seen_ = true;
      job_taken_.notify_all();
    };
  }
  // The next request prints a document that leaves the printer in `after`.
  void ExpectJob(bool expect, std::uint8_t after = kUpdate) {
    // The flag of the previous document is cleared here. This has to be called before each request
    // that prints, or the old flag would let its waits pass before the new document arrives.
    std::lock_guard lock(job_mutex_);
    expect_job_ = expect;
    job_seen_ = false;
    after_ = after;
  }
  void SetStatus(std::uint8_t status) {
    std::lock_guard lock(model_.mutex);
    model_.status = status;
  }
  std::filesystem::path WriteFile(const std::string& name, const std::string& content) {
    const auto path = root_.path() / name;
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string Prefix() { return std::string(kR43KX7209CommandPrefix.begin(), kR43KX7209CommandPrefix.end()); }
  CZELVariant Adjust(std::int32_t kind, std::uint32_t block, const std::filesystem::path& data,
                     const std::filesystem::path& second = {}) {
    // make_unique without arguments zeroes the plain record, so fields not set below are zero.
    auto record = std::make_unique<SZELMCAdjustDataUpdateInfo>();
    // The block number sits in the upper 32 bits, so block 3 gives 0x300000000. The cast comes
    // first because a 32-bit value cannot be shifted by 32.
    record->value = static_cast<std::uint64_t>(block) << 32;
    record->kind = kind;
    zel::U16Copy(record->data_file, kAdjustPathChars, zel::ToUtf16(data.string()));
    zel::U16Copy(record->second_data_file, kAdjustPathChars, zel::ToUtf16(second.string()));
    return Record(ZELTag_MCRequest_AdjustDataUpdateInfo, *record);
  }

  // Guards the two flags below, which the request's sleep and the printer's job callback share.
  std::mutex job_mutex_;
  std::condition_variable job_taken_;
  bool expect_job_ = false;
  bool job_seen_ = false;
  std::uint8_t after_ = kUpdate;  // where the printer settles after writing
};

TEST_F(FaTransfer, FirmwareFileIsPrintedAsTheUpdateDocument) {
  std::string firmware = Prefix();
  // As 31 is odd, the bytes run through all 256 values before repeating. Zeros and control
  // characters are thus among the 70000 bytes, and a text conversion on the way would show.
  for (int i = 0; i < 70000; ++i) firmware += static_cast<char>(i * 31);
  CZELVariant in = WideText(zel::ToUtf16(WriteFile("fw.upd", firmware).string()));
  ExpectJob(true);
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_WRITEFIRMWARE, &in, nullptr), 0);
  const auto job = printer_->NextJob(10000);
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(*job, firmware);
}

// The state before the request decides whether a document goes out, and the state after it decides
// the result. A wrong start gives -1000 and nothing printed. A wrong end, here 0x02 or 0x05, gives
// -1007 although the document was printed.
TEST_F(FaTransfer, TheStateBeforeAndAfterDecides) {
  const auto firmware = WriteFile("fw.upd", Prefix() + "firmware");
  const auto data = WriteFile("fixed.bin", std::string(100, '\x5A'));
  struct Case {
    const char* what;
    bool firmware;  // else adjustment data of kind 0
    std::uint8_t before;
    std::uint8_t after;
    int rc;
    bool printed;
  } cases[] = {
      {"firmware from the recovery state", true, kRecovery, kUpdate, 0, true},
      {"adjustment data in the recovery state", false, kRecovery, kUpdate, -1000, false},
      {"firmware while printing", true, 0x04, kUpdate, -1000, false},
      {"adjustment data ending in an error", false, kUpdate, 0x02, -1007, true},
      {"firmware ending in another state", true, kUpdate, 0x05, -1007, true},
      {"adjustment data", false, kUpdate, kUpdate, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetStatus(c.before);
    ExpectJob(c.printed, c.after);
    CZELVariant in = c.firmware ? WideText(zel::ToUtf16(firmware.string())) : Adjust(0, 0, data);
    EXPECT_EQ(Request(c.firmware ? ZEL_MC_REQ_FA_WRITEFIRMWARE : ZEL_MC_REQ_FA_SET_ADJUSTDATA, &in, nullptr), c.rc);
    // Taking the document also empties the printer for the next case. Where none is expected, 300
    // ms of silence are taken as proof.
    EXPECT_EQ(printer_->NextJob(c.printed ? 10000 : 300).has_value(), c.printed);
  }
}

TEST_F(FaTransfer, APrinterWithoutStatusGetsNoDocument) {
  {
    std::lock_guard lock(model_.mutex);
    // The 13 bytes are the 12 characters written here and the literal's closing zero.
    model_.overrides[0x2000a] = std::string("lb:\x01\x01:BUSY;\x0C", 13);
  }
  const auto firmware = WriteFile("fw.upd", Prefix());
  CZELVariant in = WideText(zel::ToUtf16(firmware.string()));
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_WRITEFIRMWARE, &in, nullptr), -1000);
  // These ten seconds pass on the fixture's clock. No document is expected, so its sleeps return
  // at once.
  EXPECT_GE(clock_.Slept(), std::chrono::milliseconds(10000));
  EXPECT_FALSE(printer_->NextJob(300).has_value());
}

TEST_F(FaTransfer, AdjustmentDataGoesOutAsOneUpdateStream) {
  const auto data = WriteFile("block.bin", std::string(300, '\x11'));
  const auto correction = WriteFile("correct.bin", std::string(100, '\x22'));
  // Kind 2 sends the 300 bytes of 0x11 and kind 1 the 100 bytes of 0x22, both for block 3.
  for (auto [kind, path] : {std::pair{2, data}, std::pair{1, correction}}) {
    SCOPED_TRACE(kind);
    CZELVariant in = Adjust(kind, 3, path);
    ExpectJob(true);
    ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_ADJUSTDATA, &in, nullptr), 0);
    const auto job = printer_->NextJob(10000);
    ASSERT_TRUE(job.has_value());
    // The stream opens with the board's command prefix and carries the data.
    EXPECT_EQ(job->substr(0, Prefix().size()), Prefix());
    // The data has to appear as one unbroken run somewhere after the start; its exact place is
    // left open.
    EXPECT_NE(job->find(std::string(kind == 2 ? 300 : 100, kind == 2 ? '\x11' : '\x22')), std::string::npos);
  }
}

TEST_F(FaTransfer, BadRequestsAreRefusedBeforeThePrinterIsAsked) {
  const auto data = WriteFile("block.bin", std::string(10, '\x11'));
  CZELVariant kind3 = Adjust(3, 0, data);
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_SET_ADJUSTDATA, &kind3, nullptr), -1004);
  // A path that fills its field without an end.
  auto record = std::make_unique<SZELMCAdjustDataUpdateInfo>();
  record->kind = 2;
  // No element is left zero, so the path has no end inside its field. The kind is a valid 2, which
  // leaves the path as the reason for the refusal.
  std::fill(std::begin(record->data_file), std::end(record->data_file), u'a');
  CZELVariant unterminated = Record(ZELTag_MCRequest_AdjustDataUpdateInfo, *record);
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_SET_ADJUSTDATA, &unterminated, nullptr), -1004);
  // A record cut short.
  CZELVariant cut;
  cut.Set(ZELTag_MCRequest_AdjustDataUpdateInfo, 10000, 1, record.get());
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_SET_ADJUSTDATA, &cut, nullptr), -1004);
  // No data file at all: the stream builder refuses.
  CZELVariant empty = Adjust(0, 0, {});
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_SET_ADJUSTDATA, &empty, nullptr), -1004);
  const std::u16string path = u"fw.upd";
  CZELVariant not_ended;
  // The size covers the six characters, 12 bytes, but not the closing zero that would make it 14.
  not_ended.Set(ZELTag_MCRequest_ZEL_STRING, static_cast<int>(path.size() * 2), 1, path.data());
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_WRITEFIRMWARE, &not_ended, nullptr), -1004);
  // No sleep and no command together show that the refusals came before the first status query.
  EXPECT_EQ(clock_.Slept(), std::chrono::milliseconds(0));
  EXPECT_TRUE(Sent().empty());
}

TEST_F(FaTransfer, AMissingFirmwareFileEndsTheRequest) {
  CZELVariant in = WideText(zel::ToUtf16((root_.path() / "none.upd").string()));
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_WRITEFIRMWARE, &in, nullptr), -1002);
  // The spool object was closed: the queue's thread ended.
  for (int i = 0; i < 200 && print_queue_.LiveSpoolThreads() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop above gives the thread up to 200 times 10 ms, two seconds of real time, to end.
  EXPECT_EQ(print_queue_.LiveSpoolThreads(), 0);
}

}  // namespace
}  // namespace fatest
