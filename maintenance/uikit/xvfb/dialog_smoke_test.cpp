// Under Xvfb: a skinned dialog dressed from its resource file shows as an X
// window titled with its caption; a pointer click on a radio button
// switches the embedded page; the window manager's close ends it cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/resource_bundle.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/ui/xvfb/x_user.h"

namespace zel::uikit {
namespace {

constexpr const char* kScript = R"(
340 DIALOGEX 0, 0, 200, 120
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "x"
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    CONTROL         "A",2001,"Button",BS_AUTORADIOBUTTON | WS_GROUP,5,5,40,10
    CONTROL         "B",2002,"Button",BS_AUTORADIOBUTTON,60,5,40,10
END

341 DIALOGEX 0, 0, 100, 40
STYLE DS_SETFONT | WS_CHILD
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT "page",3001,0,0,50,8
END
)";

constexpr const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <DialogSmoke>
    <Caption os="Com"><default>Skinned smoke</default></Caption>
    <Color os="Com"><default>3060A0</default></Color>
    <PageA><Position os="Com"><default>TopLeft,0,30/BottomRight,0,0</default></Position></PageA>
    <PageB><Position os="Com"><default>TopLeft,0,30/BottomRight,0,0</default></Position></PageB>
  </DialogSmoke>
</Root>
)";

class Page : public CNvfDialog {
 public:
  Page() : CNvfDialog(ApplyAll, 0, nullptr) {}
};

class SmokeDialog : public CNvfDialog {
 public:
  SmokeDialog() : CNvfDialog(ApplyAll, 340, nullptr) {}
  Page a, b;
  std::atomic<int> changes{0};
  void PreApplyResources() override { SetWindowText(u"DialogSmoke"); }
  BOOL OnInitDialog() override {
    CNvfDialog::OnInitDialog();
    AddRadioPage(2001, &a, 341, u"PageA");
    AddRadioPage(2002, &b, 341, u"PageB");
    SelectRadio(2001);
    return TRUE;
  }
  void OnRadioPageChanged() override { ++changes; }
  void OnCancel() override {
    CNvfDialog::OnCancel();
    DestroyWindow();
    ui::PostQuitMessage(ui::IDCANCEL);
  }
};

bool Shown(const ui::CWnd& w) {
  return ui::IsWindow(w.m_hWnd) && (ui::GetWindowLongPtrW(w.m_hWnd, ui::GWL_STYLE) & ui::WS_VISIBLE) != 0;
}

int RunUntilQuit(ui::HWND dlg) {
  const ui::UINT_PTR guard =
      ui::SetTimer(nullptr, 0, 120000, [](ui::HWND, ui::UINT, ui::UINT_PTR, ui::DWORD) { ui::PostQuitMessage(99); });
  ui::MSG msg;
  int code = -1;
  for (;;) {
    if (!ui::GetMessageW(&msg, nullptr, 0, 0)) {
      code = static_cast<int>(msg.wParam);
      break;
    }
    if (ui::WalkPreTranslateTree(&msg)) continue;
    if (!ui::IsWindow(dlg) || !ui::IsDialogMessageW(dlg, &msg)) {
      ui::TranslateMessage(&msg);
      ui::DispatchMessageW(&msg);
    }
  }
  ui::KillTimer(nullptr, guard);
  return code;
}

TEST(SkinnedDialogXvfb, ShowsSwitchesPagesOnAClickAndCloses) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  zel::test::TempRoot root;
  ui::UseTestFont(true);
  ui::ResourceSources src;
  std::string error;
  ASSERT_TRUE(src.AddDialogScript(kScript, &error)) << error;
  auto bundle = ResourceBundle::FromBytes(src.Bytes());
  ASSERT_NE(bundle, nullptr);
  ui::SetResourceInstance(bundle.get());
  std::ofstream(root.path() / "Smoke.xml") << kXml;
  ASSERT_TRUE(Resources().Load(ToUtf16(root.path().string()), u"Smoke", CLocale(u"en", u"US", u"")));

  SmokeDialog dlg;
  ASSERT_TRUE(dlg.Create(340, nullptr));
  dlg.ShowWindow(ui::SW_SHOW);
  ASSERT_TRUE(Shown(dlg.a));
  ui::RECT rr{};
  dlg.GetDlgItem(2002)->GetWindowRect(&rr);
  ui::RECT origin{0, 0, 0, 0};
  dlg.ClientToScreen(&origin);
  const int click_x = (rr.left + rr.right) / 2 - origin.left, click_y = (rr.top + rr.bottom) / 2 - origin.top;
  ASSERT_TRUE(ui::StartPresenter(nullptr));

  std::atomic<int> failed{0};
  std::atomic<bool> switched{false};
  std::string title;
  const ui::HWND hwnd = dlg.m_hWnd;
  std::thread user([&] {
    Display* d = nullptr;
    Window x = 0;
    if (const int f = ui::OpenAndWaitForShown(hwnd, &d, &x); f != 0) {
      failed = f;
      return;
    }
    char* name = nullptr;
    if (XFetchName(d, x, &name) && name != nullptr) {
      title = name;
      XFree(name);
    }
    ui::SendClick(d, x, click_x, click_y);
    switched = ui::WaitFor([&] { return dlg.changes.load() == 1; });
    ui::SendDeleteWindow(d, x);
    XCloseDisplay(d);
  });
  const int code = RunUntilQuit(hwnd);
  user.join();
  ui::StopPresenter();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(title, "Skinned smoke");
  EXPECT_TRUE(switched);
  EXPECT_EQ(code, ui::IDCANCEL);
  EXPECT_FALSE(ui::IsWindow(hwnd));
  EXPECT_FALSE(Shown(dlg.a));
  ui::SetResourceInstance(nullptr);
}

}  // namespace
}  // namespace zel::uikit
