#pragma once
// The 16-byte header in front of every frame of a TCP exchange: a kind text
// of at most 4 characters and its NUL (5 bytes), 3 bytes of padding, and the
// payload length as unsigned 64-bit little-endian.
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t kFrameHeaderSize = 16;

inline constexpr const char* kFrameString = "str";
inline constexpr const char* kFrameBinary = "bin";
inline constexpr const char* kFrameFile = "file";
inline constexpr const char* kFrameResult = "ret";

struct CFrameHeader {
  char kind[5] = {};  // NUL-terminated when valid
  std::uint64_t length = 0;

  // Header of a kind (cut to 4 characters) and length.
  static CFrameHeader Make(const char* kind, std::uint64_t length);
  // Reads 16 received bytes; the kind is what precedes the first NUL of
  // its 5 bytes (empty when there is none), the padding is ignored.
  static CFrameHeader Parse(const std::uint8_t bytes[kFrameHeaderSize]);
  void Serialize(std::uint8_t bytes[kFrameHeaderSize]) const;

  std::string_view Kind() const;
  bool IsString() const { return Kind() == kFrameString; }
  bool IsBinary() const { return Kind() == kFrameBinary; }
  bool IsFile() const { return Kind() == kFrameFile; }
  bool IsResult() const { return Kind() == kFrameResult; }
  bool IsKnown() const { return IsString() || IsBinary() || IsFile() || IsResult(); }
};
