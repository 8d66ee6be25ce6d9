// The predefined controls driven through the input routing and their
// messages: buttons of every kind, statics, single- and multi-line edits,
// list boxes and combo boxes, with the notifications their parent gets and
// the text bounds of every text-returning message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <future>
#include <thread>

#include "platform/ui/window/clipboard.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

struct Event {
  int id;
  UINT code;
  bool operator==(const Event&) const = default;
};
std::vector<Event> g_events;
std::vector<DRAWITEMSTRUCT> g_draws;
std::vector<HGDIOBJ> g_draw_fonts;  // the font the DC of each draw had
UINT g_measure_height = 0;
int g_measures = 0;

LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_COMMAND: g_events.push_back(Event{LOWORD(w), HIWORD(w)}); return 0;
    case WM_DRAWITEM:
      g_draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
      g_draw_fonts.push_back(GetCurrentObject(g_draws.back().hDC, OBJ_FONT));
      return TRUE;
    case WM_MEASUREITEM:
      ++g_measures;
      if (g_measure_height != 0) reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = g_measure_height;
      return TRUE;
    default: return DefWindowProcW(h, m, w, l);
  }
}

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestFont(true);
    RegisterPredefinedClasses();
    WNDCLASSEXW c;
    c.lpfnWndProc = ParentProc;
    c.lpszClassName = u"ControlHost";
    c.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    RegisterClassExW(&c);
    host_ = CreateWindowExW(0, u"ControlHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
    SetForegroundWindow(host_);
    font_ = CreateFont(8);
    g_events.clear();
    g_draws.clear();
    g_measures = 0;
    g_measure_height = 0;
  }
  void TearDown() override {
    DestroyWindow(host_);
    DeleteObject(font_);
  }
  static HFONT CreateFont(int points) {
    LOGFONTW lf;
    lf.lfHeight = -MulDiv(points, 96, 72);
    return CreateFontIndirectW(&lf);
  }
  HWND Make(const char16_t* cls, const char16_t* text, DWORD style, int id, RECT r) {
    HWND h = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, host_, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)),
                             nullptr, nullptr);
    if (h != nullptr) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
    return h;
  }
  // A click at a client point of the host.
  void Click(POINT p, int clicks = 1) {
    for (int i = 0; i < clicks; ++i) {
      FeedMouseButton(WM_LBUTTONDOWN, p);
      PumpUntilIdle();
      FeedMouseButton(WM_LBUTTONUP, p);
      PumpUntilIdle();
    }
  }
  void Key(UINT vk) {
    FeedKey(vk, true);
    PumpUntilIdle();
    FeedKey(vk, false);
    PumpUntilIdle();
  }
  void Type(const char* keys) {
    for (const char* k = keys; *k != 0; ++k) Key(static_cast<UINT>(*k >= 'a' && *k <= 'z' ? *k - 'a' + 'A' : *k));
  }
  std::u16string Text(HWND h) { return GetWindowTextString(h); }
  zel::test::TempRoot root_;
  HWND host_ = nullptr;
  HFONT font_ = nullptr;
};

// A radio button is round: its box's corners show the background, its
// middle the dot when checked; a check box is square.
TEST_F(ControlsTest, RadioButtonsAreRoundCheckBoxesSquare) {
  HWND check = Make(u"Button", u"Check", BS_AUTOCHECKBOX, 10, {10, 10, 110, 30});
  HWND radio = Make(u"Button", u"One", BS_AUTORADIOBUTTON, 11, {10, 40, 110, 60});
  SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
  UpdateWindow(host_);
  PumpUntilIdle();
  Surface all;
  ASSERT_TRUE(ComposeWindow(host_, &all));
  const std::uint32_t frame = PixelFromColor(GetSysColor(COLOR_WINDOWFRAME));
  const std::uint32_t window = PixelFromColor(GetSysColor(COLOR_WINDOW));
  const std::uint32_t dot = PixelFromColor(GetSysColor(COLOR_WINDOWTEXT));
  const std::uint32_t face = PixelFromColor(GetSysColor(COLOR_BTNFACE));
  // The 13-pixel box at the left, centred on the button's height.
  auto at = [&](int top, int x, int y) { return all.At(10 + x, top + (20 - 13) / 2 + y) & 0xFFFFFF; };
  EXPECT_EQ(at(10, 0, 0), frame);
  EXPECT_EQ(at(10, 12, 12), frame);
  EXPECT_EQ(at(40, 0, 0), face);
  EXPECT_EQ(at(40, 12, 0), face);
  EXPECT_EQ(at(40, 0, 12), face);
  EXPECT_EQ(at(40, 12, 12), face);
  EXPECT_EQ(at(40, 0, 6), frame);  // the ring at the middle of each side
  EXPECT_EQ(at(40, 6, 0), frame);
  EXPECT_EQ(at(40, 3, 3), window);  // inside the ring, outside the dot
  EXPECT_EQ(at(40, 6, 6), dot);
}

TEST_F(ControlsTest, ButtonsOfEveryKind) {
  HWND check = Make(u"Button", u"Check", BS_AUTOCHECKBOX | WS_TABSTOP, 10, {10, 10, 110, 30});
  HWND tri = Make(u"Button", u"Three", BS_AUTO3STATE, 11, {10, 40, 110, 60});
  HWND r1 = Make(u"Button", u"One", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, {10, 70, 110, 90});
  HWND r2 = Make(u"Button", u"Two", BS_AUTORADIOBUTTON, 13, {10, 100, 110, 120});
  HWND r3 = Make(u"Button", u"Three", BS_AUTORADIOBUTTON, 14, {10, 130, 110, 150});
  HWND push = Make(u"Button", u"Go", BS_PUSHBUTTON | BS_NOTIFY | WS_GROUP, 15, {200, 10, 280, 40});
  HWND owner = Make(u"Button", u"", BS_OWNERDRAW, 16, {200, 50, 280, 80});
  HWND group = Make(u"Button", u"Group", BS_GROUPBOX, 17, {190, 100, 390, 200});
  ASSERT_NE(group, nullptr);

  // Clicks through the input routing; table of what each changes.
  const struct {
    POINT at;
    HWND button;
    WPARAM check_after;
  } clicks[] = {
      {{20, 20}, check, BST_CHECKED},   {{20, 20}, check, BST_UNCHECKED}, {{20, 50}, tri, BST_CHECKED},
      {{20, 50}, tri, BST_INDETERMINATE}, {{20, 50}, tri, BST_UNCHECKED}, {{20, 80}, r1, BST_CHECKED},
      {{20, 110}, r2, BST_CHECKED},
  };
  for (const auto& c : clicks) {
    g_events.clear();
    Click(c.at);
    EXPECT_EQ(SendMessageW(c.button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.check_after));
    EXPECT_EQ(g_events, (std::vector<Event>{{GetDlgCtrlID(c.button), BN_CLICKED}}));
  }
  // The automatic radio buttons of one group: one checked, the tab stop with it.
  EXPECT_EQ(IsDlgButtonChecked(host_, 12), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(host_, 14), BST_UNCHECKED);
  EXPECT_TRUE(GetWindowLongPtrW(r2, GWL_STYLE) & WS_TABSTOP);
  EXPECT_FALSE(GetWindowLongPtrW(r1, GWL_STYLE) & WS_TABSTOP);
  EXPECT_EQ(GetFocus(), r2);
  CheckRadioButton(host_, 12, 14, 14);
  EXPECT_EQ(IsDlgButtonChecked(host_, 13), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(host_, 14), BST_CHECKED);
  (void)r3;

  // A press shows the push button pushed; leaving it and letting go is no click.
  g_events.clear();
  FeedMouseButton(WM_LBUTTONDOWN, POINT{220, 20});
  PumpUntilIdle();
  EXPECT_EQ(SendMessageW(push, BM_GETSTATE, 0, 0) & (BST_PUSHED | BST_FOCUS), static_cast<LRESULT>(BST_PUSHED | BST_FOCUS));
  FeedMouseMove(POINT{300, 250});
  PumpUntilIdle();
  EXPECT_EQ(SendMessageW(push, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  FeedMouseButton(WM_LBUTTONUP, POINT{300, 250});
  PumpUntilIdle();
  EXPECT_EQ(g_events, (std::vector<Event>{{15, BN_SETFOCUS}}));
  // The space bar clicks it; BS_NOTIFY tells the focus leaving.
  g_events.clear();
  Key(VK_SPACE);
  SetFocus(check);
  EXPECT_EQ(g_events, (std::vector<Event>{{15, BN_CLICKED}, {15, BN_KILLFOCUS}}));
  EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), 0);  // push buttons have no check state

  // Owner drawn: the parent draws it, pushed while pressed.
  g_draws.clear();
  FeedMouseButton(WM_LBUTTONDOWN, POINT{220, 60});
  PumpUntilIdle();
  ASSERT_FALSE(g_draws.empty());
  EXPECT_EQ(g_draws.back().CtlType, ODT_BUTTON);
  EXPECT_EQ(g_draws.back().CtlID, 16u);
  EXPECT_EQ(g_draws.back().hwndItem, owner);
  EXPECT_EQ(g_draws.back().itemState & (ODS_SELECTED | ODS_FOCUS), ODS_SELECTED | ODS_FOCUS);
  EXPECT_EQ(g_draws.back().rcItem, (RECT{0, 0, 80, 30}));
  FeedMouseButton(WM_LBUTTONUP, POINT{220, 60});
  PumpUntilIdle();
  EXPECT_EQ(g_draws.back().itemState & ODS_SELECTED, 0u);

  // A group box lets the pointer through to what is under it.
  EXPECT_EQ(WindowFromPoint(POINT{300, 150}), host_);
  // BM_SETSTYLE changes the kind, as the dialog manager does for defaults.
  SendMessageW(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(SendMessageW(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  // Disabled buttons take no click.
  EnableWindow(check, FALSE);
  g_events.clear();
  SendMessageW(check, BM_CLICK, 0, 0);
  EXPECT_TRUE(g_events.empty());
}

// A group box inside another, made after it as a template makes them: both
// frames show, and the controls inside show over both.
TEST_F(ControlsTest, ANestedGroupBoxShowsInsideTheOneAroundIt) {
  Make(u"Button", u"Outer", BS_GROUPBOX, 40, {10, 10, 300, 200});
  Make(u"Button", u"Inner", BS_GROUPBOX, 41, {20, 40, 290, 120});
  Make(u"Button", u"Check", BS_AUTOCHECKBOX, 42, {30, 70, 130, 90});
  UpdateWindow(host_);
  PumpUntilIdle();
  Surface all;
  ASSERT_TRUE(ComposeWindow(host_, &all));
  const std::uint32_t shadow = PixelFromColor(GetSysColor(COLOR_BTNSHADOW));
  const std::uint32_t frame = PixelFromColor(GetSysColor(COLOR_WINDOWFRAME));
  auto at = [&](int x, int y) { return all.At(x, y) & 0xFFFFFF; };
  EXPECT_EQ(at(10, 150), shadow) << "the outer frame's left side";
  EXPECT_EQ(at(20, 110), shadow) << "the inner frame's left side";
  EXPECT_EQ(at(290 - 1, 110), shadow) << "the inner frame's right side";
  EXPECT_EQ(at(150, 120 - 1), shadow) << "the inner frame's bottom";
  EXPECT_EQ(at(30, 70 + (20 - 13) / 2), frame) << "the check box over both";
}

TEST_F(ControlsTest, StaticsNotifyOnlyWhenAsked) {
  HWND plain = Make(u"Static", u"&Plain", SS_LEFT, 20, {10, 10, 110, 30});
  HWND notify = Make(u"Static", u"Notify", SS_NOTIFY | SS_CENTER, 21, {10, 40, 110, 60});
  Click(POINT{20, 20});
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(WindowFromPoint(POINT{20, 20}), host_);
  Click(POINT{20, 50});
  EXPECT_EQ(g_events, (std::vector<Event>{{21, STN_CLICKED}}));
  HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(IDI_WARNING));
  EXPECT_EQ(SendMessageW(notify, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)), 0);
  EXPECT_EQ(SendMessageW(notify, STM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(icon));
  EXPECT_EQ(SendMessageW(notify, STM_SETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(icon));
  EXPECT_EQ(Text(plain), u"&Plain");
  EXPECT_EQ(SendMessageW(plain, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(ControlsTest, SingleLineEditTypingLimitStylesAndSelection) {
  HWND edit = Make(u"Edit", u"", ES_AUTOHSCROLL | WS_TABSTOP, 30, {10, 10, 200, 30});
  HWND number = Make(u"Edit", u"", ES_NUMBER | ES_UPPERCASE, 31, {10, 40, 200, 60});
  HWND upper = Make(u"Edit", u"", ES_UPPERCASE, 32, {10, 70, 200, 90});
  HWND ro = Make(u"Edit", u"fixed", ES_READONLY, 33, {10, 100, 200, 120});
  SetFocus(edit);
  g_events.clear();
  Type("ab1");
  EXPECT_EQ(Text(edit), u"ab1");
  // Each typed character: EN_UPDATE then EN_CHANGE.
  ASSERT_EQ(g_events.size(), 6u);
  EXPECT_EQ(g_events[0], (Event{30, EN_UPDATE}));
  EXPECT_EQ(g_events[1], (Event{30, EN_CHANGE}));
  EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
  // The limit: what does not fit is dropped and EN_MAXTEXT told.
  SendMessageW(edit, EM_LIMITTEXT, 4, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 4);
  g_events.clear();
  Type("cd");
  EXPECT_EQ(Text(edit), u"ab1c");
  EXPECT_EQ(g_events.back(), (Event{30, EN_MAXTEXT}));
  // Selection: Home, Shift+Right twice, then typing replaces it.
  Key(VK_HOME);
  FeedKey(VK_SHIFT, true);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  FeedKey(VK_SHIFT, false);
  DWORD a = 9, b = 9;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 2u);
  Type("z");
  EXPECT_EQ(Text(edit), u"z1c");
  Key(VK_BACK);
  Key(VK_END);
  Key(VK_BACK);
  EXPECT_EQ(Text(edit), u"1");
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"Yes"));
  EXPECT_EQ(Text(edit), u"Yes");
  // WM_SETTEXT clears the modified flag and the selection.
  SetWindowTextW(edit, u"new");
  EXPECT_FALSE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
  EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), 0);
  // Styles: digits only; upper case; read-only keeps its text.
  SetFocus(number);
  Type("a1b2");
  EXPECT_EQ(Text(number), u"12");
  SetFocus(upper);
  Type("ink");
  EXPECT_EQ(Text(upper), u"INK");
  SetFocus(ro);
  Type("x");
  Key(VK_BACK);
  EXPECT_EQ(Text(ro), u"fixed");
  SendMessageW(ro, EM_SETREADONLY, FALSE, 0);
  Type("x");
  EXPECT_EQ(Text(ro), u"xfixed");
  // A click puts the caret between the characters under it (cells 6 wide).
  Click(POINT{10 + 1 + 13, 110});
  SendMessageW(ro, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(b, 2u);
  // Focus notifications.
  g_events.clear();
  SetFocus(edit);
  EXPECT_EQ(g_events, (std::vector<Event>{{33, EN_KILLFOCUS}, {30, EN_SETFOCUS}}));
}

TEST_F(ControlsTest, MultiLineEditLinesScrollingAndTheFormattingRectangle) {
  // 11-pixel lines in the 8-point test font: 3 lines in a 35-pixel edit.
  HWND edit = Make(u"Edit", u"", ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, 40, {10, 10, 200, 45});
  SetWindowTextW(edit, u"one\r\ntwo\r\nthree\r\nfour\r\nfive");
  EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 5);
  EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 2, 0), 10);
  EXPECT_EQ(SendMessageW(edit, EM_LINELENGTH, 10, 0), 5);
  EXPECT_EQ(SendMessageW(edit, EM_LINEFROMCHAR, 16, 0), 3);
  EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 9, 0), -1);
  const RECT fr = [&] {
    RECT r;
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r;
  }();
  EXPECT_EQ(fr, (RECT{1, 1, 189, 34}));
  // Scrolling by message, scroll bar codes and wheel; never past the last line.
  g_events.clear();
  SendMessageW(edit, EM_LINESCROLL, 0, 2);
  EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
  EXPECT_EQ(g_events, (std::vector<Event>{{40, EN_VSCROLL}}));
  const struct {
    WPARAM code;
    LRESULT first;
  } scrolls[] = {{SB_LINEUP, 1}, {SB_PAGEDOWN, 4}, {SB_LINEDOWN, 4}, {SB_TOP, 0}, {SB_BOTTOM, 2},
                 {MAKEWPARAM(SB_THUMBPOSITION, 1), 1}};
  for (const auto& s : scrolls) {
    SendMessageW(edit, WM_VSCROLL, s.code, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), s.first) << s.code;
  }
  SendMessageW(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 4);
  // The caret brought into view.
  SendMessageW(edit, EM_SETSEL, 0, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // Typing Enter breaks the line; arrows move between lines by column.
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 2, 2);
  Key(VK_RETURN);
  EXPECT_EQ(Text(edit).substr(0, 10), u"on\r\ne\r\ntwo");
  Key(VK_DOWN);
  DWORD a = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), 0);
  EXPECT_EQ(a, 7u);  // the start of "two", the column of "e"
  Key(VK_HOME);
  Key(VK_BACK);  // joins the line with the one before
  EXPECT_EQ(Text(edit).substr(0, 8), u"on\r\netwo");
  // A smaller formatting rectangle: fewer lines fit.
  RECT small{1, 1, 189, 12};
  SendMessageW(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&small));
  SendMessageW(edit, EM_SETSEL, 8, 8);
  EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
}

TEST_F(ControlsTest, MultiLineEditsWithoutAutoHScrollWrapAtWords) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, font_);
  SIZE fits{0, 0};
  GetTextExtentPoint32W(dc, u"alpha beta ", 11, &fits);
  // The formatting rectangle (one pixel inside) is as wide as "alpha beta ".
  const int width = fits.cx + 2;
  auto lines_of = [&](HWND edit) {
    std::vector<std::u16string> out;
    const auto n = SendMessageW(edit, EM_GETLINECOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char16_t buf[64] = {};
      buf[0] = 63;
      const auto len = SendMessageW(edit, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
      out.emplace_back(buf, static_cast<std::size_t>(len));
    }
    return out;
  };
  const struct {
    const char* what;
    DWORD style;
    const char16_t* text;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"at the space after a word", 0, u"alpha beta gamma", {u"alpha beta ", u"gamma"}},
      {"spaces stay on their line", 0, u"alpha beta    gamma", {u"alpha beta    ", u"gamma"}},
      {"hard breaks kept", 0, u"alpha\r\nbeta gamma delta", {u"alpha", u"beta gamma ", u"delta"}},
      {"empty lines kept", 0, u"alpha\r\n\r\nbeta", {u"alpha", u"", u"beta"}},
      {"no wrap with ES_AUTOHSCROLL", ES_AUTOHSCROLL, u"alpha beta gamma", {u"alpha beta gamma"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    HWND edit = Make(u"Edit", k.text, ES_MULTILINE | k.style, 50, {10, 10, 10 + width, 80});
    EXPECT_EQ(lines_of(edit), k.lines);
    DestroyWindow(edit);
  }
  // A word wider than the line breaks inside it; no line is wider than the
  // rectangle and nothing is lost.
  const std::u16string word = u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz";
  HWND edit = Make(u"Edit", word.c_str(), ES_MULTILINE, 51, {10, 10, 10 + width, 80});
  const auto lines = lines_of(edit);
  ASSERT_GE(lines.size(), 2u);
  std::u16string joined;
  for (const auto& l : lines) {
    SIZE sz{0, 0};
    GetTextExtentPoint32W(dc, l.data(), static_cast<int>(l.size()), &sz);
    EXPECT_LE(sz.cx, width - 2);
    EXPECT_FALSE(l.empty());
    joined += l;
  }
  EXPECT_EQ(joined, word);
  DeleteDC(dc);
  // Typing moves the wrap; Down goes to the wrapped line.
  SetWindowTextW(edit, u"alpha beta");
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 10, 10);
  Type(" gam");
  EXPECT_EQ(lines_of(edit), (std::vector<std::u16string>{u"alpha beta ", u"gam"}));
  EXPECT_EQ(SendMessageW(edit, EM_LINEFROMCHAR, 12, 0), 1);
}

TEST_F(ControlsTest, EditsCopyCutAndPasteThroughTheClipboard) {
  HWND source = Make(u"Edit", u"hello world", ES_AUTOHSCROLL, 60, {10, 10, 200, 30});
  HWND target = Make(u"Edit", u"", ES_AUTOHSCROLL, 61, {10, 40, 200, 60});
  HWND multi = Make(u"Edit", u"", ES_MULTILINE | ES_AUTOHSCROLL, 62, {10, 70, 200, 120});
  HWND secret = Make(u"Edit", u"pass", ES_PASSWORD, 63, {10, 130, 200, 150});
  HWND fixed = Make(u"Edit", u"fixed", ES_READONLY, 64, {10, 160, 200, 180});
  auto clipboard = [] {
    std::u16string t;
    if (!OpenClipboard(nullptr)) return std::u16string(u"(busy)");
    if (!GetClipboardText(&t)) t = u"(none)";
    CloseClipboard();
    return t;
  };
  auto chord = [&](UINT modifier, UINT vk) {
    FeedKey(modifier, true);
    Key(vk);
    FeedKey(modifier, false);
    PumpUntilIdle();
  };
  // Ctrl+C copies the selection, Ctrl+V replaces the target's selection.
  SetFocus(source);
  SendMessageW(source, EM_SETSEL, 0, 5);
  chord(VK_CONTROL, 'C');
  EXPECT_EQ(clipboard(), u"hello");
  EXPECT_EQ(GetClipboardOwner(), source);
  SetFocus(target);
  g_events.clear();
  chord(VK_CONTROL, 'V');
  EXPECT_EQ(Text(target), u"hello");
  EXPECT_EQ(g_events, (std::vector<Event>{{61, EN_UPDATE}, {61, EN_CHANGE}}));
  EXPECT_EQ(SendMessageW(target, EM_GETMODIFY, 0, 0), TRUE);
  // Ctrl+X cuts; Shift+Insert pastes, Ctrl+Insert copies, Shift+Delete cuts.
  SetFocus(source);
  SendMessageW(source, EM_SETSEL, 5, 11);
  chord(VK_CONTROL, 'X');
  EXPECT_EQ(Text(source), u"hello");
  EXPECT_EQ(clipboard(), u" world");
  SendMessageW(source, EM_SETSEL, 0, 0);
  chord(VK_SHIFT, VK_INSERT);
  EXPECT_EQ(Text(source), u" worldhello");
  SendMessageW(source, EM_SETSEL, 6, 11);
  chord(VK_CONTROL, VK_INSERT);
  EXPECT_EQ(clipboard(), u"hello");
  chord(VK_SHIFT, VK_DELETE);
  EXPECT_EQ(Text(source), u" world");
  // By message; lines: a single-line edit takes the first, a multi-line one all.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardText(u"one\r\ntwo");
  CloseClipboard();
  SetWindowTextW(target, u"");
  SendMessageW(target, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(target), u"one");
  SendMessageW(multi, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(multi), u"one\r\ntwo");
  // A password is never copied; a read-only edit copies but keeps its text.
  SendMessageW(secret, EM_SETSEL, 0, -1);
  SendMessageW(secret, WM_COPY, 0, 0);
  SendMessageW(secret, WM_CUT, 0, 0);
  EXPECT_EQ(clipboard(), u"one\r\ntwo");
  EXPECT_EQ(Text(secret), u"pass");
  SendMessageW(fixed, EM_SETSEL, 0, -1);
  SendMessageW(fixed, WM_CUT, 0, 0);
  EXPECT_EQ(Text(fixed), u"fixed");
  SendMessageW(fixed, WM_COPY, 0, 0);
  EXPECT_EQ(clipboard(), u"fixed");
  SendMessageW(fixed, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(fixed), u"fixed");
  // While another thread holds the clipboard open, nothing is pasted.
  std::promise<void> opened, done;
  std::thread holder([&] {
    EXPECT_TRUE(OpenClipboard(nullptr));
    opened.set_value();
    done.get_future().wait();
    CloseClipboard();
  });
  opened.get_future().wait();
  SetWindowTextW(target, u"");
  SendMessageW(target, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(target), u"");
  EXPECT_FALSE(OpenClipboard(nullptr));
  done.set_value();
  holder.join();
  SendMessageW(target, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(target), u"fixed");
}

TEST_F(ControlsTest, TextMessagesNeverWritePastTheSizeGiven) {
  HWND edit = Make(u"Edit", u"abcdef", ES_MULTILINE, 50, {10, 10, 200, 60});
  const struct {
    WPARAM size;
    LRESULT copied;
    std::u16string buffer;
  } cases[] = {
      {0, 0, u"#########"}, {1, 0, std::u16string(1, u'\0') + u"########"}, {3, 2, std::u16string(u"ab") + u'\0' + u"######"},
      {7, 6, std::u16string(u"abcdef") + u'\0' + u"##"}, {9, 6, std::u16string(u"abcdef") + u'\0' + u"##"},
  };
  for (const auto& c : cases) {
    std::u16string buf(9, u'#');
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXT, c.size, reinterpret_cast<LPARAM>(buf.data())), c.copied) << c.size;
    EXPECT_EQ(buf, c.buffer) << c.size;
  }
  // EM_GETLINE: the buffer's first word is its size; no terminator is added.
  SetWindowTextW(edit, u"first\r\nsecond");
  const struct {
    WORD size;
    LRESULT copied;
    std::u16string buffer;
  } lines[] = {{0, 0, std::u16string(1, u'\0') + u"#######"}, {3, 3, u"sec#####"}, {8, 6, u"second##"}};
  for (const auto& c : lines) {
    std::u16string buf(8, u'#');
    buf[0] = static_cast<char16_t>(c.size);
    EXPECT_EQ(SendMessageW(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf.data())), c.copied);
    EXPECT_EQ(buf, c.buffer) << c.size;
  }
  std::u16string buf(4, u'#');
  buf[0] = 4;
  EXPECT_EQ(SendMessageW(edit, EM_GETLINE, 7, reinterpret_cast<LPARAM>(buf.data())), 0);
  // The item texts of lists: their length and a terminator, nothing more.
  HWND list = Make(u"ListBox", u"", LBS_NOTIFY, 51, {10, 70, 200, 150});
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"cyan"));
  std::u16string item(8, u'#');
  EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 0, 0), 4);
  EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(item.data())), 4);
  EXPECT_EQ(item, std::u16string(u"cyan") + u'\0' + u"###");
  EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(item.data())), LB_ERR);
}

TEST_F(ControlsTest, ListBoxSelectionKeysWheelAndOwnerDrawing) {
  // 11-pixel items: 4 visible in 44 pixels.
  HWND list = Make(u"ListBox", u"", LBS_NOTIFY | LBS_SORT, 60, {10, 10, 110, 54});
  for (const char16_t* t : {u"magenta", u"Cyan", u"yellow", u"black", u"light cyan", u"gray"})
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  std::u16string buf(16, u'\0');
  const char16_t* sorted[] = {u"black", u"Cyan", u"gray", u"light cyan", u"magenta", u"yellow"};
  for (int i = 0; i < 6; ++i) {
    const LRESULT n = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
    EXPECT_EQ(buf.substr(0, static_cast<std::size_t>(n)), sorted[i]);
  }
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"CY")), 1);
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"cy")), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_SETITEMDATA, 2, 77), TRUE);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 2, 0), 77);
  // A click selects; keys move; each change notifies.
  Click(POINT{20, 10 + 11 + 5});
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  Key(VK_DOWN);
  Key(VK_END);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 5);
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 2);  // the selection scrolled into view
  EXPECT_EQ(g_events, (std::vector<Event>{{60, LBN_SETFOCUS}, {60, LBN_SELCHANGE}, {60, LBN_SELCHANGE}, {60, LBN_SELCHANGE}}));
  // The same item again: no notification. LB_SETCURSEL from the program: none either.
  g_events.clear();
  Key(VK_END);
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);
  SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 2);  // never past the last page
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
  SendMessageW(list, LB_SETHORIZONTALEXTENT, 300, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0), 300);
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 5);

  // Extended selection: click, Shift+click, Ctrl+click.
  HWND ext = Make(u"ListBox", u"", LBS_EXTENDEDSEL, 61, {150, 10, 250, 120});
  for (const char16_t* t : {u"a", u"b", u"c", u"d", u"e"}) SendMessageW(ext, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  Click(POINT{160, 10 + 5});
  FeedKey(VK_SHIFT, true);
  Click(POINT{160, 10 + 33 + 5});
  FeedKey(VK_SHIFT, false);
  FeedKey(VK_CONTROL, true);
  Click(POINT{160, 10 + 11 + 5});
  FeedKey(VK_CONTROL, false);
  int items[5] = {};
  ASSERT_EQ(SendMessageW(ext, LB_GETSELCOUNT, 0, 0), 3);
  ASSERT_EQ(SendMessageW(ext, LB_GETSELITEMS, 5, reinterpret_cast<LPARAM>(items)), 3);
  EXPECT_EQ(std::vector<int>(items, items + 3), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(SendMessageW(ext, LB_SETCURSEL, 0, 0), LB_ERR);
  SendMessageW(ext, LB_SETSEL, FALSE, -1);
  EXPECT_EQ(SendMessageW(ext, LB_GETSELCOUNT, 0, 0), 0);

  // Owner drawn, fixed height, without strings: the parent measures once and
  // draws each visible item with its data.
  g_measure_height = 20;
  HWND drawn = Make(u"ListBox", u"", LBS_OWNERDRAWFIXED, 62, {260, 10, 360, 50});
  SendMessageW(drawn, LB_ADDSTRING, 0, 1001);
  SendMessageW(drawn, LB_ADDSTRING, 0, 1002);
  SendMessageW(drawn, LB_ADDSTRING, 0, 1003);
  SendMessageW(drawn, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(SendMessageW(drawn, LB_GETITEMHEIGHT, 0, 0), 20);
  EXPECT_EQ(SendMessageW(drawn, LB_GETITEMDATA, 2, 0), 1003);
  g_draws.clear();
  UpdateWindow(drawn);
  EXPECT_EQ(g_measures, 1);
  ASSERT_EQ(g_draws.size(), 2u);  // two 20-pixel items fit
  EXPECT_EQ(g_draws[0].itemData, 1001u);
  EXPECT_EQ(g_draws[1].itemState & ODS_SELECTED, ODS_SELECTED);
  EXPECT_EQ(g_draws[1].rcItem, (RECT{0, 20, 100, 40}));
  EXPECT_EQ(g_draws[1].CtlType, ODT_LISTBOX);
}

// A combo box placed again with a taller height (as a dialog's code lays
// its controls out) keeps its field's height; the height is the dropped
// list's, as the template's is. A drop-down's edit follows the width.
TEST_F(ControlsTest, ComboBoxesPlacedAgainKeepTheirFieldAndDropToTheNewHeight) {
  for (DWORD kind : {CBS_DROPDOWNLIST, CBS_DROPDOWN}) {
    SCOPED_TRACE(kind);
    HWND combo = Make(u"ComboBox", u"", kind | WS_TABSTOP, 71, {10, 10, 110, 110});
    RECT r;
    GetWindowRect(combo, &r);
    const int field = r.bottom - r.top;
    for (int i = 0; i < 12; ++i) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Glossy"));
    SetWindowPos(combo, nullptr, 10, 10, 200, 64, SWP_NOZORDER);
    GetWindowRect(combo, &r);
    EXPECT_EQ(r.bottom - r.top, field);
    EXPECT_EQ(r.right - r.left, 200);
    RECT dropped{};
    SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.top, r.bottom);
    EXPECT_EQ(dropped.bottom - dropped.top, 64 - field + 2);  // the rest of 64 and the list's border
    COMBOBOXINFO info;
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    if (kind == CBS_DROPDOWN) {
      ASSERT_NE(info.hwndItem, nullptr);
      RECT er;
      GetWindowRect(info.hwndItem, &er);
      EXPECT_GT(er.right - er.left, 150);
    }
    // Dropped: the list below the field, as high as the rest of 64.
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    RECT lr;
    GetWindowRect(info.hwndList, &lr);
    EXPECT_EQ(lr.top, r.bottom);
    EXPECT_LE(lr.bottom - lr.top, 64 - field + 2);
    EXPECT_GT(lr.bottom - lr.top, 2 * 11);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    DestroyWindow(combo);
  }
}

TEST_F(ControlsTest, ComboBoxesDropTheirListAndNotify) {
  // The template's height (100) is the dropped height; the field is 17 high.
  HWND combo = Make(u"ComboBox", u"", CBS_DROPDOWNLIST | WS_TABSTOP, 70, {10, 10, 110, 110});
  RECT r;
  GetWindowRect(combo, &r);
  EXPECT_EQ(r.bottom - r.top, 17);
  for (const char16_t* t : {u"Plain", u"Glossy", u"Matte"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(Text(combo), u"Glossy");
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 2, 0), 5);
  std::u16string buf(8, u'#');
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buf.data())), 5);
  EXPECT_EQ(buf.substr(0, 6), std::u16string(u"Matte") + u'\0');
  SendMessageW(combo, CB_SETITEMDATA, 0, 5);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 0, 0), 5);
  EXPECT_EQ(SendMessageW(combo, CB_SETDROPPEDWIDTH, 50, 0), 100);  // never below the control's width
  SendMessageW(combo, CB_SETDROPPEDWIDTH, 160, 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), 160);

  COMBOBOXINFO info;
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  EXPECT_EQ(info.hwndCombo, combo);
  ASSERT_NE(info.hwndList, nullptr);
  EXPECT_FALSE(IsWindowVisible(info.hwndList));
  EXPECT_FALSE(GetComboBoxInfo(host_, &info));

  // A click drops the list below the field at the dropped width.
  g_events.clear();
  Click(POINT{20, 15});
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_TRUE(IsWindowVisible(info.hwndList));
  RECT lr;
  GetWindowRect(info.hwndList, &lr);
  EXPECT_EQ(lr.left, 10);
  EXPECT_EQ(lr.top, 27);
  EXPECT_EQ(lr.right - lr.left, 160);
  EXPECT_EQ(lr.bottom - lr.top, 3 * 11 + 2);  // three items, less than the dropped height
  // A click on the third item selects it and closes the list.
  Click(POINT{20, 27 + 1 + 22 + 5});
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Text(combo), u"Matte");
  EXPECT_EQ(g_events, (std::vector<Event>{{70, CBN_SETFOCUS}, {70, CBN_DROPDOWN}, {70, CBN_SELCHANGE}, {70, CBN_SELENDOK},
                                          {70, CBN_CLOSEUP}}));
  // Keys and the wheel move the selection of the closed box.
  g_events.clear();
  Key(VK_UP);
  SendMessageW(combo, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  SendMessageW(combo, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);  // already the first
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(g_events, (std::vector<Event>{{70, CBN_SELCHANGE}, {70, CBN_SELCHANGE}}));
  // F4 drops, Escape closes and keeps the selection from before.
  Key(VK_F4);
  EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  Key(VK_ESCAPE);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 0, 0), 2);

  // An editable one: its edit field tells the parent of changes.
  HWND editable = Make(u"ComboBox", u"", CBS_DROPDOWN, 71, {150, 10, 250, 100});
  ASSERT_TRUE(GetComboBoxInfo(editable, &info));
  ASSERT_NE(info.hwndItem, editable);
  SetFocus(editable);
  EXPECT_EQ(GetFocus(), info.hwndItem);
  g_events.clear();
  Type("a");
  EXPECT_EQ(Text(editable), u"a");
  EXPECT_EQ(g_events, (std::vector<Event>{{71, CBN_EDITUPDATE}, {71, CBN_EDITCHANGE}}));

  // Owner drawn, fixed height: the field drawn by the parent as the combo's edit.
  g_measure_height = 16;
  HWND drawn = Make(u"ComboBox", u"", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 72, {260, 10, 360, 100});
  SendMessageW(drawn, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
  SendMessageW(drawn, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(SendMessageW(drawn, CB_GETITEMHEIGHT, 0, 0), 16);
  g_draws.clear();
  UpdateWindow(drawn);
  ASSERT_FALSE(g_draws.empty());
  EXPECT_EQ(g_draws.back().CtlType, ODT_COMBOBOX);
  EXPECT_EQ(g_draws.back().itemState & ODS_COMBOBOXEDIT, ODS_COMBOBOXEDIT);
  EXPECT_EQ(g_draws.back().itemID, 0u);
  EXPECT_EQ(g_draws.back().hwndItem, drawn);
  // The owner draws the field with the control's font.
  LOGFONTW log{};
  log.lfHeight = -11;
  HFONT font = CreateFontIndirectW(&log);
  SendMessageW(drawn, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  InvalidateRect(drawn, nullptr, TRUE);
  g_draws.clear();
  g_draw_fonts.clear();
  UpdateWindow(drawn);
  ASSERT_FALSE(g_draw_fonts.empty());
  EXPECT_EQ(g_draw_fonts.back(), static_cast<HGDIOBJ>(font));
  DestroyWindow(drawn);
  DeleteObject(font);
}

}  // namespace
}  // namespace zel::ui
