#include "platform/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/number_text.h"
#include "platform/registry.h"

namespace zel {

namespace {

constexpr std::u16string_view kCodePageKey = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";

std::string IconvName(std::uint32_t cp) {
  if (cp == kCodePageUtf8) return "UTF-8";
  return "CP" + std::to_string(cp);
}

// Code pages that hold the ASCII characters as their own single bytes, in
// both directions (UTF-8, the Windows ANSI pages, the two OEM pages of
// Western Europe): text of ASCII only needs no converter for these.
bool AsciiIdentical(std::uint32_t cp) {
  switch (cp) {
    case kCodePageUtf8:
    case 437: case 850: case 874: case 932: case 936: case 949: case 950:
    case 1250: case 1251: case 1252: case 1253: case 1254: case 1255: case 1256: case 1257: case 1258:
      return true;
    default:
      return false;
  }
}

template <typename Unit>
bool AllAscii(const Unit* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(p[i])) >= 0x80) return false;
  return true;
}

class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (Ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts the bytes; at a byte sequence the target cannot take, or that
  // is no character, writes `bad` and skips `skip(position)` input bytes.
  template <typename Skip>
  std::string Run(const char* in, std::size_t in_left, std::string_view bad, Skip skip) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
    std::string out;
    std::vector<char> buf(256);
    while (in_left > 0) {
      char* inp = const_cast<char*>(in);
      char* outp = buf.data();
      std::size_t out_left = buf.size();
      std::size_t before = in_left;
      std::size_t r = iconv(cd_, &inp, &in_left, &outp, &out_left);
      out.append(buf.data(), buf.size() - out_left);
      in += before - in_left;
      if (r != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a cut sequence at the end): one replacement.
      out.append(bad);
      std::size_t n = std::min(in_left, skip(in, in_left));
      in += n;
      in_left -= n;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* outp = buf.data();
    std::size_t out_left = buf.size();
    iconv(cd_, nullptr, nullptr, &outp, &out_left);  // the shift state's end
    out.append(buf.data(), buf.size() - out_left);
    return out;
  }

 private:
  iconv_t cd_;
};

// The converter of one direction and code page, opened at its first use
// on the thread and kept for the thread's later texts (opening one loads
// the code page's tables).
Converter& ConverterOf(bool to_wide, std::uint32_t code_page) {
  struct Kept {
    bool to_wide;
    std::uint32_t code_page;
    std::unique_ptr<Converter> converter;
  };
  thread_local std::vector<Kept> kept;
  for (Kept& k : kept)
    if (k.to_wide == to_wide && k.code_page == code_page) return *k.converter;
  auto c = to_wide ? std::make_unique<Converter>("UTF-16LE", IconvName(code_page))
                   : std::make_unique<Converter>(IconvName(code_page), "UTF-16LE");
  kept.push_back({to_wide, code_page, std::move(c)});
  return *kept.back().converter;
}

}  // namespace

std::uint32_t SystemCodePage() {
  RegValue v;
  if (RegGetValue(RegHive::LocalMachine, kCodePageKey, u"ACP", &v) != RegResult::Ok) return kCodePageUtf8;
  if (auto n = v.AsDWord(); n && *n) return *n;
  std::uint32_t cp = 0;
  if (auto s = v.AsString(); s && ParseInteger(std::u16string_view(*s), cp) && cp) return cp;
  return kCodePageUtf8;
}

bool WideToAnsi(std::u16string_view text, std::uint32_t code_page, std::string* out) {
  out->clear();
  if (AsciiIdentical(code_page) && AllAscii(text.data(), text.size())) {
    out->assign(text.begin(), text.end());
    return true;
  }
  Converter& c = ConverterOf(false, code_page);
  if (!c.Ok()) return false;
  std::string le;
  le.reserve(text.size() * 2);
  for (char16_t ch : text) {
    le.push_back(static_cast<char>(ch & 0xFF));
    le.push_back(static_cast<char>(ch >> 8));
  }
  *out = c.Run(le.data(), le.size(), "?", [](const char* p, std::size_t left) -> std::size_t {
    // A surrogate pair is one character.
    auto unit = [&](std::size_t i) {
      return static_cast<char16_t>(static_cast<unsigned char>(p[i]) | (static_cast<unsigned char>(p[i + 1]) << 8));
    };
    if (left >= 4 && unit(0) >= 0xD800 && unit(0) <= 0xDBFF && unit(2) >= 0xDC00 && unit(2) <= 0xDFFF) return 4;
    return 2;
  });
  return true;
}

bool AnsiToWide(std::string_view text, std::uint32_t code_page, std::u16string* out) {
  out->clear();
  if (AsciiIdentical(code_page) && AllAscii(text.data(), text.size())) {
    out->assign(text.begin(), text.end());
    return true;
  }
  Converter& c = ConverterOf(true, code_page);
  if (!c.Ok()) return false;
  std::string le = c.Run(text.data(), text.size(), std::string_view("\xFD\xFF", 2),
                         [](const char*, std::size_t) -> std::size_t { return 1; });
  out->reserve(le.size() / 2);
  for (std::size_t i = 0; i + 1 < le.size(); i += 2)
    out->push_back(static_cast<char16_t>(static_cast<unsigned char>(le[i]) |
                                         (static_cast<unsigned char>(le[i + 1]) << 8)));
  return true;
}

std::string WideToAnsi(std::u16string_view text) {
  std::string out;
  if (!WideToAnsi(text, SystemCodePage(), &out)) WideToAnsi(text, kCodePageUtf8, &out);
  return out;
}

std::u16string AnsiToWide(std::string_view text) { return AnsiToWide(text, SystemCodePage()); }

std::u16string AnsiToWide(std::string_view text, std::uint32_t code_page) {
  std::u16string out;
  if (!AnsiToWide(text, code_page, &out)) AnsiToWide(text, kCodePageUtf8, &out);
  return out;
}

std::size_t AnsiByteCount(std::u16string_view text) { return WideToAnsi(text).size(); }

bool IsDbcsLeadByte(std::uint32_t code_page, unsigned char byte) {
  switch (code_page) {
    case 932:  // Shift JIS
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:  // GBK
    case 949:  // Unified Hangul Code
    case 950:  // Big5
      return byte >= 0x81 && byte <= 0xFE;
    default:
      return false;
  }
}

bool IsDbcsLeadByte(unsigned char byte) { return IsDbcsLeadByte(SystemCodePage(), byte); }

const char* CharNextA(std::uint32_t code_page, const char* text) {
  if (!text || !*text) return text;
  if (IsDbcsLeadByte(code_page, static_cast<unsigned char>(*text)) && text[1] != 0) return text + 2;
  return text + 1;
}

const char* CharNextA(const char* text) { return CharNextA(SystemCodePage(), text); }

}  // namespace zel
