// The correction name window as its owner sees it: the owner judges the
// name, a refused name keeps the window open with the text and the focus in
// the edit, an accepted one closes it before the owner's commit runs, and
// Cancel or Escape reach the owner once with the maintenance window enabled
// again.
#include "maintenance/pages/calibration/correction_name_dlg.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "maintenance/carepanel/tests/dialog_script.h"
#include "platform/resource_bundle.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace ui = zel::ui;
using carepanel::CCorrectionNameDlg;

namespace {

// The dialog number 300 is also what Owner's constructor and SetUp's Create pass, so the three
// change together.
constexpr const char* kOwnerTemplate = R"(
300 DIALOGEX 0, 0, 300, 200
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION
FONT 9, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT "owner",3001,5,5,100,10
END
)";

// The owner: refuses the names it is told to, records every call and
// whether the name window still existed when it was made.
class Owner : public zel::uikit::CNvfDialog, public CCorrectionNameDlg::IDelegate {
 public:
  Owner() : CNvfDialog(zel::uikit::ApplyAll, 300, nullptr) {}
  bool IsValidCorrectionName(const std::u16string& name, CCorrectionNameDlg* dialog) override {
    // The name follows the prefix unchanged, so an empty name is recorded as a bare "valid:". Both
    // kinds of call share one list, which lets a test compare their order as well as their number.
    calls.push_back("valid:" + zel::ToUtf8(name));
    asked_with = dialog;
    // Exact match only. With the list left empty every name is accepted, the empty one included.
    for (const auto& r : refused)
      if (r == name) return false;
    return true;
  }
  void CommitCorrectionName(const std::u16string& name) override {
    calls.push_back("commit:" + zel::ToUtf8(name));
    // Sampled inside the call: once the button press has returned, the window is gone whichever
    // came first, and the order could no longer be told.
    window_alive_at_commit = ui::IsWindow(dialog_window);
  }
  void CancelCorrectionName() override {
    calls.push_back("cancel");
    owner_enabled_at_cancel = ui::IsWindowEnabled(m_hWnd);
  }
  std::vector<std::u16string> refused;
  std::vector<std::string> calls;
  CCorrectionNameDlg* asked_with = nullptr;
  // Kept as a handle, not taken from the dialog object, so it can still be tested after the window
  // has closed.
  ui::HWND dialog_window = nullptr;
  // This flag and the next start at the value their tests reject, so a callback that never ran
  // cannot pass for a good one.
  bool window_alive_at_commit = true;
  bool owner_enabled_at_cancel = false;
};

class CorrectionNameDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::UseTestFont(true);
    ui::ResourceSources src;
    std::string error;
    ASSERT_TRUE(src.AddDialogScript(carepaneltest::CarePanelDialogScript(kOwnerTemplate), &error)) << error;
    bundle_ = zel::ResourceBundle::FromBytes(src.Bytes());
    ui::SetResourceInstance(bundle_.get());
    ASSERT_TRUE(owner_.Create(300, nullptr));
  }
  void TearDown() override {
    // Several tests end with the name window still open; it goes before its owner. The check skips
    // a window the test already closed, and a handle still null because Open never ran.
    if (ui::IsWindow(owner_.dialog_window)) ui::DestroyWindow(owner_.dialog_window);
    owner_.DestroyWindow();
    ui::SetResourceInstance(nullptr);
  }
  CCorrectionNameDlg* Open() {
    // The tests do not delete this object. They copy m_hWnd before closing the window and use only
    // the copy afterwards.
    auto* d = new CCorrectionNameDlg(7, &owner_);
    // EXPECT, because gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE(d->Create(carepanel::kCorrectionNameTemplate, &owner_));
    d->ShowWindow(ui::SW_SHOW);
    owner_.dialog_window = d->m_hWnd;
    return d;
  }
  static ui::HWND Edit(ui::HWND dialog) { return ui::GetDlgItem(dialog, carepanel::kIdCorrectionNameEdit); }
  static void Type(ui::HWND edit, const std::u16string& text) {
    // One WM_CHAR per UTF-16 unit, as from the keyboard: an edit's length limit applies to typed
    // input, while SetWindowTextW is not held to it.
    for (char16_t c : text) ui::SendMessageW(edit, ui::WM_CHAR, c, 0);
  }
  static void PressButton(ui::HWND dialog, int id) {
    // SendMessageW returns only after the handler has run, so callers check the results at once
    // without pumping messages.
    ui::SendMessageW(dialog, ui::WM_COMMAND, ui::MAKEWPARAM(static_cast<ui::WORD>(id), ui::BN_CLICKED),
                     reinterpret_cast<ui::LPARAM>(ui::GetDlgItem(dialog, id)));
  }
  zel::test::TempRoot root_;
  std::unique_ptr<zel::ResourceBundle> bundle_;
  Owner owner_;
};

TEST_F(CorrectionNameDialog, OpensEmptyWithItsScreenCodeAndDisablesTheOwner) {
  CCorrectionNameDlg* d = Open();
  const std::string title = zel::ToUtf8(ui::GetWindowTextString(d->m_hWnd));
  EXPECT_NE(title.find("  [P0017]"), std::string::npos) << title;
  EXPECT_EQ(ui::GetWindowTextString(Edit(d->m_hWnd)), u"");
  EXPECT_FALSE(ui::IsWindowEnabled(owner_.m_hWnd));
}

TEST_F(CorrectionNameDialog, TheEditTakesAtMost255Characters) {
  CCorrectionNameDlg* d = Open();
  // 45 characters more than fit: 300 are sent and 255 stay.
  Type(Edit(d->m_hWnd), std::u16string(300, u'n'));
  EXPECT_EQ(ui::GetWindowTextString(Edit(d->m_hWnd)).size(), 255u);
}

TEST_F(CorrectionNameDialog, ARefusedNameKeepsTheWindowTheTextAndTheFocusInTheEdit) {
  owner_.refused = {u"", u"a/b"};
  CCorrectionNameDlg* d = Open();
  const ui::HWND window = d->m_hWnd;
  for (const std::u16string text : {u"", u"a/b"}) {
    // Replaces the whole text; typing would add the second name to what the first round left.
    ui::SetWindowTextW(Edit(window), text.c_str());
    PressButton(window, ui::IDOK);
    ASSERT_TRUE(ui::IsWindow(window)) << zel::ToUtf8(text);
    EXPECT_EQ(ui::GetWindowTextString(Edit(window)), text);
    EXPECT_EQ(ui::GetFocus(), Edit(window));
    EXPECT_EQ(owner_.asked_with, d);
  }
  // One question per press and no commit or cancel in between.
  EXPECT_EQ(owner_.calls, (std::vector<std::string>{"valid:", "valid:a/b"}));
  EXPECT_FALSE(ui::IsWindowEnabled(owner_.m_hWnd));
}

TEST_F(CorrectionNameDialog, AnAcceptedNameClosesTheWindowBeforeTheCommit) {
  CCorrectionNameDlg* d = Open();
  const ui::HWND window = d->m_hWnd;
  Type(Edit(window), u"run1");
  PressButton(window, ui::IDOK);
  EXPECT_FALSE(ui::IsWindow(window));
  EXPECT_FALSE(owner_.window_alive_at_commit);
  EXPECT_EQ(owner_.calls, (std::vector<std::string>{"valid:run1", "commit:run1"}));
  EXPECT_TRUE(ui::IsWindowEnabled(owner_.m_hWnd));
}

TEST_F(CorrectionNameDialog, ReturnInTheEditOffersTheNameAsOKDoes) {
  CCorrectionNameDlg* d = Open();
  const ui::HWND window = d->m_hWnd;
  Type(Edit(window), u"run1");
  ui::SetFocus(Edit(window));
  ui::MSG msg{};
  msg.hwnd = Edit(window);
  msg.message = ui::WM_KEYDOWN;
  msg.wParam = ui::VK_RETURN;
  // The dialog gets the key first, as in a message loop; the edit receives it only if the dialog
  // did not take it.
  if (!d->PreTranslateMessage(&msg)) ui::SendMessageW(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  EXPECT_FALSE(ui::IsWindow(window));
  EXPECT_EQ(owner_.calls, (std::vector<std::string>{"valid:run1", "commit:run1"}));
}

TEST_F(CorrectionNameDialog, CancelAndEscapeReachTheOwnerOnceWithItsWindowEnabled) {
  // -1 is no button's id here; it selects the Escape round. Both rounds share one owner, hence the
  // resets below.
  for (int id : {ui::IDCANCEL, -1}) {
    owner_.calls.clear();
    owner_.owner_enabled_at_cancel = false;
    CCorrectionNameDlg* d = Open();
    const ui::HWND window = d->m_hWnd;
    Type(Edit(window), u"run2");
    if (id == ui::IDCANCEL) {
      PressButton(window, id);
    } else {
      ui::SetFocus(Edit(window));
      ui::MSG msg{};
      msg.hwnd = Edit(window);
      msg.message = ui::WM_KEYDOWN;
      msg.wParam = ui::VK_ESCAPE;
      if (!d->PreTranslateMessage(&msg)) ui::SendMessageW(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
    EXPECT_FALSE(ui::IsWindow(window)) << id;
    // The whole list is compared: a second cancel would fail, and so would a "valid:run2" from
    // judging the typed text.
    EXPECT_EQ(owner_.calls, (std::vector<std::string>{"cancel"})) << id;
    EXPECT_TRUE(owner_.owner_enabled_at_cancel) << id;
  }
}

}  // namespace
