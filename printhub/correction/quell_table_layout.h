#pragma once
// Byte layout of the compact and the expanded correction table (little-endian,
// as the printer delivers it and as the expanded file is stored).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zel::quell {

static_assert(std::endian::native == std::endian::little, "tables are read in place");

inline constexpr int kPlanes = 3;
inline constexpr int kMaxChannels = 8;
inline constexpr int kMaxBreakpoints = 6;
inline constexpr int kToneLevels = 256;
inline constexpr std::uint16_t kToneMax = 4080;
inline constexpr int kMinBreakpointStep = 9;

// Bytes 0 to 83: the whole header of the compact table and the first part of
// the expanded one.
struct CompactHeader {
  std::uint32_t nTotalSize;
  std::uint32_t nCarried;
  std::uint8_t nChannels;     // C
  std::uint8_t nBreakpoints;  // N
  std::uint8_t nPerRow;       // M: print positions per row
  std::uint8_t reserved11;
  std::uint32_t nIdOffset;  // 0: no identifier table
  std::uint8_t nIdCount;
  std::uint8_t nIdEntrySize;
  std::uint8_t nIdSum;
  std::uint8_t reserved19;
  std::uint32_t aPlaneOffset[kPlanes];  // 0: plane absent
  std::uint8_t reserved32[4];
  std::uint32_t aRows[kPlanes];
  std::uint8_t reserved48[4];
  std::uint8_t aPlaneFlag[kPlanes];
  std::uint8_t reserved55;
  std::uint8_t aPlaneSum[kPlanes];
  std::uint8_t reserved59;
  std::uint8_t aLevels[kMaxBreakpoints + 1];  // b0..bN; byte 66 is carried over when N < 6
  std::uint8_t reserved67;
  std::uint8_t aChannelId[kMaxChannels];
  std::uint8_t reserved76[7];
  std::uint8_t nHeaderSum;  // compact table: byte sum of bytes 0 to 82
};
static_assert(sizeof(CompactHeader) == 84);
static_assert(offsetof(CompactHeader, nChannels) == 8);
static_assert(offsetof(CompactHeader, nPerRow) == 10);
static_assert(offsetof(CompactHeader, nIdOffset) == 12);
static_assert(offsetof(CompactHeader, nIdCount) == 16);
static_assert(offsetof(CompactHeader, nIdSum) == 18);
static_assert(offsetof(CompactHeader, aPlaneOffset) == 20);
static_assert(offsetof(CompactHeader, aRows) == 36);
static_assert(offsetof(CompactHeader, aPlaneFlag) == 52);
static_assert(offsetof(CompactHeader, aPlaneSum) == 56);
static_assert(offsetof(CompactHeader, aLevels) == 60);
static_assert(offsetof(CompactHeader, aChannelId) == 68);
static_assert(offsetof(CompactHeader, nHeaderSum) == 83);

// Header of the expanded table. In head, the plane offsets point at the tone
// tables, the plane sums cover them and byte 83 is not used.
struct ExpandedHeader {
  CompactHeader head;
  std::uint32_t aEntries[kPlanes];  // rows x C x 256 per present plane
  std::uint8_t reserved96[3];
  std::uint8_t nHeaderSum;  // byte sum of bytes 0 to 98
};
static_assert(sizeof(ExpandedHeader) == 100);
static_assert(offsetof(ExpandedHeader, aEntries) == 84);
static_assert(offsetof(ExpandedHeader, nHeaderSum) == 99);

inline constexpr std::size_t kCompactHeaderSize = sizeof(CompactHeader);
inline constexpr std::size_t kExpandedHeaderSize = sizeof(ExpandedHeader);

// Byte sum modulo 256.
inline std::uint8_t ByteSum(const std::uint8_t* p, std::size_t n) {
  std::uint32_t s = 0;
  for (std::size_t i = 0; i < n; ++i) s += p[i];
  return static_cast<std::uint8_t>(s);
}

template <typename Header>
inline std::uint8_t HeaderSum(const Header& h) {
  return ByteSum(reinterpret_cast<const std::uint8_t*>(&h), sizeof(Header) - 1);
}

}  // namespace zel::quell
