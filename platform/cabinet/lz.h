#pragma once
// Files compressed with the LZ method of the SZDD format: the expanded
// name (the compressor keeps the name's last character in the header and
// the stored name ends in "_"), and the expanding copy from one open file
// to another. Handles are POSIX descriptors; a plain source is copied as it
// is.
#include <cstdint>
#include <filesystem>

namespace zel::cabinet {

inline constexpr int LZERROR_BADINHANDLE = -1;
inline constexpr int LZERROR_BADOUTHANDLE = -2;
inline constexpr int LZERROR_READ = -3;
inline constexpr int LZERROR_WRITE = -4;
inline constexpr int LZERROR_GLOBALLOC = -5;
inline constexpr int LZERROR_BADVALUE = -7;
inline constexpr int LZERROR_UNKNOWNALG = -8;

inline constexpr std::uint16_t OF_READ = 0x0000;
inline constexpr std::uint16_t OF_WRITE = 0x0001;
inline constexpr std::uint16_t OF_READWRITE = 0x0002;
inline constexpr std::uint16_t OF_SHARE_DENY_WRITE = 0x0020;
inline constexpr std::uint16_t OF_CREATE = 0x1000;

// A handle (>= 0) or an LZERROR value.
int LZOpenFileW(const std::filesystem::path& file, std::uint16_t style);
// Bytes written to dest, or an LZERROR value.
long LZCopy(int source, int dest);
void LZClose(int handle);

// 1 with the expanded name (the path itself for a file that is not SZDD),
// or LZERROR_BADINHANDLE when the file cannot be read.
int GetExpandedNameW(const std::filesystem::path& source, std::filesystem::path* expanded);

}  // namespace zel::cabinet
