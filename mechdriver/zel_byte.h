#pragma once
// The byte buffer in which printer commands are built and replies received,
// with the conversions the command table and the requests need. Reads never
// go past the buffer's length; allocation failures throw the int -1003.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CZELByte {
 public:
  CZELByte() = default;
  CZELByte(const void* data, std::uint32_t length) { SetData(data, length, 0); }
  CZELByte(const CZELByte&) = default;
  CZELByte(CZELByte&&) noexcept = default;
  CZELByte& operator=(const CZELByte&) = default;
  CZELByte& operator=(CZELByte&&) noexcept = default;
  virtual ~CZELByte();

  std::uint32_t GetLength() const { return static_cast<std::uint32_t>(bytes_.size()); }
  bool HasData() const { return !bytes_.empty(); }
  // Null when the buffer holds nothing.
  const unsigned char* GetData() const { return bytes_.empty() ? nullptr : bytes_.data(); }
  unsigned char* GetData() { return bytes_.empty() ? nullptr : bytes_.data(); }

  // A null source empties the buffer; otherwise max(n, m) bytes, the first n
  // copied from the source and the rest 0.
  void SetData(const void* source, std::uint32_t n, std::uint32_t m);
  void Clear() { bytes_.clear(); }

  static void CopyTo(const CZELByte& source, CZELByte& target);
  static void Assign(CZELByte& target, const CZELByte& source);
  static void Append(CZELByte& target, const CZELByte& source);
  static void Concat(const CZELByte& a, const CZELByte& b, CZELByte& out);
  // 0 when equal in length and bytes.
  static int Compare(const CZELByte& a, const CZELByte& b);
  // 0 when the bytes at p begin with the pattern (or nothing to compare), 1
  // when fewer bytes are available than the pattern holds, else the sign of
  // the first difference (pattern byte against p byte).
  static int ComparePrefix(const unsigned char* p, const CZELByte& pattern, std::uint32_t available);
  static CZELByte FromBytesWithNul(const CZELByte& source);
  // Hexadecimal digits to bytes in text order; an odd count makes the first
  // digit a byte of its own. Null text throws -1004.
  static CZELByte FromHexText(const char* text);
  // With a null output the count needed is stored and -1004 returned.
  static int HexTextToBytes(unsigned char* out, const char* text, std::uint32_t* count);
  // Two hexadecimal digits as a byte; false for any other character.
  static bool HexPair(char high, char low, std::uint8_t& value);
  // Whether every character is a hexadecimal digit.
  static bool AllHex(std::string_view text);
  static std::string WideToAnsi(const char16_t* text);
  static CZELByte FromUInt16(std::uint16_t value, bool big_endian);
  static CZELByte FromUInt32(std::uint32_t value, bool big_endian);
  // The first two (four) bytes, fewer when the buffer holds fewer, little-endian.
  static std::uint16_t ToUInt16(const CZELByte& buffer);
  static std::uint32_t ToUInt32(const CZELByte& buffer);
  // A new random GUID as text into 64 characters.
  static int CreateGuidText(char16_t* out);

 private:
  std::vector<unsigned char> bytes_;
};
