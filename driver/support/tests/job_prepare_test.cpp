// The status flag word, the pre-print status refresh, the status capture,
// the job flags, the end-of-job reset and the help-click counter, over a
// printer of the test package with the status doubles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/status_reader.h"
#include "driver/settings/tests/status_fixture.h"
#include "driver/support/entry_settings.h"
#include "driver/support/help_click.h"
#include "driver/support/job_prepare.h"
#include "driver/support/record_convert.h"
#include "driver/support/status_capture.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace {

// Word A: the ink-level flag 0x10000000 and the paper-size word 4096; word
// B: stacker 2, page position 0x1000000, temperature 4096, paper remain
// 0x80000; word C: bin information 4. The field mask selects the public
// fields of a record (as the entry points' model does).
const char kJobModel[] =
    "dat 12 u32 = 0x0780BF1F\n"
    "dat 20 u32 = 0x10001000\n"
    "dat 24 u32 = 0x01081002\n"
    "dat 28 u32 = 0x4\n"
    "dat 36 u32 = 0x1004\n"
    "A: 0:s16=1\npaper: 0:s16=1\nsource: 0:s16=0 12:u32=0x2\n";

// The status tests steer three inputs: the model text given to UseModel, the reply file that the
// status double answers from, and the numbered values stored through data_. The code under test
// turns these into bits of the 464 word, result flags or further stored values, which are read
// back with Number. A test that writes no reply file covers a printer that does not answer.
class JobPrepareTest : public zel::test::StatusFixture {
 protected:
  void SetUp() override {
    StatusFixture::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so without this check the
    // model would be set on a half-built fixture.
    if (HasFatalFailure()) return;
    UseModel(kJobModel);
  }
  // The reply is a fixed prefix, a two-byte length with the low byte first, and the fields. The
  // length counts its own two bytes: one three-byte field gives 5, stored as 05 00.
  static std::string Binary(const std::string& fields) {
    const std::size_t total = fields.size() + 2;
    return std::string("@BDC ST2\r\n") + static_cast<char>(total & 0xFF) + static_cast<char>(total >> 8) + fields;
  }
  void WriteFileReply(const std::string& bytes) {
    zel::test::WriteFile(root_.path() / "fixtures" / "StatusReply.bin", bytes);
  }
  // A failed read answers 0xDEADBEEF, which keeps a missing value apart from a stored 0 or
  // 0xFFFFFFFF.
  std::uint32_t Number(std::uint32_t id) {
    std::uint32_t v = 0xDEADBEEF, size = 4;
    if (data_->ReadStoredValue(id, &v, &size, 0) != 0) return 0xDEADBEEF;
    return v;
  }
  void PutNumber(std::uint32_t id, std::uint32_t value) {
    ASSERT_EQ(data_->WriteStoredValue(id, &value, sizeof value, 4), 0u);
  }
};

TEST_F(JobPrepareTest, InkLevelDecidesBits40And80) {
  const struct {
    bool present;
    std::uint32_t level;
    std::uint32_t before, after;
  } kCases[] = {
      {false, 0, 0x40, 0x80},               // missing: clears 0x40, sets 0x80
      {true, 0x00000001, 0x40, 0x40},       // low half 1, high half 0: keeps 0x40, clears 0x80
      {true, 0x00020001, 0x40 | 0x80, 0},   // low 1, high 2: clears both
      {true, 0, 0x40, 0x80},                // low half 0
      {true, 0xFFFFFFFF, 0x40 | 0x80, 0},   // -1
      {true, 0x00000001, 0x80, 0},          // 0x40 clear: 0x80 cleared
  };
  // The rows share one store and nothing deletes value 134, so the row for the missing value works
  // only as the first one.
  for (const auto& c : kCases) {
    if (c.present) PutNumber(134, c.level);
    data_->Set464(c.before);
    data_->ApplyModelFeatureFlags(package_.printer);
    EXPECT_EQ(data_->Get464() & 0xC0, c.after) << std::hex << c.level << " from " << c.before;
  }
}

TEST_F(JobPrepareTest, StoredStatusValuesSetTheirBits) {
  const struct {
    std::uint32_t id, value, bit;
  } kCases[] = {{128, 1, 0x100}, {130, 1, 0x1000}, {162, 1, 0x8000}, {263, 0x10000, 0x10000}};
  for (const auto& c : kCases) {
    // All four values go back to 0 for every row, so a bit can come only from the row's own value
    // and not from one that an earlier row left behind.
    for (const std::uint32_t id : {128u, 130u, 162u, 263u}) PutNumber(id, 0);
    data_->Set464(0);
    data_->ApplyModelFeatureFlags(package_.printer);
    EXPECT_EQ(data_->Get464() & c.bit, 0u) << c.id;
    PutNumber(c.id, c.value);
    data_->ApplyModelFeatureFlags(package_.printer);
    EXPECT_EQ(data_->Get464() & c.bit, c.bit) << c.id;
  }
  // Page position 0 on the model's page-position word: 0x400 unless 0x200 was set.
  PutNumber(263, 0);
  // With 129 at 0 the bits under mask 0xE00 are settled together. A word of 0x800 becomes 0x400,
  // so the old 0x800 is dropped; a word of 0x200 becomes 0, so 0x200 blocks 0x400 and is itself
  // cleared.
  PutNumber(129, 0);
  data_->Set464(0x800);
  data_->ApplyModelFeatureFlags(package_.printer);
  EXPECT_EQ(data_->Get464() & 0xE00, 0x400u);
  data_->Set464(0x200);
  data_->ApplyModelFeatureFlags(package_.printer);
  EXPECT_EQ(data_->Get464() & 0xE00, 0u);
}

// With no reply file the capture returns 0 but still writes 134 as 0xFFFFFFFF. That is the -1 row
// of InkLevelDecidesBits40And80, which clears both 0x40 and 0x80.
TEST_F(JobPrepareTest, CaptureWithoutAnAnswerLeavesInkLevelUnknown) {
  std::uint8_t ink[112] = {}, summary[20] = {};
  EXPECT_EQ(CaptureStatus(data_.get(), ink, summary), 0);
  EXPECT_EQ(Number(134), 0xFFFFFFFFu);
  EXPECT_EQ(Number(129), 0xDEADBEEFu) << "nothing else stored";
}

// A field is an id byte, a length byte and that many data bytes, so 1c 01 05 is field 28 holding
// 5. The strings are built with an explicit length because the CD block contains zero bytes, where
// a plain literal would be cut off.
TEST_F(JobPrepareTest, CaptureStoresTheItems) {
  // Status 1, page position (field 28) 5, temperature (29) 1, a CD block
  // of class 3 with value 2.
  WriteFileReply(Binary(std::string("\x01\x01\x01", 3) + std::string("\x1c\x01\x05", 3) +
                        std::string("\x1d\x01\x01", 3) +
                        std::string("\x0a\x0a\x03\x00\x00\x02\x00\x00\x00\x00\x00\x00", 12)));
  std::uint8_t ink[112] = {}, summary[20] = {};
  ASSERT_EQ(CaptureStatus(data_.get(), ink, summary), 1);
  // Page position 5 gives 1 in value 129 and 0 in 128. With position 2, as in
  // CaptureWithTheCallersReader, it is 128 that becomes 1.
  EXPECT_EQ(Number(129), 1u) << "item D 5";
  EXPECT_EQ(Number(128), 0u);
  EXPECT_EQ(Number(130), 1u);
  EXPECT_EQ(Number(131), 2u);
  // Without the items: 255 each.
  WriteFileReply(Binary(std::string("\x01\x01\x01", 3)));
  // This capture runs over the values stored by the first one, so 255 also shows that an absent
  // item overwrites the old value instead of leaving it.
  ASSERT_EQ(CaptureStatus(data_.get(), ink, summary), 1);
  EXPECT_EQ(Number(128), 255u);
  EXPECT_EQ(Number(129), 255u);
  EXPECT_EQ(Number(130), 255u);
  EXPECT_EQ(Number(131), 255u);
}

TEST_F(JobPrepareTest, CaptureWithTheCallersReader) {
  WriteFileReply(Binary(std::string("\x01\x01\x01", 3) + std::string("\x1c\x01\x02", 3)));
  std::unique_ptr<CStatusReader> reader(data_->CreateStatusReader());
  ASSERT_NE(reader, nullptr);
  std::uint8_t ink[112] = {}, summary[20] = {};
  std::uint32_t result = 0;
  int context = 0;
  EXPECT_EQ(CaptureStatusWith(nullptr, data_.get(), ink, summary, reader.get(), &result), 0);
  // Value 263 is set before the capture because its 0x10000 has to reach result, next to the 0x100
  // that 128 = 1 gives; together they make 0x10100. The 464 word must come back as 0x5, with
  // neither bit mixed in.
  PutNumber(263, 0x10000);
  data_->Set464(0x5);
  ASSERT_EQ(CaptureStatusWith(&context, data_.get(), ink, summary, reader.get(), &result), 1);
  EXPECT_EQ(Number(128), 1u) << "item D 2";
  EXPECT_EQ(result & 0x10100, 0x10100u) << "stacker bit and value 263";
  EXPECT_EQ(data_->Get464(), 0x5u) << "the record's word is restored";
}

TEST_F(JobPrepareTest, PrePrintStatusStoresTheHeadRecord) {
  std::string model = kJobModel;
  // This adds bit 0x100 to the model's word at 36. The text 0x1004 occurs once in kJobModel; if it
  // were changed there, find would return npos and replace would throw.
  model.replace(model.find("0x1004"), 6, "0x1104");
  UseModel(model);
  // No answer: nothing stored.
  UpdatePrePrintStatus(package_.printer, data_.get());
  std::uint32_t head[28] = {};
  std::uint32_t size = sizeof head;
  EXPECT_NE(data_->ReadStoredValue(116, head, &size, 0), 0u);
  // The ink levels of the answer fill the record.
  WriteFileReply(Binary(std::string("\x01\x01\x01\x0b\x05\x0a\x01\x02\x03\x04", 10)));
  UpdatePrePrintStatus(package_.printer, data_.get());
  size = sizeof head;
  ASSERT_EQ(data_->ReadStoredValue(116, head, &size, 0), 0u);
  EXPECT_EQ(head[0], 1u);
  EXPECT_EQ(head[1], 4u) << "the model's ink slots";
  EXPECT_EQ(Number(110), 1u) << "the paper-size word stores the printer-status record";
  std::uint8_t status[20] = {};
  size = sizeof status;
  EXPECT_EQ(data_->ReadStoredValue(112, status, &size, 0), 0u);
  // "STMSetting" 1: only the fallback.
  const std::vector<std::uint8_t> one{1, 0, 0, 0};
  ASSERT_EQ(zel::spooler::SetPrinterData(package_.printer, u"STMSetting", zel::spooler::kRegDword, one), 0u);
  // The refresh above left 110 at 1, so it is zeroed to show whether the next one writes it again.
  // The reply file is still in place, which leaves the setting as the only difference.
  PutNumber(110, 0);
  UpdatePrePrintStatus(package_.printer, data_.get());
  EXPECT_EQ(Number(110), 0u);
}

TEST_F(JobPrepareTest, JobFlags) {
  // The settings object of the job-start event: the printer's defaults, so
  // that a job record of this driver is taken whole.
  EntrySettings settings(package_.printer);
  ASSERT_TRUE(settings.ok());
  std::uint32_t flags = 7;
  // The return value is 1 even for job 4242, which was never started, so the outcome has to be
  // read from flags.
  EXPECT_EQ(ReadJobFlags(package_.printer, 4242, &flags, settings.get()), 1);
  EXPECT_EQ(flags, kJobWantsMonitor) << "a job that cannot be read";
  const std::uint32_t job = zel::spooler::StartDocPrinter(package_.printer, u"Plain", u"RAW");
  ASSERT_NE(job, 0u);
  // The printer has no record: the job has none either.
  EXPECT_EQ(ReadJobFlags(package_.printer, job, &flags, settings.get()), 1);
  EXPECT_EQ(flags, 0u);
  zel::spooler::EndDocPrinter(package_.printer);
  std::vector<std::uint8_t> record(settings->CDevMode::GetRecord(), settings->CDevMode::GetRecord() + 1208);
  // The view works on the bytes of record itself, so what its setters change is what
  // StartDocPrinter receives. Resizing record while the view is in use would leave it pointing at
  // freed memory.
  CDevMode view(record.data());
  view.SetDmSize(220);
  view.SetDmDriverExtra(988);
  // This bit and the 0x40 in the second option word are the two requests behind the combined flags
  // expected below.
  view.SetBits460(0x80, 1);
  std::uint32_t word2 = 0x40;
  std::memcpy(record.data() + kOptionWord2At, &word2, 4);
  const std::uint32_t second = zel::spooler::StartDocPrinter(package_.printer, u"Asks", u"RAW", record);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(ReadJobFlags(package_.printer, second, &flags, settings.get()), 1);
  EXPECT_EQ(flags, kJobWantsMonitor | kJobWantsPrePrint);
  zel::spooler::EndDocPrinter(package_.printer);
  // A stored record shorter than its header claims is read as far as it goes.
  std::vector<std::uint8_t> short_record(record.begin(), record.begin() + 100);
  const std::uint32_t third = zel::spooler::StartDocPrinter(package_.printer, u"Short", u"RAW", short_record);
  ASSERT_NE(third, 0u);
  EXPECT_EQ(ReadJobFlags(package_.printer, third, &flags, settings.get()), 1);
  zel::spooler::EndDocPrinter(package_.printer);
  // The 100 bytes still carry a header that claims 220 plus 988. HeldRecord fills the buffer up to
  // 1208 bytes and lowers the header to what was really there: public size 100 and no driver data.
  const std::vector<std::uint8_t> held = HeldRecord(short_record);
  ASSERT_EQ(held.size(), 1208u);
  EXPECT_EQ(CDevMode(const_cast<std::uint8_t*>(held.data())).GetDmSize(), 100);
  EXPECT_EQ(CDevMode(const_cast<std::uint8_t*>(held.data())).GetDmDriverExtra(), 0);
}

TEST_F(JobPrepareTest, EndOfJobResetsThePerJobValues) {
  // The start value 1 is neither of the two reset values, 0xFFFFFFFF and 0, so a value that the
  // reset skipped would be noticed.
  for (const std::uint32_t id : {128u, 129u, 130u, 131u, 162u, 263u}) PutNumber(id, 1);
  std::vector<std::uint8_t> status(20, 1);
  ASSERT_EQ(data_->WriteStoredValue(112, status.data(), 20, 4), 0u);
  ResetJobStatusValues(package_.printer);
  EXPECT_EQ(Number(128), 0xFFFFFFFFu);
  EXPECT_EQ(Number(129), 0xFFFFFFFFu);
  EXPECT_EQ(Number(130), 0xFFFFFFFFu);
  EXPECT_EQ(Number(162), 0xFFFFFFFFu);
  EXPECT_EQ(Number(131), 0u);
  EXPECT_EQ(Number(263), 0u);
  std::uint32_t size = 20;
  ASSERT_EQ(data_->ReadStoredValue(112, status.data(), &size, 0), 0u);
  EXPECT_EQ(status, (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
}

TEST_F(JobPrepareTest, BareDriveFolderIsTestedAtItsRoot) {
  EXPECT_EQ(IsFolderWritable(nullptr), 0);
  EXPECT_EQ(IsFolderWritable(std::u16string(300, u'a').c_str()), 0);
  EXPECT_EQ(IsFolderWritable(u"Q:"), 0) << "no such drive here";
  const std::u16string folder = zel::ToUtf16(root_.path().string());
  EXPECT_EQ(IsFolderWritable(folder.c_str()), 1);
}

TEST_F(JobPrepareTest, ConvertSettingsRecordKeepsTheTargetHeader) {
  // The target has room for exactly 204 bytes, 188 public and 16 private. The conversion must go
  // by these sizes, since the source's 220 and 988 would run past the end.
  std::vector<std::uint8_t> source(1208, 0x11), target(188 + 16, 0);
  CDevMode s(source.data());
  s.SetDmDriverVersion(0x100);
  s.SetDmSize(220);
  s.SetDmDriverExtra(988);
  // These are the four 16-bit words that follow the 64-byte device name of a DEVMODEW: spec
  // version, driver version, public size and driver extra.
  std::uint16_t words[4] = {0, 0x100, 188, 16};
  std::memcpy(target.data() + 64, words, 8);
  EXPECT_EQ(ConvertSettingsRecord(source.data(), target.data()), 188 + 16);
  std::memcpy(words, target.data() + 64, 8);
  EXPECT_EQ(words[0], 0x320);
  EXPECT_EQ(words[2], 188);
  EXPECT_EQ(words[3], 16);
  EXPECT_EQ(target[100], 0x11);
  EXPECT_EQ(target[188], 0x11) << "the private part follows the target's public part";
  // Driver version 0x200 no longer matches the source's 0x100, and such a pair is refused with -1.
  words[1] = 0x200;
  std::memcpy(target.data() + 64, words, 8);
  EXPECT_EQ(ConvertSettingsRecord(source.data(), target.data()), -1);
  EXPECT_EQ(ConvertSettingsRecord(nullptr, target.data()), -1);
}

TEST_F(JobPrepareTest, HelpClickRaisesTheCounter) {
  EXPECT_EQ(CountHelpClick(data_.get()), 0) << "no USB id yet";
  const std::u16string printer_key = u"Software\\NORVO\\Printer\\QM-8200\\Queue";
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, printer_key), zel::RegResult::Ok);
  // The counter's key is put together from two places: USBID gives the last part, USB0042, and the
  // ModelNameI line gives QM8200, without the hyphen used in the queue's key.
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, printer_key, u"USBID", zel::RegValue::String(u"USB0042")),
            zel::RegResult::Ok);
  DataFileLines("ModelNameI=QM8200\n");
  EXPECT_EQ(CountHelpClick(data_.get()), 1);
  // The result 1 reports success and not the count; the two successful calls leave 2 in HelpClick.
  EXPECT_EQ(CountHelpClick(data_.get()), 1);
  zel::RegValue value;
  ASSERT_EQ(zel::RegGetValue(zel::RegHive::LocalMachine, u"Software\\NORVO\\Printer\\Log\\QM8200\\USB0042",
                             u"HelpClick", &value),
            zel::RegResult::Ok);
  EXPECT_EQ(value.AsDWord().value_or(0), 2u);
}

}  // namespace

#include "driver/support/session_block.h"

namespace {

TEST_F(JobPrepareTest, SessionBlockPropertyRecord) {
  // No "NVProperty": a fresh record whose third field is the source count.
  std::unique_ptr<SessionBlock> block(MakeSessionBlock(package_.printer, nullptr, 1));
  ASSERT_NE(block, nullptr);
  std::uint16_t tag = 0;
  std::uint32_t sources = 0;
  std::memcpy(&tag, block->property, 2);
  std::memcpy(&sources, block->property + 4, 4);
  // 1312 is 0x0520, which is why the stored record below begins with the bytes 20 05.
  EXPECT_EQ(tag, 1312);
  EXPECT_EQ(sources, data_->ListSourceIds(nullptr, nullptr));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(block->record + 224)), u"QM-8200");
  // An acceptable stored record is taken; one of another tag is not.
  std::vector<std::uint8_t> stored(88, 7);
  stored[0] = 0x20;
  stored[1] = 0x05;
  ASSERT_EQ(zel::spooler::SetPrinterData(package_.printer, u"NVProperty", zel::spooler::kRegBinary, stored), 0u);
  block.reset(MakeSessionBlock(package_.printer, nullptr, 2));
  ASSERT_NE(block, nullptr);
  // Byte 10 tells the two origins apart: 7 comes from the stored record, 0 from a fresh one. With
  // the tag one off, at 0x0521, the whole stored record is passed over.
  EXPECT_EQ(block->property[10], 7);
  stored[0] = 0x21;
  ASSERT_EQ(zel::spooler::SetPrinterData(package_.printer, u"NVProperty", zel::spooler::kRegBinary, stored), 0u);
  block.reset(MakeSessionBlock(package_.printer, nullptr, 2));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->property[10], 0);
  // The document sheet merges the input record.
  std::vector<std::uint8_t> input(220, 0);
  CDevMode in(input.data());
  in.SetDmSize(220);
  // 0x100 is DM_COPIES, which marks dmCopies as set in this input. The input has no private part,
  // only the 220 public bytes.
  in.SetDmFields(0x100);
  in.SetDmCopies(9);
  block.reset(MakeSessionBlock(package_.printer, input.data(), 2));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(CDevMode(block->record).GetDmCopies(), 9);
  EXPECT_EQ(MakeSessionBlock(0, nullptr, 2), nullptr);
}

TEST_F(JobPrepareTest, CaptureWithInkInformationAddsBitEight) {
  std::string model = kJobModel;
  model.replace(model.find("0x1004"), 6, "0x1104");
  UseModel(model);
  // The reader is made before the reply file exists and the capture still finds the answer, so the
  // reply is read at capture time.
  std::unique_ptr<CStatusReader> reader(data_->CreateStatusReader());
  ASSERT_NE(reader, nullptr);
  std::uint8_t ink[112] = {}, summary[20] = {};
  std::uint32_t result = 0;
  int context = 0;
  WriteFileReply(Binary(std::string("\x01\x01\x01", 3)));
  ASSERT_EQ(CaptureStatusWith(&context, data_.get(), ink, summary, reader.get(), &result), 1);
  EXPECT_EQ(result & 0x8, 0u) << "no ink levels in the answer";
  reader.reset(data_->CreateStatusReader());
  WriteFileReply(Binary(std::string("\x01\x01\x01\x0b\x05\x0a\x01\x02\x03\x04", 10)));
  std::memset(summary, 0, sizeof summary);
  // result still holds the flags of the first capture, where 0x8 was clear, so the bit found here
  // was set by this call.
  ASSERT_EQ(CaptureStatusWith(&context, data_.get(), ink, summary, reader.get(), &result), 1);
  EXPECT_EQ(result & 0x8, 0x8u) << "ink levels in the answer";
}

}  // namespace
