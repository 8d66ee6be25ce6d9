#include "platform/ui/classlib/check_list_box.h"

#include <algorithm>
#include <string>

#include "platform/ui/controls/control_support.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::ui {

ZEL_IMPLEMENT_DYNAMIC(CCheckListBox, CWnd)

namespace {

// The box is the button control's: 13 pixels, 4 before the text.
constexpr int kBox = 13;
constexpr int kGap = 4;

}  // namespace

int CCheckListBox::CheckAreaWidth() const { return 2 + kBox + kGap; }

void CCheckListBox::SetCheck(int index, int check) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  items_[static_cast<std::size_t>(index)].check = check;
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

int CCheckListBox::GetCheck(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return 0;
  return items_[static_cast<std::size_t>(index)].check;
}

void CCheckListBox::Enable(int index, BOOL enabled) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  items_[static_cast<std::size_t>(index)].enabled = enabled != FALSE;
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL CCheckListBox::IsEnabled(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return FALSE;
  return items_[static_cast<std::size_t>(index)].enabled ? TRUE : FALSE;
}

int CCheckListBox::AddString(const char16_t* text) {
  return static_cast<int>(SendMessageW(m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int CCheckListBox::GetCount() const { return static_cast<int>(SendMessageW(m_hWnd, LB_GETCOUNT, 0, 0)); }

int CCheckListBox::GetCurSel() const { return static_cast<int>(SendMessageW(m_hWnd, LB_GETCURSEL, 0, 0)); }

int CCheckListBox::SetCurSel(int index) {
  return static_cast<int>(SendMessageW(m_hWnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

LRESULT CCheckListBox::GetItemData(int index) const {
  return SendMessageW(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

int CCheckListBox::SetItemData(int index, LRESULT data) {
  return static_cast<int>(SendMessageW(m_hWnd, LB_SETITEMDATA, static_cast<WPARAM>(index), data));
}

void CCheckListBox::PreSubclassWindow() {
  if (SendMessageW(m_hWnd, LB_GETITEMHEIGHT, 0, 0) < kBox + 2) SendMessageW(m_hWnd, LB_SETITEMHEIGHT, 0, kBox + 2);
  items_.assign(static_cast<std::size_t>(std::max(0, GetCount())), ItemState{});
}

void CCheckListBox::Toggle(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size()) || style_ != BS_AUTOCHECKBOX) return;
  ItemState& it = items_[static_cast<std::size_t>(index)];
  if (!it.enabled) return;
  it.check = it.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  InvalidateRect(m_hWnd, nullptr, TRUE);
  if (HWND parent = ::zel::ui::GetParent(m_hWnd))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(::zel::ui::GetDlgCtrlID(m_hWnd)), CLBN_CHKCHANGE),
                 reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CCheckListBox::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      const LRESULT at = CWnd::WindowProc(msg, w, l);
      if (at >= 0 && at <= static_cast<LRESULT>(items_.size()))
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), ItemState{});
      return at;
    }
    case LB_DELETESTRING: {
      const LRESULT r = CWnd::WindowProc(msg, w, l);
      if (r != LB_ERR && w < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(w));
      return r;
    }
    case LB_RESETCONTENT:
      items_.clear();
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The second click of a double-click on the box turns it again.
      const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      const LRESULT hit = SendMessageW(m_hWnd, LB_ITEMFROMPOINT, 0, l);
      const LRESULT r = CWnd::WindowProc(msg, w, l);
      // A click on the box turns it; elsewhere it only selects.
      if (HIWORD(static_cast<std::uintptr_t>(hit)) == 0 && p.x >= 0 && p.x < CheckAreaWidth())
        Toggle(LOWORD(static_cast<std::uintptr_t>(hit)));
      return r;
    }
    case WM_KEYDOWN:
      if (w == VK_SPACE) {
        Toggle(GetCurSel());
        return 0;
      }
      break;
    case WM_CHAR:
      if (w == u' ') return 0;
      break;
    default: break;
  }
  return CWnd::WindowProc(msg, w, l);
}

BOOL CCheckListBox::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  if (msg == WM_MEASUREITEM && l != 0) {
    auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
    mi->itemHeight = std::max<UINT>(mi->itemHeight, kBox + 2);
    if (result) *result = TRUE;
    return TRUE;
  }
  if (msg == WM_DRAWITEM && l != 0) {
    DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
    if (result) *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(msg, w, l, result);
}

void CCheckListBox::DrawItem(const DRAWITEMSTRUCT& d) {
  const int index = static_cast<int>(d.itemID);
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  const ItemState& it = items_[static_cast<std::size_t>(index)];
  const bool enabled = it.enabled && !(d.itemState & ODS_DISABLED);
  HDC dc = d.hDC;
  const RECT& r = d.rcItem;
  // The box on the window's face, the text in the selection's colours.
  control::FillSolid(dc, RECT{r.left, r.top, r.left + CheckAreaWidth(), r.bottom}, GetSysColor(COLOR_WINDOW));
  const int top = r.top + (r.bottom - r.top - kBox) / 2;
  const RECT box{r.left + 2, top, r.left + 2 + kBox, top + kBox};
  control::FillSolid(dc, box, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  control::Frame(dc, box, GetSysColor(enabled ? COLOR_WINDOWFRAME : COLOR_GRAYTEXT));
  if (it.check == BST_CHECKED)
    control::FillSolid(dc, RECT{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3},
                       GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  const RECT text_rect{r.left + CheckAreaWidth(), r.top, r.right, r.bottom};
  const bool selected = (d.itemState & ODS_SELECTED) != 0;
  control::FillSolid(dc, text_rect, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  const auto len = SendMessageW(m_hWnd, LB_GETTEXTLEN, d.itemID, 0);
  std::u16string text(static_cast<std::size_t>(std::max<LRESULT>(len, 0)) + 1, u'\0');
  SendMessageW(m_hWnd, LB_GETTEXT, d.itemID, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(std::max<LRESULT>(len, 0)));
  RECT t = text_rect;
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (d.itemState & ODS_FOCUS) control::Frame(dc, text_rect, GetSysColor(COLOR_WINDOWTEXT));
}

}  // namespace zel::ui
