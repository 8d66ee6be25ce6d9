// Dialogs that act modally without a loop: the owner they disable and
// restore, the per-printer registry and DoModal's refusal.
#include "maintenance/carepanel/modal_base.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/resource_bundle.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace ui = zel::ui;
using carepanel::CModalBase;

namespace {

// Template 164 serves the dialogs under test and 300 the window that owns them.
constexpr const char* kScript = R"(
164 DIALOGEX 0, 0, 120, 60
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION
FONT 9, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT "name",3001,5,5,100,10
END
300 DIALOGEX 0, 0, 200, 100
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION
FONT 9, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT "owner",3001,5,5,100,10
END
)";

class Named : public CModalBase {
 public:
  Named(unsigned key, ui::CWnd* parent) : CModalBase(164, key, parent) {}
};

// Gives each test an owner window built from the script above; the dialogs are opened on it with
// Open.
class ModalBase : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::UseTestFont(true);
    ui::ResourceSources src;
    std::string error;
    ASSERT_TRUE(src.AddDialogScript(kScript, &error)) << error;
    bundle_ = zel::ResourceBundle::FromBytes(src.Bytes());
    // Must come before owner_.Create, which takes template 300 from this bundle.
    ui::SetResourceInstance(bundle_.get());
    ASSERT_TRUE(owner_.Create(300, nullptr));
  }
  void TearDown() override {
    owner_.DestroyWindow();
    // The resource instance is a raw pointer to bundle_, so it is cleared before the members are
    // destroyed.
    ui::SetResourceInstance(nullptr);
  }
  // Made on the heap: the dialog deletes itself after its window is gone.
  Named* Open(unsigned key) {
    auto* d = new Named(key, &owner_);
    EXPECT_TRUE(d->Create(164, &owner_));
    return d;
  }
  zel::test::TempRoot root_;
  std::unique_ptr<zel::ResourceBundle> bundle_;
  zel::uikit::CNvfDialog owner_{zel::uikit::ApplyAll, 300, nullptr};
};

TEST_F(ModalBase, TheOwnerIsDisabledWhileTheDialogLivesAndTheRegistryKeepsTheNewest) {
  Named* first = Open(5);
  EXPECT_FALSE(ui::IsWindowEnabled(owner_.m_hWnd));
  // The handles are copied while the dialogs live, because the objects are gone once their windows
  // are destroyed.
  const ui::HWND first_hwnd = first->m_hWnd;
  EXPECT_EQ(CModalBase::RegisteredWindow(5), first_hwnd);
  Named* second = Open(5);
  const ui::HWND second_hwnd = second->m_hWnd;
  EXPECT_EQ(CModalBase::RegisteredWindow(5), second_hwnd);
  // The second found the owner disabled, so only the first restores it.
  EXPECT_EQ(second->m_bOwnerWasEnabled, 0);
  second->DestroyWindow();
  EXPECT_FALSE(ui::IsWindow(second_hwnd));
  // The entry becomes empty and does not fall back to the first dialog, although that one is still
  // open under the same key.
  EXPECT_EQ(CModalBase::RegisteredWindow(5), nullptr);
  EXPECT_FALSE(ui::IsWindowEnabled(owner_.m_hWnd));
  first->DestroyWindow();
  EXPECT_TRUE(ui::IsWindowEnabled(owner_.m_hWnd));
  EXPECT_FALSE(ui::IsWindow(first_hwnd));
}

// A closing dialog clears the registry entry only if it is its own; here the second has already
// taken over key 6.
TEST_F(ModalBase, DestroyingTheFirstLeavesTheSecondsEntry) {
  Named* first = Open(6);
  Named* second = Open(6);
  const ui::HWND second_hwnd = second->m_hWnd;
  first->DestroyWindow();
  EXPECT_EQ(CModalBase::RegisteredWindow(6), second_hwnd);
  ui::MSG msg{};
  msg.hwnd = second_hwnd;
  // Nothing is registered under key 7, so the message is not taken, even though its window is open
  // under key 6.
  EXPECT_EQ(CModalBase::TranslateForPrinter(7, &msg), 0);
  second->DestroyWindow();
  EXPECT_EQ(CModalBase::RegisteredWindow(6), nullptr);
}

TEST_F(ModalBase, AnOwnerDisabledBeforeStaysDisabled) {
  // The dialog finds the owner disabled when it opens and therefore has nothing to restore when it
  // closes.
  owner_.EnableWindow(ui::FALSE);
  Named* d = Open(8);
  d->DestroyWindow();
  EXPECT_FALSE(ui::IsWindowEnabled(owner_.m_hWnd));
}

TEST_F(ModalBase, DoModalRefusesAtOnce) {
  auto* d = new Named(9, &owner_);
  EXPECT_EQ(d->DoModal(), -1);
  EXPECT_EQ(d->m_hWnd, nullptr);
  // No window was ever created, so the dialog does not delete itself and the test has to.
  delete d;
}

}  // namespace
