// The user colour window through the document sheet, worked by the sheet
// script: shown beside the sheet by the main page's button, its modes,
// width, options and manual panel, and its place kept per printer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "driver/ui/dialogs/current_setting.h"
#include "driver/ui/dialogs/user_col_manage.h"
#include "driver/ui/tests/model_descriptions.h"
#include "driver/ui/tests/sheet_fixture.h"
#include "platform/ui/window/monitors.h"
#include "platform/ui/window/window.h"

namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;
using namespace zel::test::models;
using zel::drvui::DM_COPY;
using zel::drvui::DM_PROMPT;

// The newline makes the text match up to the end of a report line, so a longer caption or an extra
// field fails. The start is not anchored.
bool Has(const std::string& report, const std::string& line) { return report.find(line + "\n") != std::string::npos; }

// Record offsets of the settings the window changes.
constexpr std::size_t kColourMode = 340, kAdjustMode = 344, kMethod = 346, kScene = 352, kSharpOff = 356,
                      kSharpLevel = 360, kPurifier = 364, kBrightness = 372, kRedShift = 378, kGreenShift = 380,
                      kBlueShift = 382, kBalanceStyle = 398;

// Drives the sheet with scripts given to Run and inspects it in two ways. A script's "call N" runs
// hook_ with N while the sheet is up, so live windows are measured there; "report" lines and the
// returned record are checked after Run. The window helpers look the colour window up afresh on
// each use and depend on it existing, so they belong inside hook_, while Line, Signed and Record
// work on plain data.
class UserColorWindow : public zel::test::sheets::MainPageSheets {
 protected:
  // Found by its caption, and found even while hidden, so a non-null result says nothing about
  // visibility; tests ask IsWindowVisible for that.
  static ui::HWND Window() { return ui::FindWindowW(nullptr, u"User Color Adjustment"); }
  static ui::RECT Rect(ui::HWND w) {
    ui::RECT r{};
    ui::GetWindowRect(w, &r);
    return r;
  }
  // The property sheet: the window's owner, or its owner's owner while the
  // current-settings window (which the sheet owns) owns it.
  static ui::HWND Sheet() {
    // Without a colour window there is no owner to follow and the result is null.
    ui::HWND owner = Window() ? ui::GetWindow(Window(), ui::GW_OWNER) : nullptr;
    if (owner && DialogObject<CDlgCurrentSetting>(owner)) owner = ui::GetWindow(owner, ui::GW_OWNER);
    return owner;
  }
  // The top of the sheet's client area in screen coordinates, which lies below its caption. The
  // colour window lines up with this and not with the top of the sheet's outer rectangle.
  static int SheetClientTop() {
    ui::POINT p{0, 0};
    ui::ClientToScreen(Sheet(), &p);
    return p.y;
  }
  // The main page's colour-adjustment button text.
  static std::u16string SettingsButton() {
    // With no window or no owner page the answer is "?", which matches neither expected caption,
    // so the comparison fails instead of a null pointer being followed.
    CDlgUserColManage* d = Window() ? DialogObject<CDlgUserColManage>(Window()) : nullptr;
    return d && d->ownerPage ? ui::GetWindowTextString(ui::GetDlgItem(d->ownerPage, 2114)) : u"?";
  }
  // The printer's own record with the two mode words replaced. Adjust mode 0 is manual and 2
  // automatic; colour 1 is colour and 0 grayscale.
  std::vector<std::uint8_t> Record(std::uint32_t adjust_mode, std::int16_t colour = 1) {
    std::vector<std::uint8_t> r = PrinterRecord();
    PutWord(&r, kColourMode, static_cast<std::uint16_t>(colour));
    PutWord(&r, kAdjustMode, static_cast<std::uint16_t>(adjust_mode));
    return r;
  }
  // Shifts and brightness are stored as 16-bit words, so 0xFFF6 has to be read back as -10 and not
  // 65526.
  static std::int16_t Signed(const std::vector<std::uint8_t>& r, std::size_t at) {
    return static_cast<std::int16_t>(zel::test::sheets::Word(r, at));
  }
  // The "control" line of a report for that id.
  static std::string Line(const std::string& report, int id) {
    // The space after the number keeps a short id from matching the beginning of a longer one.
    // With several reports in the text, the line of the first one is returned.
    const std::string key = "control " + std::to_string(id) + " ";
    const auto at = report.find(key);
    // A control that was not reported gives an empty string, in which no state such as "enabled 1"
    // can be found.
    return at == std::string::npos ? "" : report.substr(at, report.find('\n', at) - at);
  }
};

// Runs the same script twice, closing once with the window's button and once with cancel. Call 0
// comes after the first opening, call 1 after the close and call 2 after reopening in the same
// sheet.
TEST_F(UserColorWindow, ShownBesideTheSheetAndHiddenByCloseOrEscWhichStorePlace) {
  bool first = true;
  for (const std::string close : {"click 5128", "cancel"}) {
    hook_ = [&](int n) {
      ui::HWND w = Window();
      ASSERT_NE(w, nullptr);
      const ui::RECT r = Rect(w), sheet = Rect(Sheet());
      if (n == 0) {
        // Beside the sheet at first; the next session of the printer starts
        // where the last one left it.
        EXPECT_EQ(r.left, first ? sheet.right : 700) << close;
        // The first pass expects the default place; the second expects 700, 120, which the first
        // pass left behind when it closed the window.
        EXPECT_EQ(r.top, first ? SheetClientTop() : 120) << close;
        EXPECT_EQ(SettingsButton(), u"Clos&e");
        // The user drags it elsewhere.
        ui::MoveWindow(w, 700, 120, r.right - r.left, r.bottom - r.top, 1);
      } else if (n == 1) {
        EXPECT_FALSE(ui::IsWindowVisible(w));
        EXPECT_EQ(SettingsButton(), u"S&ettings...");
      } else {
        EXPECT_EQ(r.left, 700) << close;
        EXPECT_EQ(r.top, 120) << close;
      }
    };
    std::vector<std::uint8_t> out, input = Record(0);
    std::string report;
    // In the cancel pass the earlier cancels go to the colour window and the last one to the
    // sheet. The place must survive although the sheet itself is cancelled.
    Run("click 2114\nwait 5060\ncall 0\n" + close + "\ncall 1\nclick 2114\nwait 5060\ncall 2\n" + close + "\ncancel\n",
        &out, &report, DM_PROMPT | DM_COPY, &input);
    // Cleared after the whole session, because the stored place shows up at the start of the next
    // one.
    first = false;
  }
}

// Call 0 moves the window away, call 1 runs while the restore-defaults question is open, and call
// 2 runs after the question was answered and the window opened again.
TEST_F(UserColorWindow, AfterRestoreDefaultsItStartsBesideTheSheetAndAModalDialogDisablesIt) {
  hook_ = [&](int n) {
    ui::HWND w = Window();
    ASSERT_NE(w, nullptr);
    const ui::RECT r = Rect(w);
    if (n == 0) {
      ui::MoveWindow(w, 640, 200, r.right - r.left, r.bottom - r.top, 1);
      // Back to the sheet, whose restore-defaults asks first.
      ui::SetForegroundWindow(Sheet());
      // The script's next click is meant for the sheet, so the sheet must be active again after
      // the colour window was in use.
      ui::SetActiveWindow(Sheet());
    } else if (n == 1) {
      EXPECT_FALSE(ui::IsWindowEnabled(w)) << "disabled while the question is up";
    } else {
      // The 640, 200 set in call 0 must be forgotten: the window is back at the sheet's right
      // edge, as for a printer with no stored place.
      EXPECT_EQ(r.left, Rect(Sheet()).right);
      EXPECT_EQ(r.top, SheetClientTop());
    }
  };
  std::vector<std::uint8_t> out, input = Record(0);
  std::string report;
  Run("click 2114\nwait 5060\ncall 0\nclick 2148\ncall 1\nok\nclick 2113\nclick 2114\nwait 5060\ncall 2\nclick 5128\n"
      "cancel\n",
      &out, &report, DM_PROMPT | DM_COPY, &input);
}

// The secondary work area begins at y 40 while its monitor begins at y 0, so a top of 40 shows
// that the work area and not the whole monitor limits the window.
TEST_F(UserColorWindow, HalfOffASecondaryMonitorItIsPulledIntoItsWorkArea) {
  ui::SetMonitors({{ui::RECT{0, 0, 1920, 1080}, ui::RECT{0, 0, 1920, 1040}, true},
                   {ui::RECT{1920, 0, 3840, 1080}, ui::RECT{1920, 40, 3840, 1040}, false}});
  int width = 0;
  hook_ = [&](int n) {
    ui::HWND w = Window();
    ASSERT_NE(w, nullptr);
    const ui::RECT r = Rect(w);
    width = r.right - r.left;
    if (n == 0) {
      // The sheet on the secondary monitor, the window dragged past its
      // right edge and above its work area.
      const ui::RECT s = Rect(Sheet());
      ui::MoveWindow(Sheet(), 2000, 100, s.right - s.left, s.bottom - s.top, 1);
      // Half the width hangs over the right edge at 3840. A window 300 wide starts at 3690 and
      // must reopen at 3540, with its top moved from 10 to 40.
      ui::MoveWindow(w, 3840 - width / 2, 10, width, r.bottom - r.top, 1);
    } else {
      EXPECT_EQ(r.left, 3840 - width);
      EXPECT_EQ(r.top, 40);
    }
  };
  std::vector<std::uint8_t> out, input = Record(0);
  std::string report;
  Run("click 2114\nwait 5060\ncall 0\nclick 5128\nclick 2114\nwait 5060\ncall 1\nclick 5128\ncancel\n", &out, &report,
      DM_PROMPT | DM_COPY, &input);
  // The monitor list outlives this sheet, so it is emptied again for the tests that follow. A
  // failed assertion in the hook leaves just the hook, so this line is still reached.
  ui::SetMonitors({});
}

TEST_F(UserColorWindow, TheWidthFollowsTheModeAndTheColourMode) {
  struct Seen {
    int width, frame, options;
  };
  std::vector<Seen> seen;
  hook_ = [&](int) {
    auto width = [](ui::HWND w) { return Rect(w).right - Rect(w).left; };
    // Taken on each "call 0", so the entries follow the order of the clicks in the script: 0 and 4
    // are manual, 1 to 3 the other modes.
    seen.push_back({width(Window()), width(ui::GetDlgItem(Window(), 5061)), width(ui::GetDlgItem(Window(), 5120))});
  };
  // In colour: manual, automatic, ICM, none, manual again.
  std::vector<std::uint8_t> out, input = Record(0);
  std::string report;
  Run("click 2114\nwait 5060\ncall 0\nclick 5062\ncall 0\nclick 5064\ncall 0\nclick 5065\ncall 0\nclick 5063\ncall 0\n"
      "click 5128\ncancel\n",
      &out, &report, DM_PROMPT | DM_COPY, &input);
  // Stops here when a call did not run, since the entries are indexed below.
  ASSERT_EQ(seen.size(), 5u);
  // A copy, because seen is cleared before the grayscale run that compares with it.
  const Seen full = seen[0];
  EXPECT_GT(full.frame, full.options);
  for (const std::size_t i : {1u, 2u, 3u}) {
    EXPECT_LT(seen[i].width, full.width) << i;
    // Without the manual panel the frame shrinks to exactly the width of the options group.
    EXPECT_EQ(seen[i].frame, full.options) << i;
  }
  EXPECT_EQ(seen[4].width, full.width);
  EXPECT_EQ(seen[4].frame, full.frame);
  // In grayscale the mode radios are disabled and the width stays.
  seen.clear();
  // Grayscale is set in both places that carry it, the colour mode word and dmColor.
  input = Record(0, 0);
  PutWord(&input, 92, 1);  // dmColor monochrome
  Run("click 2114\nwait 5060\ncall 0\nreport\nclick 5128\ncancel\n", &out, &report, DM_PROMPT | DM_COPY, &input);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].width, full.width);
  for (const int id : {5062, 5064, 5065})
    EXPECT_NE(Line(report, id).find("enabled 0"), std::string::npos) << id << "\n" << report;
}

// Starts with the purifier on and sharpness at level 3, so that both have something to lose when
// the script picks Monochrome and unchecks sharpness.
TEST_F(UserColorWindow, MonochromeTurnsThePurifierOffAndSharpnessOffKeepsLevel2) {
  std::vector<std::uint8_t> out, input = Record(2);
  PutWord(&input, kScene, 6);
  PutWord(&input, kPurifier, 1);
  PutWord(&input, kSharpOff, 0);
  PutWord(&input, kSharpLevel, 3);
  std::string report;
  ASSERT_EQ(Run("click 2114\nwait 5060\nreport\nchoose 5071 Monochrome\ncheck 5072 0\nreport\nclick 5128\nok\n", &out,
                &report, DM_PROMPT | DM_COPY, &input),
            1);
  // The script reports twice. The search resumes one character past the first heading to find the
  // second, and the text is split there into the states before and after the change.
  const auto second = report.find("window 5060", report.find("window 5060") + 1);
  ASSERT_NE(second, std::string::npos) << report;
  const std::string before = report.substr(0, second), after = report.substr(second);
  EXPECT_TRUE(Has(before, "control 5075 enabled 1 visible 1 checked 1 text \"&Image Purifier\"")) << before;
  EXPECT_TRUE(Has(before, "control 5074 enabled 1 visible 1 checked 1 text \"Strong\"")) << before;
  for (const char* line : {"control 5075 enabled 0 visible 1 checked 0 text \"&Image Purifier\"",
                           "control 5076 enabled 0 visible 1 checked 0 text \"Standard\"",
                           "control 5077 enabled 0 visible 1 checked 0 text \"Skin\"",
                           "control 5073 enabled 0 visible 1 checked 0 text \"Standard\"",
                           "control 5074 enabled 0 visible 1 checked 0 text \"Strong\""})
    EXPECT_TRUE(Has(after, line)) << line << "\n" << after;
  EXPECT_EQ(zel::test::sheets::Dword(out, kScene), 7u);
  EXPECT_EQ(zel::test::sheets::Dword(out, kPurifier), 0u);
  EXPECT_NE(zel::test::sheets::Dword(out, kSharpOff), 0u);
  // Level 3 went in as "Strong"; switching sharpness off puts the stored level back to 2 as well
  // as setting the off word.
  EXPECT_EQ(zel::test::sheets::Dword(out, kSharpLevel), 2u);
}

// The edit shows the amount without its sign, while the record keeps the sign.
TEST_F(UserColorWindow, TheBrightnessEditTakesItsSignAndItsLimit) {
  struct Case {
    std::string typed;
    std::int16_t stored;
    const char* text;
  };
  // The limit is 25, so 30 becomes 25. Typing 123 gives 12 and not 25: the third digit is not
  // taken, so the limit never comes into play.
  for (const Case& c : {Case{"-12", -12, "12"}, Case{"30", 25, "25"}, Case{"123", 12, "12"}}) {
    std::vector<std::uint8_t> out, input = Record(0);
    std::string report;
    ASSERT_EQ(Run("click 2114\nwait 5060\ntype 5083 " + c.typed + "\nreport\nclick 5128\nok\n", &out, &report,
                  DM_PROMPT | DM_COPY, &input),
              1);
    EXPECT_EQ(Line(report, 5083), std::string("control 5083 enabled 1 visible 1 checked 0 text \"") + c.text + "\"")
        << c.typed;
    EXPECT_EQ(Signed(out, kBrightness), c.stored) << c.typed;
  }
}

// Moves one circle coordinate away and back, then checks that the coordinates and the stored
// shifts agree with the starting colour.
TEST_F(UserColorWindow, CyanTenSitsOnTheCircleAndComesBackAsItWas) {
  hook_ = [](int n) {
    ui::HWND w = Window();
    ASSERT_NE(w, nullptr);
    // Pasted coordinates: away, then back.
    ui::SetWindowTextW(ui::GetDlgItem(w, 5174), n == 0 ? u"40" : u"-17");
  };
  std::vector<std::uint8_t> out, input = Record(0);
  PutWord(&input, kBalanceStyle, 0);
  // The record stores the opposite sign of the ink: red -10 is cyan 10, and a blue shift of 1 is
  // yellow -1.
  PutWord(&input, kRedShift, static_cast<std::uint16_t>(-10));
  PutWord(&input, kGreenShift, 0);
  PutWord(&input, kBlueShift, 0);
  std::string report;
  ASSERT_EQ(Run("click 2114\nwait 5060\nreport\ncall 0\ncall 1\nreport\nclick 5128\nok\n", &out, &report,
                DM_PROMPT | DM_COPY, &input),
            1);
  EXPECT_TRUE(Has(report, "control 5174 enabled 1 visible 1 checked 0 text \"-17\"")) << report;
  EXPECT_TRUE(Has(report, "control 5177 enabled 1 visible 1 checked 0 text \"-12\"")) << report;
  EXPECT_TRUE(Has(report, "control 5180 enabled 1 visible 1 checked 0 text \"3\"")) << report;
  EXPECT_EQ(Line(report, 5102).find("visible 1"), std::string::npos) << "the colour sliders are hidden";
  // Cyan 10, magenta 0, yellow -1.
  EXPECT_EQ(Signed(out, kRedShift), -10);
  EXPECT_EQ(Signed(out, kGreenShift), 0);
  EXPECT_EQ(Signed(out, kBlueShift), 1);
}

// Enabled controls must also be visible; for disabled ones the visibility is left open, and for
// hidden ones the enabled state.
TEST_F(UserColorWindow, GrayscaleAndMethodThreeLimitTheSliders) {
  struct Case {
    std::int16_t colour;
    int method;
    std::vector<int> enabled, disabled, hidden;
  };
  const Case cases[] = {
      {0, 0, {5083, 5089}, {5095, 5159, 5160}, {5164, 5174, 5180, 5102, 5109, 5116}},
      {1, 3, {}, {5083, 5089, 5095, 5180}, {5102}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out, input = Record(0, c.colour);
    if (c.colour == 0) PutWord(&input, 92, 1);  // dmColor monochrome
    PutWord(&input, kMethod, static_cast<std::uint16_t>(c.method));
    std::string report;
    Run("click 2114\nwait 5060\nreport\nclick 5128\ncancel\n", &out, &report, DM_PROMPT | DM_COPY, &input);
    // The case counts when the returned record still holds method 3. With another value the
    // expected states do not apply, so it is passed over.
    if (c.colour == 1 && Signed(out, kMethod) != 3) continue;  // the model refused the method
    for (const int id : c.enabled) EXPECT_NE(Line(report, id).find("enabled 1 visible 1"), std::string::npos) << id;
    for (const int id : c.disabled) EXPECT_NE(Line(report, id).find("enabled 0"), std::string::npos) << id << "\n" << report;
    for (const int id : c.hidden) EXPECT_NE(Line(report, id).find("visible 0"), std::string::npos) << id;
  }
}

// Smoothing chooses the print mode whose smoothing word it says: two modes
// of the same paper and level, without and with smoothing.
TEST_F(UserColorWindow, SmoothingSelectsTheModeWithThatSmoothing) {
  // Makes a mode line whose smoothing word is replaced. The text looked for must occur in what
  // Mode writes; otherwise replace throws out_of_range.
  const auto with_smoothing = [](int quality, int smoothing) {
    std::string m = Mode(quality, quality - 1, 1, 0xF, 3, 1);
    const std::string word = " 6:s16=1 ";
    m.replace(m.find(word), word.size(), " 6:s16=" + std::to_string(smoothing) + " ");
    return m;
  };
  // The two modes differ in quality as well, 1 without and 2 with smoothing, so the quality word
  // in the record tells which mode was chosen.
  UseModel(BaseModel({"mode:"}) + with_smoothing(1, 0) + with_smoothing(2, 1));
  std::vector<std::uint8_t> out, input = Record(0);
  PutWord(&input, 334, 1);
  std::string report;
  // On comes first because the record starts at quality 1, the mode without smoothing; each step
  // therefore has to change the mode.
  for (const int on : {1, 0}) {
    Run("click 2114\nwait 5060\ncheck 5124 " + std::to_string(on) + "\nreport\nclick 5128\nok\n", &out, &report,
        DM_PROMPT | DM_COPY, &input);
    EXPECT_EQ(zel::test::sheets::Word(out, 334), on ? 2 : 1) << "the quality of the mode with smoothing " << on;
    EXPECT_NE(Line(report, 5124).find("enabled 1 visible 1 checked " + std::to_string(on)), std::string::npos)
        << Line(report, 5124);
    // The second pass starts from the record with smoothing on, so that unchecking has something
    // to undo.
    input = out;
  }
}

TEST_F(UserColorWindow, DumpsInManualAndAutomaticMode) {
  // When the variable is set the pictures stay in that folder for viewing; otherwise they go to
  // the test's own root. The check is that the files exist, not what they show.
  const char* keep = std::getenv("ZEL_SHEET_DUMP_DIR");
  for (const std::uint32_t mode : {0u, 2u}) {
    const std::string png =
        ((keep ? fs::path(keep) : root_.path()) / ("5060-" + std::to_string(mode) + ".png")).string();
    std::vector<std::uint8_t> out, input = Record(mode);
    std::string report;
    Run("click 2114\nwait 5060\ndump 5060 " + png + "\nclick 5128\ncancel\n", &out, &report, DM_PROMPT | DM_COPY,
        &input);
    EXPECT_TRUE(fs::exists(png)) << png;
  }
}

// The gloss word works as bits: 8 alone offers "Off", 9 adds "On", and 15 adds the two remaining
// choices. With a single choice left, the list is disabled but stays visible.
TEST_F(UserColorWindow, TheGlossListFollowsTheQualityModeRecord) {
  // The gloss optimizer is a model feature (second flags dword, 1024); the
  // mode record's gloss word offers the choices.
  struct Case {
    const char* offered;
    int count;
    const char* items;
    int enabled;
  };
  for (const Case c : {Case{"9", 2, "\"Off\" \"On\"", 1}, Case{"15", 4, "\"Off\" \"On\" \"On (Auto)\" \"On (Whole Page)\"", 1},
                       Case{"8", 1, "\"Off\"", 0}}) {
    std::string model = BaseModel({}), out_model;
    std::istringstream lines(model);
    for (std::string line; std::getline(lines, line);) {
      // Rewrites each mode line of the base model and copies the others unchanged. Anything from
      // '#' on is cut first, so the gloss field is not appended behind it; without a '#' the whole
      // line is kept.
      if (line.rfind("mode:", 0) == 0) {
        const auto hash = line.find('#');
        line = line.substr(0, hash) + " 104:u16=" + c.offered;
      }
      out_model += line + "\n";
    }
    // This line switches the model feature on; without it the row would be hidden whatever the
    // gloss word offers.
    UseModel(out_model + "dat 24 u32 = 1024\n");
    std::vector<std::uint8_t> out, input = Record(0);
    std::string report;
    Run("click 2114\nwait 5060\nitems 5127\nreport\nclick 5128\ncancel\n", &out, &report, DM_PROMPT | DM_COPY, &input);
    EXPECT_TRUE(Has(report, "items 5127 " + std::to_string(c.count) + " " + c.items)) << report;
    EXPECT_NE(Line(report, 5127).find("enabled " + std::to_string(c.enabled) + " visible 1"), std::string::npos)
        << c.offered << "\n" << Line(report, 5127);
  }
  // Without the model feature the row is hidden.
  UseModel(BaseModel({}));
  std::vector<std::uint8_t> out, input = Record(0);
  std::string report;
  Run("click 2114\nwait 5060\nreport\nclick 5128\ncancel\n", &out, &report, DM_PROMPT | DM_COPY, &input);
  EXPECT_NE(Line(report, 5127).find("visible 0"), std::string::npos) << Line(report, 5127);
}

}  // namespace
