#include "maintenance/uikit/nvf_edit.h"

#include "maintenance/uikit/control_resources.h"
#include "maintenance/uikit/fonts.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/xml_resource.h"
#include "common/trace.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {

ZEL_IMPLEMENT_DYNCREATE(CNvfEdit, ui::CEdit)
ZEL_IMPLEMENT_DYNCREATE(CCustomEdit, CNvfEdit)

CNvfEdit::CNvfEdit()
    : CtrlColor(ui::COLOR_WINDOWTEXT, ui::COLOR_GRAYTEXT, ui::COLOR_WINDOW, ui::OPAQUE, ui::COLOR_WINDOW) {}

CNvfEdit::~CNvfEdit() = default;

ui::HBRUSH CNvfEdit::CtlColor(ui::HDC dc, ui::UINT) {
  if (!IsWindowEnabled()) return nullptr;
  return ApplyTo(dc, m_hWnd);
}

BOOL CNvfEdit::OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  if (IsCtlColorMessage(msg)) {
    // A disabled edit answers no brush: its own default colours apply.
    ui::HBRUSH brush = CtlColor(reinterpret_cast<ui::HDC>(w), msg);
    if (result != nullptr) *result = reinterpret_cast<ui::LRESULT>(brush);
    return TRUE;
  }
  return ui::CEdit::OnChildNotify(msg, w, l, result);
}

ui::LRESULT CNvfEdit::OnApplyResource(const char16_t* group_text, ui::LPARAM) {
  const std::u16string group = group_text != nullptr ? group_text : u"";
  XmlResAccessor* res = XmlResAccessor::GetInstance(0);
  if (res == nullptr) return 1;
  const std::u16string key = GetResourceKey(m_hWnd);
  if (group == u"Caption") {
    const std::u16string caption = res->GetAttribute(key, kAttrCaption, 0);
    if (caption != kResourceNotFound) SetWindowText(caption);
  } else if (group == u"Font") {
    ApplyResourceFont(m_hWnd);
    ApplyFontColorValue(*this, res->GetAttribute(key, kAttrFontColor, 0));
  } else if (group == u"BgColor") {
    ApplyBackColorValue(*this, res->GetAttribute(key, kAttrColor, 0));
  }
  return 1;
}

ui::LRESULT CNvfEdit::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == WM_APPLY_RESOURCE) {
    try {
      return OnApplyResource(reinterpret_cast<const char16_t*>(w), l);
    } catch (const std::exception& e) {
      TraceFormatA(1024, "[ZEL] uikit: edit resource message failed: %s\n", e.what());
      return 1;
    }
  }
  return ui::CEdit::WindowProc(msg, w, l);
}

}  // namespace zel::uikit
