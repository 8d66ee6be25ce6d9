// The combo box on a skinned dialog: the key kept apart from the edit
// field, entries from the resources, the dropped width and the size and
// place of the dropped list, and the blocked mouse wheel.
#include "maintenance/uikit/nvf_combo_box.h"

#include <gtest/gtest.h>

#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/tests/dialog_fixture.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"

namespace zel::uikit::test {
namespace {

constexpr const char* kScript = R"(
340 DIALOGEX 0, 0, 200, 160
STYLE DS_SETFONT | WS_POPUP | WS_VISIBLE
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    COMBOBOX        1030,4,4,60,60,CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP
    COMBOBOX        1031,70,4,60,60,CBS_DROPDOWNLIST | WS_TABSTOP
    COMBOBOX        1032,4,100,60,60,CBS_DROPDOWNLIST | WS_TABSTOP
END
)";

constexpr const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <DialogCombo>
    <ComboPaper>
      <Item000 os="Com"><default>A4</default></Item000>
      <Item001 os="Com"><default>Letter</default></Item001>
      <Item002 os="Com"><default>Postcard</default></Item002>
      <Item004 os="Com"><default>after a gap</default></Item004>
      <Color os="Com"><default>FFFFE0</default></Color>
      <FontColor os="Com"><default>102030,405060</default></FontColor>
    </ComboPaper>
    <ComboList>
      <Position os="Com"><default>TopLeft,110,8/TopLeft,210,208</default></Position>
    </ComboList>
  </DialogCombo>
</Root>
)";

class ComboDialog : public CNvfDialog {
 public:
  ComboDialog() : CNvfDialog(ApplyAll, 340, nullptr) {}
  CNvfComboBox paper, list;
  CNvfComboBox wheel{TRUE};
  int wheels_seen = 0;

  void PreApplyResources() override {
    SetWindowText(u"DialogCombo");
    paper.SetWindowText(u"ComboPaper");
    list.SetWindowText(u"ComboList");
    wheel.SetWindowText(u"ComboWheel");
  }
  BOOL PreTranslateMessage(ui::MSG* msg) override {
    if (msg->message == ui::WM_MOUSEWHEEL) ++wheels_seen;
    return CNvfDialog::PreTranslateMessage(msg);
  }

 protected:
  void DoDataExchange(ui::CDataExchange* dx) override {
    ui::DDX_Control(dx, 1030, paper);
    ui::DDX_Control(dx, 1031, list);
    ui::DDX_Control(dx, 1032, wheel);
  }
};

class NvfComboBoxTest : public DialogFixture {
 protected:
  void SetUp() override {
    ui::SystemParametersInfoW(ui::SPI_GETWORKAREA, 0, &work_, 0);
    Prepare(kScript, kXml, u"Combo");
    ASSERT_TRUE(dlg_.Create(340, nullptr));
    ui::SetForegroundWindow(dlg_.m_hWnd);
    ui::PumpUntilIdle();
  }
  void TearDown() override {
    dlg_.DestroyWindow();
    ui::SetWorkArea(work_);
    DialogFixture::TearDown();
  }
  static ui::HWND ListOf(CNvfComboBox& c) {
    ui::COMBOBOXINFO info;
    return ui::GetComboBoxInfo(c.m_hWnd, &info) ? info.hwndList : nullptr;
  }
  static ui::RECT WindowRect(ui::HWND h) {
    ui::RECT r{};
    ui::GetWindowRect(h, &r);
    return r;
  }
  static int Frame(ui::HWND h) {
    ui::RECT c{};
    ui::GetClientRect(h, &c);
    const ui::RECT r = WindowRect(h);
    return (r.bottom - r.top) - (c.bottom - c.top);
  }
  // Drops the list and lets it be painted and placed.
  static ui::RECT Drop(CNvfComboBox& c) {
    c.SendMessage(ui::CB_SHOWDROPDOWN, TRUE);
    c.UpdateWindow();
    ui::PumpUntilIdle();
    const ui::RECT r = WindowRect(ListOf(c));
    c.SendMessage(ui::CB_SHOWDROPDOWN, FALSE);
    ui::PumpUntilIdle();
    return r;
  }
  static int TextWidth(CNvfComboBox& c, const std::u16string& text) {
    ui::CClientDC dc(&c);
    ui::HGDIOBJ old = dc.SelectObject(reinterpret_cast<ui::HGDIOBJ>(c.SendMessage(ui::WM_GETFONT)));
    ui::SIZE size{};
    ui::GetTextExtentPoint32W(dc.GetSafeHdc(), text.data(), static_cast<int>(text.size()), &size);
    dc.SelectObject(old);
    return size.cx;
  }

  ui::RECT work_{};
  ComboDialog dlg_;
};

TEST_F(NvfComboBoxTest, TheKeyIsAWindowTextOfItsOwn) {
  CNvfComboBox& c = dlg_.paper;
  ui::COMBOBOXINFO info;
  ASSERT_TRUE(ui::GetComboBoxInfo(c.m_hWnd, &info));
  ui::SetWindowTextW(info.hwndItem, u"typed");
  c.SetWindowText(u"ComboPaper");
  EXPECT_EQ(c.GetWindowText(), u"ComboPaper");
  EXPECT_EQ(ui::GetWindowTextString(info.hwndItem), u"typed");
  EXPECT_EQ(GetResourceKey(c.m_hWnd), u"DialogCombo.ComboPaper");
  struct Case {
    ui::WPARAM size;
    ui::LRESULT answer;
    std::u16string text;
  };
  for (const Case& k : {Case{5, 4, u"Comb"}, Case{1, 0, u""}, Case{11, 10, u"ComboPaper"}, Case{40, 10, u"ComboPaper"}}) {
    char16_t buf[48];
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(c.SendMessage(ui::WM_GETTEXT, k.size, reinterpret_cast<ui::LPARAM>(buf)), k.answer) << k.size;
    EXPECT_EQ(std::u16string(buf), k.text);
  }
  // A buffer of size 0 is not written.
  char16_t untouched[2] = {u'#', u'#'};
  EXPECT_EQ(c.SendMessage(ui::WM_GETTEXT, 0, reinterpret_cast<ui::LPARAM>(untouched)), 0);
  EXPECT_EQ(untouched[0], u'#');
  EXPECT_EQ(c.SendMessage(ui::WM_GETTEXTLENGTH), 10);
}

TEST_F(NvfComboBoxTest, EntriesAndColoursComeFromTheResources) {
  CNvfComboBox& c = dlg_.paper;
  EXPECT_EQ(c.SendMessage(ui::CB_GETCOUNT), 3);  // the gap ends the entries
  c.SendMessage(WM_APPLY_RESOURCE, reinterpret_cast<ui::WPARAM>(u"Caption"), 0);
  EXPECT_EQ(c.SendMessage(ui::CB_GETCOUNT), 6);
  EXPECT_EQ(c.back_color.Get(), ui::RGB(0xFF, 0xFF, 0xE0));
  EXPECT_TRUE(c.back_brush.IsOwned());
  EXPECT_EQ(c.text_color.Get(), ui::RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(dlg_.list.back_color.Get(), ui::GetSysColor(ui::COLOR_WINDOW));
  // The edit field asks its colours of the combo box.
  ui::COMBOBOXINFO info;
  ASSERT_TRUE(ui::GetComboBoxInfo(c.m_hWnd, &info));
  ui::CClientDC dc(&c);
  const auto brush = c.SendMessage(ui::WM_CTLCOLOREDIT, reinterpret_cast<ui::WPARAM>(dc.GetSafeHdc()),
                                   reinterpret_cast<ui::LPARAM>(info.hwndItem));
  EXPECT_EQ(reinterpret_cast<ui::HBRUSH>(brush), c.back_brush.Get());
  EXPECT_EQ(ui::GetTextColor(dc.GetSafeHdc()), ui::RGB(0x10, 0x20, 0x30));
}

TEST_F(NvfComboBoxTest, TheDroppedWidthIsTheWidestEntryWithTheScrollBarWhenNeeded) {
  CNvfComboBox& c = dlg_.list;
  const std::u16string wide = u"A very long paper name for the list";
  c.SendMessage(ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(u"A4"));
  c.SendMessage(ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(wide.c_str()));
  const int edges = 2 * ui::GetSystemMetrics(ui::SM_CXEDGE);
  // The list window (10 pixels high) is lower than the two entries.
  ui::MoveWindow(ListOf(c), 0, 0, 50, 10, FALSE);
  c.SendMessage(ui::CB_DELETESTRING, 1);
  c.SendMessage(ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(wide.c_str()));
  ASSERT_LT(WindowRect(ListOf(c)).bottom - WindowRect(ListOf(c)).top, c.GetItemsTextHeight());
  EXPECT_EQ(c.DroppedWidth(), TextWidth(c, wide) + ui::GetSystemMetrics(ui::SM_CXVSCROLL) + edges);
  ui::MoveWindow(ListOf(c), 0, 0, 50, 400, FALSE);
  c.SendMessage(ui::CB_DELETESTRING, 0);
  EXPECT_EQ(c.DroppedWidth(), TextWidth(c, wide) + edges);
  // Never narrower than the control.
  c.SendMessage(ui::CB_SETDROPPEDWIDTH, 3);
  EXPECT_EQ(c.DroppedWidth(), WindowRect(c.m_hWnd).right - WindowRect(c.m_hWnd).left);
  EXPECT_EQ(dlg_.wheel.GetItemsTextHeight(), -1);
}

// Without a Position key the dropped list shows every entry at its item
// height, up to the template's drop height; the closed combo box has no
// scroll bar of its own (the template's WS_VSCROLL is its list's).
TEST_F(NvfComboBoxTest, TheDroppedListShowsItsEntriesAndTheClosedBoxNoScrollBar) {
  CNvfComboBox& c = dlg_.paper;  // A4, Letter, Postcard
  const ui::RECT control = WindowRect(c.m_hWnd);
  ui::RECT client{};
  c.GetClientRect(&client);
  EXPECT_EQ(client.right, control.right - control.left);
  ui::Surface box;
  ASSERT_TRUE(ui::ComposeWindow(dlg_.m_hWnd, &box));
  ui::POINT o{0, 0};
  ui::ClientToScreen(dlg_.m_hWnd, &o);
  ui::RECT dw{};
  dlg_.GetWindowRect(&dw);
  // The drop button's arrow at the right edge of the control.
  const int ax = control.right - 8 - dw.left, ay = (control.top + control.bottom) / 2 + 1 - dw.top;
  EXPECT_EQ(box.At(ax, ay) & 0xFFFFFF, ui::PixelFromColor(ui::GetSysColor(ui::COLOR_BTNTEXT)));

  c.SetFocus();
  ui::PumpUntilIdle();
  c.SendMessage(ui::CB_SHOWDROPDOWN, TRUE);
  c.UpdateWindow();
  ui::PumpUntilIdle();
  ui::HWND list = ListOf(c);
  const int ih = static_cast<int>(c.SendMessage(ui::CB_GETITEMHEIGHT, 0));
  ui::RECT lc{};
  ui::GetClientRect(list, &lc);
  EXPECT_GE(lc.bottom, 3 * ih);
  ui::Surface shown;
  ASSERT_TRUE(ui::ComposeWindow(list, &shown));
  const ui::RECT lw = WindowRect(list);
  ui::POINT lo{0, 0};
  ui::ClientToScreen(list, &lo);
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    // Each entry's text stands out from its row.
    const int top = lo.y - lw.top + row * ih;
    const std::uint32_t ground = shown.At(lo.x - lw.left + lc.right - 2, top + ih / 2) & 0xFFFFFF;
    int text = 0;
    for (int y = top; y < top + ih; ++y)
      for (int x = lo.x - lw.left; x < lo.x - lw.left + lc.right; ++x)
        if ((shown.At(x, y) & 0xFFFFFF) != ground) ++text;
    EXPECT_GT(text, 10);
  }
  c.SendMessage(ui::CB_SHOWDROPDOWN, FALSE);
  ui::PumpUntilIdle();
}

TEST_F(NvfComboBoxTest, TheDroppedListIsAsHighAsItsEntriesUpToThePositionHeight) {
  CNvfComboBox& c = dlg_.list;
  c.SendMessage(ui::CB_SETITEMHEIGHT, 0, 16);
  for (int i = 0; i < 30; ++i) c.SendMessage(ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(u"entry"));
  ui::MoveWindow(ListOf(c), 0, 0, 50, 100, FALSE);
  c.SetFocus();
  ui::PumpUntilIdle();
  EXPECT_EQ(c.ListHeight(), 100);
  const int frame = Frame(ListOf(c));
  const ui::RECT control = WindowRect(c.m_hWnd);
  ui::RECT r = Drop(c);
  EXPECT_EQ(c.MaxListHeight(), 200);
  EXPECT_EQ(r.bottom - r.top, 200 + frame);
  EXPECT_EQ(r.top, control.bottom);
  EXPECT_EQ(r.left, control.left);
  while (c.SendMessage(ui::CB_GETCOUNT) > 5) c.SendMessage(ui::CB_DELETESTRING, 0);
  r = Drop(c);
  EXPECT_EQ(r.bottom - r.top, 80 + frame);
  // The work area ends below the control: the list opens upwards.
  ui::SetWorkArea(ui::RECT{0, 0, work_.right, control.bottom + 40});
  r = Drop(c);
  EXPECT_EQ(r.bottom, control.top);
  EXPECT_EQ(r.bottom - r.top, 80 + frame);
}

TEST_F(NvfComboBoxTest, ABlockedWheelLeavesAClosedComboAndGoesToTheTopLevelWindow) {
  for (CNvfComboBox* c : {&dlg_.wheel, &dlg_.list}) {
    for (const char16_t* t : {u"one", u"two", u"three"}) c->SendMessage(ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(t));
    c->SendMessage(ui::CB_SETCURSEL, 1);
  }
  auto centre = [](CNvfComboBox& c) {
    const ui::RECT r = WindowRect(c.m_hWnd);
    return ui::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  dlg_.wheel.SetFocus();
  ui::FeedMouseWheel(-120, centre(dlg_.wheel));
  PumpLoop();
  EXPECT_EQ(dlg_.wheel.SendMessage(ui::CB_GETCURSEL), 1);
  EXPECT_EQ(dlg_.wheels_seen, 0);
  ui::FeedMouseWheel(-120, ui::POINT{centre(dlg_.wheel).x + 300, centre(dlg_.wheel).y + 200});
  PumpLoop();
  EXPECT_EQ(dlg_.wheel.SendMessage(ui::CB_GETCURSEL), 1);
  EXPECT_EQ(dlg_.wheels_seen, 1);
  // Without blocking the wheel moves the selection.
  dlg_.list.SetFocus();
  ui::FeedMouseWheel(-120, centre(dlg_.list));
  PumpLoop();
  EXPECT_EQ(dlg_.list.SendMessage(ui::CB_GETCURSEL), 2);
}

}  // namespace
}  // namespace zel::uikit::test
