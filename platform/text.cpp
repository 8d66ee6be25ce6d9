#include "platform/text.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace zel {

// Both conversions run for every text the suite reads. ToUtf16 decodes
// into a buffer of its frame, appended to the output (reserved for the
// longest it can be: every unit of input gives at most one unit, a
// four-byte form two units) a buffer at a time, so the output is never
// filled ahead of its units. ToUtf8 encodes the same way, into an output
// reserved for one byte a unit.
std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  char16_t buffer[512];
  char16_t* const full = buffer + std::size(buffer) - 8;
  char16_t* o = buffer;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t size = s.size();
  std::size_t i = 0;
  while (i < size) {
    if (o >= full) {
      out.append(buffer, static_cast<std::size_t>(o - buffer));
      o = buffer;
    }
    // Runs of ASCII eight bytes at a time, and an ASCII end of fewer (the
    // buffer has room for eight units past o); looked for from an ASCII
    // byte only, so that text of other characters does not pay for it.
    std::uint64_t w = 0x80;
    std::size_t run = 8;
    if (b[i] >= 0x80) {
      // no run: decoded below
    } else if (size - i >= 8) {
      std::memcpy(&w, b + i, 8);
    } else {
      run = size - i;
      std::memcpy(&w, b + i, run);
    }
    if ((w & 0x8080808080808080ull) == 0) {
      if constexpr (std::endian::native == std::endian::little) {
        // Each byte widened into its unit in the word: four units a word.
        const auto widen = [](std::uint64_t x) {
          x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
          return (x | (x << 8)) & 0x00FF00FF00FF00FFull;
        };
        const std::uint64_t units[2] = {widen(w & 0xFFFFFFFFull), widen(w >> 32)};
        std::memcpy(o, units, sizeof units);
      } else {
        for (std::size_t k = 0; k < run; ++k) o[k] = b[i + k];
      }
      o += run;
      i += run;
      continue;
    }
    unsigned char c = b[i];
    if (c < 0x80) {
      *o++ = c;
      ++i;
      continue;
    }
    char32_t cp;
    std::size_t n;
    if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
    else { *o++ = u'\xFFFD'; ++i; continue; }
    bool bad = i + n > size;
    for (std::size_t k = 1; k < n && !bad; ++k) {
      unsigned char cc = b[i + k];
      if ((cc & 0xC0) != 0x80) { bad = true; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8:
    // they would not come back as the same bytes.
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    bad = bad || cp < kLeast[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF;
    // A bad sequence costs its first byte only; what follows is read again.
    if (bad) { *o++ = u'\xFFFD'; ++i; continue; }
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
  }
  out.append(buffer, static_cast<std::size_t>(o - buffer));
  if (out.capacity() > 2 * out.size() + 64) out.shrink_to_fit();
  return out;
}

std::string ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  char buffer[1024];
  char* const full = buffer + std::size(buffer) - 8;
  char* o = buffer;
  const char16_t* u = s.data();
  const std::size_t size = s.size();
  std::size_t i = 0;
  while (i < size) {
    if (o >= full) {
      out.append(buffer, static_cast<std::size_t>(o - buffer));
      o = buffer;
    }
    // Runs of ASCII eight units at a time, and an ASCII end of fewer (the
    // buffer has room for eight bytes past o); looked for from an ASCII
    // unit only, so that text of other characters does not pay for it.
    std::uint64_t w[2] = {0x80, 0};
    const std::size_t run = size - i >= 8 ? 8 : size - i;
    if (u[i] >= 0x80) {
      // no run: encoded below
    } else if (run == 8) {
      std::memcpy(w, u + i, 8 * sizeof(char16_t));
    } else {
      std::memcpy(w, u + i, run * sizeof(char16_t));
    }
    if (((w[0] | w[1]) & 0xFF80FF80FF80FF80ull) == 0) {
      if constexpr (std::endian::native == std::endian::little) {
        // Each unit's low byte taken into four bytes of the word.
        const auto narrow = [](std::uint64_t x) {
          x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
          return static_cast<std::uint32_t>(x | (x >> 16));
        };
        const std::uint32_t bytes[2] = {narrow(w[0]), narrow(w[1])};
        std::memcpy(o, bytes, sizeof bytes);
      } else {
        for (std::size_t k = 0; k < run; ++k) o[k] = static_cast<char>(u[i + k]);
      }
      o += run;
      i += run;
      continue;
    }
    char32_t cp = u[i];
    if (cp < 0x80) {
      *o++ = static_cast<char>(cp);
      ++i;
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < size && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    ++i;
    if (cp < 0x800) {
      *o++ = static_cast<char>(0xC0 | (cp >> 6));
      *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *o++ = static_cast<char>(0xE0 | (cp >> 12));
      *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *o++ = static_cast<char>(0xF0 | (cp >> 18));
      *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  out.append(buffer, static_cast<std::size_t>(o - buffer));
  return out;
}

std::size_t U16Len(const char16_t* s, std::size_t max) {
  if (!s) return 0;
  std::size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

bool U16Copy(char16_t* dst, std::size_t cap, std::u16string_view src) {
  if (!dst || cap == 0) return src.empty();
  std::size_t n = src.size() < cap - 1 ? src.size() : cap - 1;
  if (n > 0) std::memcpy(dst, src.data(), n * sizeof(char16_t));  // an empty view may hold no pointer
  std::memset(dst + n, 0, (cap - n) * sizeof(char16_t));
  return n == src.size();
}

bool StrCopy(char* dst, std::size_t cap, std::string_view src) {
  if (!dst || cap == 0) return src.empty();
  std::size_t n = src.size() < cap - 1 ? src.size() : cap - 1;
  std::memcpy(dst, src.data(), n);
  std::memset(dst + n, 0, cap - n);
  return n == src.size();
}

std::u16string U16Field(const char16_t* field, std::size_t cap) {
  return std::u16string(field, U16Len(field, cap));
}

template <typename C>
static C Lower(C c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<C>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

unsigned PathCharType(char16_t c) {
  if (c < 0x20 || c == u'"' || c == u'<' || c == u'>' || c == u'|') return kPathCharInvalid;
  if (c == u'*' || c == u'?') return kPathCharWild;
  if (c == u'\\' || c == u'/' || c == u':') return kPathCharSeparator;
  // Blank and " +,;=[]" belong to long names only; the 8.3 names take
  // letters, digits, the other punctuation and everything above ASCII.
  static constexpr std::u16string_view kLongOnly = u" +,;=[]";
  if (kLongOnly.find(c) != std::u16string_view::npos) return kPathCharLongName;
  return kPathCharLongName | kPathCharShortName;
}

unsigned CharWidthType(char16_t c) {
  // Ranges of East Asian Width Na and H of the Unicode character database.
  struct Range {
    char16_t first, last;
  };
  static constexpr Range kHalfWidth[] = {
      {0x0020, 0x007E}, {0x00A2, 0x00A3}, {0x00A5, 0x00A6}, {0x00AC, 0x00AC}, {0x00AF, 0x00AF},
      {0x20A9, 0x20A9}, {0x27E6, 0x27ED}, {0x2985, 0x2986}, {0xFF61, 0xFFBE}, {0xFFC2, 0xFFC7},
      {0xFFCA, 0xFFCF}, {0xFFD2, 0xFFD7}, {0xFFDA, 0xFFDC}, {0xFFE8, 0xFFEE},
  };
  unsigned flags = 0;
  for (const Range& r : kHalfWidth)
    if (c >= r.first && c <= r.last) flags |= kCharHalfWidth;
  if ((c >= 0x30A0 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF65 && c <= 0xFF9F))
    flags |= kCharKatakana;
  return flags;
}

std::size_t FindAscii(std::u16string_view s, char16_t c, std::size_t pos) {
  static_assert(std::endian::native == std::endian::little);
  const char* base = reinterpret_cast<const char*>(s.data());
  const std::size_t bytes = s.size() * 2;
  std::size_t at = pos * 2;
  while (at < bytes) {
    const void* hit = std::memchr(base + at, static_cast<int>(c), bytes - at);
    if (!hit) break;
    const auto off = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    if (off % 2 == 0 && base[off + 1] == 0) return off / 2;
    at = off + 1;
  }
  return std::u16string_view::npos;
}

}  // namespace zel
