#include "maintenance/uikit/caption_prop.h"

#include <vector>

#include "maintenance/uikit/errors.h"
#include "maintenance/uikit/resource_values.h"
#include "platform/text.h"
#include "platform/ui/gdi/char_steps.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {

namespace {

constexpr std::u16string_view kEllipsis = u"...";
// Overhang of an italic line: its height over tan(70 degrees).
constexpr double kItalicSlant = 2.74748;

[[noreturn]] void Fail(std::u16string_view text) { throw UnknownFormat(ToUtf8(text)); }

bool IsEmptyRect(const ui::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool CurrentFontItalic(ui::HDC dc) {
  ui::HGDIOBJ font = ui::GetCurrentObject(dc, ui::OBJ_FONT);
  if (font == nullptr) return false;
  ui::LOGFONTW log{};
  if (ui::GetObjectW(font, sizeof log, &log) == 0) return false;
  return log.lfItalic != 0;
}

}  // namespace

int ParseAlignment(std::u16string_view word) {
  static const char16_t* const kWords[] = {u"left", u"top", u"center", u"right", u"bottom"};
  for (int i = 0; i < 5; ++i)
    if (EqualsNoCase(word, kWords[i])) return i;
  Fail(word);
}

ui::RECT ParseRect(std::u16string_view text) {
  std::vector<std::u16string> pieces;
  if (SplitText(text, u',', pieces, 4) != 4) Fail(text);
  int v[4];
  for (int i = 0; i < 4; ++i) {
    if (pieces[i].empty()) {
      v[i] = 0;
      continue;
    }
    if (!IsNumber(pieces[i])) Fail(pieces[i]);
    v[i] = NumberValue(pieces[i]);
  }
  return ui::RECT{v[0], v[1], v[2], v[3]};
}

CaptionProp ParseCaptionProp(std::u16string_view value) {
  std::vector<std::u16string> parts;
  if (SplitText(value, u'/', parts, 4) != 4) Fail(value);
  CaptionProp prop;
  prop.text_rect = ParseRect(parts[0]);
  prop.second_rect = ParseRect(parts[1]);
  std::vector<std::u16string> words;
  if (SplitText(parts[2], u',', words, 2) != 2) Fail(parts[2]);
  prop.horizontal = ParseAlignment(words[0]);
  prop.vertical = ParseAlignment(words[1]);
  std::vector<std::u16string> flags;
  if (SplitText(parts[3], u',', flags, 2) != 2) Fail(parts[3]);
  prop.multi_line = EqualsNoCase(flags[0], u"true");
  prop.word_wrap = EqualsNoCase(flags[1], u"true");
  return prop;
}

bool CaptionProp::Fits(ui::HDC dc, std::u16string_view text, const ui::RECT& area, ui::RECT* measured, int mode,
                       bool no_prefix) const {
  const ui::UINT prefix = no_prefix ? ui::DT_NOPREFIX : 0;
  int overhang = 0;
  if (CurrentFontItalic(dc) && !text.empty()) {
    ui::RECT line = area;
    ui::DrawTextW(dc, text, &line, ui::DT_CALCRECT | ui::DT_SINGLELINE | prefix);
    overhang = static_cast<int>((line.bottom - line.top) / kItalicSlant);
  }
  ui::RECT r = area;
  if (text.empty()) {
    r = ui::RECT{area.left, area.top, area.left, area.top};
  } else {
    ui::DrawTextW(dc, text, &r, ui::DT_CALCRECT | (multi_line ? ui::DT_WORDBREAK : ui::DT_SINGLELINE) | prefix);
    r.right += overhang;
  }
  if (measured != nullptr) *measured = r;
  const bool wide = area.right - area.left >= r.right - r.left;
  const bool high = area.bottom - area.top >= r.bottom - r.top;
  switch (mode) {
    case kFitWidth: return wide;
    case kFitHeight: return high;
    case kFitBoth: return wide && high;
    default: return false;
  }
}

ui::RECT CaptionProp::OwnRect(ui::HDC dc) const {
  if (!IsEmptyRect(text_rect)) return text_rect;
  ui::RECT r{};
  if (ui::HWND w = ui::WindowFromDC(dc)) ui::GetWindowRect(w, &r);
  return r;
}

bool CaptionProp::FitsOwnRect(ui::HDC dc, std::u16string_view text, ui::RECT* measured, int mode,
                              bool no_prefix) const {
  return Fits(dc, text, OwnRect(dc), measured, mode, no_prefix);
}

std::u16string CaptionProp::FitText(ui::HDC dc, std::u16string_view text, const ui::RECT& area,
                                    bool no_prefix) const {
  if (multi_line || Fits(dc, text, area, nullptr, kFitBoth, no_prefix)) return std::u16string(text);
  if (horizontal == kAlignRight) {
    for (std::size_t start = ui::CharNextW(text, 0); start < text.size(); start = ui::CharNextW(text, start)) {
      const std::u16string candidate = std::u16string(kEllipsis) + std::u16string(text.substr(start));
      if (Fits(dc, candidate, area, nullptr, kFitBoth, no_prefix)) return candidate;
    }
    return std::u16string();
  }
  const std::size_t first_end = ui::CharNextW(text, 0);
  for (std::size_t end = ui::CharPrevW(text, text.size()); end >= first_end && end > 0;
       end = ui::CharPrevW(text, end)) {
    const std::u16string candidate = std::u16string(text.substr(0, end)) + std::u16string(kEllipsis);
    if (Fits(dc, candidate, area, nullptr, kFitBoth, no_prefix)) return candidate;
    if (end == first_end) break;
  }
  return std::u16string();
}

std::u16string CaptionProp::FitTextOwnRect(ui::HDC dc, std::u16string_view text, bool no_prefix) const {
  return FitText(dc, text, text_rect, no_prefix);
}

std::u16string CaptionProp::FitPath(ui::HDC dc, std::u16string_view path, bool no_prefix) const {
  if (FitsOwnRect(dc, path, nullptr, kFitBoth, no_prefix)) return std::u16string(path);
  const std::size_t last = path.rfind(u'/');
  const std::u16string folder(last == std::u16string_view::npos ? std::u16string_view() : path.substr(0, last));
  const std::u16string name(last == std::u16string_view::npos ? path : path.substr(last));
  std::u16string short_folder = folder;
  for (std::size_t pos = folder.size(); pos-- > 1;) {
    if (folder[pos] == u'/') continue;
    short_folder = folder.substr(0, pos) + std::u16string(kEllipsis);
    const std::u16string candidate = short_folder + name;
    if (FitsOwnRect(dc, candidate, nullptr, kFitBoth, no_prefix)) return candidate;
  }
  for (std::size_t pos = name.size(); pos-- > 1;) {
    if (name[pos] == u'/') continue;
    const std::u16string candidate = short_folder + name.substr(0, pos) + std::u16string(kEllipsis);
    if (FitsOwnRect(dc, candidate, nullptr, kFitBoth, no_prefix)) return candidate;
  }
  return std::u16string(path);
}

}  // namespace zel::uikit
