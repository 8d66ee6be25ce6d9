// Back-print texts of a page: time, date, page placeholder, document name
// and the two custom texts.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/user_locale.h"
#include "spoolrenderer/despool/despool_output.h"
#include "spoolrenderer/jobcontrol/job_record.h"

namespace zel::despool {

namespace {

// Counted in 16-bit units, so one custom text takes 84 bytes of the settings.
inline constexpr std::size_t kCustomChars = 42;
inline constexpr std::size_t kNameBuffer = 512;

std::u16string Ascii(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// Appends a custom text of the settings, "%" doubled, while 3 characters
// of room remain.
void AppendCustom(std::u16string& out, const std::uint8_t* text, std::size_t size) {
  // The room of 3 covers a doubled "%" and the terminator. With size 10 and 7 characters present,
  // a "%" still fits and makes 9; with 8 present the loop stops, so a pair is not split.
  for (std::size_t i = 0; i < kCustomChars; ++i) {
    const char16_t c = jc::Rd<char16_t>(text + 2 * i);
    if (c == 0 || size < out.size() + 3) break;
    out += c;
    if (c == u'%') out += u'%';
  }
}

// Cuts the text to leave room for a terminator and fills the rest of the buffer with zeros, so
// nothing of its former content remains.
void Store(const std::u16string& text, char16_t* out, std::size_t size) {
  if (out == nullptr || size == 0) return;
  const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n * sizeof(char16_t));
  for (std::size_t i = n; i < size; ++i) out[i] = 0;
}

}  // namespace

// Null settings read as flags 0, and bit 0x1 switches all texts on; without it both buffers come
// back filled with zeros.
void BuildBackPrintTexts(const std::uint8_t* settings, const char16_t* document, const std::tm& now,
                         int date_order, char16_t* text1, std::size_t size1, char16_t* text2,
                         std::size_t size2) {
  std::u16string t1, t2;
  const std::uint32_t flags = settings ? jc::Rd<std::uint32_t>(settings) : 0;
  if (flags & 0x1) {
    char piece[64];
    if (flags & 0x2) {
      // 15:04:05 gives "P030405".
      std::snprintf(piece, sizeof piece, "%s%02d%02d%02d%s", now.tm_hour < 12 ? "A" : "P", now.tm_hour % 12,
                    now.tm_min, now.tm_sec, "");
      t1 += Ascii(piece) + u" ";
    }
    if (flags & 0x4) {
      const int y = (now.tm_year + 1900) % 100, m = now.tm_mon + 1, d = now.tm_mday;
      // Left empty for an order other than 0, 1 or 2, so only the space is added. 9 March 2024
      // gives "030924", "090324" or "240309" for orders 0, 1 and 2.
      piece[0] = 0;
      if (date_order == 0) std::snprintf(piece, sizeof piece, "%02d%02d%02d", m, d, y);
      else if (date_order == 1) std::snprintf(piece, sizeof piece, "%02d%02d%02d", d, m, y);
      else if (date_order == 2) std::snprintf(piece, sizeof piece, "%02d%02d%02d", y, m, d);
      t1 += Ascii(piece) + u" ";
    }
    // A placeholder, not a number: this is why a literal "%" in the custom texts is doubled.
    if (flags & 0x8) t1 += u"%n ";
    if (flags & 0x10) {
      std::u16string name;
      if (document)
        for (std::size_t i = 0; i < kNameBuffer - 1 && document[i]; ++i) name += document[i];
      // Keeps both ends of a long name: 19 characters, two dots and 19 more make 40 again.
      if (name.size() > 40) name = name.substr(0, 19) + u".." + name.substr(name.size() - 19);
      t1 += name + u" ";
    }
    AppendCustom(t1, settings + 4, size1);
    // The second text follows the first directly: 4 bytes of flags plus 84 give 88.
    AppendCustom(t2, settings + 88, size2);
  }
  Store(t1, text1, size1);
  Store(t2, text2, size2);
}

void BackPrintTexts(const std::uint8_t* settings, const JobConContext& job, char16_t* text1, std::size_t size1,
                    char16_t* text2, std::size_t size2) {
  const auto* info = static_cast<const std::uint8_t*>(job.job_info);
  // Without job information the document name is simply empty.
  const char16_t* document = info ? reinterpret_cast<const char16_t*>(info + jf::kJobInfoDocument) : nullptr;
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  // Matches none of the three date orders, so a failed locale query drops the date and leaves the
  // other texts intact.
  int order = -1;
  try {
    order = UserDateOrder();
  } catch (...) {
    order = -1;
  }
  BuildBackPrintTexts(settings, document, now, order, text1, size1, text2, size2);
}

}  // namespace zel::despool
