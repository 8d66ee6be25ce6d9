#pragma once
// The sheets over a staged driver package and fixture printer, run through
// the staged sheet library with the harness's sheet script: the headless
// tests and the one under Xvfb share it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/settings/tests/driver_package.h"
#include "driver/settings/tests/status_fixture.h"
#include "driver/support/driver_ui_abi.h"
#include "platform/root.h"
#include "testsupport/build_output_link.h"
#include "tools/spoolharness/sheet_script.h"
#include "tools/spoolharness/spool_harness.h"

namespace zel::test::sheets {

namespace fs = std::filesystem;
using namespace zel::drvui;

inline std::uint32_t Dword(const std::vector<std::uint8_t>& r, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, r.data() + at, 4);
  return v;
}
inline std::uint16_t Word(const std::vector<std::uint8_t>& r, std::size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, r.data() + at, 2);
  return v;
}
inline void PutDword(std::vector<std::uint8_t>* r, std::size_t at, std::uint32_t v) { std::memcpy(r->data() + at, &v, 4); }
// A start tag as applications write it: the first letter in the top byte.
inline std::uint32_t Tag(const char* t) {
  return static_cast<std::uint32_t>(t[0]) << 24 | static_cast<std::uint32_t>(t[1]) << 16 |
         static_cast<std::uint32_t>(t[2]) << 8 | static_cast<std::uint32_t>(t[3]);
}

class PropertySheets : public zel::test::StatusFixture {
 protected:
  void SetUp() override {
    StatusFixture::SetUp();
    if (HasFatalFailure()) return;
    DataFileLines(std::string(zel::test::kUiBundleLines) + "ModelNameI=QM8200\n");
    zel::test::CopyIntoPackage(package_, {"DriverUiText64.res", "DriverUiArt64.res"});
    LinkIntoPackage("libStudioDriverUi64.so");
    fs::create_directories(zel::SystemFolder());
    zel::test::PlaceBuildOutput(zel::test::LibDir() / "libcompstui.so", zel::SystemFolder() / "libcompstui.so");
    UseModel(zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model"));
    if (HasFatalFailure()) return;
    data_.reset();
    ASSERT_TRUE(harness_.Open(u"Queue")) << harness_.error();
  }

  void Languages(const std::string& lines) {
    zel::test::WriteFile(zel::MachineRoot() / "fixtures" / "LanguageModule.ini", lines);
  }

  // Runs a sheet with the script; what the script reported in *report.
  int Sheet(bool printer_sheet, const std::string& script_text, std::vector<std::uint8_t>* output,
            const std::vector<std::uint8_t>* input, std::uint32_t mode, std::string* report) {
    std::FILE* out = std::tmpfile();
    zel::spoolharness::SheetScript script(printer_sheet ? std::vector<int>{31108} : std::vector<int>{900, 901, 902},
                                          out);
    std::string error;
    EXPECT_TRUE(script.Load(script_text, &error)) << error;
    script.SetHook(hook_);
    script.Start();
    int answer = 0;
    if (printer_sheet)
      answer = harness_.exports().printer_properties(nullptr, harness_.printer());
    else
      answer = harness_.DocumentProperties(output->data(), input ? input->data() : nullptr, mode);
    script.Stop();
    EXPECT_TRUE(script.Finished()) << script.Failure();
    EXPECT_EQ(script.Failure(), "");
    std::rewind(out);
    report->clear();
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, out)) *report += buffer;
    std::fclose(out);
    return answer;
  }

  std::vector<std::uint8_t> PrinterRecord() {
    std::vector<std::uint8_t> record;
    EXPECT_EQ(harness_.CreateDc(nullptr, &record), 1);
    record.resize(kRecordSize, 0);
    return record;
  }

  zel::spoolharness::SpoolHarness harness_;
  // What the script's step "call" runs.
  std::function<void(int)> hook_;
};

// The main page's sheet in English, run from the printer's record.
class MainPageSheets : public PropertySheets {
 protected:
  void SetUp() override {
    PropertySheets::SetUp();
    Languages("[Module]\nLanguage=1033\n[Selector]\n1=ids:1033\n5=1033\n");
  }
  // Runs the document sheet from the printer's record (patched by the
  // caller); OK or Cancel as the script ends it.
  int Run(const std::string& script, std::vector<std::uint8_t>* output, std::string* report,
          std::uint32_t mode = DM_PROMPT | DM_COPY, std::vector<std::uint8_t>* input = nullptr) {
    std::vector<std::uint8_t> record = input ? *input : PrinterRecord();
    *output = record;
    return Sheet(false, script, output, &record, mode, report);
  }
  // The printer's record with its paper source set (index and source id).
  std::vector<std::uint8_t> RecordOnSource(int index, int id) {
    std::vector<std::uint8_t> record = PrinterRecord();
    PutWord(&record, 88, static_cast<std::uint16_t>(id));
    PutWord(&record, 324, static_cast<std::uint16_t>(index));
    return record;
  }
  static void PutWord(std::vector<std::uint8_t>* r, std::size_t at, std::uint16_t v) {
    std::memcpy(r->data() + at, &v, 2);
  }
};

}  // namespace zel::test::sheets
