#pragma once
// Resource values that several of the toolkit's controls apply the same
// way.
#include <string>

#include "maintenance/uikit/caption_prop.h"
#include "maintenance/uikit/ctrl_color.h"
#include "maintenance/uikit/xml_resource.h"

namespace zel::uikit {

// A FontColor value sets the text colours unless it is "IGNORE_FONT" or
// missing.
void ApplyFontColorValue(CtrlColor& colors, const std::u16string& value);
// A Color value sets the background brush and colour; false when missing.
bool ApplyBackColorValue(CtrlColor& colors, const std::u16string& value);
// The key's CaptionProp: false when it is missing, or when it does not
// parse (reported to the resource file's log).
bool ReadCaptionPropValue(XmlResAccessor& res, const std::u16string& key, CaptionProp* out);
bool IsCtlColorMessage(ui::UINT msg);

}  // namespace zel::uikit
