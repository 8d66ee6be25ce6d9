// The tree view on a skinned dialog: the item tree from the resources.
#include "maintenance/uikit/nvf_tree_ctrl.h"

#include <gtest/gtest.h>

#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/tests/dialog_fixture.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::uikit::test {
namespace {

// The dialog is created hidden, so a test that looks at pixels has to show it first. The tree gets
// its resource key later, in PreApplyResources.
constexpr const char* kScript = R"(
360 DIALOGEX 0, 0, 160, 120
STYLE DS_SETFONT | WS_POPUP
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    CONTROL         "",1050,"SysTreeView32",0x7,4,4,150,100
END
)";

// The item numbers decide what is loaded. Under A the number 002 is missing and at the top level
// 003, so both entries named "after a gap" stay out. In this raw string \n is a backslash and a
// letter, which loading turns into a line break.
constexpr const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <DialogTree>
    <TreeItems>
      <FontSize os="Com"><default>14</default></FontSize>
      <Item000 os="Com"><default>A</default>
        <Item000 os="Com"><default>A1</default>
          <Item000 os="Com"><default>A1x</default></Item000>
        </Item000>
        <Item001 os="Com"><default>A2</default></Item001>
        <Item003 os="Com"><default>after a gap</default></Item003>
      </Item000>
      <Item001 os="Com"><default>B</default></Item001>
      <Item002 os="Com"><default>a\nb</default></Item002>
      <Item004 os="Com"><default>after a gap</default></Item004>
    </TreeItems>
  </DialogTree>
</Root>
)";

class TreeDialog : public CNvfDialog {
 public:
  TreeDialog() : CNvfDialog(ApplyAll, 360, nullptr) {}
  CNvfTreeCtrl tree;

  // Sets both keys of the path DialogTree/TreeItems before the resources are applied.
  void PreApplyResources() override {
    SetWindowText(u"DialogTree");
    tree.SetWindowText(u"TreeItems");
  }

 protected:
  void DoDataExchange(ui::CDataExchange* dx) override { ui::DDX_Control(dx, 1050, tree); }
};

class NvfTreeCtrlTest : public DialogFixture {
 protected:
  void SetUp() override {
    Prepare(kScript, kXml, u"Tree");
    // Template and XML have to be in place before this, since the items are filled in while the
    // dialog is being created.
    ASSERT_TRUE(dlg_.Create(360, nullptr));
    ui::PumpUntilIdle();
  }
  void TearDown() override {
    dlg_.DestroyWindow();
    DialogFixture::TearDown();
  }
  // The tree as "text(children...)" in order.
  std::u16string Dump(ui::HTREEITEM first) {
    // Walks the siblings from first onwards and calls itself for the children of each. out belongs
    // to one level, so commas separate siblings only: A with the children A1 and A2 gives
    // "A(A1,A2)". A null first gives an empty string.
    std::u16string out;
    for (ui::HTREEITEM it = first; it != nullptr;
         it = reinterpret_cast<ui::HTREEITEM>(dlg_.tree.SendMessage(ui::TVM_GETNEXTITEM, ui::TVGN_NEXT,
                                                                     reinterpret_cast<ui::LPARAM>(it)))) {
      char16_t text[64] = {};
      ui::TVITEMW item;
      item.mask = ui::TVIF_TEXT | ui::TVIF_HANDLE;
      item.hItem = it;
      item.pszText = text;
      // The size counts the terminator, so texts of up to 63 characters come back whole.
      item.cchTextMax = 64;
      dlg_.tree.SendMessage(ui::TVM_GETITEMW, 0, reinterpret_cast<ui::LPARAM>(&item));
      if (!out.empty()) out += u",";
      out += text;
      auto child = reinterpret_cast<ui::HTREEITEM>(
          dlg_.tree.SendMessage(ui::TVM_GETNEXTITEM, ui::TVGN_CHILD, reinterpret_cast<ui::LPARAM>(it)));
      if (child != nullptr) out += u"(" + Dump(child) + u")";
    }
    return out;
  }
  std::u16string Tree() {
    return Dump(reinterpret_cast<ui::HTREEITEM>(dlg_.tree.SendMessage(ui::TVM_GETNEXTITEM, ui::TVGN_ROOT, 0)));
  }

  TreeDialog dlg_;
};

TEST_F(NvfTreeCtrlTest, ItemsAndTheirChildrenInFileOrderUntilAGap) {
  // The text "a\nb" of the file holds a line break.
  EXPECT_EQ(Tree(), u"A(A1(A1x),A2),B,a\nb");
  // The six are A, A1, A1x, A2, B and the two-line item.
  EXPECT_EQ(dlg_.tree.SendMessage(ui::TVM_GETCOUNT), 6);
}

TEST_F(NvfTreeCtrlTest, ALineBreakShowsTwoLines) {
  CNvfTreeCtrl& t = dlg_.tree;
  auto next = [&](ui::HTREEITEM it) {
    return reinterpret_cast<ui::HTREEITEM>(t.SendMessage(ui::TVM_GETNEXTITEM, ui::TVGN_NEXT, reinterpret_cast<ui::LPARAM>(it)));
  };
  ui::HTREEITEM a = reinterpret_cast<ui::HTREEITEM>(t.SendMessage(ui::TVM_GETNEXTITEM, ui::TVGN_ROOT, 0));
  // The two-line item is the third at the top level, two steps after the root.
  ui::HTREEITEM two = next(next(a));
  // TVM_GETITEMRECT reads the item handle from the start of the same RECT that it then fills, so
  // the handle is stored there first. FALSE asks for the whole row and not just the text.
  ui::RECT r{};
  *reinterpret_cast<ui::HTREEITEM*>(&r) = two;
  ASSERT_TRUE(t.SendMessage(ui::TVM_GETITEMRECT, FALSE, reinterpret_cast<ui::LPARAM>(&r)));
  ui::CClientDC dc(&t);
  // The line height has to be measured in the tree's own font. The old font goes back in
  // afterwards, so the tree's font is not left selected in the DC.
  ui::HGDIOBJ old = dc.SelectObject(reinterpret_cast<ui::HGDIOBJ>(t.SendMessage(ui::WM_GETFONT)));
  const int line = dc.GetTextExtent(u"a").cy;
  dc.SelectObject(old);
  // Two text lines plus two pixels: a line height of 16 gives a row of 34.
  EXPECT_EQ(r.bottom - r.top, 2 * line + 2);
  // Both lines are drawn: ink in the upper and in the lower half of the row.
  dlg_.ShowWindow(ui::SW_SHOW);
  dlg_.UpdateWindow();
  ui::PumpUntilIdle();
  ui::Surface shot;
  ASSERT_TRUE(ui::ComposeWindow(t.m_hWnd, &shot));
  const std::uint32_t window = ui::PixelFromColor(ui::GetSysColor(ui::COLOR_WINDOW));
  // Counts the pixels in the first 60 columns of a band of rows that differ from the window
  // colour.
  auto ink = [&](int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < 60; ++x) n += shot.At(x, y) != window;
    return n;
  };
  ui::POINT origin{0, 0};
  ui::ClientToScreen(t.m_hWnd, &origin);
  ui::RECT frame{};
  t.GetWindowRect(&frame);
  // The composed picture covers the whole window, while the item rectangle is in client
  // coordinates. This is the distance from the window's top edge to its client area, such as a
  // border.
  const int oy = origin.y - frame.top;
  // The bands meet where the first text line ends. With a line height of 16 and a row of 34 they
  // cover rows 1 to 16 and 17 to 33.
  EXPECT_GT(ink(oy + r.top + 1, oy + r.top + 1 + line), 0);
  EXPECT_GT(ink(oy + r.top + 1 + line, oy + r.bottom), 0);
}

TEST_F(NvfTreeCtrlTest, ApplyingCaptionAgainAddsTheTreeAgain) {
  // Applying "Caption" inserts the items without clearing the tree first, so a second run doubles
  // them from 6 to 12.
  dlg_.tree.SendMessage(WM_APPLY_RESOURCE, reinterpret_cast<ui::WPARAM>(u"Caption"), 0);
  EXPECT_EQ(Tree(), u"A(A1(A1x),A2),B,a\nb,A(A1(A1x),A2),B,a\nb");
  // Other groups change nothing; the answer is 0.
  EXPECT_EQ(dlg_.tree.SendMessage(WM_APPLY_RESOURCE, reinterpret_cast<ui::WPARAM>(u"Image"), 0), 0);
  EXPECT_EQ(dlg_.tree.SendMessage(ui::TVM_GETCOUNT), 12);
}

TEST_F(NvfTreeCtrlTest, TheFontComesFromTheResources) {
  auto font = reinterpret_cast<ui::HGDIOBJ>(dlg_.tree.SendMessage(ui::WM_GETFONT));
  ASSERT_NE(font, nullptr);
  ui::LOGFONTW lf;
  ASSERT_NE(ui::GetObjectW(font, sizeof lf, &lf), 0);
  // A negative lfHeight means character height rather than cell height; the FontSize of 14 arrives
  // as -14.
  EXPECT_EQ(lf.lfHeight, -14);
}

}  // namespace
}  // namespace zel::uikit::test
