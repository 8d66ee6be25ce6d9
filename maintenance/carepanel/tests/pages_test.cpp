// Pages over the maintenance window's panel: test page classes fill some
// rows of the page table and record the window's calls.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "maintenance/carepanel/tests/dialog_script.h"

#include "common/module_path.h"
#include "maintenance/carepanel/maintenance_dlg.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/resource_bundle.h"
#include "platform/text.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
namespace ui = zel::ui;
using carepanel::CMaintenanceDlg;
using carepanel::CMaintenancePage;
using carepanel::PageArguments;
using zel::ToUtf16;
using zel::ToUtf8;

namespace {

// Shared by the pages and the tests: the factories below are plain functions that are handed only
// PageArguments, so a page has no other way to reach the test that reads it. SetUp empties it
// before the window exists, and Log() empties it on each read.
std::vector<std::string> g_log;

// Logs its construction, its destruction and the window's calls, each line led by the page's name.
// Because the destructor logs too, a test can tell a page that was hidden from one that was
// deleted.
class RecordingPage : public CMaintenancePage {
 public:
  RecordingPage(const PageArguments& a, zel::ui::UINT template_id, const char* name)
      : CMaintenancePage(template_id, a.window), name_(name) {
    // The test of 071 reads this field back. Nothing else in this class writes it, so a later
    // change of value comes from the window and not from Refresh.
    m_nModeFlag = a.flag;
    g_log.push_back(name_ + " made flag " + std::to_string(a.flag));
  }
  ~RecordingPage() override { g_log.push_back(name_ + " deleted"); }
  void Refresh(int flag) override { g_log.push_back(name_ + " refresh " + std::to_string(flag)); }
  void Reset() override { g_log.push_back(name_ + " reset"); }
  void Apply() override { g_log.push_back(name_ + " apply"); }

 private:
  std::string name_;
};

// The template ids have to exist in the bundle that SetUp builds. kPageScript supplies 103, 119
// and 127, but not 110.
CMaintenancePage* MakeHardware(const PageArguments& a) { return new RecordingPage(a, 103, "hardware"); }
CMaintenancePage* MakeNozzle(const PageArguments& a) { return new RecordingPage(a, 110, "nozzle"); }
CMaintenancePage* MakeValues(const PageArguments& a) { return new RecordingPage(a, 119, "values"); }
CMaintenancePage* MakeHistory(const PageArguments& a) { return new RecordingPage(a, 127, "history"); }

constexpr const char* kPageScript = R"(
103 DIALOGEX 0, 0, 210, 304
STYLE DS_SETFONT | WS_CHILD
FONT 9, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT "hardware",3001,5,5,100,10
END
119 DIALOGEX 0, 0, 210, 304
STYLE DS_SETFONT | WS_CHILD
FONT 9, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT "values",3001,5,5,100,10
END
127 DIALOGEX 0, 0, 210, 304
STYLE DS_SETFONT | WS_CHILD
FONT 9, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT "history",3001,5,5,100,10
END
)";

class Pages : public ::testing::Test {
 protected:
  // The order matters: the bundle and the skin are in place before the window is created, and the
  // factories are set before it too, so that pages it makes at its start would already be
  // recording ones.
  void SetUp() override {
    ui::UseTestFont(true);
    g_log.clear();
    ui::ResourceSources src;
    std::string error;
    ASSERT_TRUE(src.AddDialogScript(carepaneltest::CarePanelDialogScript(kPageScript), &error)) << error;
    bundle_ = zel::ResourceBundle::FromBytes(src.Bytes());
    ASSERT_NE(bundle_, nullptr);
    ui::SetResourceInstance(bundle_.get());
    const fs::path maintenance = root_.InstallFolder() / "Maintenance";
    ASSERT_TRUE(zel::uikit::Resources().Load(ToUtf16(maintenance.string()), u"MaintenanceResource",
                                             zel::uikit::CLocale(u"en", u"", u"")));
    char16_t path[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(7, path), 0);
    const std::u16string settings = zel::U16Field(path, kZELPathChars);
    fs::create_directories(fs::path(ToUtf8(settings)).parent_path());
    const std::u16string base = ToUtf16((maintenance / "MaintenanceResource").string());
    const std::u16string none = ToUtf16((root_.path() / "none.so").string());
    bridge_ = std::make_unique<CDataInterface>(settings.c_str(), base.c_str(), none.c_str());
    // Factories are kept by slot, not by code, and codes can share a slot: 073 reaches the
    // hardware factory set for 011, and 071 the nozzle factory set for 0312.
    carepanel::SetPageFactory(carepanel::FindPageRow("011")->slot, MakeHardware);
    carepanel::SetPageFactory(carepanel::FindPageRow("0312")->slot, MakeNozzle);
    carepanel::SetPageFactory(carepanel::FindPageRow("0342")->slot, MakeValues);
    carepanel::SetPageFactory(carepanel::FindPageRow("044")->slot, MakeHistory);
    dlg_ = std::make_unique<CMaintenanceDlg>(&level_, bridge_.get(), nullptr, 0, 1, 0, 0, 0, 0);
    ASSERT_TRUE(dlg_->Create(carepanel::kMaintenanceTemplate, nullptr));
    dlg_->ShowWindow(ui::SW_SHOW);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a failed assertion in SetUp, so the window may not have
    // been made.
    if (dlg_) dlg_->DestroyWindow();
    dlg_.reset();
    // The page table outlives the fixture, so the slots are emptied to keep these factories out of
    // later tests in the same process.
    for (const char* c : {"011", "0312", "0342", "044"}) carepanel::SetPageFactory(carepanel::FindPageRow(c)->slot, nullptr);
    ui::SetResourceInstance(nullptr);
  }
  // Finds the item by its whole text, code, dot and name, such as "011.Printer settings", and
  // moves the tree's caret to it. SendMessageW returns after the message is handled, so callers
  // read the log straight away. A failed ASSERT leaves only this helper; the calling test goes on.
  void Select(const std::string& code) {
    ui::HTREEITEM item = nullptr;
    const std::u16string text = ToUtf16(code) + u"." + dlg_->GetItemName(code);
    carepanel::FindTreeItemByText(dlg_->m_Tree.m_hWnd, text, nullptr, &item);
    ASSERT_NE(item, nullptr) << code;
    ui::SendMessageW(dlg_->m_Tree.m_hWnd, ui::TVM_SELECTITEM, ui::TVGN_CARET, reinterpret_cast<ui::LPARAM>(item));
  }
  // Looks up by slot, so two codes of a shared page give the same pointer; null when the slot
  // holds no page at the moment.
  CMaintenancePage* PageOf(const std::string& code) { return dlg_->Page(carepanel::FindPageRow(code)->slot); }
  static bool Visible(CMaintenancePage* page) { return page && ui::IsWindowVisible(page->m_hWnd); }
  // Each entry ends in "; ", the last one too, and the log is emptied, so a call reports only what
  // happened since the previous one.
  std::string Log() {
    std::string s;
    for (const auto& l : g_log) s += l + "; ";
    g_log.clear();
    return s;
  }

  zel::test::StagedRoot root_;
  std::unique_ptr<zel::ResourceBundle> bundle_;
  std::unique_ptr<CDataInterface> bridge_;
  std::unique_ptr<CMaintenanceDlg> dlg_;
  // The window is given the address of this value, so it has to outlive the window and cannot be a
  // local of SetUp.
  int level_ = 93;
};

TEST_F(Pages, APageIsPlacedOverThePanelAndTheShownItemAgainDoesNothing) {
  Log();
  Select("011");
  EXPECT_EQ(Log(), "hardware made flag 0; ");
  CMaintenancePage* page = PageOf("011");
  ASSERT_TRUE(Visible(page));
  EXPECT_EQ(ToUtf8(dlg_->GetWindowText()), "011.Printer settings  [011]  [SS]");
  ui::RECT panel{}, placed{};
  dlg_->GetDlgItem(carepanel::kPanelId)->GetWindowRect(&panel);
  page->GetWindowRect(&placed);
  // Both rectangles come from GetWindowRect and so share one coordinate system. Only the corner is
  // compared; the page's size is not checked.
  EXPECT_EQ(placed.left, panel.left);
  EXPECT_EQ(placed.top, panel.top);
  Select("01");  // the group's first leaf is the shown item
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(PageOf("011"), page);
}

TEST_F(Pages, TheSecondCodeOfASharedPageMakesItAnewWithFlagOne) {
  Select("011");
  Log();
  Select("073");
  // The slot is the same but the flag differs, and the old page goes before its successor is made.
  EXPECT_EQ(Log(), "hardware deleted; hardware made flag 1; ");
  EXPECT_TRUE(Visible(PageOf("073")));
  EXPECT_EQ(ToUtf8(dlg_->GetWindowText()), "073.Printer settings  [073]  [SS]");
  Select("044");
  EXPECT_EQ(Log(), "hardware deleted; history made flag 0; ");
  EXPECT_EQ(PageOf("011"), nullptr);
}

TEST_F(Pages, KeptPagesAreHiddenNotDestroyedAnd071OnlySetsTheNozzleFlag) {
  Select("0312");
  // The log was not drained first, so this also shows that creating the window made none of the
  // four recorded pages.
  EXPECT_EQ(Log(), "nozzle made flag 0; nozzle refresh 0; ");
  CMaintenancePage* nozzle = PageOf("0312");
  ASSERT_TRUE(Visible(nozzle));
  Select("0342");
  // No "nozzle deleted" here: the page left behind is only hidden. The values page gets a reset
  // where the nozzle page got a refresh.
  EXPECT_EQ(Log(), "values made flag 0; values reset; ");
  EXPECT_FALSE(Visible(nozzle));
  EXPECT_TRUE(Visible(PageOf("0342")));
  Select("044");
  EXPECT_EQ(Log(), "history made flag 0; ");
  EXPECT_FALSE(Visible(PageOf("0342")));
  Select("071");
  // The history page is deleted on leaving, while the kept nozzle page is refreshed with flag 1
  // and not made again, unlike the hardware page under 073.
  EXPECT_EQ(Log(), "history deleted; nozzle refresh 1; ");
  EXPECT_EQ(PageOf("071"), nozzle);
  EXPECT_EQ(nozzle->m_nModeFlag, 1);
  EXPECT_TRUE(Visible(nozzle));
  EXPECT_EQ(ToUtf8(dlg_->GetWindowText()), "071.Nozzle check  [071]  [SS]");
}

// Every item has its class in the shipped libraries; the slot of one the
// window does not make at its start is emptied for the test.
TEST_F(Pages, ACodeWithoutAClassOpensNoPage) {
  carepanel::SetPageFactory(carepanel::FindPageRow("046")->slot, nullptr);
  Select("046");
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(PageOf("046"), nullptr);
  // The caption follows the selection even though no page opens.
  EXPECT_EQ(ToUtf8(dlg_->GetWindowText()), "046.Cutter adjustment  [046]  [SS]");
}

}  // namespace
