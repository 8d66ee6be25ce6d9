/*
 * Converts bytes to base64 text and back, three bytes to four characters. Encoding cannot report
 * an error, while decoding returns a result code and hands over its bytes only when the whole run
 * succeeded.
 */
#include "driver/printticket/utility/base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The six bits of an alphabet character; -1 for any other.
int SixBits(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return -1;
}

}  // namespace

std::u16string EncodeBase64(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  // Null data gives an empty text whatever the size, and so does a size of 0 below.
  if (!data) return text;
  // Padded throughout, then written in place.
  text.assign((size + 2) / 3 * 4, u'=');
  char16_t* out = text.data();
  for (std::size_t i = 0; i < size; i += 3, out += 4) {
    // Missing bytes of the last group count as zero. The single byte 0x4D gives indexes 19 and 16,
    // then two untouched padding characters: TQ==.
    const std::uint32_t b0 = data[i], b1 = i + 1 < size ? data[i + 1] : 0, b2 = i + 2 < size ? data[i + 2] : 0;
    const std::uint32_t group = (b0 << 16) | (b1 << 8) | b2;
    out[0] = static_cast<char16_t>(kAlphabet[(group >> 18) & 63]);
    out[1] = static_cast<char16_t>(kAlphabet[(group >> 12) & 63]);
    if (i + 1 < size) out[2] = static_cast<char16_t>(kAlphabet[(group >> 6) & 63]);
    if (i + 2 < size) out[3] = static_cast<char16_t>(kAlphabet[group & 63]);
  }
  return text;
}

zel::drv::HResult DecodeBase64(const std::u16string& text, std::vector<std::uint8_t>* out) {
  if (!out) return zel::drv::kEInvalidArg;
  // Four characters give 3, two give 1, and a single one gives 0 and fails.
  const std::size_t capacity = text.size() * 3 / 4;
  if (capacity == 0) return zel::drv::kEFail;
  std::vector<std::uint8_t> bytes;
  try {
    // Room for the full limit is taken here, so the push_back calls below never need to allocate.
    bytes.reserve(capacity);
  } catch (...) {
    return zel::drv::kEOutOfMemory;
  }
  std::uint32_t group = 0;
  int bits = 0;
  for (const char16_t c : text) {
    // With five characters the limit is 3 bytes, reached after four, so the fifth is not even
    // looked at.
    if (c == u'=' || bytes.size() >= capacity) break;
    const int v = SixBits(c);
    if (v < 0) return zel::drv::kEFail;
    group = (group << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(group >> bits));
      // Keeps only the bits not yet written out. For TQ the group is 1232 with 12 bits; shifting
      // by 4 gives 77, and 4 bits remain, which are dropped at the end.
      group &= (1u << bits) - 1;
    }
  }
  *out = std::move(bytes);
  return zel::drv::kSOk;
}
