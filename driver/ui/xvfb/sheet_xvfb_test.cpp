// Under Xvfb: the document and printer sheets shown through the X11
// presenter, their pages dumped as the screen shows them, and keys typed
// through the X server (XTEST) arriving in a page's edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "driver/settings/data.h"
#include "driver/support/session_block.h"
#include "driver/ui/pages/prop_pages.h"
#include "driver/ui/sheet/sheet_session.h"
#include "driver/ui/tests/model_descriptions.h"
#include "driver/ui/tests/sheet_fixture.h"
#include "platform/private_profile.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/property_sheet.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/painting.h"

// Last: Xlib's macros would break the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/ui/xvfb/x_user.h"

namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;
using zel::test::sheets::PropertySheets;

void Press(Display* d, KeySym ks) {
  const KeyCode kc = XKeysymToKeycode(d, ks);
  XTestFakeKeyEvent(d, kc, True, 0);
  XTestFakeKeyEvent(d, kc, False, 0);
  XSync(d, False);
}

bool Viewable(Display* d, Window x) {
  XWindowAttributes a;
  return x != 0 && XGetWindowAttributes(d, x, &a) && a.map_state == IsViewable;
}

// Keys go to the window under the pointer.
void PointInto(Display* d, Window x) {
  int ox = 0, oy = 0;
  Window child = 0;
  XTranslateCoordinates(d, x, DefaultRootWindow(d), 20, 20, &ox, &oy, &child);
  XTestFakeMotionEvent(d, -1, ox, oy, 0);
  XSync(d, False);
}

// The user at the display on a thread of its own: waits until ready (given
// the connection and the window it found), points into that window and
// acts. failed: 1 without a display, 2 when never ready.
std::thread User(std::atomic<int>* failed, std::function<bool(Display*, Window*)> ready,
                 std::function<void(Display*)> act) {
  return std::thread([=] {
    Display* d = ui::OpenDisplayWithin();
    if (!d) {
      *failed = 1;
      return;
    }
    Window x = 0;
    if (!ui::WaitFor([&] { return ready(d, &x); })) {
      *failed = 2;
      XCloseDisplay(d);
      return;
    }
    PointInto(d, x);
    act(d);
    XCloseDisplay(d);
  });
}

// The edit of the sheet's current page once it has the focus with all its
// text selected (the script's "focus" step).
ui::HWND FocusedEdit(ui::HWND sheet, int id) {
  auto* page = reinterpret_cast<ui::HWND>(ui::SendMessageW(sheet, ui::PSM_GETCURRENTPAGEHWND, 0, 0));
  ui::HWND edit = page ? ui::GetDlgItem(page, id) : nullptr;
  if (!edit || !ui::IsWindowVisible(edit)) return nullptr;
  ui::DWORD from = 0, to = 0;
  ui::SendMessageW(edit, ui::EM_GETSEL, reinterpret_cast<ui::WPARAM>(&from), reinterpret_cast<ui::LPARAM>(&to));
  const auto length = ui::GetWindowTextString(edit).size();
  return length > 0 && from == 0 && to == length ? edit : nullptr;
}

class SheetsUnderXvfb : public PropertySheets {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_TRUE(ui::DisplayUp());
    PropertySheets::SetUp();
    if (HasFatalFailure()) return;
    Languages("[Module]\nLanguage=1033\n[Selector]\n1=ids:1033,1041\n5=1033\n");
    const char* keep = std::getenv("ZEL_SHEET_DUMP_DIR");
    folder_ = keep ? fs::path(keep) : root_.path();
    ASSERT_TRUE(ui::StartPresenter(nullptr));
  }
  void TearDown() override {
    ui::StopPresenter();
    PropertySheets::TearDown();
  }
  std::string Png(const std::string& name) const { return (folder_ / (name + ".png")).string(); }

  fs::path folder_;
};

TEST_F(SheetsUnderXvfb, ThePagesShowAndAPagesEditTakesTypedKeys) {
  std::atomic<int> failed{0};
  ui::HWND sheet = nullptr, edit = nullptr;
  std::thread user = User(
      &failed,
      [&](Display* d, Window* x) {
        sheet = ui::FindWindowW(nullptr, u"Queue");
        *x = sheet ? ui::PresentedWindow(sheet) : 0;
        return Viewable(d, *x) && (edit = FocusedEdit(sheet, 2509)) != nullptr;
      },
      [](Display* d) {
        for (KeySym k : {XK_1, XK_2}) Press(d, k);
      });
  std::vector<std::uint8_t> input = PrinterRecord();
  std::vector<std::uint8_t> output = input;
  std::string report;
  const std::string script = "page 901\nfocus 2509\nexpect 2509 12\ndump 901 " + Png("xvfb-901") +
                             "\npage 900\ndump 900 " + Png("xvfb-900") + "\npage 902\ndump 902 " + Png("xvfb-902") +
                             "\nok\n";
  EXPECT_EQ(Sheet(false, script, &output, &input, zel::drvui::DM_PROMPT | zel::drvui::DM_COPY, &report), 1);
  user.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(report, "dump 901 1\ndump 900 1\ndump 902 1\n");
  for (const char* page : {"xvfb-900", "xvfb-901", "xvfb-902"}) EXPECT_GT(fs::file_size(Png(page)), 1000u) << page;
  // The printer sheet shows as well.
  EXPECT_EQ(Sheet(true, "dump 31108 " + Png("xvfb-31108") + "\nok\n", nullptr, nullptr, 0, &report), 1);
  EXPECT_EQ(report, "dump 31108 1\n");
}

// StudioDriverUi64's page set-up page on the display: five digits typed
// through the X server stop at the copies edit's four, and leaving the
// edit keeps them.
TEST_F(SheetsUnderXvfb, ThePageSetUpPageTakesFourCopiesDigits) {
  std::atomic<int> failed{0};
  ui::HWND sheet = nullptr;
  std::thread user = User(
      &failed,
      [&](Display* d, Window* x) {
        sheet = ui::FindWindowW(nullptr, u"Queue");
        *x = sheet ? ui::PresentedWindow(sheet) : 0;
        return Viewable(d, *x) && FocusedEdit(sheet, 2509) != nullptr;
      },
      [](Display* d) {
        for (KeySym k : {XK_5, XK_4, XK_3, XK_2, XK_1}) Press(d, k);
      });
  std::vector<std::uint8_t> input = PrinterRecord();
  std::vector<std::uint8_t> output = input;
  std::string report;
  const std::string script = "page 901\nfocus 2509\nexpect 2509 5432\nfocus 2503\nclick 2503\ndump 901 " +
                             Png("xvfb-901-studio") + "\nok\n";
  EXPECT_EQ(Sheet(false, script, &output, &input, zel::drvui::DM_PROMPT | zel::drvui::DM_COPY, &report), 1);
  user.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(report, "dump 901 1\n");
  EXPECT_EQ(zel::test::sheets::Word(output, 86), 5432);
  EXPECT_EQ(zel::test::sheets::Word(output, 76), 2) << "landscape";
  EXPECT_GT(fs::file_size(Png("xvfb-901-studio")), 1000u);
}

// The main page and its quality details dialog on the display: the Right
// key typed through the X server moves the level trackbar from level 2 over
// the greyed level 3 to level 4.
TEST_F(SheetsUnderXvfb, TheQualityDetailsTakeTheRightKeyFromTheXServer) {
  UseModel(zel::test::models::LevelModel());
  std::atomic<int> failed{0};
  std::thread user = User(
      &failed,
      [](Display* d, Window* x) {
        ui::HWND dialog = ui::FindWindowW(nullptr, u"Quality Details");
        ui::HWND bar = dialog ? ui::GetDlgItem(dialog, 5014) : nullptr;
        *x = dialog ? ui::PresentedWindow(dialog) : 0;
        // The trackbar, the first control that takes the focus, has it once
        // the dialog shows the level in force.
        return bar && ui::GetWindowTextString(ui::GetDlgItem(dialog, 5011)) == u"Fine" && Viewable(d, *x);
      },
      [](Display* d) { Press(d, XK_Right); });
  std::vector<std::uint8_t> input = PrinterRecord();
  std::vector<std::uint8_t> output = input;
  std::string report;
  const std::string script = "dump 900 " + Png("xvfb-main-900") + "\nchoose 2106 Detailed...\nwait 5010\n"
                             "expect 5011 Super Fine\ndump 5010 " + Png("xvfb-5010") +
                             "\nclick 5022\nok\n";
  EXPECT_EQ(Sheet(false, script, &output, &input, zel::drvui::DM_PROMPT | zel::drvui::DM_COPY, &report), 1);
  user.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(report, "dump 900 1\ndump 5010 1\n");
  EXPECT_EQ(zel::test::sheets::Word(output, 334), 2) << "the level-4 mode";
  for (const char* picture : {"xvfb-main-900", "xvfb-5010"}) EXPECT_GT(fs::file_size(Png(picture)), 1000u) << picture;
}

// The paper dialogs as the display shows them: the roll-paper options of a
// roll source, the overflow amount of its four-edge variant and the
// paper check of a paper that variant cannot feed, over the main page.
TEST_F(SheetsUnderXvfb, ThePaperDialogsShow) {
  using namespace zel::test::models;
  UseModel(WithPaper(BorderlessModel(false, 0x480000, ""), 1, "16:u32=0xEF"));
  std::vector<std::uint8_t> input = PrinterRecord();
  std::vector<std::uint8_t> output = input;
  std::string report;
  const std::string script = "dump 900 " + Png("xvfb-paper-900") + "\ncheck 2125 1\nclick 2127\nwait 5700\ndump 5700 " +
                             Png("xvfb-5700") + "\nclick 5710\nchoose 2124 Letter\nwait 5500\ndump 5500 " +
                             Png("xvfb-5500") + "\nclick 5505\ncheck 2125 0\ndump 900 " + Png("xvfb-paper-900-plain") +
                             "\nok\n";
  EXPECT_EQ(Sheet(false, script, &output, &input, zel::drvui::DM_PROMPT | zel::drvui::DM_COPY, &report), 1);
  EXPECT_EQ(report, "dump 900 1\ndump 5700 1\ndump 5500 1\ndump 900 1\n");
  // The roll source's options.
  UseModel(SourceModel({}, 0x84001));
  input = PrinterRecord();
  output = input;
  EXPECT_EQ(Sheet(false, "click 2128\nwait 5810\ndump 5810 " + Png("xvfb-5810") + "\nclick 5817\nok\n", &output, &input,
                  zel::drvui::DM_PROMPT | zel::drvui::DM_COPY, &report),
            1);
  EXPECT_EQ(report, "dump 5810 1\n");
  // The user paper sizes with a roll width list and a saved paper.
  DataFileLines(std::string(zel::test::kUiBundleLines) +
                "ModelNameI=QM8200\nUcfFileI=QM8200.ucf\n[ZELPaperInfo]\nUserDefineWidth=1440,2160,3240\n");
  input = PrinterRecord();
  output = input;
  EXPECT_EQ(Sheet(false,
                  "choose 2124 User Defined Size\nwait 5540\nclick 5555\nchoose 5563 152.4\ntype 5545 Square 6\n"
                  "click 5557\ndump 5540 " +
                      Png("xvfb-5540") + "\nclick 5560\nok\n",
                  &output, &input, zel::drvui::DM_PROMPT | zel::drvui::DM_COPY, &report),
            1);
  EXPECT_EQ(report, "dump 5540 1\n");
  for (const char* picture :
       {"xvfb-paper-900", "xvfb-5700", "xvfb-5500", "xvfb-5810", "xvfb-paper-900-plain", "xvfb-5540"})
    EXPECT_GT(fs::file_size(Png(picture)), 1000u) << picture;
}

TEST_F(SheetsUnderXvfb, ATwoLineHintShowsItsIconAndBothLines) {
  std::vector<std::uint8_t> input = PrinterRecord();
  std::vector<std::uint8_t> output = input;
  std::string report;
  EXPECT_EQ(Sheet(false, "hover 2103\ndumphint " + Png("xvfb-hint-2103") + "\nhover 2148\nok\n", &output, &input,
                  zel::drvui::DM_PROMPT | zel::drvui::DM_COPY, &report),
            1);
  EXPECT_EQ(report, "dumphint 1\n");
  EXPECT_GT(fs::file_size(Png("xvfb-hint-2103")), 500u);
}

TEST_F(SheetsUnderXvfb, TheFavouritesDialogShowsTwoFavouritesAndTheComparison) {
  DataFileLines(std::string(zel::test::kUiBundleLines) + "ModelNameI=QM8200\nUcfFileI=QM8200.ucf\n");
  std::vector<std::uint8_t> input = PrinterRecord();
  std::vector<std::uint8_t> output = input;
  std::string report;
  EXPECT_EQ(Sheet(false,
                  "choose 2103 Luster\nclick 2119\nwait 5400\ntype 5404 Luster 4x6\ntype 5406 Wedding prints\n"
                  "click 5410\ntype 5404 Glossy proofs\nclick 5410\nchoose 5402 Luster 4x6\ndump 5400 " +
                      Png("xvfb-5400") + "\ncancel\nok\n",
                  &output, &input, zel::drvui::DM_PROMPT | zel::drvui::DM_COPY, &report),
            1);
  EXPECT_EQ(report, "dump 5400 1\n");
  EXPECT_GT(fs::file_size(Png("xvfb-5400")), 1000u);
}

// Restore defaults with a stamp bitmap over 15 MiB: the refusal shows as a
// message over the sheet.
TEST_F(SheetsUnderXvfb, AnOverSizeStampBitmapIsRefusedOnScreen) {
  DataFileLines(std::string(zel::test::kUiBundleLines) + "ModelNameI=QM8200\nWatFileI=QM8200.QM8200U.wat\n");
  fs::path bitmap;
  {
    std::vector<std::uint8_t> scratch(1208, 0);
    std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
    ASSERT_NE(data, nullptr);
    char16_t path[260] = {};
    ASSERT_EQ(data->CWat::GetBitmapPath(0, path, 260), 1);
    bitmap = zel::PathFromU16(path);
  }
  // "BM", a 40-byte header of 2000 x 2000 in 24 bits, and one byte over.
  std::string big(0xF00001, '\0');
  const std::uint32_t words[] = {40, 2000, 2000};
  big[0] = 'B';
  big[1] = 'M';
  std::memcpy(&big[14], words, sizeof words);
  big[26] = 1;
  big[28] = 24;
  zel::test::WriteFile(bitmap, big);
  std::vector<std::uint8_t> input = PrinterRecord();
  std::vector<std::uint8_t> output = input;
  std::string report;
  EXPECT_EQ(Sheet(false, "click 2148\nok\ndump 0 " + Png("xvfb-stamp-too-large") + "\nok\nok\n", &output, &input,
                  zel::drvui::DM_PROMPT | zel::drvui::DM_COPY, &report),
            1);
  EXPECT_EQ(report, "dump 0 1\n");
  EXPECT_GT(fs::file_size(Png("xvfb-stamp-too-large")), 500u);
}

// The current-settings window shown at start beside the sheet, with the
// sheet illustration and the paper-feed picture in its list.
TEST_F(SheetsUnderXvfb, TheCurrentSettingsWindowShowsBesideTheSheet) {
  {
    std::vector<std::uint8_t> scratch(1208, 0);
    std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
    ASSERT_NE(data, nullptr);
    const std::uint32_t show = 0x20;
    ASSERT_EQ(data->Reg().WriteStoredValue(120, &show, 4, 0), 0u);
  }
  int dumped = -1;
  bool presented = false;
  hook_ = [&](int) {
    ui::HWND w = ui::FindWindowW(nullptr, u"Current Settings");
    if (!w) return;
    presented = ui::PresentedWindow(w) != 0 && ui::IsWindowVisible(w);
    ui::UpdateWindow(w);
    dumped = ui::DumpWindowPng(w, Png("xvfb-current-settings"));
  };
  std::vector<std::uint8_t> input = PrinterRecord();
  std::vector<std::uint8_t> output = input;
  std::string report;
  EXPECT_EQ(Sheet(false, "call 0\ndump 900 " + Png("xvfb-900-beside") + "\ncancel\n", &output, &input,
                  zel::drvui::DM_PROMPT | zel::drvui::DM_COPY, &report),
            2);
  EXPECT_TRUE(presented);
  EXPECT_EQ(dumped, 0);
  EXPECT_GT(fs::file_size(Png("xvfb-current-settings")), 1000u);
}

// The place of a control in its window's client area.
ui::RECT ClientRectOf(ui::HWND window, int id) {
  ui::RECT r{};
  ui::HWND item = ui::GetDlgItem(window, id);
  if (!item || !ui::GetWindowRect(item, &r)) return ui::RECT{};
  ui::POINT a{r.left, r.top}, b{r.right, r.bottom};
  ui::ScreenToClient(window, &a);
  ui::ScreenToClient(window, &b);
  return ui::RECT{a.x, a.y, b.x, b.y};
}

// Pixels of a rectangle of an X window's picture (0x00RRGGBB) that pass.
int CountPixels(const std::vector<std::uint32_t>& pixels, int width, int height, const ui::RECT& r,
                const std::function<bool(int, int, int)>& pass) {
  int n = 0;
  for (int y = std::max(0, r.top); y < std::min(height, r.bottom); ++y)
    for (int x = std::max(0, r.left); x < std::min(width, r.right); ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      if (pass(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF))) ++n;
    }
  return n;
}

// The user colour window in manual mode beside the sheet as the X server
// shows it: its colour circle in colour, source and preview pictures that
// are not black, the Close button with its label inside the client area;
// Close clicked through the X server hides it.
TEST_F(SheetsUnderXvfb, TheUserColourWindowShowsItsCircleAndPreviewBesideTheSheet) {
  std::vector<std::uint8_t> input = PrinterRecord();
  const std::uint16_t colour = 1, manual = 0;
  std::memcpy(input.data() + 340, &colour, 2);
  std::memcpy(input.data() + 344, &manual, 2);
  std::atomic<int> failed{0};
  ui::HWND window = nullptr;
  int width = 0, height = 0, dumped = -1;
  std::vector<std::uint32_t> pixels;
  ui::RECT client{}, circle{}, source{}, preview{}, close{};
  std::thread user = User(
      &failed,
      [&](Display* d, Window* x) {
        window = ui::FindWindowW(nullptr, u"User Color Adjustment");
        *x = window && ui::IsWindowVisible(window) ? ui::PresentedWindow(window) : 0;
        return Viewable(d, *x);
      },
      [&](Display* d) {
        const Window x = ui::PresentedWindow(window);
        if (!ui::WaitForSettled(d, x)) return;
        ui::GetClientRect(window, &client);
        circle = ClientRectOf(window, 5164);
        source = ClientRectOf(window, 5161);
        preview = ClientRectOf(window, 5163);
        close = ClientRectOf(window, 5128);
        // On a loaded machine the picture can hold still between the frame
        // and the circle's or Close's painting: the picture is taken once
        // both show (or at the limit, for the checks below to report).
        ui::WaitFor([&] {
          pixels = ui::XWindowPixels(d, x, &width, &height);
          const bool painted =
              CountPixels(pixels, width, height, circle, [](int r, int g, int b) { return r > g + 60 && r > b + 60; }) > 200 &&
              CountPixels(pixels, width, height, close, [](int r, int g, int b) { return r + g + b < 200; }) > 20;
          if (!painted) std::this_thread::sleep_for(std::chrono::milliseconds(100));
          return painted;
        }, std::chrono::seconds(20));
        dumped = ui::DumpXWindowPng(d, x, Png("xvfb-5060-manual"));
        ui::FakeClick(d, x, (close.left + close.right) / 2, (close.top + close.bottom) / 2);
      });
  std::vector<std::uint8_t> output = input;
  std::string report;
  EXPECT_EQ(Sheet(false, "click 2114\nwait 5060\nexpect 2114 S&ettings...\ncancel\n", &output, &input,
                  zel::drvui::DM_PROMPT | zel::drvui::DM_COPY, &report),
            2);
  user.join();
  ASSERT_EQ(failed, 0);
  ASSERT_EQ(dumped, 0);
  EXPECT_FALSE(ui::IsWindowVisible(window)) << "Close hides it";
  // The X window shows the whole client area.
  EXPECT_EQ(width, client.right);
  EXPECT_EQ(height, client.bottom);
  const auto dominant = [](int c) {
    return [c](int r, int g, int b) {
      const int v[3] = {r, g, b};
      return v[c] > v[(c + 1) % 3] + 60 && v[c] > v[(c + 2) % 3] + 60;
    };
  };
  // The circle: 151 pixels square, red, green and blue parts of its wheel.
  EXPECT_EQ(circle.right - circle.left, 151);
  for (int c = 0; c < 3; ++c) EXPECT_GT(CountPixels(pixels, width, height, circle, dominant(c)), 200) << "channel " << c;
  // The 109 x 146 pictures: lit, and drawn pictures rather than a fill.
  for (const ui::RECT& r : {source, preview}) {
    EXPECT_GT(CountPixels(pixels, width, height, r, [](int red, int g, int b) { return red + g + b > 90; }),
              109 * 146 / 2);
    std::vector<std::uint32_t> shades;
    for (int y = r.top; y < r.bottom && y < height; ++y)
      for (int x = r.left; x < r.right && x < width; ++x) shades.push_back(pixels[static_cast<std::size_t>(y) * width + x]);
    std::sort(shades.begin(), shades.end());
    EXPECT_GT(std::unique(shades.begin(), shades.end()) - shades.begin(), 50);
  }
  // Close lies inside the client area with its dark label on a light face.
  EXPECT_GE(close.left, 0);
  EXPECT_GE(close.top, 0);
  EXPECT_LE(close.right, client.right);
  EXPECT_LE(close.bottom, client.bottom);
  const int dark = CountPixels(pixels, width, height, close, [](int r, int g, int b) { return r + g + b < 200; });
  const int light = CountPixels(pixels, width, height, close, [](int r, int g, int b) { return r + g + b > 540; });
  EXPECT_GT(dark, 20);
  EXPECT_GT(light, (close.right - close.left) * (close.bottom - close.top) / 2);
}

// The page set-up page's full set, added from the page's code.
ui::LONG FullSheetFunction(ui::PROPSHEETUI_INFO* info, ui::LPARAM l) {
  switch (info->Reason) {
    case ui::PROPSHEETUI_REASON_INIT:
      return CPropPageLayout::AddFullSetPage(info->hComPropSheet, info->pfnComPropSheet,
                                             reinterpret_cast<CSheetSession*>(info->lParamInit))
                 ? 1
                 : -1;
    case ui::PROPSHEETUI_REASON_GET_INFO:
      reinterpret_cast<ui::PROPSHEETUI_INFO_HEADER*>(l)->pTitle = u"Queue";
      return 1;
    case ui::PROPSHEETUI_REASON_SET_RESULT:
      info->Result = static_cast<std::uintptr_t>(reinterpret_cast<const ui::SETRESULT_INFO*>(l)->Result);
      return 1;
    default: return 1;
  }
}

// The full page on the display: its troubleshooting button without a
// target registered shows the error message, which Return typed through
// the X server closes.
TEST_F(SheetsUnderXvfb, TheFullPageSetUpPageTellsOfAMissingTroubleshootingTarget) {
  ui::InitCommonControls();
  fs::remove(Png("xvfb-troubleshooting"));  // of an earlier run in a kept folder
  std::atomic<int> failed{0};
  std::thread user = User(
      &failed,
      [&](Display* d, Window* x) {
        // Once the script has taken its picture: a Return at once would
        // close the box before the script's steps saw it.
        ui::HWND box = ui::FindWindowW(nullptr, u"Troubleshooting");
        *x = box ? ui::PresentedWindow(box) : 0;
        return Viewable(d, *x) && fs::exists(Png("xvfb-troubleshooting"));
      },
      [](Display* d) { Press(d, XK_Return); });
  const std::vector<std::uint8_t> record = PrinterRecord();
  SessionBlock* block = MakeSessionBlock(harness_.printer(), record.data(), 2);
  ASSERT_NE(block, nullptr);
  std::string report;
  ui::DWORD result = 0;
  {
    CSheetSession session;
    session.block = block;
    ASSERT_EQ(session.Init(1), 1);
    std::FILE* f = std::tmpfile();
    zel::spoolharness::SheetScript script({901}, f);
    std::string error;
    ASSERT_TRUE(script.Load("dump 901 " + Png("xvfb-901-full") + "\nclick 2542\nwait 0\ndump 0 " +
                                Png("xvfb-troubleshooting") + "\ndump 901 " + Png("xvfb-901-full-after") + "\nok\n",
                            &error))
        << error;
    script.Start();
    ui::CommonPropertySheetUIW(nullptr, &FullSheetFunction, reinterpret_cast<ui::LPARAM>(&session), &result);
    script.Stop();
    EXPECT_TRUE(script.Finished()) << script.Failure();
    std::rewind(f);
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, f)) report += buffer;
    std::fclose(f);
    session.block = nullptr;
  }
  delete block;
  user.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(result, 1u) << "OK ended the sheet, not the message";
  EXPECT_EQ(report, "dump 901 1\ndump 0 1\ndump 901 1\n");
  for (const char* name : {"xvfb-901-full", "xvfb-troubleshooting", "xvfb-901-full-after"})
    EXPECT_GT(fs::file_size(Png(name)), 1000u) << name;
}

// The harness program itself on the display: its presenter shows the
// sheet, the script dumps every page and OK writes the record out.
TEST_F(SheetsUnderXvfb, TheHarnessProgramShowsBothSheets) {
  ui::StopPresenter();  // the program presents its own windows
  const fs::path harness = zel::test::BinDir() / "spoolharness";
  ASSERT_TRUE(fs::exists(harness));
  const fs::path script = root_.path() / "sheet.script", out = root_.path() / "record.bin";
  zel::test::WriteFile(script, "page 901\ndump 901 " + Png("harness-901") + "\npage 902\ndump 902 " +
                                   Png("harness-902") + "\npage 900\ndump 900 " + Png("harness-900") + "\nok\n");
  const fs::path log = root_.path() / "harness.log";
  const std::string run = "'" + harness.string() + "' Queue properties --script '" + script.string() + "' --out '" +
                          out.string() + "' > '" + log.string() + "' 2>&1";
  EXPECT_EQ(std::system(run.c_str()), 0) << zel::test::ReadFile(log);
  EXPECT_EQ(zel::test::ReadFile(log), "dump 901 1\ndump 902 1\ndump 900 1\nanswer 1\n");
  EXPECT_EQ(fs::file_size(out), zel::drvui::kRecordSize);
  for (const char* page : {"harness-900", "harness-901", "harness-902"})
    EXPECT_GT(fs::file_size(Png(page)), 1000u) << page;
  zel::test::WriteFile(script, "dump 31108 " + Png("harness-31108") + "\nok\n");
  const std::string printer = "'" + harness.string() + "' Queue printer-properties --script '" + script.string() +
                              "' > '" + log.string() + "' 2>&1";
  EXPECT_EQ(std::system(printer.c_str()), 0) << zel::test::ReadFile(log);
  EXPECT_EQ(zel::test::ReadFile(log), "dump 31108 1\nanswer 1\n");
}

}  // namespace
