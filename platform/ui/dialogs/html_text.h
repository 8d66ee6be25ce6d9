#pragma once
// HTML as plain text for a read-only view: tags are dropped, the contents
// of head, script and style too; block tags (p, div, br, li, tr, headings,
// tables, lists, hr, blockquote, pre) become line breaks; runs of white
// space become one blank outside pre; character references (named, "&#n;"
// and "&#xh;") are decoded. A block boundary gives one line break however
// many tags meet there; each br gives its own. Lines end "\r\n". The
// bytes are UTF-8 (a BOM is skipped) or UTF-16LE with its BOM.
#include <string>
#include <string_view>

namespace zel::ui {

std::u16string HtmlToText(std::string_view bytes);
// Bytes of a text file as the view shows them: UTF-8, or UTF-16LE with its
// BOM; line ends become "\r\n".
std::u16string PlainFileText(std::string_view bytes);

}  // namespace zel::ui
