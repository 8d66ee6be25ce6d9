#include "maintenance/uikit/nvf_slider.h"

#include "maintenance/uikit/control_resources.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/xml_resource.h"
#include "common/trace.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {

ZEL_IMPLEMENT_DYNCREATE(CNvfSlider, ui::CSliderCtrl)

CNvfSlider::CNvfSlider()
    : CtrlColor(ui::COLOR_BTNTEXT, ui::COLOR_GRAYTEXT, ui::COLOR_BTNFACE, ui::OPAQUE, ui::COLOR_BTNFACE) {}

CNvfSlider::~CNvfSlider() { back_brush.Release(); }

ui::HBRUSH CNvfSlider::CtlColor(ui::HDC dc, ui::UINT) {
  ui::SetTextColor(dc, TextColorFor(m_hWnd));
  ui::SetBkMode(dc, ui::OPAQUE);
  return back_brush.Get();
}

BOOL CNvfSlider::OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  if (IsCtlColorMessage(msg)) {
    ui::HBRUSH brush = CtlColor(reinterpret_cast<ui::HDC>(w), msg);
    if (result != nullptr) *result = reinterpret_cast<ui::LRESULT>(brush);
    return TRUE;
  }
  return ui::CSliderCtrl::OnChildNotify(msg, w, l, result);
}

ui::LRESULT CNvfSlider::OnApplyResource(const char16_t* group_text, ui::LPARAM) {
  const std::u16string group = group_text != nullptr ? group_text : u"";
  XmlResAccessor* res = XmlResAccessor::GetInstance(0);
  if (res == nullptr) return 1;
  const std::u16string key = GetResourceKey(m_hWnd);
  if (group == u"Font") {
    ApplyFontColorValue(*this, res->GetAttribute(key, kAttrFontColor, 0));
  } else if (group == u"BgColor") {
    ApplyBackColorValue(*this, res->GetAttribute(key, kAttrColor, 0));
  }
  return 1;
}

ui::LRESULT CNvfSlider::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == WM_APPLY_RESOURCE) {
    try {
      return OnApplyResource(reinterpret_cast<const char16_t*>(w), l);
    } catch (const std::exception& e) {
      TraceFormatA(1024, "[ZEL] uikit: slider resource message failed: %s\n", e.what());
      return 1;
    }
  }
  return ui::CSliderCtrl::WindowProc(msg, w, l);
}

}  // namespace zel::uikit
