/*
 * Cuts, searches, replaces and converts UTF-16 text for the setup. The functions share no state,
 * and each works on its arguments alone; TextByteSize builds on TextLength. ReplaceAll edits its
 * text in place, while the others hand back new text, a list or a number. Lengths and positions
 * count char16_t units, so a surrogate pair counts as two; the limit of ToAnsi counts bytes.
 */
#include "setup/driverwizard/common/text_functions.h"

#include "platform/code_page.h"
#include "setup/driverwizard/common/fs_path.h"

namespace driverwizard {

// Each quote character flips the quoted state and is copied with its part. In "x,y",z with the
// double quote given, the comma at index 2 is passed over and the one at index 5 cuts. An unclosed
// quote keeps all that follows in one part.
std::unique_ptr<CPtrArrayEx> SplitString(std::u16string_view text, char16_t separator, char16_t quote) {
  auto parts = std::make_unique<CPtrArrayEx>();
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (quote != 0 && c == quote) {
      quoted = !quoted;
    } else if (c == separator && !quoted) {
      parts->AddString(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The rest after the last separator is a part even when empty, so the list has at least one part
  // for any text.
  parts->AddString(text.substr(start));
  return parts;
}

int GetToken(std::u16string_view text, std::u16string* out, char16_t separator, std::size_t start) {
  // A start beyond the end would make substr throw; a start exactly at the end is valid and gives
  // an empty rest.
  if (start > text.size()) return 0;
  const std::u16string_view rest = text.substr(start);
  const std::size_t sep = rest.find(separator);
  const std::u16string_view token = sep == std::u16string_view::npos ? rest : rest.substr(0, sep);
  // To walk a text, move start by the token's length plus one after each 1. For "a,b", start 0
  // gives a with 1 and start 2 gives b with 0, so the last token must be taken before stopping.
  if (out && !rest.empty()) *out = std::u16string(token);
  return sep != std::u16string_view::npos ? 1 : 0;
}

// A text that begins with a blank gives an empty word and still 1; only an empty text gives 0.
int GetFirstWord(std::u16string_view text, std::u16string* out) {
  if (text.empty()) return 0;
  bool quoted = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"') quoted = !quoted;
    if (!quoted && (c == u' ' || c == u'\t')) break;
  }
  if (out) *out = std::u16string(text.substr(0, i));
  return 1;
}

int ReplaceAll(std::u16string* text, std::u16string_view find, std::u16string_view replacement) {
  if (text == nullptr || find.empty()) return 0;
  int replaced = 0;
  std::size_t pos = 0;
  while ((pos = text->find(find, pos)) != std::u16string::npos) {
    text->replace(pos, find.size(), replacement);
    // Steps over the inserted text. Replacing %1 by %1%1 in a%1b finds position 1 and goes on at
    // 5, behind both copies.
    pos += replacement.size();
    replaced = 1;
  }
  return replaced;
}

int GetQuotedText(std::u16string_view text, std::size_t size, std::u16string* out) {
  const std::size_t first = text.find(u'"');
  const std::size_t last = text.rfind(u'"');
  // One single quote is both first and last and encloses nothing. A size of 0 has no room for the
  // NUL, and size - 1 below would wrap.
  if (first == std::u16string_view::npos || last == first || size == 0) return 0;
  std::u16string_view inner = text.substr(first + 1, last - first - 1);
  if (inner.size() > size - 1) inner = inner.substr(0, size - 1);
  if (out) *out = std::u16string(inner);
  return 1;
}

int IsNumericText(const char16_t* text) {
  if (text == nullptr || *text == 0) return 0;
  const std::u16string_view t(text);
  bool point = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (c >= u'0' && c <= u'9') continue;
    if (c == u'-' && i == 0) continue;
    // Only one point is accepted, and it may be neither the first nor the last character.
    if (c == u'.' && !point && i != 0 && i + 1 != t.size()) {
      point = true;
      continue;
    }
    return 0;
  }
  return 1;
}

std::uint32_t ParseNumber(int base, std::u16string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || t[i] == u'\t' || t[i] == u'\r' || t[i] == u'\n')) ++i;
  unsigned b = 10;
  bool is_signed = false;
  bool negative = false;
  auto hex_prefix = [&](std::size_t at) {
    return at + 1 < t.size() && t[at] == u'0' && (t[at + 1] == u'x' || t[at + 1] == u'X');
  };
  if (base >= 1) {
    if (base == 1 || base > 36) return kBadNumber;
    b = static_cast<unsigned>(base);
    // An explicit base also accepts a sign, and the negated value wraps to 32 bits.
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
    // The prefix is skipped in base 16 only; in base 10 the text 0x1F stops at the x and gives 0.
    if (b == 16 && hex_prefix(i)) i += 2;
  } else if (hex_prefix(i)) {
    b = 16;
    i += 2;
  } else {
    is_signed = true;
    // The prefix was looked for before the sign, so -0x10 is read as decimal, stops at the x and
    // gives 0.
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
  }
  // The negative side of a signed number reaches one further: -2147483648 fits, 2147483648 does
  // not.
  const std::uint64_t limit = is_signed ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull;
  std::uint64_t value = 0;
  bool overflow = false;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i];
    unsigned d;
    if (c >= u'0' && c <= u'9') {
      d = c - u'0';
    } else if (c >= u'a' && c <= u'z') {
      d = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'Z') {
      d = c - u'A' + 10;
    } else {
      break;
    }
    if (d >= b) break;
    // After an overflow the remaining digits are only passed over. The value is at most 32 bits
    // wide before each step, so times 36 plus 35 cannot wrap the 64-bit number.
    if (!overflow) {
      value = value * b + d;
      if (value > limit) overflow = true;
    }
  }
  if (overflow) return kBadNumber;
  const auto v = static_cast<std::uint32_t>(value);
  // Two's complement: 1 with a minus sign gives 0xFFFFFFFF.
  return negative ? static_cast<std::uint32_t>(0u - v) : v;
}

std::u16string MakeCaptionText(std::u16string_view path) {
  if (path.empty()) return {};
  std::size_t cut = path.size();
  while (cut > 0 && !IsPathSeparator(path[cut - 1])) --cut;
  if (cut == 0) return std::u16string(path);
  const std::u16string_view name = path.substr(cut);
  // Leaves out the separator, so the second walk back finds the folder's name. In
  // /media/disk/readme.txt cut is 12, the folder part is /media/disk, and the walk stops at 7,
  // before disk.
  std::u16string_view folder = path.substr(0, cut - 1);
  std::size_t f = folder.size();
  while (f > 0 && !IsPathSeparator(folder[f - 1])) --f;
  return std::u16string(name) + u" - " + std::u16string(folder.substr(f));
}

int ToAnsi(std::u16string_view text, std::string* out, std::size_t size) {
  std::string ansi;
  // A failed conversion or a result too long for size leaves out as it was; three bytes need a
  // size of at least 4.
  if (!zel::WideToAnsi(text, zel::SystemCodePage(), &ansi) || ansi.size() + 1 > size) return 0;
  if (out) *out = ansi;
  return 1;
}

std::size_t TextLength(const char16_t* text, bool with_zero) {
  if (text == nullptr) return 0;
  return std::u16string_view(text).size() + (with_zero ? 1 : 0);
}

std::size_t TextByteSize(const char16_t* text, bool with_zero) {
  return text == nullptr ? 0 : TextLength(text, with_zero) * 2;
}

}  // namespace driverwizard
