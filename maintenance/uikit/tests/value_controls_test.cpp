// The skinned edit, slider and image spin control on a dialog dressed
// from the resource file.
#include <gtest/gtest.h>

#include "maintenance/uikit/control_utils.h"
#include "maintenance/uikit/img_spin_ctrl.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_edit.h"
#include "maintenance/uikit/nvf_slider.h"
#include "maintenance/uikit/tests/dialog_fixture.h"
#include "maintenance/uikit/tests/image_fixture.h"
#include "platform/ui/classlib/dialog_object.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::uikit::test {
namespace {

constexpr const char* kScript = R"(
340 DIALOGEX 0, 0, 200, 120
STYLE DS_SETFONT | WS_POPUP | WS_VISIBLE
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    EDITTEXT        1030,10,10,50,14,ES_AUTOHSCROLL
    EDITTEXT        1031,10,30,50,14,ES_AUTOHSCROLL
    CONTROL         "",1032,"msctls_trackbar32",0x50000000,10,50,80,16
    CONTROL         "",1033,"msctls_updown32",0x50000000,100,10,20,30
    CONTROL         "",1034,"msctls_updown32",0x50000000,130,10,20,30
END
)";

// EdtPlain has IGNORE_FONT in place of colours, and SpnBad lists two pictures where SpnFeed lists
// four; both serve as the counter-example to their neighbour. FontColor holds a pair, the second
// value being for the disabled state.
constexpr const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <DialogValues>
    <EdtColour>
      <Caption os="Com"><default>12.5</default></Caption>
      <FontColor os="Com"><default>102030,405060</default></FontColor>
      <Color os="Com"><default>C0D0E0</default></Color>
    </EdtColour>
    <EdtPlain>
      <FontColor os="Com"><default>IGNORE_FONT</default></FontColor>
    </EdtPlain>
    <SldLevel>
      <FontColor os="Com"><default>203040,506070</default></FontColor>
      <Color os="Com"><default>A0B0C0</default></Color>
    </SldLevel>
    <SpnFeed>
      <Image os="Com"><default>n.bmp,u.bmp,d.bmp,x.bmp</default></Image>
    </SpnFeed>
    <SpnBad>
      <Image os="Com"><default>n.bmp,u.bmp</default></Image>
    </SpnBad>
  </DialogValues>
</Root>
)";

// Size of the generated pictures. The spin control is expected to take on exactly this size, and
// the press positions below are worked out from it.
constexpr int kSpinW = 12, kSpinH = 20;

// Four pictures told apart by their blue part.
std::uint32_t SpinPicture(int which, int x, int y) { return (Picture(x, y) & 0xFFFF00u) | static_cast<std::uint32_t>(which * 60); }

class ValuesDialog : public CNvfDialog {
 public:
  ValuesDialog() : CNvfDialog(ApplyAll, 340, nullptr) {}
  CNvfEdit colour, plain;
  CNvfSlider slider;
  CImgSpinCtrl spin, bad;

  // Each control is given its section name from kXml as window text before the resources are
  // applied; the template has no texts to use as keys. For EdtColour the Caption then replaces the
  // key with "12.5".
  void PreApplyResources() override {
    SetWindowText(u"DialogValues");
    ui::SetWindowTextW(colour.m_hWnd, u"EdtColour");
    ui::SetWindowTextW(plain.m_hWnd, u"EdtPlain");
    ui::SetWindowTextW(slider.m_hWnd, u"SldLevel");
    ui::SetWindowTextW(spin.m_hWnd, u"SpnFeed");
    ui::SetWindowTextW(bad.m_hWnd, u"SpnBad");
  }

 protected:
  void DoDataExchange(ui::CDataExchange* dx) override {
    ui::DDX_Control(dx, 1030, colour);
    ui::DDX_Control(dx, 1031, plain);
    ui::DDX_Control(dx, 1032, slider);
    ui::DDX_Control(dx, 1033, spin);
    ui::DDX_Control(dx, 1034, bad);
  }
};

class ValueControlsTest : public DialogFixture {
 protected:
  void SetUp() override {
    // The order matches the Image list of SpnFeed: normal, upper arrow pressed, lower arrow
    // pressed, disabled. The index sets the blue part to 0, 60, 120 or 180, so each picture can be
    // recognised in a capture.
    const char* names[] = {"n.bmp", "u.bmp", "d.bmp", "x.bmp"};
    for (int i = 0; i < 4; ++i)
      folder_.Write(names[i], Bmp24(kSpinW, kSpinH, [i](int x, int y) { return SpinPicture(i, x, y); }));
    // The picture files are written before this, because creating the dialog loads them.
    Prepare(kScript, kXml, u"Values");
    ASSERT_TRUE(dlg_.Create(340, nullptr));
    ui::PumpUntilIdle();
    // A memory DC that serves only to receive the colours set by the colour requests.
    dc_ = ui::CreateCompatibleDC(nullptr);
  }
  void TearDown() override {
    ui::DeleteDC(dc_);
    dlg_.DestroyWindow();
    DialogFixture::TearDown();
  }
  // The parent's answer to a control-colour request of the control.
  ui::LRESULT AskColour(ui::UINT msg, ui::CWnd& control) {
    // Sets a marker colour first. If the text colour is still 0x010101 afterwards, the handler
    // left the DC alone.
    ui::SetTextColor(dc_, 0x010101);
    // Sends the message the way the system does, with the DC in wParam and the control's handle in
    // lParam; the result is the background brush, or 0 for none.
    return dlg_.SendMessage(msg, reinterpret_cast<ui::WPARAM>(dc_), reinterpret_cast<ui::LPARAM>(control.m_hWnd));
  }
  // Cuts the control out of the composed dialog. It forces no repaint, so after changing a state a
  // caller has to invalidate and pump first.
  ui::Surface SpinPixels(ui::CWnd& spin) {
    ui::Surface s;
    EXPECT_TRUE(ui::ComposeWindow(dlg_.m_hWnd, &s));
    const ui::RECT r = RectIn(dlg_, spin);
    ui::Surface part;
    EXPECT_TRUE(part.Create(r.right - r.left, r.bottom - r.top));
    for (int y = 0; y < part.height(); ++y)
      for (int x = 0; x < part.width(); ++x) part.Row(y)[x] = s.At(r.left + x, r.top + y);
    return part;
  }
  // A pixel inside the edit's border, away from its text.
  std::uint32_t EditBackground(ui::CWnd& edit) {
    edit.Invalidate(TRUE);
    ui::PumpUntilIdle();
    ui::Surface s;
    EXPECT_TRUE(ui::ComposeWindow(dlg_.m_hWnd, &s));
    const ui::RECT r = RectIn(dlg_, edit);
    // Three pixels in from the lower right corner lies inside the border and clear of the short
    // text at the left.
    return s.At(r.right - 3, r.bottom - 3) & 0xFFFFFFu;
  }
  // A COLORREF keeps red in its lowest byte, while pixels and the XML values have it highest. This
  // turns 0x302010 into 0x102030, and Rgb does the reverse.
  static std::uint32_t Rrggbb(ui::COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }
  static ui::COLORREF Rgb(std::uint32_t rrggbb) {
    return (rrggbb >> 16 & 0xFF) | (rrggbb & 0xFF00) | (rrggbb & 0xFF) << 16;
  }

  ValuesDialog dlg_;
  ui::HDC dc_ = nullptr;
};

TEST_F(ValueControlsTest, EditColoursComeFromTheResourcesWhileEnabled) {
  EXPECT_EQ(dlg_.colour.GetWindowText(), u"12.5");
  EXPECT_NE(AskColour(ui::WM_CTLCOLOREDIT, dlg_.colour), 0);
  // The first colour of the FontColor pair applies while the edit is enabled.
  EXPECT_EQ(ui::GetTextColor(dc_), Rgb(0x102030));
  EXPECT_EQ(ui::GetBkColor(dc_), Rgb(0xC0D0E0));
  EXPECT_EQ(ui::GetBkMode(dc_), ui::OPAQUE);
  // IGNORE_FONT keeps the system colours.
  EXPECT_EQ(AskColour(ui::WM_CTLCOLOREDIT, dlg_.plain), reinterpret_cast<ui::LRESULT>(ui::GetSysColorBrush(ui::COLOR_WINDOW)));
  EXPECT_EQ(ui::GetTextColor(dc_), ui::GetSysColor(ui::COLOR_WINDOWTEXT));
  // As drawn: the resource background while enabled.
  EXPECT_EQ(EditBackground(dlg_.colour), 0xC0D0E0u);
  // Disabled: no brush and nothing set, the edit's own disabled colours.
  dlg_.colour.EnableWindow(FALSE);
  // A disabled edit asks its parent with WM_CTLCOLORSTATIC instead of WM_CTLCOLOREDIT, hence the
  // other message here.
  EXPECT_EQ(AskColour(ui::WM_CTLCOLORSTATIC, dlg_.colour), 0);
  EXPECT_EQ(ui::GetTextColor(dc_), 0x010101u);
  EXPECT_EQ(EditBackground(dlg_.colour), Rrggbb(ui::GetSysColor(ui::COLOR_BTNFACE)));
}

TEST_F(ValueControlsTest, SliderTextColourFollowsTheEnabledState) {
  const ui::LRESULT brush = AskColour(ui::WM_CTLCOLORSTATIC, dlg_.slider);
  EXPECT_NE(brush, 0);
  // The brush must come from the slider's Color entry and not be the system's face brush.
  EXPECT_NE(brush, reinterpret_cast<ui::LRESULT>(ui::GetSysColorBrush(ui::COLOR_BTNFACE)));
  EXPECT_EQ(ui::GetTextColor(dc_), Rgb(0x203040));
  EXPECT_EQ(ui::GetBkMode(dc_), ui::OPAQUE);
  dlg_.slider.EnableWindow(FALSE);
  // Disabling changes only the text colour, to the second of the pair; the background brush is the
  // very same handle.
  EXPECT_EQ(AskColour(ui::WM_CTLCOLORSTATIC, dlg_.slider), brush);
  EXPECT_EQ(ui::GetTextColor(dc_), Rgb(0x506070));
  // The class library's wrappers the pages use.
  dlg_.slider.SetRange(-10, 40, TRUE);
  dlg_.slider.SetTicFreq(5);
  dlg_.slider.SetPos(55);
  // A position above the range is held at its upper limit, so 55 becomes 40, while -3 lies within
  // -10 to 40 and stays.
  EXPECT_EQ(dlg_.slider.GetPos(), 40);
  dlg_.slider.SetPos(-3);
  EXPECT_EQ(dlg_.slider.GetPos(), -3);
}

TEST_F(ValueControlsTest, SpinDrawsItsPicturesAndKeepsTheirSize) {
  ASSERT_TRUE(dlg_.spin.HasImages());
  // A list of two pictures is not accepted, and the control is left with none.
  EXPECT_FALSE(dlg_.bad.HasImages());
  // The two-name list is logged.
  bool logged = false;
  for (const std::string& line : LogLines()) logged = logged || line.find("n.bmp,u.bmp") != std::string::npos;
  EXPECT_TRUE(logged);
  ui::RECT r = RectIn(dlg_, dlg_.spin);
  // The template asks for another size; the control has taken on that of its pictures.
  EXPECT_EQ(r.right - r.left, kSpinW);
  EXPECT_EQ(r.bottom - r.top, kSpinH);

  // Gives the control a range with different limits and a position inside it, because equal limits
  // would select the disabled picture.
  dlg_.spin.SendMessage(ui::UDM_SETRANGE32, 0, 10);
  dlg_.spin.SendMessage(ui::UDM_SETPOS32, 0, 5);
  dlg_.spin.Invalidate(TRUE);
  ui::PumpUntilIdle();
  ExpectPicture(SpinPixels(dlg_.spin), [](int x, int y) { return SpinPicture(0, x, y); }, "spin_normal");

  // The upper arrow pressed: its picture while the press is pending.
  dlg_.spin.SendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MAKELPARAM(kSpinW / 2, 2));
  ExpectPicture(SpinPixels(dlg_.spin), [](int x, int y) { return SpinPicture(1, x, y); }, "spin_upper_pressed");
  // The release ends the first press, so the lower arrow starts from the normal state.
  dlg_.spin.SendMessage(ui::WM_LBUTTONUP, 0, ui::MAKELPARAM(kSpinW / 2, 2));
  ui::PumpUntilIdle();
  dlg_.spin.SendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MAKELPARAM(kSpinW / 2, kSpinH - 2));
  ExpectPicture(SpinPixels(dlg_.spin), [](int x, int y) { return SpinPicture(2, x, y); }, "spin_lower_pressed");
  dlg_.spin.SendMessage(ui::WM_LBUTTONUP, 0, ui::MAKELPARAM(kSpinW / 2, kSpinH - 2));
  ui::PumpUntilIdle();

  // Equal limits: the disabled picture although enabled.
  dlg_.spin.SendMessage(ui::UDM_SETRANGE32, 3, 3);
  dlg_.spin.Invalidate(TRUE);
  ui::PumpUntilIdle();
  ExpectPicture(SpinPixels(dlg_.spin), [](int x, int y) { return SpinPicture(3, x, y); }, "spin_disabled");

  // Stretched both ways it springs back; a new width alone stays.
  dlg_.spin.SetWindowPos(nullptr, 0, 0, 30, 40, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
  r = RectIn(dlg_, dlg_.spin);
  EXPECT_EQ(r.right - r.left, kSpinW);
  EXPECT_EQ(r.bottom - r.top, kSpinH);
  dlg_.spin.SetWindowPos(nullptr, 0, 0, 30, kSpinH, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
  r = RectIn(dlg_, dlg_.spin);
  EXPECT_EQ(r.right - r.left, 30);
  EXPECT_EQ(r.bottom - r.top, kSpinH);
}

TEST(ValueControlClasses, CreatableByNameWithTheirKinds) {
  for (const char* name : {"CNvfEdit", "CNvfSlider", "CIntEditSpinAdapt", "CDoubleEditSpinAdapt", "CExIntEditSpinAdapt",
                           "CExNvfText"}) {
    // CreateObject hands over a new object, which the unique_ptr deletes. Comparing the class name
    // shows that each class registers itself and does not merely report its base.
    std::unique_ptr<ui::CObject> object(ui::CRuntimeClass::CreateObject(name));
    ASSERT_NE(object, nullptr) << name;
    EXPECT_EQ(std::string(object->GetRuntimeClass()->name), name);
  }
  // The integer adapter passes as a CNumericEdit, a CNvfEdit and a CEdit, so code that tests for
  // any of these kinds accepts it.
  CExIntEditSpinAdapt whole;
  EXPECT_TRUE(whole.IsKindOf(CNumericEdit::Class()));
  EXPECT_TRUE(whole.IsKindOf(CNvfEdit::Class()));
  EXPECT_TRUE(whole.IsKindOf(ui::CEdit::Class()));
  CDoubleEditSpinAdapt decimal;
  EXPECT_TRUE(decimal.IsKindOf(CDoubleEdit::Class()));
  // The decimal and integer edits are separate branches: a decimal adapter does not pass as a
  // CIntEdit.
  EXPECT_FALSE(decimal.IsKindOf(CIntEdit::Class()));
  CImgSpinCtrl spin;
  // CImgSpinCtrl has no runtime class of its own and reports that of CSpinButtonCtrl, so it cannot
  // be told apart by runtime class.
  EXPECT_EQ(spin.GetRuntimeClass(), ui::CSpinButtonCtrl::Class());
}

}  // namespace
}  // namespace zel::uikit::test
