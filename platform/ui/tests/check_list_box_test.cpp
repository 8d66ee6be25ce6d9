// The class library's check list box: a click on an item's box turns it
// and tells the parent, a click on the text only selects, Space turns the
// current item, a disabled item keeps its check; each item shows its box
// at the left, checked with the mark, greyed when disabled, the selected
// text in the highlight colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/classlib/check_list_box.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

constexpr int kListId = 1200;

// The list's parent, as a page is: it counts the check changes.
class Host : public CWnd {
 public:
  std::vector<int> changes;  // the current item at each change
  CCheckListBox* list = nullptr;

 protected:
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    if (LOWORD(static_cast<std::uintptr_t>(w)) == kListId && HIWORD(static_cast<std::uintptr_t>(w)) == CLBN_CHKCHANGE) {
      changes.push_back(list->GetCurSel());
      return TRUE;
    }
    return CWnd::OnCommand(w, l);
  }
};

class CheckListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestFont(true);
    RegisterPredefinedClasses();
    WNDCLASSEXW c{};
    c.lpfnWndProc = StandardWindowProc;
    c.lpszClassName = u"CheckListHost";
    c.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    RegisterClassExW(&c);
    ASSERT_TRUE(host_.CreateEx(0, u"CheckListHost", u"host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 120}, nullptr, 0));
    HWND h = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY,
                             10, 10, 200, 90, host_.m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(kListId)), nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(list_.SubclassWindow(h));
    host_.list = &list_;
    for (const char16_t* t : {u"Photo Album", u"Status Monitor", u"Layout Tool"}) list_.AddString(t);
  }
  void TearDown() override {
    list_.UnsubclassWindow();
    host_.DestroyWindow();
  }
  int ItemHeight() { return static_cast<int>(SendMessageW(list_.m_hWnd, LB_GETITEMHEIGHT, 0, 0)); }
  // A click at a point of the list's client area.
  void ClickAt(int x, int y) {
    POINT p{x, y};
    ClientToScreen(list_.m_hWnd, &p);
    FeedMouseButton(WM_LBUTTONDOWN, p);
    PumpUntilIdle();
    FeedMouseButton(WM_LBUTTONUP, p);
    PumpUntilIdle();
  }
  int BoxMiddleY(int item) { return item * ItemHeight() + ItemHeight() / 2; }
  zel::test::TempRoot root_;
  Host host_;
  CCheckListBox list_;
};

TEST_F(CheckListBoxTest, AClickOnTheBoxTurnsItAndTellsTheParent) {
  ASSERT_EQ(list_.GetCount(), 3);
  EXPECT_GE(ItemHeight(), 15);
  // On the box: checked, selected, one change.
  ClickAt(8, BoxMiddleY(1));
  EXPECT_EQ(list_.GetCheck(1), BST_CHECKED);
  EXPECT_EQ(list_.GetCurSel(), 1);
  EXPECT_EQ(host_.changes, (std::vector<int>{1}));
  // On the text: selected only.
  ClickAt(100, BoxMiddleY(0));
  EXPECT_EQ(list_.GetCheck(0), BST_UNCHECKED);
  EXPECT_EQ(list_.GetCurSel(), 0);
  EXPECT_EQ(host_.changes.size(), 1u);
  // Space turns the current item, twice back again.
  SetFocus(list_.m_hWnd);
  for (int i = 0; i < 2; ++i) {
    FeedKey(VK_SPACE, true);
    PumpUntilIdle();
    FeedKey(VK_SPACE, false);
    PumpUntilIdle();
    EXPECT_EQ(list_.GetCheck(0), i == 0 ? BST_CHECKED : BST_UNCHECKED);
  }
  EXPECT_EQ(host_.changes, (std::vector<int>{1, 0, 0}));
  // A disabled item keeps its check and says nothing.
  list_.SetCheck(2, BST_CHECKED);
  list_.Enable(2, FALSE);
  ClickAt(8, BoxMiddleY(2));
  EXPECT_EQ(list_.GetCheck(2), BST_CHECKED);
  EXPECT_FALSE(list_.IsEnabled(2));
  EXPECT_EQ(host_.changes.size(), 3u);
  // Without the auto style only SetCheck turns a box.
  list_.SetCheckStyle(BS_CHECKBOX);
  ClickAt(8, BoxMiddleY(1));
  EXPECT_EQ(list_.GetCheck(1), BST_CHECKED);
  EXPECT_EQ(host_.changes.size(), 3u);
  // Items added later start unchecked and enabled; a deleted one takes
  // its state with it.
  SendMessageW(list_.m_hWnd, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(list_.GetCheck(0), BST_CHECKED);   // was item 1
  EXPECT_FALSE(list_.IsEnabled(1));            // was item 2
  EXPECT_EQ(list_.AddString(u"Profiles"), 2);
  EXPECT_EQ(list_.GetCheck(2), BST_UNCHECKED);
  EXPECT_TRUE(list_.IsEnabled(2));
}

TEST_F(CheckListBoxTest, ItemsShowTheirBoxMarkAndSelection) {
  list_.SetCheck(0, BST_CHECKED);
  list_.SetCheck(2, BST_CHECKED);
  list_.Enable(2, FALSE);
  list_.SetCurSel(1);
  UpdateWindow(host_.m_hWnd);
  PumpUntilIdle();
  Surface all;
  ASSERT_TRUE(ComposeWindow(host_.m_hWnd, &all));
  const int ih = ItemHeight();
  // The 13-pixel box 2 pixels in, centred on the item's height.
  auto at = [&](int item, int x, int y) { return all.At(10 + 2 + x, 10 + item * ih + (ih - 13) / 2 + y) & 0xFFFFFF; };
  const std::uint32_t frame = PixelFromColor(GetSysColor(COLOR_WINDOWFRAME));
  const std::uint32_t window = PixelFromColor(GetSysColor(COLOR_WINDOW));
  const std::uint32_t mark = PixelFromColor(GetSysColor(COLOR_WINDOWTEXT));
  const std::uint32_t grey = PixelFromColor(GetSysColor(COLOR_GRAYTEXT));
  const std::uint32_t face = PixelFromColor(GetSysColor(COLOR_BTNFACE));
  const std::uint32_t highlight = PixelFromColor(GetSysColor(COLOR_HIGHLIGHT));
  for (int item = 0; item < 3; ++item) {
    SCOPED_TRACE(item);
    const std::uint32_t edge = item == 2 ? grey : frame;
    EXPECT_EQ(at(item, 0, 0), edge);
    EXPECT_EQ(at(item, 12, 12), edge);
    EXPECT_EQ(at(item, 0, 6), edge);
    // Inside: the face (grey when disabled), the mark when checked.
    EXPECT_EQ(at(item, 1, 1), item == 2 ? face : window);
    EXPECT_EQ(at(item, 6, 6), item == 0 ? mark : item == 2 ? grey : window);
  }
  // The selected item's text area in the highlight, the others' not.
  const int text_x = 10 + list_.CheckAreaWidth() + 150;
  EXPECT_EQ(all.At(text_x, 10 + ih + ih / 2) & 0xFFFFFF, highlight);
  EXPECT_EQ(all.At(text_x, 10 + ih / 2) & 0xFFFFFF, window);
  // Text is drawn: dark pixels in the first item's text area.
  int dark = 0;
  for (int y = 10; y < 10 + ih; ++y)
    for (int x = 10 + list_.CheckAreaWidth(); x < 10 + 120; ++x) dark += (all.At(x, y) & 0xFFFFFF) == mark;
  EXPECT_GT(dark, 20);
}

}  // namespace
}  // namespace zel::ui
