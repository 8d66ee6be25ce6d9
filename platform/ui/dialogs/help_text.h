#pragma once
// The readable text of a help topic page (HTML): its title and its body as
// plain lines, for the layer's context-help pop-up.
#include <string>
#include <string_view>

namespace zel::ui {

struct HelpText {
  std::u16string title;  // the <title>, empty without one
  std::u16string body;   // text without tags; blocks end in "\r\n"
};

// Tags are dropped (with the content of script and style elements), runs
// of white space become one space, line and block elements break lines,
// and the common character references are decoded; bytes are UTF-8 (what
// does not decode becomes U+FFFD). At most max_chars characters of body.
HelpText ExtractHelpText(std::string_view html, std::size_t max_chars = 16384);

}  // namespace zel::ui
