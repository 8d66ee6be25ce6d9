// Machine control in normal mode, the whole road: the shared library's
// controller, created by printer name as a printer unit creates it, loads
// BidiChannel, which finds the driver's NBAPI library through the printer
// queue's data and driver folder and reaches the standalone printer emulator
// on the queue's port; print jobs go through the spooler stand-in to the
// same printer.
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/maintenance_parser.h"
#include "common/module_path.h"
#include "emulator/emulated_printer.h"
#include "emulator/emulator_control.h"
#include "emulator/job_archive.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_job.h"
#include "mechdriver/machine_operation.h"
#include "mechdriver/machine_property.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/mc_printer_info.h"
#include "mechdriver/mc_request_tags.h"
#include "mechdriver/printer_bidi.h"
#include "mechdriver/tests/channel_fixture.h"
#include "mechdriver/tests/request_util.h"
#include "platform/bidi_port.h"
#include "platform/private_profile.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/installed_printer.h"
#include "testsupport/staged_root.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using mctest::As;
using mctest::Data;
using mctest::Eventually;
using mctest::Page;

// The controller of the shared library as a printer unit holds it.
class Controller {
 public:
  explicit Controller(const fs::path& library) {
    lib_ = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(lib_, nullptr) << dlerror();
    if (!lib_) return;
    create_ = reinterpret_cast<ZEL_MC_CreateInstance_t>(dlsym(lib_, "ZEL_MC_CreateInstance"));
    delete_ = reinterpret_cast<ZEL_MC_DeleteInstance_t>(dlsym(lib_, "ZEL_MC_DeleteInstance"));
    EXPECT_TRUE(create_ && delete_);
  }
  ~Controller() {
    if (mc_) delete_(mc_);
  }
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  int Create(const std::u16string& printer) { return create_ ? create_(printer.c_str(), &mc_) : -1; }
  IMachineCtrlIF* get() const { return mc_; }

  int Request(std::uint32_t code, CZELVariant* in = nullptr, CZELVariant* out = nullptr) {
    return mctest::Request(*mc_, code, in, out);
  }

 private:
  void* lib_ = nullptr;
  ZEL_MC_CreateInstance_t create_ = nullptr;
  ZEL_MC_DeleteInstance_t delete_ = nullptr;
  IMachineCtrlIF* mc_ = nullptr;
};

class NormalMode : public ::testing::Test {
 protected:
  void SetUp() override {
    emulator_ = zel::test::StartInstalledPrinter();
    ASSERT_EQ(controller_.Create(name_), 0);
    ASSERT_NE(controller_.get(), nullptr);
  }

  int Write(const std::string& bytes) { return mctest::WriteJob(*controller_.get(), bytes); }
  int Start(const std::u16string& document) { return mctest::StartJob(*controller_.get(), document); }
  int SpoolCount() { return mctest::SpoolCount(*controller_.get()); }
  SZELMCStatusInfo Status() {
    CZELVariant out;
    EXPECT_EQ(controller_.Request(ZEL_MC_REQ_ST_STATUS, nullptr, &out), 0);
    EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_PrtStatus);
    return As<SZELMCStatusInfo>(out);
  }

  zel::test::TempRoot root_;
  const std::u16string name_ = zel::test::kInstalledPrinterName;
  std::unique_ptr<zel::test::PrinterEmulator> emulator_;
  Controller controller_{zel::test::LibDir() / "libMechDriver.so"};
};

TEST_F(NormalMode, StatusAndVersionsComeFromTheStandalonePrinter) {
  ASSERT_TRUE(emulator_->Control().Update([](qm_emu::ControlSettings& s) {
    s.firmware_version = "A115FC0102037777";
    s.ich_version = "B101A30100005555";
    s.warnings = {8};
  }));
  const SZELMCStatusInfo idle = Status();
  EXPECT_EQ(idle.status_valid, 1);
  EXPECT_EQ(idle.status, qm_emu::kStatusIdle);
  EXPECT_EQ(idle.error_valid, 0);
  EXPECT_EQ(idle.warning_valid, 1);
  ASSERT_EQ(idle.warning_count, 1);
  EXPECT_EQ(idle.warnings[0], 8);

  CZELVariant version;
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_ST_VERSION, nullptr, &version), 0);
  EXPECT_EQ(version.GetTag(), ZELTag_MCRequest_ZEL_STRING);
  EXPECT_EQ(Data(version), std::string("A115FC0102037777", 17));
  CZELVariant ich;
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_ST_ICHVERSION, nullptr, &ich), 0);
  EXPECT_EQ(ich.GetTag(), ZELTag_MCRequest_ZEL_STRING);
  EXPECT_EQ(Data(ich), std::string("B101A30100005555", 17));

  // The printer's faults reach the record at the next poll.
  ASSERT_TRUE(emulator_->Control().SetCoverOpen({32, 35}));
  const SZELMCStatusInfo cover = Status();
  EXPECT_EQ(cover.status, qm_emu::kStatusError);
  EXPECT_EQ(cover.error_valid, 1);
  ASSERT_EQ(cover.error_count, 2);
  EXPECT_EQ(cover.errors[0], 32);
  EXPECT_EQ(cover.errors[1], 35);

  // A busy printer: success, the out variant untouched.
  ASSERT_TRUE(emulator_->Control().ClearFaults());
  ASSERT_TRUE(emulator_->Control().SetBusy(true));
  CZELVariant untouched;
  ASSERT_EQ(untouched.Set(4242, 1, 4, "same"), 0);
  EXPECT_EQ(controller_.Request(ZEL_MC_REQ_ST_STATUS, nullptr, &untouched), 0);
  EXPECT_EQ(untouched.GetTag(), 4242u);
  EXPECT_EQ(Data(untouched), "same");
  ASSERT_TRUE(emulator_->Control().SetBusy(false));
  EXPECT_EQ(Status().status_valid, 1);
}

TEST_F(NormalMode, PrintJobReachesThePrintersJobArchive) {
  // The printer unit's start-up: queue cleared, whole jobs only, printer woken.
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_CLEAR_SPOOLER), 0);
  CZELVariant whole;
  const std::int32_t one = 1;
  ASSERT_EQ(whole.Set(ZELTag_MCRequest_ZEL_INT, sizeof one, 1, &one), 0);
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_SETSPOOLERTRANSFERMODE, &whole), 0);
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_OP_WAKEUP), 0);

  constexpr int kPages = 3;
  ASSERT_EQ(Start(u"P-20260115-0007"), 0);
  EXPECT_TRUE(Eventually([&] { return SpoolCount() == 1; }));
  std::string expected;
  for (int page = 1; page <= kPages; ++page) {
    ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_STARTPAGE), 0);
    const std::string bytes = Page(page, 10 + page);
    ASSERT_EQ(Write(bytes.substr(0, 5)), 0);
    ASSERT_EQ(Write(bytes.substr(5)), 0);
    expected += bytes;
    ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_ENDPAGE), 0);
    // The status monitor polls beside the job.
    EXPECT_EQ(Status().status_valid, 1);
  }
  // A queued printer takes nothing before the job is whole.
  EXPECT_TRUE(emulator_->Jobs().List().empty());
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_END), 0);

  const std::vector<qm_emu::JobRecord> jobs = emulator_->Jobs().WaitFor(1, 10s);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].kind, qm_emu::JobKind::kPrint);
  EXPECT_EQ(jobs[0].pages, static_cast<std::uint32_t>(kPages));
  EXPECT_EQ(jobs[0].bytes, expected.size());
  EXPECT_EQ(jobs[0].source, "port");
  EXPECT_EQ(jobs[0].outcome, "complete");
  EXPECT_TRUE(fs::exists(root_.path() / "emulator" / zel::ToUtf8(name_) / "jobs" / "index.txt"));
  const std::optional<qm_emu::JobSummary> summary = emulator_->Jobs().Decode(jobs[0].number);
  ASSERT_TRUE(summary);
  ASSERT_EQ(summary->pages.size(), static_cast<std::size_t>(kPages));
  for (int n = 1; n <= kPages; ++n) {
    EXPECT_EQ(summary->pages[n - 1].texts, std::vector<std::string>{"Page " + std::to_string(n)});
    EXPECT_EQ(summary->pages[n - 1].line_feeds, static_cast<std::uint32_t>(10 + n));
  }
  EXPECT_TRUE(Eventually([&] { return SpoolCount() == 0; }));
  // The printer prints what it took, and says so in its status.
  EXPECT_TRUE(Eventually([&] { return Status().status == qm_emu::kStatusIdle; }));
}

// What a printer unit asks at its start-up, in its order, all answered by
// the printer on the port.
TEST_F(NormalMode, PrinterUnitStartUpRequestsAreAnswered) {
  ASSERT_TRUE(emulator_->Control().Update([](qm_emu::ControlSettings& s) { s.serial = "QM82000017"; }));
  EXPECT_EQ(SpoolCount(), 0);
  CZELVariant whole;
  const std::int32_t one = 1;
  ASSERT_EQ(whole.Set(ZELTag_MCRequest_ZEL_INT, sizeof one, 1, &one), 0);
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_SETSPOOLERTRANSFERMODE, &whole), 0);
  EXPECT_EQ(Status().status_valid, 1);

  const SZELMCDateTime now{2026, 1, 15, 9, 30, 5, 0};
  CZELVariant clock;
  ASSERT_EQ(clock.Set(ZELTag_MCRequest_DateTime, sizeof now, 1, &now), 0);
  EXPECT_EQ(controller_.Request(ZEL_MC_REQ_OP_SETTIME, &clock), 0);

  for (std::uint32_t code : {ZEL_MC_REQ_ST_VERSION, ZEL_MC_REQ_ST_ICHVERSION}) {
    SCOPED_TRACE(code);
    CZELVariant out;
    ASSERT_EQ(controller_.Request(code, nullptr, &out), 0);
    EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_ZEL_STRING);
    EXPECT_GE(Data(out).size(), 16u);
  }
  CZELVariant info;
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_ST_PRINTINGINFO3, nullptr, &info), 0);
  EXPECT_EQ(info.GetTag(), ZELTag_MCRequest_PrtInfo3);
  ASSERT_GE(Data(info).size(), 11u);
  EXPECT_EQ(Data(info).substr(1, 10), "QM82000017");

  for (std::uint32_t code : {ZEL_MC_REQ_FA_GET_BUZZERMODE, ZEL_MC_REQ_FA_GET_SORTERFLG, ZEL_MC_REQ_FA_GET_AIDMODE}) {
    SCOPED_TRACE(code);
    CZELVariant out;
    EXPECT_EQ(controller_.Request(code, nullptr, &out), 0);
    EXPECT_NE(out.GetData(), nullptr);
  }
  CZELVariant fixed;
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_FA_GET_PRINTERINFOFIXED, nullptr, &fixed), 0);
  EXPECT_EQ(fixed.GetTag(), ZELTag_MCRequest_PrinterInfoFixed);
  for (std::int32_t roll : {0, 1}) {
    SCOPED_TRACE(roll);
    CZELVariant in, out;
    ASSERT_EQ(in.Set(ZELTag_MCRequest_ZEL_INT, sizeof roll, 1, &roll), 0);
    ASSERT_EQ(controller_.Request(ZEL_MC_REQ_FA_GET_PANELMEDIASETTING, &in, &out), 0);
    EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_GetPanelLEDMediaInfo);
  }
}

TEST_F(NormalMode, SendThroughOperationsReachThePrinter) {
  CZELVariant heads;
  ASSERT_EQ(heads.Set(ZELTag_Maintenance_HeadCleaning, 1, 6, "\x01\x00\x00\x05\x00\x01"), 0);
  ASSERT_TRUE(emulator_->Control().Update([](qm_emu::ControlSettings& s) { s.operation_ms = 400; }));
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_OP_HEADCLEANINGSTRONG, &heads), 0);
  EXPECT_EQ(Status().status, qm_emu::kStatusRemoteBusy);
  EXPECT_TRUE(Eventually([&] { return Status().status == qm_emu::kStatusIdle; }));

  // A printer that has gone: the library's "offline" as the system's channel failure.
  ASSERT_TRUE(emulator_->SetLost(true));
  EXPECT_EQ(controller_.Request(ZEL_MC_REQ_OP_HEADCLEANINGSTRONG, &heads), -9008);
  ASSERT_TRUE(emulator_->SetLost(false));
  EXPECT_EQ(controller_.Request(ZEL_MC_REQ_OP_HEADCLEANINGSTRONG, &heads), 0);
}

// A printer switched off: status requests fail as the channel's, the job
// waits in the queue and reaches the printer once it is back.
TEST_F(NormalMode, JobWaitsInTheQueueWhileThePrinterIsGone) {
  ASSERT_TRUE(emulator_->SetLost(true));
  CZELVariant out;
  EXPECT_EQ(controller_.Request(ZEL_MC_REQ_ST_STATUS, nullptr, &out), -9008);
  EXPECT_EQ(out.GetTag(), 0u);
  ASSERT_EQ(Start(u"P-while-off"), 0);
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_STARTPAGE), 0);
  ASSERT_EQ(Write(Page(1)), 0);
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_ENDPAGE), 0);
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_END), 0);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(SpoolCount(), 1);
  EXPECT_TRUE(emulator_->Jobs().List().empty());

  ASSERT_TRUE(emulator_->SetLost(false));
  const std::vector<qm_emu::JobRecord> jobs = emulator_->Jobs().WaitFor(1, 10s);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].pages, 1u);
  EXPECT_EQ(jobs[0].outcome, "complete");
  EXPECT_TRUE(Eventually([&] { return SpoolCount() == 0; }));
  EXPECT_EQ(Status().status_valid, 1);
}

// A printer lost in the middle of a job: the job ends there with an error
// and stays in the queue until it is cleared; its rest never reaches the
// printer on a later connection, where it would read as commands.
TEST_F(NormalMode, AJobCutOffByALostPrinterIsNotResumed) {
  ASSERT_EQ(Start(u"P-cut"), 0);
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_STARTPAGE), 0);
  ASSERT_EQ(Write(Page(1)), 0);
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_ENDPAGE), 0);
  auto printer = qm_emu::EmulatedPrinter::Shared(name_);
  ASSERT_NE(printer, nullptr);
  ASSERT_TRUE(Eventually([&] {
    bool printing = false;
    printer->Inspect([&](qm_emu::PrinterModel& m) {
      for (const auto& j : m.State().receiving) printing = printing || j.printing;
    });
    return printing;
  }));
  ASSERT_TRUE(emulator_->SetLost(true));
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_STARTPAGE), 0);
  ASSERT_EQ(Write(Page(2)), 0);
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_ENDPAGE), 0);
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_END), 0);
  std::vector<qm_emu::JobRecord> jobs = emulator_->Jobs().WaitFor(1, 10s);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].outcome, "aborted");
  ASSERT_TRUE(emulator_->SetLost(false));

  // The next job prints whole, right after the cut one.
  ASSERT_EQ(Start(u"P-next"), 0);
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_STARTPAGE), 0);
  ASSERT_EQ(Write(Page(3)), 0);
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_ENDPAGE), 0);
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_END), 0);
  jobs = emulator_->Jobs().WaitFor(2, 10s);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].outcome, "complete");
  EXPECT_EQ(jobs[1].pages, 1u);
  // The cut job waits, failed, for the print server to clear it.
  EXPECT_TRUE(Eventually([&] { return SpoolCount() == 1; }));
  ASSERT_EQ(controller_.Request(ZEL_MC_REQ_JB_CLEAR_SPOOLER), 0);
  EXPECT_TRUE(Eventually([&] { return SpoolCount() == 0; }));
  EXPECT_EQ(emulator_->Jobs().List().size(), 2u);
}

// The channel object on an open channel of the standalone printer: the
// library's counts are success, its negative results come back mapped.
TEST(NormalModeChannel, LibraryResultsArePassedOnMapped) {
  zel::test::TempRoot root;
  mctest::PreloadChannelLibrary();
  auto emulator = zel::test::StartInstalledPrinter();
  CPrinterBidi bidi;
  ASSERT_EQ(bidi.Initialize(zel::test::kInstalledPrinterName, 0), 0);
  const std::string query = mctest::QueryCommand(1);
  const CZELByte status_query(query.data(), static_cast<std::uint32_t>(query.size()));
  const std::string huge(zel::bidi_port::kMaxFrame + 1, 'x');

  enum class Step { kSendThrough, kSendThroughHuge, kReceiveLate, kSendThroughLost };
  struct Case {
    const char* label;
    Step step;
    int expected;
  } cases[] = {
      {"send-through taken", Step::kSendThrough, 0},
      {"more than a frame holds: bad parameter", Step::kSendThroughHuge, -1004},
      {"no reply within the wait: timed out", Step::kReceiveLate, -9009},
      {"printer gone while the channel is open: offline", Step::kSendThroughLost, -9008},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(bidi.Open(kChannelPacket), 0);
    switch (c.step) {
      case Step::kSendThrough:
        EXPECT_EQ(bidi.SendThrough(status_query), c.expected);
        break;
      case Step::kSendThroughHuge:
        EXPECT_EQ(bidi.SendThrough(CZELByte(huge.data(), static_cast<std::uint32_t>(huge.size()))), c.expected);
        break;
      case Step::kReceiveLate: {
        ASSERT_TRUE(emulator->Control().Update([](qm_emu::ControlSettings& s) { s.reply_delay_ms = 1500; }));
        ASSERT_EQ(bidi.Send(status_query), 0);
        CZELByte reply;
        EXPECT_EQ(bidi.Receive(reply, 200), c.expected);
        EXPECT_FALSE(reply.HasData());
        ASSERT_TRUE(emulator->Control().Update([](qm_emu::ControlSettings& s) { s.reply_delay_ms = 0; }));
        break;
      }
      case Step::kSendThroughLost:
        ASSERT_TRUE(emulator->SetLost(true));
        EXPECT_EQ(bidi.SendThrough(status_query), c.expected);
        break;
    }
    EXPECT_EQ(bidi.Close(), 0);
  }
  // The next exchange finds nobody listening.
  EXPECT_EQ(bidi.Open(kChannelPacket), -9008);
  bidi.Terminate();
}

// The installation's names agree: the printer information service takes the
// queue's name as the DriverName, which the printer unit hands to the
// installed machine-control library to open the printer in normal mode.
TEST(NormalModeInstallation, DriverNameOfThePrinterInformationOpensThePrinter) {
  zel::test::StagedRoot root;
  auto emulator = zel::test::StartInstalledPrinter();
  const std::u16string driver_name = zel::test::RunPrinterInfoWriter();
  EXPECT_EQ(driver_name, zel::test::kInstalledPrinterName);
  char16_t folder[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetAppDataPath(2, folder), 0);
  const fs::path info = fs::path(zel::ToUtf8(folder)) / "ZELPrinterInfo.ini";
  EXPECT_EQ(zel::ProfileGet(info, u"Printer", u"PrinterName"), u"QM-8200");
  EXPECT_EQ(zel::ProfileGet(info, u"Printer", u"ModelName"), u"QM-8200");

  std::vector<zel::spooler::PrinterInfo> queues = zel::spooler::EnumPrinters();
  ASSERT_EQ(queues.size(), 1u);
  EXPECT_EQ(queues[0].name, driver_name);
  EXPECT_EQ(queues[0].driver_name, u"Print Monitor for QM-8200");

  Controller controller(root.InstallFolder() / "Controller" / "libMechDriver.so");
  ASSERT_EQ(controller.Create(driver_name), 0);
  CZELVariant out;
  ASSERT_EQ(controller.Request(ZEL_MC_REQ_ST_STATUS, nullptr, &out), 0);
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_PrtStatus);
  EXPECT_EQ(As<SZELMCStatusInfo>(out).status_valid, 1);
}

}  // namespace
