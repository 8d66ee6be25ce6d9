#include "maintenance/uikit/control_resources.h"

#include "maintenance/uikit/errors.h"
#include "maintenance/uikit/resource_values.h"
#include "platform/text.h"

namespace zel::uikit {

void ApplyFontColorValue(CtrlColor& colors, const std::u16string& value) {
  if (value != kIgnoreFont && value != kResourceNotFound) colors.SetTextColors(value);
}

bool ApplyBackColorValue(CtrlColor& colors, const std::u16string& value) {
  if (value == kResourceNotFound) return false;
  const COLORREF c = ParseColor(value);
  colors.SetBackColor(c);
  colors.back_color.Set(c);
  return true;
}

bool ReadCaptionPropValue(XmlResAccessor& res, const std::u16string& key, CaptionProp* out) {
  const std::u16string value = res.GetAttribute(key, kAttrCaptionProp, 0);
  if (value == kResourceNotFound) return false;
  try {
    *out = ParseCaptionProp(value);
    return true;
  } catch (const UnknownFormat& e) {
    res.ReportFormatError(key, kAttrCaptionProp, u"Format error : " + ToUtf16(e.what()));
    return false;
  }
}

bool IsCtlColorMessage(ui::UINT msg) { return msg >= ui::WM_CTLCOLORMSGBOX && msg <= ui::WM_CTLCOLORSTATIC; }

}  // namespace zel::uikit
