// Status program command lines, their parameter files, the program path
// and the elevation policy registration, against the status-monitor double.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/status_command.h"
#include "driver/settings/tests/status_fixture.h"
#include "platform/registry.h"
#include "platform/temp_files.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using zel::RegHive;
using zel::test::StatusFixture;

const std::u16string kPolicy = u"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";
const std::u16string kModelKey = u"SOFTWARE\\NORVO\\PRINTER\\QM-8200";

class StatusCommandTest : public StatusFixture {
 protected:
  std::vector<fs::path> ParameterFiles() {
    std::vector<fs::path> files;
    const fs::path temp = zel::UserTempFolder();
    if (!fs::exists(temp)) return files;
    for (const auto& e : fs::directory_iterator(temp))
      if (e.path().filename().string().rfind("nvi", 0) == 0) files.push_back(e.path());
    return files;
  }
  // The file's UTF-16 text as UTF-8; fails on a byte-order mark or an odd size.
  static std::string FileText(const fs::path& path) {
    const std::string bytes = zel::test::ReadFile(path);
    EXPECT_EQ(bytes.size() % 2, 0u);
    std::u16string wide;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8));
    EXPECT_TRUE(wide.empty() || wide[0] != 0xFEFF);
    return zel::ToUtf8(wide);
  }
  std::string Dir() const { return DriverFolder(); }
};

TEST_F(StatusCommandTest, LibraryAnswersWithoutAProgram) {
  const struct {
    const char* result;
    int expected;
  } cases[] = {{"0", 1}, {"3", 1}, {"-1", -1}};
  for (const auto& c : cases) {
    MonitorInfo(std::string("Result=") + c.result + "\nMode=2\nMonitor=NSMMonitor64\n");
    char16_t line[260] = u"untouched";
    const std::uint32_t job = 12;
    EXPECT_EQ(data_->BuildStatusCommandLine(line, 260, 7, &job), c.expected) << c.result;
    EXPECT_EQ(std::u16string(line), u"untouched") << c.result;
  }
  EXPECT_TRUE(ParameterFiles().empty());
  DataFileLines("");  // the data file names the status-monitor library no more
  std::string text = zel::test::ReadFile(package_.data_file);
  text.replace(text.find("STM3ModuleI64"), 13, "OtherKey");
  zel::test::WriteFile(package_.data_file, text);
  char16_t line[260] = {};
  EXPECT_EQ(data_->BuildStatusCommandLine(line, 260, 7, nullptr), -1);
}

TEST_F(StatusCommandTest, JobStartWithoutTheMonitorInModeOne) {
  for (const char* result : {"2", "4"}) {
    MonitorInfo(std::string("Result=") + result + "\nMode=1\nMonitor=NSMMonitor64\n");
    char16_t line[260] = u"untouched";
    EXPECT_EQ(data_->BuildStatusCommandLine(line, 260, 8, nullptr), std::string(result) == "2" ? 2 : 3);
    EXPECT_EQ(std::u16string(line), u"untouched");
  }
  EXPECT_TRUE(ParameterFiles().empty()) << "no parameter file without a program to start";
  // Kind 7 in the same case writes the file and answers 3.
  char16_t line[260] = {};
  EXPECT_EQ(data_->BuildStatusCommandLine(line, 260, 7, nullptr), 3);
  ASSERT_EQ(ParameterFiles().size(), 1u);
  EXPECT_EQ(FileText(ParameterFiles()[0]), "/P \"Queue\"\r\n") << "no /NVM line in mode 1";
}

TEST_F(StatusCommandTest, ParameterFileOfAJobStart) {
  MonitorInfo("Result=4\nMode=2\nMonitor=NSMMonitor64\n");
  char16_t line[260] = {};
  std::vector<std::u16string> argv;
  const std::uint32_t job = 12;
  ASSERT_EQ(data_->BuildStatusCommandLine(line, 260, 7, &job, &argv), 4);
  auto files = ParameterFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(FileText(files[0]), "/P \"Queue\"\r\n/J \"12\"\r\n/NVM \"1\"");
  EXPECT_EQ(zel::ToUtf8(line), Dir() + "NSMMonitor64 /FU \"" + files[0].string() + "\"");
  ASSERT_EQ(argv.size(), 3u);
  EXPECT_EQ(zel::ToUtf8(argv[0]), Dir() + "NSMMonitor64");
  EXPECT_EQ(argv[1], u"/FU");
  EXPECT_EQ(zel::ToUtf8(argv[2]), files[0].string());
  fs::remove(files[0]);

  ASSERT_EQ(data_->BuildStatusCommandLine(line, 260, 8, nullptr), 4);
  files = ParameterFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(FileText(files[0]), "/P \"Queue\"\r\n\r\n/NVM \"0\"") << "two line ends without a job id";

  const auto log = LogLines("StatusMonitor.log");
  ASSERT_EQ(log.size(), 4u);
  for (const auto& l : log) EXPECT_NE(l.find("printer=Queue driver=QM-8200 kind=3"), std::string::npos) << l;
  for (const auto& l : log) EXPECT_NE(l.find("locked=1"), std::string::npos) << l;
}

TEST_F(StatusCommandTest, CommandLinesOfEachProgramType) {
  MonitorInfo("Result=2\nMode=2\nInstallArgument=C:\\Setup Files\nProgram2=NSMTwo64\nProgram3=NSMThree64\n"
              "Monitor=NSMMonitor64\nInstaller=NSMInstall64\nStatusLibrary=NSMStatus64.so\n");
  const struct {
    std::uint16_t type;
    const char* line;  // after the driver folder; "" for no line
    std::vector<std::string> argv;  // after the program
    const char* file;
  } cases[] = {
      {0, "NSMInstall64 /I:\"C:\\Setup Files\"", {"/I:C:\\Setup Files"}, nullptr},
      {1, "NSMInstall64 /I:\"C:\\Setup Files\" /NP", {"/I:C:\\Setup Files", "/NP"}, nullptr},
      {6, "NSMStatus64.so", {}, nullptr},
      {2, "NSMTwo64 /FU", {"/FU"}, "/P \"Queue\""},
      {3, "NSMThree64 /FU", {"/FU"}, "/P \"Queue\"\r\n/E"},
      {5, "", {}, nullptr},
  };
  for (const auto& c : cases) {
    for (const auto& f : ParameterFiles()) fs::remove(f);
    char16_t line[260] = {};
    std::vector<std::u16string> argv;
    EXPECT_EQ(data_->BuildStatusCommandLine(line, 260, c.type, nullptr, &argv), 2) << c.type;
    const std::string text = zel::ToUtf8(line);
    if (!*c.line) {
      EXPECT_EQ(text, "") << c.type;
      EXPECT_TRUE(argv.empty());
      continue;
    }
    EXPECT_EQ(text.substr(0, Dir().size() + std::string(c.line).size()), Dir() + c.line) << c.type;
    ASSERT_EQ(argv.size(), c.argv.size() + (c.file ? 2 : 1)) << c.type;
    for (std::size_t i = 0; i < c.argv.size(); ++i) EXPECT_EQ(zel::ToUtf8(argv[i + 1]), c.argv[i]) << c.type;
    if (c.file) {
      ASSERT_EQ(ParameterFiles().size(), 1u);
      EXPECT_EQ(FileText(ParameterFiles()[0]), c.file) << c.type;
      EXPECT_EQ(zel::ToUtf8(argv.back()), ParameterFiles()[0].string());
    }
  }
}

TEST_F(StatusCommandTest, OtherTypesMakeAnEmptyParameterFileOnly) {
  char16_t line[260] = u"untouched";
  std::vector<std::u16string> argv;
  EXPECT_EQ(data_->BuildStatusCommandLine(line, 260, 4, nullptr, &argv), 4);
  EXPECT_EQ(std::u16string(line), u"untouched");
  EXPECT_TRUE(argv.empty());
  ASSERT_EQ(ParameterFiles().size(), 1u);
  EXPECT_EQ(fs::file_size(ParameterFiles()[0]), 0u);
}

TEST_F(StatusCommandTest, ACutLineStaysBounded) {
  MonitorInfo("Result=4\nMode=2\nMonitor=NSMMonitor64\n");
  char16_t line[16];
  std::fill(std::begin(line), std::end(line), u'x');
  EXPECT_EQ(data_->BuildStatusCommandLine(line, 10, 7, nullptr), 4);
  EXPECT_EQ(std::u16string(line).size(), 9u);
  EXPECT_EQ(line[10], u'x');
}

TEST_F(StatusCommandTest, StatusProgramPathWithoutTheLock) {
  char16_t path[260] = {};
  ASSERT_EQ(data_->GetStatusProgramPath(path), 1);
  EXPECT_EQ(std::u16string(path), u"NSMMonitor64");
  const auto log = LogLines("StatusMonitor.log");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[1].find("locked=0"), std::string::npos);
  MonitorInfo("Result=-1\n");
  EXPECT_EQ(data_->GetStatusProgramPath(path), 0);
  MonitorInfo("Result=2\nNeeded=0\n");
  EXPECT_EQ(data_->GetStatusProgramPath(path), 0);
}

// Information kind 5: the module's option state is the answer and the
// record; without a module named or found the answer is -1.
TEST_F(StatusCommandTest, PrinterInfoAnswersTheOptionState) {
  const struct {
    const char* fixture;
    std::int32_t state;
  } cases[] = {{"OptionState=4\n", 4}, {"OptionState=0\n", 0}, {"Result=2\n", 0}, {"Result=2\nOptionState=7\n", 7}};
  for (const auto& c : cases) {
    MonitorInfo(c.fixture);
    std::uint8_t buffer[260];
    std::memset(buffer, 0xAA, sizeof buffer);
    EXPECT_EQ(data_->QueryPrinterInfo(buffer, sizeof buffer, 5, 0), c.state) << c.fixture;
    std::int32_t record = -1;
    std::memcpy(&record, buffer, 4);
    EXPECT_EQ(record, c.state);
    EXPECT_EQ(buffer[4], 0) << "the rest of the buffer is cleared";
    EXPECT_EQ(buffer[259], 0);
  }
  EXPECT_EQ(data_->QueryPrinterInfo(nullptr, 0, 5, 0), 7);
  const auto log = LogLines("StatusMonitor.log");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("kind=5"), std::string::npos);
  EXPECT_NE(log.back().find("locked=0"), std::string::npos);

  zel::test::WriteFile(package_.data_file,
                       "[User Mode Printer Driver Information]\nCfgFileI=QM8200.dat\nSTM3ModuleI64=Missing64.so\n");
  EXPECT_EQ(data_->QueryPrinterInfo(nullptr, 0, 5, 0), -1) << "the named module is missing";
  zel::test::WriteFile(package_.data_file, "[User Mode Printer Driver Information]\nCfgFileI=QM8200.dat\n");
  std::uint8_t untouched[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(data_->QueryPrinterInfo(untouched, sizeof untouched, 5, 0), -1) << "no module is named";
  EXPECT_EQ(untouched[0], 1);
}

TEST_F(StatusCommandTest, ElevationPolicyIsRegisteredOnceForAStagedPolicyKey) {
  EXPECT_EQ(DrvPrinterEventRegisterElevation(data_.get(), 2), 1) << "no policy key: nothing to do";
  zel::RegValue v;
  EXPECT_NE(zel::RegGetValue(RegHive::LocalMachine, kModelKey, u"APP2", &v), zel::RegResult::Ok);

  ASSERT_EQ(zel::RegCreateKey(RegHive::LocalMachine, kPolicy), zel::RegResult::Ok);
  EXPECT_EQ(DrvPrinterEventRegisterElevation(data_.get(), 3), 0);
  ASSERT_EQ(DrvPrinterEventRegisterElevation(data_.get(), 2), 1);
  ASSERT_EQ(zel::RegGetValue(RegHive::LocalMachine, kModelKey, u"APP2", &v), zel::RegResult::Ok);
  const std::u16string id = v.AsString().value_or(u"");
  ASSERT_EQ(id.size(), 36u);
  const std::u16string key = kPolicy + u"\\{" + id + u"}";
  ASSERT_EQ(zel::RegGetValue(RegHive::LocalMachine, key, u"AppName", &v), zel::RegResult::Ok);
  EXPECT_EQ(v.AsString(), std::u16string(u"NSMMonitor64"));
  ASSERT_EQ(zel::RegGetValue(RegHive::LocalMachine, key, u"AppPath", &v), zel::RegResult::Ok);
  EXPECT_EQ(zel::ToUtf8(v.AsString().value_or(u"")), package_.folder.string());
  ASSERT_EQ(zel::RegGetValue(RegHive::LocalMachine, key, u"Policy", &v), zel::RegResult::Ok);
  EXPECT_EQ(v.AsDWord(), std::optional<std::uint32_t>(3));

  EXPECT_EQ(DrvPrinterEventRegisterElevation(data_.get(), 2), 1);
  std::vector<std::u16string> keys;
  ASSERT_EQ(zel::RegListSubKeys(RegHive::LocalMachine, kPolicy, &keys), zel::RegResult::Ok);
  EXPECT_EQ(keys.size(), 1u) << "registered once while the model key keeps the identifier";

  ASSERT_EQ(DrvPrinterEventRegisterElevation(data_.get(), 1), 1);
  ASSERT_EQ(zel::RegGetValue(RegHive::LocalMachine, kModelKey, u"APP1", &v), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegGetValue(RegHive::LocalMachine, kPolicy + u"\\{" + v.AsString().value_or(u"") + u"}",
                             u"AppName", &v),
            zel::RegResult::Ok);
  EXPECT_EQ(v.AsString(), std::u16string(u"PrePrint64"));
}

}  // namespace
