#include "maintenance/uikit/nvf_list_ctrl.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/trace.h"
#include "maintenance/uikit/control_resources.h"
#include "maintenance/uikit/fonts.h"
#include "maintenance/uikit/layout.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/resource_values.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/text.h"
#include "platform/ui/classlib/gdi_wrappers.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {
namespace {

constexpr ui::UINT kNoOwnerZOrder = 0x0200;  // SWP_NOOWNERZORDER

std::u16string Numbered(const std::u16string& key, const char* format, int n) {
  char tail[32];
  std::snprintf(tail, sizeof tail, format, n);
  return key + ToUtf16(tail);
}

void Fill(ui::HDC dc, const ui::RECT& r, COLORREF c) {
  ui::CDC cdc;
  cdc.Attach(dc);
  cdc.FillSolidRect(r, c);
  cdc.Detach();
}

}  // namespace

ZEL_IMPLEMENT_DYNCREATE(CNvfListCtrl, ui::CListCtrl)

CNvfListCtrl::CNvfListCtrl()
    : CtrlColor(ui::COLOR_WINDOWTEXT, ui::COLOR_GRAYTEXT, ui::COLOR_WINDOW, ui::OPAQUE, ui::COLOR_WINDOW) {}

CNvfListCtrl::~CNvfListCtrl() { ReleaseImages(); }

void CNvfListCtrl::ReleaseImages() {
  if (images_ == nullptr) return;
  // The list view must not keep a list that is gone.
  if (m_hWnd != nullptr && ui::IsWindow(m_hWnd) &&
      reinterpret_cast<ui::HIMAGELIST>(SendMessage(ui::LVM_GETIMAGELIST, ui::LVSIL_SMALL)) == images_)
    SendMessage(ui::LVM_SETIMAGELIST, ui::LVSIL_SMALL, 0);
  ui::ImageList_Destroy(images_);
  images_ = nullptr;
}

void CNvfListCtrl::MeasureItem(ui::MEASUREITEMSTRUCT* item) {
  if (item == nullptr) return;
  auto font = reinterpret_cast<ui::HGDIOBJ>(SendMessage(ui::WM_GETFONT));
  if (font == nullptr) font = ui::GetStockObject(ui::SYSTEM_FONT);
  ui::LOGFONTW lf;
  if (ui::GetObjectW(font, sizeof lf, &lf) == 0) return;
  item->itemHeight = static_cast<ui::UINT>(std::abs(lf.lfHeight) + 8);
}

void CNvfListCtrl::DrawItem(ui::DRAWITEMSTRUCT* item) {
  if (item == nullptr) return;
  ui::HDC dc = item->hDC;
  const bool selected = (item->itemState & ui::ODS_SELECTED) != 0;
  const COLORREF back = back_color.Get();
  ui::SetBkColor(dc, back);
  ui::SetBkMode(dc, back_mode);
  ui::RECT r = item->rcItem;
  const COLORREF highlight = ui::GetSysColor(ui::COLOR_HIGHLIGHT);
  Fill(dc, r, selected ? highlight : back);
  r = ui::RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  ui::IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  const int row = static_cast<int>(item->itemID);
  int icon_width = 0;
  ui::LVITEMW lv;
  lv.mask = ui::LVIF_IMAGE;
  lv.iItem = row;
  auto images = reinterpret_cast<ui::HIMAGELIST>(SendMessage(ui::LVM_GETIMAGELIST, ui::LVSIL_SMALL));
  if (SendMessage(ui::LVM_GETITEMW, 0, reinterpret_cast<ui::LPARAM>(&lv)) && lv.iImage >= 0 && images != nullptr) {
    ui::ImageList_DrawEx(images, lv.iImage, dc, r.left, r.top, 0, 0, ui::CLR_DEFAULT, ui::CLR_DEFAULT,
                         selected ? ui::ILD_SELECTED : ui::ILD_IMAGE);
    icon_width = images->cx;
  }
  auto header = reinterpret_cast<ui::HWND>(SendMessage(ui::LVM_GETHEADER));
  const int columns = header != nullptr ? static_cast<int>(ui::SendMessageW(header, ui::HDM_GETITEMCOUNT, 0, 0)) : 0;
  int x = r.left;
  for (int c = 0; c < columns; ++c) {
    const int w = static_cast<int>(SendMessage(ui::LVM_GETCOLUMNWIDTH, static_cast<ui::WPARAM>(c)));
    if (w <= 0) continue;
    ui::RECT cell{x + (c == 0 ? icon_width : 0), r.top, std::min(x + w, static_cast<int>(r.right)), r.bottom};
    x += w;
    if (cell.right <= cell.left) continue;
    Fill(dc, cell, selected ? highlight : back);
    ui::SetTextColor(dc, selected ? ui::GetSysColor(ui::COLOR_WINDOW) : TextColorFor(m_hWnd));
    // An opaque text box of a selected row is the highlight too: its
    // window-coloured text would not show on the row's own background.
    ui::SetBkColor(dc, selected ? highlight : back);
    char16_t text[1024] = {};
    ui::LVITEMW sub;
    sub.iSubItem = c;
    sub.pszText = text;
    sub.cchTextMax = 1024;
    SendMessage(ui::LVM_GETITEMTEXTW, static_cast<ui::WPARAM>(row), reinterpret_cast<ui::LPARAM>(&sub));
    const std::u16string s = text;
    if (s.empty()) continue;
    cell = ui::RECT{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
    ui::RECT m = cell;
    ui::DrawTextW(dc, s.data(), static_cast<int>(s.size()), &m, ui::DT_CALCRECT | ui::DT_WORD_ELLIPSIS | ui::DT_VCENTER);
    const int rh = r.bottom - r.top, mh = m.bottom - m.top;
    if (mh <= rh) {
      m.top += (rh - mh) / 2;
      m.bottom += (rh - mh) / 2;
    }
    m.right = cell.right;
    ui::DrawTextW(dc, s.data(), static_cast<int>(s.size()), &m, ui::DT_WORD_ELLIPSIS | ui::DT_VCENTER);
  }
  ui::SelectClipRgn(dc, nullptr);
}

void CNvfListCtrl::LoadColumns(const std::u16string& key) {
  XmlResAccessor& res = Resources();
  auto header = reinterpret_cast<ui::HWND>(SendMessage(ui::LVM_GETHEADER));
  const int existing = header != nullptr ? static_cast<int>(ui::SendMessageW(header, ui::HDM_GETITEMCOUNT, 0, 0)) : 0;
  for (int n = 0;; ++n) {
    const std::u16string sub = Numbered(key, ".Header.Column%03d", n);
    std::u16string caption = res.GetAttribute(sub, kAttrCaption, 0);
    if (EqualsNoCase(caption, kResourceNotFound)) break;
    const std::u16string format = res.GetNamedValue(sub, u"Format", 0, 0);
    const int fmt = EqualsNoCase(format, u"right")    ? ui::LVCFMT_RIGHT
                    : EqualsNoCase(format, u"center") ? ui::LVCFMT_CENTER
                                                      : ui::LVCFMT_LEFT;
    ui::SIZE size{};
    if (!GetControlSize(sub, size, ui::SIZE{0, 0}) || size.cx == 0) break;
    if (n < existing) {
      ui::HDITEMW hd;
      hd.mask = ui::HDI_WIDTH | ui::HDI_TEXT;
      hd.cxy = size.cx;
      hd.pszText = caption.data();
      ui::SendMessageW(header, ui::HDM_SETITEMW, static_cast<ui::WPARAM>(n), reinterpret_cast<ui::LPARAM>(&hd));
    } else {
      ui::LVCOLUMNW col;
      col.mask = ui::LVCF_FMT | ui::LVCF_WIDTH | ui::LVCF_TEXT;
      col.fmt = fmt;
      col.cx = size.cx;
      col.pszText = caption.data();
      col.iSubItem = n;
      SendMessage(ui::LVM_INSERTCOLUMNW, static_cast<ui::WPARAM>(n), reinterpret_cast<ui::LPARAM>(&col));
    }
  }
  Invalidate();
}

void CNvfListCtrl::LoadIcons(const std::u16string& key) {
  XmlResAccessor& res = Resources();
  const std::u16string sub = key + u".Icon";
  ui::SIZE size{};
  if (!GetControlSize(sub, size, ui::SIZE{0, 0}) || size.cx == 0 || size.cy == 0) return;
  ReleaseImages();
  images_ = ui::ImageList_Create(size.cx, size.cy, ui::ILC_COLOR32 | ui::ILC_MASK, 0, 0);
  if (images_ == nullptr) return;
  const std::u16string folder = res.GetImageFolder();
  for (int i = 0;; ++i) {
    const std::u16string name = res.GetAttribute(sub, kAttrItem, i);
    if (EqualsNoCase(name, kResourceNotFound)) break;
    auto icon = reinterpret_cast<ui::HICON>(
        ui::LoadImageW(folder + name, ui::IMAGE_ICON, size.cx, size.cy, ui::LR_LOADFROMFILE | ui::LR_VGACOLOR));
    if (icon == nullptr) {
      TraceFormatA(1024, "[ZEL] uikit: list icon %s not loaded\n", ToUtf8(folder + name).c_str());
      continue;
    }
    ui::ImageList_AddIcon(images_, icon);
    ui::DestroyIcon(icon);
  }
  if (ui::ImageList_GetImageCount(images_) > 0)
    SendMessage(ui::LVM_SETIMAGELIST, ui::LVSIL_SMALL, reinterpret_cast<ui::LPARAM>(images_));
}

ui::LRESULT CNvfListCtrl::OnApplyResource(const char16_t* group_text, ui::LPARAM) {
  const std::u16string group = group_text != nullptr ? group_text : u"";
  XmlResAccessor* res = XmlResAccessor::GetInstance(0);
  if (res == nullptr) return 1;
  const std::u16string key = GetResourceKey(m_hWnd);
  if (group == u"Font") {
    ApplyResourceFont(m_hWnd);
    ApplyFontColorValue(*this, res->GetAttribute(key, kAttrFontColor, 0));
  } else if (group == u"BgColor") {
    const std::u16string value = res->GetAttribute(key, kAttrColor, 0);
    if (value != kResourceNotFound) {
      const COLORREF c = ParseColor(value);
      SetBackColor(c);
      SendMessage(ui::LVM_SETBKCOLOR, 0, static_cast<ui::LPARAM>(c));
    }
  } else if (group == u"Caption") {
    LoadColumns(key);
  } else if (group == u"Other") {
    LoadIcons(key);
  }
  return 1;
}

BOOL CNvfListCtrl::OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  try {
    if (msg == ui::WM_DRAWITEM) {
      DrawItem(reinterpret_cast<ui::DRAWITEMSTRUCT*>(l));
      if (result != nullptr) *result = TRUE;
      return TRUE;
    }
    if (msg == ui::WM_MEASUREITEM) {
      MeasureItem(reinterpret_cast<ui::MEASUREITEMSTRUCT*>(l));
      if (result != nullptr) *result = TRUE;
      return TRUE;
    }
    if (IsCtlColorMessage(msg)) {
      if (!IsWindowEnabled()) return FALSE;
      ui::HBRUSH brush = ApplyTo(reinterpret_cast<ui::HDC>(w), m_hWnd);
      if (result != nullptr) *result = reinterpret_cast<ui::LRESULT>(brush);
      return TRUE;
    }
  } catch (const std::exception& e) {
    TraceFormatA(1024, "[ZEL] uikit: list message 0x%x failed: %s\n", msg, e.what());
    return TRUE;
  }
  return ui::CListCtrl::OnChildNotify(msg, w, l, result);
}

ui::LRESULT CNvfListCtrl::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  try {
    switch (msg) {
      case WM_APPLY_RESOURCE:
        return OnApplyResource(reinterpret_cast<const char16_t*>(w), l);
      case ui::WM_SETFONT: {
        const ui::LRESULT r = ui::CListCtrl::WindowProc(msg, w, l);
        // The layer measures owner-drawn rows only when the list is made or
        // moved: a move of its own makes it measure them again.
        ui::RECT rect{};
        GetWindowRect(&rect);
        ui::WINDOWPOS pos;
        pos.hwnd = m_hWnd;
        if (CWnd* parent = GetParent()) parent->ScreenToClient(&rect);
        pos.x = rect.left;
        pos.y = rect.top;
        pos.cx = rect.right - rect.left;
        pos.cy = rect.bottom - rect.top;
        pos.flags = ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE | kNoOwnerZOrder;
        SendMessage(ui::WM_WINDOWPOSCHANGED, 0, reinterpret_cast<ui::LPARAM>(&pos));
        return r;
      }
      default:
        break;
    }
  } catch (const std::exception& e) {
    TraceFormatA(1024, "[ZEL] uikit: list message 0x%x failed: %s\n", msg, e.what());
    return 0;
  }
  return ui::CListCtrl::WindowProc(msg, w, l);
}

}  // namespace zel::uikit
