#include "maintenance/uikit/resource_values.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/text.h"

namespace zel::uikit {

namespace {
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSpace(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
}  // namespace

bool IsNumber(std::u16string_view text) {
  if (text.empty()) return false;
  if (!IsDigit(text[0]) && text[0] != u'+' && text[0] != u'-') return false;
  int dots = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == u'.') {
      if (++dots > 1) return false;
    } else if (!IsDigit(text[i])) {
      return false;
    }
  }
  return true;
}

int NumberValue(std::u16string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  std::int64_t v = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    v = v * 10 + (text[i] - u'0');
    if (v > std::int64_t{std::numeric_limits<int>::max()} + 1) v = std::int64_t{std::numeric_limits<int>::max()} + 1;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int>::max()) v = std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

ui::COLORREF ParseColor(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
      i + 2 < text.size() && HexDigit(text[i + 2]) >= 0)
    i += 2;
  // A 32-bit long: beyond its range the largest value of the sign.
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  std::int64_t v = 0;
  bool over = false;
  for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
    if (!over) {
      v = v * 16 + HexDigit(text[i]);
      if (v > kMax + 1) over = true;
    }
  }
  std::int32_t value;
  if (negative)
    value = over || -v < kMin ? static_cast<std::int32_t>(kMin) : static_cast<std::int32_t>(-v);
  else
    value = over || v > kMax ? static_cast<std::int32_t>(kMax) : static_cast<std::int32_t>(v);
  const auto u = static_cast<std::uint32_t>(value);
  return ui::RGB((u >> 16) & 0xFF, (u >> 8) & 0xFF, u & 0xFF);
}

int SplitText(std::u16string_view text, char16_t separator, std::vector<std::u16string>& parts, int most) {
  parts.clear();
  std::size_t start = 0;
  while (most <= 0 || parts.size() < static_cast<std::size_t>(most)) {
    const std::size_t at = text.find(separator, start);
    if (at == std::u16string_view::npos) break;
    parts.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.emplace_back(text.substr(start));
  return static_cast<int>(parts.size());
}

bool SplitFixed(std::u16string_view text, std::u16string* parts, int count) {
  std::size_t start = 0;
  for (int i = 0; i < count; ++i) {
    if (start > text.size()) return false;
    const std::size_t at = text.find(u',', start);
    if (at == std::u16string_view::npos) {
      parts[i] = std::u16string(text.substr(start));
      start = text.size() + 1;
    } else {
      parts[i] = std::u16string(text.substr(start, at - start));
      start = at + 1;
    }
  }
  return true;
}

std::u16string NormalizePath(std::u16string_view path) {
  if (path.size() >= 520) return std::u16string(path);
  std::error_code ec;
  const std::filesystem::path p(ToUtf8(path));
  std::filesystem::path full = std::filesystem::absolute(p, ec);
  if (ec) return std::u16string(path);
  return ToUtf16(full.lexically_normal().string());
}

}  // namespace zel::uikit
