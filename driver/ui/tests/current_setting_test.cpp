// The current-settings window beside the document sheet: shown at start by
// the stored option, docked to the sheet, its show-always box written at
// once, Esc and the close button hiding it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/ui/tests/sheet_fixture.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/system_metrics.h"
#include "driver/ui/tests/model_descriptions.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/font_face.h"

namespace zel::test::sheets {
namespace {

namespace ui = zel::ui;

constexpr std::uint32_t kShowAtStart = 0x20;

class CurrentSettings : public MainPageSheets {
 protected:
  void StoreUiFlags(std::uint32_t flags) {
    std::vector<std::uint8_t> scratch(1208, 0);
    std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->Reg().WriteStoredValue(120, &flags, 4, 0), 0u);
  }
  std::uint32_t StoredUiFlags() {
    std::vector<std::uint8_t> scratch(1208, 0);
    std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
    std::uint32_t flags = 0, size = 4;
    if (!data || data->Reg().ReadStoredValue(120, &flags, &size, 0) != 0) return 0xFFFFFFFFu;
    return flags;
  }

  struct Seen {
    bool found = false;
    bool visible = false;
    ui::RECT window, sheet;
  };
  static Seen Look() {
    Seen s;
    ui::HWND w = ui::FindWindowW(nullptr, u"Current Settings");
    if (!w) return s;
    s.found = true;
    s.visible = ui::IsWindowVisible(w) != 0;
    ui::GetWindowRect(w, &s.window);
    ui::HWND owner = ui::GetParent(w);
    if (owner) ui::GetWindowRect(ui::GetAncestorTopLevel(owner), &s.sheet);
    return s;
  }
};

TEST_F(CurrentSettings, ShownAtStartDockedLeftWithTheSheetsTopAndHeight) {
  StoreUiFlags(kShowAtStart);
  Seen seen;
  hook_ = [&](int) { seen = Look(); };
  std::vector<std::uint8_t> out;
  std::string report;
  Run("call 0\ncancel\n", &out, &report);
  ASSERT_TRUE(seen.found);
  EXPECT_TRUE(seen.visible);
  EXPECT_EQ(seen.window.top, seen.sheet.top);
  EXPECT_EQ(seen.window.bottom - seen.window.top, seen.sheet.bottom - seen.sheet.top);
  if (seen.sheet.left >= (seen.window.right - seen.window.left) + 15) {
    // Left of the sheet with the 5-pixel allowance on each side.
    EXPECT_EQ(seen.window.right, seen.sheet.left - 10);
  } else {
    EXPECT_EQ(seen.window.left, seen.sheet.right + 10);
  }
}

TEST_F(CurrentSettings, HiddenWithoutTheOption) {
  StoreUiFlags(0);
  Seen seen;
  hook_ = [&](int) { seen = Look(); };
  std::vector<std::uint8_t> out;
  std::string report;
  Run("call 0\ncancel\n", &out, &report);
  ASSERT_TRUE(seen.found);
  EXPECT_FALSE(seen.visible);
}

TEST_F(CurrentSettings, TickingTheBoxWritesTheFlagAtOnceEvenWhenCancelled) {
  StoreUiFlags(0);
  std::uint32_t stored_while_open = 0;
  hook_ = [&](int n) {
    ui::HWND w = ui::FindWindowW(nullptr, u"Current Settings");
    if (!w) return;
    if (n == 0) {
      ui::CheckDlgButton(w, 2962, ui::BST_CHECKED);
      ui::SendMessageW(w, ui::WM_COMMAND, 2962, 0);
    } else {
      stored_while_open = StoredUiFlags();
    }
  };
  std::vector<std::uint8_t> out;
  std::string report;
  Run("call 0\ncall 1\ncancel\n", &out, &report);
  EXPECT_EQ(stored_while_open & kShowAtStart, kShowAtStart);
  EXPECT_EQ(StoredUiFlags() & kShowAtStart, kShowAtStart);
  // The next sheet opens with it shown.
  Seen seen;
  hook_ = [&](int) { seen = Look(); };
  Run("call 0\ncancel\n", &out, &report);
  EXPECT_TRUE(seen.visible);
}

TEST_F(CurrentSettings, CloseButtonAndEscHideIt) {
  StoreUiFlags(kShowAtStart);
  struct Case {
    const char* name;
    bool esc;
  };
  for (const Case c : {Case{"close", false}, Case{"esc", true}}) {
    Seen before, after;
    hook_ = [&](int n) {
      ui::HWND w = ui::FindWindowW(nullptr, u"Current Settings");
      if (n == 0) {
        before = Look();
        if (!w) return;
        if (c.esc) {
          ui::SetActiveWindow(w);
          ui::PostMessageW(w, ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
        } else {
          ui::SendMessageW(w, ui::WM_COMMAND, 2963, 0);
        }
      } else {
        after = Look();
      }
    };
    std::vector<std::uint8_t> out;
    std::string report;
    Run("call 0\nreport\ncall 1\ncancel\n", &out, &report);
    EXPECT_TRUE(before.visible) << c.name;
    EXPECT_FALSE(after.visible) << c.name;
  }
}

// The sheet moved on the desktop (a mouse move in the sheet's thread makes
// the window follow): room on the left only, on the right only, both.
TEST_F(CurrentSettings, DocksOnTheSideWithRoomAndKeepsItWhileBothHave) {
  StoreUiFlags(kShowAtStart);
  struct Seen2 {
    Seen before, at_left_edge, at_right_edge, middle;
    ui::RECT desktop{};
    ui::RECT dragged{};
  } seen;
  auto move_sheet = [](ui::HWND w, int x) {
    ui::HWND sheet = ui::GetAncestorTopLevel(ui::GetParent(w));
    ui::RECT s;
    ui::GetWindowRect(sheet, &s);
    ui::MoveWindow(sheet, x, s.top, s.right - s.left, s.bottom - s.top, 1);
    ui::PostMessageW(sheet, ui::WM_MOUSEMOVE, 0, 0);
  };
  hook_ = [&](int n) {
    ui::HWND w = ui::FindWindowW(nullptr, u"Current Settings");
    if (!w) return;
    seen.desktop = {0, 0, ui::GetSystemMetrics(ui::SM_CXSCREEN), ui::GetSystemMetrics(ui::SM_CYSCREEN)};
    const Seen now = Look();
    const int width = now.sheet.right - now.sheet.left;
    switch (n) {
      case 0: seen.before = now; move_sheet(w, seen.desktop.left); break;
      case 1: seen.at_left_edge = now; move_sheet(w, seen.desktop.right - width); break;
      case 2: seen.at_right_edge = now; move_sheet(w, (seen.desktop.right - width) / 2); break;
      case 3: {
        seen.middle = now;
        // Dragging is refused: the proposed place becomes the current one.
        seen.dragged = {0, 0, 10, 10};
        ui::SendMessageW(w, ui::WM_MOVING, 0, reinterpret_cast<ui::LPARAM>(&seen.dragged));
        break;
      }
    }
  };
  std::vector<std::uint8_t> out;
  std::string report;
  Run("call 0\ncall 1\ncall 2\ncall 3\ncancel\n", &out, &report);
  ASSERT_TRUE(seen.before.visible);
  ASSERT_GT(seen.desktop.right - seen.desktop.left,
            2 * (seen.before.window.right - seen.before.window.left) + (seen.before.sheet.right - seen.before.sheet.left) + 40)
      << "a desktop with room on both sides of a centred sheet";
  // 5 pixels of allowance on each side of the window.
  EXPECT_EQ(seen.at_left_edge.window.left, seen.at_left_edge.sheet.right + 10) << "right of a sheet at the left edge";
  EXPECT_EQ(seen.at_right_edge.window.right, seen.at_right_edge.sheet.left - 10) << "left of a sheet at the right edge";
  EXPECT_EQ(seen.middle.window.right, seen.middle.sheet.left - 10) << "the side kept";
  for (const Seen* s : {&seen.at_left_edge, &seen.at_right_edge, &seen.middle}) {
    EXPECT_EQ(s->window.top, s->sheet.top);
    EXPECT_EQ(s->window.bottom - s->window.top, s->sheet.bottom - s->sheet.top);
    EXPECT_EQ(s->window.right - s->window.left, seen.before.window.right - seen.before.window.left) << "width kept";
  }
  EXPECT_EQ(seen.dragged.left, seen.middle.window.left);
  EXPECT_EQ(seen.dragged.top, seen.middle.window.top);
  EXPECT_EQ(seen.dragged.right, seen.middle.window.right);
}

// Keys of the sheet's thread reach the window's controls: Tab moves from
// the show-always box to the close button.
TEST_F(CurrentSettings, TabMovesBetweenTheWindowsControls) {
  StoreUiFlags(kShowAtStart);
  int before = 0, after = 0;
  hook_ = [&](int n) {
    ui::HWND w = ui::FindWindowW(nullptr, u"Current Settings");
    if (!w) return;
    if (n == 0) {
      ui::SendMessageW(w, ui::WM_NEXTDLGCTL, reinterpret_cast<ui::WPARAM>(ui::GetDlgItem(w, 2962)), 1);
      before = ui::GetFocus() ? ui::GetDlgCtrlID(ui::GetFocus()) : 0;
      ui::PostMessageW(ui::GetDlgItem(w, 2962), ui::WM_KEYDOWN, ui::VK_TAB, 0);
    } else {
      after = ui::GetFocus() ? ui::GetDlgCtrlID(ui::GetFocus()) : 0;
      // Closed, so that the sheet is the active window for the script again.
      ui::SendMessageW(w, ui::WM_COMMAND, 2963, 0);
      ui::SetActiveWindow(ui::GetAncestorTopLevel(ui::GetParent(w)));
    }
  };
  std::vector<std::uint8_t> out;
  std::string report;
  Run("call 0\ncall 1\ncancel\n", &out, &report);
  EXPECT_EQ(before, 2962);
  EXPECT_EQ(after, 2963);
}

TEST_F(CurrentSettings, EscInTheSheetStillCancelsTheSheet) {
  StoreUiFlags(kShowAtStart);
  bool shown = false;
  hook_ = [&](int) {
    ui::HWND w = ui::FindWindowW(nullptr, u"Current Settings");
    if (!w) return;
    shown = ui::IsWindowVisible(w) != 0;
    ui::HWND sheet = ui::GetAncestorTopLevel(ui::GetParent(w));
    ui::SetActiveWindow(sheet);
    ui::PostMessageW(ui::GetFocus() ? ui::GetFocus() : sheet, ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
  };
  std::vector<std::uint8_t> out;
  std::string report;
  EXPECT_EQ(Run("call 0\n", &out, &report), 2) << "the sheet cancelled by its own Esc";
  EXPECT_TRUE(shown);
}

TEST_F(CurrentSettings, WithoutPermissionTheListBoxAndButtonAreDisabled) {
  StoreUiFlags(kShowAtStart);
  std::vector<int> enabled;
  hook_ = [&](int) {
    ui::HWND w = ui::FindWindowW(nullptr, u"Current Settings");
    if (!w) return;
    ui::UpdateWindow(w);
    for (int id : {2961, 2962, 2963}) enabled.push_back(ui::IsWindowEnabled(ui::GetDlgItem(w, id)) ? 1 : 0);
  };
  for (const bool permitted : {true, false}) {
    enabled.clear();
    std::vector<std::uint8_t> out;
    std::string report;
    Run("call 0\ncancel\n", &out, &report, DM_PROMPT | DM_COPY | (permitted ? 0u : DM_NOPERMISSION));
    EXPECT_EQ(enabled, (permitted ? std::vector<int>{1, 1, 1} : std::vector<int>{0, 0, 0})) << permitted;
  }
}

// The list with the fixed-metric test face: H = 12 at 96 pixels per inch,
// rows 14 pixels apart from 2 below the list's top; the control draws the
// list one pixel in from its frame.
class CurrentSettingsList : public CurrentSettings {
 protected:
  // The switch is read from the environment at its first use only: set
  // here too, for a process whose earlier tests used it already, and put
  // back for the tests after these.
  void SetUp() override {
    setenv("ZEL_UI_TEST_FONT", "1", 1);
    test_font_before_ = ui::UsingTestFont();
    ui::UseTestFont(true);
    CurrentSettings::SetUp();
  }
  void TearDown() override {
    CurrentSettings::TearDown();
    ui::UseTestFont(test_font_before_);
  }
  bool test_font_before_ = false;
  // The list control's picture after the sheet opened with the record.
  zel::ui::Surface ListPicture(std::vector<std::uint8_t>* record, const std::string& name) {
    StoreUiFlags(kShowAtStart);
    const std::string path = (root_.path() / (name + ".png")).string();
    int dumped = -1;
    hook_ = [&](int) {
      ui::HWND w = ui::FindWindowW(nullptr, u"Current Settings");
      if (!w) return;
      ui::UpdateWindow(w);
      dumped = ui::DumpWindowPng(ui::GetDlgItem(w, 2961), path);
    };
    std::vector<std::uint8_t> out;
    std::string report;
    Run("call 0\ncancel\n", &out, &report, DM_PROMPT | DM_COPY, record);
    EXPECT_EQ(dumped, 0) << name;
    zel::ui::RgbaImage picture;
    EXPECT_EQ(zel::ui::ReadPngFile(path, &picture), 0) << name;
    return picture.color;
  }
};

// Rows of the list picture: text in the label column (x 11 to 16) on a
// row's glyph line, the blue of a group header, the illustration's top.
constexpr int kPitch = 13;  // H + 2 with the test face's H of 11
int GlyphLine(int row) { return 1 + (row - 1) * kPitch + 2 + 1 + 4; }
bool RowHasText(const zel::ui::Surface& s, int row) {
  const int y = GlyphLine(row);
  if (y >= s.height()) return false;
  for (int x = 7; x < 17; ++x)
    if (s.At(x, y) != zel::ui::kWhitePixel) return true;
  return false;
}
bool RowIsHeader(const zel::ui::Surface& s, int row) {
  const int y = GlyphLine(row);
  return y < s.height() && s.At(8, y) == 0x0000FF;
}
std::string TextRows(const zel::ui::Surface& s, int last) {
  std::string rows;
  for (int r = 1; r <= last; ++r)
    if (RowHasText(s, r)) rows += (rows.empty() ? "" : " ") + std::to_string(r);
  return rows;
}
// The first row at or after from whose cell's top line has the sheet's
// black outline (the box starts at a row's top).
int IllustrationRow(const zel::ui::Surface& s, int from) {
  for (int r = from; r < 40; ++r) {
    const int y = 1 + (r - 1) * kPitch + 2;
    if (y >= s.height()) break;
    for (int x = 11; x < 90; ++x)
      if (s.At(x, y) == 0) return r;
  }
  return 0;
}
int HeaderRowAfter(const zel::ui::Surface& s, int from) {
  for (int r = from; r < 40; ++r)
    if (RowIsHeader(s, r)) return r;
  return 0;
}

TEST_F(CurrentSettingsList, RowsKeepTheirPlacesAndTheIllustrationFollowsTheLastCounted) {
  struct Case {
    const char* name;
    std::string header;         // model header lines, or the whole model with roll
    std::uint16_t layout;       // record word 872
    std::uint32_t scaling;      // record dword 888
    const char* rows;           // text rows before the illustration
    int illustration;           // its first row
    int colour_header;          // the colour group's header row
  };
  // Model flags at +20: 1024 the duplex row, 128 no stamp row. The feed
  // picture (65 pixels, five rows of 13) is the taller of the two.
  const Case cases[] = {
      {"stamp only", "", 1, 0, "1 2 3 4 5 6 9 10 11 17", 19, 25},
      {"neither", "dat 20 u32 = 0x80\n", 1, 0, "1 2 3 4 5 6 9 10 11", 18, 24},
      {"duplex and stamp", "dat 20 u32 = 0x400\n", 1, 0, "1 2 3 4 5 6 9 10 11 17 18", 20, 26},
      {"four-up", "", 3, 0, "1 2 3 4 5 6 9 10 11 12 17", 19, 25},
      // The box one row up or down by the model flags 0x4000000 and 0x8000000.
      {"box up", "dat 20 u32 = 0x4000000\n", 1, 0, "1 2 3 4 5 6 9 10 11 17", 18, 25},
      {"box down", "dat 20 u32 = 0x8000000\n", 1, 0, "1 2 3 4 5 6 9 10 11 17", 20, 25},
      {"both", "dat 20 u32 = 0xC000000\n", 1, 0, "1 2 3 4 5 6 9 10 11 17", 19, 25},
      // Fit to the output paper: the paper again, the arrow (not in the
      // label column), the output paper and the scale.
      {"fit", "", 1, 7, "1 2 3 4 5 6 9 10 11 13 15 16 17", 19, 25},
      // A roll source shows picture 3400, which the module lacks: the box
      // has no side and takes no rows.
      {"roll", "roll", 1, 0, "1 2 3 4 5 6 9 10 11 17", 0, 20},
  };
  for (const Case& c : cases) {
    const bool roll = c.header == "roll";
    UseModel(roll ? zel::test::models::SourceModel({}, 0x84000) : zel::test::models::BaseModel({}) + c.header);
    std::vector<std::uint8_t> record = roll ? RecordOnSource(0, 1) : PrinterRecord();
    PutWord(&record, 872, c.layout);
    PutDword(&record, 888, c.scaling);
    if (c.scaling) PutWord(&record, 778, 9);  // A4 as the output paper
    const zel::ui::Surface s = ListPicture(&record, c.name);
    EXPECT_EQ(TextRows(s, (c.illustration ? c.illustration : c.colour_header) - 1), c.rows) << c.name;
    EXPECT_EQ(IllustrationRow(s, 12), c.illustration) << c.name;
    EXPECT_EQ(HeaderRowAfter(s, 12), c.colour_header) << c.name;
    if (std::string(c.name) == "stamp only" || std::string(c.name) == "fit") {
      const std::string golden_name = std::string("current_settings_") + (c.name[0] == 's' ? "stamp_only" : "fit");
      const fs::path golden = zel::test::SourceDir() / "driver/ui/tests/golden" / (golden_name + ".png");
      if (std::getenv("ZEL_WRITE_GOLDEN"))
        fs::copy_file(root_.path() / (std::string(c.name) + ".png"), golden, fs::copy_options::overwrite_existing);
      EXPECT_TRUE(zel::ui::CompareWithGolden(s, golden.string(), "").Matches()) << c.name;
    }
  }
}

// The rightmost dark pixel of a row's glyph line.
int RowEnd(const zel::ui::Surface& s, int row) {
  const int y = GlyphLine(row);
  // Inside the control's one-pixel frame.
  for (int x = s.width() - 2; x >= 1; --x)
    if (s.At(x, y) != zel::ui::kWhitePixel && s.At(x, y) != 0x0000FF) return x;
  return -1;
}

TEST_F(CurrentSettingsList, AChangeOnTheMainPageRepaintsTheList) {
  StoreUiFlags(kShowAtStart);
  std::vector<zel::ui::Surface> pictures;
  hook_ = [&](int n) {
    ui::HWND w = ui::FindWindowW(nullptr, u"Current Settings");
    if (!w) return;
    ui::UpdateWindow(w);
    const std::string path = (root_.path() / ("list" + std::to_string(n) + ".png")).string();
    ASSERT_EQ(ui::DumpWindowPng(ui::GetDlgItem(w, 2961), path), 0);
    zel::ui::RgbaImage picture;
    ASSERT_EQ(zel::ui::ReadPngFile(path, &picture), 0);
    pictures.push_back(picture.color);
  };
  std::vector<std::uint8_t> out;
  std::string report;
  Run("page 900\ncall 0\nchoose 2124 8x10\nexpect 2124 8x10\ncall 1\ncancel\n", &out, &report);
  ASSERT_EQ(pictures.size(), 2u);
  // "4x6" became "8x10": the paper size row is one character cell longer.
  EXPECT_EQ(RowEnd(pictures[1], 6) - RowEnd(pictures[0], 6), 6);
}

TEST_F(CurrentSettingsList, ALongValueEndsFivePixelsBeforeTheEdge) {
  std::vector<std::uint8_t> record = PrinterRecord();
  const zel::ui::Surface s = ListPicture(&record, "values");
  // The list is drawn at (1, 1) into a control as wide as the picture: a
  // value's rectangle ends at the area's right - 5.
  int longest = 0;
  for (int r = 1; r < 32; ++r) longest = std::max(longest, RowEnd(s, r));
  EXPECT_LE(longest, s.width() - 5);
  EXPECT_GE(longest, s.width() - 5 - 6) << "the colour method's value is cut there";
}

}  // namespace
}  // namespace zel::test::sheets
