#pragma once
// Dialog templates in their stored bytes: the classic form (an 18-byte
// header) and the extended one (26 bytes, 0xFFFF in its second 16-bit
// word). Reading stays within the bytes given; a template that runs past
// its end is refused.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/window/window_types.h"

namespace zel::ui {

enum DialogTemplateResult : int {
  kTemplateOk = 0,
  kTemplateShort = 1,     // runs past the end of its bytes
  kTemplateBadField = 2,  // a version, count or string that cannot be
};

// A menu, class or title field: empty, an ordinal, or a string.
struct NameOrOrdinal {
  bool is_ordinal = false;
  std::uint16_t ordinal = 0;
  std::u16string name;
};

struct DialogItem {
  DWORD help_id = 0;
  DWORD style = 0;
  DWORD exstyle = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  NameOrOrdinal cls;  // ordinals 0x80 button .. 0x85 combo box
  NameOrOrdinal title;
  std::vector<std::uint8_t> extra;  // creation data
};

struct DialogTemplate {
  bool extended = false;
  DWORD help_id = 0;
  DWORD style = 0;
  DWORD exstyle = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu;
  NameOrOrdinal cls;
  std::u16string title;
  bool has_font = false;
  std::uint16_t point_size = 0;
  std::uint16_t weight = 0;
  std::uint8_t italic = 0;
  std::uint8_t charset = 0;
  std::u16string face;
  std::vector<DialogItem> items;
};

// A visible child item of a template built in code: its class by ordinal
// (0x80 button .. 0x85 combo box) or, when `name` is given, by name.
DialogItem MakeDialogItem(std::uint16_t ordinal, const char16_t* name, std::u16string text, DWORD id, DWORD style,
                          int x, int y, int cx, int cy);

// At most this many items in one template.
constexpr std::size_t kMaxDialogItems = 4096;

int ParseDialogTemplate(std::span<const std::uint8_t> bytes, DialogTemplate* out);
// The bytes of a template in its form (extended or classic).
std::vector<std::uint8_t> WriteDialogTemplate(const DialogTemplate& t);
// A copy of a template's bytes with its title replaced by `title` (up to
// its terminator; null is empty): the header, menu and class unchanged, the
// new title, the font fields as present, then from the next 4-byte
// boundary of the copy every item unchanged. The old padding before the
// first item is not carried, so the items stay where a reader looks for
// them whatever the two titles' lengths. kTemplateOk, or why the template
// was refused (*out is then left as it was).
int CopyDialogTemplateWithTitle(std::span<const std::uint8_t> bytes, const char16_t* title,
                                std::vector<std::uint8_t>* out);
// Names of the predefined control classes by ordinal; empty for others.
std::u16string ControlClassName(std::uint16_t ordinal);

}  // namespace zel::ui
