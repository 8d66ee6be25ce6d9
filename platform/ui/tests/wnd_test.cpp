// The class library's window objects: the handle map, subclassing, message
// maps, reflection of control notifications, PreTranslateMessage in the
// layer's modal loop, dialogs with data exchange, run-time classes and the
// drawing wrappers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/classlib/dialog_object.h"
#include "platform/ui/classlib/gdi_wrappers.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

std::vector<std::string> g_log;
void Log(std::string s) { g_log.push_back(std::move(s)); }

constexpr UINT kNotifyCode = 0x700;
constexpr int IDC_NAME = 1001;
constexpr int IDC_AUTO = 1002;
constexpr int IDC_LABEL = 2044;

// A control object with reflected handlers.
class ReflectingButton : public CWnd {
  ZEL_DECLARE_DYNCREATE(ReflectingButton)
 public:
  bool take_click = true;
  HBRUSH brush = nullptr;
  int presubclassed_style = -1;

 protected:
  void PreSubclassWindow() override { presubclassed_style = static_cast<int>(GetStyle() & BS_TYPEMASK); }
  BOOL OnClicked() {
    Log("child clicked");
    return take_click ? TRUE : FALSE;
  }
  void OnCustom(NMHDR* hdr, LRESULT* result) {
    Log("child notify " + std::to_string(hdr->code));
    *result = 9;
  }
  HBRUSH CtlColor(HDC, UINT kind) {
    Log("child ctlcolor " + std::to_string(kind));
    return brush;
  }
  LRESULT OnDrawItem(WPARAM, LPARAM l) {
    Log("child draw " + std::to_string(reinterpret_cast<DRAWITEMSTRUCT*>(l)->itemID));
    return TRUE;
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN) Log("child pretranslate " + std::to_string(msg->wParam));
    return FALSE;
  }
  ZEL_DECLARE_MESSAGE_MAP()
};

ZEL_IMPLEMENT_DYNCREATE(ReflectingButton, CWnd)
ZEL_BEGIN_MESSAGE_MAP(ReflectingButton, CWnd)
  ReflectCommandEx<&ThisClass::OnClicked>(BN_CLICKED),
  ReflectNotify<&ThisClass::OnCustom>(kNotifyCode),
  ReflectCtlColor<&ThisClass::CtlColor>(),
  ReflectMessage<&ThisClass::OnDrawItem>(WM_DRAWITEM),
ZEL_END_MESSAGE_MAP()

constexpr const char* kScript = R"(
100 DIALOGEX 0, 0, 160, 60
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION
CAPTION "Objects"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT           "Name",2044,7,7,40,8
    EDITTEXT        1001,50,7,60,12
    AUTOCHECKBOX    "Auto",1002,7,24,50,10
    DEFPUSHBUTTON   "OK",IDOK,7,40,50,14
    PUSHBUTTON      "Cancel",IDCANCEL,60,40,50,14
END
)";

// A dialog of the template above, its controls bound by data exchange.
class NameDialog : public CDialog {
  ZEL_DECLARE_DYNAMIC(NameDialog)
 public:
  explicit NameDialog(CWnd* parent = nullptr) : CDialog(100, parent) {}
  std::u16string name = u"Ink";
  int automatic = BST_CHECKED;
  ReflectingButton check;
  std::vector<UINT> commands;
  UINT eat_key = 0;
  std::function<void(NameDialog*)> on_init;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_AUTO, check);
    DDX_Text(dx, IDC_NAME, name);
    DDX_Check(dx, IDC_AUTO, automatic);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    Log("init");
    if (on_init) on_init(this);
    return TRUE;
  }
  void OnAuto() { Log("parent auto"); }
  void OnRange(UINT id) { commands.push_back(id); }
  void OnChildNotify(NMHDR*, LRESULT* result) {
    Log("parent notify");
    *result = 3;
  }
  BOOL OnAnyNotifyEx(UINT id, NMHDR*, LRESULT*) {
    Log("parent notify ex " + std::to_string(id));
    return FALSE;  // on to the next entry
  }
  LRESULT OnUser(WPARAM w, LPARAM) {
    Log("user " + std::to_string(w));
    return 40 + static_cast<LRESULT>(w);
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN) {
      Log("dialog pretranslate " + std::to_string(msg->wParam));
      if (msg->wParam == eat_key) return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
  }
  ZEL_DECLARE_MESSAGE_MAP()
};

ZEL_IMPLEMENT_DYNAMIC(NameDialog, CDialog)
ZEL_BEGIN_MESSAGE_MAP(NameDialog, CDialog)
  MapControl<&ThisClass::OnAuto>(BN_CLICKED, IDC_AUTO),
  MapControlRange<&ThisClass::OnRange>(0x0300, IDC_NAME, IDC_NAME),  // EN_CHANGE
  MapNotifyEx<&ThisClass::OnAnyNotifyEx>(kNotifyCode + 1, IDC_LABEL),
  MapNotify<&ThisClass::OnChildNotify>(kNotifyCode + 1, IDC_LABEL),
  MapMessage<&ThisClass::OnUser>(WM_USER + 5),
ZEL_END_MESSAGE_MAP()

class WndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestFont(true);
    g_log.clear();
    ResourceSources src;
    std::string error;
    ASSERT_TRUE(src.AddDialogScript(kScript, &error)) << error;
    bundle_ = ResourceBundle::FromBytes(src.Bytes());
    ASSERT_NE(bundle_, nullptr);
    SetResourceInstance(bundle_.get());
  }
  void TearDown() override {
    SetResourceInstance(nullptr);
    SetThreadMainWnd(nullptr);
    CWnd::DeleteTempMap();
  }
  zel::test::TempRoot root_;
  std::unique_ptr<ResourceBundle> bundle_;
};

// A window object that records its end.
class Probe : public CWnd {
 public:
  bool* ended = nullptr;
  std::vector<UINT> seen;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    seen.push_back(msg);
    return CWnd::WindowProc(msg, w, l);
  }
  void PostNcDestroy() override { *ended = true; }
};

TEST_F(WndTest, HandleMapCreationAndTheEndOfAWindow) {
  RegisterPredefinedClasses();
  bool ended = false;
  Probe probe;
  probe.ended = &ended;
  ASSERT_TRUE(probe.CreateEx(0, u"Static", u"probe", WS_POPUP, RECT{0, 0, 50, 20}, nullptr, 0));
  HWND h = probe.m_hWnd;
  // Bound before its first message.
  ASSERT_FALSE(probe.seen.empty());
  EXPECT_EQ(probe.seen.front(), WM_NCCREATE);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), &probe);
  EXPECT_EQ(CWnd::FromHandle(h), &probe);
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&StandardWindowProc));
  // The class's own procedure still answers what the object leaves.
  SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"renamed"));
  EXPECT_EQ(probe.GetWindowText(), u"renamed");
  // A second object cannot bind the same handle.
  CWnd other;
  EXPECT_FALSE(other.Attach(h));

  // A plain window: a temporary object, the same one each time.
  HWND plain = CreateWindowExW(0, u"Static", u"plain", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  CWnd* temp = CWnd::FromHandle(plain);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CWnd::FromHandle(plain), temp);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  EXPECT_EQ(temp->GetWindowText(), u"plain");
  CWnd attached;
  ASSERT_TRUE(attached.Attach(plain));
  EXPECT_EQ(CWnd::FromHandle(plain), &attached);
  EXPECT_EQ(attached.Detach(), plain);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);

  // The end: unbound, the procedure given back, PostNcDestroy last.
  EXPECT_TRUE(probe.DestroyWindow());
  EXPECT_TRUE(ended);
  EXPECT_EQ(probe.m_hWnd, nullptr);
  EXPECT_EQ(probe.seen.back(), WM_NCDESTROY);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  DestroyWindow(plain);
}

TEST_F(WndTest, DialogBindsItsControlsAndReflectsTheirNotifications) {
  NameDialog dlg;
  ASSERT_TRUE(dlg.Create(100));
  ASSERT_NE(dlg.m_hWnd, nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"init"}));
  EXPECT_TRUE(dlg.IsKindOf(CDialog::Class()));
  // Data exchange ran before the derived initialisation: values in the controls.
  EXPECT_EQ(GetWindowTextString(GetDlgItem(dlg.m_hWnd, IDC_NAME)), u"Ink");
  EXPECT_EQ(IsDlgButtonChecked(dlg.m_hWnd, IDC_AUTO), BST_CHECKED);
  ASSERT_EQ(dlg.check.m_hWnd, GetDlgItem(dlg.m_hWnd, IDC_AUTO));
  EXPECT_EQ(dlg.check.presubclassed_style, static_cast<int>(BS_AUTOCHECKBOX));
  EXPECT_EQ(CWnd::FromHandlePermanent(dlg.check.m_hWnd), &dlg.check);

  // A click: the child's reflected handler takes it, the parent sees nothing;
  // handed on, both see it in that order. The button's own procedure still
  // toggles the state.
  g_log.clear();
  SendMessageW(dlg.check.m_hWnd, BM_CLICK, 0, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"child clicked"}));
  EXPECT_EQ(IsDlgButtonChecked(dlg.m_hWnd, IDC_AUTO), BST_UNCHECKED);
  dlg.check.take_click = false;
  g_log.clear();
  SendMessageW(dlg.check.m_hWnd, BM_CLICK, 0, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"child clicked", "parent auto"}));

  // Notifications: reflected ones answer from the child; others reach the
  // parent's entries, an Ex entry that passes then the next one.
  g_log.clear();
  NMHDR hdr;
  hdr.hwndFrom = dlg.check.m_hWnd;
  hdr.idFrom = IDC_AUTO;
  hdr.code = kNotifyCode;
  EXPECT_EQ(dlg.SendMessage(WM_NOTIFY, IDC_AUTO, reinterpret_cast<LPARAM>(&hdr)), 9);
  hdr.hwndFrom = GetDlgItem(dlg.m_hWnd, IDC_LABEL);
  hdr.idFrom = IDC_LABEL;
  hdr.code = kNotifyCode + 1;
  EXPECT_EQ(dlg.SendMessage(WM_NOTIFY, IDC_LABEL, reinterpret_cast<LPARAM>(&hdr)), 3);
  EXPECT_EQ(g_log, (std::vector<std::string>{"child notify 1792", "parent notify ex 2044", "parent notify"}));

  // Colours: the child's brush, or the dialog's own answer when it has none.
  g_log.clear();
  CBrush brush;
  ASSERT_TRUE(brush.CreateSolidBrush(RGB(1, 2, 3)));
  dlg.check.brush = brush;
  EXPECT_EQ(dlg.SendMessage(WM_CTLCOLORBTN, 0, reinterpret_cast<LPARAM>(dlg.check.m_hWnd)),
            reinterpret_cast<LRESULT>(static_cast<HBRUSH>(brush)));
  dlg.check.brush = nullptr;
  EXPECT_EQ(dlg.SendMessage(WM_CTLCOLORBTN, 0, reinterpret_cast<LPARAM>(dlg.check.m_hWnd)), 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"child ctlcolor 3", "child ctlcolor 3"}));
  // Owner drawing goes to the control's object.
  g_log.clear();
  DRAWITEMSTRUCT dis;
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = IDC_AUTO;
  dis.itemID = 4;
  dis.hwndItem = dlg.check.m_hWnd;
  EXPECT_EQ(dlg.SendMessage(WM_DRAWITEM, IDC_AUTO, reinterpret_cast<LPARAM>(&dis)), TRUE);
  EXPECT_EQ(g_log, (std::vector<std::string>{"child draw 4"}));

  // Command ranges and plain messages of the map (the exchange's text made
  // the first change).
  EXPECT_EQ(dlg.commands, (std::vector<UINT>{IDC_NAME}));
  dlg.commands.clear();
  SendMessageW(GetDlgItem(dlg.m_hWnd, IDC_NAME), WM_CHAR, 'x', 0);
  EXPECT_EQ(dlg.commands, (std::vector<UINT>{IDC_NAME}));
  EXPECT_EQ(dlg.SendMessage(WM_USER + 5, 2, 0), 42);
  // A message no entry names goes to the dialog manager.
  EXPECT_EQ(dlg.SendMessage(DM_GETDEFID), MAKELONG(IDOK, static_cast<WORD>(DC_HASDEFID)));

  // Unsubclassing gives the control its procedure back.
  HWND check = dlg.check.m_hWnd;
  EXPECT_EQ(dlg.check.UnsubclassWindow(), check);
  EXPECT_NE(GetWindowLongPtrW(check, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&StandardWindowProc));
  g_log.clear();
  SendMessageW(check, BM_CLICK, 0, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"parent auto"}));
  dlg.DestroyWindow();
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(WndTest, ModalDialogPreTranslatesFromTheControlUpAndExchangesData) {
  // Escape: the focused control's object, then the dialog's; the dialog
  // manager turns it into IDCANCEL.
  {
    NameDialog dlg;
    dlg.on_init = [](NameDialog* d) {
      ::zel::ui::SetFocus(d->check.m_hWnd);
      d->check.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(g_log, (std::vector<std::string>{"init", "child pretranslate 27", "dialog pretranslate 27"}));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
  }
  // A key the dialog takes never reaches the dialog manager; Enter then
  // gives OK, which reads the controls back.
  {
    g_log.clear();
    NameDialog dlg;
    dlg.eat_key = VK_RETURN + 1;
    dlg.on_init = [](NameDialog* d) {
      SetWindowTextW(GetDlgItem(d->m_hWnd, IDC_NAME), u"Cyan");
      ::zel::ui::CheckDlgButton(d->m_hWnd, IDC_AUTO, BST_UNCHECKED);
      d->PostMessage(WM_KEYDOWN, VK_RETURN + 1, 0);
      d->PostMessage(WM_KEYDOWN, VK_RETURN, 0);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.name, u"Cyan");
    EXPECT_EQ(dlg.automatic, BST_UNCHECKED);
    EXPECT_EQ(g_log, (std::vector<std::string>{"init", "dialog pretranslate 14", "dialog pretranslate 13"}));
  }
  // A missing template: -1, and nothing is bound.
  CDialog missing(999);
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_EQ(missing.m_hWnd, nullptr);
}

TEST_F(WndTest, OwnersDescendantsAndRunTimeClasses) {
  RegisterPredefinedClasses();
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, u"Static", u"main", WS_POPUP, RECT{0, 0, 100, 100}, nullptr, 0));
  CWnd child, grandchild;
  ASSERT_TRUE(child.Create(u"Static", u"child", WS_VISIBLE, RECT{0, 0, 50, 50}, &main, 7));
  ASSERT_TRUE(grandchild.Create(u"Static", u"grand", WS_VISIBLE, RECT{0, 0, 10, 10}, &child, 8));
  EXPECT_EQ(CWnd::GetSafeOwner(&grandchild), main.m_hWnd);
  EXPECT_EQ(CWnd::GetSafeOwner(nullptr), nullptr);
  SetThreadMainWnd(&main);
  EXPECT_EQ(CWnd::GetSafeOwner(nullptr), main.m_hWnd);
  EXPECT_EQ(grandchild.GetTopLevelParent(), &main);
  EXPECT_EQ(main.GetDlgItem(7), &child);

  main.SendMessageToDescendants(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"all"), FALSE);
  EXPECT_EQ(child.GetWindowText(), u"all");
  EXPECT_EQ(grandchild.GetWindowText(), u"grand");
  main.SendMessageToDescendants(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"deep"), TRUE);
  EXPECT_EQ(grandchild.GetWindowText(), u"deep");

  // Kind-of tests and creation by name.
  EXPECT_TRUE(child.IsKindOf(CWnd::Class()));
  EXPECT_FALSE(child.IsKindOf(CDialog::Class()));
  std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("ReflectingButton"));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(CWnd::Class()));
  EXPECT_STREQ(made->GetRuntimeClass()->name, "ReflectingButton");
  EXPECT_EQ(CRuntimeClass::CreateObject("NameDialog"), nullptr);  // not made by name
  EXPECT_EQ(CRuntimeClass::CreateObject("NoSuchClass"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("CDialog"), CDialog::Class());
  // The destructor of a bound object destroys its window.
  HWND h = child.m_hWnd;
  {
    auto temp = std::make_unique<CWnd>();
    ASSERT_TRUE(temp->Create(u"Static", u"t", 0, RECT{0, 0, 1, 1}, &main, 9));
    HWND th = temp->m_hWnd;
    temp.reset();
    EXPECT_FALSE(IsWindow(th));
  }
  EXPECT_TRUE(IsWindow(h));
  main.DestroyWindow();
  EXPECT_EQ(child.m_hWnd, nullptr);
  EXPECT_EQ(grandchild.m_hWnd, nullptr);
}

class Painter : public CWnd {
 public:
  COLORREF colour = RGB(10, 200, 30);

 protected:
  LRESULT OnPaint(WPARAM, LPARAM) {
    CPaintDC dc(this);
    RECT r;
    GetClientRect(&r);
    dc.FillSolidRect(r, colour);
    return 0;
  }
  ZEL_DECLARE_MESSAGE_MAP()
};
ZEL_BEGIN_MESSAGE_MAP(Painter, CWnd)
  MapMessage<&ThisClass::OnPaint>(WM_PAINT),
ZEL_END_MESSAGE_MAP()

TEST_F(WndTest, DrawingWrappers) {
  RegisterPredefinedClasses();
  Painter p;
  ASSERT_TRUE(p.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 20, 10}, nullptr, 0));
  PumpUntilIdle();
  {
    CClientDC dc(&p);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(10, 200, 30));
    // A memory copy of it.
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&dc));
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(dc, 20, 10));
    EXPECT_EQ(bmp.GetSize().cx, 20);
    HGDIOBJ old = mem.SelectObject(&bmp);
    ASSERT_TRUE(mem.BitBlt(0, 0, 20, 10, &dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(mem, 19, 9), RGB(10, 200, 30));
    CRgn a, b;
    ASSERT_TRUE(a.CreateRectRgn(0, 0, 4, 4));
    ASSERT_TRUE(b.CreateRectRgn(2, 2, 6, 6));
    EXPECT_NE(a.CombineRgn(&a, &b, RGN_OR), 0);
    EXPECT_TRUE(a.PtInRegion(5, 5));
    EXPECT_FALSE(a.PtInRegion(0, 5));
    mem.SelectClipRgn(&a);
    CBrush blue;
    ASSERT_TRUE(blue.CreateSolidBrush(RGB(0, 0, 255)));
    mem.FillRect(RECT{0, 0, 20, 10}, blue);
    EXPECT_EQ(GetPixel(mem, 5, 5), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(mem, 0, 5), RGB(10, 200, 30));
    mem.SelectObject(old);
  }
  p.DestroyWindow();
}

}  // namespace
}  // namespace zel::ui
