// A gallery dialog from a compiled template with one of every control,
// bound to class-library objects: scripted input through the input routing
// (clicks, typing, arrows, Tab, wheel) gives the expected state,
// notifications and reflected notifications; its picture equals a golden
// image in the test font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/classlib/dialog_object.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/golden.h"
#include "platform/ui/window/input.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/window.h"
#include "platform/ui/tests/gallery_script.h"
#include "testsupport/temp_root.h"

#ifndef ZEL_UI_GOLDEN_DIR
#define ZEL_UI_GOLDEN_DIR "."
#endif

namespace zel::ui {
namespace {


std::vector<std::string> g_log;

// Controls whose objects hear their own notifications and hand them on.
class ReflectingCheck : public CWnd {
 protected:
  BOOL OnClicked() {
    g_log.push_back("reflected check");
    return FALSE;
  }
  ZEL_DECLARE_MESSAGE_MAP()
};
ZEL_BEGIN_MESSAGE_MAP(ReflectingCheck, CWnd)
  ReflectCommandEx<&ThisClass::OnClicked>(BN_CLICKED),
ZEL_END_MESSAGE_MAP()

class ReflectingList : public CWnd {
 protected:
  BOOL OnChanged(NMHDR* hdr, LRESULT*) {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(hdr);
    if (nm->uNewState & LVIS_SELECTED) g_log.push_back("reflected row " + std::to_string(nm->iItem));
    return FALSE;
  }
  ZEL_DECLARE_MESSAGE_MAP()
};
ZEL_BEGIN_MESSAGE_MAP(ReflectingList, CWnd)
  ReflectNotifyEx<&ThisClass::OnChanged>(LVN_ITEMCHANGED),
ZEL_END_MESSAGE_MAP()

class Gallery : public CDialog {
 public:
  Gallery() : CDialog(1) {}
  ReflectingCheck check;
  ReflectingList list;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, 102, check);
    DDX_Control(dx, 113, list);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    for (const char16_t* t : {u"Plain", u"Glossy", u"Matte", u"Canvas", u"Fine art", u"Film"})
      SendDlgItemMessageW(m_hWnd, 106, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    for (const char16_t* t : {u"A4", u"Letter", u"A3"})
      SendDlgItemMessageW(m_hWnd, 107, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    SendDlgItemMessageW(m_hWnd, 107, CB_SETCURSEL, 0, 0);
    SendDlgItemMessageW(m_hWnd, 108, PBM_SETPOS, 40, 0);
    SendDlgItemMessageW(m_hWnd, 109, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendDlgItemMessageW(m_hWnd, 111, UDM_SETRANGE32, 0, 99);
    SendDlgItemMessageW(m_hWnd, 111, UDM_SETPOS32, 0, 5);
    for (const char16_t* t : {u"Main", u"Layout"}) {
      TCITEMW item;
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<char16_t*>(t);
      SendDlgItemMessageW(m_hWnd, 112, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&item));
    }
    LVCOLUMNW col;
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = 80;
    col.pszText = const_cast<char16_t*>(u"Ink");
    list.SendMessage(LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
    for (int i = 0; i < 3; ++i) {
      LVITEMW item;
      item.mask = LVIF_TEXT;
      item.iItem = i;
      item.pszText = const_cast<char16_t*>(i == 0 ? u"Cyan" : i == 1 ? u"Magenta" : u"Yellow");
      list.SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    TVINSERTSTRUCTW ins;
    ins.hParent = TVI_ROOT();
    ins.hInsertAfter = TVI_LAST();
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = const_cast<char16_t*>(u"Heads");
    SendDlgItemMessageW(m_hWnd, 114, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins));
    ins.item.pszText = const_cast<char16_t*>(u"Inks");
    SendDlgItemMessageW(m_hWnd, 114, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins));
    g_log.clear();
    return TRUE;
  }
  void OnCheck() { g_log.push_back("check " + std::to_string(IsDlgButtonChecked(102))); }
  void OnRadio(UINT id) { g_log.push_back("radio " + std::to_string(id)); }
  void OnName() { g_log.push_back("name " + std::to_string(GetDlgItem(101)->GetWindowText().size())); }
  void OnPaper() { g_log.push_back("paper " + std::to_string(SendDlgItemMessageW(m_hWnd, 106, LB_GETCURSEL, 0, 0))); }
  void OnSize() { g_log.push_back("size " + std::to_string(SendDlgItemMessageW(m_hWnd, 107, CB_GETCURSEL, 0, 0))); }
  void OnRow(NMHDR* hdr, LRESULT*) {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(hdr);
    if (nm->uNewState & LVIS_SELECTED) g_log.push_back("row " + std::to_string(nm->iItem));
  }
  void OnTree(NMHDR*, LRESULT*) { g_log.push_back("tree"); }
  void OnTab(NMHDR*, LRESULT*) { g_log.push_back("tab " + std::to_string(SendDlgItemMessageW(m_hWnd, 112, TCM_GETCURSEL, 0, 0))); }
  LRESULT OnHScroll(WPARAM w, LPARAM) {
    if (LOWORD(w) != TB_ENDTRACK) g_log.push_back("track " + std::to_string(SendDlgItemMessageW(m_hWnd, 109, TBM_GETPOS, 0, 0)));
    return 0;
  }
  LRESULT OnVScroll(WPARAM w, LPARAM) {
    if (LOWORD(w) == SB_THUMBPOSITION) g_log.push_back("spin " + std::to_string(static_cast<short>(HIWORD(w))));
    return 0;
  }
  ZEL_DECLARE_MESSAGE_MAP()
};
ZEL_BEGIN_MESSAGE_MAP(Gallery, CDialog)
  MapControl<&ThisClass::OnCheck>(BN_CLICKED, 102),
  MapControlRange<&ThisClass::OnRadio>(BN_CLICKED, 103, 104),
  MapControl<&ThisClass::OnName>(EN_CHANGE, 101),
  MapControl<&ThisClass::OnPaper>(LBN_SELCHANGE, 106),
  MapControl<&ThisClass::OnSize>(CBN_SELCHANGE, 107),
  MapNotify<&ThisClass::OnRow>(LVN_ITEMCHANGED, 113),
  MapNotify<&ThisClass::OnTree>(TVN_SELCHANGEDW, 114),
  MapNotify<&ThisClass::OnTab>(TCN_SELCHANGE, 112),
  MapMessage<&ThisClass::OnHScroll>(WM_HSCROLL),
  MapMessage<&ThisClass::OnVScroll>(WM_VSCROLL),
ZEL_END_MESSAGE_MAP()

class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestFont(true);
    ResourceSources src;
    std::string error;
    ASSERT_TRUE(src.AddDialogScript(test::kGallery, &error)) << error;
    bundle_ = ResourceBundle::FromBytes(src.Bytes());
    ASSERT_NE(bundle_, nullptr);
    SetResourceInstance(bundle_.get());
  }
  void TearDown() override { SetResourceInstance(nullptr); }
  zel::test::TempRoot root_;
  std::unique_ptr<ResourceBundle> bundle_;
};

POINT CenterOf(HWND h, int dx = 0, int dy = 0) {
  RECT r;
  GetWindowRect(h, &r);
  return POINT{(r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2 + dy};
}
POINT At(HWND h, int x, int y) {
  RECT r;
  GetWindowRect(h, &r);
  return POINT{r.left + x, r.top + y};
}
void Click(POINT p) {
  FeedMouseButton(WM_LBUTTONDOWN, p);
  PumpUntilIdle();
  FeedMouseButton(WM_LBUTTONUP, p);
  PumpUntilIdle();
}
void Key(UINT vk, MSG* unused = nullptr) {
  (void)unused;
  FeedKey(vk, true);
  FeedKey(vk, false);
}

TEST_F(GalleryTest, ScriptedInputAndTheGoldenPicture) {
  Gallery dlg;
  ASSERT_TRUE(dlg.Create(1));
  dlg.ShowWindow(SW_SHOW);
  SetForegroundWindow(dlg.m_hWnd);
  PumpUntilIdle();
  HWND h = dlg.m_hWnd;
  auto item = [&](int id) { return GetDlgItem(h, id); };
  // The dialog's keys go through the class library's pre-translation.
  auto keys = [&](std::initializer_list<UINT> vks) {
    for (UINT vk : vks) Key(vk);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (WalkPreTranslateTree(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  };
  const struct {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> log;
    std::function<bool()> state;
  } steps[] = {
      {"click the check box", [&] { Click(CenterOf(item(102))); },
       {"reflected check", "check 1"}, [&] { return IsDlgButtonChecked(h, 102) == BST_CHECKED; }},
      {"click the second radio button", [&] { Click(CenterOf(item(104))); },
       {"radio 104"}, [&] { return IsDlgButtonChecked(h, 104) == BST_CHECKED && IsDlgButtonChecked(h, 103) == BST_UNCHECKED; }},
      {"arrow to the first radio button", [&] { keys({VK_LEFT}); },
       {"radio 103"}, [&] { return IsDlgButtonChecked(h, 103) == BST_CHECKED && GetFocus() == item(103); }},
      {"type a name", [&] { SetFocus(item(101)); keys({'I', 'N', 'K'}); },
       {"name 1", "name 2", "name 3"}, [&] { return GetWindowTextString(item(101)) == u"ink"; }},
      {"Tab to the check box", [&] { keys({VK_TAB}); }, {}, [&] { return GetFocus() == item(102); }},
      {"click the third paper", [&] { Click(At(item(106), 10, 1 + 22 + 5)); },
       {"paper 2"}, [&] { return SendMessageW(item(106), LB_GETCURSEL, 0, 0) == 2; }},
      {"wheel over the closed size box", [&] { SetFocus(item(107)); FeedMouseWheel(-120, CenterOf(item(107))); PumpUntilIdle(); },
       {"size 1"}, [&] { return SendMessageW(item(107), CB_GETCURSEL, 0, 0) == 1; }},
      {"arrow the trackbar", [&] { SetFocus(item(109)); keys({VK_RIGHT, VK_RIGHT}); },
       {"track 1", "track 2"}, [&] { return SendMessageW(item(109), TBM_GETPOS, 0, 0) == 2; }},
      {"click the up-down's upper half", [&] { Click(At(item(111), 4, 3)); },
       {"spin 6"}, [&] { return GetWindowTextString(item(110)) == u"6"; }},
      {"click the second tab", [&] {
         RECT r;
         SendMessageW(item(112), TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
         Click(At(item(112), r.left + 3, r.top + 3));
       },
       {"tab 1"}, [&] { return SendMessageW(item(112), TCM_GETCURSEL, 0, 0) == 1; }},
      {"click the second row", [&] {
         RECT r;
         SendMessageW(item(113), LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
         Click(At(item(113), 1 + 10, 1 + (r.top + r.bottom) / 2));
       },
       {"reflected row 1", "row 1"}, [&] { return SendMessageW(item(113), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == 1; }},
      {"arrow down the tree", [&] { SetFocus(item(114)); keys({VK_DOWN}); },
       {"tree"}, [&] { return SendMessageW(item(114), TVM_GETNEXTITEM, TVGN_CARET, 0) != 0; }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    g_log.clear();
    s.act();
    PumpUntilIdle();
    EXPECT_EQ(g_log, s.log);
    EXPECT_TRUE(s.state());
  }
  // The picture, after the script, in the test font.
  SetFocus(item(IDOK));
  PumpUntilIdle();
  Surface pic;
  ASSERT_TRUE(ComposeWindow(h, &pic));
  const std::string golden = (zel::test::SourceDir() / ZEL_UI_GOLDEN_DIR).string() + "/gallery.png";
  if (const char* u = std::getenv("ZEL_UPDATE_GOLDEN"); u != nullptr && std::string(u) == "1") DumpPng(pic, golden);
  const auto diff = (root_.path() / "gallery.diff.png").string();
  EXPECT_TRUE(CompareWithGolden(pic, golden, diff).Matches()) << diff;
  dlg.DestroyWindow();
}

}  // namespace
}  // namespace zel::ui
