#include "maintenance/uikit/fonts.h"

#include "maintenance/uikit/resource_values.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/text.h"
#include "platform/ui/classlib/dialog_object.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {

namespace {

bool SameFont(const ui::LOGFONTW& a, const ui::LOGFONTW& b) {
  if (a.lfHeight != b.lfHeight || a.lfWidth != b.lfWidth || a.lfEscapement != b.lfEscapement ||
      a.lfOrientation != b.lfOrientation || a.lfWeight != b.lfWeight || a.lfItalic != b.lfItalic ||
      a.lfUnderline != b.lfUnderline || a.lfStrikeOut != b.lfStrikeOut || a.lfCharSet != b.lfCharSet ||
      a.lfOutPrecision != b.lfOutPrecision || a.lfClipPrecision != b.lfClipPrecision ||
      a.lfQuality != b.lfQuality || a.lfPitchAndFamily != b.lfPitchAndFamily)
    return false;
  for (int i = 0; i < ui::LF_FACESIZE; ++i) {
    if (a.lfFaceName[i] != b.lfFaceName[i]) return false;
    if (a.lfFaceName[i] == 0) break;
  }
  return true;
}

bool IsDialog(ui::HWND window) {
  const ui::CWnd* wnd = ui::CWnd::FromHandlePermanent(window);
  return wnd != nullptr && wnd->IsKindOf(ui::CDialog::Class());
}

}  // namespace

CFontStocker::CFontStocker(Creator create) : create_(std::move(create)) {
  if (!create_) create_ = [](const ui::LOGFONTW& f) { return ui::CreateFontIndirectW(&f); };
}

CFontStocker::~CFontStocker() {
  for (auto& e : entries_)
    if (e.second != nullptr) ui::DeleteObject(e.second);
}

CFontStocker& CFontStocker::Instance() {
  static CFontStocker stocker;
  return stocker;
}

ui::HFONT CFontStocker::GetFont(const ui::LOGFONTW& font) {
  std::lock_guard hold(lock_);
  for (const auto& e : entries_)
    if (SameFont(e.first, font)) return e.second;
  const ui::HFONT h = create_(font);
  entries_.emplace_back(font, h);
  return h;
}

ui::LOGFONTW ApplyResourceFont(ui::HWND window) {
  XmlResAccessor& res = Resources();
  const std::u16string key = GetResourceKey(window);
  const std::u16string face = res.GetAttribute(key, kAttrFontFace, 0);
  const std::u16string size = res.GetAttribute(key, kAttrFontSize, 0);
  const std::u16string style = res.GetAttribute(key, kAttrFontStyle, 0);

  const ui::HWND source = IsDialog(window) ? window : ui::GetParent(window);
  auto base_font = reinterpret_cast<ui::HGDIOBJ>(
      source == nullptr ? 0 : ui::SendMessageW(source, ui::WM_GETFONT, 0, 0));
  if (base_font == nullptr) base_font = ui::GetStockObject(ui::SYSTEM_FONT);
  ui::LOGFONTW base{};
  ui::GetObjectW(base_font, sizeof base, &base);

  ui::LOGFONTW f{};
  const std::u16string_view face_name =
      face != kResourceNotFound ? std::u16string_view(face)
                                : std::u16string_view(base.lfFaceName, U16Len(base.lfFaceName, ui::LF_FACESIZE));
  U16Copy(f.lfFaceName, ui::LF_FACESIZE, face_name.substr(0, ui::LF_FACESIZE - 1));
  if (size != kResourceNotFound)
    f.lfHeight = IsNumber(size) ? -NumberValue(size) : 0;
  else
    f.lfHeight = base.lfHeight;
  f.lfWeight = base.lfWeight;
  f.lfItalic = base.lfItalic;
  f.lfUnderline = base.lfUnderline;
  if (style != kResourceNotFound) {
    const std::size_t comma = style.find(u',');
    const std::u16string_view word = std::u16string_view(style).substr(0, comma);
    const std::u16string_view second =
        comma == std::u16string::npos ? std::u16string_view() : std::u16string_view(style).substr(comma + 1);
    const bool bold = EqualsNoCase(word, u"Bold") || EqualsNoCase(word, u"BoldItalic");
    const bool italic = EqualsNoCase(word, u"Italic") || EqualsNoCase(word, u"BoldItalic");
    f.lfWeight = bold ? ui::FW_BOLD : ui::FW_NORMAL;
    f.lfItalic = italic ? 1 : 0;
    f.lfUnderline = EqualsNoCase(second, u"Underline") ? 1 : 0;
  }
  f.lfCharSet = ui::DEFAULT_CHARSET;
  f.lfOutPrecision = ui::OUT_TT_ONLY_PRECIS;
  f.lfClipPrecision = ui::CLIP_DEFAULT_PRECIS;
  f.lfQuality = ui::DEFAULT_QUALITY;
  f.lfPitchAndFamily = ui::DEFAULT_PITCH;
  const ui::HFONT h = CFontStocker::Instance().GetFont(f);
  ui::SendMessageW(window, ui::WM_SETFONT, reinterpret_cast<ui::WPARAM>(h), 0);
  return f;
}

}  // namespace zel::uikit
