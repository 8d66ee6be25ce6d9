/*
 * Turns file: URLs into paths and takes the file name from an absolute path. The URL conversion
 * strips the scheme, decodes escapes, then chooses the path form by the number of leading slashes.
 * Both drive paths and slash-rooted paths are supported.
 */
#include "driver/printticket/utility/file_url.h"

#include <optional>

#include "platform/text.h"

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSOk;

namespace {

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// %XX escapes as UTF-8 bytes; other characters as they stand.
std::optional<std::u16string> Decode(std::u16string_view text) {
  const std::string utf8 = zel::ToUtf8(text);
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] != '%') {
      bytes += utf8[i];
      continue;
    }
    // An escape cut off at the end, such as %4, fails the whole text.
    if (i + 2 >= utf8.size()) return std::nullopt;
    const int hi = HexDigit(utf8[i + 1]), lo = HexDigit(utf8[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // Converted only after all bytes are gathered, because one character can span several escapes:
  // %C3%A9 is a single letter.
  return zel::ToUtf16(bytes);
}

bool StartsWithFileScheme(std::u16string_view url) {
  static constexpr char16_t kScheme[] = u"file:";
  // Guards the indexing below. The scheme matches in either case, so FILE: passes.
  if (url.size() < 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    char16_t c = url[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}

}  // namespace

HResult PathCreateFromUrlW(const char16_t* url, char16_t* path, std::uint32_t* size) {
  if (!url || !path || !size) return kEInvalidArg;
  std::u16string_view text(url);
  if (!StartsWithFileScheme(text)) return kEInvalidArg;
  text.remove_prefix(5);
  // Decoding comes before the slashes are examined, so an escaped slash counts as a separator.
  const auto decoded = Decode(text);
  if (!decoded) return kEInvalidArg;
  std::u16string rest = *decoded;
  std::u16string result;
  if (rest.starts_with(u"///")) {
    rest.erase(0, 3);
    if (rest.size() >= 2 && IsLetter(rest[0]) && (rest[1] == u':' || rest[1] == u'|')) {
      rest[1] = u':';
      result = rest;
      for (char16_t& c : result)
        if (c == u'/') c = u'\\';
    } else {
      result = u"/" + rest;
    }
  } else if (rest.starts_with(u"//")) {
    rest.erase(0, 2);
    if (rest.starts_with(u"localhost/")) {
      // Skips the nine letters of localhost and keeps the slash after them.
      result = rest.substr(9);
    } else {
      result = u"\\\\" + rest;
      for (char16_t& c : result)
        if (c == u'/') c = u'\\';
    }
  } else {
    result = rest;
  }
  if (result.empty()) return kEInvalidArg;
  // *size comes in as the buffer's capacity with the terminator. For /tmp/x a capacity of 6 fails
  // and returns 7, with path untouched; a capacity of 7 succeeds and returns 6, the length without
  // the terminator.
  if (result.size() + 1 > *size) {
    *size = static_cast<std::uint32_t>(result.size() + 1);
    return kEFail;
  }
  result.copy(path, result.size());
  path[result.size()] = u'\0';
  *size = static_cast<std::uint32_t>(result.size());
  return kSOk;
}

// An empty result means either that the path is not absolute or that it ends in a separator.
std::u16string AbsolutePathFileName(std::u16string_view path) {
  const bool drive = path.size() >= 2 && IsLetter(path[0]) && path[1] == u':';
  // A double leading slash is not accepted as rooted.
  const bool rooted = !path.empty() && path[0] == u'/' && !(path.size() >= 2 && (path[1] == u'/' || path[1] == u'\\'));
  if (!drive && !rooted) return {};
  const std::size_t last = path.find_last_of(u"/\\");
  // Without a separator only a drive form is left, so C:name gives name.
  std::u16string_view name = last == std::u16string_view::npos ? path.substr(drive ? 2 : 0) : path.substr(last + 1);
  return std::u16string(name);
}
