// The setup property sheet and its printer model page as the main window
// sees them: the pages chosen from the printer entries, what OK and
// Cancel tell the main window, the enable bits of OK in a removal, the
// model page's items, images, selection and version line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/root.h"
#include "platform/text.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialogs/browse_folder.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/drop_files.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/menu.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/fs_path.h"
#include "platform/ui/dialogs/drives.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/dialogs/network_enum.h"
#include "setup/driverwizard/common/ptr_array_ex.h"
#include "setup/driverwizard/install/application.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/ui/app_cstm_page.h"
#include "setup/driverwizard/ui/app_list_page.h"
#include "setup/driverwizard/ui/printer_cstm_page.h"
#include "platform/spooler.h"
#include "platform/ui/window/system_metrics.h"
#include "testsupport/wait_for.h"
#include "setup/driverwizard/script/script_file_if.h"
#include "setup/driverwizard/ui/icon_list_page.h"
#include "setup/driverwizard/ui/prp_sheet_ex.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;

std::vector<std::pair<ui::UINT, ui::WPARAM>> g_main;
ui::LRESULT g_check_setup = 1;

// The sheet of the test, the owner of its pages' boxes.
ui::HWND g_sheet = nullptr;

ui::LRESULT MainProc(ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
  if (m >= 11024 && m <= 11068) {
    g_main.emplace_back(m, w);
    return m == 11037 ? g_check_setup : 0;
  }
  return ui::DefWindowProcW(h, m, w, l);
}

std::vector<ui::UINT> Messages() {
  std::vector<ui::UINT> out;
  for (const auto& p : g_main) out.push_back(p.first);
  return out;
}

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::UseTestFont(true);
    ui::RegisterPredefinedClasses();
    fs::create_directories(zel::SystemFolder());
    fs::copy_file(zel::test::LibDir() / "shell32.res", zel::SystemFolder() / "shell32.res",
                  fs::copy_options::overwrite_existing);
    options_.program_path = PathText(zel::test::BinDir() / "DriverWizard");
    options_.program_folder = PathText(zel::test::BinDir());
    options_.caption = u"Norvo Setup";
    script_ = std::make_unique<CScriptFileIF>(&options_, nullptr);
    ASSERT_TRUE(script_->OpenDatFile(PathText(zel::test::BinDir() / "DriverWizard.dat")));
    options_.script = script_.get();
    ui::WNDCLASSEXW c;
    c.lpfnWndProc = MainProc;
    c.lpszClassName = u"SheetMainWnd";
    ui::RegisterClassExW(&c);
    main_ = ui::CreateWindowExW(0, u"SheetMainWnd", u"main", ui::WS_POPUP | ui::WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
    options_.main_window = main_;
    main_wnd_.Attach(main_);
    g_main.clear();
    g_check_setup = 1;
  }
  void TearDown() override {
    sheet_.reset();
    main_wnd_.Detach();
    ui::DestroyWindow(main_);
  }
  void Entry(const std::u16string& driver, std::uint32_t flags, const std::u16string& queue = u"",
             const std::u16string& port = u"") {
    options_.printers.push_back(std::make_shared<CPrinter>(&options_, nullptr, script_.get(), main_, driver, 0, flags,
                                                           static_cast<std::uint16_t>(options_.printers.size()),
                                                           nullptr, queue, port));
  }
  CPrpSheetEx* Make() {
    sheet_ = std::make_unique<CPrpSheetEx>(UiContext{&options_, nullptr, script_.get(), &metrics_}, u"Norvo Setup",
                                           &main_wnd_);
    g_sheet = sheet_->m_hWnd;
    return sheet_.get();
  }
  ui::HWND List() { return ui::GetDlgItem(sheet_->ModelPage()->m_hWnd, kIdModelList); }
  std::u16string ItemText(int i) {
    char16_t buf[260] = {};
    ui::LVITEMW item;
    item.pszText = buf;
    item.cchTextMax = 260;
    ui::SendMessageW(List(), ui::LVM_GETITEMTEXTW, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(&item));
    return buf;
  }
  int ItemImage(int i) {
    ui::LVITEMW item;
    item.mask = ui::LVIF_IMAGE;
    item.iItem = i;
    ui::SendMessageW(List(), ui::LVM_GETITEMW, 0, reinterpret_cast<ui::LPARAM>(&item));
    return item.iImage;
  }
  void Select(int i, bool on) {
    ui::LVITEMW item;
    item.state = on ? ui::LVIS_SELECTED | ui::LVIS_FOCUSED : 0;
    item.stateMask = ui::LVIS_SELECTED;
    ui::SendMessageW(List(), ui::LVM_SETITEMSTATE, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(&item));
    ui::PumpUntilIdle();
  }
  bool OkEnabled() { return ui::IsWindowEnabled(ui::GetDlgItem(sheet_->m_hWnd, ui::IDOK)) != 0; }

  zel::test::TempRoot root_;
  CSetupOptions options_;
  std::unique_ptr<CScriptFileIF> script_;
  LayoutMetrics metrics_;
  ui::HWND main_ = nullptr;
  ui::CWnd main_wnd_;
  std::unique_ptr<CPrpSheetEx> sheet_;
};

TEST_F(SheetTest, InstallModeOffersTheScriptsModelsAndOkGoesOn) {
  Entry(u"NORVO QM-8200", kPrnScript);
  Entry(u"NORVO QM-8200 Lab", kPrnScript);
  Entry(u"Other Printer", kPrnMaker);
  CPrpSheetEx* s = Make();
  ASSERT_NE(s->m_hWnd, nullptr);
  EXPECT_TRUE(options_.state_flags & kStWindowMade);
  EXPECT_FALSE(s->IsWindowVisible());
  EXPECT_FALSE(ui::SystemCloseEnabled(s->m_hWnd));
  ASSERT_NE(s->ModelPage(), nullptr);
  // The tab's title, and the models of the script with image 0.
  char16_t tab_text[64] = {};
  ui::TCITEMW tab;
  tab.mask = ui::TCIF_TEXT;
  tab.pszText = tab_text;
  tab.cchTextMax = 64;
  ui::SendMessageW(s->GetTabControl(), ui::TCM_GETITEMW, 0, reinterpret_cast<ui::LPARAM>(&tab));
  EXPECT_EQ(std::u16string(tab_text), UiMessage(UiContext{&options_, nullptr, script_.get(), nullptr}, 402));
  ASSERT_EQ(ui::SendMessageW(List(), ui::LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(ItemText(0), u"NORVO QM-8200");
  EXPECT_EQ(ItemImage(0), 0);
  // The first is selected; taking the selection away is refused.
  EXPECT_EQ(ui::SendMessageW(List(), ui::LVM_GETITEMSTATE, 0, ui::LVIS_SELECTED), ui::LVIS_SELECTED);
  Select(0, false);
  EXPECT_EQ(ui::SendMessageW(List(), ui::LVM_GETITEMSTATE, 0, ui::LVIS_SELECTED), ui::LVIS_SELECTED);
  EXPECT_TRUE(OkEnabled());
  // Picking the second model: OK makes it the selected entry, then the
  // main window is asked and told to go on.
  // (A second selection by message is refused while the first is focused.)
  Select(1, true);
  EXPECT_FALSE(options_.printers[1]->flags & kPrnSelected);
  s->ShowWindow(ui::SW_SHOW);
  ui::RECT r{};
  ui::SendMessageW(List(), ui::LVM_GETITEMRECT, 1, reinterpret_cast<ui::LPARAM>(&r));
  ui::POINT p{(r.left + r.right) / 2, r.top + 12};
  ui::ClientToScreen(List(), &p);
  ui::FeedMouseButton(ui::WM_LBUTTONDOWN, p);
  ui::FeedMouseButton(ui::WM_LBUTTONUP, p);
  ui::PumpUntilIdle();
  EXPECT_TRUE(options_.printers[1]->flags & kPrnSelected);
  EXPECT_FALSE(options_.printers[0]->flags & kPrnSelected);
  g_main.clear();
  s->SendMessage(ui::WM_COMMAND, ui::IDOK, 0);
  ui::PumpUntilIdle();
  EXPECT_EQ(s->m_hWnd, nullptr);
  EXPECT_EQ(options_.selected_printer, 1);
  EXPECT_EQ(Messages(), (std::vector<ui::UINT>{11037, 11039}));
  EXPECT_EQ(options_.exit_code, 0);
}

TEST_F(SheetTest, CancelAndARefusedCheckEndTheRun) {
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancel" : "check refused");
    options_.printers.clear();
    options_.exit_code = 0;
    Entry(u"NORVO QM-8200", kPrnScript);
    CPrpSheetEx* s = Make();
    ASSERT_NE(s->m_hWnd, nullptr);
    g_main.clear();
    g_check_setup = 0;
    s->SendMessage(ui::WM_COMMAND, cancel ? ui::IDCANCEL : ui::IDOK, 0);
    ui::PumpUntilIdle();
    EXPECT_EQ(Messages(), cancel ? (std::vector<ui::UINT>{11062}) : (std::vector<ui::UINT>{11037, 11062}));
    EXPECT_EQ(options_.exit_code, cancel ? kExitCancelled : 0);
  }
}

TEST_F(SheetTest, NoOfferedModelMakesNoSheet) {
  Entry(u"Other Printer", kPrnMaker);
  CPrpSheetEx* s = Make();
  EXPECT_EQ(s->ModelPage(), nullptr);
  EXPECT_EQ(s->m_hWnd, nullptr);
  EXPECT_FALSE(options_.state_flags & kStWindowMade);
}

TEST_F(SheetTest, RemovalTakesSeveralPrintersAndOkNeedsOne) {
  options_.switch_flags |= kSwR;
  Entry(u"NORVO QM-8200", kPrnMaker | kPrnDefault, u"Desk Photos", u"QMPHOTOS");
  Entry(u"NORVO QM-8200", kPrnMaker | kPrnNetwork, u"\\\\srv\\prn", u"");
  Entry(u"NORVO QM-8200", kPrnMaker, u"Lab", u"\\\\srv\\lab");
  Entry(u"NORVO QM-8200 Old", kPrnMaker | kPrnDriverOnly);
  Entry(u"Another Maker", kPrnScript);
  CPrpSheetEx* s = Make();
  ASSERT_NE(s->m_hWnd, nullptr);
  ASSERT_EQ(ui::SendMessageW(List(), ui::LVM_GETITEMCOUNT, 0, 0), 4);
  const struct {
    const char16_t* text;
    int image;
  } expected[] = {{u"Desk Photos", 2}, {u"prn - srv", 1}, {u"Lab", 1}, {u"NORVO QM-8200 Old", 4}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ItemText(i), expected[i].text) << i;
    EXPECT_EQ(ItemImage(i), expected[i].image) << i;
  }
  EXPECT_FALSE(OkEnabled());
  Select(0, true);
  Select(2, true);
  EXPECT_TRUE(OkEnabled());
  EXPECT_EQ(ui::SendMessageW(List(), ui::LVM_GETSELECTEDCOUNT, 0, 0), 2);
  Select(0, false);
  Select(2, false);
  EXPECT_FALSE(OkEnabled());
  Select(1, true);
  g_main.clear();
  s->SendMessage(ui::WM_COMMAND, ui::IDOK, 0);
  ui::PumpUntilIdle();
  EXPECT_EQ(options_.selected_printer, 1);
  EXPECT_EQ(Messages(), (std::vector<ui::UINT>{11037, 11054}));
}

TEST_F(SheetTest, VersionLineAndNetworkNames) {
  EXPECT_EQ(NetworkDisplayName(u"\\\\srv\\prn"), u"prn - srv");
  EXPECT_EQ(NetworkDisplayName(u"Desk Photos"), u"Desk Photos");
  EXPECT_EQ(NetworkDisplayName(u"\\\\srv"), u"\\\\srv");
  EXPECT_EQ(NetworkDisplayName(u"\\\\\\prn"), u"\\\\\\prn");
  Entry(u"NORVO QM-8200", kPrnScript);
  CPrpSheetEx* s = Make();
  ASSERT_NE(s->m_hWnd, nullptr);
  // The program's version 7.60.0.0 as "%u.%u.%u" of its first, second and
  // fourth part between messages 408 and 405.
  const UiContext ctx{&options_, nullptr, script_.get(), nullptr};
  const std::u16string line = ui::CWnd::FromHandle(ui::GetDlgItem(s->ModelPage()->m_hWnd, kIdModelVersion))->GetWindowText();
  EXPECT_EQ(line, UiMessage(ctx, 408) + u"7.60.0" + UiMessage(ctx, 405));
}

// The message boxes the sheet's pages show, as a user reads and answers
// them: the texts of each box, answered with g_box_answer when the box has
// that button, else with OK. The pages' boxes are owned by the sheet.
std::vector<std::u16string> g_box_texts;
int g_box_answer = ui::IDOK;

void ReadAndAnswerBox(ui::HWND, ui::UINT, ui::UINT_PTR, ui::DWORD) {
  for (ui::HWND h = ui::GetWindow(ui::GetDesktopWindow(), ui::GW_CHILD); h != nullptr; h = ui::GetWindow(h, ui::GW_HWNDNEXT)) {
    if (!ui::IsWindowVisible(h) || g_sheet == nullptr || ui::GetWindow(h, ui::GW_OWNER) != g_sheet) continue;
    ui::HWND answer = ui::GetDlgItem(h, g_box_answer);
    if (answer == nullptr) answer = ui::GetDlgItem(h, ui::IDOK);
    if (answer == nullptr) continue;
    std::u16string text;
    for (ui::HWND c = ui::GetWindow(h, ui::GW_CHILD); c != nullptr; c = ui::GetWindow(c, ui::GW_HWNDNEXT))
      text += ui::GetWindowTextString(c) + u"|";
    g_box_texts.push_back(text);
    ui::SendMessageW(answer, ui::BM_CLICK, 0, 0);
    return;
  }
}

// The shell's browse dialog as a user works it: steps run one by one from a
// timer of its modal loop, each tried again until it answers true.
std::vector<std::function<bool()>> g_steps;
std::size_t g_next_step = 0;
void RunStep(ui::HWND, ui::UINT, ui::UINT_PTR, ui::DWORD) {
  if (g_next_step < g_steps.size() && g_steps[g_next_step]()) ++g_next_step;
}

ui::HWND ShownTitled(const char16_t* title) {
  ui::HWND h = ui::FindWindowW(nullptr, title);
  return h != nullptr && ui::IsWindowVisible(h) ? h : nullptr;
}

std::vector<std::u16string> BrowseList(ui::HWND dlg) {
  std::vector<std::u16string> out;
  ui::HWND list = ui::GetDlgItem(dlg, ui::kBrowseListId);
  const auto n = ui::SendMessageW(list, ui::LB_GETCOUNT, 0, 0);
  for (ui::LRESULT i = 0; i < n; ++i) {
    std::u16string t(static_cast<std::size_t>(ui::SendMessageW(list, ui::LB_GETTEXTLEN, static_cast<ui::WPARAM>(i), 0)) + 1,
                     u'\0');
    ui::SendMessageW(list, ui::LB_GETTEXT, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(t.data()));
    t.pop_back();
    out.push_back(t);
  }
  return out;
}

void BrowsePick(ui::HWND dlg, const std::u16string& shown) {
  const auto items = BrowseList(dlg);
  const auto at = std::find(items.begin(), items.end(), shown);
  ASSERT_NE(at, items.end()) << zel::ToUtf8(shown);
  ui::HWND list = ui::GetDlgItem(dlg, ui::kBrowseListId);
  ui::SendMessageW(list, ui::LB_SETCURSEL, static_cast<ui::WPARAM>(at - items.begin()), 0);
  ui::SendMessageW(dlg, ui::WM_COMMAND, ui::MAKEWPARAM(ui::kBrowseListId, ui::LBN_SELCHANGE), reinterpret_cast<ui::LPARAM>(list));
}

std::u16string BrowseSelected(ui::HWND dlg) {
  const auto i = ui::SendDlgItemMessageW(dlg, ui::kBrowseListId, ui::LB_GETCURSEL, 0, 0);
  return i < 0 ? u"" : BrowseList(dlg)[static_cast<std::size_t>(i)];
}

class AppPageTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    g_box_texts.clear();
    g_box_answer = ui::IDOK;
    box_timer_ = ui::SetTimer(nullptr, 0, 1, ReadAndAnswerBox);
  }
  void TearDown() override {
    ui::KillTimer(nullptr, box_timer_);
    SheetTest::TearDown();
  }
  CApplication& App(const std::u16string& key, const std::u16string& display, std::uint16_t flags,
                    const std::u16string& folder = u"") {
    options_.applications.push_back(std::make_shared<CApplication>(
        &options_, nullptr, script_.get(), main_, key, static_cast<std::uint16_t>(options_.applications.size()), 0,
        flags));
    CApplication& a = *options_.applications.back();
    a.display_name = display;
    a.install_folder = folder;
    a.explanation = u"Photo album of the printer";
    return a;
  }
  void Link(std::size_t printer, const std::u16string& key) {
    AddStringTo(key, &options_.printers[printer]->driver_apps);
  }
  std::u16string Msg(std::uint16_t n) { return UiMessage(UiContext{&options_, nullptr, script_.get(), nullptr}, n); }
  ui::HWND PageItem(int id) { return ui::GetDlgItem(sheet_->CustomPage(0)->m_hWnd, id); }
  int ActiveIndex() { return sheet_->GetPageIndex(sheet_->GetActivePage()); }
  // Shows the custom page and answers whether it stayed the active one.
  bool ShowCustomPage() {
    sheet_->SetActivePage(1);
    ui::PumpUntilIdle();
    return ActiveIndex() == 1;
  }
  // Leaves the custom page for the model page; true when it was left.
  bool LeaveCustomPage() {
    sheet_->SetActivePage(0);
    ui::PumpUntilIdle();
    return ActiveIndex() == 0;
  }
  ui::UINT_PTR box_timer_ = 0;
};

TEST_F(AppPageTest, InstallModeAddsAPageForEachApplicationWithOne) {
  Entry(u"NORVO QM-8200", kPrnScript);
  App(u"photoapp", u"Desk Photos Album", kAppNo | kAppInstall, u"/opt/album");
  App(u"monitor", u"Status Monitor", kAppInstall);
  App(u"layout", u"", kAppNo);
  CPrpSheetEx* s = Make();
  ASSERT_NE(s->m_hWnd, nullptr);
  ASSERT_EQ(s->CustomPageCount(), 2);
  EXPECT_EQ(s->CustomPage(0)->AppIndex(), 0);
  EXPECT_EQ(s->CustomPage(1)->AppIndex(), 2);
  EXPECT_EQ(s->GetPageCount(), 3);
  // Tabs: the display name; none when it is empty.
  Link(0, u"photoapp");
  Link(0, u"layout");
  for (int page : {1, 2}) {
    s->SetActivePage(page);
    ui::PumpUntilIdle();
  }
  auto tab = [&](int i) {
    char16_t text[64] = {};
    ui::TCITEMW item;
    item.mask = ui::TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    ui::SendMessageW(s->GetTabControl(), ui::TCM_GETITEMW, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(&item));
    return std::u16string(text);
  };
  EXPECT_EQ(tab(1), u"Desk Photos Album");
  EXPECT_NE(tab(2), u"Desk Photos Album");
  // The page's texts and the entry's folder and explanation.
  EXPECT_EQ(ui::GetWindowTextString(PageItem(kIdAppInstall)), Msg(540));
  EXPECT_EQ(ui::GetWindowTextString(PageItem(kIdAppFolderLabel)), Msg(541));
  EXPECT_EQ(ui::GetWindowTextString(PageItem(kIdAppFolder)), u"/opt/album");
  EXPECT_EQ(ui::GetWindowTextString(PageItem(kIdAppExplanation)), u"Photo album of the printer");
  EXPECT_EQ(ui::SendMessageW(PageItem(kIdAppInstall), ui::BM_GETCHECK, 0, 0), ui::BST_CHECKED);
  // Layout: the box at the margins, the label below it, the edit right of
  // the label to the right margin, Browse below the edit.
  ui::RECT page{}, box{}, label{}, edit{}, browse{};
  // The page's client area on the screen.
  ui::GetClientRect(s->CustomPage(0)->m_hWnd, &page);
  ui::POINT origin{0, 0};
  ui::ClientToScreen(s->CustomPage(0)->m_hWnd, &origin);
  page = ui::RECT{origin.x, origin.y, origin.x + page.right, origin.y + page.bottom};
  ui::GetWindowRect(PageItem(kIdAppInstall), &box);
  ui::GetWindowRect(PageItem(kIdAppFolderLabel), &label);
  ui::GetWindowRect(PageItem(kIdAppFolder), &edit);
  ui::GetWindowRect(PageItem(kIdAppBrowse), &browse);
  const int mx = ui::GetSystemMetrics(ui::SM_CXEDGE) + 8, my = ui::GetSystemMetrics(ui::SM_CYEDGE) + 8;
  EXPECT_EQ(box.left - page.left, mx);
  EXPECT_EQ(box.top - page.top, my);
  EXPECT_EQ(label.top, box.bottom + 16);
  EXPECT_EQ(label.left - page.left, mx);
  EXPECT_EQ(edit.left, label.right + 8);
  // Both reach to the right of the page as it was made (the sheet widens
  // its pages afterwards): the edit to the margin (its border widening it
  // by a pixel on each side), Browse to 32 pixels.
  EXPECT_EQ(edit.right - browse.right, 32 - mx + 2 * ui::GetSystemMetrics(ui::SM_CXBORDER));
  EXPECT_EQ(browse.top, edit.bottom + 16);
  EXPECT_TRUE(g_box_texts.empty());
  s->ShowWindow(ui::SW_SHOW);
  ui::PumpUntilIdle();
  if (const char* dir = std::getenv("DRIVERWIZARD_DUMP_DIR"))
    EXPECT_EQ(ui::DumpWindowPng(s->m_hWnd, (fs::path(dir) / "driverwizard-app-page.png").string()), 0);
}

// The folder checks as the user meets them when leaving the page.
TEST_F(AppPageTest, FolderChecksKeepTheUserOnThePageOrTakeTheFolder) {
  const std::u16string fixed = PathText(root_.path() / "New Folder");
  ASSERT_EQ(ui::GetDriveTypeW(fixed.c_str()), ui::DRIVE_FIXED);
  std::u16string ram;
  if (ui::GetDriveTypeW(u"/dev/shm/album") == ui::DRIVE_RAMDISK) ram = u"/dev/shm/album";
  struct Case {
    std::u16string folder;
    std::uint16_t message;  // 0: none
    bool left;
  } cases[] = {
      {fixed, 0, true},
      {u"", 550, false},
      {u"\\\\server\\share\\app", 553, false},
      {u"relative\\folder", 551, false},
      {u"C:\\New Folder", 551, false},
      {ram, 551, false},
  };
  for (const Case& c : cases) {
    if (&c == &cases[5] && ram.empty()) continue;  // no RAM disk mounted here
    SCOPED_TRACE(zel::ToUtf8(c.folder));
    options_.printers.clear();
    options_.applications.clear();
    sheet_.reset();
    g_box_texts.clear();
    Entry(u"NORVO QM-8200", kPrnScript);
    Link(0, u"photoapp");
    App(u"photoapp", u"Desk Photos Album", kAppNo | kAppInstall, u"/opt/album");
    Make();
    ASSERT_TRUE(ShowCustomPage());
    ui::SetWindowTextW(PageItem(kIdAppFolder), c.folder.c_str());
    EXPECT_EQ(LeaveCustomPage(), c.left);
    if (c.message == 0) {
      EXPECT_TRUE(g_box_texts.empty());
      EXPECT_EQ(options_.applications[0]->install_folder, c.folder);
    } else {
      ASSERT_EQ(g_box_texts.size(), 1u);
      EXPECT_NE(g_box_texts[0].find(Msg(c.message).substr(0, 12)), std::u16string::npos) << c.message;
      EXPECT_EQ(options_.applications[0]->install_folder, u"/opt/album");
    }
  }
}

TEST_F(AppPageTest, ClearingInstallDisablesTheFolderAndItsMnemonic) {
  Entry(u"NORVO QM-8200", kPrnScript);
  Link(0, u"photoapp");
  App(u"photoapp", u"Desk Photos Album", kAppNo | kAppInstall, u"/opt/album");
  Make();
  ASSERT_TRUE(ShowCustomPage());
  EXPECT_TRUE(ui::IsWindowEnabled(PageItem(kIdAppFolder)));
  EXPECT_NE(ui::GetWindowTextString(PageItem(kIdAppFolderLabel)).find(u'&'), std::u16string::npos);
  ui::SendMessageW(PageItem(kIdAppInstall), ui::BM_CLICK, 0, 0);
  ui::PumpUntilIdle();
  EXPECT_FALSE(ui::IsWindowEnabled(PageItem(kIdAppFolder)));
  EXPECT_FALSE(ui::IsWindowEnabled(PageItem(kIdAppBrowse)));
  EXPECT_EQ(ui::GetWindowTextString(PageItem(kIdAppFolderLabel)).find(u'&'), std::u16string::npos);
  EXPECT_TRUE(options_.applications[0]->flags & kAppUserChoice);
  // Not checked when leaving: an empty folder goes through.
  ui::SetWindowTextW(PageItem(kIdAppFolder), u"");
  EXPECT_TRUE(LeaveCustomPage());
  EXPECT_TRUE(g_box_texts.empty());
  // OK writes the user's choice into the entry.
  sheet_->SendMessage(ui::WM_COMMAND, ui::IDOK, 0);
  ui::PumpUntilIdle();
  EXPECT_FALSE(options_.applications[0]->flags & kAppInstall);
}

TEST_F(AppPageTest, AFixedFolderIsNeverChecked) {
  Entry(u"NORVO QM-8200", kPrnScript);
  Link(0, u"photoapp");
  App(u"photoapp", u"Desk Photos Album", kAppNo | kAppInstall | kAppFolderFixed, u"");
  Make();
  ASSERT_TRUE(ShowCustomPage());
  EXPECT_FALSE(ui::IsWindowEnabled(PageItem(kIdAppFolder)));
  EXPECT_TRUE(LeaveCustomPage());
  EXPECT_TRUE(g_box_texts.empty());
}

// Browse starts at the folder typed on the page (the nearest that exists
// when it is not made yet); the chosen folder replaces the text and the
// edit has the focus. Cancel keeps the text.
TEST_F(AppPageTest, BrowseStartsAtTheTypedFolderAndTakesTheChosenOne) {
  const fs::path apps = root_.path() / "apps";
  for (const char* d : {"Photo Studio", "Viewer"}) fs::create_directories(apps / d);
  const std::u16string typed = PathText(apps / "Photo Studio" / "Album");
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel" : "ok");
    options_.printers.clear();
    options_.applications.clear();
    sheet_.reset();
    Entry(u"NORVO QM-8200", kPrnScript);
    Link(0, u"photoapp");
    App(u"photoapp", u"Desk Photos Album", kAppNo | kAppInstall, typed);
    Make();
    ASSERT_TRUE(ShowCustomPage());
    ui::KillTimer(nullptr, box_timer_);
    ui::HWND dlg = nullptr;
    std::u16string title, place, selected;
    std::vector<std::u16string> listed;
    g_next_step = 0;
    g_steps = {
        [&] { return (dlg = ShownTitled(u"Browse for Folder")) != nullptr; },
        [&] {
          title = ui::GetWindowTextString(ui::GetDlgItem(dlg, ui::kBrowseTitleId));
          place = ui::GetWindowTextString(ui::GetDlgItem(dlg, ui::kBrowsePlaceId));
          listed = BrowseList(dlg);
          selected = BrowseSelected(dlg);
          BrowsePick(dlg, u"[Viewer]");
          ui::SendMessageW(ui::GetDlgItem(dlg, cancel ? ui::IDCANCEL : ui::IDOK), ui::BM_CLICK, 0, 0);
          return true;
        },
    };
    const ui::UINT_PTR steps = ui::SetTimer(nullptr, 0, 1, RunStep);
    ui::SendMessageW(PageItem(kIdAppBrowse), ui::BM_CLICK, 0, 0);
    ui::KillTimer(nullptr, steps);
    box_timer_ = ui::SetTimer(nullptr, 0, 1, ReadAndAnswerBox);
    ASSERT_EQ(g_next_step, g_steps.size());
    EXPECT_EQ(title, Msg(542));
    EXPECT_EQ(place, PathText(apps));
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"[..]", u"[Photo Studio]", u"[Viewer]"}));
    EXPECT_EQ(selected, u"[Photo Studio]");
    const std::u16string now = ui::GetWindowTextString(PageItem(kIdAppFolder));
    EXPECT_EQ(now, cancel ? typed : PathText(apps / "Viewer"));
    if (!cancel) {
      EXPECT_EQ(ui::GetFocus(), PageItem(kIdAppFolder));
      // The chosen folder is the one the page takes.
      EXPECT_TRUE(LeaveCustomPage());
      EXPECT_EQ(options_.applications[0]->install_folder, PathText(apps / "Viewer"));
    }
  }
}

// A folder dropped on the folder edit becomes its text (the first of
// several); the label beside it takes no files.
TEST_F(AppPageTest, AFolderDroppedOnTheEditBecomesItsText) {
  Entry(u"NORVO QM-8200", kPrnScript);
  Link(0, u"photoapp");
  App(u"photoapp", u"Desk Photos Album", kAppNo | kAppInstall, u"/opt/album");
  Make();
  sheet_->ShowWindow(ui::SW_SHOW);
  ASSERT_TRUE(ShowCustomPage());
  ui::PumpUntilIdle();
  auto middle = [&](int id) {
    ui::RECT r{};
    ui::GetWindowRect(PageItem(id), &r);
    return ui::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  const std::u16string dropped = PathText(root_.path() / "Photo Tools");
  EXPECT_FALSE(ui::DropFilesAt(middle(kIdAppFolderLabel), {dropped}));
  // A folder edit disabled with the Install box takes nothing.
  ui::SendMessageW(PageItem(kIdAppInstall), ui::BM_CLICK, 0, 0);
  ui::PumpUntilIdle();
  EXPECT_FALSE(ui::DropFilesAt(middle(kIdAppFolder), {dropped}));
  ui::SendMessageW(PageItem(kIdAppInstall), ui::BM_CLICK, 0, 0);
  ui::PumpUntilIdle();
  EXPECT_EQ(ui::GetWindowTextString(PageItem(kIdAppFolder)), u"/opt/album");
  ASSERT_TRUE(ui::DropFilesAt(middle(kIdAppFolder), {dropped, u"/opt/other"}));
  ui::PumpUntilIdle();
  EXPECT_EQ(ui::GetWindowTextString(PageItem(kIdAppFolder)), dropped);
  // The dropped folder is checked and taken as a typed one.
  EXPECT_TRUE(LeaveCustomPage());
  EXPECT_EQ(options_.applications[0]->install_folder, dropped);
  EXPECT_TRUE(g_box_texts.empty());
}

// An application of models the user did not select: the page names them
// and the model page comes back.
TEST_F(AppPageTest, AnApplicationOfNoSelectedModelNamesTheModels) {
  for (int models : {1, 2}) {
    SCOPED_TRACE(models);
    options_.printers.clear();
    options_.applications.clear();
    sheet_.reset();
    g_box_texts.clear();
    Entry(u"NORVO QM-8200", kPrnScript);
    Entry(u"NORVO QM-8200 Lab", kPrnScript);
    if (models == 2) Entry(u"NORVO QM-8200 Studio", kPrnScript);
    Link(1, u"photoapp");
    if (models == 2) Link(2, u"photoapp");
    App(u"photoapp", u"Desk Photos Album", kAppNo | kAppInstall, u"/opt/album");
    Make();
    ASSERT_TRUE(options_.printers[0]->flags & kPrnSelected);
    sheet_->SetActivePage(1);
    ui::PumpUntilIdle();
    EXPECT_EQ(ActiveIndex(), 0);
    ASSERT_EQ(g_box_texts.size(), 1u);
    std::u16string want = Msg(models == 1 ? 557 : 558);
    want.replace(want.find(u"%1"), 2, models == 1 ? u"NORVO QM-8200 Lab" : u"NORVO QM-8200 Lab,NORVO QM-8200 Studio");
    EXPECT_NE(g_box_texts[0].find(want), std::u16string::npos) << zel::ToUtf8(g_box_texts[0]);
    EXPECT_TRUE(sheet_->CustomPage(0)->PageFlags() & kAppPageHidden);
  }
}


// The removal's application list as the printers chosen on the model page
// decide it.
class AppListTest : public AppPageTest {
 protected:
  void SetUpRemoval() {
    options_.switch_flags |= kSwR;
    Entry(u"NORVO QM-8200", kPrnMaker, u"Desk Photos", u"QMPHOTOS");
    Entry(u"NORVO QM-8200 Lab", kPrnMaker, u"Lab Proofs", u"QMLAB");
    App(u"photoapp", u"Desk Photos Album", kAppInstalled | kAppLinkedDriver);
    App(u"monitor", u"", kAppInstalled | kAppLinkedQueue);
    App(u"tool", u"Layout Tool", kAppInstalled | kAppChecked);
    App(u"base", u"Base Files", kAppInstalled | kAppNeverRemove);
    App(u"other", u"Not Installed", kAppLinkedDriver);
    options_.applications[2]->flags |= kAppIndepend;
    options_.applications[2]->explanation = u"Lays photos out on a page";
    AddStringTo(u"photoapp", &options_.printers[0]->driver_apps);
    AddStringTo(u"monitor", &options_.printers[0]->queue_apps);
    AddStringTo(u"monitor", &options_.printers[1]->queue_apps);
  }
  ui::CCheckListBox& Items() { return sheet_->ListPage()->List(); }
  std::u16string ItemName(int i) {
    char16_t buf[260] = {};
    ui::SendMessageW(Items().m_hWnd, ui::LB_GETTEXT, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(buf));
    return buf;
  }
  std::vector<int> Checks() {
    std::vector<int> out;
    for (int i = 0; i < Items().GetCount(); ++i) out.push_back(Items().GetCheck(i));
    return out;
  }
  void ShowList() {
    sheet_->SetActivePage(1);
    ui::PumpUntilIdle();
  }
  void ClickBox(int item) {
    const int ih = static_cast<int>(ui::SendMessageW(Items().m_hWnd, ui::LB_GETITEMHEIGHT, 0, 0));
    ui::POINT p{8, item * ih + ih / 2};
    ui::ClientToScreen(Items().m_hWnd, &p);
    ui::FeedMouseButton(ui::WM_LBUTTONDOWN, p);
    ui::PumpUntilIdle();
    ui::FeedMouseButton(ui::WM_LBUTTONUP, p);
    ui::PumpUntilIdle();
  }
};

TEST_F(AppListTest, ListsTheInstalledApplicationsAndTheirChecks) {
  SetUpRemoval();
  CPrpSheetEx* s = Make();
  ASSERT_NE(s->ListPage(), nullptr);
  EXPECT_EQ(s->GetPageCount(), 2);
  s->ShowWindow(ui::SW_SHOW);
  ShowList();
  // Display names, the key name without one; neither the never-removed
  // nor the not-installed one.
  ASSERT_EQ(Items().GetCount(), 3);
  EXPECT_EQ(ItemName(0), u"Desk Photos Album");
  EXPECT_EQ(ItemName(1), u"monitor");
  EXPECT_EQ(ItemName(2), u"Layout Tool");
  // No printer chosen: only the one checked of its own; the independent
  // one is the selection and shows its explanation.
  EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(Items().GetCurSel(), 2);
  EXPECT_EQ(ui::GetWindowTextString(ui::GetDlgItem(s->ListPage()->m_hWnd, kIdAppListExplanation)),
            u"Lays photos out on a page");
  EXPECT_FALSE(OkEnabled());
  if (const char* dir = std::getenv("DRIVERWIZARD_DUMP_DIR"))
    EXPECT_EQ(ui::DumpWindowPng(s->m_hWnd, (fs::path(dir) / "driverwizard-app-list.png").string()), 0);
  // The user checks the album: the entry takes it as the user's choice
  // and OK comes on; unchecking the last checked turns it off again.
  ClickBox(0);
  EXPECT_EQ(Checks(), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(options_.applications[0]->flags & (kAppChecked | kAppUserChoice), kAppChecked | kAppUserChoice);
  EXPECT_TRUE(OkEnabled());
  EXPECT_EQ(ui::GetWindowTextString(ui::GetDlgItem(s->ListPage()->m_hWnd, kIdAppListExplanation)),
            u"Photo album of the printer");
  ClickBox(0);
  ClickBox(2);
  EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(options_.applications[0]->flags & (kAppChecked | kAppUserChoice), kAppUserChoice);
  EXPECT_FALSE(OkEnabled());
}

TEST_F(AppListTest, ThePrintersChosenCheckWhatGoesWithThem) {
  SetUpRemoval();
  CPrpSheetEx* s = Make();
  ASSERT_NE(s->ListPage(), nullptr);
  s->ShowWindow(ui::SW_SHOW);
  // One of two printers: the album of its driver stays while another
  // printer is kept, the monitor while the other queue still lists it.
  Select(0, true);
  ShowList();
  EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 1}));
  // The user unchecks the tool.
  ClickBox(2);
  EXPECT_EQ(options_.applications[2]->flags & (kAppChecked | kAppUserChoice), kAppUserChoice);
  // Every printer: every application checked and held so; the one the
  // user had unchecked is checked again as no choice of the user's.
  sheet_->SetActivePage(0);
  ui::PumpUntilIdle();
  Select(1, true);
  ShowList();
  EXPECT_EQ(Checks(), (std::vector<int>{1, 1, 1}));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Items().IsEnabled(i)) << i;
  ClickBox(0);
  EXPECT_EQ(Items().GetCheck(0), ui::BST_CHECKED);
  EXPECT_EQ(options_.applications[2]->flags & (kAppChecked | kAppUserChoice), kAppChecked);
  EXPECT_TRUE(OkEnabled());
}

TEST_F(AppListTest, ChoiceModeListsOnlyTheNamedPrintersApplications) {
  SetUpRemoval();
  options_.switch_flags |= kSwApd | kSwPValues;
  options_.p_list.AddString(u"NORVO QM-8200 Lab");
  Make();
  ASSERT_NE(sheet_->ListPage(), nullptr);
  ShowList();
  // The album belongs to the first printer's driver, which is not named;
  // the monitor's first owner is that printer too.
  ASSERT_EQ(Items().GetCount(), 1);
  EXPECT_EQ(ItemName(0), u"Layout Tool");
  // With none of the listed left, no page at all.
  sheet_.reset();
  options_.applications.erase(options_.applications.begin() + 2);
  Make();
  EXPECT_EQ(sheet_->ListPage(), nullptr);
}


// The customisation page of an installation with a script that allows it,
// on this root's ports and printers.
class CstmPageTest : public AppPageTest {
 protected:
  void SetUp() override {
    AppPageTest::SetUp();
    const fs::path script = root_.path() / "nvsetup.eif";
    zel::test::WriteFile(script, "[setup]\r\neifversion=7.60\r\napplication=photoapp,custom\r\n");
    script_->SetEifFile(PathText(script));
    ASSERT_TRUE(script_->OpenEifFile());
    script_->MakeDiscriminationTbl();
    ASSERT_TRUE(script_->IsSetupCustom());
    for (const char16_t* port : {u"QMPHOTOS", u"LPT1:", u"FILE:"}) ASSERT_TRUE(zel::spooler::AddPort(port, u"/dev/null"));
  }
  void TearDown() override {
    ui::SetSystemMetric(ui::SM_NETWORK, 1);
    AppPageTest::TearDown();
  }
  CPrinterCstmPage* Page() { return sheet_->PrinterPage(); }
  ui::HWND Ctl(int id) { return ui::GetDlgItem(Page()->m_hWnd, id); }
  std::vector<std::u16string> Texts(int id) {
    std::vector<std::u16string> out;
    const int n = static_cast<int>(ui::SendMessageW(Ctl(id), ui::CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char16_t buf[300] = {};
      ui::SendMessageW(Ctl(id), ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(buf));
      out.emplace_back(buf);
    }
    return out;
  }
  std::u16string Selected(int id) {
    const auto i = ui::SendMessageW(Ctl(id), ui::CB_GETCURSEL, 0, 0);
    if (i < 0) return u"";
    return Texts(id)[static_cast<std::size_t>(i)];
  }
  bool Checked(int id) { return ui::SendMessageW(Ctl(id), ui::BM_GETCHECK, 0, 0) == ui::BST_CHECKED; }
  // Shows the page and lets the search end.
  void ShowPage() {
    sheet_->SetActivePage(1);
    ui::PumpUntilIdle();
    zel::test::WaitFor([&] {
      ui::PumpUntilIdle();
      return !(Page()->PageFlags() & kCstmSearching);
    }, std::chrono::seconds(10));
    ui::PumpUntilIdle();
  }
  bool Leave() {
    sheet_->SetActivePage(0);
    ui::PumpUntilIdle();
    return ActiveIndex() == 0;
  }
  void AddOtherPrinter(const std::u16string& driver, const std::u16string& name, const std::u16string& share) {
    zel::spooler::DriverInfo d;
    d.name = driver;
    d.driver_path = d.data_file = d.config_file =
        (zel::spooler::PrinterDriverDirectory() / "3" / "other.so").u16string();
    ASSERT_TRUE(zel::spooler::AddPrinterDriver(d));
    zel::spooler::PrinterInfo p;
    p.name = name;
    p.driver_name = driver;
    p.port_name = u"QMPHOTOS";
    p.attributes = zel::spooler::kAttributeLocal | (share.empty() ? 0 : zel::spooler::kAttributeShared);
    p.share_name = share;
    ASSERT_TRUE(zel::spooler::AddPrinter(p));
  }
};

TEST_F(CstmPageTest, OnlyAScriptThatAllowsItGetsThePage) {
  Entry(u"NORVO QM-8200", kPrnScript);
  Make();
  ASSERT_NE(Page(), nullptr);
  EXPECT_TRUE(options_.state_flags & kStCustomPrinterPage);
  // In choice mode, or with every model installed already, none.
  for (int k = 0; k < 2; ++k) {
    sheet_.reset();
    options_.state_flags = 0;
    if (k == 0) options_.switch_flags |= kSwApd;
    else {
      options_.switch_flags = 0;
      Entry(u"NORVO QM-8200", kPrnPresent);
    }
    Make();
    EXPECT_EQ(Page(), nullptr) << k;
    EXPECT_FALSE(options_.state_flags & kStCustomPrinterPage) << k;
  }
}

TEST_F(CstmPageTest, LocalPortsNamesAndTheChoicesWrittenIntoTheEntry) {
  ui::SetSystemMetric(ui::SM_NETWORK, 0);
  Entry(u"NORVO QM-8200", kPrnScript, u"", u"COM9:");
  AddOtherPrinter(u"Other Maker Laser", u"Office Laser", u"");
  Make();
  ASSERT_NE(Page(), nullptr);
  sheet_->ShowWindow(ui::SW_SHOW);
  ShowPage();
  EXPECT_EQ(ActiveIndex(), 1);
  // Without a network the network radio is off and the list says why.
  EXPECT_FALSE(ui::IsWindowEnabled(Ctl(kIdNetworkRadio)));
  EXPECT_EQ(Selected(kIdNetworkPrinters), Msg(526));
  // The ports with their descriptions; a port not on the list gives the
  // first LPT port (no USB port here).
  const std::vector<std::u16string> ports = Texts(kIdLocalPorts);
  ASSERT_EQ(ports.size(), 3u);
  for (const auto& p : ports) EXPECT_NE(p.find(u'\t'), std::u16string::npos) << zel::ToUtf8(p);
  EXPECT_TRUE(Checked(kIdLocalRadio));
  EXPECT_EQ(Selected(kIdLocalPorts).substr(0, 5), u"LPT1:");
  // The names: the ideal name of the driver first, then the printers.
  const std::vector<std::u16string> names = Texts(kIdPrinterName);
  EXPECT_NE(std::find(names.begin(), names.end(), u"Office Laser"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), u"NORVO QM-8200"), names.end());
  EXPECT_EQ(ui::GetWindowTextString(Ctl(kIdPrinterName)), u"NORVO QM-8200");
  if (const char* dir = std::getenv("DRIVERWIZARD_DUMP_DIR"))
    EXPECT_EQ(ui::DumpWindowPng(sheet_->m_hWnd, (fs::path(dir) / "driverwizard-customize.png").string()), 0);
  // The user picks QMPHOTOS, types a name and ticks the default box.
  const auto at = std::find_if(ports.begin(), ports.end(), [](const auto& p) { return p.rfind(u"QMPHOTOS", 0) == 0; });
  ui::SendMessageW(Ctl(kIdLocalPorts), ui::CB_SETCURSEL, static_cast<ui::WPARAM>(at - ports.begin()), 0);
  ui::SetWindowTextW(Ctl(kIdPrinterName), u"Desk Photos");
  ui::SendMessageW(Ctl(kIdDefaultBox), ui::BM_CLICK, 0, 0);
  ASSERT_TRUE(Leave());
  const CPrinter& e = *options_.printers[0];
  EXPECT_EQ(e.port_name, u"QMPHOTOS");
  EXPECT_EQ(e.queue_name, u"Desk Photos");
  EXPECT_TRUE(e.flags & kPrnDefault);
  EXPECT_FALSE(e.flags & kPrnNetwork);
  EXPECT_TRUE(g_box_texts.empty());
}

TEST_F(CstmPageTest, AModelAnInstalledPrinterUsesIsNotCustomised) {
  Entry(u"NORVO QM-8200", kPrnScript, u"Desk Photos");
  AddOtherPrinter(u"NORVO QM-8200", u"Desk Photos", u"");
  Make();
  sheet_->SetActivePage(1);
  ui::PumpUntilIdle();
  EXPECT_EQ(ActiveIndex(), 0);
  ASSERT_EQ(g_box_texts.size(), 1u);
  EXPECT_NE(g_box_texts[0].find(Msg(531)), std::u16string::npos);
}

// The search of the neighbourhood: a shared queue of this root is found
// once; none turns the page to the local ports; the placeholder keeps the
// user on the page.
TEST_F(CstmPageTest, TheSearchListsSharedQueuesOrTurnsToLocalPorts) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared);
    sheet_.reset();
    g_box_texts.clear();
    options_.printers.clear();
    Entry(u"NORVO QM-8200", kPrnScript);
    if (shared) AddOtherPrinter(u"Other Maker Laser", u"Office Laser", u"OFFICE");
    Make();
    ShowPage();
    ASSERT_EQ(ActiveIndex(), 1);
    if (!shared) {
      EXPECT_TRUE(Page()->PageFlags() & kCstmNoneFound);
      EXPECT_EQ(Selected(kIdNetworkPrinters), Msg(525));
      EXPECT_FALSE(ui::IsWindowEnabled(Ctl(kIdNetworkRadio)));
      EXPECT_TRUE(Checked(kIdLocalRadio));
      EXPECT_TRUE(Leave());
      continue;
    }
    std::vector<std::u16string> found;
    for (const auto& t : Texts(kIdNetworkPrinters))
      if (t != Msg(524)) found.push_back(t);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].substr(0, 2), u"\\\\");
    EXPECT_EQ(found[0].substr(found[0].size() - 7), u"\\OFFICE");
    // The network radio with the placeholder: 530 and the page stays.
    ui::SendMessageW(Ctl(kIdNetworkRadio), ui::BM_CLICK, 0, 0);
    ui::PumpUntilIdle();
    EXPECT_TRUE(ui::IsWindowEnabled(Ctl(kIdNetworkPrinters)));
    EXPECT_FALSE(Leave());
    ASSERT_EQ(g_box_texts.size(), 1u);
    EXPECT_NE(g_box_texts[0].find(Msg(530)), std::u16string::npos);
    // The found printer chosen from the list: taken as a network printer.
    const int ph = static_cast<int>(ui::SendMessageW(Ctl(kIdNetworkPrinters), ui::CB_FINDSTRINGEXACT,
                                                     static_cast<ui::WPARAM>(-1), reinterpret_cast<ui::LPARAM>(Msg(524).c_str())));
    ui::SendMessageW(Ctl(kIdNetworkPrinters), ui::CB_DELETESTRING, static_cast<ui::WPARAM>(ph), 0);
    ui::SendMessageW(Ctl(kIdNetworkPrinters), ui::CB_SETCURSEL, 0, 0);
    EXPECT_TRUE(Leave());
    EXPECT_TRUE(options_.printers[0]->flags & kPrnNetwork);
    EXPECT_EQ(options_.printers[0]->port_name, found[0]);
  }
  // The threads have ended with their pages.
  sheet_.reset();
  EXPECT_TRUE(zel::test::WaitFor([] { return CPrinterCstmPage::RunningSearches() == 0; }, std::chrono::seconds(10)));
}

// Browse on the network radio: the neighbourhood from the network folder,
// the status line showing each selection's path; the chosen printer is
// selected in the list and the placeholder goes; the next browse starts at
// it, and a cancelled one brings the placeholder back.
TEST_F(CstmPageTest, BrowseChoosesASharedPrinterOfTheNeighbourhood) {
  Entry(u"NORVO QM-8200", kPrnScript);
  AddOtherPrinter(u"Other Maker Laser", u"Office Laser", u"OFFICE");
  AddOtherPrinter(u"Other Maker Laser", u"Lab Laser", u"LAB");
  Make();
  ShowPage();
  ASSERT_EQ(ActiveIndex(), 1);
  ui::SendMessageW(Ctl(kIdNetworkRadio), ui::BM_CLICK, 0, 0);
  ui::PumpUntilIdle();
  ASSERT_TRUE(ui::IsWindowEnabled(Ctl(kIdNetworkBrowse)));
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  const std::u16string host = u"\\\\" + zel::ToUtf16(name);
  const std::u16string office = host + u"\\OFFICE";
  ui::KillTimer(nullptr, box_timer_);
  struct Run {
    bool cancel = false;
    std::u16string title, status, selected;
    std::vector<std::u16string> first;
    bool ok_on_host = true;
  } runs[2];
  runs[1].cancel = true;
  for (Run& r : runs) {
    SCOPED_TRACE(r.cancel ? "cancel" : "ok");
    ui::HWND dlg = nullptr;
    g_next_step = 0;
    g_steps = {
        [&] { return (dlg = ShownTitled(u"Browse for Printer")) != nullptr; },
        [&] {
          r.title = ui::GetWindowTextString(ui::GetDlgItem(dlg, ui::kBrowseTitleId));
          r.first = BrowseList(dlg);
          r.selected = BrowseSelected(dlg);
          if (!r.cancel) {
            BrowsePick(dlg, u"[" + host + u"]");
            r.ok_on_host = ui::IsWindowEnabled(ui::GetDlgItem(dlg, ui::IDOK));
            ui::SendMessageW(ui::GetDlgItem(dlg, ui::kBrowseOpenId), ui::BM_CLICK, 0, 0);
            BrowsePick(dlg, u"OFFICE");
          }
          r.status = ui::GetWindowTextString(ui::GetDlgItem(dlg, ui::kBrowseStatusId));
          ui::SendMessageW(ui::GetDlgItem(dlg, r.cancel ? ui::IDCANCEL : ui::IDOK), ui::BM_CLICK, 0, 0);
          return true;
        },
    };
    const ui::UINT_PTR steps = ui::SetTimer(nullptr, 0, 1, RunStep);
    ui::SendMessageW(Ctl(kIdNetworkBrowse), ui::BM_CLICK, 0, 0);
    ui::KillTimer(nullptr, steps);
    ASSERT_EQ(g_next_step, g_steps.size());
    EXPECT_EQ(r.title, Msg(527));
    EXPECT_EQ(ui::GetFocus(), Ctl(kIdNetworkPrinters));
    if (!r.cancel) {
      // The placeholder was selected: no start item, the network's top.
      EXPECT_EQ(r.first, std::vector<std::u16string>{u"[" + host + u"]"});
      EXPECT_FALSE(r.ok_on_host);
      EXPECT_EQ(r.status, office);
      EXPECT_EQ(Selected(kIdNetworkPrinters), office);
      const auto texts = Texts(kIdNetworkPrinters);
      EXPECT_EQ(std::find(texts.begin(), texts.end(), Msg(524)), texts.end());
      EXPECT_EQ(std::count(texts.begin(), texts.end(), office), 1);
    } else {
      // The chosen printer is where the next browse starts.
      EXPECT_EQ(r.first, (std::vector<std::u16string>{u"[..]", u"LAB", u"OFFICE"}));
      EXPECT_EQ(r.selected, u"OFFICE");
      EXPECT_EQ(r.status, office);
      EXPECT_EQ(Selected(kIdNetworkPrinters), Msg(524));
    }
  }
  box_timer_ = ui::SetTimer(nullptr, 0, 1, ReadAndAnswerBox);
}

// The network radio clicked while the search of a slow network still runs:
// the user waits under the information dialog (608) and the lists stay
// until the search ends, when the dialog goes and the network list opens.
// Clicked after the end, no dialog. The page closed during the search
// waits for it under message 609, and the search stops. The slow network
// answers after 750 ms, seven and a half of the page's 100-ms stop polls.
TEST_F(CstmPageTest, TheNetworkRadioDuringTheSearchWaitsUnderTheInformationDialog) {
  AddOtherPrinter(u"Other Maker Laser", u"Office Laser", u"OFFICE");
  const fs::path settings = ui::NeighbourhoodSettingsFile();
  struct Case {
    const char* name;
    int resource_ms;
    bool click_while_searching;
  } cases[] = {{"slow network, clicked during the search", 750, true},
               {"quick network, clicked after the search", 0, false}};
  auto sent = [&](ui::UINT m, ui::WPARAM w) {
    return std::find(g_main.begin(), g_main.end(), std::make_pair(m, w)) != g_main.end();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sheet_.reset();
    options_.printers.clear();
    zel::test::WriteFile(settings, "[Timing]\nResourceMs=" + std::to_string(c.resource_ms) + "\n");
    Entry(u"NORVO QM-8200", kPrnScript);
    Make();
    g_main.clear();
    if (c.click_while_searching) {
      sheet_->SetActivePage(1);
      ui::PumpUntilIdle();
      ASSERT_TRUE(Page()->PageFlags() & kCstmSearching);
    } else {
      ShowPage();
      ASSERT_FALSE(Page()->PageFlags() & kCstmSearching);
    }
    ui::SendMessageW(Ctl(kIdNetworkRadio), ui::BM_CLICK, 0, 0);
    ui::PumpUntilIdle();
    EXPECT_EQ(sent(11024, 608), c.click_while_searching);
    EXPECT_EQ(sent(11025, reinterpret_cast<ui::WPARAM>(sheet_->m_hWnd)), c.click_while_searching);
    EXPECT_EQ(sent(11026, 1), c.click_while_searching);
    if (c.click_while_searching) {
      EXPECT_TRUE(Page()->PageFlags() & kCstmWaiting);
      // The lists as they were: the network list still closed.
      EXPECT_FALSE(ui::IsWindowEnabled(Ctl(kIdNetworkPrinters)));
      EXPECT_FALSE(sent(11027, 1));
      ASSERT_TRUE(zel::test::WaitFor([&] {
        ui::PumpUntilIdle();
        return !(Page()->PageFlags() & kCstmSearching);
      }, std::chrono::seconds(30)));
      ui::PumpUntilIdle();
      EXPECT_TRUE(sent(11027, 1));
      EXPECT_FALSE(Page()->PageFlags() & kCstmWaiting);
    }
    EXPECT_TRUE(Checked(kIdNetworkRadio));
    EXPECT_TRUE(ui::IsWindowEnabled(Ctl(kIdNetworkPrinters)));
    EXPECT_TRUE(ui::IsWindowEnabled(Ctl(kIdNetworkBrowse)));
    EXPECT_FALSE(ui::IsWindowEnabled(Ctl(kIdLocalPorts)));
    const auto texts = Texts(kIdNetworkPrinters);
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const auto& t) { return t.size() > 7 && t.substr(t.size() - 7) == u"\\OFFICE"; }), 1);
  }
  // Closed while a slow search runs: 609 over the wait, then the dialog
  // goes and the search has stopped.
  sheet_.reset();
  options_.printers.clear();
  zel::test::WriteFile(settings, "[Timing]\nResourceMs=750\n");
  Entry(u"NORVO QM-8200", kPrnScript);
  Make();
  sheet_->SetActivePage(1);
  ui::PumpUntilIdle();
  ASSERT_TRUE(Page()->PageFlags() & kCstmSearching);
  g_main.clear();
  sheet_.reset();
  EXPECT_TRUE(sent(11024, 609));
  EXPECT_TRUE(sent(11026, 1));
  EXPECT_TRUE(sent(11027, 1));
  EXPECT_TRUE(sent(11025, 0));
  EXPECT_TRUE(zel::test::WaitFor([] { return CPrinterCstmPage::RunningSearches() == 0; }, std::chrono::seconds(10)));
}

TEST(PrinterNames, QuotesAndSeparatorsAreRefused) {
  for (const char16_t* ok : {u"Desk Photos", u"QM-8200 (Lab)", u"Photos, 2nd floor"}) EXPECT_TRUE(IsPrinterNameAllowed(ok));
  for (const char16_t* bad : {u"Desk \"Photos\"", u"Lab/Proofs", u"Lab\\Proofs", u"\\\\srv\\prn"})
    EXPECT_FALSE(IsPrinterNameAllowed(bad));
}

}  // namespace
}  // namespace driverwizard
