// HTML to plain text in one pass over the characters.
#include "platform/ui/dialogs/html_text.h"

#include <array>
#include <cstdint>

#include "platform/text.h"

namespace zel::ui {
namespace {

std::u16string Decode(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string out;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   static_cast<unsigned char>(bytes[i + 1]) << 8);
    return out;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return zel::ToUtf16(bytes);
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

struct Named {
  const char16_t* name;
  char16_t value;
};
constexpr std::array<Named, 16> kNamed{{{u"amp", u'&'},
                                        {u"lt", u'<'},
                                        {u"gt", u'>'},
                                        {u"quot", u'"'},
                                        {u"apos", u'\''},
                                        {u"nbsp", u'\u00A0'},
                                        {u"copy", u'\u00A9'},
                                        {u"reg", u'\u00AE'},
                                        {u"trade", u'\u2122'},
                                        {u"hellip", u'\u2026'},
                                        {u"ndash", u'\u2013'},
                                        {u"mdash", u'\u2014'},
                                        {u"lsquo", u'\u2018'},
                                        {u"rsquo", u'\u2019'},
                                        {u"ldquo", u'\u201C'},
                                        {u"rdquo", u'\u201D'}}};

// The reference at text[i] ("&..."): its characters and its length; none
// (length 0) when it is not one.
std::size_t Reference(std::u16string_view text, std::size_t i, std::u16string* out) {
  const std::size_t semi = text.find(u';', i);
  if (semi == std::u16string_view::npos || semi - i > 10 || semi == i + 1) return 0;
  std::u16string_view body = text.substr(i + 1, semi - i - 1);
  if (body[0] == u'#') {
    std::uint32_t v = 0;
    const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
    std::size_t k = hex ? 2 : 1;
    if (k >= body.size()) return 0;
    for (; k < body.size(); ++k) {
      const char16_t c = Lower(body[k]);
      int d = -1;
      if (c >= u'0' && c <= u'9') d = c - u'0';
      else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
      if (d < 0) return 0;
      v = v * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      if (v > 0x10FFFF) return 0;
    }
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) v = 0xFFFD;
    if (v >= 0x10000) {
      v -= 0x10000;
      *out = std::u16string{static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
    } else {
      *out = std::u16string(1, static_cast<char16_t>(v));
    }
    return semi - i + 1;
  }
  for (const Named& n : kNamed)
    if (body == n.name) {
      *out = std::u16string(1, n.value);
      return semi - i + 1;
    }
  return 0;
}

bool IsBlock(std::u16string_view name) {
  static constexpr std::array<std::u16string_view, 22> kBlocks{
      u"p",  u"div", u"br", u"li", u"tr",  u"h1",    u"h2",    u"h3",         u"h4",  u"h5",    u"h6",
      u"ul", u"ol",  u"hr", u"table", u"pre", u"blockquote", u"dl", u"dt", u"dd", u"title", u"body"};
  for (auto b : kBlocks)
    if (name == b) return true;
  return false;
}

class Writer {
 public:
  void Text(char16_t c, bool pre) {
    if (!pre && IsSpace(c)) {
      space_ = true;
      return;
    }
    if (pre && c == u'\r') return;
    if (pre && c == u'\n') {
      Break(false);
      return;
    }
    if (space_ && !out_.empty() && breaks_ == 0) out_ += u' ';
    space_ = false;
    out_ += c;
    breaks_ = 0;
  }
  void Break(bool collapse) {
    space_ = false;
    if (out_.empty() && collapse) return;
    if (collapse && breaks_ >= 1) return;
    out_ += u"\r\n";
    ++breaks_;
  }
  std::u16string Done() {
    while (out_.size() >= 2 && out_.substr(out_.size() - 2) == u"\r\n") out_.resize(out_.size() - 2);
    return out_;
  }

 private:
  std::u16string out_;
  int breaks_ = 0;
  bool space_ = false;
};

}  // namespace

std::u16string HtmlToText(std::string_view bytes) {
  const std::u16string text = Decode(bytes);
  Writer w;
  int pre = 0;
  std::u16string skip;  // the element whose contents are dropped
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u'<') {
      if (text.compare(i, 4, u"<!--") == 0) {
        const std::size_t end = text.find(u"-->", i + 4);
        i = end == std::u16string::npos ? text.size() : end + 3;
        continue;
      }
      const std::size_t end = text.find(u'>', i + 1);
      if (end == std::u16string::npos) break;
      std::size_t k = i + 1;
      const bool closing = k < end && text[k] == u'/';
      if (closing) ++k;
      std::u16string name;
      while (k < end && !IsSpace(text[k]) && text[k] != u'/' && text[k] != u'>') name += Lower(text[k++]);
      i = end + 1;
      if (!skip.empty()) {
        if (closing && name == skip) skip.clear();
        continue;
      }
      if (!closing && (name == u"script" || name == u"style" || name == u"head")) {
        // A self-closed one has no contents.
        if (text[end - 1] != u'/') skip = name;
        continue;
      }
      if (name == u"pre") pre = closing ? (pre > 0 ? pre - 1 : 0) : pre + 1;
      if (IsBlock(name)) w.Break(name != u"br");
      continue;
    }
    if (!skip.empty()) {
      ++i;
      continue;
    }
    if (c == u'&') {
      std::u16string decoded;
      if (const std::size_t n = Reference(text, i, &decoded)) {
        for (char16_t d : decoded) w.Text(d, true);
        i += n;
        continue;
      }
    }
    w.Text(c, pre > 0);
    ++i;
  }
  return w.Done();
}

std::u16string PlainFileText(std::string_view bytes) {
  const std::u16string text = Decode(bytes);
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') continue;
    if (text[i] == u'\n') out += u"\r\n";
    else out += text[i];
  }
  return out;
}

}  // namespace zel::ui
