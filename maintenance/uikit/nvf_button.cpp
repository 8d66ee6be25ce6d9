#include "maintenance/uikit/nvf_button.h"

#include <string>

#include "maintenance/uikit/control_resources.h"
#include "maintenance/uikit/errors.h"
#include "maintenance/uikit/fonts.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/resource_values.h"
#include "maintenance/uikit/xml_resource.h"
#include "common/trace.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {
namespace {

constexpr int kKindGroupBox = 7;

ui::WPARAM ClickParam(int id) { return static_cast<ui::WPARAM>(static_cast<std::uint16_t>(id)); }

}  // namespace

ZEL_IMPLEMENT_DYNCREATE(CNvfButton, ui::CButton)

CNvfButton::CNvfButton() : CtrlColor(ui::COLOR_BTNTEXT, ui::COLOR_GRAYTEXT, ui::COLOR_BTNFACE, ui::TRANSPARENT) {}

CNvfButton::~CNvfButton() = default;

int CNvfButton::Kind() const { return static_cast<int>(GetStyle() & 0xFF); }

bool CNvfButton::IsCheckOrRadio() const {
  const int k = Kind();
  return k == 2 || k == 3 || k == 4 || k == 9;
}

void CNvfButton::PreSubclassWindow() {
  ui::CButton::PreSubclassWindow();
  if (Kind() == kKindGroupBox) {
    Reset(ui::COLOR_WINDOWTEXT, ui::COLOR_GRAYTEXT, ui::COLOR_BTNFACE, ui::OPAQUE, ui::COLOR_BTNFACE);
    ui::SetWindowLongPtrW(m_hWnd, ui::GWLP_ID, -1);
  } else if (IsCheckOrRadio()) {
    Reset(ui::COLOR_WINDOWTEXT, ui::COLOR_GRAYTEXT, ui::COLOR_BTNFACE, ui::TRANSPARENT);
  }
}

BOOL CNvfButton::OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  if (IsCtlColorMessage(msg)) {
    ui::HBRUSH brush = ApplyTo(reinterpret_cast<ui::HDC>(w), m_hWnd);
    if (result != nullptr) *result = reinterpret_cast<ui::LRESULT>(brush);
    return TRUE;
  }
  return ui::CButton::OnChildNotify(msg, w, l, result);
}

void CNvfButton::SetCaptionProp(const CaptionProp& prop) {
  caption_ = prop;
  ui::RECT client{};
  GetClientRect(&client);
  caption_.text_rect = client;
  caption_.second_rect = client;
  ui::DWORD add = caption_.horizontal == kAlignLeft ? ui::BS_LEFT
                  : caption_.horizontal == kAlignRight ? ui::BS_RIGHT
                                                       : ui::BS_CENTER;
  add |= caption_.vertical == kAlignTop ? ui::BS_TOP : caption_.vertical == kAlignBottom ? ui::BS_BOTTOM : ui::BS_VCENTER;
  ui::DWORD remove = ui::BS_CENTER | ui::BS_VCENTER;
  if (caption_.multi_line) {
    add |= ui::BS_MULTILINE;
  } else {
    remove |= ui::BS_MULTILINE;
  }
  ModifyStyle(remove, add);
}

BOOL CNvfButton::HitTest(ui::POINT p) {
  ui::RECT window{};
  GetWindowRect(&window);
  ui::RECT at{p.x, p.y, p.x, p.y};
  ClientToScreen(&at);
  return at.left >= window.left && at.left < window.right && at.top >= window.top && at.top < window.bottom;
}

void CNvfButton::StartRepeat() {
  SetTimer(kRepeatTimer, static_cast<ui::UINT>(repeat_interval));
  repeating_ = TRUE;
}

void CNvfButton::StopRepeat() {
  KillTimer(kRepeatTimer);
  repeating_ = FALSE;
}

void CNvfButton::Click() {
  if (CWnd* parent = GetParent())
    parent->SendMessage(ui::WM_COMMAND, ClickParam(GetDlgCtrlID()), reinterpret_cast<ui::LPARAM>(m_hWnd));
}

BOOL CNvfButton::PreTranslateMessage(ui::MSG* msg) {
  if (msg != nullptr && msg->message == ui::WM_KEYDOWN && msg->hwnd == m_hWnd) {
    const int kind = Kind();
    if (msg->wParam == ui::VK_RETURN && (kind == 0 || kind == 1)) {
      if (ui::GetKeyState(ui::VK_SPACE) >= 0) {
        if (CWnd* parent = GetParent())
          parent->PostMessage(ui::WM_COMMAND, ClickParam(GetDlgCtrlID()), reinterpret_cast<ui::LPARAM>(m_hWnd));
      }
      return TRUE;
    }
    if (msg->wParam == ui::VK_ESCAPE && (ui::GetKeyState(ui::VK_RETURN) < 0 || ui::GetKeyState(ui::VK_SPACE) < 0))
      return TRUE;
  }
  return ui::CButton::PreTranslateMessage(msg);
}

ui::LRESULT CNvfButton::OnApplyResource(const char16_t* group_text, ui::LPARAM) {
  const std::u16string group = group_text != nullptr ? group_text : u"";
  XmlResAccessor* res = XmlResAccessor::GetInstance(0);
  if (res == nullptr) return 1;
  const std::u16string key = GetResourceKey(m_hWnd);
  if (group == u"Caption") {
    const std::u16string caption = res->GetAttribute(key, kAttrCaption, 0);
    if (caption != kResourceNotFound) SetWindowText(caption);
    CaptionProp layout;
    if (ReadCaptionPropValue(*res, key, &layout)) SetCaptionProp(layout);
  } else if (group == u"Font") {
    ApplyResourceFont(m_hWnd);
    ApplyFontColorValue(*this, res->GetAttribute(key, kAttrFontColor, 0));
  } else if (group == u"BgColor") {
    if (!ApplyBackColorValue(*this, res->GetAttribute(key, kAttrColor, 0)) && IsCheckOrRadio()) {
      SetBackColor(ui::GetSysColor(ui::COLOR_BTNFACE));
      back_color.Set(ui::GetSysColor(ui::COLOR_BTNFACE));
    }
  }
  return 1;
}

ui::LRESULT CNvfButton::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  try {
    switch (msg) {
      case WM_APPLY_RESOURCE:
        return OnApplyResource(reinterpret_cast<const char16_t*>(w), l);
      case ui::WM_LBUTTONDOWN:
        if (auto_repeat) StartRepeat();
        pressed_ = TRUE;
        break;
      case ui::WM_LBUTTONUP:
        if (auto_repeat) StopRepeat();
        pressed_ = FALSE;
        break;
      case ui::WM_MOUSEMOVE:
        if (pressed_ && auto_repeat) {
          const ui::POINT p{static_cast<std::int16_t>(l & 0xFFFF), static_cast<std::int16_t>((l >> 16) & 0xFFFF)};
          if (HitTest(p)) {
            StartRepeat();
          } else {
            StopRepeat();
          }
        }
        break;
      case ui::WM_KILLFOCUS: {
        const ui::LRESULT r = ui::CButton::WindowProc(msg, w, l);
        if (auto_repeat) StopRepeat();
        pressed_ = FALSE;
        return r;
      }
      case ui::WM_TIMER:
        if (w == kRepeatTimer && auto_repeat) {
          if (repeating_) {
            Click();
          } else {
            KillTimer(kRepeatTimer);
          }
        }
        break;
      case ui::WM_ENABLE: {
        if (w != 0 && IsCheckOrRadio()) {
          if (CWnd* parent = GetParent()) {
            ui::RECT r{};
            GetWindowRect(&r);
            parent->ScreenToClient(&r);
            ui::InvalidateRect(parent->m_hWnd, &r, TRUE);
            parent->UpdateWindow();
          }
        }
        const ui::LRESULT r = ui::CButton::WindowProc(msg, w, l);
        if (w == 0) {
          if (auto_repeat) StopRepeat();
          pressed_ = FALSE;
        }
        return r;
      }
      case ui::WM_KEYDOWN: {
        const ui::LRESULT r = ui::CButton::WindowProc(msg, w, l);
        if (w == ui::VK_SPACE && (l & (1 << 30)) != 0 && auto_repeat) Click();
        return r;
      }
      default:
        break;
    }
  } catch (const std::exception& e) {
    TraceFormatA(1024, "[ZEL] uikit: button message 0x%X failed: %s\n", msg, e.what());
    return 0;
  }
  return ui::CButton::WindowProc(msg, w, l);
}

}  // namespace zel::uikit
