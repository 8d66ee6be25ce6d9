// The maintenance window's item tree by user level, brand value and the
// control PC's connection-check flag, its selection and its caption.
#include "maintenance/carepanel/maintenance_dlg.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "common/registry_string.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/registry.h"
#include "platform/resource_bundle.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
namespace ui = zel::ui;
using carepanel::CMaintenanceDlg;
using zel::ToUtf16;
using zel::ToUtf8;

namespace {

// Opens the maintenance window over a staged installation and reads its tree, caption, buttons and
// timers back, mostly through window messages. SetUp loads the module's resources and the texts
// before Open creates a window from them. The settings file carries the shared selection in and
// out under TreeItemName_SS, while the user level and the registry value NORVO decide which items
// the tree holds. The timer tests replace the clock by a manual one, so time passes only when they
// advance it.
class MaintenanceWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::UseTestFont(true);
    const fs::path maintenance = root_.InstallFolder() / "Maintenance";
    // Create is given only a template, so the module that holds it has to be set before the first
    // window opens.
    ui::SetResourceInstance(ui::ResourcesOfModule(maintenance / "libCarePanel.so"));
    ASSERT_NE(ui::GetResourceInstance(), nullptr);
    ASSERT_TRUE(zel::uikit::Resources().Load(ToUtf16(maintenance.string()), u"MaintenanceResource",
                                             zel::uikit::CLocale(u"en", u"", u"")));
    char16_t path[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(7, path), 0);
    settings_ = zel::U16Field(path, kZELPathChars);
    // The settings values below go into a file in this folder; the call does not fail when the
    // folder already exists.
    fs::create_directories(fs::path(ToUtf8(settings_)).parent_path());
    WriteXmlValue(settings_.c_str(), u"Word", u"0x10000");
    const std::u16string base = ToUtf16((maintenance / "MaintenanceResource").string());
    // Nothing here creates none.so, so the bridge has no client library behind it.
    const std::u16string none = ToUtf16((root_.path() / "none.so").string());
    bridge_ = std::make_unique<CDataInterface>(settings_.c_str(), base.c_str(), none.c_str());
  }
  void TearDown() override { ui::SetResourceInstance(nullptr); }

  // The level is stored in level_ because the window is given its address, and a local would be
  // gone once Open returns. Windows opened one after the other therefore share one level. Having
  // no owner, the window does not delete its object: the unique_ptr does, after the test has
  // called DestroyWindow.
  std::unique_ptr<CMaintenanceDlg> Open(int level) {
    level_ = level;
    auto dlg = std::make_unique<CMaintenanceDlg>(&level_, bridge_.get(), nullptr, 0, 1, 0, 0, 0, 0);
    EXPECT_TRUE(dlg->Create(carepanel::kMaintenanceTemplate, nullptr));
    return dlg;
  }
  struct Item {
    std::string text;
    long data;
    int depth;
  };
  // Lists an item, then its children one level deeper, then its next sibling, so 01, 011 and 02
  // come out in that order with depths 0, 1 and 0. The steps follow the tree's structure, so items
  // under a collapsed parent are listed too.
  static std::vector<Item> Items(ui::HWND tree) {
    std::vector<Item> out;
    // A std::function, because the lambda has to call itself by name for the children.
    std::function<void(ui::HTREEITEM, int)> walk = [&](ui::HTREEITEM item, int depth) {
      for (; item; item = Next(tree, item, ui::TVGN_NEXT)) {
        char16_t buffer[260] = {};
        ui::TVITEMW it;
        it.mask = ui::TVIF_TEXT | ui::TVIF_PARAM | ui::TVIF_HANDLE;
        it.hItem = item;
        it.pszText = buffer;
        it.cchTextMax = 260;
        ui::SendMessageW(tree, ui::TVM_GETITEMW, 0, reinterpret_cast<ui::LPARAM>(&it));
        out.push_back({ToUtf8(buffer), static_cast<long>(it.lParam), depth});
        walk(Next(tree, item, ui::TVGN_CHILD), depth + 1);
      }
    };
    walk(Next(tree, nullptr, ui::TVGN_ROOT), 0);
    return out;
  }
  // A null item goes with TVGN_ROOT only. The result is null when there is no such neighbour,
  // which ends the loop in Items.
  static ui::HTREEITEM Next(ui::HWND tree, ui::HTREEITEM item, ui::WPARAM how) {
    return reinterpret_cast<ui::HTREEITEM>(
        ui::SendMessageW(tree, ui::TVM_GETNEXTITEM, how, reinterpret_cast<ui::LPARAM>(item)));
  }
  // Keeps what stands before the first dot, so 01.System gives 01; a text without a dot would be
  // kept whole.
  static std::string Codes(const std::vector<Item>& items) {
    std::string s;
    for (const Item& i : items) s += (s.empty() ? "" : " ") + i.text.substr(0, i.text.find('.'));
    return s;
  }
  // Null removes the value, which is a different case from writing 0. The result of the deletion
  // is ignored, since the value may not have been there.
  void SetBrand(const char16_t* value) {
    ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, kZELInstallerKey), zel::RegResult::Ok);
    if (value)
      ASSERT_EQ(ZELUtilWriteRegistryString(kZELInstallerKey, u"NORVO", value, 0), 0);
    else
      zel::RegDeleteValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"NORVO");
  }

  zel::test::StagedRoot root_;
  std::u16string settings_;
  std::unique_ptr<CDataInterface> bridge_;
  int level_ = 1;
};

TEST_F(MaintenanceWindow, TreesByLevelAndBrand) {
  const std::string op = "02 022 03 031 0311 0312 04 044";
  const std::string ad = "01 011 012 013 02 021 022 03 031 0311 0312 0313 034 0341 0342 0343 035 036 04 044 045 "
                         "0451 0452";
  const std::string ss =
      "01 011 012 013 02 021 022 03 031 0311 0312 0313 032 0321 0322 0323 0324 0325 033 0331 034 0341 0342 0343 "
      "035 036 04 041 042 0421 0422 0423 043 0431 0432 0433 044 045 0451 0452 0453 046 047 0471 0472 048 0481 "
      "0482 0483 05 051 07 071 072 073 074 075 076 077";
  struct Case {
    int level;
    const char16_t* brand;
    std::string codes;
    std::size_t count;
  };
  // Levels 1 to 3 give the same eight items, and a brand of 1 changes nothing at 2 and 3. At level
  // 92 that brand adds 048 and 0483, taking 25 items to 27, while a missing value and 0 give the
  // same tree.
  const Case cases[] = {
      {1, nullptr, op, 8},
      {2, u"1", op, 8},
      {3, u"1", op, 8},
      {92, nullptr, ad + " 05 051", 25},
      {92, u"0", ad + " 05 051", 25},
      {92, u"1", ad + " 048 0483 05 051", 27},
      {93, nullptr, ss, 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + (c.brand ? " brand " + ToUtf8(c.brand) : ""));
    SetBrand(c.brand);
    auto dlg = Open(c.level);
    const auto items = Items(dlg->m_Tree.m_hWnd);
    EXPECT_EQ(Codes(items), c.codes);
    ASSERT_EQ(items.size(), c.count);
    // The data is the item's position in the tree as built, not something fixed to its code: 044
    // carries 7 at level 1 and 19 at level 92.
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].data, static_cast<long>(i)) << items[i].text;
    dlg->DestroyWindow();
  }
}

TEST_F(MaintenanceWindow, ItemTextsAreCodeAndLocalizedName) {
  auto dlg = Open(93);
  const auto items = Items(dlg->m_Tree.m_hWnd);
  ASSERT_GE(items.size(), 59u);
  EXPECT_EQ(items[0].text, "01.System");
  EXPECT_EQ(items[0].depth, 0);
  EXPECT_EQ(items[1].text, "011.Printer settings");
  EXPECT_EQ(items[1].depth, 1);
  // Index 9 follows from the walk: 01 to 013 take 0 to 3, 02 to 022 take 4 to 6, 03 is 7 and 031
  // is 8.
  EXPECT_EQ(items[9].text, "0311.Cleaning");
  EXPECT_EQ(items[9].depth, 2);
  // 071 to 077 carry the names of the pages they open again.
  EXPECT_EQ(items[items.size() - 7].text, "071.Nozzle check");
  EXPECT_EQ(items[items.size() - 5].text, "073.Printer settings");
  EXPECT_EQ(items.back().text, "077.Picture mode");
  dlg->DestroyWindow();
}

TEST_F(MaintenanceWindow, AGroupOpensItsFirstLeafAndTheCaptionCarriesCodeAndLevel) {
  struct Case {
    int level;
    const char* group;
    std::string caption;
  };
  // The way to the first leaf can be two steps, as from 03 over 031 to 0311, or one, as from 04 to
  // 044, the first child where 041 to 043 are absent. The caption ends in SS at level 93 and in AD
  // at 92 and 2; level 1 has no such tag.
  const Case cases[] = {
      {93, "03.Head and ink", "0311.Cleaning  [0311]  [SS]"},
      {92, "04.Adjustment and data", "044.Movement history  [044]  [AD]"},
      {1, "02.Print conditions", "022.Paper settings  [022]"},
      {2, "04.Adjustment and data", "044.Movement history  [044]  [AD]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    auto dlg = Open(c.level);
    ui::HTREEITEM group = nullptr;
    carepanel::FindTreeItemByText(dlg->m_Tree.m_hWnd, ToUtf16(c.group), nullptr, &group);
    ASSERT_NE(group, nullptr);
    // The tree notifies its parent before SendMessageW returns, so the caption can be read
    // straight away.
    ui::SendMessageW(dlg->m_Tree.m_hWnd, ui::TVM_SELECTITEM, ui::TVGN_CARET, reinterpret_cast<ui::LPARAM>(group));
    EXPECT_EQ(ToUtf8(dlg->GetWindowText()), c.caption);
    // Two spaces in a row end the item's text; the single spaces inside a name do not.
    EXPECT_EQ(ToUtf8(dlg->CurrentItemText()), c.caption.substr(0, c.caption.find("  ")));
    dlg->DestroyWindow();
  }
}

TEST_F(MaintenanceWindow, TheSharedSelectionIsAppliedAtInitialisationAndSaved) {
  // Written before Open, because the window reads the shared selection while it initialises. The
  // file holds the bare code, and the window finds the item that belongs to it.
  WriteXmlValue(settings_.c_str(), u"TreeItemName_SS", u"0311");
  auto dlg = Open(93);
  EXPECT_EQ(ToUtf8(dlg->CurrentItemText()), "0311.Cleaning");
  ui::HTREEITEM item = nullptr;
  carepanel::FindTreeItemByText(dlg->m_Tree.m_hWnd, u"044.Movement history", nullptr, &item);
  ASSERT_NE(item, nullptr);
  ui::SendMessageW(dlg->m_Tree.m_hWnd, ui::TVM_SELECTITEM, ui::TVGN_CARET, reinterpret_cast<ui::LPARAM>(item));
  dlg->SaveSharedSelection();
  char16_t value[kXmlValueChars] = {};
  ASSERT_TRUE(ReadXmlValue(settings_.c_str(), u"TreeItemName_SS", value));
  // The name is dropped on saving, so the stored value has the same form as the one read at the
  // start.
  EXPECT_EQ(ToUtf8(value), "044");
  dlg->DestroyWindow();
}

TEST_F(MaintenanceWindow, FirstLeafAndSearchHelpers) {
  auto dlg = Open(93);
  const ui::HWND tree = dlg->m_Tree.m_hWnd;
  // Starts as a non-null value that is never followed, so that the null afterwards proves the
  // helper wrote to it.
  ui::HTREEITEM out = reinterpret_cast<ui::HTREEITEM>(1);
  carepanel::GetFirstLeafItem(nullptr, tree, &out);
  EXPECT_EQ(out, nullptr);
  carepanel::FindTreeItemByText(tree, u"no such item", nullptr, &out);
  EXPECT_EQ(out, nullptr);
  ui::HTREEITEM four = nullptr;
  carepanel::FindTreeItemByText(tree, u"04.Adjustment and data", nullptr, &four);
  ASSERT_NE(four, nullptr);
  carepanel::GetFirstLeafItem(four, tree, &out);
  ASSERT_NE(out, nullptr);
  ui::HTREEITEM found = nullptr;
  carepanel::FindTreeItemByText(tree, u"041.Printer data", nullptr, &found);
  // At level 93 the first child of 04 is 041, which has no children and so is the leaf itself.
  EXPECT_EQ(found, out);
  dlg->DestroyWindow();
}

TEST_F(MaintenanceWindow, WithoutAConnectionThePaperSourceListAndCacheAreEmptied) {
  auto dlg = Open(93);
  ui::CWnd combo;
  ASSERT_TRUE(combo.CreateEx(0, u"ComboBox", u"", ui::WS_CHILD | 0x0003, ui::RECT{0, 0, 100, 100}, dlg.get(), 5000));
  // With one entry present beforehand, a count of 0 shows that the list was emptied and not merely
  // left alone.
  combo.SendMessage(ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(u"upper"));
  std::uint8_t cache[104];
  // A nonzero pattern makes a byte that the call leaves untouched fail the check for zero.
  std::memset(cache, 0xAB, sizeof cache);
  EXPECT_TRUE(dlg->UpdatePaperSourceCombo(&combo, cache, true));
  EXPECT_EQ(combo.SendMessage(ui::CB_GETCOUNT, 0, 0), 0);
  for (std::uint8_t b : cache) ASSERT_EQ(b, 0);
  combo.DestroyWindow();
  dlg->DestroyWindow();
}

// The guide picture's copy in the temporary folder, read back byte by
// byte: headers as they were, white pixels the button face, the rest black;
// gone with the window.
TEST_F(MaintenanceWindow, TheGuideBitmapIsCopiedRecolouredAndDeletedWithTheWindow) {
  char16_t images[kZELPathChars] = {}, temporary[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetModulePath(ZELSide_Operator, 14, 1, images), 0);
  ASSERT_EQ(ZELUtilGetAppDataPath(1, temporary), 0);
  const fs::path source = fs::path(ToUtf8(zel::U16Field(images, kZELPathChars))) / "GuideDown.bmp";
  const fs::path copy = fs::path(ToUtf8(zel::U16Field(temporary, kZELPathChars))) / "1_GuideDown.bmp";
  const auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::vector<unsigned char> original = read(source);
  // The two headers of a bitmap file take 14 and 40 bytes, and the pixels are read from behind
  // them. The length check also keeps the header reads below in range.
  ASSERT_GT(original.size(), 54u);
  ASSERT_EQ(original[28], 24) << "a 24-bit picture";
  auto dlg = Open(93);
  ASSERT_TRUE(fs::exists(copy)) << copy;
  const std::vector<unsigned char> written = read(copy);
  ASSERT_EQ(written.size(), original.size());
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + 54, written.begin()));
  const ui::COLORREF face = ui::GetSysColor(ui::COLOR_BTNFACE);
  // A COLORREF has red in its lowest byte and blue in bits 16 to 23, while the file stores blue,
  // green, red; the shifts put the bytes into file order.
  const unsigned char face_bgr[3] = {static_cast<unsigned char>(face >> 16), static_cast<unsigned char>(face >> 8),
                                     static_cast<unsigned char>(face)};
  // Only the two low bytes of each little-endian size field are read, which is enough up to 65535
  // pixels and for a positive height.
  const int width = original[18] | (original[19] << 8);
  const int height = original[22] | (original[23] << 8);
  // Rows are padded to a multiple of four bytes: 10 pixels need 30 bytes and take 32. The padding
  // itself is not compared.
  const int row = (width * 3 + 3) / 4 * 4;
  int white = 0, other = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = 54 + static_cast<std::size_t>(y * row + x * 3);
      const bool was_white = original[at] == 0xFF && original[at + 1] == 0xFF && original[at + 2] == 0xFF;
      (was_white ? white : other)++;
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(written[at + k], was_white ? face_bgr[k] : 0) << x << "," << y << " byte " << k;
    }
  // Both kinds of pixel must occur, or one half of the recolouring rule would go untested.
  EXPECT_GT(white, 0);
  EXPECT_GT(other, 0);
  dlg->DestroyWindow();
  // The object goes as well as the window before the file is looked for, so the check does not
  // tell which of the two steps deletes it.
  dlg.reset();
  EXPECT_FALSE(fs::exists(copy));
}

// The tree's rows are 4 pixels higher than a plain tree's of the same font.
TEST_F(MaintenanceWindow, TreeRowsAreFourPixelsHigherThanThePlainTrees) {
  auto dlg = Open(93);
  ui::CWnd plain;
  ASSERT_TRUE(plain.CreateEx(0, u"SysTreeView32", u"", ui::WS_CHILD | 0x27, ui::RECT{0, 0, 100, 100}, dlg.get(), 5001));
  // Row height depends on the font, so the plain tree takes over the window's font and only the 4
  // pixels remain as a difference.
  plain.SendMessage(ui::WM_SETFONT, dlg->m_Tree.SendMessage(ui::WM_GETFONT, 0, 0), 0);
  const auto rows = dlg->m_Tree.SendMessage(ui::TVM_GETITEMHEIGHT, 0, 0);
  EXPECT_EQ(rows, plain.SendMessage(ui::TVM_GETITEMHEIGHT, 0, 0) + 4);
  // A top-level item, since one under a collapsed parent has no rectangle and the query would
  // return FALSE.
  ui::HTREEITEM second = Next(dlg->m_Tree.m_hWnd, Next(dlg->m_Tree.m_hWnd, nullptr, ui::TVGN_ROOT), ui::TVGN_NEXT);
  ui::RECT r{};
  *reinterpret_cast<ui::HTREEITEM*>(&r) = second;
  // The message takes the item's handle from the start of the rectangle it then fills, which is
  // why the handle was written there. FALSE asks for the whole row and not just its text.
  ASSERT_TRUE(dlg->m_Tree.SendMessage(ui::TVM_GETITEMRECT, ui::FALSE, reinterpret_cast<ui::LPARAM>(&r)));
  EXPECT_EQ(r.bottom - r.top, rows);
  plain.DestroyWindow();
  dlg->DestroyWindow();
}

// With an owner the window is centred on the screen's work area and shown;
// without one it stays where its template puts it.
TEST_F(MaintenanceWindow, AnOwnedWindowIsCentredOnTheScreen) {
  ui::RegisterPredefinedClasses();
  ui::CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, u"Static", u"owner", ui::WS_POPUP, ui::RECT{0, 0, 10, 10}, nullptr, 0));
  level_ = 93;
  // Held by a plain pointer, because an owned window deletes its object when it is destroyed; a
  // unique_ptr would delete it a second time.
  auto* dlg = new CMaintenanceDlg(&level_, bridge_.get(), &owner, 0, 1, 0, 0, 0, 0);
  ASSERT_TRUE(dlg->Create(carepanel::kMaintenanceTemplate, nullptr));
  ui::RECT r{};
  dlg->GetWindowRect(&r);
  // Half of the space left over goes to each side: a work area 1000 wide and a window 600 wide
  // give a left edge of 200.
  EXPECT_EQ(r.left, (ui::GetSystemMetrics(ui::SM_CXFULLSCREEN) - (r.right - r.left)) / 2);
  EXPECT_EQ(r.top, (ui::GetSystemMetrics(ui::SM_CYFULLSCREEN) - (r.bottom - r.top)) / 2);
  EXPECT_TRUE(ui::IsWindowVisible(dlg->m_hWnd));
  // Copied out first, because dlg may no longer be used after DestroyWindow.
  const ui::HWND hwnd = dlg->m_hWnd;
  dlg->DestroyWindow();  // deletes itself: it has an owner
  EXPECT_FALSE(ui::IsWindow(hwnd));
  owner.DestroyWindow();
  auto alone = Open(93);
  ui::RECT a{};
  alone->GetWindowRect(&a);
  EXPECT_FALSE(a.left == r.left && a.top == r.top) << "not moved without an owner";
  alone->DestroyWindow();
}

// The window's four timers on the layer's manual clock, each looked at
// before, at and after its time.
class MaintenanceTimers : public MaintenanceWindow {
 protected:
  void SetUp() override {
    MaintenanceWindow::SetUp();
    // Set before a test opens its window, so that the window's timers run on this clock from the
    // start.
    ui::SetUiClock(clock_);
  }
  void TearDown() override {
    // Takes the manual clock out again; left in place, it would make time stand still for the
    // tests that follow.
    ui::SetUiClock(nullptr);
    MaintenanceWindow::TearDown();
  }
  // Moving the clock only makes timers due; their messages are handled by the pumping, so the two
  // steps belong together.
  void Advance(std::uint64_t ms) {
    clock_->Advance(ms);
    ui::PumpUntilIdle();
  }
  static bool Topmost(ui::HWND h) { return (ui::GetWindowLongPtrW(h, ui::GWL_EXSTYLE) & ui::WS_EX_TOPMOST) != 0; }
  std::shared_ptr<ui::ManualClock> clock_ = std::make_shared<ui::ManualClock>();
};

TEST_F(MaintenanceTimers, RaisingMakesTheWindowTopmostUntilTheRaiseTimerGivesTheFocusBack) {
  auto dlg = Open(93);
  ui::PumpUntilIdle();
  dlg->m_pFocusControl = &dlg->m_BackButton;
  dlg->RaiseTopmost();
  EXPECT_TRUE(Topmost(dlg->m_hWnd));
  EXPECT_TRUE(ui::IsWindowVisible(dlg->m_hWnd));
  // Pumping without moving the clock shows that the timer ends the topmost state, and not a
  // message that was already waiting.
  ui::PumpUntilIdle();
  EXPECT_TRUE(Topmost(dlg->m_hWnd)) << "before 1 ms";
  Advance(1);
  EXPECT_FALSE(Topmost(dlg->m_hWnd));
  EXPECT_TRUE(ui::IsWindowVisible(dlg->m_hWnd));
  EXPECT_EQ(ui::GetForegroundWindow(), dlg->m_hWnd);
  EXPECT_EQ(ui::GetFocus(), dlg->m_BackButton.m_hWnd);
  // The control to focus is used once and then cleared.
  EXPECT_EQ(dlg->m_pFocusControl, nullptr);
  Advance(10);
  EXPECT_FALSE(Topmost(dlg->m_hWnd));
  dlg->DestroyWindow();
}

TEST_F(MaintenanceTimers, TheTreeTimerEnablesTheTreeAPageDisabled) {
  auto dlg = Open(93);
  const ui::HWND tree = dlg->m_Tree.m_hWnd;
  dlg->ScheduleRefresh(0, false);
  EXPECT_FALSE(ui::IsWindowEnabled(tree));
  // Disabling takes effect at once, whereas enabling waits for the timer.
  EXPECT_EQ(dlg->m_bRefreshAllowed, 0);
  dlg->ScheduleRefresh(0, true);
  ui::PumpUntilIdle();
  EXPECT_FALSE(ui::IsWindowEnabled(tree)) << "before 1 ms";
  Advance(1);
  EXPECT_TRUE(ui::IsWindowEnabled(tree));
  EXPECT_EQ(dlg->m_bRefreshAllowed, 1);
  // Disabled again before the timer fires: it leaves the tree disabled.
  dlg->ScheduleRefresh(0, true);
  dlg->ScheduleRefresh(0, false);
  // Well past the 1 ms of the timer set two calls earlier, so a tree it wrongly enabled would
  // show.
  Advance(5);
  EXPECT_FALSE(ui::IsWindowEnabled(tree));
  dlg->DestroyWindow();
}

// A fixed function given from outside: the back button is enabled by its
// timer after the item was selected.
TEST_F(MaintenanceTimers, TheBackButtonTimerEnablesTheButton) {
  auto dlg = Open(93);
  // Both values are written after Open, so that ApplySharedSelection acts on them and not the
  // window's initialisation.
  WriteXmlValue(settings_.c_str(), u"TreeItemName_SS", u"0311");
  WriteXmlIntValue(settings_.c_str(), u"FixedFunction", 1);
  // Disabled by hand, so that the enabled state at the end must come from the timer.
  dlg->m_BackButton.EnableWindow(ui::FALSE);
  dlg->ApplySharedSelection();
  EXPECT_EQ(ToUtf8(dlg->CurrentItemText()), "0311.Cleaning");
  ui::PumpUntilIdle();
  EXPECT_FALSE(ui::IsWindowEnabled(dlg->m_BackButton.m_hWnd)) << "before 1 ms";
  Advance(1);
  EXPECT_TRUE(ui::IsWindowEnabled(dlg->m_BackButton.m_hWnd));
  dlg->DestroyWindow();
}

// While a page keeps the tree, the shared selection is looked at again
// every second; the poll selects the item once the page lets the tree go.
TEST_F(MaintenanceTimers, TheSelectionPollFollowsTheSharedFileOnceThePageLetsTheTreeGo) {
  auto dlg = Open(93);
  dlg->ScheduleRefresh(0, false);
  WriteXmlValue(settings_.c_str(), u"TreeItemName_SS", u"044");
  dlg->ApplySharedSelection();
  EXPECT_EQ(dlg->m_bPollTimerRunning, 1);
  EXPECT_EQ(dlg->CurrentItemText(), u"");
  // One poll falls due here, finds the tree still kept by the page and leaves the polling on.
  Advance(1000);
  EXPECT_EQ(dlg->CurrentItemText(), u"") << "the page still keeps the tree";
  EXPECT_EQ(dlg->m_bPollTimerRunning, 1);
  EXPECT_FALSE(ui::IsWindowEnabled(dlg->m_Tree.m_hWnd));
  dlg->ScheduleRefresh(0, true);  // with the poll running: allowed at once
  EXPECT_EQ(dlg->m_bRefreshAllowed, 1);
  Advance(1);
  EXPECT_TRUE(ui::IsWindowEnabled(dlg->m_Tree.m_hWnd)) << "the tree is the user's again";
  // With the 1 ms before, this makes 999 ms since the last poll; the single millisecond that
  // follows completes the second.
  Advance(998);
  EXPECT_EQ(dlg->CurrentItemText(), u"") << "before the second";
  Advance(1);
  EXPECT_EQ(ToUtf8(dlg->CurrentItemText()), "044.Movement history");
  EXPECT_EQ(dlg->m_bPollTimerRunning, 0);
  Advance(2000);
  WriteXmlValue(settings_.c_str(), u"TreeItemName_SS", u"0311");
  // Long enough for two polls, so one still running would have moved the selection to 0311.
  Advance(2000);
  EXPECT_EQ(ToUtf8(dlg->CurrentItemText()), "044.Movement history") << "the poll has stopped";
  dlg->DestroyWindow();
}

// Two windows share the machine's one colour-calibration right: while a
// page of one holds it, the other window and another process are refused;
// the right goes with the last window.
TEST_F(MaintenanceWindow, TheColourCalibrationRightIsOneForTheMachine) {
  auto first = Open(93);
  auto second = Open(93);
  ASSERT_NE(first->m_ColorCalibrationRight, nullptr);
  ASSERT_NE(second->m_ColorCalibrationRight, nullptr);
  EXPECT_TRUE(zel::NamedObjectExists(carepanel::kColorCalibrationRight));
  // A wait of 0 takes the right if it is free and returns at once if it is not.
  ASSERT_EQ(first->m_ColorCalibrationRight->Wait(0), zel::WaitResult::Signaled);
  EXPECT_EQ(second->m_ColorCalibrationRight->Wait(0), zel::WaitResult::Timeout);
  const std::string helper = (zel::test::BinDir() / "platform_test_helper").string();
  {
    zel::test::Child refused({helper, "wait-semaphore", carepanel::kColorCalibrationRight, "0"});
    EXPECT_EQ(refused.Wait(), 1) << "another process is refused while the right is held";
  }
  EXPECT_TRUE(first->m_ColorCalibrationRight->Release());
  {
    zel::test::Child taker({helper, "wait-semaphore", carepanel::kColorCalibrationRight, "0"});
    EXPECT_EQ(taker.Wait(), 0) << "free again";
  }
  // Succeeds although the helper process took the right just before: it is available again once
  // that process has ended.
  EXPECT_EQ(second->m_ColorCalibrationRight->Wait(0), zel::WaitResult::Signaled);
  EXPECT_TRUE(second->m_ColorCalibrationRight->Release());
  first->DestroyWindow();
  first.reset();
  // The second window still holds the named object open, so its name outlives the first window.
  EXPECT_TRUE(zel::NamedObjectExists(carepanel::kColorCalibrationRight));
  second->DestroyWindow();
  second.reset();
  EXPECT_FALSE(zel::NamedObjectExists(carepanel::kColorCalibrationRight)) << "closed with the last window";
}

TEST_F(MaintenanceWindow, EnterAndEscapeDoNothing) {
  auto dlg = Open(1);
  // IDOK and IDCANCEL are the commands a dialog gets for Enter and Escape, and by default either
  // would close it.
  ui::SendMessageW(dlg->m_hWnd, ui::WM_COMMAND, ui::IDOK, 0);
  ui::SendMessageW(dlg->m_hWnd, ui::WM_COMMAND, ui::IDCANCEL, 0);
  EXPECT_TRUE(ui::IsWindow(dlg->m_hWnd));
  dlg->DestroyWindow();
}

}  // namespace
