// The list view in report mode and its header: columns, items and
// subitems, state changes by clicks and keys with their notifications,
// owner data, owner-drawn rows, header clicks and tracking, scrolling and
// bounded item texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

// Drives list view controls inside a host window and checks what they report back. HostProc, the
// host's window procedure, records notifications, measure requests and draw requests in these
// globals, and the tests compare them exactly, order included. SetUp resets the logs and the
// refusal flag, and a test clears g_notes or g_drawn again before a step whose messages it wants
// alone. Input is fed as screen points and keys and then pumped, so the lists get it through the
// message loop.
std::vector<std::pair<UINT, int>> g_notes;  // code, item
std::vector<UINT> g_drawn;
int g_measures = 0;
bool g_refuse_change = false;
// Holds the text handed out for LVN_GETDISPINFOW. It is global because the list reads the pointer
// after HostProc has returned; the next request overwrites it.
std::u16string g_disp;

// Plays the parent of the lists: supplies texts for owner data, sets the row height for
// owner-drawn lists, logs what arrives and can veto state changes.
LRESULT HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      if (hdr->code == LVN_GETDISPINFOW) {
        auto* di = reinterpret_cast<NMLVDISPINFOW*>(l);
        // Only the last digit of the row is used, so each number stays one character: item 123,
        // subitem 2 gives "row 3/2". The request returns early and is not logged.
        g_disp = u"row " + std::u16string(1, static_cast<char16_t>(u'0' + di->item.iItem % 10)) + u"/" +
                 std::u16string(1, static_cast<char16_t>(u'0' + di->item.iSubItem));
        di->item.pszText = g_disp.data();
        return 0;
      }
      // Codes that are not picked out below are logged with -1.
      int item = -1;
      if (hdr->code == LVN_ITEMCHANGED || hdr->code == LVN_ITEMCHANGING) item = reinterpret_cast<NMLISTVIEW*>(l)->iItem;
      if (hdr->code == LVN_COLUMNCLICK) item = reinterpret_cast<NMLISTVIEW*>(l)->iSubItem;
      if (hdr->code == HDN_ITEMCLICKW || hdr->code == HDN_BEGINTRACKW || hdr->code == HDN_ENDTRACKW ||
          hdr->code == HDN_ITEMCHANGEDW)
        item = reinterpret_cast<NMHEADERW*>(l)->iItem;
      // Tracking messages depend on how many mouse moves arrive, so they are left out to keep the
      // exact comparisons stable.
      if (hdr->code != HDN_TRACKW && hdr->code != HDN_ITEMCHANGINGW) g_notes.emplace_back(hdr->code, item);
      // A nonzero answer to LVN_ITEMCHANGING refuses the change. The attempt has already been
      // logged by then.
      return hdr->code == LVN_ITEMCHANGING && g_refuse_change ? 1 : 0;
    }
    case WM_MEASUREITEM:
      ++g_measures;
      // Differs from the 13 pixels that the font gives, so the owner-drawn test can tell which
      // height was used.
      reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 20;
      return TRUE;
    case WM_DRAWITEM: g_drawn.push_back(reinterpret_cast<DRAWITEMSTRUCT*>(l)->itemID); return TRUE;
    default: return DefWindowProcW(h, m, w, l);
  }
}

class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestFont(true);
    RegisterPredefinedClasses();
    WNDCLASSEXW c;
    c.lpfnWndProc = HostProc;
    c.lpszClassName = u"ListHost";
    RegisterClassExW(&c);
    // A borderless pop-up at 0, 0 makes client and screen coordinates the same, so the tests can
    // click at list offset plus position in the list.
    host_ = CreateWindowExW(0, u"ListHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(host_);
    LOGFONTW lf;
    // A negative height asks for the character height. The 17-pixel header and 13-pixel rows in
    // the tests' sums depend on this font.
    lf.lfHeight = -11;
    font_ = CreateFontIndirectW(&lf);
    g_notes.clear();
    g_drawn.clear();
    g_measures = 0;
    g_refuse_change = false;
  }
  void TearDown() override {
    // The lists go with their parent, so the font is deleted only once no list uses it.
    DestroyWindow(host_);
    DeleteObject(font_);
  }
  // Takes edges, not a size: {10, 10, 260, 92} makes a list 250 wide and 82 high. The font must
  // exist already, as it is set here.
  HWND Make(DWORD style, RECT r) {
    HWND h = CreateWindowExW(0, WC_LISTVIEWW(), u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | style, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, host_, reinterpret_cast<HMENU>(std::uintptr_t{9}),
                             nullptr, nullptr);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
    return h;
  }
  // The columns span 0 to 100, 100 to 160 and 160 to 240, which the click positions rely on. A
  // failed assertion leaves only this helper, not the calling test.
  void AddColumns(HWND list) {
    const struct {
      const char16_t* text;
      int width;
      int fmt;
    } cols[] = {{u"Name", 100, LVCFMT_LEFT}, {u"Size", 60, LVCFMT_RIGHT}, {u"Kind", 80, LVCFMT_CENTER}};
    for (int i = 0; i < 3; ++i) {
      LVCOLUMNW col;
      col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
      col.pszText = const_cast<char16_t*>(cols[i].text);
      col.cx = cols[i].width;
      col.fmt = cols[i].fmt;
      ASSERT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col)), i);
    }
  }
  void Click(POINT p) {
    FeedMouseButton(WM_LBUTTONDOWN, p);
    // The press is handled before the release is fed.
    PumpUntilIdle();
    FeedMouseButton(WM_LBUTTONUP, p);
    PumpUntilIdle();
  }
  zel::test::TempRoot root_;
  HWND host_ = nullptr;
  HFONT font_ = nullptr;
};

TEST_F(ListViewTest, ItemsSubitemsStatesAndScrolling) {
  // Header 17 pixels, rows 13: five rows in 17 + 65.
  HWND list = Make(LVS_SINGLESEL | LVS_SHOWSELALWAYS, {10, 10, 260, 92});
  AddColumns(list);
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
               LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  EXPECT_EQ(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), static_cast<LRESULT>(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));
  for (int i = 0; i < 12; ++i) {
    std::u16string name = u"paper " + std::u16string(1, static_cast<char16_t>(u'a' + i));
    LVITEMW item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = name.data();
    item.lParam = 100 + i;
    ASSERT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), i);
    // The same structure is reused for the "Size" text; here the row comes from the message's
    // WPARAM. "Kind" gets no text.
    item.iSubItem = 1;
    std::u16string size = u"A4";
    item.pszText = size.data();
    ASSERT_TRUE(SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)));
  }
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 12);
  EXPECT_EQ(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0), 5);
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 60);
  // Texts within the caller's size.
  char16_t buf[6];
  LVITEMW get;
  get.iSubItem = 0;
  get.pszText = buf;
  get.cchTextMax = 6;
  // "paper c" has 7 characters, but a buffer of 6 holds 5 and the terminator; the result counts
  // the characters copied.
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 2, reinterpret_cast<LPARAM>(&get)), 5);
  EXPECT_EQ(std::u16string(buf), u"paper");
  get.mask = LVIF_PARAM;
  get.iItem = 3;
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
  EXPECT_EQ(get.lParam, 103);
  // A click on the third row: its state changes (focus and selection) with notifications.
  Click(POINT{10 + 150, 10 + 17 + 2 * 13 + 5});
  // Starting at -1 includes row 0 in the search. The click was in the "Size" column, so it relies
  // on full-row select.
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
  // Focus and selection change together, so there is one pair of notifications, not two.
  EXPECT_EQ(g_notes, (std::vector<std::pair<UINT, int>>{{LVN_ITEMCHANGING, 2}, {LVN_ITEMCHANGED, 2}}));
  // Keys move it; the list scrolls to keep it in view.
  g_notes.clear();
  FeedKey(VK_END, true);
  FeedKey(VK_END, false);
  PumpUntilIdle();
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 11);
  // The last page starts at 12 rows less 5 visible, so 7.
  EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 7);
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(g_notes.size(), 4u);  // row 2 loses, row 11 gains: changing and changed each
  // The parent may refuse a change.
  g_refuse_change = true;
  LVITEMW st;
  st.state = LVIS_SELECTED;
  st.stateMask = LVIS_SELECTED;
  EXPECT_FALSE(SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&st)));
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED), 0);
  g_refuse_change = false;
  // Scrolling by wheel and scroll bar codes, never past the last page.
  SendMessageW(list, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0);
  // Two wheel notches of 120 down, three rows each, go from row 0 to 6. The delta travels in the
  // high word.
  SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0);
  EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 6);
  // A full page from row 6 would reach 11, so this shows the stop at 7.
  SendMessageW(list, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 7);
  // The background colour outside the rows.
  SendMessageW(list, LVM_SETBKCOLOR, 0, RGB(255, 255, 224));
  EXPECT_EQ(SendMessageW(list, LVM_GETBKCOLOR, 0, 0), static_cast<LRESULT>(RGB(255, 255, 224)));
  // With rows present, the pixel read at y 60 would lie in row 3, which covers 56 to 68.
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  UpdateWindow(list);
  HDC dc = GetDC(list);
  EXPECT_EQ(GetPixel(dc, 50, 60), RGB(255, 255, 224));
  ReleaseDC(list, dc);
}

TEST_F(ListViewTest, HeaderClicksTrackingAndADisabledHeader) {
  HWND list = Make(0, {10, 10, 260, 150});
  AddColumns(list);
  auto header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 3);
  // A click on "Size": the header's click, then the list's column click.
  Click(POINT{10 + 130, 10 + 5});
  // The exact comparison also fixes the order: the column click is logged before the header's item
  // click.
  EXPECT_EQ(g_notes, (std::vector<std::pair<UINT, int>>{{LVN_COLUMNCLICK, 1}, {HDN_ITEMCLICKW, 1}}));
  // Dragging the divider after "Name" from 100 to 130.
  g_notes.clear();
  FeedMouseButton(WM_LBUTTONDOWN, POINT{10 + 100, 10 + 5});
  PumpUntilIdle();
  FeedMouseMove(POINT{10 + 120, 10 + 5});
  PumpUntilIdle();
  // The last move stopped at 120, so a width of 130 shows that the release point counts.
  FeedMouseButton(WM_LBUTTONUP, POINT{10 + 130, 10 + 5});
  PumpUntilIdle();
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 130);
  EXPECT_EQ(g_notes, (std::vector<std::pair<UINT, int>>{{HDN_BEGINTRACKW, 0}, {HDN_ENDTRACKW, 0}, {HDN_ITEMCHANGEDW, 0}}));
  // Column texts within the caller's size.
  char16_t buf[3];
  LVCOLUMNW col;
  col.mask = LVCF_TEXT | LVCF_FMT;
  col.pszText = buf;
  col.cchTextMax = 3;
  ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, 2, reinterpret_cast<LPARAM>(&col)));
  // Three characters of room leave two for the text and one for the terminator.
  EXPECT_EQ(std::u16string(buf), u"Ki");
  EXPECT_EQ(col.fmt, LVCFMT_CENTER);
  // A disabled header takes no click and no drag.
  EnableWindow(header, FALSE);
  g_notes.clear();
  // "Name" is now 130 wide, so this point is on its divider and serves both the click and the
  // drag. An enabled header would have made the column 180 wide.
  Click(POINT{10 + 130, 10 + 5});
  FeedMouseButton(WM_LBUTTONDOWN, POINT{10 + 130, 10 + 5});
  FeedMouseButton(WM_LBUTTONUP, POINT{10 + 180, 10 + 5});
  PumpUntilIdle();
  EXPECT_TRUE(g_notes.empty());
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 130);
}

TEST_F(ListViewTest, OwnerDataAndOwnerDrawnRows) {
  HWND data = Make(LVS_OWNERDATA, {10, 10, 260, 100});
  AddColumns(data);
  // Only a count is set; the list stores no rows and asks HostProc for each text.
  SendMessageW(data, LVM_SETITEMCOUNT, 1000, 0);
  EXPECT_EQ(SendMessageW(data, LVM_GETITEMCOUNT, 0, 0), 1000);
  char16_t buf[16];
  LVITEMW get;
  get.iSubItem = 2;
  get.pszText = buf;
  get.cchTextMax = 16;
  EXPECT_EQ(SendMessageW(data, LVM_GETITEMTEXTW, 123, reinterpret_cast<LPARAM>(&get)), 7);
  EXPECT_EQ(std::u16string(buf), u"row 3/2");
  // The text supplied by the parent is cut in the same way: "row" and the terminator fill the 4
  // characters.
  get.cchTextMax = 4;
  EXPECT_EQ(SendMessageW(data, LVM_GETITEMTEXTW, 123, reinterpret_cast<LPARAM>(&get)), 3);
  EXPECT_EQ(std::u16string(buf), u"row");
  EXPECT_EQ(SendMessageW(data, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&get)), -1);  // items are the parent's
  Click(POINT{20, 10 + 17 + 5});
  EXPECT_EQ(SendMessageW(data, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED | LVNI_FOCUSED), 0);

  // Owner drawn: measured when made and when moved; each visible row drawn.
  HWND drawn = Make(LVS_OWNERDRAWFIXED, {10, 110, 260, 110 + 17 + 45});
  // Creating the list measures once; the WM_SETFONT that Make sends afterwards adds no second
  // request.
  EXPECT_EQ(g_measures, 1);
  AddColumns(drawn);
  for (int i = 0; i < 4; ++i) {
    LVITEMW item;
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<char16_t*>(u"x");
    SendMessageW(drawn, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  // Drops any drawing logged so far, so only the following update counts.
  g_drawn.clear();
  UpdateWindow(drawn);
  // Row 2 starts at 40 and is partly visible, row 3 would start at 60 and is not drawn. Each row
  // comes once, whatever the number of columns.
  EXPECT_EQ(g_drawn, (std::vector<UINT>{0, 1, 2}));  // 20-pixel rows, 45 pixels below the header
  // As the toolkit's list does after a font change: WM_WINDOWPOSCHANGED at its size.
  WINDOWPOS pos;
  pos.hwnd = drawn;
  pos.cx = 250;
  pos.cy = 17 + 45;
  pos.flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  // The size is the current one, 250 by 62, so the message alone triggers measuring, without a
  // real resize.
  SendMessageW(drawn, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  EXPECT_EQ(g_measures, 2);
  // A real resize brings exactly one more measure request.
  SetWindowPos(drawn, nullptr, 0, 0, 250, 17 + 80, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(g_measures, 3);
}

}  // namespace
}  // namespace zel::ui
