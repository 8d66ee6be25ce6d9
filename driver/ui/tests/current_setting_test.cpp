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

}  // namespace
}  // namespace zel::test::sheets
