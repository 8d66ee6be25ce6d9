// A modeless property sheet as its owner drives it: shown at once without
// Apply or Help, tab texts set through its tab control, pages chosen by
// PSM_SETCURSEL, and after OK or Cancel no current page and then no window
// once its loop comes back to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/classlib/property_sheet_object.h"
#include "platform/ui/dialogs/property_sheet.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

// The page procedure is a plain callback without access to the fixture, so it records here as
// "<lParam> <event>". SetUp clears the list, and tests clear it again just before a step so that
// the comparison holds that step's notifications alone.
std::vector<std::string> g_events;
// While true, a page answers PSN_KILLACTIVE with a refusal, which blocks both a page change and
// OK.
bool g_keep_page = false;

INT_PTR ModelessPageProc(HWND h, UINT m, WPARAM, LPARAM l) {
  if (m == WM_INITDIALOG) {
    const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(l);
    // Only WM_INITDIALOG brings the page structure, so the number is kept in DWLP_USER for later
    // notifications. Tests read the same slot through Current() to tell which page is shown.
    SetWindowLongPtrW(h, DWLP_USER, psp->lParam);
    g_events.push_back(std::to_string(psp->lParam) + " init");
    return TRUE;
  }
  if (m != WM_NOTIFY) return FALSE;
  const auto* n = reinterpret_cast<const PSHNOTIFY*>(l);
  const std::string page = std::to_string(GetWindowLongPtrW(h, DWLP_USER));
  // The TRUE returned below only says the notification was handled; the answer itself is read from
  // DWLP_MSGRESULT. It is zeroed first so that a refusal stored by an earlier PSN_KILLACTIVE
  // cannot pass for the answer to this one.
  SetWindowLongPtrW(h, DWLP_MSGRESULT, 0);
  switch (n->hdr.code) {
    case PSN_SETACTIVE: g_events.push_back(page + " setactive"); return TRUE;
    case PSN_KILLACTIVE:
      g_events.push_back(page + " killactive");
      if (g_keep_page) SetWindowLongPtrW(h, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case PSN_APPLY: g_events.push_back(page + " apply"); return TRUE;
    case PSN_RESET: g_events.push_back(page + " reset"); return TRUE;
    default: return FALSE;
  }
}

class ModelessSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestFont(true);
    RegisterPredefinedClasses();
    g_events.clear();
    g_keep_page = false;
    for (int i = 0; i < 2; ++i) {
      DialogTemplate t;
      t.style = WS_CHILD | DS_SETFONT;
      t.title = i == 0 ? u"Model" : u"Customize";
      t.has_font = true;
      t.point_size = 8;
      t.face = u"MS Shell Dlg";
      t.cx = 200;
      t.cy = 100;
      t.items.push_back(MakeDialogItem(0x82, nullptr, u"text", 1000, 0, 7, 7, 100, 8));
      // PSP_DLGINDIRECT hands over a pointer to the template instead of a resource name, so the
      // bytes sit in a fixture member that outlives SetUp and every sheet made from the page.
      bytes_[i] = WriteDialogTemplate(t);
      PROPSHEETPAGEW psp;
      psp.dwFlags = PSP_DLGINDIRECT;
      psp.pszTemplate = reinterpret_cast<const char16_t*>(bytes_[i].data());
      psp.cbTemplate = bytes_[i].size();
      psp.pfnDlgProc = ModelessPageProc;
      // Page numbers count from 1 while tab indexes count from 0: the page at index 1,
      // "Customize", records its events as "2 ...".
      psp.lParam = i + 1;
      pages_[i] = CreatePropertySheetPageW(&psp);
      ASSERT_NE(pages_[i], nullptr);
    }
  }
  // A sheet left open by a failed assertion is destroyed before the pages it shows. Tests that see
  // their sheet end set sheet_ to null, so an ended handle is not looked at here.
  void TearDown() override {
    if (sheet_ != nullptr && IsWindow(sheet_)) DestroyWindow(sheet_);
    for (auto* p : pages_) DestroyPropertySheetPage(p);
  }
  // With PSH_MODELESS the call returns the sheet's window handle without waiting for the user. A
  // result of -1 means failure; it is recorded and turned into null, so the caller's ASSERT_NE
  // stops the test.
  HWND Make() {
    PROPSHEETHEADERW h;
    h.dwFlags = PSH_MODELESS | PSH_NOAPPLYNOW;
    h.pszCaption = u"Setup";
    h.nPages = 2;
    h.phpage = pages_;
    const INT_PTR r = PropertySheetW(&h);
    EXPECT_NE(r, -1);
    sheet_ = r == -1 ? nullptr : reinterpret_cast<HWND>(r);
    return sheet_;
  }
  HWND Current() { return reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  // Reads the label back from the tab control itself, so it shows what TCM_SETITEMW really stored.
  // The buffer starts zeroed, so a request that writes nothing gives an empty string; longer
  // labels are limited to 64 characters with the terminator.
  std::u16string TabText(int i) {
    char16_t buf[64] = {};
    TCITEMW item;
    item.mask = TCIF_TEXT;
    item.pszText = buf;
    item.cchTextMax = 64;
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETTABCONTROL, 0, 0));
    SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    return buf;
  }

  std::vector<std::uint8_t> bytes_[2];
  HPROPSHEETPAGE pages_[2] = {nullptr, nullptr};
  HWND sheet_ = nullptr;
};

TEST_F(ModelessSheetTest, ShowsAtOnceWithoutApplyOrHelpAndTakesTabTexts) {
  ASSERT_NE(Make(), nullptr);
  EXPECT_TRUE(IsWindowVisible(sheet_));
  // No "2 init" appears: the second page's dialog is not created until that page is first chosen.
  EXPECT_EQ(g_events, (std::vector<std::string>{"1 init", "1 setactive"}));
  HWND apply = GetDlgItem(sheet_, kSheetApplyId);
  // Apply may be absent or merely hidden, whereas the next check demands that Help does not exist
  // at all.
  EXPECT_TRUE(apply == nullptr || !IsWindowVisible(apply));
  EXPECT_EQ(GetDlgItem(sheet_, kSheetHelpId), nullptr);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(sheet_, IDOK)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(sheet_, IDCANCEL)));
  EXPECT_EQ(TabText(0), u"Model");
  HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETTABCONTROL, 0, 0));
  TCITEMW item;
  item.mask = TCIF_TEXT;
  // The item's text pointer is not const, so the new label needs a writable, terminated buffer
  // that lives through the send.
  std::u16string title = u"Printer Model";
  item.pszText = title.data();
  SendMessageW(tab, TCM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(TabText(0), u"Printer Model");
  EXPECT_EQ(TabText(1), u"Customize");
  // The owner turns the pages.
  EXPECT_TRUE(SendMessageW(sheet_, PSM_SETCURSEL, 1, 0));
  EXPECT_NE(Current(), nullptr);
  EXPECT_EQ(GetWindowLongPtrW(Current(), DWLP_USER), 2);
  // A page that refuses to be left keeps the sheet where it is.
  g_keep_page = true;
  EXPECT_FALSE(SendMessageW(sheet_, PSM_SETCURSEL, 0, 0));
  EXPECT_EQ(GetWindowLongPtrW(Current(), DWLP_USER), 2);
}

TEST_F(ModelessSheetTest, OkAppliesThenNoCurrentPageThenNoWindow) {
  ASSERT_NE(Make(), nullptr);
  // Visiting the second page creates it, which is why it takes part in the apply round below.
  SendMessageW(sheet_, PSM_SETCURSEL, 1, 0);
  g_events.clear();
  // Refused by the page: nothing ends.
  g_keep_page = true;
  SendMessageW(sheet_, WM_COMMAND, IDOK, 0);
  EXPECT_NE(Current(), nullptr);
  g_keep_page = false;
  g_events.clear();
  SendMessageW(sheet_, WM_COMMAND, IDOK, 0);
  // Only the current page is asked whether it may be left. Once it agrees, both created pages get
  // PSN_APPLY in page order, not starting from the current one.
  EXPECT_EQ(g_events, (std::vector<std::string>{"2 killactive", "1 apply", "2 apply"}));
  EXPECT_EQ(Current(), nullptr);
  // OK ends the sheet in two stages: the current page becomes null at once, but the window stays
  // until messages are pumped. An owner's loop can therefore still query the handle to notice the
  // end.
  EXPECT_TRUE(IsWindow(sheet_));
  // A second OK before the end does nothing more.
  SendMessageW(sheet_, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(g_events.size(), 3u);
  PumpUntilIdle();
  EXPECT_FALSE(IsWindow(sheet_));
  sheet_ = nullptr;
}

// Each pass builds a new sheet from the same pages_, so the page handles must survive the end of
// the first sheet. Page 2 is never shown, hence no "2 reset".
TEST_F(ModelessSheetTest, CancelAndEscapeResetAndEnd) {
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "escape" : "cancel");
    ASSERT_NE(Make(), nullptr);
    g_events.clear();
    if (escape) {
      SendMessageW(sheet_, WM_CLOSE, 0, 0);
    } else {
      SendMessageW(sheet_, WM_COMMAND, IDCANCEL, 0);
    }
    EXPECT_EQ(g_events, (std::vector<std::string>{"1 reset"}));
    EXPECT_EQ(Current(), nullptr);
    PumpUntilIdle();
    EXPECT_FALSE(IsWindow(sheet_));
    sheet_ = nullptr;
  }
}

}  // namespace
}  // namespace zel::ui

namespace zel::ui {
namespace {

// The class library's sheet and pages over the same modeless sheet.
std::vector<std::string> g_page_events;

// Logs the virtual calls under a given name. OnOK and OnCancel only record, while keep_ makes
// OnKillActive return FALSE, the class library's way to refuse being left.
class RecordingPage : public CPropertyPage {
 public:
  RecordingPage(UINT id, HINSTANCE instance, std::string name) : CPropertyPage(id, instance), name_(std::move(name)) {}
  BOOL OnInitDialog() override {
    g_page_events.push_back(name_ + " init");
    return CPropertyPage::OnInitDialog();
  }
  BOOL OnSetActive() override {
    g_page_events.push_back(name_ + " setactive");
    return TRUE;
  }
  BOOL OnKillActive() override {
    g_page_events.push_back(name_ + " killactive");
    return keep_ ? FALSE : TRUE;
  }
  void OnOK() override { g_page_events.push_back(name_ + " ok"); }
  void OnCancel() override { g_page_events.push_back(name_ + " cancel"); }
  bool keep_ = false;

 private:
  std::string name_;
};

class RecordingSheet : public CPropertySheet {
 public:
  using CPropertySheet::CPropertySheet;
  BOOL OnInitDialog() override {
    g_page_events.push_back("sheet init");
    return TRUE;
  }
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    // Recorded before the base class handles the message, so the entry exists whatever the base
    // then does with the window.
    if (msg == WM_DESTROY) g_page_events.push_back("sheet destroy");
    return CPropertySheet::WindowProc(msg, w, l);
  }
};

TEST(PropertySheetObjects, PagesOfTheResourceInstanceInAModelessSheet) {
  UseTestFont(true);
  RegisterPredefinedClasses();
  ResourceSources sources;
  std::string error;
  ASSERT_TRUE(sources.AddDialogScript(R"(
103 DIALOGEX 0, 0, 200, 100
STYLE DS_SETFONT | WS_CHILD
CAPTION "IconListPage"
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT "", 1001, 7, 7, 100, 8
END
104 DIALOGEX 0, 0, 200, 100
STYLE DS_SETFONT | WS_CHILD
CAPTION "PrinterCustomPage"
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT "", 1102, 7, 7, 100, 8
END
)", &error)) << error;
  const auto bytes = sources.Bytes();
  zel::test::TempRoot root;
  // The compiled script goes through a real file so that it can be loaded as a module; 103 and 104
  // are then looked up in that instance.
  zel::test::WriteFile(root.path() / "Pages.res", std::string(bytes.begin(), bytes.end()));
  HINSTANCE instance = LoadResourceModule(root.path() / "Pages.res");
  ASSERT_NE(instance, nullptr);
  g_page_events.clear();
  // The sheet holds pointers to these pages. Declared before it, they are destroyed after it.
  RecordingPage model(103, instance, "model"), custom(104, instance, "custom");
  RecordingSheet sheet(u"Setup");
  sheet.AddPage(&model);
  sheet.AddPage(&custom);
  EXPECT_EQ(sheet.GetPageIndex(&custom), 1);
  ASSERT_TRUE(sheet.Create(nullptr, 0, 0));
  // The first page is already created and active when the sheet's own OnInitDialog runs.
  EXPECT_EQ(g_page_events, (std::vector<std::string>{"model init", "model setactive", "sheet init"}));
  EXPECT_EQ(sheet.GetActivePage(), &model);
  EXPECT_NE(sheet.GetTabControl(), nullptr);
  EXPECT_TRUE(sheet.SetActivePage(1));
  EXPECT_EQ(sheet.GetActivePage(), &custom);
  custom.keep_ = true;
  EXPECT_FALSE(sheet.SetActivePage(0));
  // Left set, this would make the page refuse the OK sent below as well.
  custom.keep_ = false;
  g_page_events.clear();
  sheet.SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_EQ(g_page_events, (std::vector<std::string>{"custom killactive", "model ok", "custom ok"}));
  EXPECT_EQ(sheet.GetActivePage(), nullptr);
  PumpUntilIdle();
  // The object lets go of its handle only once pumping has destroyed the window.
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  EXPECT_EQ(g_page_events.back(), "sheet destroy");
  EXPECT_EQ(model.m_hWnd, nullptr);
}

}  // namespace
}  // namespace zel::ui
