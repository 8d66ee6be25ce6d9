#include "mechdriver/zel_byte.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>

#include "common/errors.h"
#include "platform/text.h"

using namespace zel;

namespace {

// Runs a step that allocates; running out of memory throws the int -1003.
template <typename F>
void Allocating(F&& f) {
  try {
    f();
  } catch (const std::bad_alloc&) {
    throw static_cast<int>(ZELERROR_MEMORY);
  }
}

// The value of each character as a hexadecimal digit; -1 for the others.
constexpr std::array<signed char, 256> kHexDigits = [] {
  std::array<signed char, 256> digits{};
  for (int c = 0; c < 256; ++c) {
    digits[c] = -1;
    if (c >= '0' && c <= '9') digits[c] = static_cast<signed char>(c - '0');
    if (c >= 'a' && c <= 'f') digits[c] = static_cast<signed char>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') digits[c] = static_cast<signed char>(c - 'A' + 10);
  }
  return digits;
}();

int HexDigit(char c) { return kHexDigits[static_cast<unsigned char>(c)]; }

// One or two characters read as a hexadecimal number: a second character
// that is no digit leaves the first alone; a first that is none gives 0.
unsigned char HexByte(const char* p, std::size_t n) {
  const int hi = HexDigit(p[0]);
  if (hi < 0) return 0;
  if (n < 2) return static_cast<unsigned char>(hi);
  const int lo = HexDigit(p[1]);
  return static_cast<unsigned char>(lo < 0 ? hi : hi * 16 + lo);
}

}  // namespace

CZELByte::~CZELByte() = default;

void CZELByte::SetData(const void* source, std::uint32_t n, std::uint32_t m) {
  bytes_.clear();
  if (!source) return;
  try {
    bytes_.assign(n > m ? n : m, 0);
  } catch (const std::bad_alloc&) {
    bytes_.clear();
    throw static_cast<int>(ZELERROR_MEMORY);
  }
  if (n > 0) std::memcpy(bytes_.data(), source, n);
}

void CZELByte::CopyTo(const CZELByte& source, CZELByte& target) {
  if (!source.HasData()) return;
  Allocating([&] { target.bytes_ = source.bytes_; });
}

void CZELByte::Assign(CZELByte& target, const CZELByte& source) {
  if (&target == &source) return;
  target.bytes_.clear();
  CopyTo(source, target);
}

void CZELByte::Append(CZELByte& target, const CZELByte& source) {
  if (!source.HasData()) return;
  if (&target == &source) {
    CZELByte copy = source;
    Allocating([&] { target.bytes_.insert(target.bytes_.end(), copy.bytes_.begin(), copy.bytes_.end()); });
    return;
  }
  Allocating([&] { target.bytes_.insert(target.bytes_.end(), source.bytes_.begin(), source.bytes_.end()); });
}

void CZELByte::Concat(const CZELByte& a, const CZELByte& b, CZELByte& out) {
  CZELByte r;
  Allocating([&] {
    r.bytes_.reserve(a.bytes_.size() + b.bytes_.size());
    r.bytes_ = a.bytes_;
    r.bytes_.insert(r.bytes_.end(), b.bytes_.begin(), b.bytes_.end());
  });
  out = std::move(r);
}

int CZELByte::Compare(const CZELByte& a, const CZELByte& b) {
  if (a.bytes_.size() != b.bytes_.size()) return 1;
  return a.bytes_.empty() ? 0 : std::memcmp(a.bytes_.data(), b.bytes_.data(), a.bytes_.size());
}

int CZELByte::ComparePrefix(const unsigned char* p, const CZELByte& pattern, std::uint32_t available) {
  if (!pattern.HasData() || available == 0 || p == nullptr) return 0;
  if (available < pattern.GetLength()) return 1;
  for (std::size_t i = 0; i < pattern.bytes_.size(); ++i) {
    if (pattern.bytes_[i] != p[i]) return pattern.bytes_[i] > p[i] ? 1 : -1;
  }
  return 0;
}

CZELByte CZELByte::FromBytesWithNul(const CZELByte& source) {
  CZELByte r;
  Allocating([&] {
    r.bytes_ = source.bytes_;
    r.bytes_.push_back(0);
  });
  return r;
}

CZELByte CZELByte::FromHexText(const char* text) {
  if (!text) throw static_cast<int>(ZELERROR_PARAMETER);
  std::uint32_t count = 0;
  HexTextToBytes(nullptr, text, &count);
  CZELByte r;
  if (count == 0) return r;
  Allocating([&] { r.bytes_.assign(count, 0); });
  HexTextToBytes(r.bytes_.data(), text, &count);
  return r;
}

int CZELByte::HexTextToBytes(unsigned char* out, const char* text, std::uint32_t* count) {
  if (!text || !count) return ZELERROR_PARAMETER;
  const std::size_t n = std::strlen(text);
  const auto need = static_cast<std::uint32_t>((n + 1) / 2);
  if (n == 0) {
    *count = 0;
    return ZELERROR_NO_ERROR;
  }
  if (!out) {
    *count = need;
    return ZELERROR_PARAMETER;
  }
  std::size_t pos = 0;
  std::uint32_t i = 0;
  if (n % 2 == 1) {
    out[i++] = HexByte(text, 1);
    pos = 1;
  }
  for (; pos < n; pos += 2) out[i++] = HexByte(text + pos, 2);
  *count = i;
  return ZELERROR_NO_ERROR;
}

bool CZELByte::HexPair(char high, char low, std::uint8_t& value) {
  const int h = HexDigit(high);
  const int l = HexDigit(low);
  if (h < 0 || l < 0) return false;
  value = static_cast<std::uint8_t>(h * 16 + l);
  return true;
}

bool CZELByte::AllHex(std::string_view text) {
  for (char c : text)
    if (HexDigit(c) < 0) return false;
  return true;
}

std::string CZELByte::WideToAnsi(const char16_t* text) {
  if (!text) throw static_cast<int>(ZELERROR_PARAMETER);
  return ToUtf8(text);
}

CZELByte CZELByte::FromUInt16(std::uint16_t value, bool big_endian) {
  const unsigned char b[2] = {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)};
  const unsigned char r[2] = {b[1], b[0]};
  return CZELByte(big_endian ? r : b, 2);
}

CZELByte CZELByte::FromUInt32(std::uint32_t value, bool big_endian) {
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[big_endian ? 3 - i : i] = static_cast<unsigned char>(value >> (8 * i));
  return CZELByte(b, 4);
}

std::uint16_t CZELByte::ToUInt16(const CZELByte& buffer) {
  std::uint16_t v = 0;
  for (std::size_t i = 0; i < buffer.bytes_.size() && i < 2; ++i)
    v = static_cast<std::uint16_t>(v | (buffer.bytes_[i] << (8 * i)));
  return v;
}

std::uint32_t CZELByte::ToUInt32(const CZELByte& buffer) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < buffer.bytes_.size() && i < 4; ++i) v |= static_cast<std::uint32_t>(buffer.bytes_[i]) << (8 * i);
  return v;
}

int CZELByte::CreateGuidText(char16_t* out) {
  if (!out) return ZELERROR_PARAMETER;
  std::random_device rd;
  std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
  unsigned char g[16];
  for (auto& b : g) b = static_cast<unsigned char>(gen());
  g[6] = static_cast<unsigned char>((g[6] & 0x0F) | 0x40);  // version 4
  g[8] = static_cast<unsigned char>((g[8] & 0x3F) | 0x80);
  char text[64];
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[0],
                g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  U16Copy(out, 64, ToUtf16(text));
  return ZELERROR_NO_ERROR;
}
