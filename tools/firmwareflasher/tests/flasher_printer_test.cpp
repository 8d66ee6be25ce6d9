// FirmwareFlasher against the printer emulator on the installed queue,
// through the staged MechDriver in normal and in emulator mode.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/emulator_control.h"
#include "emulator/emulator_files.h"
#include "emulator/job_archive.h"
#include "platform/private_profile.h"
#include "platform/process.h"
#include "platform/text.h"
#include "testsupport/installed_printer.h"
#include "testsupport/staged_root.h"
#include "testsupport/wait_for.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

class FlasherPrinter : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    flasher_ = root_.InstallFolder() / "Misc" / "Updater" / "FirmwareFlasher";
    fs::create_directories(root_.DataFolder() / "Log");
    WriteFirmware();
    const fs::path config = root_.InstallFolder() / "Controller" / "PrintHubConfig.ini";
    const std::u16string key = u"PrinterEmulatorMode", value = GetParam() ? u"1" : u"0";
    ASSERT_TRUE(ProfileWrite(config, u"PrinterControl", &key, &value));
    // Machine control looks at the status and the spooler every quarter
    // second instead of every 5, and takes a printer still in its update
    // state a second after the update (10 s) as done with it: in normal
    // mode its waits are the steady clock's.
    for (const auto& [name, setting] : {std::pair{u"StatusWaitPollTime", u"250"}, std::pair{u"SpoolerWaitPollTime", u"250"},
                                        std::pair{u"StatusSettleTime", u"1"}}) {
      const std::u16string k = name, v = setting;
      ASSERT_TRUE(ProfileWrite(config, u"MachineControl", &k, &v));
    }
  }
  // The installation's firmware file, staged from the build.
  void WriteFirmware() { ASSERT_TRUE(fs::is_regular_file(root_.InstallFolder() / "Firm" / "QM8200.fwd")); }
  // The printer in the given mode, with the firmware version it reports.
  void StartPrinter(int mode, const std::string& firmware = {}) {
    const auto control = qm_emu::EmulatorControl::ForPrinter(test::kInstalledPrinterName);
    fs::create_directories(control.Folder());
    std::ofstream(control.Folder() / qm_emu::kStateFile) << "[Engine]\nMode=" << mode << "\n";
    if (!firmware.empty()) {
      ASSERT_TRUE(control.Update([&](qm_emu::ControlSettings& s) { s.firmware_version = firmware; }));
    }
    printer_ = test::StartInstalledPrinter();
  }
  // In emulator mode machine control waits on the emulator's clock: its
  // 5-s polls pass at once while the printer has settled, and last as long
  // as the printer takes while the update is under way. (In normal mode
  // the waits are the steady clock's whatever the emulator says.)
  void SettledWaits() {
    ASSERT_TRUE(printer_->Control().Update([](qm_emu::ControlSettings& s) { s.settled_waits = true; }));
  }
  int Run() {
    const fs::path err = root_.path() / "flasher-stderr.txt";
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    SpawnOptions so;
    so.stderr_fd = fd;
    const pid_t pid = SpawnProcess({flasher_.string(), "-printer", ToUtf8(test::kInstalledPrinterName)}, so);
    ::close(fd);
    if (pid < 0) return -1;
    const int rc = WaitProcess(pid, std::chrono::seconds(120)).value_or(-2);
    log_ = test::ReadFile(root_.DataFolder() / "Log" / "FirmwareFlasherLog.txt") + test::ReadFile(err);
    return rc;
  }
  bool Logged(const std::string& text) const { return log_.find(text) != std::string::npos; }

  test::StagedRoot root_;
  fs::path flasher_;
  std::unique_ptr<test::PrinterEmulator> printer_;
  std::string log_;
};

TEST_P(FlasherPrinter, ALoaderModePrinterWithAnotherVersionGetsTheFirmware) {
  StartPrinter(0xF0, "A115FC0102030099");
  ASSERT_NO_FATAL_FAILURE(SettledWaits());
  EXPECT_EQ(Run(), 0) << log_;
  const auto jobs = printer_->Jobs().WaitFor(1, std::chrono::seconds(10));
  ASSERT_EQ(jobs.size(), 1u) << log_;
  EXPECT_EQ(jobs[0].outcome, "update applied");
  EXPECT_EQ(test::ReadFile(printer_->Jobs().StreamFile(jobs[0].number)),
            test::ReadFile(root_.InstallFolder() / "Firm" / "QM8200.fwd"));
  EXPECT_TRUE(Logged("main start"));
  EXPECT_TRUE(Logged("option[0] -printer"));
  EXPECT_TRUE(Logged("option[1] Print Monitor for QM-8200"));
  EXPECT_TRUE(Logged("errCode:0")) << log_;
}

TEST_P(FlasherPrinter, ARecoveryModePrinterGetsTheFirmwareToo) {
  StartPrinter(0xF1, "A115FC0102030099");
  ASSERT_NO_FATAL_FAILURE(SettledWaits());
  EXPECT_EQ(Run(), 0) << log_;
  const auto jobs = printer_->Jobs().WaitFor(1, std::chrono::seconds(10));
  ASSERT_EQ(jobs.size(), 1u) << log_;
  EXPECT_EQ(jobs[0].outcome, "update applied");
  EXPECT_EQ(test::ReadFile(printer_->Jobs().StreamFile(jobs[0].number)),
            test::ReadFile(root_.InstallFolder() / "Firm" / "QM8200.fwd"));
  EXPECT_TRUE(Logged("errCode:0")) << log_;
}

TEST_P(FlasherPrinter, EqualVersionsWriteNothing) {
  StartPrinter(0xF0);  // the emulator's own version is the installation's
  EXPECT_EQ(Run(), 0) << log_;
  EXPECT_TRUE(Logged("errCode:0")) << log_;
  EXPECT_TRUE(printer_->Jobs().List().empty());
}

TEST_P(FlasherPrinter, APrinterInNormalOperationIsLeftAlone) {
  StartPrinter(0, "A115FC0102030099");
  EXPECT_EQ(Run(), -11002 & 0xFF) << log_;
  EXPECT_TRUE(Logged("ZELERROR_FU_STATUS_MISMATCH")) << log_;
  EXPECT_TRUE(Logged("errCode:-11002")) << log_;
  EXPECT_TRUE(printer_->Jobs().List().empty());
}

// The printer answers each of the first flasher's requests 1.5 s late
// while the second runs; once the second has ended, the first's remaining
// requests are answered at once.
TEST_P(FlasherPrinter, ASecondFlasherEndsWhileTheFirstWaitsOnThePrinter) {
  StartPrinter(0xF0);
  ASSERT_TRUE(printer_->Control().Update([](qm_emu::ControlSettings& s) { s.reply_delay_ms = 1500; }));
  const fs::path log = root_.DataFolder() / "Log" / "FirmwareFlasherLog.txt";
  const pid_t first = SpawnProcess({flasher_.string(), "-printer", ToUtf8(test::kInstalledPrinterName)});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(test::WaitFor([&] { return test::ReadFile(log).find("main start") != std::string::npos; },
                            std::chrono::seconds(30)));
  EXPECT_EQ(Run(), -1005 & 0xFF) << log_;
  EXPECT_TRUE(ProcessRunning(first)) << "the first flasher had ended: nothing was proved";
  EXPECT_TRUE(Logged("errCode:-1005")) << log_;
  ASSERT_TRUE(printer_->Control().Update([](qm_emu::ControlSettings& s) { s.reply_delay_ms = 0; }));
  EXPECT_EQ(WaitProcess(first, std::chrono::seconds(120)).value_or(-1), 0);
  EXPECT_NE(test::ReadFile(log).find("errCode:0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Modes, FlasherPrinter, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "EmulatorMode" : "NormalMode"; });

}  // namespace
}  // namespace zel
