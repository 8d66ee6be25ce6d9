// FirmwareFlasher run as a program from a staged installation.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/named_objects.h"
#include "platform/process.h"
#include "testsupport/staged_root.h"
#include "testsupport/wait_for.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

// The exit status: the result's low eight bits.
int Status(int result) { return result & 0xFF; }

// Runs the staged program as a child process and keeps what it logged. The flasher appends to its
// log, so several runs within one test add up in the same file unless the test removes it in
// between.
class FirmwareFlasherRun : public ::testing::Test {
 protected:
  // The log folder has to exist before a run: the flasher opens its file without making folders,
  // and its lines would otherwise go to standard error, where Logged does not look.
  void SetUp() override {
    flasher_ = root_.InstallFolder() / "Misc" / "Updater" / "FirmwareFlasher";
    ASSERT_TRUE(fs::exists(flasher_)) << flasher_;
    fs::create_directories(LogFile().parent_path());
  }
  fs::path LogFile() const { return root_.DataFolder() / "Log" / "FirmwareFlasherLog.txt"; }
  fs::path FirmwareFile() const { return root_.InstallFolder() / "Firm" / "QM8200.fwd"; }
  // Gives the child's exit status, -1 when it could not be started, or -2 when the wait gave no
  // status within 120 seconds. Status() yields 0 to 255, so neither of these can pass for an
  // expected result.
  int Run(const fs::path& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const fs::path err = root_.path() / "flasher-stderr.txt";
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    SpawnOptions so;
    so.stderr_fd = fd;
    const pid_t pid = SpawnProcess(argv, so);
    ::close(fd);
    if (pid < 0) return -1;
    const int rc = WaitProcess(pid, std::chrono::seconds(120)).value_or(-2);
    stderr_ = test::ReadFile(err);
    log_ = test::ReadFile(LogFile());
    return rc;
  }
  bool Logged(const std::string& text) const { return log_.find(text) != std::string::npos; }

  test::StagedRoot root_;
  fs::path flasher_;
  std::string log_, stderr_;
};

TEST_F(FirmwareFlasherRun, WithoutAPrinterNameTheResultIsAParameterError) {
  // The fifth case has a good pair, but the trailing "-printer" names nothing and clears it. The
  // last one fails because option names are compared with their case.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"-printer"}, {"-printer", "-x"}, {"QM-8200"}, {"-printer", "QM-8200", "-printer"}, {"-Printer", "QM-8200"}};
  for (const auto& args : cases) {
    fs::remove(LogFile());
    // The exit status keeps only eight bits: -1004 & 0xFF is 20. The full number is therefore
    // checked in the log as well.
    EXPECT_EQ(Run(flasher_, args), Status(-1004)) << testing::PrintToString(args);
    for (std::size_t i = 0; i < args.size(); ++i) {
      EXPECT_TRUE(Logged("option[" + std::to_string(i) + "] " + args[i])) << log_;
    }
    EXPECT_TRUE(Logged("main start")) << log_;
    EXPECT_TRUE(Logged("errCode:-1004")) << log_;
    EXPECT_TRUE(Logged("main end")) << log_;
  }
}

TEST_F(FirmwareFlasherRun, ACopyElsewhereStopsBeforeAnyPrinterAccess) {
  ASSERT_TRUE(fs::is_regular_file(FirmwareFile()));  // staged by the installation
  const fs::path copy = root_.path() / "elsewhere" / "FirmwareFlasher";
  fs::create_directories(copy.parent_path());
  fs::copy_file(flasher_, copy);
  // The window takes its resources from beside the program. Without them the copy would end with
  // kOther before it reached the path check.
  fs::copy_file(fs::path(flasher_).replace_extension(".res"), fs::path(copy).replace_extension(".res"));
  EXPECT_EQ(Run(copy, {"-printer", "QM-8200"}), Status(-11001));
  EXPECT_TRUE(Logged("CheckPath():ZELERROR_FU_WRONG_DIR_ERROR")) << log_;
  EXPECT_TRUE(Logged("errCode:-11001")) << log_;
  EXPECT_FALSE(Logged("create instance"));
  // A link to the registered program is the same file: it runs on.
  const fs::path link = root_.path() / "link-to-flasher";
  fs::create_symlink(flasher_, link);
  fs::create_symlink(fs::path(flasher_).replace_extension(".res"), root_.path() / "link-to-flasher.res");
  // With the firmware file gone, -1012 shows that the link passed the path comparison and the run
  // stopped at the next check, before the driver library was loaded.
  fs::remove(FirmwareFile());
  EXPECT_EQ(Run(link, {"-printer", "QM-8200"}), Status(-1012));
}

TEST_F(FirmwareFlasherRun, AMissingFirmwareFileIsReported) {
  fs::remove(FirmwareFile());
  EXPECT_EQ(Run(flasher_, {"-printer", "QM-8200"}), Status(-1012));
  EXPECT_TRUE(Logged("CheckPath():ZELERROR_FILE_NOT_EXISTS")) << log_;
  EXPECT_TRUE(Logged("errCode:-1012")) << log_;
}

TEST_F(FirmwareFlasherRun, ASecondFlasherEndsAtOnce) {
  // Starts as true so that the assertion below also proves that Create wrote it.
  bool existed = true;
  auto held = NamedMutex::Create("Local\\NORVO FIRMWAREFLASHER02", &existed);
  ASSERT_TRUE(held);
  ASSERT_FALSE(existed);
  EXPECT_EQ(Run(flasher_, {"-printer", "QM-8200"}), Status(-1005));
  EXPECT_TRUE(Logged("errCode:-1005")) << log_;
  // The worker thread writes this stamp, and a second flasher ends before starting one.
  EXPECT_FALSE(Logged("main start"));
  held.reset();
}

}  // namespace
}  // namespace zel
