#include "maintenance/uikit/nvf_text.h"

#include <algorithm>
#include <cstring>

#include "maintenance/uikit/control_resources.h"
#include "maintenance/uikit/errors.h"
#include "maintenance/uikit/fonts.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/resource_values.h"
#include "maintenance/uikit/xml_resource.h"
#include "common/trace.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {
namespace {

bool Empty(const ui::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

ZEL_IMPLEMENT_DYNCREATE(CNvfText, ui::CStatic)

CNvfText::CNvfText() : CtrlColor(ui::COLOR_WINDOWTEXT, ui::COLOR_GRAYTEXT, ui::COLOR_BTNFACE, ui::TRANSPARENT) {}

CNvfText::~CNvfText() = default;

bool CNvfText::NoPrefix() const { return (GetStyle() & ui::SS_NOPREFIX) != 0; }

void CNvfText::PreSubclassWindow() {
  ui::CStatic::PreSubclassWindow();
  // The window's own text, read past this object's handlers: the name the
  // resource key is built from.
  binding_ = true;
  const ui::LRESULT length = SendMessage(ui::WM_GETTEXTLENGTH, 0, 0);
  std::u16string text(static_cast<std::size_t>(std::max<ui::LRESULT>(length, 0)) + 1, u'\0');
  const ui::LRESULT got = SendMessage(ui::WM_GETTEXT, text.size(), reinterpret_cast<ui::LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(std::clamp<ui::LRESULT>(got, 0, length)));
  binding_ = false;
  text_ = text;
}

ui::HBRUSH CNvfText::CtlColor(ui::HDC dc, ui::UINT) { return ApplyTo(dc, m_hWnd); }

BOOL CNvfText::OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  if (IsCtlColorMessage(msg)) {
    ui::HBRUSH brush = CtlColor(reinterpret_cast<ui::HDC>(w), msg);
    if (result != nullptr) *result = reinterpret_cast<ui::LRESULT>(brush);
    return TRUE;
  }
  return ui::CStatic::OnChildNotify(msg, w, l, result);
}

void CNvfText::OnPaint() {
  ui::CPaintDC dc(this);
  auto font = reinterpret_cast<ui::HFONT>(SendMessage(ui::WM_GETFONT, 0, 0));
  ui::LOGFONTW log{};
  if (font == nullptr || ui::GetObjectW(font, sizeof log, &log) == 0)
    ui::GetObjectW(ui::GetStockObject(ui::SYSTEM_FONT), sizeof log, &log);
  ui::HGDIOBJ old = font != nullptr ? dc.SelectObject(font) : nullptr;
  ui::RECT client{};
  GetClientRect(&client);
  if (Empty(caption_.text_rect)) caption_.text_rect = caption_.second_rect = client;
  dc.FillRect(caption_.text_rect, CtlColor(dc, ui::WM_CTLCOLORSTATIC));
  ui::UINT format = caption_.horizontal == kAlignCenter  ? ui::DT_CENTER
                    : caption_.horizontal == kAlignRight ? ui::DT_RIGHT
                                                         : ui::DT_LEFT;
  format |= caption_.vertical == kAlignCenter ? ui::DT_VCENTER : caption_.vertical == kAlignBottom ? ui::DT_BOTTOM : ui::DT_TOP;
  if (!caption_.multi_line) format |= ui::DT_SINGLELINE;
  if (caption_.word_wrap) format |= ui::DT_WORDBREAK;
  if (NoPrefix()) format |= ui::DT_NOPREFIX;
  std::u16string text = text_;
  if (ellipsis && !caption_.multi_line) {
    if (path_ellipsis) {
      text = caption_.FitPath(dc, text, NoPrefix());
    } else if (caption_.horizontal == kAlignLeft || caption_.horizontal == kAlignCenter) {
      format |= ui::DT_END_ELLIPSIS;
    } else if (caption_.horizontal == kAlignRight) {
      text = caption_.FitTextOwnRect(dc, text, NoPrefix());
    }
  }
  ui::DRAWTEXTPARAMS params;
  params.cbSize = sizeof params;
  params.iTabLength = 0;
  params.iLeftMargin = 0;
  params.iRightMargin = log.lfWeight >= 700 && caption_.horizontal == kAlignRight ? 2 : 0;
  ui::RECT r = caption_.text_rect;
  ui::DrawTextExW(dc, text.c_str(), static_cast<int>(text.size()), &r, format, &params);
  if (old != nullptr) dc.SelectObject(old);
}

void CNvfText::Repaint(bool with_parent) {
  ui::CWnd* parent = GetParent();
  if (with_parent && parent != nullptr) {
    ui::RECT r{};
    GetWindowRect(&r);
    parent->ScreenToClient(&r);
    ui::InvalidateRect(parent->m_hWnd, &r, TRUE);
  }
  Invalidate(TRUE);
  if (with_parent && parent != nullptr) parent->UpdateWindow();
  UpdateWindow();
}

void CNvfText::UpdateAutoTooltip() {
  if ((GetStyle() & ui::SS_NOTIFY) == 0) return;
  auto* dialog = dynamic_cast<CNvfDialog*>(ui::CWnd::FromHandlePermanent(ui::GetParent(m_hWnd)));
  if (dialog == nullptr) return;
  const std::u16string own = GetTooltipText(m_hWnd);
  if (own != kResourceNotFound && !own.empty()) return;
  ui::CClientDC dc(this);
  auto font = reinterpret_cast<ui::HFONT>(SendMessage(ui::WM_GETFONT, 0, 0));
  ui::HGDIOBJ old = font != nullptr ? dc.SelectObject(font) : nullptr;
  ui::RECT measured{};
  const bool fits = caption_.FitsOwnRect(dc, text_, &measured, 0, NoPrefix());
  if (old != nullptr) dc.SelectObject(old);
  const auto id = static_cast<ui::UINT>(GetDlgCtrlID());
  if (fits) {
    dialog->SetToolTip(id, u"", FALSE);
  } else {
    dialog->SetToolTip(id, text_, NoPrefix() ? TRUE : FALSE);
  }
}

ui::LRESULT CNvfText::OnApplyResource(const char16_t* group_text, ui::LPARAM) {
  const std::u16string group = group_text != nullptr ? group_text : u"";
  XmlResAccessor* res = XmlResAccessor::GetInstance(0);
  if (res == nullptr) return 1;
  const std::u16string key = GetResourceKey(m_hWnd);
  if (group == u"Caption") {
    CaptionProp layout;
    if (ReadCaptionPropValue(*res, key, &layout)) {
      caption_ = layout;
      ui::RECT client{};
      GetClientRect(&client);
      caption_.text_rect = caption_.second_rect = client;
      Repaint(back_mode == ui::TRANSPARENT);
    }
    const std::u16string caption = res->GetAttribute(key, kAttrCaption, 0);
    if (caption != kResourceNotFound) SendMessage(ui::WM_SETTEXT, 0, reinterpret_cast<ui::LPARAM>(caption.c_str()));
  } else if (group == u"Font") {
    ApplyResourceFont(m_hWnd);
    ApplyFontColorValue(*this, res->GetAttribute(key, kAttrFontColor, 0));
  } else if (group == u"BgColor") {
    ApplyBackColorValue(*this, res->GetAttribute(key, kAttrColor, 0));
  }
  return 1;
}

ui::LRESULT CNvfText::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (binding_) return ui::CStatic::WindowProc(msg, w, l);
  try {
    switch (msg) {
      case WM_APPLY_RESOURCE:
        return OnApplyResource(reinterpret_cast<const char16_t*>(w), l);
      case ui::WM_UPDATEUISTATE:
        return 1;
      case ui::WM_SETTEXT:
        text_ = l != 0 ? std::u16string(reinterpret_cast<const char16_t*>(l)) : std::u16string();
        Repaint(back_mode == ui::TRANSPARENT);
        UpdateAutoTooltip();
        return TRUE;
      case ui::WM_GETTEXT: {
        // A buffer of size 0 gets nothing.
        if (w == 0 || l == 0) return 0;
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(w) - 1, text_.size());
        auto* out = reinterpret_cast<char16_t*>(l);
        std::copy_n(text_.data(), n, out);
        out[n] = 0;
        return static_cast<ui::LRESULT>(n);
      }
      case ui::WM_GETTEXTLENGTH:
        return static_cast<ui::LRESULT>(text_.size());
      case ui::WM_PAINT:
        OnPaint();
        return 0;
      case ui::WM_SIZE: {
        const ui::LRESULT r = ui::CStatic::WindowProc(msg, w, l);
        const int cx = static_cast<int>(l & 0xFFFF), cy = static_cast<int>((l >> 16) & 0xFFFF);
        const ui::RECT next{caption_.text_rect.left, caption_.text_rect.top, caption_.text_rect.left + cx,
                            caption_.text_rect.top + cy};
        caption_.text_rect = caption_.second_rect = next;
        UpdateAutoTooltip();
        return r;
      }
      case ui::WM_ENABLE: {
        const ui::LRESULT r = ui::CStatic::WindowProc(msg, w, l);
        Repaint(true);
        return r;
      }
      default:
        break;
    }
  } catch (const std::exception& e) {
    TraceFormatA(1024, "[ZEL] uikit: text message 0x%X failed: %s\n", msg, e.what());
    return 0;
  }
  return ui::CStatic::WindowProc(msg, w, l);
}

}  // namespace zel::uikit
