// The push button on a skinned dialog: auto-repeat on the manual clock,
// Enter on a focused push button, group boxes and check boxes.
#include "maintenance/uikit/nvf_button.h"

#include <gtest/gtest.h>

#include <fstream>

#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/tests/dialog_fixture.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/resource_bundle.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"

namespace zel::uikit::test {
namespace {

constexpr const char* kScript = R"(
320 DIALOGEX 0, 0, 160, 100
STYLE DS_SETFONT | WS_POPUP | WS_VISIBLE
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    PUSHBUTTON      "Rep",1010,10,10,40,14
    CONTROL         "Chk",1011,"Button",BS_AUTOCHECKBOX | WS_TABSTOP,10,30,60,10
    GROUPBOX        "Grp",1012,90,10,60,40
    PUSHBUTTON      "Other",1013,10,50,40,14
END
)";

constexpr const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <DialogButtons>
    <Color os="Com"><default>3060A0</default></Color>
    <BtnRep>
      <Caption os="Com"><default>Repeat</default></Caption>
      <CaptionProp os="Com"><default>0,0,0,0/0,0,0,0/right,bottom/true,false</default></CaptionProp>
      <FontColor os="Com"><default>102030,405060</default></FontColor>
    </BtnRep>
    <BtnOther>
      <CaptionProp os="Com"><default>not a layout</default></CaptionProp>
      <FontColor os="Com"><default>IGNORE_FONT</default></FontColor>
    </BtnOther>
  </DialogButtons>
</Root>
)";

class ButtonDialog : public CNvfDialog {
 public:
  ButtonDialog() : CNvfDialog(ApplyAll, 320, nullptr) {}
  CNvfButton rep, chk, grp, other;
  std::vector<std::pair<int, int>> clicks;  // id, code

  void PreApplyResources() override {
    SetWindowText(u"DialogButtons");
    ui::SetWindowTextW(rep.m_hWnd, u"BtnRep");
    ui::SetWindowTextW(chk.m_hWnd, u"ChkBox");
    ui::SetWindowTextW(other.m_hWnd, u"BtnOther");
  }
  int ClicksOf(int id) const {
    int n = 0;
    for (auto [i, code] : clicks) n += i == id && code == 0;
    return n;
  }
  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override {
    if (msg == ui::WM_COMMAND) clicks.emplace_back(static_cast<int>(w & 0xFFFF), static_cast<int>(w >> 16));
    return CNvfDialog::WindowProc(msg, w, l);
  }

 protected:
  void DoDataExchange(ui::CDataExchange* dx) override {
    ui::DDX_Control(dx, 1010, rep);
    ui::DDX_Control(dx, 1011, chk);
    ui::DDX_Control(dx, 1012, grp);
    ui::DDX_Control(dx, 1013, other);
  }
};

class NvfButtonTest : public ClockedDialogFixture<ButtonDialog> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Open(kScript, kXml, u"Buttons", 320));
  }
  static ui::POINT Centre(ui::CWnd& w) {
    ui::RECT r{};
    w.GetWindowRect(&r);
    return ui::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(NvfButtonTest, AutoRepeatClicksWhileHeldAndPausesOffTheButton) {
  dlg_.rep.auto_repeat = TRUE;
  const ui::POINT on = Centre(dlg_.rep);
  ui::FeedMouseMove(on);
  ui::FeedMouseButton(ui::WM_LBUTTONDOWN, on);
  ui::PumpUntilIdle();
  EXPECT_TRUE(dlg_.rep.IsPressed());
  EXPECT_TRUE(dlg_.rep.IsRepeating());
  Advance(99);
  EXPECT_EQ(dlg_.ClicksOf(1010), 0);
  Advance(1);
  EXPECT_EQ(dlg_.ClicksOf(1010), 1);
  Advance(100);
  EXPECT_EQ(dlg_.ClicksOf(1010), 2);
  // Off the button: paused.
  ui::FeedMouseMove(ui::POINT{on.x + 500, on.y + 300});
  ui::PumpUntilIdle();
  EXPECT_FALSE(dlg_.rep.IsRepeating());
  Advance(300);
  EXPECT_EQ(dlg_.ClicksOf(1010), 2);
  // Back on it: resumed.
  ui::FeedMouseMove(on);
  ui::PumpUntilIdle();
  EXPECT_TRUE(dlg_.rep.IsRepeating());
  Advance(100);
  EXPECT_EQ(dlg_.ClicksOf(1010), 3);
  ui::FeedMouseButton(ui::WM_LBUTTONUP, on);
  ui::PumpUntilIdle();
  EXPECT_FALSE(dlg_.rep.IsPressed());
  EXPECT_EQ(dlg_.ClicksOf(1010), 4);  // the release's own click
  Advance(500);
  EXPECT_EQ(dlg_.ClicksOf(1010), 4);
}

TEST_F(NvfButtonTest, EnterClicksAFocusedPushButtonUnlessSpaceIsHeld) {
  dlg_.other.SetFocus();
  ui::FeedKey(ui::VK_RETURN, true);
  ui::FeedKey(ui::VK_RETURN, false);
  PumpLoop();
  EXPECT_EQ(dlg_.ClicksOf(1013), 1);  // not the default button, still clicked
  ui::FeedKey(ui::VK_SPACE, true);
  ui::FeedKey(ui::VK_RETURN, true);
  ui::FeedKey(ui::VK_RETURN, false);
  PumpLoop();
  EXPECT_EQ(dlg_.ClicksOf(1013), 1);
  EXPECT_TRUE(ui::IsWindow(dlg_.m_hWnd));
  dlg_.rep.SetFocus();  // the space bar's release is not this test's
  ui::FeedKey(ui::VK_SPACE, false);
  PumpLoop();
}

TEST_F(NvfButtonTest, GroupBoxAndCheckBoxSettings) {
  EXPECT_EQ(dlg_.grp.GetDlgCtrlID(), -1);
  EXPECT_EQ(dlg_.grp.back_mode, ui::OPAQUE);
  EXPECT_EQ(dlg_.grp.back_brush.Get(), ui::GetSysColorBrush(ui::COLOR_BTNFACE));
  EXPECT_EQ(dlg_.chk.GetDlgCtrlID(), 1011);
  EXPECT_EQ(dlg_.chk.back_mode, ui::TRANSPARENT);
  // Without BgColor the check box takes the face colour brush.
  EXPECT_TRUE(dlg_.chk.back_brush.IsOwned());
  EXPECT_EQ(dlg_.chk.back_color.Get(), ui::GetSysColor(ui::COLOR_BTNFACE));
  dlg_.UpdateWindow();
  ui::Surface s;
  ASSERT_TRUE(ui::ComposeWindow(dlg_.m_hWnd, &s));
  ui::RECT r{};
  dlg_.chk.GetWindowRect(&r);
  dlg_.ScreenToClient(&r);
  EXPECT_EQ(s.At(r.right - 2, (r.top + r.bottom) / 2), ui::PixelFromColor(ui::GetSysColor(ui::COLOR_BTNFACE)));
  EXPECT_EQ(s.At(r.right + 3, (r.top + r.bottom) / 2), 0x3060A0u);  // the dialog around it
}

TEST_F(NvfButtonTest, CaptionLayoutAndColoursFromTheResources) {
  EXPECT_EQ(dlg_.rep.GetWindowText(), u"Repeat");
  const ui::DWORD style = dlg_.rep.GetStyle();
  EXPECT_EQ(style & ui::BS_CENTER, ui::BS_RIGHT);
  EXPECT_EQ(style & ui::BS_VCENTER, ui::BS_BOTTOM);
  EXPECT_TRUE(style & ui::BS_MULTILINE);
  EXPECT_EQ(dlg_.rep.text_color.Get(), ui::RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(dlg_.rep.disabled_text_color.Get(), ui::RGB(0x40, 0x50, 0x60));
  ui::EnableWindow(dlg_.rep.m_hWnd, FALSE);
  EXPECT_EQ(dlg_.rep.TextColorFor(dlg_.rep.m_hWnd), ui::RGB(0x40, 0x50, 0x60));
  // IGNORE_FONT keeps the colours; a layout that does not parse is logged.
  EXPECT_EQ(dlg_.other.text_color.Get(), ui::GetSysColor(ui::COLOR_BTNTEXT));
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Format error : "), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace zel::uikit::test
