#include "driver/settings/tests/status_fixture.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "driver/tools/model_data_builder.h"
#include "platform/text.h"
#include "testsupport/build_output_link.h"
#include "testsupport/temp_root.h"

namespace zel::test {

namespace fs = std::filesystem;

const char kStatusModel[] =
    "dat 12 u32 = 0x0780BF1F\n"  // field mask: the public fields a record can bring
    "dat 24 u32 = 0x042B0000\n"  // B: 0x10000, 0x20000, 0x80000, 0x200000, 0x4000000
    "dat 32 u32 = 0x9200\n"      // D: 0x200, 0x1000, 0x8000
    "dat 36 u32 = 0x1004\n"      // ink word: 0x1000, 4 slots, one row
    "A: 0:s16=1\npaper: 0:s16=1\nsource: 0:s16=0 12:u32=0x2\n";

namespace {

const char kDataLines[] = "CfgFileI=QM8200.dat\nSTM3ModuleI64=NSM64.so\nPrePrnI=PrePrint64\n";

}  // namespace

void StatusFixture::SetUp() {
  ASSERT_TRUE(InstallDriverPackage(u"Queue", kDataLines, &package_));
  const auto copy = [&](const fs::path& from, const char* to) { PlaceBuildOutput(from, package_.folder / to); };
  LinkIntoPackage("libStatusMonitor64.so", "NSM64.so");
  LinkIntoPackage("libStatusLibrary64.so", "NSMStatus64.so");
  LinkIntoPackage("libStatusLibraryOld64.so", "NSMStatusOld64.so");
  copy(BinDir() / "StatusRecorder", "NSMMonitor64");
  copy(BinDir() / "StatusRecorder", "NSMInstall64");
  fs::create_directories(root_.path() / "fixtures");
  MonitorInfo("Result=4\nMode=2\nInstallArgument=C:\\Setup Files\nProgram2=NSMMonitor64\nProgram3=NSMMonitor64\n"
              "Monitor=NSMMonitor64\nInstaller=NSMInstall64\nStatusLibrary=NSMStatus64.so\n");
  UseModel(kStatusModel);
}

void StatusFixture::UseModel(const std::string& description) {
  data_.reset();
  drv::ModelDataFile file;
  std::string error;
  ASSERT_TRUE(drv::BuildModelData(description, &file, &error)) << error;
  WriteFile(package_.folder / "QM8200.dat", std::string(file.bytes.begin(), file.bytes.end()));
  records_.emplace_back(std::make_unique<std::vector<std::uint8_t>>(1208, 0));
  data_.reset(CData::Create(records_.back()->data(), package_.printer, u"Queue", u"QM-8200"));
  ASSERT_NE(data_, nullptr);
  ASSERT_EQ(data_->CCfgDat::EnsureLoaded(), 1);
}

void StatusFixture::MonitorInfo(const std::string& lines) {
  WriteFile(root_.path() / "fixtures" / "StatusMonitor.ini", "[Info]\n" + lines);
}

void StatusFixture::Reply(const std::string& name) {
  WriteFile(root_.path() / "fixtures" / "StatusReply.bin", ReplyBytes(name));
}

void StatusFixture::LibraryFixture(const std::string& lines) {
  WriteFile(root_.path() / "fixtures" / "StatusLibrary.ini", "[Library]\n" + lines);
}

void StatusFixture::DataFileLines(const std::string& lines) {
  WriteFile(package_.data_file, "[User Mode Printer Driver Information]\nNVAUDF0164=NVAUDF64.so\nLMWModuleI=NVLMW64.so\n" +
                                    std::string(kDataLines) + lines);
}

std::string StatusFixture::ReplyBytes(const std::string& name) {
  return ReadFile(zel::test::SourceDir() / ZEL_STATUS_REPLIES / name);
}

std::vector<std::string> StatusFixture::LogLines(const std::string& log_name) const {
  std::vector<std::string> lines;
  const fs::path path = root_.path() / "fixtures" / log_name;
  if (!fs::exists(path)) return lines;
  const std::string all = ReadFile(path);
  std::size_t at = 0;
  while (at < all.size()) {
    const auto end = all.find('\n', at);
    lines.push_back(all.substr(at, end - at));
    at = end == std::string::npos ? all.size() : end + 1;
  }
  return lines;
}

std::vector<std::string> StatusFixture::Recorded(std::size_t ends) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const auto lines = LogLines("StatusRecorder.log");
    const auto n = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "end"));
    if (n >= ends || std::chrono::steady_clock::now() > deadline) {
      std::vector<std::string> args;
      for (const auto& l : lines)
        if (l.rfind("arg ", 0) == 0) args.push_back(l.substr(l.find(' ', 4) + 1));
      return args;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string StatusFixture::DriverFolder() const { return package_.folder.string() + "/"; }

void StatusFixture::LinkIntoPackage(const char* file, const char* as) const {
  const fs::path from = LibDir() / file, to = package_.folder / (as ? as : file);
  if (void* loaded = ::dlopen(from.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
    ::dlclose(loaded);
    PlaceBuildOutput(from, to);
    return;
  }
  std::error_code ec;
  fs::remove(to, ec);
  fs::create_hard_link(from, to, ec);
  if (ec) {
    ec.clear();
    fs::create_symlink(from, to, ec);
  }
  if (ec) PlaceBuildOutput(from, to);
}

}  // namespace zel::test
