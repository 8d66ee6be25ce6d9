// The setup property sheet and its printer model page as the main window
// sees them: the pages chosen from the printer entries, what OK and
// Cancel tell the main window, the enable bits of OK in a removal, the
// model page's items, images, selection and version line.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/root.h"
#include "platform/text.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/menu.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/install/printer.h"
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

}  // namespace
}  // namespace driverwizard
