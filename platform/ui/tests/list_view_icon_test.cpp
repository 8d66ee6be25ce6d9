// The list view's icon view as the setup's printer model page uses it:
// normal images above one-line labels in cells of the icon spacing, label
// widths measured, clicks on items and on no item, and a parent that keeps
// the focused item selected by refusing the change.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/image_list.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

std::vector<NMLISTVIEW> g_changed;
bool g_keep_focused_selected = false;

LRESULT IconHostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NOTIFY) {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(l);
    if (nm->hdr.code == LVN_ITEMCHANGING && g_keep_focused_selected && (nm->uOldState & LVIS_SELECTED) &&
        !(nm->uNewState & LVIS_SELECTED) && (nm->uNewState & LVIS_FOCUSED))
      return TRUE;
    if (nm->hdr.code == LVN_ITEMCHANGED) g_changed.push_back(*nm);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

HBITMAP Solid(int w, int h, COLORREF c) {
  HDC dc = CreateCompatibleDC(GetScreenDC());
  HBITMAP bm = CreateBitmap(w, h, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  HBRUSH b = CreateSolidBrush(c);
  RECT r{0, 0, w, h};
  FillRect(dc, &r, b);
  DeleteObject(b);
  SelectObject(dc, old);
  DeleteDC(dc);
  return bm;
}

class ListViewIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestFont(true);
    RegisterPredefinedClasses();
    WNDCLASSEXW c;
    c.lpfnWndProc = IconHostProc;
    c.lpszClassName = u"IconListHost";
    RegisterClassExW(&c);
    host_ = CreateWindowExW(0, u"IconListHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                            nullptr, nullptr);
    SetForegroundWindow(host_);
    g_changed.clear();
    g_keep_focused_selected = false;
    list_ = CreateWindowExW(0, WC_LISTVIEWW(), u"",
                            WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOLABELWRAP, 10,
                            10, 300, 120, host_, reinterpret_cast<HMENU>(std::uintptr_t{1000}), nullptr, nullptr);
    ASSERT_NE(list_, nullptr);
    images_ = ImageList_Create(32, 32, ILC_COLORDDB | ILC_MASK, 0, 6);
    for (COLORREF col : {RGB(255, 0, 0), RGB(0, 0, 255)}) {
      HBITMAP bm = Solid(32, 32, col);
      ImageList_Add(images_, bm, nullptr);
      DeleteObject(bm);
    }
    EXPECT_EQ(SendMessageW(list_, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(images_)), 0);
    const char16_t* names[] = {u"NORVO QM-8200", u"NORVO QM-8200 Lab", u"Photo Studio"};
    for (int i = 0; i < 3; ++i) {
      LVITEMW item;
      item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
      item.iItem = i;
      item.pszText = const_cast<char16_t*>(names[i]);
      item.iImage = i == 2 ? 1 : 0;
      item.lParam = 100 + i;
      ASSERT_EQ(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), i);
    }
  }
  void TearDown() override {
    DestroyWindow(host_);
    ImageList_Destroy(images_);
  }
  void Click(POINT client) {
    POINT p = client;
    ClientToScreen(list_, &p);
    FeedMouseButton(WM_LBUTTONDOWN, p);
    PumpUntilIdle();
    FeedMouseButton(WM_LBUTTONUP, p);
    PumpUntilIdle();
  }
  RECT ItemRect(int i) {
    RECT r{};
    SendMessageW(list_, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  UINT State(int i) { return static_cast<UINT>(SendMessageW(list_, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED | LVIS_FOCUSED)); }

  HWND host_ = nullptr;
  HWND list_ = nullptr;
  HIMAGELIST images_ = nullptr;
};

TEST_F(ListViewIconTest, CellsOfTheSpacingWithImagesAboveLabels) {
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(list_, LVM_GETIMAGELIST, LVSIL_NORMAL, 0)), images_);
  const int narrow = static_cast<int>(SendMessageW(list_, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"NORVO")));
  const int wide =
      static_cast<int>(SendMessageW(list_, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"NORVO QM-8200 Lab")));
  EXPECT_GT(narrow, 0);
  EXPECT_GT(wide, narrow);
  EXPECT_EQ(SendMessageW(list_, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"")), 0);
  // The default cell, then a spacing of the widest label.
  const RECT first = ItemRect(0);
  EXPECT_EQ(first.left, 0);
  EXPECT_GE(first.right - first.left, 75);
  // Two cells of 140 fit in 300 pixels: the third starts the next row.
  const LRESULT old = SendMessageW(list_, LVM_SETICONSPACING, 0, MAKELONG(140, 0));
  EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(old)), first.right - first.left);
  EXPECT_EQ(ItemRect(1).left, 140);
  EXPECT_EQ(ItemRect(1).top, 0);
  const RECT r2 = ItemRect(2);
  EXPECT_EQ(r2.left, 0);
  EXPECT_EQ(r2.top, first.bottom - first.top);
  // Pixels: each image centred at the top of its cell.
  UpdateWindow(host_);
  Surface s;
  ASSERT_TRUE(ComposeWindow(list_, &s));
  EXPECT_EQ(s.At(70, 2 + 16), 0xFF0000u);
  EXPECT_EQ(s.At(140 + 70, 2 + 16), 0xFF0000u);
  EXPECT_EQ(s.At(70, r2.top + 2 + 16), 0x0000FFu);
  EXPECT_EQ(s.At(70 - 17, 2 + 16), 0xFFFFFFu);  // beside the image: the window colour
  // -1 goes back to the default.
  SendMessageW(list_, LVM_SETICONSPACING, 0, MAKELONG(0xFFFF, 0xFFFF));
  EXPECT_EQ(ItemRect(1).left, first.right - first.left);
}

TEST_F(ListViewIconTest, ClicksOnItemsAndOnNoItem) {
  const RECT r1 = ItemRect(1);
  Click(POINT{(r1.left + r1.right) / 2, r1.top + 10});
  EXPECT_EQ(State(1), LVIS_SELECTED | LVIS_FOCUSED);
  ASSERT_FALSE(g_changed.empty());
  EXPECT_EQ(g_changed.back().iItem, 1);
  EXPECT_EQ(g_changed.back().lParam, 101);
  // The selected label shows in the highlight colour.
  UpdateWindow(host_);
  Surface s;
  ASSERT_TRUE(ComposeWindow(list_, &s));
  bool highlight = false;
  const COLORREF hc = GetSysColor(COLOR_HIGHLIGHT);
  const std::uint32_t hp = ((hc & 0xFF) << 16) | (hc & 0xFF00) | ((hc >> 16) & 0xFF);
  for (int y = r1.top + 32; y < r1.bottom; ++y) highlight |= s.At((r1.left + r1.right) / 2, y) == hp;
  EXPECT_TRUE(highlight);
  // Below the items: the selection goes, the focus stays.
  Click(POINT{290, 115});
  EXPECT_EQ(State(1), LVIS_FOCUSED);
  EXPECT_EQ(SendMessageW(list_, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  // A parent that refuses to take the selection from the focused item
  // keeps it.
  Click(POINT{(r1.left + r1.right) / 2, r1.top + 10});
  g_keep_focused_selected = true;
  Click(POINT{290, 115});
  EXPECT_EQ(State(1), LVIS_SELECTED | LVIS_FOCUSED);
  // Arrow keys move along the row.
  SetFocus(list_);
  FeedKey(VK_LEFT, true);
  FeedKey(VK_LEFT, false);
  PumpUntilIdle();
  EXPECT_EQ(State(0), LVIS_SELECTED | LVIS_FOCUSED);
}

}  // namespace
}  // namespace zel::ui
