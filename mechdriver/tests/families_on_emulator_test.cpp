// The job, operation and status and property requests against the printer
// emulator, as the print server uses them in emulator mode: a controller
// bound to MechEmulator, the emulated printer's state and its job record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "common/maintenance_parser.h"
#include "common/variant.h"
#include "emulator/emulated_printer.h"
#include "emulator/emulator_control.h"
#include "emulator/emulator_files.h"
#include "emulator/flash_memory.h"
#include "emulator/job_archive.h"
#include "mechdriver/channel_library.h"
#include "mechdriver/command_table.h"
#include "mechdriver/machine_controller.h"
#include "mechdriver/machine_job.h"
#include "mechdriver/machine_operation.h"
#include "mechdriver/machine_property.h"
#include "mechdriver/mc_printer_info.h"
#include "mechdriver/mc_request_tags.h"
#include "mechdriver/printer_bidi.h"
#include "mechdriver/printer_queue.h"
#include "mechdriver/tests/request_util.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace {

using mctest::As;
using mctest::Bytes;
using mctest::Data;
using mctest::Eventually;
using mctest::Int;
using mctest::Page;

// Requests go through controller_ as in the print server, while Control, State and Archive reach
// the emulated printer from behind. They find the same printer because each goes by name_. The
// separate base_ asks the printer directly, to compare its answer with what the controller makes
// of it.
class FamiliesOnEmulator : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static variable loads the emulator module once per process, and later tests reuse the
    // result.
    static const bool loaded = zel::LoadModule(zel::test::LibDir() / kEmulatorLibraryFile) != nullptr;
    ASSERT_TRUE(loaded) << zel::LastModuleError();
    ASSERT_EQ(LoadCommandTable(), 0);
    // The name of the running test is part of the printer name. Each test thus gets an emulated
    // printer, settings and a job archive of its own, and the job counts below start from zero.
    name_ = u"QM-8200 " + zel::ToUtf16(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(controller_.Initialize(name_.c_str(), 1), 0);
    // The request base beside it, for the printer queries themselves.
    ASSERT_EQ(queue_.Initialize(1), 0);
    ASSERT_EQ(bidi_.Initialize(name_.c_str(), 1), 0);
    // The request base is given pointers to the two channels, so they are initialized before it.
    // They are also declared before it, which makes them outlive it on destruction.
    ASSERT_EQ(base_.Initialize(name_, &bidi_, &queue_), 0);
  }
  void TearDown() override {
    controller_.Finalize();
    bidi_.Terminate();
    queue_.Terminate();
  }

  int Request(std::uint32_t code, CZELVariant* in = nullptr, CZELVariant* out = nullptr) {
    return mctest::Request(controller_, code, in, out);
  }
  int Write(const std::string& bytes) { return mctest::WriteJob(controller_, bytes); }
  int Start(const std::u16string& document) { return mctest::StartJob(controller_, document); }
  int SpoolCount() { return mctest::SpoolCount(controller_); }
  qm_emu::EmulatorControl Control() const { return qm_emu::EmulatorControl::ForPrinter(name_); }
  qm_emu::JobArchive Archive() const { return qm_emu::JobArchive(qm_emu::DefaultStateFolder(name_)); }
  qm_emu::PrinterState State() {
    qm_emu::PrinterState state;
    // The state is copied out inside the callback, so a test reads a snapshot and has to call
    // State again to see later changes.
    qm_emu::EmulatedPrinter::Shared(name_)->Inspect([&](qm_emu::PrinterModel& m) { state = m.State(); });
    return state;
  }

  zel::test::TempRoot root_;
  std::u16string name_;
  CMachineController controller_;
  CPrinterQueue queue_;
  CPrinterBidi bidi_;
  CMachineRequest base_;
};

// A job passes from the controller to the spooler and the emulated printer and ends in the
// archive, where its name, page count and source are checked.
TEST_F(FamiliesOnEmulator, PrintJobOfPagesNamedByProductIdIsPrinted) {
  // The print server's start-up: queue cleared, whole jobs, printer woken.
  ASSERT_EQ(Request(ZEL_MC_REQ_JB_CLEAR_SPOOLER), 0);
  CZELVariant whole = Int(ZELTag_MCRequest_ZEL_INT, 1);
  ASSERT_EQ(Request(ZEL_MC_REQ_JB_SETSPOOLERTRANSFERMODE, &whole), 0);
  ASSERT_EQ(Request(ZEL_MC_REQ_OP_WAKEUP), 0);

  constexpr int kPages = 4;
  ASSERT_EQ(Start(u"P-20260115-0042"), 0);
  // The document starts on the spool thread.
  EXPECT_TRUE(Eventually([&] { return SpoolCount() == 1; }));
  for (int page = 1; page <= kPages; ++page) {
    ASSERT_EQ(Request(ZEL_MC_REQ_JB_STARTPAGE), 0);
    const std::string bytes = Page(page);
    // Each page is cut after its fourth byte, so the printer has to join data from several writes
    // before it can count the page.
    ASSERT_EQ(Write(bytes.substr(0, 4)), 0);
    ASSERT_EQ(Write(bytes.substr(4)), 0);
    ASSERT_EQ(Request(ZEL_MC_REQ_JB_ENDPAGE), 0);
    // The status monitor polls while the job is written.
    CZELVariant status;
    ASSERT_EQ(Request(ZEL_MC_REQ_ST_STATUS, nullptr, &status), 0);
    // The status query has to succeed between the pages while the document is still open.
    EXPECT_EQ(status.GetTag(), ZELTag_MCRequest_PrtStatus);
  }
  ASSERT_EQ(Request(ZEL_MC_REQ_JB_END), 0);

  const std::vector<qm_emu::JobRecord> jobs = Archive().WaitFor(1, std::chrono::seconds(10));
  // The test has to stop here if no record came within ten seconds, as the lines below read the
  // first one.
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].document, "P-20260115-0042");
  EXPECT_EQ(jobs[0].kind, qm_emu::JobKind::kPrint);
  EXPECT_EQ(jobs[0].pages, static_cast<std::uint32_t>(kPages));
  EXPECT_EQ(jobs[0].outcome, "complete");
  EXPECT_EQ(jobs[0].source, "spooler");
  // The record and the spooler's count are not updated in one step, so the count is polled and not
  // read once.
  EXPECT_TRUE(Eventually([&] { return SpoolCount() == 0; }));
  EXPECT_NE(State().queue_attributes & 0x2u, 0u);
}

// Clearing the spooler removes a job that is still being written. The writer is not told: its end
// request still answers 0, and only the archive shows that the job was cut short.
TEST_F(FamiliesOnEmulator, JobCountAndClearing) {
  EXPECT_EQ(SpoolCount(), 0);
  ASSERT_EQ(Start(u"P-old"), 0);
  ASSERT_EQ(Write(Page(1)), 0);
  EXPECT_TRUE(Eventually([&] { return SpoolCount() == 1; }));
  EXPECT_EQ(Request(ZEL_MC_REQ_JB_CLEAR_SPOOLER), 0);
  EXPECT_TRUE(Eventually([&] { return SpoolCount() == 0; }));
  // The writer of the deleted job ends it; the printer records it cut off.
  EXPECT_EQ(Request(ZEL_MC_REQ_JB_END), 0);
  const std::vector<qm_emu::JobRecord> jobs = Archive().WaitFor(1, std::chrono::seconds(10));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].document, "P-old");
  // Only "complete" is ruled out, since the test does not depend on the exact word for a cut job.
  EXPECT_NE(jobs[0].outcome, "complete");
}

// The sorter command travels as a print document named "CMD" without pages, so its effect is
// checked in the job archive. The clock is checked in the printer's state, and most other
// operations by their return value.
TEST_F(FamiliesOnEmulator, SorterJobAndOperations) {
  ASSERT_EQ(Request(ZEL_MC_REQ_OP_SORTERUP), 0);
  const std::vector<qm_emu::JobRecord> jobs = Archive().WaitFor(1, std::chrono::seconds(10));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].document, "CMD");
  EXPECT_EQ(jobs[0].pages, 0u);
  EXPECT_EQ(jobs[0].outcome, "complete");

  // Operations the printer takes and answers.
  CZELVariant clock = Bytes(ZELTag_MCRequest_DateTime, std::string("\xEA\x07\x0C\x0F\x17\x05\x09\x00", 8));
  EXPECT_EQ(Request(ZEL_MC_REQ_OP_SETTIME, &clock), 0);
  EXPECT_EQ(State().settings["Clock"], "2026-12-15 23:05:09");
  EXPECT_EQ(Request(ZEL_MC_REQ_OP_RESET), 0);
  EXPECT_EQ(Request(ZEL_MC_REQ_JB_CANCEL), 0);
  EXPECT_EQ(Request(ZEL_MC_REQ_OP_BUZZERSTOP), 0);
  EXPECT_EQ(Request(ZEL_MC_REQ_OP_PRINTSTOP), 0);
  EXPECT_EQ(Request(ZEL_MC_REQ_OP_RESETPOWERSAVETIMER), 0);
  // The cleaning lasts long enough to be seen busy on a loaded machine.
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.operation_ms = 1500; }));
  CZELVariant heads = Bytes(ZELTag_Maintenance_HeadCleaning, std::string("\x01\x00\x00\x05\x00\x01", 6));
  EXPECT_EQ(Request(ZEL_MC_REQ_OP_HEADCLEANINGSTRONG, &heads), 0);
  // Busy with the cleaning until it ends: the printer answers its status 11.
  SZELMCStatusInfo status{};
  // This query has to reach the printer within those 1500 ms. After that the status would no
  // longer be 11.
  ASSERT_EQ(base_.GetPrinterStatus(&status), 0);
  EXPECT_EQ(status.status, 11);
  // The cleaning has to be over before the shutdown below, so this waits up to ten seconds for the
  // printer to be free.
  EXPECT_EQ(base_.WaitRemoteCommand(10000), 0);
  // Shut down to standby, then woken again.
  EXPECT_EQ(Request(ZEL_MC_REQ_OP_SHUTDOWN_MECHANISM), 0);
  const auto status_is = [&](int expected) {
    return Eventually([&] {
      SZELMCStatusInfo s{};
      // A query that fails counts as not there yet, so the polling goes on through a moment in
      // which the printer does not answer.
      return base_.GetPrinterStatus(&s) == 0 && s.status == expected;
    });
  };
  EXPECT_TRUE(status_is(qm_emu::kStatusStandby));
  EXPECT_EQ(Request(ZEL_MC_REQ_OP_WAKEUP), 0);
  EXPECT_TRUE(status_is(qm_emu::kStatusIdle));

  // A printer that answers "BUSY" to everything.
  ASSERT_TRUE(Control().SetBusy(true));
  EXPECT_EQ(Request(ZEL_MC_REQ_OP_RESET), -9012);
  EXPECT_EQ(Request(ZEL_MC_REQ_OP_SHUTDOWN), -9012);
}

// The settings are given distinct values, so that a field filled from the wrong source shows. Each
// case then checks the tag and the fields of one record, and the second half writes settings and
// reads them back from the printer.
TEST_F(FamiliesOnEmulator, RecordsAreFilledFromThePrintersState) {
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) {
    s.serial = "SN00000042";
    s.firmware_version = "A115FC0102039999";
    s.ich_version = "B101A30100001234";
    s.ink_levels = qm_emu::Bytes{10, 20, 30, 40, 50, 60};
    s.upper_width = 2154;
    s.lower_width = 0;
    s.warnings = {8};
  }));
  struct Case {
    std::uint32_t code;
    std::uint32_t tag;
    std::function<void(const CZELVariant&)> check;
  } cases[] = {
      {ZEL_MC_REQ_ST_STATUS, ZELTag_MCRequest_PrtStatus,
       [](const CZELVariant& v) {
         // One warning is set and no error, so the warning part is marked valid with a count of 1
         // and the error part is marked invalid.
         const auto s = As<SZELMCStatusInfo>(v);
         EXPECT_EQ(s.status_valid, 1);
         EXPECT_EQ(s.status, 0);
         EXPECT_EQ(s.warning_valid, 1);
         EXPECT_EQ(s.warning_count, 1);
         EXPECT_EQ(s.warnings[0], 8);
         EXPECT_EQ(s.error_valid, 0);
       }},
      {ZEL_MC_REQ_ST_PRINTINGINFO1, ZELTag_MCRequest_PrtInfo1,
       [](const CZELVariant& v) {
         const auto ink = As<SZELMCInkInfo>(v);
         EXPECT_EQ(ink.cartridges_valid, 1);
         // The levels set above are 10 to 60 in steps of ten, so cartridge 0 has 10 and cartridge
         // 5 has 60. A swapped order would fail.
         for (int i = 0; i < 6; ++i) EXPECT_EQ(ink.cartridges[i].remain, 10 * (i + 1)) << i;
       }},
      {ZEL_MC_REQ_ST_PRINTINGINFO2, ZELTag_MCRequest_PrtInfo2,
       [](const CZELVariant& v) {
         const auto paper = As<SZELMCPaperInfo>(v);
         EXPECT_EQ(paper.width_valid, 1);
         // The upper width arrives as width_m1 and the lower as width_m2. A lower width of 0 does
         // not make the widths invalid.
         EXPECT_EQ(paper.width_m1, 2154);
         EXPECT_EQ(paper.width_m2, 0);
         EXPECT_EQ(paper.heater_mode, 4);  // the printer's 3
       }},
      {ZEL_MC_REQ_ST_PRINTINGINFO3, ZELTag_MCRequest_PrtInfo3,
       [](const CZELVariant& v) {
         const auto info = As<SZELMCPrtInfo>(v);
         EXPECT_EQ(info.serial_valid, 1);
         // The serial is compared by its length of ten characters, without relying on a closing
         // zero in the field.
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.serial), 10), "SN00000042");
         EXPECT_EQ(info.sleep_interval, 5);
       }},
      {ZEL_MC_REQ_ST_VERSION, ZELTag_MCRequest_ZEL_STRING,
       [](const CZELVariant& v) { EXPECT_EQ(Data(v), std::string("A115FC0102039999", 17)); }},
      {ZEL_MC_REQ_ST_ICHVERSION, ZELTag_MCRequest_ZEL_STRING,
       [](const CZELVariant& v) { EXPECT_EQ(Data(v), std::string("B101A30100001234", 17)); }},
      {ZEL_MC_REQ_ST_GET_II, ZELTag_MCRequest_IIInfo,
       [](const CZELVariant& v) {
         const auto ii = As<SZELMCIIInfo>(v);
         EXPECT_EQ(ii.value_valid[0], 1);
         // On a little-endian machine the number lies in memory as the bytes 32 30 32 34, which
         // are the characters "2024".
         EXPECT_EQ(ii.values[1], 0x34323032u);  // "2024"
         EXPECT_EQ(ii.value_valid[12], 0);      // "NAVL"
         EXPECT_EQ(ii.sid_valid, 1);
         // Only nine of the ten characters of "SN00000042" are in this field, so the final "2" is
         // missing.
         EXPECT_EQ(std::u16string(ii.sid), u"SN0000004");
         EXPECT_EQ(ii.log_valid, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CZELVariant out;
    // The checks read the record out of the variant, so a failed request has to end the test
    // first.
    ASSERT_EQ(Request(c.code, nullptr, &out), 0);
    EXPECT_EQ(out.GetTag(), c.tag);
    EXPECT_EQ(out.GetDataCount(), 1);
    c.check(out);
  }
  EXPECT_EQ(Request(ZEL_MC_REQ_ST_GET_IA), 0);

  // Settings the printer keeps and reports back.
  CZELVariant cut = Int(ZELTag_MCRequest_ZEL_INT, 3);
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_SET_CUTPOSITION, &cut), 0);
  CZELVariant out;
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_GET_CUTPOSITION, nullptr, &out), 0);
  EXPECT_EQ(As<std::int32_t>(out), 3);
  CZELVariant heater = Int(ZELTag_MCRequest_ZEL_INT, 5);
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_SET_HEATERMODE, &heater), 0);
  // The request's heater mode is one higher than the printer's: 5 is stored as 4 and read back as
  // 5. This matches the 4 reported above for the printer's 3.
  EXPECT_EQ(State().heater_m2, 4);
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_GET_HEATERMODE, nullptr, &out), 0);
  EXPECT_EQ(As<std::int32_t>(out), 5);
  CZELVariant sleep = Bytes(ZELTag_MCRequest_ZEL_CHAR, "\x1E");
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_SLEEPTIME, &sleep), 0);
  CZELVariant eco = Int(ZELTag_Maintenance_EcoSetting, 4);
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_SET_ECOSETTING, &eco), 0);
  // The eco setting is not stored under its own number. It is read back here as the printer's
  // sleep interval.
  EXPECT_EQ(State().sleep_interval, 5);  // eco 4 is the printer's 5
  CZELVariant buzzer = Int(ZELTag_Maintenance_BuzzerMode, 0);
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_SET_BUZZERMODE, &buzzer), 0);
  EXPECT_EQ(State().nvram[qm_emu::kNvramBuzzer], 0);
  CZELVariant overstack = Int(ZELTag_Maintenance_OverstackPreventionBuzzer, 5);
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_SET_OVERSTACKBUZZER, &overstack), 0);
  // The request's 5 is translated as well and reaches the printer as 12, so the two scales must
  // not be mixed.
  EXPECT_EQ(State().overload_alert, 12);
  EXPECT_EQ(Request(ZEL_MC_REQ_ST_ERRORFLG), 0);
  EXPECT_EQ(Request(ZEL_MC_REQ_ST_OVERSTACKALERTCANCEL), 0);
  EXPECT_EQ(Request(ZEL_MC_REQ_ST_RESET_REPLACECARTRIDGEFLAG), 0);

  // Cover codes of an open cover.
  ASSERT_TRUE(Control().SetCoverOpen({32, 35}));
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_COVERCODE, nullptr, &out), 0);
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_SensorInfo);
  // After the two leading bytes come the codes in hex, 32 as 0x20 and 35 as 0x23. Eight zeros fill
  // the record up to 12 bytes.
  EXPECT_EQ(Data(out), std::string("\x01\x02\x20\x23\0\0\0\0\0\0\0\0", 12));
}

// A caller cannot tell from the result of the status request whether the record was filled. It has
// to check the out variant, for instance its tag, as done here with a tag that no request sets.
TEST_F(FamiliesOnEmulator, StatusOfABusyPrinterIsSuccessWithTheOutUntouched) {
  ASSERT_TRUE(Control().SetBusy(true));
  // The information query reports the printer's answer ...
  SZELMCStatusInfo status;
  // The record is filled with 0x5A, so a byte that the failed query writes would differ from it.
  std::memset(&status, 0x5A, sizeof status);
  EXPECT_EQ(base_.GetPrinterStatus(&status), -9012);
  EXPECT_EQ(status.status_valid, 0x5A);
  // ... the status request answers success and writes nothing.
  for (std::uint32_t code : {ZEL_MC_REQ_ST_STATUS, ZEL_MC_REQ_ST_PRINTINGINFO1, ZEL_MC_REQ_ST_PRINTINGINFO2,
                             ZEL_MC_REQ_ST_PRINTINGINFO3}) {
    SCOPED_TRACE(code);
    // A new variant for each code keeps one request's result from hiding what the next one does.
    CZELVariant out = Bytes(4242, "untouched");
    EXPECT_EQ(Request(code, nullptr, &out), 0);
    EXPECT_EQ(out.GetTag(), 4242u);
    EXPECT_EQ(Data(out), "untouched");
  }
  // Busy is switched off before not available is switched on, so the -9011 below belongs to one
  // state alone.
  ASSERT_TRUE(Control().SetBusy(false));
  ASSERT_TRUE(Control().SetNotAvailable(true));
  SZELMCPrtInfo info{};
  EXPECT_EQ(base_.GetPrinterInformation(&info), -9011);
  CZELVariant out = Bytes(4242, "untouched");
  EXPECT_EQ(Request(ZEL_MC_REQ_ST_PRINTINGINFO3, nullptr, &out), 0);
  EXPECT_EQ(out.GetTag(), 4242u);
  // Requests that read one value report it.
  EXPECT_EQ(Request(ZEL_MC_REQ_ST_GET_CUTPOSITION, nullptr, &out), -9011);
  ASSERT_TRUE(Control().SetNotAvailable(false));
  // Once the printer answers again the same variant is overwritten, which shows that the request
  // does write when it has something to write.
  EXPECT_EQ(Request(ZEL_MC_REQ_ST_STATUS, nullptr, &out), 0);
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_PrtStatus);
}

TEST_F(FamiliesOnEmulator, FlashBlocksAreReadWhole) {
  // The offsets follow the block numbers requested below, 0x10000 per block: block 2 is at 0x20000
  // and block 3 at 0x30000.
  const qm_emu::Bytes correction = qm_emu::FlashMemory::FactoryBlock(qm_emu::kFlashCorrectionArea + 0x20000);
  const qm_emu::Bytes colour = qm_emu::FlashMemory::FactoryBlock(qm_emu::kFlashColourArea + 0x30000);
  // The block number is in the upper 32 bits of the 64-bit key, so block 2 is 0x200000000. The
  // suffix ull makes the shift a 64-bit one.
  const std::uint64_t brs_key = 2ull << 32;
  CZELVariant brs;
  ASSERT_EQ(brs.Set(ZELTag_MCRequest_BRSParam, 8, 1, &brs_key), 0);
  CZELVariant out;
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_GET_BRS, &brs, &out), 0);
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_RawReply);
  EXPECT_EQ(Data(out), std::string(correction.begin(), correction.begin() + qm_emu::kFactoryFirstBlock));

  for (std::uint32_t kind : {1u, 2u}) {
    SCOPED_TRACE(kind);
    const SZELMCCBParam param{3ull << 32, kind, {}};
    CZELVariant cb;
    ASSERT_EQ(cb.Set(ZELTag_MCRequest_CBParam, sizeof param, 1, &param), 0);
    ASSERT_EQ(Request(ZEL_MC_REQ_ST_GET_COLORBASE, &cb, &out), 0);
    // Kind 1 reads the first part of the colour block and kind 2 the part right behind it, so the
    // second range starts where the first one ends.
    const std::size_t from = kind == 1 ? 0 : qm_emu::kFactoryFirstBlock;
    const std::size_t size = kind == 1 ? qm_emu::kFactoryFirstBlock : qm_emu::kFactorySecondBlock;
    EXPECT_EQ(Data(out), std::string(colour.begin() + from, colour.begin() + from + size));
  }
  // The document held open during each read reaches the printer empty.
  const std::vector<qm_emu::JobRecord> jobs = Archive().WaitFor(3, std::chrono::seconds(10));
  // One correction read and two colour reads make three documents. An extra one present by then
  // would fail here too.
  ASSERT_EQ(jobs.size(), 3u);
  for (const qm_emu::JobRecord& job : jobs) {
    EXPECT_EQ(job.document, "CMD");
    // Zero bytes show that the document carried no print data.
    EXPECT_EQ(job.bytes, 0u);
  }
}

}  // namespace
