// The maintenance window over a client library whose answers the test
// sets: the real-time notices of the input checks, their refusal and the
// closing through the back button.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "maintenance/carepanel/tests/dialog_script.h"

#include "common/module_path.h"
#include "maintenance/carepanel/maintenance_dlg.h"
#include "maintenance/carepanel/tests/box_answerer.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/module_loader.h"
#include "platform/resource_bundle.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
namespace ui = zel::ui;
using carepanel::CMaintenanceDlg;
using zel::ToUtf16;
using zel::ToUtf8;
using carepaneltest::BoxAnswerer;

namespace {

using SetFn = void (*)(int, std::uint32_t, std::int32_t, std::int32_t, const void*);
using LastFn = std::uint32_t (*)(std::uint32_t*, std::uint32_t*, std::int32_t*, std::int32_t*, std::uint8_t*,
                                 std::int32_t, int*, int*);

// Stands in for the window that opens the maintenance dialog and records the two calls the dialog
// makes on its owner. As a real window it can also receive the message posted at the end.
class Owner : public ui::CWnd, public carepanel::CMaintenanceOwner {
 public:
  void SetRealTimeRelay(bool on) override { relay = on; }
  void CloseOwner() override { closed = true; }
  bool relay = false;
  bool closed = false;
};

// Builds the whole maintenance window over the scripted client library. A test sets the client's
// next answer with set_, moves through the tree with Select and reads the order that reached the
// client with LastId.
class Notices : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::UseTestFont(true);
    const fs::path maintenance = root_.InstallFolder() / "Maintenance";
    // CarePanel's dialogs and a page template for the test pages.
    std::string script = carepaneltest::CarePanelDialogScript();
    for (const char* id : {"103", "115", "134", "139", "141"}) script += carepaneltest::TestPageTemplate(id);
    ui::ResourceSources src;
    std::string error;
    ASSERT_TRUE(src.AddDialogScript(script, &error)) << error;
    bundle_ = zel::ResourceBundle::FromBytes(src.Bytes());
    ASSERT_NE(bundle_, nullptr);
    ui::SetResourceInstance(bundle_.get());
    // The texts are loaded before the dialog is made; Select and the checks of the current item
    // depend on the names they give, such as "Movement history".
    ASSERT_TRUE(zel::uikit::Resources().Load(ToUtf16(maintenance.string()), u"MaintenanceResource",
                                             zel::uikit::CLocale(u"en", u"", u"")));
    char16_t path[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(7, path), 0);
    const std::u16string settings = zel::U16Field(path, kZELPathChars);
    // The folder of the settings file has to exist before the first value is written into it.
    fs::create_directories(fs::path(ToUtf8(settings)).parent_path());
    WriteXmlValue(settings.c_str(), u"Word", u"0x10000");
    const std::u16string base = ToUtf16((maintenance / "MaintenanceResource").string());
    const std::u16string library = ToUtf16((zel::test::LibDir() / "libscripted_client_api.so").string());
    bridge_ = std::make_unique<CDataInterface>(settings.c_str(), base.c_str(), library.c_str());
    ASSERT_NE(bridge_->m_hClientModule, nullptr);
    // Both functions come from the module the bridge itself has loaded, so the answers set here
    // are the ones its client calls receive.
    set_ = zel::GetModuleFunction<SetFn>(bridge_->m_hClientModule, "Script_Set");
    last_ = zel::GetModuleFunction<LastFn>(bridge_->m_hClientModule, "Script_Last");
    ASSERT_TRUE(set_ && last_);
    // Starts each test with the answer 0, whatever an earlier test in the same process left set.
    set_(0, 0, 0, 0, nullptr);
    // Item 044 as one whose page sends no order: the last order is the window's.
    carepanel::SetPageFactory(carepanel::FindPageRow("044")->slot, nullptr);
    // The owner is of class Static, so the predefined classes have to be registered first.
    ui::RegisterPredefinedClasses();
    ASSERT_TRUE(owner_.CreateEx(0, u"Static", u"owner", ui::WS_POPUP, ui::RECT{0, 0, 10, 10}, nullptr, 0));
    dlg_ = new CMaintenanceDlg(&level_, bridge_.get(), &owner_, 0, 1, 0, 0, 0, 0);
    ASSERT_TRUE(dlg_->Create(carepanel::kMaintenanceTemplate, nullptr));
    hwnd_ = dlg_->m_hWnd;
  }
  void TearDown() override {
    if (ui::IsWindow(hwnd_)) dlg_->DestroyWindow();  // deletes itself: it has an owner
    owner_.DestroyWindow();
    // The dialog goes first, then its owner, and only then the resources both were made from,
    // while bundle_ still exists.
    ui::SetResourceInstance(nullptr);
  }
  // Returns the ID of the last order the scripted client received. The other values are fetched
  // only because the function fills them all; the number of orders is handed on if asked for.
  std::uint32_t LastId(int* orders = nullptr) {
    std::uint32_t printer = 0, tag = 0;
    std::int32_t size = 0, count = 0;
    std::uint8_t bytes[64];
    int callback = 0, n = 0;
    const std::uint32_t id = last_(&printer, &tag, &size, &count, bytes, sizeof bytes, &callback, &n);
    if (orders) *orders = n;
    return id;
  }
  // Selects a tree item as a user would. The item is found by its full text, code, dot and name,
  // as in "044.Movement history". The message is sent, not posted, so the dialog has finished the
  // change, including any message box, when this returns.
  void Select(const std::string& code) {
    ui::HTREEITEM item = nullptr;
    carepanel::FindTreeItemByText(dlg_->m_Tree.m_hWnd, ToUtf16(code) + u"." + dlg_->GetItemName(code), nullptr,
                                  &item);
    // A fatal check leaves only this helper; the calling test goes on.
    ASSERT_NE(item, nullptr) << code;
    ui::SendMessageW(dlg_->m_Tree.m_hWnd, ui::TVM_SELECTITEM, ui::TVGN_CARET, reinterpret_cast<ui::LPARAM>(item));
  }

  zel::test::StagedRoot root_;
  std::unique_ptr<zel::ResourceBundle> bundle_;
  std::unique_ptr<CDataInterface> bridge_;
  // These point into the client module that bridge_ loaded and are usable only while it stays
  // loaded.
  SetFn set_ = nullptr;
  LastFn last_ = nullptr;
  Owner owner_;
  CMaintenanceDlg* dlg_ = nullptr;
  // Kept beside dlg_ because the dialog deletes itself on closing. The handle can still be asked
  // whether the window exists when dlg_ can no longer be used.
  ui::HWND hwnd_ = nullptr;
  // The dialog gets the address of this value, so it is a member and outlives the window.
  int level_ = 93;
};

// The orders come in pairs: 1200 begins and 1201 ends the sensor notices, 1202 and 1203 do the
// same for the temperature notices. The owner's relay is switched along with them.
TEST_F(Notices, AnInputCheckBeginsTheSensorNoticesAndLeavingItEndsThem) {
  Select("0421");
  EXPECT_EQ(LastId(), 1200u);
  EXPECT_EQ(dlg_->m_bSensorNotices, 1);
  EXPECT_TRUE(owner_.relay);
  Select("0422");  // the notices stay on: ended and begun again
  EXPECT_EQ(dlg_->m_bSensorNotices, 1);
  // The page of 044 sends nothing, so the order that ended the notices is still the last one and
  // can be checked.
  Select("044");
  EXPECT_EQ(LastId(), 1201u);
  EXPECT_EQ(dlg_->m_bSensorNotices, 0);
  EXPECT_FALSE(owner_.relay);
  Select("0423");
  EXPECT_EQ(LastId(), 1202u);
  EXPECT_EQ(dlg_->m_bTemperatureNotices, 1);
  Select("041");
  EXPECT_EQ(LastId(), 1203u);
  EXPECT_EQ(dlg_->m_bTemperatureNotices, 0);
}

TEST_F(Notices, AStoppedEventRelayRefusesTheItemWithAMessage) {
  // Gives the refused selection an item to return to.
  Select("044");
  set_(-7000, 0, 0, 0, nullptr);
  // The answerer must be in place before the selection, because the box opens inside it and holds
  // it up until somebody answers.
  BoxAnswerer answer(bridge_->GetCommonString(u"AppTitle"));
  Select("0421");
  EXPECT_NE(answer.Texts().find("could not carry out"), std::string::npos) << answer.Texts();
  // The order did go out and was refused; the window does not decide this beforehand. The flag
  // stays 0 and the tree returns to 044.
  EXPECT_EQ(LastId(), 1200u);
  EXPECT_EQ(dlg_->m_bSensorNotices, 0);
  EXPECT_EQ(ToUtf8(dlg_->CurrentItemText()), "044.Movement history");
}

// Only some failures block the item: -7000 in the test above sends the tree back, while -1999
// opens the page with the notices off.
TEST_F(Notices, AnotherFailureOfTheBeginStillOpensTheItem) {
  set_(-1999, 0, 0, 0, nullptr);
  Select("0421");
  EXPECT_EQ(dlg_->m_bSensorNotices, 0);
  EXPECT_EQ(ToUtf8(dlg_->CurrentItemText()), "0421.Sensors 1");
}

// Every row's template is in the bundle: this class's page is one that
// cannot be made at all.
carepanel::CMaintenancePage* MakeUnmakable(const carepanel::PageArguments&) { return nullptr; }

TEST_F(Notices, APageWhoseWindowCannotBeMadeLeavesItsSlotEmptyAndSaysSo) {
  const int slot = carepanel::FindPageRow("046")->slot;
  carepanel::SetPageFactory(slot, MakeUnmakable);
  // The second round shows that the failure is not remembered: the slot is still empty, so the
  // page is tried again and the message appears again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    BoxAnswerer answer(bridge_->GetCommonString(u"AppTitle"));
    Select("046");
    EXPECT_NE(answer.Texts().find("could not be opened"), std::string::npos) << answer.Texts();
    EXPECT_EQ(dlg_->Page(slot), nullptr);
    // Unlike a refused item, the selection stays on 046 though there is no page to show.
    EXPECT_EQ(ToUtf8(dlg_->CurrentItemText()), "046.Cutter adjustment");
    Select("044");
  }
  // The factory table does not belong to the fixture, so a factory left in it would reach the
  // tests that follow.
  carepanel::SetPageFactory(slot, nullptr);
}

// Connected, but the paper-source record cannot be read (the printer is
// not among the saved ones): list and cache stay as they were.
TEST_F(Notices, AnUnreadablePaperSourceRecordKeepsListAndCache) {
  ui::CWnd combo;
  ASSERT_TRUE(combo.CreateEx(0, u"ComboBox", u"", ui::WS_CHILD | 0x0003, ui::RECT{0, 0, 100, 100}, dlg_, 5000));
  // Each entry carries its kind as item data, set at the index that CB_ADDSTRING returned, as the
  // list may place entries in an order of its own.
  for (int kind : {0, 1}) {
    const auto at = combo.SendMessage(ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(kind ? u"lower" : u"upper"));
    combo.SendMessage(ui::CB_SETITEMDATA, static_cast<ui::WPARAM>(at), kind);
  }
  std::uint8_t cache[104];
  // A recognisable fill, so that any byte written to the cache in spite of the failure shows up.
  std::memset(cache, 0xAB, sizeof cache);
  EXPECT_FALSE(dlg_->UpdatePaperSourceCombo(&combo, cache, true));
  EXPECT_EQ(combo.SendMessage(ui::CB_GETCOUNT, 0, 0), 2);
  // ASSERT and not EXPECT: the first changed byte ends the test instead of reporting up to 104 of
  // them.
  for (std::uint8_t b : cache) ASSERT_EQ(b, 0xAB);
  EXPECT_FALSE(dlg_->UpdatePaperSourceCombo(nullptr, cache, true));
  combo.DestroyWindow();
}

carepanel::CMaintenancePage* MakeQuality(const carepanel::PageArguments& a) {
  return new carepanel::CMaintenancePage(115, a.window);  // made from its row's template
}

// A page left a fatal state; the fatal error code cannot be read, so the
// reboot question comes; Yes orders the reboot (or the paper-feed abort
// from 0482), which the client refuses here: "Msg0029", and the item stays.
TEST_F(Notices, AFatalStateAsksForTheRebootBeforeTheItemChanges) {
  struct Case {
    const char* code;
    std::uint32_t order;
  };
  // The item being left decides the order that goes out: 1001 from 0324, but 1050 from 0482.
  for (const Case c : {Case{"0324", 1001u}, Case{"0482", 1050u}}) {
    SCOPED_TRACE(c.code);
    const int slot = carepanel::FindPageRow(c.code)->slot;
    carepanel::SetPageFactory(slot, MakeQuality);
    Select(c.code);
    ASSERT_NE(dlg_->Page(slot), nullptr);
    // Set by hand in place of a page that needs the restart; the flag makes the next change of
    // item ask.
    dlg_->m_bRestartPending = 1;
    dlg_->m_nHeaterSetting = 1;
    // The refusal is set only after the page has opened, so it strikes the reboot order and not
    // the opening.
    set_(-1999, 0, 0, 0, nullptr);
    // Two boxes come one after the other: Yes answers the reboot question and OK closes the
    // message about the refused order.
    BoxAnswerer answer(bridge_->GetCommonString(u"AppTitle"), {ui::IDYES, ui::IDOK});
    Select("044");
    const std::string texts = answer.Texts();
    EXPECT_NE(texts.find("restarted to finish"), std::string::npos) << texts;
    EXPECT_NE(texts.find("could not carry out"), std::string::npos) << texts;
    EXPECT_EQ(LastId(), c.order);
    // As the order failed, the restart is still pending, and the next attempt to leave would ask
    // again. The window's own lock, however, must be released.
    EXPECT_EQ(dlg_->m_bRestartPending, 1);
    EXPECT_EQ(ToUtf8(dlg_->CurrentItemText()).substr(0, 4), c.code);
    EXPECT_EQ(dlg_->m_bOwnLock, 0);
    // Without clearing the flag, the selection of 044 below would bring up the question once more.
    dlg_->m_bRestartPending = 0;
    set_(0, 0, 0, 0, nullptr);
    Select("044");
    carepanel::SetPageFactory(slot, nullptr);
  }
}

// The client module core's request in the shared file: the item is
// selected at initialisation; an item other than the tree-allowed ones
// fixes the tree for good.
TEST_F(Notices, AFixedFunctionSelectsItsItemAndFixesTheTreeUnlessItIsCleaning) {
  struct Case {
    const char16_t* code;
    bool tree_enabled;
    std::uint8_t fixed;
  };
  for (const Case c : {Case{u"0421", false, 1}, Case{u"0311", true, 0}}) {
    SCOPED_TRACE(ToUtf8(c.code));
    // The request is read while a window is being made, so the fixture's window is closed and a
    // new one made after the values are written.
    dlg_->DestroyWindow();
    WriteXmlValue(bridge_->m_szSettingsFile, u"TreeItemName_SS", c.code);
    WriteXmlIntValue(bridge_->m_szSettingsFile, u"FixedFunction", 1);
    dlg_ = new CMaintenanceDlg(&level_, bridge_.get(), &owner_, 0, 1, 0, 0, 0, 0);
    ASSERT_TRUE(dlg_->Create(carepanel::kMaintenanceTemplate, nullptr));
    // Replaces the old handle too, so that TearDown closes the newest window.
    hwnd_ = dlg_->m_hWnd;
    EXPECT_EQ(ToUtf8(dlg_->CurrentItemText()).substr(0, 4), ToUtf8(c.code));
    EXPECT_EQ(ui::IsWindowEnabled(dlg_->m_Tree.m_hWnd) != 0, c.tree_enabled);
    EXPECT_EQ(dlg_->m_bTreeFixed, c.fixed);
    // The request is used up: the flag is back to 0, so the next window opened does not act on it
    // again.
    EXPECT_EQ(ReadXmlIntValue(bridge_->m_szSettingsFile, u"FixedFunction"), 0);
    dlg_->ScheduleRefresh(0, true);  // a fixed tree stays disabled
    EXPECT_EQ(ui::IsWindowEnabled(dlg_->m_Tree.m_hWnd) != 0, c.tree_enabled);
  }
}

// A global counter, because the page is made by the dialog through its factory and the test holds
// no pointer to it.
int g_applied = 0;
class ApplyingPage : public carepanel::CMaintenancePage {
 public:
  explicit ApplyingPage(const carepanel::PageArguments& a) : CMaintenancePage(103, a.window) {}
  void Apply() override { ++g_applied; }
};
carepanel::CMaintenancePage* MakeApplying(const carepanel::PageArguments& a) { return new ApplyingPage(a); }

TEST_F(Notices, UnsavedSettingsAreAppliedOnYesAndDroppedOnNo) {
  const int slot = carepanel::FindPageRow("011")->slot;
  carepanel::SetPageFactory(slot, MakeApplying);
  struct Case {
    int answer;
    int applied;
  };
  // Either answer lets the item change and clears the changed flag; only Yes calls Apply, and
  // exactly once.
  for (const Case c : {Case{ui::IDYES, 1}, Case{ui::IDNO, 0}}) {
    SCOPED_TRACE(c.answer);
    g_applied = 0;
    Select("011");
    // Stands in for a user's edit on the page; without it the change of item would not ask.
    dlg_->m_bSettingsChanged = 1;
    BoxAnswerer answer(bridge_->GetCommonString(u"AppTitle"), {c.answer});
    Select("044");
    EXPECT_NE(answer.Texts().find("Apply the changes?"), std::string::npos);
    EXPECT_EQ(g_applied, c.applied);
    EXPECT_EQ(dlg_->m_bSettingsChanged, 0);
    EXPECT_EQ(ToUtf8(dlg_->CurrentItemText()), "044.Movement history");
  }
  carepanel::SetPageFactory(slot, nullptr);
}

// Collects what every test page hears, in order of arrival; a global for the same reason as the
// counter above.
std::vector<std::string> g_relayed;
class RelayedPage : public carepanel::CMaintenancePage {
 public:
  // Both input checks share template 139, so the code passed in is what tells their entries apart.
  RelayedPage(const carepanel::PageArguments& a, const char* code) : CMaintenancePage(139, a.window), code_(code) {}
  void ReceiveRealTimeData(std::int32_t tag) override { g_relayed.push_back(code_ + " data " + std::to_string(tag)); }
  void ReceivePrinterEvent(std::int32_t code, std::int32_t argument) override {
    g_relayed.push_back(code_ + " event " + std::to_string(code) + " " + std::to_string(argument));
  }

 private:
  std::string code_;
};
// One factory for each code, since the factory itself has to know which item its page will report
// as.
carepanel::CMaintenancePage* MakeCheck1(const carepanel::PageArguments& a) { return new RelayedPage(a, "0421"); }
carepanel::CMaintenancePage* MakeCheck3(const carepanel::PageArguments& a) { return new RelayedPage(a, "0423"); }

// The owner hands on what the printer sends; each input check hears only
// its own kind of notice, and only while those notices are on.
TEST_F(Notices, RelayedNoticesAndEventsReachTheInputCheckOfTheirKind) {
  carepanel::SetPageFactory(carepanel::FindPageRow("0421")->slot, MakeCheck1);
  carepanel::SetPageFactory(carepanel::FindPageRow("0423")->slot, MakeCheck3);
  // Feeds the dialog the same six notices each time and returns what the pages heard as one
  // string, starting from an empty record so that the cases do not mix.
  const auto relay = [&] {
    g_relayed.clear();
    dlg_->ReceiveRealTimeData(7442);
    dlg_->ReceiveRealTimeData(7443);
    dlg_->ReceiveRealTimeData(7441);
    for (std::int32_t code : {5001, 5002, 2001}) dlg_->ReceivePrinterEvent(code, 7);
    std::string s;
    for (const auto& r : g_relayed) s += r + "; ";
    return s;
  };
  struct Case {
    const char* code;
    std::string heard;
  };
  // Tag 7442 goes to 0421 and 7443 to 0423, while 7441 reaches neither. Events 5001 and 5002 go to
  // whichever check is active, with the argument 7, and 2001 is not passed on. On 044 nothing is
  // heard, although both input pages have been opened by then.
  const Case cases[] = {
      {"0421", "0421 data 7442; 0421 event 5001 7; 0421 event 5002 7; "},
      {"0423", "0423 data 7443; 0423 event 5001 7; 0423 event 5002 7; "},
      {"044", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Select(c.code);
    EXPECT_EQ(relay(), c.heard);
  }
  // A page whose notices could not begin hears nothing.
  set_(-1999, 0, 0, 0, nullptr);
  Select("0421");
  // The page must exist, or the silence checked next would prove nothing about the notices being
  // off.
  ASSERT_NE(dlg_->Page(carepanel::FindPageRow("0421")->slot), nullptr);
  EXPECT_EQ(relay(), "");
  carepanel::SetPageFactory(carepanel::FindPageRow("0421")->slot, nullptr);
  carepanel::SetPageFactory(carepanel::FindPageRow("0423")->slot, nullptr);
}

TEST_F(Notices, BackEndsTheNoticesTellsTheOwnerAndCloses) {
  Select("0421");
  ASSERT_EQ(dlg_->m_bSensorNotices, 1);
  // Sent, so the whole closing has run when this returns. The dialog object has deleted itself by
  // then, and from here on only the handle is used.
  ui::SendMessageW(hwnd_, ui::WM_COMMAND, static_cast<ui::WPARAM>(carepanel::kBackButtonId), 0);
  EXPECT_FALSE(ui::IsWindow(hwnd_));
  EXPECT_EQ(LastId(), 1201u);
  EXPECT_FALSE(owner_.relay);
  ui::MSG msg{};
  // The owner is told by a posted message, which therefore waits in the queue until it is fetched
  // here. Equal lower and upper limits let only this message through.
  ASSERT_TRUE(ui::PeekMessageW(&msg, owner_.m_hWnd, carepanel::UM_END_MAINTENANCE, carepanel::UM_END_MAINTENANCE,
                               ui::PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  char16_t value[kXmlValueChars] = {};
  // The code of the item that was open at closing is kept in the settings file, under the same
  // name a fixed function uses to ask for its item.
  ASSERT_TRUE(ReadXmlValue(bridge_->m_szSettingsFile, u"TreeItemName_SS", value));
  EXPECT_EQ(ToUtf8(value), "0421");
}

using CreateFn = void (*)(ui::CWnd*, int*, CDataInterface*, int, std::int32_t, int, int, int, int);
using DispFn = void (*)(int*, CDataInterface*, int, std::int32_t, int, int, int, int);

// CarePanel loaded by its module ID, as DevicePicker loads it, and its two
// exports found by name: the owned window is modeless and deletes itself
// when it closes; the ownerless one runs modally until it closes.
TEST_F(Notices, TheExportsByNameOpenTheWindowOwnedAndModally) {
  // The fixture's own window is closed first, so that the search by title further down can meet
  // only windows the exports have made.
  dlg_->DestroyWindow();
  char16_t path[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetModulePath(ZELSide_Operator, 16, 1, path), 0);
  // The module has to stay loaded for as long as its functions and the windows they make are in
  // use, hence a local that lasts until the end of the test.
  zel::LoadedModule library(ToUtf8(zel::U16Field(path, kZELPathChars)));
  ASSERT_TRUE(library.Loaded()) << zel::LastModuleError();
  const auto create = library.Function<CreateFn>("CreateMaintenanceDlg");
  const auto disp = library.Function<DispFn>("DispMaintenanceDlg");
  ASSERT_NE(create, nullptr);
  ASSERT_NE(disp, nullptr);

  create(&owner_, &level_, bridge_.get(), 0, 1, 0, 0, 0, 0);
  // The export returns nothing, so the new window is picked up as the foreground window. The
  // lookup and cast below then prove that it is the expected dialog.
  const ui::HWND made = ui::GetForegroundWindow();
  auto* dlg = dynamic_cast<CMaintenanceDlg*>(ui::CWnd::FromHandlePermanent(made));
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->m_pOwner, &owner_);
  EXPECT_EQ(ui::GetWindowLongPtrW(made, ui::GWL_STYLE) & ui::WS_CHILD, 0) << "a window of its own";
  EXPECT_TRUE(ui::IsWindowVisible(made));
  EXPECT_EQ(ToUtf8(dlg->GetWindowText()), "Maintenance");
  EXPECT_EQ(ui::SendMessageW(dlg->m_Tree.m_hWnd, ui::TVM_GETCOUNT, 0, 0), 59);
  ui::SendMessageW(made, ui::WM_COMMAND, static_cast<ui::WPARAM>(carepanel::kBackButtonId), 0);
  EXPECT_FALSE(ui::IsWindow(made));
  ui::MSG msg{};
  // Fetching this message also clears the queue; the check at the end, that the ownerless window
  // posts none, relies on that.
  EXPECT_TRUE(ui::PeekMessageW(&msg, owner_.m_hWnd, carepanel::UM_END_MAINTENANCE, carepanel::UM_END_MAINTENANCE,
                               ui::PM_REMOVE));

  // The modal window is found once it shows and closed through its back
  // button from another thread.
  std::atomic<bool> seen{false};
  // Started before the modal call, which does not return until the window closes, so the closing
  // has to come from elsewhere. It looks every 10 ms, up to 1000 times, so it gives up after about
  // 10 seconds.
  std::thread user([&] {
    for (int i = 0; i < 1000; ++i) {
      const ui::HWND w = ui::FindWindowW(nullptr, u"Maintenance");
      if (w && ui::IsWindowVisible(w)) {
        seen = true;
        // Posted, so this thread does not wait for the window's thread to handle the button.
        ui::PostMessageW(w, ui::WM_COMMAND, static_cast<ui::WPARAM>(carepanel::kBackButtonId), 0);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  int operator_level = 1;
  disp(&operator_level, bridge_.get(), 0, 1, 0, 0, 0, 0);
  // The thread refers to seen on this stack, so it must have ended before the result is read and
  // the test returns.
  user.join();
  EXPECT_TRUE(seen);
  // Once the window is gone the search finds nothing and gives a null handle, for which IsWindow
  // is false.
  EXPECT_FALSE(ui::IsWindow(ui::FindWindowW(nullptr, u"Maintenance")));
  EXPECT_FALSE(ui::PeekMessageW(&msg, owner_.m_hWnd, carepanel::UM_END_MAINTENANCE, carepanel::UM_END_MAINTENANCE,
                                ui::PM_REMOVE))
      << "no owner to tell";
}

}  // namespace
