// The main page through the staged sheet library, worked by the harness's
// sheet script: the quality, colour-adjustment and paper-source groups with
// their combination checks and messages, the quality details dialog, the
// preview box, the permission rule and the printer status panel, on the
// staged QM-8200 model and on model descriptions made for a case.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "driver/support/driver_ui_abi.h"
#include "driver/ui/tests/sheet_fixture.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using namespace zel::drvui;
using zel::test::sheets::Dword;
using zel::test::sheets::PropertySheets;
using zel::test::sheets::Word;

bool Has(const std::string& report, const std::string& line) { return report.find(line + "\n") != std::string::npos; }

// The staged model's description without its level and mode records.
std::string BaseModel() {
  const std::string text = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  std::string out, line;
  std::istringstream in(text);
  while (std::getline(in, line))
    if (line.rfind("mode:", 0) != 0 && line.rfind("level:", 0) != 0) out += line + "\n";
  return out;
}

class MainPage : public PropertySheets {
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
};

TEST_F(MainPage, ShowsTheStagedModelsGroups) {
  std::vector<std::uint8_t> out;
  std::string report;
  EXPECT_EQ(Run("report\nitems 2106\nitems 2122\ncancel\n", &out, &report), 2);
  std::printf("%s", report.c_str());
}

}  // namespace
