// The text control on a skinned dialog: its stored text, the painting of
// alignment, ellipsis and bold right-aligned text against the same text
// drawn directly, and the automatic tooltip.
#include "maintenance/uikit/nvf_text.h"

#include <gtest/gtest.h>

#include <fstream>

#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/tests/dialog_fixture.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/resource_bundle.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::uikit::test {
namespace {

// The label texts double as keys into kXml. LblNotify has no entry there, so its own text is what
// the stored-text test reads back. SS_NOTIFY stands on 1020 and 1024 but not on 1021, and the
// tooltip test relies on that difference.
constexpr const char* kScript = R"(
330 DIALOGEX 0, 0, 200, 110
STYLE DS_SETFONT | WS_POPUP | WS_VISIBLE
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT           "LblNotify",1020,5,5,60,10,SS_NOTIFY
    LTEXT           "LblEnd",1021,5,20,60,10
    LTEXT           "LblRight",1022,5,35,60,10
    LTEXT           "LblPath",1023,5,50,60,10
    LTEXT           "LblXmlTip",1024,5,65,60,10,SS_NOTIFY
    LTEXT           "LblBold",1025,5,80,60,10
    LTEXT           "LblPlain",1026,5,95,60,10
END
)";

// The labels compared pixel by pixel have Color FFFFFF and a first FontColor of 000000, the same
// black on white that Direct draws; changing either here breaks those comparisons. The long
// captions do not fit their labels, which is what makes shortening happen. LblPlain has no Color,
// for the background test.
constexpr const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <DialogTexts>
    <LblEnd>
      <Caption os="Com"><default>Temperature of the print head</default></Caption>
      <Color os="Com"><default>FFFFFF</default></Color>
      <FontColor os="Com"><default>000000,808080</default></FontColor>
    </LblEnd>
    <LblRight>
      <Caption os="Com"><default>Temperature of the print head</default></Caption>
      <CaptionProp os="Com"><default>0,0,0,0/0,0,0,0/right,top/false,false</default></CaptionProp>
      <Color os="Com"><default>FFFFFF</default></Color>
      <FontColor os="Com"><default>000000,808080</default></FontColor>
    </LblRight>
    <LblPath>
      <Caption os="Com"><default>/data/printer/heads/calibration/values.csv</default></Caption>
      <Color os="Com"><default>FFFFFF</default></Color>
      <FontColor os="Com"><default>000000,808080</default></FontColor>
    </LblPath>
    <LblXmlTip>
      <Tooltip os="Com"><default>Xml tip</default></Tooltip>
    </LblXmlTip>
    <LblBold>
      <Caption os="Com"><default>Bold</default></Caption>
      <CaptionProp os="Com"><default>0,0,0,0/0,0,0,0/right,top/false,false</default></CaptionProp>
      <Color os="Com"><default>FFFFFF</default></Color>
      <FontColor os="Com"><default>000000,808080</default></FontColor>
      <FontStyle os="Com"><default>bold</default></FontStyle>
    </LblBold>
    <LblPlain>
      <Caption os="Com"><default>Ribbon</default></Caption>
    </LblPlain>
  </DialogTexts>
</Root>
)";

class TextDialog : public CNvfDialog {
 public:
  // The id has to match the template number in kScript and the one given to Create in SetUp.
  TextDialog() : CNvfDialog(ApplyAll, 330, nullptr) {}
  CNvfText notify, end, right, path, xml_tip, bold, plain;
  // The dialog's window text is its key: it has to equal the DialogTexts element of kXml before
  // the resources are applied, or the labels below it are not found.
  void PreApplyResources() override { SetWindowText(u"DialogTexts"); }

 protected:
  // Binds each member to the control id of kScript. A label added to the script needs a member and
  // a line here before a test can reach it.
  void DoDataExchange(ui::CDataExchange* dx) override {
    ui::DDX_Control(dx, 1020, notify);
    ui::DDX_Control(dx, 1021, end);
    ui::DDX_Control(dx, 1022, right);
    ui::DDX_Control(dx, 1023, path);
    ui::DDX_Control(dx, 1024, xml_tip);
    ui::DDX_Control(dx, 1025, bold);
    ui::DDX_Control(dx, 1026, plain);
  }
};

class NvfTextTest : public DialogFixture {
 protected:
  void SetUp() override {
    // Prepare takes the template and the XML that creating dialog 330 draws on, so it comes before
    // Create.
    Prepare(kScript, kXml, u"Texts");
    ASSERT_TRUE(dlg_.Create(330, nullptr));
  }
  void TearDown() override {
    // dlg_ is a member and outlives TearDown, so its window is destroyed explicitly here, before
    // the base class clears up.
    dlg_.DestroyWindow();
    DialogFixture::TearDown();
  }
  // The control as it shows.
  ui::Surface Shown(CNvfText& c) {
    // Invalidates the control and then updates dialog and control at once, so that a property
    // changed just before, such as ellipsis, is already in the composed picture.
    c.Invalidate(TRUE);
    dlg_.UpdateWindow();
    c.UpdateWindow();
    ui::Surface all, part;
    EXPECT_TRUE(ui::ComposeWindow(dlg_.m_hWnd, &all));
    ui::RECT r{};
    // The rectangle arrives in screen coordinates and is turned into dialog coordinates, which
    // then index the composed picture of the whole dialog. This fits because the template's style
    // gives the pop-up no caption or border, so its client area starts at the window's corner.
    c.GetWindowRect(&r);
    dlg_.ScreenToClient(&r);
    part.Create(r.right - r.left, r.bottom - r.top);
    for (int y = 0; y < part.height(); ++y)
      for (int x = 0; x < part.width(); ++x) part.Row(y)[x] = all.At(r.left + x, r.top + y);
    return part;
  }
  // The text drawn directly: black on white in the control's font.
  ui::Surface Direct(CNvfText& c, const std::u16string& text, ui::UINT format, int right_margin) {
    // Builds the expected picture without the control's paint code: a memory DC of the client size
    // is filled white, the text is drawn with the given DrawTextEx flags, and the pixels are
    // copied out so that they outlive the DC. A caller picks the flags and margin that the control
    // should amount to.
    ui::RECT client{};
    c.GetClientRect(&client);
    CMemDC dc(nullptr, client.right, client.bottom);
    dc.FillSolidRect(client, ui::RGB(255, 255, 255));
    auto font = reinterpret_cast<ui::HFONT>(c.SendMessage(ui::WM_GETFONT, 0, 0));
    // WM_GETFONT answers null for a control that uses the system font; the DC then keeps its
    // default font.
    if (font != nullptr) dc.SelectObject(font);
    ui::SetTextColor(dc, 0);
    ui::SetBkMode(dc, ui::TRANSPARENT);
    ui::DRAWTEXTPARAMS p;
    p.cbSize = sizeof p;
    p.iRightMargin = right_margin;
    ui::DrawTextExW(dc, text.c_str(), static_cast<int>(text.size()), &client, format, &p);
    ui::Surface out;
    out.Create(client.right, client.bottom);
    for (int y = 0; y < client.bottom; ++y)
      for (int x = 0; x < client.right; ++x) out.Row(y)[x] = PixelsOf(dc).At(x, y);
    return out;
  }
  // Returns the control's text as its own CaptionProp shortens it, so the tests need no hard-coded
  // result that depends on font metrics. FitPath serves path labels, FitTextOwnRect the others.
  std::u16string Fitted(CNvfText& c, bool path) {
    ui::CClientDC dc(&c);
    auto font = reinterpret_cast<ui::HFONT>(c.SendMessage(ui::WM_GETFONT, 0, 0));
    // The fitting measures text in this DC, so without the control's font the widths, and with
    // them the cut, would differ from what is painted.
    if (font != nullptr) dc.SelectObject(font);
    return path ? c.Caption().FitPath(dc, c.Text(), false) : c.Caption().FitTextOwnRect(dc, c.Text(), false);
  }
  TextDialog dlg_;
};

// A label without a Color key erases nothing: around its text it shows the
// dialog's background, as it does after a repaint of the dialog.
TEST_F(NvfTextTest, LabelWithoutColourShowsTheDialogBackground) {
  dlg_.ShowWindow(ui::SW_SHOW);
  // Round 0 looks at the first painting and round 1 at a forced repaint, where text drawn over
  // stale pixels could leave other colours behind.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) {
      dlg_.Invalidate(TRUE);
      dlg_.UpdateWindow();
    }
    ui::PumpUntilIdle();
    ui::Surface all;
    ASSERT_TRUE(ui::ComposeWindow(dlg_.m_hWnd, &all));
    const ui::RECT r = RectIn(dlg_, dlg_.plain);
    // Samples the dialog two pixels left of the label at half its height. The mask drops the top
    // byte, which carries no colour.
    const std::uint32_t ground = all.At(r.left - 2, (r.top + r.bottom) / 2) & 0xFFFFFF;
    // A black ground could not be told from black text in the count below.
    ASSERT_NE(ground, 0u);
    int same = 0, text = 0, other = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const std::uint32_t p = all.At(x, y) & 0xFFFFFF;
        if (p == ground) {
          ++same;
        } else if (p == (ui::GetSysColor(ui::COLOR_WINDOWTEXT) & 0xFFFFFF)) {
          ++text;
        } else {
          ++other;
        }
      }
    // There must be some text, more ground than text, and no third colour at all: a fill of the
    // label's own or smoothed glyph edges would show up in other.
    EXPECT_GT(text, 0);
    EXPECT_GT(same, text);
    EXPECT_EQ(other, 0);
  }
}

TEST_F(NvfTextTest, StoredTextRoundTripAndSmallBuffers) {
  EXPECT_EQ(dlg_.notify.Text(), u"LblNotify");  // read from the window at binding
  dlg_.notify.SetWindowText(u"Hello");
  EXPECT_EQ(dlg_.notify.GetWindowText(), u"Hello");
  // The length excludes the terminator: five for "Hello".
  EXPECT_EQ(ui::GetWindowTextLengthW(dlg_.notify.m_hWnd), 5);
  char16_t buf[4] = {u'x', u'x', u'x', u'x'};
  // The size passed in WM_GETTEXT includes the terminator. With room for one character only the
  // terminator fits, so the answer is 0 and buf[0] becomes 0.
  EXPECT_EQ(dlg_.notify.SendMessage(ui::WM_GETTEXT, 1, reinterpret_cast<ui::LPARAM>(buf)), 0);
  EXPECT_EQ(buf[0], 0);
  // Puts the marker back, so that the call with size 0 can be seen to leave the buffer alone.
  buf[0] = u'x';
  EXPECT_EQ(dlg_.notify.SendMessage(ui::WM_GETTEXT, 0, reinterpret_cast<ui::LPARAM>(buf)), 0);
  EXPECT_EQ(buf[0], u'x');  // nothing written
  // Size 4 holds three characters and the terminator: "Hello" is cut to "Hel" and the answer is 3.
  EXPECT_EQ(dlg_.notify.SendMessage(ui::WM_GETTEXT, 4, reinterpret_cast<ui::LPARAM>(buf)), 3);
  EXPECT_EQ(std::u16string(buf), u"Hel");
  // A null text pointer clears the stored text and still counts as success.
  EXPECT_EQ(dlg_.notify.SendMessage(ui::WM_SETTEXT, 0, 0), TRUE);
  EXPECT_EQ(dlg_.notify.GetWindowText(), u"");
}

TEST_F(NvfTextTest, EllipsisAndRightAlignmentDrawAsTheShortenedText) {
  dlg_.end.ellipsis = TRUE;
  // The init capture draws the expected picture once; the lambda then only reads single pixels
  // from it.
  ExpectPicture(Shown(dlg_.end),
                [&, want = Direct(dlg_.end, dlg_.end.Text(), ui::DT_LEFT | ui::DT_TOP | ui::DT_SINGLELINE | ui::DT_END_ELLIPSIS, 0)](
                    int x, int y) { return want.At(x, y); },
                "text_end_ellipsis");
  dlg_.right.ellipsis = TRUE;
  const std::u16string right = Fitted(dlg_.right, false);
  // Right-aligned text loses its beginning instead of its end: "Temperature of the print head"
  // starts with "..." and still ends in "head".
  EXPECT_EQ(right.substr(0, 3), u"...");
  EXPECT_EQ(right.substr(right.size() - 4), u"head");
  ExpectPicture(Shown(dlg_.right),
                [&, want = Direct(dlg_.right, right, ui::DT_RIGHT | ui::DT_TOP | ui::DT_SINGLELINE, 0)](int x, int y) {
                  return want.At(x, y);
                },
                "text_right_ellipsis");
  // Both flags are set here, and the expected text then comes from FitPath instead of
  // FitTextOwnRect.
  dlg_.path.ellipsis = TRUE;
  dlg_.path.path_ellipsis = TRUE;
  const std::u16string path = Fitted(dlg_.path, true);
  // Makes sure the path really was shortened; with an unchanged text the picture would say nothing
  // about the path ellipsis.
  EXPECT_NE(path, dlg_.path.Text());
  ExpectPicture(Shown(dlg_.path),
                [&, want = Direct(dlg_.path, path, ui::DT_LEFT | ui::DT_TOP | ui::DT_SINGLELINE, 0)](int x, int y) {
                  return want.At(x, y);
                },
                "text_path_ellipsis");
  // A multi-line control is never shortened.
  CaptionProp multi = dlg_.end.Caption();
  // Changes a copy of the caption properties and hands it back through SetCaption. The ellipsis
  // flag set at the start of the test is still on, so multi_line alone has to switch the
  // shortening off.
  multi.multi_line = true;
  dlg_.end.SetCaption(multi);
  const ui::Surface shown = Shown(dlg_.end);
  // Drawn with neither DT_SINGLELINE nor an ellipsis flag, so the text simply runs out of the
  // rectangle and is clipped.
  const ui::Surface whole = Direct(dlg_.end, dlg_.end.Text(), ui::DT_LEFT | ui::DT_TOP, 0);
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) ASSERT_EQ(shown.At(x, y), whole.At(x, y)) << x << "," << y;
}

TEST_F(NvfTextTest, RightAlignedBoldKeepsATwoPixelGap) {
  const ui::Surface shown = Shown(dlg_.bold);
  const ui::Surface with_gap = Direct(dlg_.bold, u"Bold", ui::DT_RIGHT | ui::DT_TOP | ui::DT_SINGLELINE, 2);
  const ui::Surface without = Direct(dlg_.bold, u"Bold", ui::DT_RIGHT | ui::DT_TOP | ui::DT_SINGLELINE, 0);
  // Gives the highest column that holds a pixel other than white, or -1 for an empty picture.
  auto rightmost_ink = [](const ui::Surface& s) {
    int far = -1;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x)
        if (s.At(x, y) != 0xFFFFFFu) far = std::max(far, x);
    return far;
  };
  // Without this check two blank pictures would both give -1 and the gap would be measured on
  // nothing.
  ASSERT_GE(rightmost_ink(without), 0);
  // The last inked column lies two further left than in the same text drawn with no right margin.
  EXPECT_EQ(rightmost_ink(shown), rightmost_ink(without) - 2);
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) ASSERT_EQ(shown.At(x, y), with_gap.At(x, y)) << x << "," << y;
  // Normal weight right-aligned text: no gap.
  const ui::Surface normal = Shown(dlg_.right);
  // The whole text is too wide for the label, but right alignment keeps its end at the edge, so
  // the last inked column can still be compared.
  const ui::Surface plain = Direct(dlg_.right, dlg_.right.Text(), ui::DT_RIGHT | ui::DT_TOP | ui::DT_SINGLELINE, 0);
  EXPECT_EQ(rightmost_ink(normal), rightmost_ink(plain));
}

TEST_F(NvfTextTest, AutomaticTooltipOnlyWithNotifyAndWithoutAnXmlTooltip) {
  // Finds the dialog's tooltip entry for a control id, or null. It is called afresh after each
  // text change, because setting a text can add or remove an entry and a kept pointer could go
  // stale.
  auto tip_of = [&](int id) -> const CNvfDialog::TooltipEntry* {
    for (const auto& e : dlg_.Tooltips())
      if (e.id == static_cast<ui::UINT>(id)) return &e;
    return nullptr;
  };
  const std::u16string long_text = u"A text far too long for this narrow label to show";
  dlg_.notify.SetWindowText(long_text);
  ASSERT_NE(tip_of(1020), nullptr);
  EXPECT_EQ(tip_of(1020)->text, long_text);
  // A text that fits takes the automatic entry away again.
  dlg_.notify.SetWindowText(u"Short");
  EXPECT_EQ(tip_of(1020), nullptr);
  dlg_.end.SetWindowText(long_text);  // no SS_NOTIFY
  EXPECT_EQ(tip_of(1021), nullptr);
  // The tooltip from the XML wins over the automatic one: the long text does not replace it, and
  // the short text further down does not remove it.
  dlg_.xml_tip.SetWindowText(long_text);
  ASSERT_NE(tip_of(1024), nullptr);
  EXPECT_EQ(tip_of(1024)->text, u"Xml tip");
  dlg_.xml_tip.SetWindowText(u"S");
  EXPECT_EQ(tip_of(1024)->text, u"Xml tip");
}

}  // namespace
}  // namespace zel::uikit::test
