// The image button on a skinned dialog: fallbacks of the eleven pictures,
// the picture of each state, caption rectangles, drawing over the captured
// background with and without a shape, radio groups and the locked size.
#include "maintenance/uikit/img_button.h"

#include <gtest/gtest.h>

#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/tests/dialog_fixture.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::uikit::test {
namespace {

// The identifiers run from 1020 to 1030 without a gap, in the order in which ImgDialog binds its
// members. The radio buttons 1022 to 1024 form one group, closed by the WS_GROUP of 1025; 1030 has
// a group of its own, so checking it leaves the others alone. 1028 already carries its XML name as
// text.
constexpr const char* kScript = R"(
330 DIALOGEX 0, 0, 200, 140
STYLE DS_SETFONT | WS_POPUP | WS_VISIBLE
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    PUSHBUTTON      "",1020,4,4,30,12
    CONTROL         "",1021,"Button",BS_AUTOCHECKBOX | WS_TABSTOP,40,4,30,12
    CONTROL         "",1022,"Button",BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,4,24,30,12
    CONTROL         "",1023,"Button",BS_AUTORADIOBUTTON,40,24,30,12
    CONTROL         "",1024,"Button",BS_AUTORADIOBUTTON,76,24,30,12
    PUSHBUTTON      "",1025,4,44,30,12,WS_GROUP
    PUSHBUTTON      "",1026,40,44,30,12
    PUSHBUTTON      "",1027,76,44,30,12
    PUSHBUTTON      "BtnPlain",1028,112,44,30,12
    PUSHBUTTON      "",1029,4,64,30,12,WS_GROUP
    CONTROL         "",1030,"Button",BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,40,64,30,12
END
)";

// The elements are found by the window texts that PreApplyResources sets. An Image list has eleven
// entries: normal, disabled, pushed, hover and focus, each as an unchecked and a checked picture,
// and the shape last. Ten commas therefore mean eleven entries, while BtnOne gives a single name
// without commas, which is a case of its own.
constexpr const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <DialogImg>
    <Color os="Com"><default>3060A0</default></Color>
    <BtnPush>
      <Image os="Com"><default>n.bmp,p.bmp,,,,,h.bmp,,,,</default></Image>
      <Caption os="Com"><default>Go</default></Caption>
      <CaptionProp os="Com"><default>2,2,20,12/4,4,22,14/right,bottom/false,false</default></CaptionProp>
    </BtnPush>
    <ChkImg>
      <Image os="Com"><default>n.bmp,p.bmp,d.bmp,dc.bmp,pu.bmp,puc.bmp,h.bmp,hc.bmp,f.bmp,fc.bmp,</default></Image>
      <FontUncheckColor os="Com"><default>00FF00</default></FontUncheckColor>
    </ChkImg>
    <R1><Image os="Com"><default>n.bmp,p.bmp,,,,,,,,,</default></Image></R1>
    <R2><Image os="Com"><default>n.bmp,p.bmp,,,,,,,,,</default></Image></R2>
    <R3><Image os="Com"><default>n.bmp,p.bmp,,,,,,,,,</default></Image><CanClip os="Com"><default>TRUE</default></CanClip></R3>
    <BtnOne><Image os="Com"><default>b.bmp</default></Image></BtnOne>
    <BtnTga>
      <Image os="Com"><default>a.tga,a.tga,,,,,,,,,</default></Image>
      <CanClip os="Com"><default>no</default></CanClip>
    </BtnTga>
    <BtnShape><Image os="Com"><default>s.tga,s.tga,,,,,,,,,shape.bmp</default></Image></BtnShape>
    <BtnAll><Image os="Com"><default>n.bmp,p.bmp,d.bmp,dc.bmp,pu.bmp,puc.bmp,h.bmp,hc.bmp,f.bmp,fc.bmp,</default></Image></BtnAll>
    <RAll><Image os="Com"><default>n.bmp,p.bmp,d.bmp,dc.bmp,pu.bmp,puc.bmp,h.bmp,hc.bmp,f.bmp,fc.bmp,</default></Image></RAll>
    <BtnPlain><Image os="Com"><default>missing.bmp</default></Image></BtnPlain>
  </DialogImg>
</Root>
)";

// This must equal the dialog colour in kXml, since the blended and the shaped buttons are expected
// to show it.
constexpr std::uint32_t kBack = 0x3060A0;
// The pictures written by SetUp share this size, and the buttons that use them are expected to
// take it.
constexpr int kW = 24, kH = 16;

// One solid colour per picture file.
struct Solid {
  const char* file;
  std::uint32_t color;
};
// The colours are distinct, so one pixel tells which file was drawn.
constexpr Solid kSolids[] = {{"n.bmp", 0x100000}, {"p.bmp", 0x200000},  {"d.bmp", 0x300000},  {"dc.bmp", 0x400000},
                             {"pu.bmp", 0x500000}, {"puc.bmp", 0x600000}, {"h.bmp", 0x700000},  {"hc.bmp", 0x800000},
                             {"f.bmp", 0x900000}, {"fc.bmp", 0xA00000}};
std::uint32_t ColorOf(const char* file) {
  for (const Solid& s : kSolids)
    if (std::string(s.file) == file) return s.color;
  // No entry has the colour 0, so a misspelt file name in a case cannot match one of the pictures.
  return 0;
}

// An ellipse around (12,8). The vertical distance counts double, so it reaches 8 columns to each
// side (64 <= 80, but 81 is too much) and 4 rows up and down (64 <= 80, but 100 is too much). The
// corners stay outside and show the background.
bool ShapeWhite(int x, int y) { return (x - 12) * (x - 12) + (y - 8) * (y - 8) * 4 <= 80; }
// The left column is transparent and the right one opaque. Between them the value wraps at 256:
// (20,15) gives 200 + 105 = 305, hence 49.
int Alpha(int x, int y) { return x == 0 ? 0 : x == kW - 1 ? 255 : (x * 10 + y * 7) & 0xFF; }
// Black or bright: a shape's black pixels show the background.
std::uint32_t OnePixel(int x, int y) { return (x + y) % 5 == 0 ? 0 : Picture(x, y) | 0xC0C0C0u; }

// The channels are weighted with a and 256 - a and rounded down: 200 over 100 at alpha 128 gives
// 38400 / 256 = 150. At alpha 255 a trace of the background stays, so an opaque Targa does not
// match its file exactly.
std::uint32_t TgaBlend(std::uint32_t img, std::uint32_t bg, unsigned a) {
  std::uint32_t out = 0;
  for (int s = 0; s <= 16; s += 8) out |= ((((img >> s) & 0xFF) * a + (256 - a) * ((bg >> s) & 0xFF)) / 256) << s;
  return out;
}

// The other fields are zero, so the selected bit is the one thing that distinguishes this item
// from a plain one.
ui::DRAWITEMSTRUCT Selected() {
  ui::DRAWITEMSTRUCT d{};
  d.itemState = ui::ODS_SELECTED;
  return d;
}

// The dialog under test. It binds one image button to each control of the template, gives the
// buttons their XML names before the resources are applied, and records the commands they send.
class ImgDialog : public CNvfDialog {
 public:
  ImgDialog() : CNvfDialog(ApplyAll, 330, nullptr) {}
  CImgButton push, chk, r1, r2, r3, one, tga, shape, plain, all, rall;
  // Pairs of control identifier and notification code, in order of arrival.
  std::vector<std::pair<int, int>> clicks;

  // The names have to be in place before the resources are looked up. They are keys and not
  // captions: applying the resources replaces them, by "Go" for BtnPush and by an empty text for
  // ChkImg. The button plain is left out because the template already names it.
  void PreApplyResources() override {
    SetWindowText(u"DialogImg");
    const std::pair<CImgButton*, const char16_t*> keys[] = {{&push, u"BtnPush"}, {&chk, u"ChkImg"},  {&r1, u"R1"},
                                                            {&r2, u"R2"},        {&r3, u"R3"},       {&one, u"BtnOne"},
                                                            {&tga, u"BtnTga"},   {&shape, u"BtnShape"}, {&all, u"BtnAll"},
                                                            {&rall, u"RAll"}};
    for (auto [b, k] : keys) ui::SetWindowTextW(b->m_hWnd, k);
  }
  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override {
    // A command carries the identifier in the low word and the notification in the high word. It
    // is recorded first and then passed on, so the dialog behaves as it would without the
    // recording.
    if (msg == ui::WM_COMMAND) clicks.emplace_back(static_cast<int>(w & 0xFFFF), static_cast<int>(w >> 16));
    return CNvfDialog::WindowProc(msg, w, l);
  }

 protected:
  void DoDataExchange(ui::CDataExchange* dx) override {
    // The order must follow the template, as the identifier is computed as 1020 + i. A button put
    // in the wrong place would be bound to another control and get the wrong kind and group.
    CImgButton* buttons[] = {&push, &chk, &r1, &r2, &r3, &one, &tga, &shape, &plain, &all, &rall};
    for (int i = 0; i < 11; ++i) ui::DDX_Control(dx, 1020 + i, *buttons[i]);
  }
};

// Builds the dialog with its pictures for each test and offers helpers that read back what a
// button shows. The tests drive it with fed input and sent messages.
class ImgButtonTest : public DialogFixture {
 protected:
  void SetUp() override {
    Prepare(kScript, kXml, u"Img");
    // The pictures have to be on disk before Create, because the buttons load them while the
    // dialog is being set up. One file is left out on purpose: missing.bmp.
    for (const Solid& s : kSolids) WriteBytes(folder_.path() / s.file, Bmp24(kW, kH, [&](int, int) { return s.color; }));
    WriteBytes(folder_.path() / "b.bmp", Bmp24(kW, kH, OnePixel));
    WriteBytes(folder_.path() / "a.tga", Tga({.width = kW, .height = kH}, Picture, Alpha));
    // Alpha is 255 throughout, so background showing in the shape test can come only from the
    // shape, apart from the blend's 1/256.
    WriteBytes(folder_.path() / "s.tga", Tga({.width = kW, .height = kH}, Picture, [](int, int) { return 255; }));
    WriteBytes(folder_.path() / "shape.bmp", Bmp24(kW, kH, [](int x, int y) { return ShapeWhite(x, y) ? 0xFFFFFFu : 0u; }));
    ASSERT_TRUE(dlg_.Create(330, nullptr));
    // The focus and keyboard tests need the dialog in the foreground. Pumping afterwards lets the
    // first painting finish before a test looks at it.
    ui::SetForegroundWindow(dlg_.m_hWnd);
    ui::PumpUntilIdle();
  }
  void TearDown() override {
    // The window goes before the base fixture is torn down, the reverse of the order in SetUp.
    dlg_.DestroyWindow();
    DialogFixture::TearDown();
  }
  std::u16string Path(const char* file) const { return U16(folder_.path() / file); }
  // The dialog as it shows, cut to the button.
  ui::Surface Shot(CImgButton& b) {
    // Pending painting has to be carried out before the composition, or the shot would show the
    // button's previous state.
    dlg_.UpdateWindow();
    ui::PumpUntilIdle();
    ui::Surface whole, part;
    EXPECT_TRUE(ui::ComposeWindow(dlg_.m_hWnd, &whole));
    // The rectangle is relative to the dialog and is used directly as an offset into the composed
    // picture.
    const ui::RECT r = RectIn(dlg_, b);
    part.Create(r.right - r.left, r.bottom - r.top);
    for (int y = 0; y < part.height(); ++y)
      for (int x = 0; x < part.width(); ++x) part.Row(y)[x] = whole.At(r.left + x, r.top + y);
    return part;
  }
  // One pixel identifies a button with solid pictures. It says nothing useful about the Targa and
  // shape pictures, which are compared in full.
  std::uint32_t Corner(CImgButton& b) { return Shot(b).At(1, 1); }
  // The point is in screen coordinates, as the fed mouse input expects.
  static ui::POINT Centre(CImgButton& b) {
    ui::RECT r{};
    b.GetWindowRect(&r);
    return ui::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  ImgDialog dlg_;
};

TEST_F(ImgButtonTest, ElevenEntriesFallBackAndTheShapeIsTheLast) {
  // "b.bmp" alone: every entry, the shape too.
  for (const CImgButton::ImageSet* set : {&dlg_.one.Normal(), &dlg_.one.Disabled(), &dlg_.one.Pushed(),
                                           &dlg_.one.Hover(), &dlg_.one.Focus()}) {
    EXPECT_EQ(set->unchecked_path, Path("b.bmp"));
    EXPECT_EQ(set->checked_path, Path("b.bmp"));
  }
  EXPECT_TRUE(dlg_.one.UsesShape());
  // "n.bmp,p.bmp,,,,,,,,,": the unchecked looks use n.bmp, the checked p.bmp, no shape.
  for (const CImgButton::ImageSet* set : {&dlg_.r1.Normal(), &dlg_.r1.Disabled(), &dlg_.r1.Pushed(),
                                           &dlg_.r1.Hover(), &dlg_.r1.Focus()}) {
    EXPECT_EQ(set->unchecked_path, Path("n.bmp"));
    EXPECT_EQ(set->checked_path, Path("p.bmp"));
  }
  EXPECT_FALSE(dlg_.r1.UsesShape());
  // Without a shape the whole rectangle responds to the mouse. Right and bottom are exclusive:
  // (23,15) is in, x = 24 is out.
  EXPECT_TRUE(dlg_.r1.HitTest(ui::POINT{kW - 1, kH - 1}));
  EXPECT_FALSE(dlg_.r1.HitTest(ui::POINT{kW, 0}));
  // Owner-drawn at the picture's size; a missing entry 0 keeps the platform look and is logged.
  EXPECT_EQ(dlg_.r1.GetStyle() & ui::BS_TYPEMASK, ui::BS_OWNERDRAW);
  EXPECT_EQ(dlg_.r1.ButtonKind(), CImgButton::kKindRadio);
  EXPECT_EQ(dlg_.chk.ButtonKind(), CImgButton::kKindCheck);
  const ui::RECT r = RectIn(dlg_, dlg_.r1);
  EXPECT_EQ(r.right - r.left, kW);
  EXPECT_EQ(r.bottom - r.top, kH);
  EXPECT_EQ(dlg_.plain.GetStyle() & ui::BS_TYPEMASK, ui::BS_PUSHBUTTON);
  EXPECT_FALSE(dlg_.plain.IsSizeLocked());
  bool logged = false;
  // Both texts must occur in the same log line; finding them in two separate lines does not count.
  for (const std::string& line : LogLines()) logged |= line.find("Error \"") != std::string::npos && line.find("missing.bmp") != std::string::npos;
  EXPECT_TRUE(logged);
}

// Walks the check button through its ten pictures except the unchecked pushed one. The states
// build on one another, so focus, check mark and mouse position carry over from step to step
// unless they are set again.
TEST_F(ImgButtonTest, EachStateShowsItsPicture) {
  CImgButton& c = dlg_.chk;
  struct Case {
    const char* what;
    bool checked, disabled, focused;
    const char* file;
  };
  const Case cases[] = {
      {"normal", false, false, false, "n.bmp"},     {"normal checked", true, false, false, "p.bmp"},
      {"disabled", false, true, false, "d.bmp"},    {"disabled checked", true, true, false, "dc.bmp"},
      {"focus", false, false, true, "f.bmp"},       {"focus checked", true, false, true, "fc.bmp"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.SendMessage(ui::BM_SETCHECK, k.checked ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    c.EnableWindow(k.disabled ? FALSE : TRUE);
    if (k.focused) {
      c.SetFocus();
    } else {
      // Moving the focus to another button clears what an earlier case left. Otherwise the normal
      // look would be hidden by the focus picture.
      dlg_.plain.SetFocus();
    }
    EXPECT_EQ(Corner(c), ColorOf(k.file));
  }
  // Hover, then pushed (the mouse held on it, which also focuses it).
  dlg_.plain.SetFocus();
  c.SendMessage(ui::BM_SETCHECK, ui::BST_UNCHECKED);
  ui::FeedMouseMove(Centre(c));
  ui::PumpUntilIdle();
  EXPECT_TRUE(c.IsHover());
  EXPECT_EQ(Corner(c), ColorOf("h.bmp"));
  c.SendMessage(ui::BM_SETCHECK, ui::BST_CHECKED);
  EXPECT_EQ(Corner(c), ColorOf("hc.bmp"));
  ui::FeedMouseButton(ui::WM_LBUTTONDOWN, Centre(c));
  ui::PumpUntilIdle();
  // The button is now hovered, focused, checked and pressed at once, and the pushed picture wins
  // over the others.
  EXPECT_EQ(Corner(c), ColorOf("puc.bmp"));
  ui::FeedMouseButton(ui::WM_LBUTTONUP, Centre(c));
  ui::PumpUntilIdle();
  // The button was checked before the click, so releasing the mouse over it leaves it unchecked,
  // in the member and in the answer to the message alike.
  EXPECT_FALSE(c.IsChecked());  // the click toggled it
  EXPECT_EQ(c.SendMessage(ui::BM_GETCHECK), ui::BST_UNCHECKED);
}

// The look of a button put into a state: normal, disabled, focus, hover or
// pushed (the mouse held on it).
enum class Look { kNormal, kDisabled, kFocus, kHover, kPushed };

// Both buttons use the same picture list, so a difference between them comes from their kind. The
// one that matters is the pressed look: entry 1 for the push button, the pushed pair for the radio
// button.
TEST_F(ImgButtonTest, PushAndRadioButtonsShowTheirStatePictures) {
  struct Case {
    CImgButton* button;
    bool checked;
    Look look;
    const char* file;
  };
  CImgButton* push = &dlg_.all;
  CImgButton* radio = &dlg_.rall;
  const Case cases[] = {
      {push, false, Look::kNormal, "n.bmp"},    {push, false, Look::kDisabled, "d.bmp"},
      {push, false, Look::kFocus, "f.bmp"},     {push, false, Look::kHover, "h.bmp"},
      {push, false, Look::kPushed, "p.bmp"},  // a push button pressed shows entry 1, never the pushed set
      {radio, false, Look::kNormal, "n.bmp"},   {radio, true, Look::kNormal, "p.bmp"},
      {radio, false, Look::kDisabled, "d.bmp"}, {radio, true, Look::kDisabled, "dc.bmp"},
      {radio, false, Look::kFocus, "f.bmp"},    {radio, true, Look::kFocus, "fc.bmp"},
      {radio, false, Look::kHover, "h.bmp"},    {radio, true, Look::kHover, "hc.bmp"},
      {radio, false, Look::kPushed, "pu.bmp"},  {radio, true, Look::kPushed, "puc.bmp"},
  };
  // A point far from the buttons, used to end hovering and to let go of the mouse without a click.
  const ui::POINT away{Centre(dlg_.plain).x + 400, Centre(dlg_.plain).y + 300};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.file) + (k.button == push ? " push" : " radio"));
    CImgButton& b = *k.button;
    b.SendMessage(ui::BM_SETCHECK, k.checked ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    b.EnableWindow(k.look == Look::kDisabled ? FALSE : TRUE);
    if (k.look == Look::kFocus) {
      b.SetFocus();
    } else {
      // The focus from the previous case has to be moved away, or its picture would be taken for
      // the normal one.
      dlg_.plain.SetFocus();
    }
    // The mouse is moved in each case, also where no hover is wanted, because it would otherwise
    // still rest on the button from the case before.
    ui::FeedMouseMove(k.look == Look::kHover || k.look == Look::kPushed ? Centre(b) : away);
    if (k.look == Look::kPushed) ui::FeedMouseButton(ui::WM_LBUTTONDOWN, Centre(b));
    ui::PumpUntilIdle();
    EXPECT_EQ(Corner(b), ColorOf(k.file));
    if (k.look == Look::kPushed) {
      // Releasing away from the button cancels the press, so no click changes the check mark or
      // reaches the dialog, and the next case starts clean.
      ui::FeedMouseButton(ui::WM_LBUTTONUP, away);
      ui::PumpUntilIdle();
    }
  }
}

// Follows a single press from the button to a point outside it and back to rest. BtnPush has
// pictures for entries 0, 1 and 6 alone, which makes the change from pressed to hover visible.
TEST_F(ImgButtonTest, APressedPushButtonShowsEntryOneOverItAndHoverOffIt) {
  CImgButton& b = dlg_.push;
  EXPECT_EQ(Corner(b), ColorOf("n.bmp"));
  ui::FeedMouseMove(Centre(b));
  ui::FeedMouseButton(ui::WM_LBUTTONDOWN, Centre(b));
  ui::PumpUntilIdle();
  EXPECT_EQ(Corner(b), ColorOf("p.bmp"));
  // The caption rectangle depends on the item state passed in: the selected bit picks the second
  // rectangle, starting at 4, and an empty state the first, starting at 2.
  EXPECT_EQ(b.GetCaptionRectFor(Selected()).left, 4);  // pushed rectangle
  ui::FeedMouseMove(ui::POINT{Centre(b).x + 300, Centre(b).y + 200});
  ui::PumpUntilIdle();
  // With the button still held outside, IsHover is false although the hover picture is shown. The
  // look of a press dragged off the button must not be derived from IsHover.
  EXPECT_FALSE(b.IsHover());
  EXPECT_EQ(Corner(b), ColorOf("h.bmp"));
  EXPECT_EQ(b.GetCaptionRectFor(ui::DRAWITEMSTRUCT{}).left, 2);
  // Letting go outside still has to end the pressed state.
  ui::FeedMouseButton(ui::WM_LBUTTONUP, ui::POINT{Centre(b).x + 300, Centre(b).y + 200});
  ui::PumpUntilIdle();
  EXPECT_FALSE(b.IsPressed());
  EXPECT_EQ(b.GetWindowText(), u"Go");
  // "right,bottom" in the XML becomes drawing flags, with the single-line flag added, which bottom
  // alignment needs to take effect.
  EXPECT_EQ(b.CaptionFormat(), ui::DT_RIGHT | ui::DT_BOTTOM | ui::DT_SINGLELINE);
  EXPECT_EQ(b.GetStyle() & (ui::BS_CENTER | ui::BS_VCENTER), 0u);  // the layout leaves the styles alone
  // A radio button uses the pushed rectangle while checked; empty rectangles are the client's.
  dlg_.r1.SetCaptionProp(ParseCaptionProp(u"2,2,20,12/0,0,0,0/center,center/false,false"));
  ui::DRAWITEMSTRUCT plain{};
  EXPECT_EQ(dlg_.r1.GetCaptionRectFor(plain).left, 2);
  dlg_.r1.SendMessage(ui::BM_SETCHECK, ui::BST_CHECKED);
  // Checked, the radio button takes the second rectangle. That one is 0,0,0,0 and thus empty, so
  // the client area from 0 to kW is used instead.
  EXPECT_EQ(dlg_.r1.GetCaptionRectFor(plain).left, 0);
  EXPECT_EQ(dlg_.r1.GetCaptionRectFor(plain).right, kW);
}

TEST_F(ImgButtonTest, CaptionMissingEmptiesTheTextAndTheUncheckedColourIsRead) {
  // The element has no Caption, so the text must become empty; otherwise the lookup key "ChkImg"
  // would appear on the button.
  EXPECT_EQ(dlg_.chk.GetWindowText(), u"");
  EXPECT_EQ(dlg_.chk.UncheckedTextColor(), ui::RGB(0, 0xFF, 0));
  // Without a colour of its own, the unchecked text takes the one used for the window's current
  // state.
  EXPECT_EQ(dlg_.r1.UncheckedTextColor(), dlg_.r1.TextColorFor(dlg_.r1.m_hWnd));
}

TEST_F(ImgButtonTest, PicturesDrawOverTheCapturedBackground) {
  ExpectPicture(Shot(dlg_.r2), [](int, int) { return ColorOf("n.bmp"); }, "img_button_bmp");
  // The background under the transparent pixels has to be the dialog's colour, captured from
  // behind the button. Column 0 shows it unchanged.
  ExpectPicture(Shot(dlg_.tga), [](int x, int y) { return TgaBlend(Picture(x, y), kBack, static_cast<unsigned>(Alpha(x, y))); },
                "img_button_tga");
  // Inside the ellipse the opaque Targa is still blended, so the expected colour is the blend at
  // 255 and not the picture's own. Outside it the plain dialog colour remains.
  ExpectPicture(Shot(dlg_.shape), [](int x, int y) { return ShapeWhite(x, y) ? TgaBlend(Picture(x, y), kBack, 255) : kBack; },
                "img_button_shape");
  // The picture is its own shape: its black pixels show the dialog.
  ExpectPicture(Shot(dlg_.one), [](int x, int y) { return OnePixel(x, y) == 0 ? kBack : OnePixel(x, y); },
                "img_button_own_shape");
}

// A button may be cut out of the dialog's painting only if it covers its whole area. The extension
// of the pictures decides this by default, and a CanClip entry of TRUE overrides it.
TEST_F(ImgButtonTest, ClipOutByCanClipAndByExtension) {
  EXPECT_TRUE(dlg_.r1.CanClipOut());    // BMP pictures
  EXPECT_FALSE(dlg_.tga.CanClipOut());  // Targa, CanClip "no"
  EXPECT_FALSE(dlg_.shape.CanClipOut());
  EXPECT_TRUE(dlg_.r3.CanClipOut());
  EXPECT_FALSE(dlg_.plain.CanClipOut());  // no pictures
  const auto& clip = dlg_.ClipList();
  // The list holds pointers to the buttons, so membership is a comparison of addresses.
  auto in = [&](CImgButton& b) { return std::find(clip.begin(), clip.end(), &b) != clip.end(); };
  EXPECT_TRUE(in(dlg_.r1));
  EXPECT_FALSE(in(dlg_.tga));
  // CanClip "TRUE" also for alpha pictures.
  std::u16string tga[kImageButtonPictures];
  for (auto& p : tga) p = Path("a.tga");
  // Both buttons get the same alpha pictures. r3 has CanClip set to TRUE and stays clipped out; r2
  // has no such entry and loses it, so SetImages must work the answer out again.
  dlg_.r3.SetImages(tga);
  EXPECT_TRUE(dlg_.r3.CanClipOut());
  dlg_.r2.SetImages(tga);
  EXPECT_FALSE(dlg_.r2.CanClipOut());
}

// Checks that the check mark and the tab stop travel together through the group, first by mouse
// and then by an arrow key. The tab stop has to follow, since the Tab key should enter a group at
// its checked button.
TEST_F(ImgButtonTest, RadioButtonsOfAGroupUncheckEachOtherAndAnswerTheArrows) {
  CImgButton* r[] = {&dlg_.r1, &dlg_.r2, &dlg_.r3};
  auto checked = [&] {
    std::vector<int> v;
    for (CImgButton* b : r) v.push_back(b->IsChecked() ? 1 : 0);
    return v;
  };
  auto stops = [&] {
    std::vector<int> v;
    for (CImgButton* b : r) v.push_back((b->GetStyle() & ui::WS_TABSTOP) ? 1 : 0);
    return v;
  };
  // The first button is checked beforehand, so the click on the second has something to clear.
  r[0]->SendMessage(ui::BM_SETCHECK, ui::BST_CHECKED);
  ui::FeedMouseMove(Centre(*r[1]));
  ui::FeedMouseButton(ui::WM_LBUTTONDOWN, Centre(*r[1]));
  ui::FeedMouseButton(ui::WM_LBUTTONUP, Centre(*r[1]));
  ui::PumpUntilIdle();
  EXPECT_EQ(checked(), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(stops(), (std::vector<int>{0, 1, 0}));
  // The mouse click has already recorded a command. Clearing the list makes the first entry below
  // the one caused by the key.
  dlg_.clicks.clear();
  r[1]->SetFocus();
  // The arrow moves from the second button to the third, and arriving there also checks it.
  ui::FeedKey(ui::VK_DOWN, true);
  ui::FeedKey(ui::VK_DOWN, false);
  PumpLoop();
  EXPECT_EQ(checked(), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(stops(), (std::vector<int>{0, 0, 1}));
  ASSERT_FALSE(dlg_.clicks.empty());
  // 1024 is the third radio button and 0 the code of an ordinary click, so the dialog cannot tell
  // the key from the mouse.
  EXPECT_EQ(dlg_.clicks.front(), (std::pair<int, int>{1024, 0}));
  // The group ends at the next WS_GROUP: the push buttons keep their tab stops.
  EXPECT_TRUE(dlg_.tga.GetStyle() & ui::WS_TABSTOP);
}

TEST_F(ImgButtonTest, TheSizeStaysThePicturesAfterMoveWindow) {
  // The rectangle asks for 100 x 40. The button takes the new position but keeps the 24 x 16 of
  // its pictures.
  dlg_.r1.MoveWindow(ui::RECT{50, 60, 150, 100});
  const ui::RECT r = RectIn(dlg_, dlg_.r1);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(r.right - r.left, kW);
  EXPECT_EQ(r.bottom - r.top, kH);
  // Without pictures the button sizes freely.
  dlg_.plain.MoveWindow(ui::RECT{0, 100, 70, 130});
  const ui::RECT p = RectIn(dlg_, dlg_.plain);
  EXPECT_EQ(p.right - p.left, 70);
}

}  // namespace
}  // namespace zel::uikit::test
