// Hover hints of the main page and the favourites dialog through the staged
// sheet library on the layer's manual clock: the pointer moved by the
// harness's sheet script, the popup read back as the screen holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/ui/sheet/com_tip.h"
#include "driver/ui/sheet/sheet_session.h"
#include "driver/ui/tests/model_descriptions.h"
#include "driver/ui/tests/sheet_fixture.h"
#include "platform/text.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/dialogs/property_sheet.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/monitors.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"

namespace {

using namespace zel::drvui;
namespace ui = zel::ui;

class Hints : public zel::test::sheets::MainPageSheets {
 protected:
  void SetUp() override {
    MainPageSheets::SetUp();
    clock_ = std::make_shared<zel::ui::ManualClock>();
    zel::ui::SetUiClock(clock_);
    // The clock runs at two fifths of real time, so that the script's steps
    // (one per 20 ms of the clock) stay far inside the tooltip's delay; the
    // delay itself is passed with "advance".
    mover_ = std::thread([this] {
      while (!stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        clock_->Advance(2);
      }
    });
  }
  void TearDown() override {
    stop_ = true;
    if (mover_.joinable()) mover_.join();
    zel::ui::SetUiClock(nullptr);
    MainPageSheets::TearDown();
  }
  std::string Report(const std::string& script) {
    std::vector<std::uint8_t> out;
    std::string report;
    EXPECT_EQ(Run(script + "cancel\n", &out, &report), 2);
    return report;
  }
  std::shared_ptr<zel::ui::ManualClock> clock_;
  std::thread mover_;
  std::atomic<bool> stop_{false};
};

// The line of the report that starts with "hint".
std::vector<std::string> HintLines(const std::string& report) {
  std::vector<std::string> lines;
  for (std::size_t at = report.find("hint "); at != std::string::npos; at = report.find("\nhint ", at + 1)) {
    if (report[at] == '\n') ++at;
    std::size_t end = report.find(" at ", at);
    const std::size_t none = report.find("hint none", at);
    if (none == at) end = at + 9;
    else end = report.find('\n', end);
    lines.push_back(report.substr(at, end - at));
  }
  return lines;
}

struct Placed {
  std::string text;
  int x = 0, y = 0, width = 0, height = 0;
};

// The hints of a report, in order; an empty text for "hint none".
std::vector<Placed> Placements(const std::string& report) {
  std::vector<Placed> out;
  for (const std::string& line : HintLines(report)) {
    Placed p;
    if (line != "hint none") {
      const std::size_t open = line.find('"'), close = line.rfind('"');
      p.text = line.substr(open + 1, close - open - 1);
      std::sscanf(line.c_str() + close + 1, " at %d %d size %d %d", &p.x, &p.y, &p.width, &p.height);
    }
    out.push_back(p);
  }
  return out;
}

// The widest line of a text in the hint font (8-point MS Shell Dlg), by the
// layer's own text measure.
int WidestLine(const std::u16string& text) {
  ui::HDC dc = ui::GetDC(nullptr);
  ui::LOGFONTW lf;
  lf.lfHeight = -ui::MulDiv(8, ui::GetDeviceCaps(dc, ui::LOGPIXELSY), 72);
  lf.lfWeight = 400;
  zel::U16Copy(lf.lfFaceName, ui::LF_FACESIZE, u"MS Shell Dlg");
  ui::HFONT font = ui::CreateFontIndirectW(&lf);
  ui::HGDIOBJ old = ui::SelectObject(dc, font);
  int widest = 0;
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t to = text.find(u'\n', from);
    if (to == std::u16string::npos) to = text.size();
    const std::u16string line = text.substr(from, to - from);
    ui::RECT r{0, 0, 0, 0};
    ui::DrawTextW(dc, line.c_str(), -1, &r, ui::DT_SINGLELINE | ui::DT_CALCRECT | ui::DT_NOPREFIX);
    widest = std::max(widest, static_cast<int>(r.right - r.left));
    from = to + 1;
  }
  ui::SelectObject(dc, old);
  ui::DeleteObject(font);
  ui::ReleaseDC(nullptr, dc);
  return widest;
}

// The table: ranges, shared strings, and controls and templates without a
// hint.
TEST(HintTable, EachControlsStringByTemplate) {
  const struct {
    int template_id, control, string;
  } cases[] = {
      {900, 2103, 2400}, {900, 2148, 2428}, {900, 7000, 7016}, {900, 7008, 7016}, {900, 7011, 0},
      {900, 7019, 7016}, {900, 7010, 7017}, {900, 2131, 0},    {901, 2509, 2704}, {901, 2510, 2704},
      {901, 2552, 2737}, {902, 2846, 2941}, {5400, 5410, 5485}, {5400, 5413, 0},  {5540, 5548, 5652},
      {6400, 6406, 6431}, {6400, 6407, 6431}, {5060, 5175, 5340}, {5850, 5853, 5931}, {5850, 5855, 5932},
      {5850, 5857, 5934}, {5850, 5858, 0},   {5850, 5863, 5939}, {903, 2103, 0},    {31108, 31105, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HintStringId(c.template_id, c.control, nullptr), c.string) << c.template_id << " " << c.control;
}

// The document-type radios of the duplex-density dialog: the hint of the
// radio's own number, at most as far past the first as the model's
// duplex-density table has entries.
class DuplexDensityHints : public zel::test::sheets::MainPageSheets {};

TEST_F(DuplexDensityHints, TheRadiosHintsStopAtTheModelsTable) {
  // Entries: user setting, text, text and photo, photo (kind, density,
  // drying time, preset flag).
  const std::string table =
      "ext: 0:u16=0 2:u16=0 4:u16=0 6:u16=0\next: 0:u16=2 2:u16=10 4:u16=0 6:u16=1\n"
      "ext: 0:u16=3 2:u16=20 4:u16=10 6:u16=1\next: 0:u16=4 2:u16=30 4:u16=20 6:u16=1\n";
  const struct Case {
    int entries;
    int expected[5];  // radios 6480 to 6484
  } cases[] = {
      {4, {6490, 6491, 6492, 6493, 6494}},
      {2, {6490, 6491, 6492, 6492, 6492}},
      {0, {6490, 6490, 6490, 6490, 6490}},
  };
  for (const Case& c : cases) {
    std::string model = zel::test::models::BaseModel({});
    std::size_t at = 0;
    for (int i = 0; i < c.entries; ++i) at = table.find('\n', at) + 1;
    UseModel(model + table.substr(0, at));
    std::vector<std::uint8_t> scratch(1208, 0);
    CSheetSession session;
    session.settings = CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200");
    ASSERT_NE(session.settings, nullptr);
    for (int j = 0; j < 5; ++j)
      EXPECT_EQ(HintStringId(6400, 6480 + j, &session), c.expected[j]) << c.entries << " entries, radio " << 6480 + j;
    EXPECT_EQ(HintStringId(6400, 6485, &session), 0);
    EXPECT_EQ(HintStringId(6400, 6406, &session), 6431);
  }
}

// Before the tooltip's delay (500 ms) nothing, after it the hint.
const char kRest[] = "advance 300\nadvance 1\nhint\nadvance 300\nadvance 1\nhint\n";

TEST_F(Hints, RestingOnAControlShowsItsHintAfterTheDelay) {
  const std::vector<Placed> hints = Placements(Report(std::string("hover 2103\n") + kRest));
  ASSERT_EQ(hints.size(), 2u);
  EXPECT_EQ(hints[0].text, "") << "before the delay";
  const std::string two_lines = "Selects the type of paper to print on.\nChoose the paper loaded in the printer.";
  EXPECT_EQ(hints[1].text, two_lines);
  // Two lines: word-break layout, as wide as the longer line plus the size
  // bitmap (24) and 20.
  EXPECT_EQ(hints[1].width, WidestLine(zel::ToUtf16(two_lines)) + 44);
  EXPECT_GE(hints[1].height, 36) << "at least the size bitmap's 26 + 10";
}

// Near the right edge the popup ends at it; near the bottom it sits above
// the pointer (5 pixels apart). The monitor is made to end just past the
// control.
TEST_F(Hints, NearTheScreensEdgesThePopupStaysOnIt) {
  struct Case {
    int right_margin, bottom_margin;
  } cases[] = {{40, 400}, {800, 10}};
  for (const Case& c : cases) {
    ui::RECT control{};
    hook_ = [&](int) {
      ui::HWND top = ui::GetActiveWindow();
      auto* page = reinterpret_cast<ui::HWND>(ui::SendMessageW(top, ui::PSM_GETCURRENTPAGEHWND, 0, 0));
      ui::GetWindowRect(ui::GetDlgItem(page, 2148), &control);
      const int cx = (control.left + control.right) / 2, cy = (control.top + control.bottom) / 2;
      const ui::RECT screen{0, 0, cx + c.right_margin, cy + c.bottom_margin};
      ui::SetMonitors({ui::MonitorLayout{screen, screen, true}});
    };
    const std::vector<Placed> hints = Placements(Report(std::string("call 1\nhover 2148\n") + kRest));
    ui::SetMonitors({});
    ASSERT_EQ(hints.size(), 2u);
    const Placed& h = hints[1];
    ASSERT_EQ(h.text, "Restores all settings of the driver to their defaults.");
    const int cx = (control.left + control.right) / 2, cy = (control.top + control.bottom) / 2;
    if (c.right_margin < h.width)
      EXPECT_EQ(h.x + h.width, cx + c.right_margin) << "ends at the right edge";
    else
      EXPECT_EQ(h.x, cx) << "at the pointer";
    if (c.bottom_margin < h.height)
      EXPECT_EQ(h.y, cy - h.height - 5) << "above the pointer";
    else
      EXPECT_EQ(h.y, cy + 21) << "just under the pointer";
  }
}

// The paper-size hint names the page on a roll source (source flag
// 0x4000), the paper otherwise.
TEST_F(Hints, ThePaperSizeHintFollowsTheSource) {
  struct Case {
    std::uint32_t flags;
    const char* hint;
  } cases[] = {{0x84001, "Selects the size of the page."}, {0x80000, "Selects the size of the paper."}};
  for (const Case& c : cases) {
    UseModel(zel::test::models::SourceModel({}, c.flags));
    const std::vector<Placed> hints = Placements(Report(std::string("hover 2124\n") + kRest));
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints[1].text, c.hint) << std::hex << c.flags;
  }
}

// The favourites dialog's own hints, and none anywhere with the hint
// option off (UI flag 0x100).
TEST_F(Hints, TheDialogsHintsAndTheOptionThatSwitchesThemOff) {
  const std::string script = std::string("hover 2119\n") + kRest + "click 2119\nwait 5400\nhover 5412\n" + kRest +
                             "cancel\npage 902\nhover 2846\n" + kRest;
  std::vector<Placed> hints = Placements(Report(script));
  ASSERT_EQ(hints.size(), 6u);
  EXPECT_EQ(hints[1].text, "Saves the current settings as a favorite, or deletes favorites.");
  EXPECT_EQ(hints[3].text, "Closes this window.");
  EXPECT_EQ(hints[5].text, "Selects the display language. Close the screen and open it again to use the selected language.");

  {
    std::vector<std::uint8_t> scratch(1208, 0);
    std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
    ASSERT_NE(data, nullptr);
    const std::uint32_t flags = 0x100;
    ASSERT_EQ(data->Reg().WriteStoredValue(120, &flags, 4, 0), 0u);
  }
  hints = Placements(Report(script));
  ASSERT_EQ(hints.size(), 6u);
  for (const Placed& h : hints) EXPECT_EQ(h.text, "");
}

// The page set-up page's hints.
TEST_F(Hints, ThePageSetUpPageExplainsItsControls) {
  for (const auto& [id, text] : {std::pair{2503, "Prints the page in landscape orientation."},
                                 std::pair{2552, "Puts the settings of this page back to their defaults."}}) {
    const std::vector<Placed> hints = Placements(Report("page 901\nhover " + std::to_string(id) + "\n" + kRest));
    ASSERT_EQ(hints.size(), 2u) << id;
    EXPECT_EQ(hints[1].text, text) << id;
  }
}

}  // namespace
