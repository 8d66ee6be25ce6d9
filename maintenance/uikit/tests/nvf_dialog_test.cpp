// The skinned dialog base on a template compiled into a bundle and a
// resource file written for the tests: the order of the resource messages,
// what the dialog takes from the file, its background, its layout on
// resize, tooltips and radio pages.
#include "maintenance/uikit/nvf_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>

#include "maintenance/uikit/errors.h"
#include "maintenance/uikit/tests/dialog_fixture.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/resource_bundle.h"
#include "platform/ui/classlib/control_classes.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/tooltip.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"

namespace zel::uikit::test {
namespace {

constexpr const char* kScript = R"(
300 DIALOGEX 0, 0, 200, 120
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT           "x",1001,5,5,50,10
    PUSHBUTTON      "x",1002,5,20,50,14
    EDITTEXT        1003,5,40,50,12
    CONTROL         "A",2001,"Button",BS_AUTORADIOBUTTON | WS_GROUP,5,60,40,10
    CONTROL         "B",2002,"Button",BS_AUTORADIOBUTTON,50,60,40,10
END

400 DIALOG 0, 0, 100, 40
STYLE WS_CHILD
CAPTION "orig"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "in page",3001,0,0,50,8
END

401 DIALOGEX 0, 0, 100, 40
STYLE DS_SETFONT | WS_CHILD
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT "in page b",3002,0,0,50,8
    LTEXT "second",3003,0,10,50,8
END
)";

constexpr const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <DialogTest>
    <Caption os="Com"><default>Test Dialog</default><_ja>Tesuto</_ja><_ja_JP>Tesuto JP</_ja_JP><_ja_JP region="EU">Tesuto EU</_ja_JP></Caption>
    <Color os="Com"><default>3060A0</default></Color>
    <Size os="Com"><default>320,200</default></Size>
    <Tooltip os="Com"><default>Dialog tip</default></Tooltip>
    <LblOne>
      <Caption os="Com"><default>Label one</default></Caption>
      <Position os="Com"><default>TopLeft,10,10/TopRight,-10,30</default></Position>
      <Tooltip os="Com"><default>One &amp; tip</default></Tooltip>
    </LblOne>
    <BtnTwo>
      <Position os="Com"><default>BottomRight,-80,-30/BottomRight,-10,-8</default></Position>
      <Enable os="Com"><default>false</default></Enable>
    </BtnTwo>
    <EdtThree><Visible os="Com"><default>FALSE</default></Visible></EdtThree>
    <PageA>
      <Color os="Com"><default>102030</default></Color>
      <Position os="Com"><default>TopLeft,0,100/BottomRight,0,0</default></Position>
    </PageA>
  </DialogTest>
  <DialogImage>
    <Image os="Com"><default>back.bmp</default></Image>
    <DrawMethod os="Com"><default>2,2,2,1</default></DrawMethod>
    <Color os="Com"><default>00FF00</default></Color>
  </DialogImage>
  <DialogPlain>
    <Image os="Com"><default>back.bmp</default></Image>
    <Color os="Com"><default>0000FF</default></Color>
  </DialogPlain>
  <DialogNoDot>
    <Image os="Com"><default>nodot</default></Image>
    <DrawMethod os="Com"><default>1,1,1,1</default></DrawMethod>
    <Color os="Com"><default>010203</default></Color>
  </DialogNoDot>
  <DialogMissing>
    <Image os="Com"><default>none.bmp</default></Image>
  </DialogMissing>
</Root>
)";

struct LogEntry {
  std::string receiver;
  std::u16string group;
  ui::LPARAM l;
  bool operator==(const LogEntry&) const = default;
};
std::vector<LogEntry> g_log;

// A control that records the resource messages it receives.
class LogCtl : public ui::CWnd {
 public:
  std::string name;
  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override {
    if (msg == WM_APPLY_RESOURCE) {
      g_log.push_back({name, reinterpret_cast<const char16_t*>(w), l});
      return 1;
    }
    return ui::CWnd::WindowProc(msg, w, l);
  }
};

class BoundStatic : public ui::CStatic {};

class TestDialog : public CNvfDialog {
 public:
  TestDialog(ui::DWORD flags, std::u16string key) : CNvfDialog(flags, 300, nullptr), key_(std::move(key)) {
    one.name = "LblOne";
    two.name = "BtnTwo";
    three.name = "EdtThree";
  }
  LogCtl one, two, three;
  int pre_calls = 0, changes = 0;

  void PreApplyResources() override {
    ++pre_calls;
    SetWindowText(key_);
    GetDlgItem(1001)->SetWindowText(u"LblOne");
    GetDlgItem(1002)->SetWindowText(u"BtnTwo");
    GetDlgItem(1003)->SetWindowText(u"EdtThree");
  }
  void OnRadioPageChanged() override { ++changes; }

 protected:
  void DoDataExchange(ui::CDataExchange* dx) override {
    ui::DDX_Control(dx, 1001, one);
    ui::DDX_Control(dx, 1002, two);
    ui::DDX_Control(dx, 1003, three);
  }
  ui::LRESULT OnApplyResource(const char16_t* group, ui::LPARAM l) override {
    g_log.push_back({"dialog", group, l});
    return CNvfDialog::OnApplyResource(group, l);
  }

 private:
  std::u16string key_;
};

class PageDialog : public CNvfDialog {
 public:
  PageDialog() : CNvfDialog(ApplyAll, 0, nullptr) {}
};

class NvfDialogTest : public DialogFixture {
 protected:
  void SetUp() override {
    g_log.clear();
    Prepare(kScript, kXml, u"Maint");
    WriteBytes(folder_.path() / "back.bmp", Bmp24(7, 6, Picture));
  }
  static ui::RECT ClientOf(ui::CWnd& w) {
    ui::RECT r{};
    w.GetClientRect(&r);
    return r;
  }
  static ui::RECT RectIn(ui::CWnd& parent, ui::CWnd* child) { return DialogFixture::RectIn(parent, *child); }
};

std::string Text(const std::u16string& s) { return ToUtf8(s); }
// Its own visibility (the owner dialog itself is not shown).
bool Shown(const ui::CWnd& w) { return (ui::GetWindowLongPtrW(w.m_hWnd, ui::GWL_STYLE) & ui::WS_VISIBLE) != 0; }

TEST_F(NvfDialogTest, ApplyAllSendsTheGroupsInOrderAndDressesTheDialog) {
  TestDialog dlg(ApplyAll, u"DialogTest");
  ASSERT_TRUE(dlg.Create(300, nullptr));
  const std::vector<LogEntry> want = {
      {"LblOne", u"Font", 0},       {"BtnTwo", u"Font", 0},       {"EdtThree", u"Font", 0},
      {"dialog", u"Font", 0},       {"LblOne", u"BgColor", 0},    {"BtnTwo", u"BgColor", 0},
      {"EdtThree", u"BgColor", 0},  {"dialog", u"BgColor", 0},    {"LblOne", u"Image", 1},
      {"BtnTwo", u"Image", 1},      {"EdtThree", u"Image", 1},    {"dialog", u"Image", 0},
      {"dialog", u"LContainer", 0}, {"LblOne", u"Other", 0},      {"BtnTwo", u"Other", 0},
      {"EdtThree", u"Other", 0},    {"dialog", u"Other", 1},      {"LblOne", u"Caption", 0},
      {"BtnTwo", u"Caption", 0},    {"EdtThree", u"Caption", 0},  {"dialog", u"Caption", 0},
  };
  ASSERT_EQ(g_log.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(g_log[i], want[i]) << i << ": " << g_log[i].receiver << " " << Text(g_log[i].group);
  EXPECT_EQ(dlg.pre_calls, 1);
  EXPECT_EQ(dlg.GetWindowText(), u"Test Dialog");
  EXPECT_EQ(dlg.BackgroundColor(), ui::RGB(0x30, 0x60, 0xA0));
  // The client area takes the Size; the non-client extent is kept.
  const ui::RECT client = ClientOf(dlg);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 200);
  EXPECT_FALSE(dlg.GetDlgItem(1002)->IsWindowEnabled());
  EXPECT_FALSE(ui::GetWindowLongPtrW(dlg.GetDlgItem(1003)->m_hWnd, ui::GWL_STYLE) & ui::WS_VISIBLE);
  EXPECT_TRUE(dlg.GetDlgItem(1001)->IsWindowEnabled());
  const ui::RECT one = RectIn(dlg, &dlg.one);
  EXPECT_EQ((std::vector<int>{one.left, one.top, one.right, one.bottom}), (std::vector<int>{10, 10, 310, 30}));
  const ui::RECT two = RectIn(dlg, &dlg.two);
  EXPECT_EQ((std::vector<int>{two.left, two.top, two.right, two.bottom}), (std::vector<int>{240, 170, 310, 192}));
  EXPECT_EQ(dlg.MoveTable().size(), 2u);
  // Tooltips: the dialog (ID 0) and LblOne.
  ASSERT_EQ(dlg.Tooltips().size(), 2u);
  EXPECT_EQ(dlg.Tooltips()[0].id, 0u);
  EXPECT_EQ(dlg.Tooltips()[1].id, 1001u);
  EXPECT_EQ(dlg.Tooltips()[1].text, u"One & tip");
  EXPECT_FALSE(dlg.Tooltips()[1].no_prefix);
  // Bound statics and buttons stay out of the clip list; the others join.
  EXPECT_EQ(dlg.ClipList().size(), 5u);
  dlg.DestroyWindow();
}

TEST_F(NvfDialogTest, CaptionFollowsTheLanguageAndRegion) {
  const struct {
    CLocale locale;
    const char16_t* caption;
  } cases[] = {
      {CLocale(u"ja", u"", u""), u"Tesuto"},
      {CLocale(u"ja", u"JP", u""), u"Tesuto JP"},
      {CLocale(u"ja", u"JP", u"EU"), u"Tesuto EU"},
      {CLocale(u"de", u"DE", u"EU"), u"Test Dialog"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Resources().Load(U16(folder_.path()), u"Maint", c.locale));
    TestDialog dlg(ApplyAll, u"DialogTest");
    ASSERT_TRUE(dlg.Create(300, nullptr));
    EXPECT_EQ(dlg.GetWindowText(), c.caption);
    dlg.DestroyWindow();
  }
}

TEST_F(NvfDialogTest, FlagsZeroSendNothingAndReadNoKey) {
  TestDialog dlg(0, u"DialogTest");
  ASSERT_TRUE(dlg.Create(300, nullptr));
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(dlg.pre_calls, 0);
  EXPECT_EQ(dlg.GetWindowText(), u"");
  EXPECT_EQ(dlg.BackgroundColor(), ui::GetSysColor(ui::COLOR_BTNFACE));
  EXPECT_TRUE(dlg.Tooltips().empty());
  EXPECT_TRUE(dlg.MoveTable().empty());
  // Face colour background.
  const ui::RECT client = ClientOf(dlg);
  CMemDC dc(nullptr, client.right, client.bottom);
  dlg.DrawBackground(&dc, client);
  EXPECT_EQ(PixelsOf(dc).At(3, 3), ui::PixelFromColor(ui::GetSysColor(ui::COLOR_BTNFACE)));
  dlg.DestroyWindow();
}

TEST_F(NvfDialogTest, ResizeMovesEveryControlWithAPolicy) {
  TestDialog dlg(ApplyAll, u"DialogTest");
  ASSERT_TRUE(dlg.Create(300, nullptr));
  ui::RECT window{};
  dlg.GetWindowRect(&window);
  const ui::RECT client = ClientOf(dlg);
  const int extra_w = (window.right - window.left) - client.right;
  const int extra_h = (window.bottom - window.top) - client.bottom;
  for (auto [cx, cy] : {std::pair{400, 260}, std::pair{250, 150}}) {
    SCOPED_TRACE(cx);
    dlg.SetWindowPos(nullptr, 0, 0, cx + extra_w, cy + extra_h, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
    const ui::RECT one = RectIn(dlg, &dlg.one);
    EXPECT_EQ((std::vector<int>{one.left, one.top, one.right, one.bottom}), (std::vector<int>{10, 10, cx - 10, 30}));
    const ui::RECT two = RectIn(dlg, &dlg.two);
    EXPECT_EQ((std::vector<int>{two.left, two.top, two.right, two.bottom}),
              (std::vector<int>{cx - 80, cy - 30, cx - 10, cy - 8}));
  }
  dlg.DestroyWindow();
}

int SliceSource(int d, int dest_size, int size, int middle, int far) {
  const int first = size - middle - far;
  if (d >= dest_size - far) return first + middle + (d - (dest_size - far));
  if (d < first) return d;
  if (middle == 0) return -1;
  return first + (d - first) % middle;
}

TEST_F(NvfDialogTest, BackgroundColourImageWithDrawMethodAndImageWithout) {
  struct Case {
    const char16_t* key;
    const char* golden;
    bool sliced;
    std::uint32_t colour;
  } cases[] = {
      {u"DialogTest", "dialog_colour_only", false, 0x3060A0},
      {u"DialogImage", "dialog_nine_slice", true, 0x00FF00},
      {u"DialogPlain", "dialog_image_without_draw_method", false, 0x0000FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    TestDialog dlg(ApplyAll, c.key);
    ASSERT_TRUE(dlg.Create(300, nullptr));
    dlg.SetWindowPos(nullptr, 0, 0, 120, 90, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
    const ui::RECT client = ClientOf(dlg);
    CMemDC dc(nullptr, client.right, client.bottom);
    dlg.DrawBackground(&dc, client);
    const int w = client.right, h = client.bottom;
    ExpectPicture(PixelsOf(dc),
                  [&](int x, int y) {
                    if (!c.sliced) return c.colour;
                    return Picture(SliceSource(x, w, 7, 2, 2), SliceSource(y, h, 6, 2, 1));
                  },
                  c.golden);
    EXPECT_EQ(dlg.Drawer() != nullptr, c.sliced);
    // Without a drawer nothing is cached, so each erase composes anew.
    dlg.DrawBackground(&dc, client);
    // The window as it shows has the same background around its controls.
    dlg.ShowWindow(ui::SW_SHOW);
    dlg.Invalidate(TRUE);
    dlg.UpdateWindow();
    ui::Surface shown;
    ASSERT_TRUE(ui::ComposeWindow(dlg.m_hWnd, &shown));
    ui::RECT window{}, origin{0, 0, 0, 0};
    dlg.GetWindowRect(&window);
    dlg.ClientToScreen(&origin);
    std::vector<ui::RECT> children;
    for (int id : {1001, 1002, 1003, 2001, 2002}) {
      ui::CWnd* child = dlg.GetDlgItem(id);
      if (child != nullptr && child->IsWindowVisible()) children.push_back(RectIn(dlg, child));
    }
    long compared = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (std::any_of(children.begin(), children.end(), [&](const ui::RECT& r) {
              return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            }))
          continue;
        ++compared;
        ASSERT_EQ(shown.At(origin.left - window.left + x, origin.top - window.top + y), PixelsOf(dc).At(x, y))
            << x << "," << y;
      }
    EXPECT_GT(compared, w * h / 4);
    dlg.DestroyWindow();
  }
}

TEST_F(NvfDialogTest, MissingImageIsReportedOnceAndChangesNothing) {
  TestDialog dlg(ApplyAll, u"DialogMissing");
  ASSERT_TRUE(dlg.Create(300, nullptr));
  EXPECT_EQ(dlg.BackgroundImageName(), u"NoImage");
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Error \"" + (folder_.path() / "none.bmp").string() + "\""), std::string::npos)
      << lines[0];
  dlg.DestroyWindow();
}

TEST_F(NvfDialogTest, ImageErrorsDuringPaintingFallBackToTheColour) {
  // An existing file whose name has no dot: not a file error of the
  // factory, and still it must not leave the paint.
  WriteBytes(folder_.path() / "nodot", Bmp24(2, 2, Picture));
  TestDialog dlg(ApplyAll, u"DialogNoDot");
  ASSERT_TRUE(dlg.Create(300, nullptr));
  EXPECT_EQ(dlg.BackgroundImageName(), U16(folder_.path() / "nodot"));
  const ui::RECT client = ClientOf(dlg);
  CMemDC dc(nullptr, client.right, client.bottom);
  dlg.DrawBackground(&dc, client);
  EXPECT_EQ(dlg.BackgroundImageName(), u"NoImage");
  EXPECT_EQ(PixelsOf(dc).At(0, 0), 0x010203u);
  // Through the window's own erase as well.
  dlg.SendMessage(WM_APPLY_RESOURCE, reinterpret_cast<ui::WPARAM>(u"Unknown"), 0);  // nothing
  ui::CClientDC window_dc(&dlg);
  EXPECT_EQ(dlg.SendMessage(ui::WM_ERASEBKGND, reinterpret_cast<ui::WPARAM>(window_dc.m_hDC), 0), TRUE);
  dlg.DestroyWindow();
}

TEST_F(NvfDialogTest, TooltipAnswersByControl) {
  TestDialog dlg(ApplyAll, u"DialogTest");
  ASSERT_TRUE(dlg.Create(300, nullptr));
  dlg.SetToolTip(1002, u"Two", TRUE);
  dlg.SetToolTip(1001, u"", FALSE);  // removes
  ASSERT_EQ(dlg.Tooltips().size(), 2u);
  auto ask = [&](ui::HWND control, ui::UINT flags, std::u16string* text) {
    ui::NMTTDISPINFOW info;
    info.hdr.hwndFrom = nullptr;
    info.hdr.idFrom = reinterpret_cast<ui::UINT_PTR>(control);
    info.hdr.code = ui::TTN_NEEDTEXTW;
    info.uFlags = flags;
    const ui::LRESULT r = dlg.SendMessage(ui::WM_NOTIFY, 0, reinterpret_cast<ui::LPARAM>(&info));
    if (text != nullptr && info.lpszText != nullptr) *text = info.lpszText;
    return r;
  };
  std::u16string text;
  // The dialog's tips turned the thread's tooltip control on.
  const ui::HWND tip = ui::CWnd::GetThreadToolTip();
  ASSERT_NE(tip, nullptr);
  auto no_prefix = [&] { return (ui::GetWindowLongPtrW(tip, ui::GWL_STYLE) & ui::TTS_NOPREFIX) != 0; };
  EXPECT_EQ(ask(dlg.GetDlgItem(1002)->m_hWnd, ui::TTF_IDISHWND, &text), TRUE);
  EXPECT_EQ(text, u"Two");
  EXPECT_TRUE(no_prefix());
  EXPECT_EQ(ui::SendMessageW(tip, ui::TTM_GETMAXTIPWIDTH, 0, 0), ui::GetSystemMetrics(ui::SM_CXSCREEN));
  EXPECT_EQ(ask(dlg.GetDlgItem(1003)->m_hWnd, ui::TTF_IDISHWND, &text), TRUE);
  EXPECT_EQ(text, u"");  // no entry: an empty tip
  EXPECT_FALSE(no_prefix());
  EXPECT_EQ(ask(dlg.GetDlgItem(1002)->m_hWnd, 0, nullptr), FALSE);
  EXPECT_EQ(ask(dlg.m_hWnd, ui::TTF_IDISHWND, nullptr), FALSE);  // ID 0
  // A bound static without SS_NOTIFY gets no tip.
  BoundStatic label;
  ASSERT_TRUE(label.CreateEx(0, u"Static", u"s", ui::WS_CHILD | ui::WS_VISIBLE, ui::RECT{0, 0, 10, 10}, &dlg, 1500));
  dlg.SetToolTip(1500, u"static", FALSE);
  EXPECT_EQ(ask(label.m_hWnd, ui::TTF_IDISHWND, nullptr), FALSE);
  label.ModifyStyle(0, ui::SS_NOTIFY);
  EXPECT_EQ(ask(label.m_hWnd, ui::TTF_IDISHWND, &text), TRUE);
  EXPECT_EQ(text, u"static");
  label.DestroyWindow();
  dlg.DestroyWindow();
}

TEST_F(NvfDialogTest, RadioPagesSwitchOnClicksOnly) {
  TestDialog dlg(ApplyAll, u"DialogTest");
  ASSERT_TRUE(dlg.Create(300, nullptr));
  PageDialog a, b;
  dlg.AddRadioPage(2001, &a, 400, u"PageA");
  dlg.AddRadioPage(2002, &b, 401, u"PageB");
  dlg.CheckRadioButton(2001, 2002, 2001);
  dlg.UpdateRadioPages();
  ASSERT_TRUE(ui::IsWindow(a.m_hWnd));
  EXPECT_FALSE(ui::IsWindow(b.m_hWnd));
  EXPECT_EQ(a.GetWindowText(), u"PageA");  // the new title is its key
  EXPECT_EQ(a.BackgroundColor(), ui::RGB(0x10, 0x20, 0x30));
  EXPECT_TRUE(Shown(a));
  EXPECT_EQ(dlg.GetActivePage(), &a);
  EXPECT_EQ(dlg.changes, 0);  // not on the first update
  // The page's Position places it.
  const ui::RECT pa = RectIn(dlg, &a);
  EXPECT_EQ(pa.top, 100);
  dlg.SelectRadio(2002);
  ASSERT_TRUE(ui::IsWindow(b.m_hWnd));
  EXPECT_TRUE(Shown(b));
  EXPECT_FALSE(Shown(a));
  EXPECT_FALSE(a.IsWindowEnabled());
  EXPECT_EQ(dlg.changes, 1);
  dlg.SelectRadio(3000);  // outside the range
  EXPECT_EQ(dlg.GetActivePage(), &b);
  // A command with another notification code does not switch.
  dlg.CheckRadioButton(2001, 2002, 2001);
  dlg.SendMessage(ui::WM_COMMAND, (5u << 16) | 2001u, 0);
  EXPECT_TRUE(Shown(b));
  dlg.SendMessage(ui::WM_COMMAND, 2001u, 0);
  EXPECT_TRUE(Shown(a));
  EXPECT_FALSE(Shown(b));
  EXPECT_EQ(dlg.changes, 2);
  dlg.DestroyWindow();
}

TEST_F(NvfDialogTest, SingleRadioPageIsAlwaysShown) {
  TestDialog dlg(ApplyAll, u"DialogTest");
  ASSERT_TRUE(dlg.Create(300, nullptr));
  EXPECT_EQ(dlg.GetActivePage(), nullptr);  // empty table
  PageDialog a;
  dlg.AddRadioPage(2002, &a, 400, u"PageA");
  EXPECT_EQ(dlg.GetSelectedRadio(), 2002u);
  dlg.UpdateRadioPages();
  ASSERT_TRUE(ui::IsWindow(a.m_hWnd));
  EXPECT_TRUE(Shown(a));
  // Pages ignore Enter and Escape.
  a.OnOK();
  a.OnCancel();
  EXPECT_TRUE(ui::IsWindow(a.m_hWnd));
  EXPECT_TRUE(Shown(a));
  // A missing template leaves the page uncreated.
  PageDialog missing;
  EXPECT_FALSE(missing.CreateWithTitle(u"X", 999, &dlg));
  dlg.DestroyWindow();
}

TEST(DialogTitle, BothTemplateFormsGetTheNewTitleAndKeepTheRest) {
  ui::ResourceSources src;
  std::string error;
  ASSERT_TRUE(src.AddDialogScript(kScript, &error)) << error;
  auto bundle = ResourceBundle::FromBytes(src.Bytes());
  ASSERT_NE(bundle, nullptr);
  for (std::uint16_t id : {std::uint16_t{300}, std::uint16_t{400}, std::uint16_t{401}}) {
    SCOPED_TRACE(id);
    std::span<const std::uint8_t> bytes;
    ASSERT_TRUE(bundle->Find(ResourceKey(ui::RT_DIALOG), ResourceKey(id), &bytes));
    ui::DialogTemplate before, after;
    ASSERT_EQ(ui::ParseDialogTemplate(bytes, &before), 0);
    for (const std::u16string& title : {std::u16string(u"A much longer title than before"), std::u16string(u"")}) {
      std::vector<std::uint8_t> copy;
      ASSERT_EQ(ui::CopyDialogTemplateWithTitle(bytes, title.c_str(), &copy), ui::kTemplateOk);
      ASSERT_EQ(ui::ParseDialogTemplate(copy, &after), 0);
      EXPECT_EQ(after.title, title);
      EXPECT_EQ(after.extended, before.extended);
      EXPECT_EQ(after.style, before.style);
      EXPECT_EQ(after.face, before.face);
      EXPECT_EQ(after.point_size, before.point_size);
      ASSERT_EQ(after.items.size(), before.items.size());
      for (std::size_t i = 0; i < before.items.size(); ++i) {
        EXPECT_EQ(after.items[i].id, before.items[i].id);
        EXPECT_EQ(after.items[i].title.name, before.items[i].title.name);
        EXPECT_EQ(after.items[i].style, before.items[i].style);
      }
    }
    // Cut anywhere before the end of the font fields: refused.
    std::vector<std::uint8_t> copy;
    for (std::size_t n = 0; n < 30; ++n) EXPECT_NE(ui::CopyDialogTemplateWithTitle(bytes.first(n), u"T", &copy), ui::kTemplateOk) << n;
  }
}

}  // namespace
}  // namespace zel::uikit::test
