#include "maintenance/uikit/nvf_combo_box.h"

#include <algorithm>
#include <memory>

#include "common/trace.h"
#include "maintenance/uikit/control_resources.h"
#include "maintenance/uikit/fonts.h"
#include "maintenance/uikit/layout.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {

ZEL_IMPLEMENT_DYNCREATE(CNvfComboBox, ui::CComboBox)

CNvfComboBox::CNvfComboBox(BOOL block_wheel)
    : CtrlColor(ui::COLOR_WINDOWTEXT, ui::COLOR_GRAYTEXT, ui::COLOR_WINDOW, ui::OPAQUE, ui::COLOR_WINDOW),
      block_wheel_(block_wheel) {}

CNvfComboBox::~CNvfComboBox() = default;

ui::HWND CNvfComboBox::ListWindow() const {
  ui::COMBOBOXINFO info;
  return ui::GetComboBoxInfo(m_hWnd, &info) ? info.hwndList : nullptr;
}

std::u16string CNvfComboBox::ItemText(int index) const {
  const auto n = SendMessage(ui::CB_GETLBTEXTLEN, static_cast<ui::WPARAM>(index));
  if (n < 0) return u"";
  std::u16string t(static_cast<std::size_t>(n) + 1, u'\0');
  SendMessage(ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(index), reinterpret_cast<ui::LPARAM>(t.data()));
  t.resize(static_cast<std::size_t>(n));
  return t;
}

int CNvfComboBox::GetItemsTextHeight() {
  const int count = static_cast<int>(SendMessage(ui::CB_GETCOUNT));
  if (count <= 0) return -1;
  ui::CClientDC dc(this);
  ui::HGDIOBJ old = dc.SelectObject(reinterpret_cast<ui::HGDIOBJ>(SendMessage(ui::WM_GETFONT)));
  int height = 0;
  for (int i = 0; i < count; ++i) height += dc.GetTextExtent(ItemText(i)).cy;
  dc.SelectObject(old);
  return height;
}

void CNvfComboBox::UpdateDroppedWidth() {
  const int count = static_cast<int>(SendMessage(ui::CB_GETCOUNT));
  if (count <= 0) return;
  ui::CClientDC dc(this);
  ui::HGDIOBJ old = dc.SelectObject(reinterpret_cast<ui::HGDIOBJ>(SendMessage(ui::WM_GETFONT)));
  int width = 0, height = 0;
  for (int i = 0; i < count; ++i) {
    const std::u16string text = ItemText(i);
    ui::SIZE size{};
    ui::GetTextExtentPoint32W(dc.GetSafeHdc(), text.data(), static_cast<int>(text.size()), &size);
    width = std::max(width, static_cast<int>(size.cx));
    height += size.cy;
  }
  dc.SelectObject(old);
  if (ui::HWND list = ListWindow()) {
    ui::RECT r{};
    ui::GetWindowRect(list, &r);
    if (r.bottom - r.top < height) width += ui::GetSystemMetrics(ui::SM_CXVSCROLL);
  }
  SendMessage(ui::CB_SETDROPPEDWIDTH, static_cast<ui::WPARAM>(width + 2 * ui::GetSystemMetrics(ui::SM_CXEDGE)));
}

void CNvfComboBox::PlaceDroppedList() {
  ui::HWND list = ListWindow();
  if (list == nullptr) return;
  ui::RECT window{};
  GetWindowRect(&window);
  ui::RECT work{};
  ui::SystemParametersInfoW(ui::SPI_GETWORKAREA, 0, &work, 0);
  if (max_list_height_ == 0) {
    max_list_height_ = list_height_;
    XmlResAccessor* res = XmlResAccessor::GetInstance(0);
    CWnd* parent = GetParent();
    if (res != nullptr && parent != nullptr) {
      const std::u16string position = res->GetAttribute(GetResourceKey(m_hWnd), kAttrPosition, 0);
      if (position != kResourceNotFound) {
        std::unique_ptr<MovePolicy> policy(NewMovePolicy(position));
        if (policy) {
          ui::RECT client{}, r{};
          parent->GetClientRect(&client);
          policy->Calc(r, client);
          max_list_height_ = std::max(max_list_height_, static_cast<int>(r.bottom - r.top));
        }
      }
    }
  }
  const int count = static_cast<int>(SendMessage(ui::CB_GETCOUNT));
  int items = 0;
  for (int i = 0; i < count; ++i) items += static_cast<int>(SendMessage(ui::CB_GETITEMHEIGHT, static_cast<ui::WPARAM>(i)));
  ui::RECT list_window{}, list_client{};
  ui::GetWindowRect(list, &list_window);
  ui::GetClientRect(list, &list_client);
  const int frame = (list_window.bottom - list_window.top) - (list_client.bottom - list_client.top);
  const int height = std::min(items, max_list_height_) + frame;
  int top = window.bottom;
  if (top + height > work.bottom) top = window.top - height;
  ui::MoveWindow(list, window.left, top, dropped_width_, height, FALSE);
}

ui::LRESULT CNvfComboBox::OnApplyResource(const char16_t* group_text, ui::LPARAM) {
  const std::u16string group = group_text != nullptr ? group_text : u"";
  XmlResAccessor* res = XmlResAccessor::GetInstance(0);
  if (res == nullptr) return 1;
  const std::u16string key = GetResourceKey(m_hWnd);
  if (group == u"Caption") {
    for (int i = 0;; ++i) {
      const std::u16string item = res->GetAttribute(key, kAttrItem, i);
      if (item == kResourceNotFound) break;
      SendMessage(ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(item.c_str()));
    }
  } else if (group == u"Font") {
    ApplyResourceFont(m_hWnd);
    ApplyFontColorValue(*this, res->GetAttribute(key, kAttrFontColor, 0));
  } else if (group == u"BgColor") {
    ApplyBackColorValue(*this, res->GetAttribute(key, kAttrColor, 0));
  }
  return 1;
}

BOOL CNvfComboBox::PreTranslateMessage(ui::MSG* msg) {
  if (block_wheel_ && msg != nullptr && msg->message == ui::WM_MOUSEWHEEL) {
    ui::HWND list = ListWindow();
    if (msg->hwnd != m_hWnd || list == nullptr || !ui::IsWindowVisible(list)) {
      const ui::POINT at{static_cast<std::int16_t>(msg->lParam & 0xFFFF),
                         static_cast<std::int16_t>((msg->lParam >> 16) & 0xFFFF)};
      ui::RECT window{};
      GetWindowRect(&window);
      const bool inside = at.x >= window.left && at.x < window.right && at.y >= window.top && at.y < window.bottom;
      if (!inside) {
        if (CWnd* top = GetTopLevelParent(); top != nullptr && top != this) top->PreTranslateMessage(msg);
      }
      return TRUE;
    }
  }
  return ui::CComboBox::PreTranslateMessage(msg);
}

ui::LRESULT CNvfComboBox::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  try {
    switch (msg) {
      case WM_APPLY_RESOURCE:
        return OnApplyResource(reinterpret_cast<const char16_t*>(w), l);
      case ui::WM_SETTEXT:
        key_text_ = l != 0 ? reinterpret_cast<const char16_t*>(l) : u"";
        return TRUE;
      case ui::WM_GETTEXTLENGTH:
        return static_cast<ui::LRESULT>(key_text_.size());
      case ui::WM_GETTEXT: {
        // A buffer of size 0 gets nothing.
        auto* out = reinterpret_cast<char16_t*>(l);
        if (w == 0 || out == nullptr) return 0;
        const std::size_t n = std::min<std::size_t>(key_text_.size(), static_cast<std::size_t>(w) - 1);
        std::copy_n(key_text_.data(), n, out);
        out[n] = 0;
        return static_cast<ui::LRESULT>(n);
      }
      case ui::WM_SIZE:
      case ui::CB_ADDSTRING:
      case ui::CB_DELETESTRING: {
        const ui::LRESULT r = ui::CComboBox::WindowProc(msg, w, l);
        UpdateDroppedWidth();
        return r;
      }
      case ui::WM_SETFOCUS: {
        UpdateDroppedWidth();
        if (ui::HWND list = ListWindow()) {
          ui::RECT r{};
          ui::GetWindowRect(list, &r);
          list_height_ = r.bottom - r.top;
        }
        break;
      }
      case ui::WM_PAINT:
        if (SendMessage(ui::CB_GETDROPPEDSTATE) != 0) PlaceDroppedList();
        break;
      case ui::CB_SETDROPPEDWIDTH: {
        ui::RECT r{};
        GetWindowRect(&r);
        dropped_width_ = std::max(static_cast<int>(w), static_cast<int>(r.right - r.left));
        break;
      }
      default:
        if (msg >= ui::WM_CTLCOLORMSGBOX && msg <= ui::WM_CTLCOLORSTATIC && IsWindowEnabled())
          return reinterpret_cast<ui::LRESULT>(ApplyTo(reinterpret_cast<ui::HDC>(w), m_hWnd));
        break;
    }
  } catch (const std::exception& e) {
    TraceFormatA(1024, "[ZEL] uikit: combo box message 0x%x failed: %s\n", msg, e.what());
    return 0;
  }
  return ui::CComboBox::WindowProc(msg, w, l);
}

}  // namespace zel::uikit
