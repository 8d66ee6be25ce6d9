// The localized message box and the dialogs' control helpers.
#include "maintenance/uikit/ex_message_box.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <string>

#include "maintenance/uikit/control_utils.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/menu.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"

namespace zel::uikit::test {
namespace {

using namespace ::zel::ui;

class Bridge : public CommonStringSource {
 public:
  BOOL GetCommonString(const std::u16string& key, std::u16string* out) override {
    if (key != u"AppTitle") return FALSE;
    *out = u"Maintenance Tool";
    return TRUE;
  }
};

// What the box looked like while it was up, then the answer: a press of
// the title-bar close (which must do nothing) and a click of its first
// button.
struct Seen {
  bool up = false;
  std::u16string caption;
  bool close_enabled = true;
  bool still_up_after_close = false;
  bool owner_enabled = true;
};
thread_local Seen g_seen;
thread_local HWND g_owner = nullptr;

void AnswerBox(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = GetActiveWindow();
  if (box == nullptr || box == g_owner || !IsWindowVisible(box)) return;
  KillTimer(nullptr, id);
  g_seen.up = true;
  g_seen.caption = GetWindowTextString(box);
  g_seen.close_enabled = SystemCloseEnabled(box);
  g_seen.owner_enabled = g_owner != nullptr && IsWindowEnabled(g_owner);
  SendMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
  g_seen.still_up_after_close = IsWindow(box) && IsWindowVisible(box);
  SendMessageW(GetWindow(box, GW_CHILD) != nullptr ? GetDlgItem(box, IDOK) : nullptr, BM_CLICK, 0, 0);
  if (IsWindow(box) && IsWindowVisible(box)) SendMessageW(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
}

class ExMessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestFont(true);
    RegisterPredefinedClasses();
    g_seen = Seen{};
    owner_ = CreateWindowExW(0, u"Static", u"Owner", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, 0, 200, 100,
                             nullptr, nullptr, nullptr, nullptr);
    g_owner = owner_;
    SetActiveWindow(owner_);
  }
  void TearDown() override {
    RegisterClientBridge(nullptr);
    DestroyWindow(owner_);
    g_owner = nullptr;
    ResetSystemMetrics();
    CWnd::DeleteTempMap();
  }
  HWND owner_ = nullptr;
};

TEST_F(ExMessageBoxTest, CaptionFromTheBridgeNoCloseAndTheOwnerDisabledMeanwhile) {
  {
    CExMessageBox box(CWnd::FromHandle(owner_));
    EXPECT_EQ(box.Owner(), owner_);
    SetTimer(nullptr, 0, 1, AnswerBox);
    EXPECT_EQ(box.Show(u"Clean the heads?", MB_OK), IDOK);
    ASSERT_TRUE(g_seen.up);
    EXPECT_EQ(g_seen.caption, u"");
  }
  Bridge bridge;
  RegisterClientBridge(&bridge);
  g_seen = Seen{};
  CExMessageBox box(CWnd::FromHandle(owner_));
  SetTimer(nullptr, 0, 1, AnswerBox);
  EXPECT_EQ(box.Show(u"Clean the heads?", MB_YESNO), IDYES);
  ASSERT_TRUE(g_seen.up);
  EXPECT_EQ(g_seen.caption, u"Maintenance Tool");
  EXPECT_FALSE(g_seen.close_enabled);
  EXPECT_TRUE(g_seen.still_up_after_close);
  EXPECT_FALSE(g_seen.owner_enabled);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(GetActiveWindow(), owner_);
  // The owner's own system menu keeps its Close item.
  EXPECT_TRUE(SystemCloseEnabled(owner_));
  // A caption given wins over the bridge.
  g_seen = Seen{};
  SetTimer(nullptr, 0, 1, AnswerBox);
  EXPECT_EQ(box.Show(u"Text", MB_OK, u"Own"), IDOK);
  EXPECT_EQ(g_seen.caption, u"Own");
}

TEST_F(ExMessageBoxTest, LongCaptionsWidenTheText) {
  NONCLIENTMETRICSW m;
  m.lfMessageFont.lfHeight = -12;
  m.lfCaptionFont.lfHeight = -15;
  SetNonClientMetrics(m);
  const std::u16string caption = u"Printer maintenance and adjustment";  // 34 characters
  // m = 8 x 12 = 96, c = 34 x 15 = 510: (510 - 96) / 3 + 1 = 139 blanks.
  const std::u16string padded = CExMessageBox::PadToCaption(u"Go ahead", caption);
  EXPECT_EQ(padded, u"Go ahead" + std::u16string(139, u' '));
  EXPECT_EQ(CExMessageBox::PadToCaption(u"A text much longer than the caption is", u"Tool"),
            u"A text much longer than the caption is");
}

// While this thread's box is being made (its hook installed, not yet
// activated), a box of another thread comes and goes: each thread's box
// loses its Close item, and no hook is left behind on either thread.
HHOOK g_probe_hook = nullptr;
std::atomic<bool> g_other_ran{false};
Seen g_other_seen;

LRESULT ProbeHook(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_CREATEWND && !g_other_ran.exchange(true)) {
    std::thread other([] {
      RegisterPredefinedClasses();
      SetTimer(nullptr, 0, 1, AnswerBox);
      CExMessageBox(nullptr).Show(u"Other thread", MB_OK, u"Other");
      g_other_seen = g_seen;
    });
    other.join();
  }
  return CallNextHookEx(g_probe_hook, code, w, l);
}

TEST_F(ExMessageBoxTest, BoxesOfTwoThreadsKeepTheirOwnHooks) {
  g_other_ran = false;
  g_probe_hook = SetWindowsHookExW(WH_CBT, ProbeHook, nullptr, 0);
  CExMessageBox box(CWnd::FromHandle(owner_));
  SetTimer(nullptr, 0, 1, AnswerBox);
  EXPECT_EQ(box.Show(u"This thread", MB_OK, u"This"), IDOK);
  UnhookWindowsHookEx(g_probe_hook);
  ASSERT_TRUE(g_other_ran);
  EXPECT_TRUE(g_other_seen.up);
  EXPECT_EQ(g_other_seen.caption, u"Other");
  EXPECT_FALSE(g_other_seen.close_enabled);
  EXPECT_FALSE(g_seen.close_enabled);
  // Activated after the box: the owner keeps its Close item.
  EXPECT_EQ(GetActiveWindow(), owner_);
  EXPECT_TRUE(SystemCloseEnabled(owner_));
  HWND later = CreateWindowExW(0, u"Static", u"Later", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, 0, 50, 50,
                               nullptr, nullptr, nullptr, nullptr);
  SetActiveWindow(later);
  EXPECT_TRUE(SystemCloseEnabled(later));
  DestroyWindow(later);
}

std::map<HWND, int> g_set_texts;
WNDPROC g_static_proc = nullptr;
LRESULT CountingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SETTEXT) ++g_set_texts[h];
  return CallWindowProcW(g_static_proc, h, m, w, l);
}

TEST_F(ExMessageBoxTest, SetTextIfChangedSendsOnlyChanges) {
  HWND label = CreateWindowExW(0, u"Static", u"Same", WS_CHILD, 0, 0, 50, 10, owner_, nullptr, nullptr, nullptr);
  g_static_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
  SetTextIfChanged(label, u"Same");
  SetTextIfChanged(label, nullptr);
  EXPECT_EQ(g_set_texts[label], 0);
  SetTextIfChanged(label, u"same");
  EXPECT_EQ(g_set_texts[label], 1);
  EXPECT_EQ(GetWindowTextString(label), u"same");
  DestroyWindow(label);
}

TEST_F(ExMessageBoxTest, CenterEditTextVerticallyUsesTheFontsHeight) {
  HWND edit = CreateWindowExW(0, u"Edit", u"12", WS_CHILD | ES_MULTILINE, 0, 0, 80, 40, owner_, nullptr, nullptr,
                              nullptr);
  LOGFONTW log{};
  log.lfHeight = -13;
  HFONT font = CreateFontIndirectW(&log);
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  HDC dc = GetDC(edit);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, u"SizeFont", 8, &size);
  SelectObject(dc, old);
  ReleaseDC(edit, dc);
  ASSERT_GT(size.cy, 0);
  CenterEditTextVertically(edit);
  RECT r{};
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  RECT client{};
  GetClientRect(edit, &client);
  EXPECT_EQ(r.left, client.left);
  EXPECT_EQ(r.right, client.right);
  EXPECT_EQ(r.top, (client.bottom - size.cy) / 2);
  EXPECT_EQ(r.bottom, r.top + size.cy);
  DestroyWindow(edit);
  DeleteObject(font);
}

}  // namespace
}  // namespace zel::uikit::test
