// The status-monitor program start: the monitor mode in the printer data,
// the prepared command, and the start of the recording program.
#include "driver/support/status_monitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "driver/settings/tests/status_fixture.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using zel::test::StatusFixture;

class StatusMonitorTest : public StatusFixture {
 protected:
  // The recorder's log once it holds that many starts.
  std::vector<std::string> Recorded(std::size_t starts) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const auto lines = LogLines("StatusRecorder.log");
      std::size_t ends = 0;
      for (const auto& l : lines) ends += l == "end" ? 1 : 0;
      if (ends >= starts || std::chrono::steady_clock::now() > deadline) return lines;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::uint32_t PrinterValue() {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    if (zel::spooler::GetPrinterData(package_.printer, u"STMSetting", &type, &data) != 0 || data.size() != 4)
      return 0xFFFFFFFF;
    return static_cast<std::uint32_t>(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24);
  }
};

TEST_F(StatusMonitorTest, PreparedJobStartRunsTheProgramWithItsArguments) {
  MonitorInfo("Result=4\nMode=2\nMonitor=NSMMonitor64\n");
  char16_t line[260] = {};
  std::vector<std::u16string> argv;
  const std::uint32_t job = 12;
  ASSERT_EQ(PrepareStatusMonitorCommand(line, package_.printer, kMonitorWanted, &job, data_.get(), &argv), 4);
  EXPECT_EQ(zel::ToUtf8(line).rfind(DriverFolder() + "NSMMonitor64 /FU \"", 0), 0u) << zel::ToUtf8(line);
  ASSERT_EQ(RunProgram(argv), 1);
  const auto log = Recorded(1);
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0].rfind("start ", 0), 0u);
  EXPECT_EQ(log[1], "arg 0 " + DriverFolder() + "NSMMonitor64");
  EXPECT_EQ(log[2], "arg 1 /FU");
  EXPECT_EQ(log[3], "arg 2 " + zel::ToUtf8(argv[2]));
  EXPECT_EQ(log[4], "file /P \"Queue\"\\r\\n/J \"12\"\\r\\n/NVM \"1\"");
  EXPECT_EQ(log[5], "end");
  for (const auto& l : LogLines("StatusMonitor.log")) EXPECT_NE(l.find("locked=1"), std::string::npos) << l;
}

TEST_F(StatusMonitorTest, InstallArgumentStaysOneArgument) {
  MonitorInfo("Result=4\nMode=2\nInstallArgument=C:\\Setup Files\" /X \"y\nInstaller=NSMInstall64\n");
  char16_t line[260] = {};
  std::vector<std::u16string> argv;
  ASSERT_EQ(PrepareStatusMonitorCommand(line, package_.printer, kMonitorInstall, nullptr, data_.get(), &argv), 4);
  ASSERT_EQ(RunProgram(argv), 1);
  const auto log = Recorded(1);
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[1], "arg 0 " + DriverFolder() + "NSMInstall64");
  EXPECT_EQ(log[2], "arg 1 /I:C:\\Setup Files\" /X \"y");
  EXPECT_EQ(log[3], "end") << "no further switch came in";
}

TEST_F(StatusMonitorTest, PreparationFailuresAndAnswers) {
  char16_t line[260] = u"untouched";
  EXPECT_EQ(PrepareStatusMonitorCommand(line, 0, kMonitorWanted, nullptr, data_.get()), -1) << "no printer";
  EXPECT_EQ(PrepareStatusMonitorCommand(line, package_.printer, kMonitorWanted, nullptr, nullptr), -1);
  MonitorInfo("Result=3\n");
  EXPECT_EQ(PrepareStatusMonitorCommand(line, package_.printer, kMonitorWanted, nullptr, data_.get()), 1);
  EXPECT_EQ(std::u16string(line), u"untouched");
  MonitorInfo("Result=1\nMode=1\nMonitor=NSMMonitor64\n");
  EXPECT_EQ(PrepareStatusMonitorCommand(line, package_.printer, kMonitorNotWanted, nullptr, data_.get()), 3);
  EXPECT_EQ(PrepareStatusMonitorCommand(line, package_.printer, kMonitorQuery, nullptr, data_.get()), 3);
  EXPECT_EQ(std::u16string(line), u"untouched");
}

TEST_F(StatusMonitorTest, RunProgramNeedsAProgramPath) {
  EXPECT_EQ(RunProgram({}), 0);
  EXPECT_EQ(RunProgram({u"StatusRecorder"}), 0) << "never searched for";
  EXPECT_EQ(RunProgram({zel::ToUtf16(DriverFolder() + "Missing")}), 0);
}

TEST_F(StatusMonitorTest, PrinterWithoutMonitorSettingTakesStoredValue151) {
  const std::uint32_t stored = 2;
  ASSERT_EQ(data_->WriteStoredValue(151, &stored, sizeof stored, 4), 0u);
  std::uint32_t flags = 0xF1, mode = 9;
  EXPECT_EQ(data_->GetStatusMonitorMode(package_.printer, &flags, &mode), 2u);
  EXPECT_EQ(mode, 2u);
  EXPECT_EQ(flags, 0xF0u) << "bit 0 cleared: written back";
  EXPECT_EQ(PrinterValue(), 2u);
  std::uint32_t value = 0;
  EXPECT_EQ(ReadMonitorSetting(package_.printer, data_.get(), &value), 1);
  EXPECT_EQ(value, 2u);
  ASSERT_EQ(WriteMonitorSetting(package_.printer, data_.get(), 1), 1);
  EXPECT_EQ(data_->GetStatusMonitorMode(package_.printer, &flags, &mode), 1u) << "the printer's value goes first";
}

TEST_F(StatusMonitorTest, MonitorModeZeroWithoutEitherValue) {
  std::uint32_t flags = 0, mode = 9;
  EXPECT_EQ(data_->GetStatusMonitorMode(package_.printer, &flags, &mode), 0u);
  EXPECT_EQ(mode, 0u);
  EXPECT_EQ(PrinterValue(), 0u);
  std::uint32_t value = 7;
  EXPECT_EQ(ReadMonitorSetting(package_.printer, nullptr, &value), 0);
}

TEST_F(StatusMonitorTest, SmallPrinterFunctions) {
  char16_t folder[260] = {};
  ASSERT_EQ(GetDriverFolder(package_.printer, folder), 1);
  EXPECT_EQ(zel::ToUtf8(folder), DriverFolder());
  char16_t name[4] = {};
  ASSERT_EQ(GetDriverName(package_.printer, name, 4), 1);
  EXPECT_EQ(std::u16string(name), u"QM-");
  zel::spooler::PrinterInfo info;
  ASSERT_TRUE(GetPrinterInfo2(package_.printer, &info));
  EXPECT_EQ(info.name, u"Queue");
  EXPECT_EQ(GetDriverFolder(0, folder), 0);
}

}  // namespace
