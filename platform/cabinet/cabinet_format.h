#pragma once
// The headers of cabinet files and SZDD-compressed files as they are stored:
// the cabinet header with its set names, and its file entries with their
// folder index, DOS date and time and attributes; the SZDD header with the
// expanded size and the name's missing last character. Outside bytes: every
// read is bounded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::cabinet {

inline constexpr std::uint16_t kCabFlagPrevious = 0x1;
inline constexpr std::uint16_t kCabFlagNext = 0x2;
inline constexpr std::uint16_t kCabFlagReserve = 0x4;

// Folder indexes of entries that span cabinets.
inline constexpr std::uint16_t kFolderContinuedFromPrevious = 0xFFFD;
inline constexpr std::uint16_t kFolderContinuedToNext = 0xFFFE;
inline constexpr std::uint16_t kFolderContinuedBoth = 0xFFFF;

// Bytes enough to hold every header a reader needs.
inline constexpr std::size_t kMaxCabinetHeaderBytes = 36 + 4 + 60000 + 4 * 256;

struct CabinetHeader {
  std::uint32_t cabinet_size = 0;
  std::uint32_t files_offset = 0;
  std::uint8_t version_minor = 0, version_major = 0;
  std::uint16_t folder_count = 0, file_count = 0, flags = 0, set_id = 0, cabinet_index = 0;
  std::uint16_t header_reserve = 0;
  std::uint8_t folder_reserve = 0, data_reserve = 0;
  std::string previous_cabinet, previous_disk, next_cabinet, next_disk;
};

struct CabinetEntry {
  std::uint32_t size = 0;
  std::uint32_t folder_offset = 0;
  std::uint16_t folder = 0, date = 0, time = 0, attributes = 0;
  std::string name;  // as stored: the ANSI code page, or UTF-8 with attribute 0x80
};

// False when the bytes do not begin with a cabinet header.
bool ParseCabinetHeader(const std::uint8_t* data, std::size_t size, CabinetHeader* out);
// The file entries that lie within the bytes (the whole header region of
// the file); false when the header is not a cabinet's or an entry is cut.
bool ParseCabinetEntries(const std::uint8_t* data, std::size_t size, const CabinetHeader& header,
                         std::vector<CabinetEntry>* out);

struct SzddHeader {
  std::uint32_t expanded_size = 0;
  char missing_char = 0;  // 0 when the compressor did not record it
};
inline constexpr std::size_t kSzddHeaderBytes = 14;
bool ParseSzddHeader(const std::uint8_t* data, std::size_t size, SzddHeader* out);

}  // namespace zel::cabinet
