// The paper kinds the printer driver offers, as the print server sees them:
// the driver data file of the installation turns each into the code that
// the product carries, and the print server takes a roll of that paper,
// as the printer reports it, for that code and prints from it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/module_loader.h"
#include "platform/text.h"
#include "printhub/products/paper_source.h"
#include "printhub/tests/helper/started_unit.h"
#include "printhub/unit/print_quality_mode.h"

namespace {

namespace fs = std::filesystem;
using KindFn = int (*)(int, int*, char16_t*, int, const char16_t*);

class PaperKindTable : public printhub_test::StatusMonitorUnit {
 protected:
  void SetUp() override {
    StatusMonitorUnit::SetUp();
    if (HasFatalFailure()) return;
    StopStatusThread();
    const fs::path driver = root_.InstallFolder() / "Driver";
    ini_ = zel::ToUtf16((driver / "QM8200.ini").string());
    ASSERT_TRUE(fs::exists(driver / "QM8200.ini"));
    ui_ = zel::LoadedModule(driver / "libStudioDriverUi64.so");
    convert_ = ui_.Function<KindFn>("ZELConvertPaperKind");
    ASSERT_NE(convert_, nullptr) << "the installation's driver user-interface module";
  }

  int ProductCode(int driver_kind) {
    int code = -9;
    convert_(driver_kind, &code, nullptr, 0, ini_.c_str());
    return code;
  }

  // Both rolls 152 mm wide, holding the paper the printer reports as code.
  void LoadRolls(std::uint8_t code, PSPaperSourceEntry records[2]) {
    SZELMCStatusInfo idle{};
    idle.status_valid = 1;
    SZELMCPaperInfo paper{};
    paper.path_valid = 1;
    paper.path_m1 = 3;
    paper.width_valid = 1;
    paper.width_m1 = paper.width_m2 = 2154;
    paper.kind_valid = 1;
    paper.kind_m1 = paper.kind_m2 = code;
    monitor_->SetPaperSourceInfo(&unit_, &idle, &paper, records);
  }

  // The print server's choice of roll for a 152 x 102 mm product.
  std::int32_t SelectRoll(const PSPaperSourceEntry records[2], std::int32_t kind) {
    bool rotate = false;
    std::int32_t selected = -1;
    return ZELSelectPaperSource(records, SZELSize{1520, 1016}, 2, 0, kPaperSourceAny, 0, SZELSize{1520, 1016},
                                kind, 0, &rotate, &selected);
  }

  std::u16string ini_;
  zel::LoadedModule ui_;
  KindFn convert_ = nullptr;
};

TEST_F(PaperKindTable, EveryPaperTheDriverOffersPrintsFromItsRoll) {
  std::ifstream text(zel::test::SourceDir() / "data/driver/DriverUiText64.resources");
  const std::string names(std::istreambuf_iterator<char>(text), {});
  struct Row {
    int driver_kind;  // the paper-kind record's number
    int name_code;    // its name is string 1100 + this code
    const char* name;
    int code;         // what the product carries
    int roll_kind;    // what the print server reads from a roll of it
  } const rows[] = {
      {257, 1, "Glossy", 0x00, 0x00},
      {260, 2, "Luster", 0x10, 0x10},
      {262, 3, "Matte", 0x20, 0x20},
      // The printer reports the Glossy code for this paper, and a roll is
      // known by that code alone: its rolls read as Glossy.
      {264, 4, "US Glossy", 0x30, 0x00},
      {271, 5, "US Luster", 0x40, 0x40},
      {276, 6, "US Semi-Matte", 0x50, 0x50},
  };
  PrintQualityMode* media = unit_.GetPrintQualityMode();
  ASSERT_NE(media, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string line = "string " + std::to_string(1100 + r.name_code) + " \"" + r.name + "\"";
    EXPECT_NE(names.find(line), std::string::npos) << line;
    EXPECT_EQ(ProductCode(r.driver_kind), r.code);
    // The printer's code of the paper, from the print server's media table.
    std::uint64_t printer_id = 0;
    ASSERT_EQ(media->ConvertMediaID(static_cast<std::uint64_t>(r.code), printer_id, false), 0);
    ASSERT_NE(static_cast<std::int32_t>(printer_id), -2) << "no media of that code";
    PSPaperSourceEntry rolls[2] = {};
    LoadRolls(static_cast<std::uint8_t>(printer_id), rolls);
    ASSERT_NE(rolls[0].magazine.nMagazineID, 0) << "no magazine for the roll";
    EXPECT_EQ(rolls[0].magazine.nPaperKind, r.roll_kind);
    EXPECT_EQ(rolls[1].magazine.nPaperKind, r.roll_kind);
    EXPECT_EQ(SelectRoll(rolls, r.code), r.roll_kind == r.code ? 0 : kPaperMismatch);
  }
  EXPECT_EQ(ProductCode(7), -1) << "a kind the data file does not name: any paper";
  // Luster on Glossy rolls is a mismatch on both rolls (event 2117), which
  // waits for the operator; a product of any paper (-1) prints.
  std::uint64_t glossy = 0;
  ASSERT_EQ(media->ConvertMediaID(0, glossy, false), 0);
  PSPaperSourceEntry rolls[2] = {};
  LoadRolls(static_cast<std::uint8_t>(glossy), rolls);
  EXPECT_EQ(SelectRoll(rolls, ProductCode(260)), kPaperMismatch) << "Luster";
  EXPECT_EQ(SelectRoll(rolls, -1), 0);
}

}  // namespace
