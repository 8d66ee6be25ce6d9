#pragma once
// The setup functions over compressed files: which form of a file the
// medium holds (the name itself, or its compressed form whose name ends in
// "_") and how it is compressed, and the expanding copy to a target. Also
// the entry times and attributes an expanded file is given: the DOS date
// and time (local) become the file times; of the attributes only read-only
// is kept.
#include <cstdint>
#include <filesystem>

namespace zel::cabinet {

inline constexpr unsigned FILE_COMPRESSION_NONE = 0;
inline constexpr unsigned FILE_COMPRESSION_WINLZA = 1;
inline constexpr unsigned FILE_COMPRESSION_MSZIP = 2;

inline constexpr std::uint32_t kCabErrorFileNotFound = 2;
inline constexpr std::uint32_t kCabErrorAccessDenied = 5;
inline constexpr std::uint32_t kCabErrorInvalidData = 13;
inline constexpr std::uint32_t kCabErrorWriteFault = 29;
inline constexpr std::uint32_t kCabErrorReadFault = 30;

// "name.ext" stored compressed: "name.ex_"; "name.e": "name.e_"; "name":
// "name._".
std::filesystem::path CompressedName(const std::filesystem::path& file);

// 0 or an error code (kCabErrorFileNotFound when neither form exists). The
// sizes are the stored file's and the expanded one's (a cabinet's first
// entry).
std::uint32_t SetupGetFileCompressionInfoW(const std::filesystem::path& source, std::filesystem::path* actual,
                                           std::uint32_t* source_size, std::uint32_t* target_size,
                                           unsigned* type);
// Expands (or copies) source to target; the target is replaced in one step
// and is never left half written. A cabinet gives its entry named like the
// target, else its first. type: the compression to assume, or null to ask
// the file. 0 or an error code.
std::uint32_t SetupDecompressOrCopyFileW(const std::filesystem::path& source, const std::filesystem::path& target,
                                         const unsigned* type);

// Seconds since 1970 (UTC) of a DOS date and time in the local zone.
std::int64_t DosTimeToUnix(std::uint16_t date, std::uint16_t time);
// Last-write time from the DOS date and time; read-only (attribute 0x1)
// removes the write permissions, every other attribute is dropped.
bool ApplyEntryTimeAndAttributes(const std::filesystem::path& file, std::uint16_t date, std::uint16_t time,
                                 std::uint16_t attributes);
// Cleared read-only (the owner may write again); false when the file is
// missing.
bool ClearReadOnly(const std::filesystem::path& file);
bool IsReadOnly(const std::filesystem::path& file);

}  // namespace zel::cabinet
