#include "platform/ui/dialogs/help_text.h"

#include <cctype>
#include <cstdint>

#include "platform/text.h"

namespace zel::ui {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void PutCodePoint(std::uint32_t cp, std::string* out) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// A character reference at s[i] ('&'); the characters it stands for, or
// the '&' alone when it is none. Moves i past what was read.
void Reference(std::string_view s, std::size_t* i, std::string* out) {
  const std::size_t semi = s.find(';', *i);
  if (semi == std::string_view::npos || semi - *i > 10) {
    out->push_back('&');
    ++*i;
    return;
  }
  const std::string_view name = s.substr(*i + 1, semi - *i - 1);
  std::uint32_t cp = 0;
  bool known = true;
  if (!name.empty() && name[0] == '#') {
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const std::string_view digits = name.substr(hex ? 2 : 1);
    known = !digits.empty();
    for (char c : digits) {
      const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(c))
                        ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                        : -1;
      if (d < 0 || cp > 0x10FFFF) {
        known = false;
        break;
      }
      cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    }
  } else {
    const std::string n = Lower(name);
    if (n == "amp") cp = '&';
    else if (n == "lt") cp = '<';
    else if (n == "gt") cp = '>';
    else if (n == "quot") cp = '"';
    else if (n == "apos") cp = '\'';
    else if (n == "nbsp") cp = ' ';
    else if (n == "copy") cp = 0xA9;
    else if (n == "reg") cp = 0xAE;
    else known = false;
  }
  if (!known) {
    out->push_back('&');
    ++*i;
    return;
  }
  PutCodePoint(cp, out);
  *i = semi + 1;
}

bool BreaksLine(const std::string& tag) {
  static const char* const kBlocks[] = {"br", "p", "div", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6",
                                        "table", "ul", "ol", "dt", "dd", "title", "blockquote", "pre"};
  for (const char* b : kBlocks)
    if (tag == b) return true;
  return false;
}

}  // namespace

HelpText ExtractHelpText(std::string_view html, std::size_t max_chars) {
  std::string body, title;
  bool in_title = false, space = false;
  std::string skip_until;  // the end tag of script or style being skipped
  auto put = [&](std::string_view text) {
    std::string& to = in_title ? title : body;
    for (char c : text) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
        space = true;
        continue;
      }
      if (space && !to.empty() && to.back() != '\n') to.push_back(' ');
      space = false;
      to.push_back(c);
    }
  };
  auto line_break = [&] {
    space = false;
    if (!body.empty() && body.back() != '\n') body += "\r\n";
  };
  std::size_t i = 0;
  while (i < html.size() && body.size() < max_chars * 4) {
    const char c = html[i];
    if (c == '<') {
      const std::size_t end = html.find('>', i);
      if (end == std::string_view::npos) break;  // an unclosed tag ends the text
      std::string_view tag = html.substr(i + 1, end - i - 1);
      i = end + 1;
      const bool closing = !tag.empty() && tag[0] == '/';
      if (closing) tag.remove_prefix(1);
      std::size_t n = 0;
      while (n < tag.size() && std::isalnum(static_cast<unsigned char>(tag[n]))) ++n;
      const std::string name = Lower(tag.substr(0, n));
      if (!skip_until.empty()) {
        if (closing && name == skip_until) skip_until.clear();
        continue;
      }
      if (!closing && (name == "script" || name == "style")) {
        skip_until = name;
        continue;
      }
      if (name == "title") {
        in_title = !closing;
        space = false;
        continue;
      }
      if (BreaksLine(name)) line_break();
      continue;
    }
    if (!skip_until.empty()) {
      ++i;
      continue;
    }
    std::string text;
    if (c == '&') {
      Reference(html, &i, &text);
    } else {
      text.push_back(c);
      ++i;
    }
    put(text);
  }
  while (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0) body.resize(body.size() - 2);
  HelpText out;
  out.title = ToUtf16(title);
  out.body = ToUtf16(body);
  if (out.body.size() > max_chars) {
    out.body.resize(max_chars);
    if (!out.body.empty() && out.body.back() >= 0xD800 && out.body.back() <= 0xDBFF) out.body.pop_back();
  }
  return out;
}

}  // namespace zel::ui
