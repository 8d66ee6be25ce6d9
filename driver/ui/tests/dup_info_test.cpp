// The automatic duplex density dialog over a session of the fixture
// printer, opened the way the duplex group opens it and worked by the
// sheet script: presets applied at once, the sliders and the typed density
// choosing the user setting, OK and Cancel, and the classic sign cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/support/session_block.h"
#include "driver/ui/dialogs/dup_info_ui.h"
#include "driver/ui/sheet/com_group.h"
#include "driver/ui/sheet/sheet_session.h"
#include "driver/ui/tests/model_descriptions.h"
#include "driver/ui/tests/sheet_fixture.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"
#include "tools/spoolharness/sheet_script.h"

namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;

bool Has(const std::string& report, const std::string& line) { return report.find(line + "\n") != std::string::npos; }

// A duplex-density table as a photo printer's model data would hold it:
// the user setting, then text, text and photo, and photo with growing
// density reductions and drying times for the heavier ink loads.
const std::string kTable =
    "ext: 0:u16=0 2:u16=0 4:u16=0 6:u16=0\n"
    "ext: 0:u16=2 2:u16=0 4:u16=0 6:u16=1\n"
    "ext: 0:u16=3 2:u16=5 4:u16=10 6:u16=1\n"
    "ext: 0:u16=4 2:u16=10 4:u16=20 6:u16=1\n";

class DuplexDensityDialog : public zel::test::sheets::PropertySheets {
 protected:
  void SetUp() override {
    PropertySheets::SetUp();
    if (HasFatalFailure()) return;
    // The sheet library registers the common controls before any page.
    ui::InitCommonControls();
    Languages("[Module]\nLanguage=1033\n[Selector]\n1=ids:1033\n5=1033\n");
    UseModel(zel::test::models::BaseModel({}) + kTable);
  }

  struct Outcome {
    ui::INT_PTR result = -9;
    int density = 99, dry = 99, type = 99;
    std::string report;
  };

  // Opens dialog 6400 on a session whose settings start with the given
  // density, drying time and document type; before runs on the settings.
  Outcome Show(const std::string& steps, int density, int dry, int type) {
    Outcome o;
    SessionBlock* block = MakeSessionBlock(harness_.printer(), nullptr, 2);
    EXPECT_NE(block, nullptr);
    if (!block) return o;
    CSheetSession session;
    session.block = block;
    EXPECT_EQ(session.Init(1), 1);
    if (!session.settings) return o;
    session.settings->SetDuplexDensity(density);
    session.settings->SetDuplexDryTime(static_cast<std::uint32_t>(dry));
    session.settings->SetDuplexDocumentType(type);
    std::FILE* out = std::tmpfile();
    zel::spoolharness::SheetScript script({}, out);
    std::string error;
    EXPECT_TRUE(script.Load(steps, &error)) << error;
    script.SetHook(hook_);
    script.Start();
    CComGroup group(nullptr, &session);
    o.result = group.DoModal(CDupInfoUI::kTemplate, nullptr, &CDupInfoUI::DialogProc,
                             reinterpret_cast<ui::LPARAM>(&session));
    script.Stop();
    EXPECT_TRUE(script.Finished()) << script.Failure();
    o.density = session.settings->GetDuplexDensity();
    o.dry = static_cast<int>(session.settings->GetDuplexDryTime());
    o.type = session.settings->GetDuplexDocumentType();
    std::rewind(out);
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, out)) o.report += buffer;
    std::fclose(out);
    session.block = nullptr;
    delete block;
    return o;
  }

  static CDupInfoUI* OpenDialog() {
    ui::HWND window = ui::FindWindowW(nullptr, u"Automatic Duplex Density Adjustment");
    return window ? DialogObject<CDupInfoUI>(window) : nullptr;
  }

  // Whether a PNG of a picture button shows colour (the type's own
  // picture) rather than the grey one of an unchosen user setting.
  static bool Coloured(const std::string& png) {
    ui::RgbaImage image;
    if (ui::ReadPngFile(png, &image) != 0) return false;
    for (int y = 0; y < image.color.height(); ++y)
      for (int x = 0; x < image.color.width(); ++x) {
        const std::uint32_t p = image.color.Row(y)[x];
        const unsigned r = (p >> 16) & 0xFF, b = p & 0xFF;
        if (std::abs(static_cast<int>(r) - static_cast<int>(b)) > 40) return true;
      }
    return false;
  }

  std::string Dump(const std::string& name) { return (root_.path() / name).string(); }
};

TEST_F(DuplexDensityDialog, ThePhotoPresetIsStoredAtOnceAndTheSlidersFollow) {
  std::vector<int> positions;
  hook_ = [&](int) {
    CDupInfoUI* d = OpenDialog();
    positions.push_back(d ? static_cast<int>(ui::SendDlgItemMessageW(d->hwnd, 6405, ui::TBM_GETPOS, 0, 0)) : -1);
    positions.push_back(d ? static_cast<int>(ui::SendDlgItemMessageW(d->hwnd, 6412, ui::TBM_GETPOS, 0, 0)) : -1);
  };
  // OK keeps the preset, Cancel writes the opening values back.
  for (const bool ok : {true, false}) {
    const Outcome o = Show(std::string("wait 6400\nreport\nclick 6484\ncall 0\nreport\n") + (ok ? "click 6417\n" : "cancel\n"),
                           0, 0, 0);
    EXPECT_EQ(o.result, ok ? ui::IDOK : ui::IDCANCEL);
    EXPECT_EQ(o.density, ok ? -10 : 0) << ok;
    EXPECT_EQ(o.dry, ok ? 20 : 0) << ok;
    EXPECT_EQ(o.type, ok ? 3 : 0) << ok;
    const auto second = o.report.find("window 6400", o.report.find("window 6400") + 1);
    ASSERT_NE(second, std::string::npos) << o.report;
    const std::string after = o.report.substr(second);
    for (const char* line : {"control 6407 enabled 1 visible 1 checked 0 text \"10\"",
                             "control 6413 enabled 1 visible 1 checked 0 text \"20\"",
                             "control 6484 enabled 1 visible 1 checked 1 text \"&Photo\"",
                             "control 6480 enabled 0 visible 1 checked 0 text \"&User Setting\""})
      EXPECT_TRUE(Has(after, line)) << line << "\n" << after;
    // The radio texts come from the table's kinds; the limits label the
    // sliders' ends.
    for (const char* line : {"control 6482 enabled 1 visible 1 checked 0 text \"&Text\"",
                             "control 6483 enabled 1 visible 1 checked 0 text \"T&ext/Photo\"",
                             "control 6408 enabled 1 visible 1 checked 0 text \"-50\"",
                             "control 6409 enabled 1 visible 1 checked 0 text \"0\"",
                             "control 6415 enabled 1 visible 1 checked 0 text \"60\""})
      EXPECT_TRUE(Has(o.report, line)) << line << "\n" << o.report;
  }
  // Density -10 at position 40 of 0 to 50; drying time 20 at 20.
  EXPECT_EQ(positions, (std::vector<int>{40, 20, 40, 20}));
}

TEST_F(DuplexDensityDialog, MovingASliderChoosesTheUserSettingAndColoursItsPicture) {
  const std::string grey = Dump("6470-grey.png"), coloured = Dump("6470-coloured.png");
  // From the photo type: the user-setting radio and picture are disabled,
  // the picture grey; Home moves the density to its left end.
  const Outcome o = Show("wait 6400\ndumpitem 6470 " + grey + "\nreport\nkey 6405 36\ndumpitem 6470 " + coloured +
                             "\nreport\nclick 6417\n",
                         -10, 20, 3);
  EXPECT_EQ(o.result, ui::IDOK);
  EXPECT_EQ(o.density, -50);
  EXPECT_EQ(o.dry, 20);
  EXPECT_EQ(o.type, 0);
  const auto second = o.report.find("window 6400", o.report.find("window 6400") + 1);
  ASSERT_NE(second, std::string::npos);
  const std::string before = o.report.substr(0, second), after = o.report.substr(second);
  EXPECT_TRUE(Has(before, "control 6480 enabled 0 visible 1 checked 0 text \"&User Setting\"")) << before;
  EXPECT_TRUE(Has(before, "control 6484 enabled 1 visible 1 checked 1 text \"&Photo\"")) << before;
  EXPECT_TRUE(Has(after, "control 6480 enabled 1 visible 1 checked 1 text \"&User Setting\"")) << after;
  EXPECT_TRUE(Has(after, "control 6484 enabled 1 visible 1 checked 0 text \"&Photo\"")) << after;
  EXPECT_TRUE(Has(after, "control 6407 enabled 1 visible 1 checked 0 text \"50\"")) << after;
  EXPECT_FALSE(Coloured(grey));
  EXPECT_TRUE(Coloured(coloured));
}

TEST_F(DuplexDensityDialog, CancelAfterMovingTheSliderKeepsTheSettings) {
  const Outcome o = Show("wait 6400\nkey 6405 36\nkey 6412 35\nclick 6418\n", -5, 10, 2);
  EXPECT_EQ(o.result, ui::IDCANCEL);
  EXPECT_EQ(o.density, -5);
  EXPECT_EQ(o.dry, 10);
  EXPECT_EQ(o.type, 2);
}

TEST_F(DuplexDensityDialog, TypedDensitiesAreClampedToTheRangeBySign) {
  // The sign cell shows minus for every density of 0 and below: 70 becomes
  // the minimum 50.
  Outcome o = Show("wait 6400\ntype 6407 70\nreport\nclick 6417\n", 0, 0, 3);
  EXPECT_TRUE(Has(o.report, "control 6407 enabled 1 visible 1 checked 0 text \"50\"")) << o.report;
  EXPECT_TRUE(Has(o.report, "control 6480 enabled 1 visible 1 checked 1 text \"&User Setting\"")) << o.report;
  EXPECT_EQ(o.density, -50);
  EXPECT_EQ(o.type, 0);
  // With the sign positive (as before the cell was first drawn) 7 is past
  // the maximum 0; a typed plus sign cannot make a density positive.
  hook_ = [](int) {
    if (CDupInfoUI* d = OpenDialog())
      if (d->densityGroup) d->densityGroup->flags &= static_cast<std::uint16_t>(~CDupSliderGroup::kNegative);
  };
  o = Show("wait 6400\ncall 0\ntype 6407 7\nreport\nclick 6417\n", -20, 0, 0);
  EXPECT_TRUE(Has(o.report, "control 6407 enabled 1 visible 1 checked 0 text \"0\"")) << o.report;
  EXPECT_EQ(o.density, 0);
  hook_ = nullptr;
  o = Show("wait 6400\ntype 6407 +7\nreport\nclick 6417\n", -20, 0, 0);
  EXPECT_TRUE(Has(o.report, "control 6407 enabled 1 visible 1 checked 0 text \"7\"")) << o.report;
  EXPECT_EQ(o.density, -7);
}

TEST_F(DuplexDensityDialog, KindsWithoutControlsAndChosenTypesOutsideTheTableAreLeftAlone) {
  // A kind past the template's radios gets no text, picture or radio; a
  // chosen type past the table checks no radio.
  UseModel(zel::test::models::BaseModel({}) + "ext: 0:u16=0 6:u16=0\next: 0:u16=9 2:u16=20 4:u16=30 6:u16=1\n");
  const Outcome o = Show("wait 6400\nreport\nclick 6474\nreport\nclick 6417\n", -5, 10, 7);
  for (int id = 6480; id <= 6484; ++id)
    EXPECT_EQ(o.report.find("control " + std::to_string(id) + " enabled 1 visible 1 checked 1"), std::string::npos)
        << id << "\n" << o.report;
  EXPECT_TRUE(Has(o.report, "control 6484 enabled 1 visible 1 checked 0 text \"\"")) << o.report;
  EXPECT_EQ(o.density, -5);
  EXPECT_EQ(o.dry, 10);
  EXPECT_EQ(o.type, 7);
}

TEST_F(DuplexDensityDialog, WithoutATableTheSlidersWorkAlone) {
  UseModel(zel::test::models::BaseModel({}));
  const Outcome o = Show("wait 6400\nkey 6412 35\nreport\nclick 6417\n", -5, 10, 0);
  EXPECT_TRUE(Has(o.report, "control 6413 enabled 1 visible 1 checked 0 text \"60\"")) << o.report;
  EXPECT_EQ(o.dry, 60);
  EXPECT_EQ(o.density, -5);
  EXPECT_EQ(o.type, 0);
}

TEST_F(DuplexDensityDialog, TheDumpShowsTheTemplatesControls) {
  const char* keep = std::getenv("ZEL_SHEET_DUMP_DIR");
  const std::string png = keep ? (fs::path(keep) / "6400.png").string() : Dump("6400.png");
  const Outcome o = Show("wait 6400\ndump 6400 " + png + "\ncancel\n", -10, 20, 3);
  EXPECT_EQ(o.result, ui::IDCANCEL);
  ui::RgbaImage image;
  ASSERT_EQ(ui::ReadPngFile(png, &image), 0);
  EXPECT_GT(image.color.width(), 300);
}

}  // namespace
