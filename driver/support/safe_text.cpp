#include "driver/support/safe_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/support/debug_break.h"
#include "platform/text.h"

namespace zel::drv {
namespace {

bool BadCapacity(std::size_t cap) { return cap == 0 || cap > kMaxTextCapacity; }

HResult Fail(HResult hr) {
  DebugBreakIfEnabled();
  return hr;
}

template <typename C>
HResult CopyN(C* dst, std::size_t cap, const C* src, std::size_t count) {
  if (BadCapacity(cap) || !dst) return Fail(kEInvalidArg);
  if (!src) {
    dst[0] = 0;
    return Fail(kEInvalidArg);
  }
  // At most cap - 1 characters and no more than count: the length first,
  // then one copy.
  const std::size_t limit = count < cap - 1 ? count : cap - 1;
  std::size_t n = 0;
  while (n < limit && src[n]) ++n;
  std::memmove(dst, src, n * sizeof(C));
  dst[n] = 0;
  if (n < count && src[n]) return Fail(kEInsufficientBuffer);
  return kSOk;
}

template <typename C>
HResult Length(const C* text, std::size_t max, std::size_t* length) {
  if (length) *length = 0;
  if (!text || BadCapacity(max)) return Fail(kEInvalidArg);
  std::size_t n = 0;
  while (n < max && text[n]) ++n;
  if (n == max) return Fail(kEInvalidArg);
  if (length) *length = n;
  return kSOk;
}

// Appends one conversion's output, cut at the capacity.
struct Out {
  char16_t* dst;
  std::size_t cap;
  std::size_t n = 0;
  bool cut = false;
  void Put(char16_t c) {
    if (n + 1 < cap)
      dst[n++] = c;
    else
      cut = true;
  }
  void Put(std::u16string_view s) {
    for (char16_t c : s) Put(c);
  }
};

void Pad(Out& out, std::size_t have, long width, char16_t fill) {
  for (long i = static_cast<long>(have); i < width; ++i) out.Put(fill);
}

}  // namespace

HResult SafeCopyW(char16_t* dst, std::size_t cap, const char16_t* src) {
  return CopyN(dst, cap, src, static_cast<std::size_t>(-1));
}
HResult SafeCopyA(char* dst, std::size_t cap, const char* src) {
  return CopyN(dst, cap, src, static_cast<std::size_t>(-1));
}
HResult SafeCopyNW(char16_t* dst, std::size_t cap, const char16_t* src, std::size_t count) {
  return CopyN(dst, cap, src, count);
}
HResult SafeCopyNA(char* dst, std::size_t cap, const char* src, std::size_t count) {
  return CopyN(dst, cap, src, count);
}

HResult SafeCatA(char* dst, const char* src) {
  std::size_t have = 0;
  if (!dst) return Fail(kEInvalidArg);
  if (Length(dst, kSafeCatCapacity, &have) != kSOk) return kEInvalidArg;
  return CopyN(dst + have, kSafeCatCapacity - have, src, static_cast<std::size_t>(-1));
}

HResult SafeCatW(char16_t* dst, std::size_t cap, const char16_t* src) {
  std::size_t have = 0;
  if (BadCapacity(cap) || !dst) return Fail(kEInvalidArg);
  if (Length(dst, cap, &have) != kSOk) return kEInvalidArg;
  return CopyN(dst + have, cap - have, src, static_cast<std::size_t>(-1));
}

HResult SafeLengthW(const char16_t* text, std::size_t max, std::size_t* length) { return Length(text, max, length); }
HResult SafeLengthA(const char* text, std::size_t max, std::size_t* length) { return Length(text, max, length); }

HResult SafeVPrintfW(char16_t* dst, std::size_t cap, const char16_t* format, std::va_list args) {
  if (BadCapacity(cap) || !dst) return Fail(kEInvalidArg);
  if (!format) {
    dst[0] = 0;
    return Fail(kEInvalidArg);
  }
  Out out{dst, cap};
  const char16_t* p = format;
  while (*p) {
    if (*p != u'%') {
      out.Put(*p++);
      continue;
    }
    ++p;
    if (*p == u'%') {
      out.Put(u'%');
      ++p;
      continue;
    }
    std::string spec = "%";
    bool left = false, zero = false;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
      if (*p == u'-') left = true;
      if (*p == u'0') zero = true;
      spec += static_cast<char>(*p++);
    }
    long width = 0;
    if (*p == u'*') {
      width = va_arg(args, int);
      if (width < 0) {
        left = true;
        width = -width;
      }
      ++p;
    } else {
      while (*p >= u'0' && *p <= u'9') width = width * 10 + (*p++ - u'0');
      if (width > 0xFFFFF) width = 0xFFFFF;
    }
    long precision = -1;
    if (*p == u'.') {
      ++p;
      precision = 0;
      if (*p == u'*') {
        precision = va_arg(args, int);
        ++p;
      } else {
        while (*p >= u'0' && *p <= u'9') precision = precision * 10 + (*p++ - u'0');
      }
      if (precision > 0xFFFFF) precision = 0xFFFFF;
    }
    int longs = 0;
    bool size_t_arg = false;
    while (*p == u'h' || *p == u'l' || *p == u'z' || *p == u'I' || *p == u'w') {
      if (*p == u'l') ++longs;
      if (*p == u'z') size_t_arg = true;
      ++p;
    }
    const char16_t conv = *p;
    if (!conv) break;
    ++p;
    switch (conv) {
      case u'd':
      case u'i':
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        const bool is_signed = conv == u'd' || conv == u'i';
        if (width) {
          if (left && spec.find('-') == std::string::npos) spec.insert(1, "-");
          spec += std::to_string(width);
        }
        if (precision >= 0) spec += "." + std::to_string(precision);
        char buf[128];
        if (size_t_arg || longs >= 1) {
          spec += "ll";
          spec += static_cast<char>(conv);
          long long v = 0;
          if (is_signed)
            v = size_t_arg ? static_cast<long long>(va_arg(args, std::size_t))
                           : (longs >= 2 ? va_arg(args, long long) : static_cast<long long>(va_arg(args, long)));
          else
            v = static_cast<long long>(size_t_arg ? va_arg(args, std::size_t)
                                                  : (longs >= 2 ? va_arg(args, unsigned long long)
                                                                : static_cast<unsigned long long>(va_arg(args, unsigned long))));
          std::snprintf(buf, sizeof buf, spec.c_str(), v);
        } else {
          spec += static_cast<char>(conv);
          std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, int));
        }
        for (const char* c = buf; *c; ++c) out.Put(static_cast<char16_t>(*c));
        break;
      }
      case u'c': {
        const char16_t c = static_cast<char16_t>(va_arg(args, int));
        if (!left) Pad(out, 1, width, u' ');
        out.Put(c);
        if (left) Pad(out, 1, width, u' ');
        break;
      }
      case u's':
      case u'S': {
        std::u16string text;
        if (conv == u's') {
          const char16_t* s = va_arg(args, const char16_t*);
          text = s ? std::u16string(s) : std::u16string(u"(null)");
        } else {
          const char* s = va_arg(args, const char*);
          text = s ? ToUtf16(s) : std::u16string(u"(null)");
        }
        if (precision >= 0 && text.size() > static_cast<std::size_t>(precision)) text.resize(precision);
        if (!left) Pad(out, text.size(), width, zero ? u'0' : u' ');
        out.Put(text);
        if (left) Pad(out, text.size(), width, u' ');
        break;
      }
      default:
        // An unknown conversion is a bad format.
        dst[out.n < cap ? out.n : cap - 1] = 0;
        return Fail(kEInvalidArg);
    }
  }
  dst[out.n] = 0;
  if (out.cut) return Fail(kEInsufficientBuffer);
  return kSOk;
}

HResult SafePrintfW(char16_t* dst, std::size_t cap, const char16_t* format, ...) {
  std::va_list args;
  va_start(args, format);
  const HResult hr = SafeVPrintfW(dst, cap, format, args);
  va_end(args);
  return hr;
}

}  // namespace zel::drv
