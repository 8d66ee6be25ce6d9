// The four operations against the printer emulator on the installed queue,
// through the staged MechDriver: what the printer receives (its job index,
// NVRAM and flash) and what the dialog shows.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "emulator/emulator_control.h"
#include "emulator/emulator_files.h"
#include "emulator/job_archive.h"
#include "platform/text.h"
#include "testsupport/installed_printer.h"
#include "testsupport/settled_printer_clock.h"
#include "testsupport/staged_root.h"
#include "tools/boardrestoretool/operations/restore_operations.h"
#include "tools/boardrestoretool/tests/recording_view.h"
#include "tools/servicetools/error/bu_error.h"
#include "tools/servicetools/negotiator/initial_data_key.h"
#include "tools/servicetools/tests/clock_driver.h"

namespace {

namespace fs = std::filesystem;
using boardrestore_test::RecordingView;

constexpr std::uint8_t kSignature[8] = {0x66, 0x28, 0x13, 0x21, 0x66, 0x28, 0x96, 0x35};

std::string Image() {
  std::string b(12288, '\0');
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 53 + 7) & 0xFF);
  std::memcpy(b.data(), kSignature, 8);
  return b;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string t;
  for (unsigned char c : bytes) {
    t += digits[c >> 4];
    t += digits[c & 15];
  }
  return t;
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

class TestNegotiator : public CMCNegotiator {
 public:
  using CMCNegotiator::InitializeFrom;
};

class RestorePrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    controller_ = root_.InstallFolder() / "Controller";
    backup_ = root_.DataFolder() / "Backup" / "Controller";
    fs::create_directories(backup_);
    const auto control = qm_emu::EmulatorControl::ForPrinter(zel::test::kInstalledPrinterName);
    state_ = control.Folder();
    fs::create_directories(state_);
    std::ofstream(state_ / qm_emu::kStateFile) << "[Engine]\nMode=240\n";
    printer_ = zel::test::StartInstalledPrinter();
    // The printer's own times of an operation and an update: 10 ms, at the
    // settled clock's look. RestoreTimes takes the updates in turn at 5, 10,
    // 50 and 300/200 ms; the defective board's initial data goes at 300/200.
    ASSERT_TRUE(SetPrinterTimes(10, 10));
    negotiator_ = std::make_unique<TestNegotiator>();
    negotiator_->SetToolFolder(controller_);
    ASSERT_TRUE(negotiator_->InitializeFrom(controller_ / kMechDriverFile));
    handle_ = negotiator_->CreateHandle(zel::test::kInstalledPrinterName);
    ASSERT_NE(handle_, nullptr);
    // Machine control's settle waits after each update pass at once once
    // the printer has taken the update and settled in its update state.
    handle_->SetWaitClock(&wait_clock_);
  }
  void TearDown() override {
    if (handle_) {
      handle_->SetWaitClock(nullptr);
      negotiator_->DeleteHandle(handle_);
    }
    negotiator_.reset();
  }
  bool SetPrinterTimes(std::uint32_t operation_ms, std::uint32_t update_ms) {
    return printer_->Control().Update([&](qm_emu::ControlSettings& s) {
      s.operation_ms = operation_ms;
      s.update_ms = update_ms;
    });
  }
  // The print server's backups of every paper the media property file names.
  void WriteBackups(bool with_shm) {
    if (with_shm) zel::test::WriteFile(backup_ / "PrinterSHM_0001_QM82A01234.dat", "SHM data of the head");
    const char* cb[] = {"0101", "0102", "0201", "0202"};
    for (const char* n : cb) zel::test::WriteFile(backup_ / ("ColorInfoBackup_" + std::string(n) + "_QM82A01234.dat"), std::string("CB ") + n);
    const char* brs[] = {"0101", "0201", "0301", "0401"};
    for (const char* n : brs) zel::test::WriteFile(backup_ / ("PrinterCorrect_" + std::string(n) + "_QM82A01234.da_"), std::string("BRS ") + n);
    zel::test::WriteFile(backup_ / "ZEL_NVRAM_QM82A01234.dat", Hex(Image()) + "\n");
  }
  std::vector<qm_emu::JobRecord> Jobs(std::size_t at_least) {
    return printer_->Jobs().WaitFor(at_least, std::chrono::seconds(30));
  }
  std::string Flash(std::uint32_t address) {
    char name[32];
    std::snprintf(name, sizeof name, "%08X.bin", address);
    return zel::test::ReadFile(state_ / qm_emu::kFlashFolder / name);
  }

  zel::test::StagedRoot root_;
  zel::test::SettledPrinterClock wait_clock_{zel::test::kInstalledPrinterName};
  fs::path controller_, backup_, state_;
  std::unique_ptr<zel::test::PrinterEmulator> printer_;
  std::unique_ptr<TestNegotiator> negotiator_;
  IMachineCtrlIF* handle_ = nullptr;
};

TEST_F(RestorePrinter, BoardReplacementRestoreWritesEverythingInOrder) {
  servicetools_test::ClockDriver clock(500);
  WriteBackups(true);
  RecordingView view;
  RunBoardReplacementRestore(*negotiator_, handle_, view);
  // Papers the media property file names no data file for take the
  // defaults as their data: no dummy data.
  EXPECT_EQ(view.LastStatus(), u"StatusWriteSuccess");
  EXPECT_EQ(view.LastState(), kStateCompleted);
  EXPECT_TRUE(view.done);
  const auto jobs = Jobs(22);
  ASSERT_EQ(jobs.size(), 22u);
  for (const auto& j : jobs) EXPECT_EQ(j.outcome, "update applied") << j.number;
  EXPECT_EQ(zel::test::ReadFile(printer_->Jobs().StreamFile(jobs[0].number)),
            zel::test::ReadFile(root_.InstallFolder() / "Firm" / "QM8200.fwd"));
  EXPECT_EQ(Flash(0x780000).substr(0, 20), "SHM data of the head");
  EXPECT_EQ(Flash(0x50 * 0x10000).substr(0, 7), "CB 0101");
  EXPECT_EQ(Flash(0x41 * 0x10000).substr(0, 8), "BRS 0201");
  const std::string default_brs = zel::test::ReadFile(controller_ / "ZELIQADM.bin");
  EXPECT_EQ(Flash(0x49 * 0x10000).substr(0, default_brs.size()), default_brs);
  EXPECT_EQ(zel::test::ReadFile(state_ / qm_emu::kNvramFile).substr(0, 12288), Image());
}

TEST_F(RestorePrinter, AMissingCBBackupIsReplacedByTheDefaultAndSaidSo) {
  servicetools_test::ClockDriver clock(500);
  WriteBackups(true);
  fs::remove(backup_ / "ColorInfoBackup_0202_QM82A01234.dat");
  RecordingView view;
  RunBoardReplacementRestore(*negotiator_, handle_, view);
  EXPECT_EQ(view.LastStatus(), u"StatusWriteSuccessDummydata");
  EXPECT_EQ(view.LastState(), kStateCompleted);
  const auto jobs = Jobs(22);
  ASSERT_EQ(jobs.size(), 22u);
  for (const auto& j : jobs) EXPECT_EQ(j.outcome, "update applied") << j.number;
}

TEST_F(RestorePrinter, WithoutTheShmBackupNothingIsWritten) {
  servicetools_test::ClockDriver clock(500);
  WriteBackups(false);
  RecordingView view;
  RunBoardReplacementRestore(*negotiator_, handle_, view);
  EXPECT_EQ(view.LastStatus(), u"StatusNotFoundPrinterData");
  EXPECT_EQ(view.LastState(), kStateFailed);
  EXPECT_EQ(view.states.back().second, kIdClose);
  EXPECT_EQ(view.reset_timers, 1);
  EXPECT_FALSE(view.done);
  EXPECT_TRUE(printer_->Jobs().WaitFor(1, std::chrono::milliseconds(500)).empty());
}

TEST_F(RestorePrinter, ACancelledConfirmationChangesNothing) {
  RecordingView view;
  view.confirm_answer = 2;
  RunBoardReplacementRestore(*negotiator_, handle_, view);
  RunDefectiveBoardRestore(*negotiator_, handle_, view);
  RunForcedFill(*negotiator_, handle_, view);
  EXPECT_TRUE(view.statuses.empty());
  EXPECT_TRUE(view.states.empty());
  EXPECT_EQ(view.confirmed, (std::vector<std::u16string>{u"ConfirmChangeBorad", u"ConfirmMalfunctioningBorad", u"ConfirmFillupInk"}));
}

TEST_F(RestorePrinter, DefectiveBoardNotReplacedSendsFirmwareAndNvramOnly) {
  servicetools_test::ClockDriver clock(500);
  const fs::path image = root_.path() / "saved" / "board.nvd";
  fs::create_directories(image.parent_path());
  zel::test::WriteFile(image, Image());
  RecordingView view;
  view.board_replaced = false;
  view.nvram_image = image.u16string();
  RunDefectiveBoardRestore(*negotiator_, handle_, view);
  EXPECT_EQ(view.LastStatus(), u"StatusWriteSuccess");
  EXPECT_EQ(view.LastState(), kStateCompleted);
  const auto jobs = Jobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].outcome, "update applied");
  EXPECT_EQ(zel::test::ReadFile(state_ / qm_emu::kNvramFile).substr(0, 12288), Image());
  EXPECT_EQ(view.positions.back(), 100);
}

TEST_F(RestorePrinter, DefectiveBoardReplacedTakesTheInitialDataArchive) {
  ASSERT_TRUE(SetPrinterTimes(300, 200));
  servicetools_test::ClockDriver clock(500);
  const fs::path saved = root_.path() / "saved";
  const fs::path files = root_.path() / "initial";
  fs::create_directories(saved);
  fs::create_directories(files);
  zel::test::WriteFile(saved / "board.nvd", Image());
  for (int paper : kPaperTable) {
    char name[32];
    std::snprintf(name, sizeof name, "41502%d%02X.bin", 1, paper);
    zel::test::WriteFile(files / name, "BRS initial " + std::to_string(paper));
    std::snprintf(name, sizeof name, "41501%d%02X.bin", 1, paper);
    zel::test::WriteFile(files / name, "CB1 initial " + std::to_string(paper));
    std::snprintf(name, sizeof name, "41501%d%02X.bin", 2, paper);
    zel::test::WriteFile(files / name, "CB2 initial " + std::to_string(paper));
  }
  zel::test::WriteFile(files / "41500100.bin", "SHM initial");
  std::u16string password;
  ASSERT_TRUE(ReadInitialDataKey(controller_, &password));
  Shell("cd '" + files.string() + "' && 7z a -tzip -p'" + zel::ToUtf8(password) + "' '" +
        (saved / "ZELINITDT_M8200.bin").string() + "' 4150*.bin >/dev/null 2>&1");
  ASSERT_TRUE(fs::exists(saved / "ZELINITDT_M8200.bin"));
  RecordingView view;
  view.board_replaced = true;
  view.nvram_image = (saved / "board.nvd").u16string();
  RunDefectiveBoardRestore(*negotiator_, handle_, view);
  EXPECT_EQ(view.LastStatus(), u"StatusWriteSuccess");
  EXPECT_EQ(view.LastState(), kStateCompleted);
  const auto jobs = Jobs(22);
  ASSERT_EQ(jobs.size(), 22u);
  for (const auto& j : jobs) EXPECT_EQ(j.outcome, "update applied") << j.number;
  EXPECT_EQ(Flash(0x40 * 0x10000).substr(0, 13), "BRS initial 0");
  EXPECT_EQ(Flash(0x780000).substr(0, 11), "SHM initial");
  EXPECT_EQ(Flash(0x59 * 0x10000).substr(0, 15), "CB1 initial 144");
  EXPECT_FALSE(fs::exists(root_.DataFolder() / "Temporary" / "BoardRestoreTool"));
}

TEST_F(RestorePrinter, DefectiveBoardReplacedWithoutArchiveSendsTheDefaults) {
  servicetools_test::ClockDriver clock(500);
  const fs::path image = root_.path() / "saved" / "board.nvd";
  fs::create_directories(image.parent_path());
  zel::test::WriteFile(image, Image());
  RecordingView view;
  view.board_replaced = true;
  view.nvram_image = image.u16string();
  RunDefectiveBoardRestore(*negotiator_, handle_, view);
  EXPECT_EQ(view.LastStatus(), u"StatusWriteSuccessDummydata");
  EXPECT_EQ(view.LastState(), kStateCompleted);
  const auto jobs = Jobs(21);
  ASSERT_EQ(jobs.size(), 21u);
  const std::string default_cb = zel::test::ReadFile(controller_ / "ZELCBDM.bin");
  EXPECT_EQ(Flash(0x50 * 0x10000).substr(0, default_cb.size()), default_cb);
}

TEST_F(RestorePrinter, AWrongSizedImageFailsTheFirstStepAndLeavesNoTransferFile) {
  const fs::path image = root_.path() / "saved" / "board.nvd";
  fs::create_directories(image.parent_path());
  zel::test::WriteFile(image, Image() + "X");
  const auto temp_before = Shell("ls '" + (root_.path() / "Users").string() + "' -R 2>/dev/null | grep -c '^nvr' || true");
  RecordingView view;
  view.nvram_image = image.u16string();
  RunDefectiveBoardRestore(*negotiator_, handle_, view);
  EXPECT_EQ(view.LastStatus(), u"StatusNotFoundPrinterData");
  EXPECT_EQ(view.LastState(), kStateFailed);
  EXPECT_EQ(Shell("ls '" + (root_.path() / "Users").string() + "' -R 2>/dev/null | grep -c '^nvr' || true"), temp_before);
  EXPECT_TRUE(printer_->Jobs().WaitFor(1, std::chrono::milliseconds(500)).empty());
}

TEST_F(RestorePrinter, ACancelledFileSelectionReturnsToConnected) {
  RecordingView view;
  RunDefectiveBoardRestore(*negotiator_, handle_, view);
  EXPECT_EQ(view.LastStatus(), u"StatusNothing");
  EXPECT_EQ(view.states.back(), std::make_pair(static_cast<int>(kStateConnected), kIdMalfunctioningBoard));
  view = RecordingView();
  view.board_question_cancelled = true;
  RunDefectiveBoardRestore(*negotiator_, handle_, view);
  EXPECT_EQ(view.LastStatus(), u"StatusNothing");
  EXPECT_EQ(view.LastState(), kStateConnected);
}

TEST_F(RestorePrinter, ForcedFillSetsTheFirstFillingFlagAndCounter) {
  RecordingView view;
  RunForcedFill(*negotiator_, handle_, view);
  EXPECT_EQ(view.LastStatus(), u"StatusFillupInkSuccess");
  EXPECT_EQ(view.LastState(), kStateCompleted);
  EXPECT_FALSE(view.done);
  const std::string nvram = zel::test::ReadFile(state_ / qm_emu::kNvramFile);
  ASSERT_GT(nvram.size(), 0x1D66u);
  EXPECT_EQ(static_cast<unsigned char>(nvram[0x1D66]), 1);
  EXPECT_EQ(static_cast<unsigned char>(nvram[0x1D60]), 0);
}

TEST_F(RestorePrinter, ClearingOnlyTheChannelPumpCounterWritesOnlyIt) {
  std::int32_t before[3] = {};
  ASSERT_TRUE(ReadCounters(*negotiator_, handle_, before));
  ASSERT_TRUE(negotiator_->SetCounter(handle_, 15, 4321));
  RecordingView view;
  WriteClearedCounters(*negotiator_, handle_, {false, false, true}, view);
  EXPECT_EQ(view.LastStatus(), u"StatusClearCounterSuccess");
  EXPECT_EQ(view.LastState(), kStateCompleted);
  std::int32_t after[3] = {};
  ASSERT_TRUE(ReadCounters(*negotiator_, handle_, after));
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[2], 0);
}

// The printer's own times, below, at and above the 10-ms look of the
// settled clock (machine control's 5-s status polls pass at once on it):
// every update still reaches a printer in its update state, one after the
// other.
struct PrinterTimes {
  std::uint32_t operation_ms;
  std::uint32_t update_ms;
};

void PrintTo(const PrinterTimes& t, std::ostream* os) {
  *os << "operation " << t.operation_ms << " ms, update " << t.update_ms << " ms";
}

class RestoreTimes : public RestorePrinter, public ::testing::WithParamInterface<PrinterTimes> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RestorePrinter::SetUp());
    ASSERT_TRUE(SetPrinterTimes(GetParam().operation_ms, GetParam().update_ms));
  }
};

TEST_P(RestoreTimes, EveryUpdateOfABoardReplacementIsTaken) {
  servicetools_test::ClockDriver clock(500);
  WriteBackups(true);
  RecordingView view;
  RunBoardReplacementRestore(*negotiator_, handle_, view);
  EXPECT_EQ(view.LastStatus(), u"StatusWriteSuccess");
  EXPECT_EQ(view.LastState(), kStateCompleted);
  const auto jobs = Jobs(22);
  ASSERT_EQ(jobs.size(), 22u);
  for (const auto& j : jobs) EXPECT_EQ(j.outcome, "update applied") << j.number;
}

INSTANTIATE_TEST_SUITE_P(Times, RestoreTimes,
                         ::testing::Values(PrinterTimes{5, 5}, PrinterTimes{10, 10}, PrinterTimes{50, 50},
                                           PrinterTimes{300, 200}),
                         [](const auto& info) {
                           return "Operation" + std::to_string(info.param.operation_ms) + "msUpdate" +
                                  std::to_string(info.param.update_ms) + "ms";
                         });

}  // namespace
