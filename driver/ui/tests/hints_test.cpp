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

#include "driver/ui/tests/sheet_fixture.h"
#include "platform/text.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/text_draw.h"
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

}  // namespace
