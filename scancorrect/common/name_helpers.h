#pragma once
// File, folder and date-named name helpers of the scanner libraries. Paths
// are narrow (UTF-8) texts of at most kMaxPath bytes with the terminator;
// folders are joined with '/'. Results are 1 for success and 0 for failure
// unless a size is returned. Over-long names are refused, never cut, except
// where a function says so.
#include <cstddef>
#include <cstdint>

namespace scancorrect {

inline constexpr std::size_t kMaxPath = 260;
inline constexpr std::uint32_t kSizeError = 0xFFFFFFFFu;
// The letter that stands for the system drive: the machine root.
inline constexpr char kSystemDrive = 'C';

// 1 for the system drive letter (either case) when the machine root exists.
int IsDriveValid(char letter);
// Replaces old_c by new_c at every character start; no text: 0.
int ReplaceChar(char* text, char old_c, char new_c);
// Size of an existing file; 0 when it or its folder is missing; kSizeError
// on any other failure or for 4 GiB or more.
std::uint32_t GetFileSize32(const char* path);
// "<prefix>YYYYMMDD.log" with today's UTC date; 0 (dst untouched) when it
// does not fit.
int MakeDateLogName(char* dst, std::size_t size, const char* prefix);
// The folder holding path (one trailing '/' dropped first); the root "/"
// and "X:" give "/" and "X:/". Returns the length when copied, the size
// needed when dst is missing or too small, 0 when there is no parent.
std::size_t GetParentFolder(const char* path, std::size_t cap, char* dst, std::size_t dst_cap);
// Appends '/' unless the path ends with one; 0 for an empty path or no room.
int AddSeparator(char* path, std::size_t cap);
// Removes one trailing '/'; 0 for an empty path.
int RemoveSeparator(char* path, std::size_t cap);
// Total size of the files matching a wildcard pattern (folders skipped); 0
// when nothing matches or the folder is missing; kSizeError on a failure.
std::uint32_t GetPatternSize(const char* pattern);
// Deletes the folder with everything below it; 1 when it is gone.
int DeleteTree(const char* folder);
// A folder / any entry / a file (not a folder) at the path. "X:" (with or
// without '/') is the drive test.
int FolderExists(const char* path, std::size_t cap);
int PathExists(const char* path, std::size_t cap);
int FileExists(const char* path);
// 1 when the folder holds nothing, or when it does not exist.
int FolderEmpty(const char* path, std::size_t cap);
// 1 when the text is exactly eight characters "0" to "9".
int IsEightDigits(const char* text, std::size_t cap);
// Copies the files matching the pattern into dest_folder under their own
// names; an existing target is replaced only with overwrite. 1 when every
// match was taken (or nothing matched).
int CopyFiles(const char* pattern, const char* dest_folder, int overwrite);
// Resolves a stored path: leading "./" anchors it at base, each following
// "../" climbs one folder; '\' and '/' count alike and the result uses '/'.
// 1 when the result fits dst (dst untouched otherwise).
int ResolvePath(char* dst, std::size_t size, const char* path, std::size_t cap, const char* base);
// Creates every missing folder along the path; 1 when all exist afterwards.
int CreateFolderTree(const char* path);
// "YYYYMMDD" / "hhmmss" of the local time, cut to the size.
void GetLocalDateText(char* dst, std::size_t size);
void GetLocalTimeText(char* dst, std::size_t size);
// dst = base followed by the local date; creates that folder. 1 when it was
// made or exists.
int MakeDatedFolder(const char* base, char* dst, std::size_t size);

}  // namespace scancorrect
