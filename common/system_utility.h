#pragma once
// Plain system functions of the common library: running another program,
// UUID texts, text conversions, the recognition and deletion of temporary
// files and three small numeric helpers.
#include <cstdint>

namespace zel {
// Result codes of these functions beyond the shared ones.
inline constexpr int kErrRegistryValue = -1011;   // value missing, unreadable or too long
inline constexpr int kErrNoTemporaryFolder = -1012;
inline constexpr int kErrRegistryWrite = -1013;
inline constexpr int kErrRegistryKey = -1014;     // key cannot be opened
inline constexpr int kErrDeleteFile = -1016;
inline constexpr int kErrProcessStart = -8011;
}  // namespace zel

// Starts the command line (split into an argument vector by the usual
// quoting rules; never a shell) and waits until the program has ended. Its
// exit code is not examined. -1004 null, -8011 cannot be started.
int ZELUtilRunCommand(const char16_t* command_line);

// A new random UUID as 36 lower-case characters with hyphens, cut to
// size - 1 characters. -1004 null output or negative size.
int ZELUtilCreateUuidString(char16_t* output, int size);

// UTF-16 to UTF-8: the number of bytes written, 0 on failure (output too
// small, bad argument). A negative count converts up to and including the
// terminator.
int ZELUtilWideToUtf8(char* output, int output_bytes, const char16_t* text, int count);

// Narrow text of the ANSI code page (UTF-8 here) to UTF-16, terminator
// included: the number of characters written, 0 when an argument is null,
// the size not positive or the output too small.
int ZELUtilToWide(char16_t* output, int size, const char* text);

// True when the path lies inside one of the data area's temporary folders
// (after both are made canonical). -1004 null, -1999 other failure.
int ZELUtilIsTemporaryPath(const char16_t* path, bool* output);

// Deletes the file only when it is a temporary one; 0 otherwise, -1016 when
// the deletion failed, -1004 null.
int ZELUtilRemoveTemporaryFile(const char16_t* path);

// 1 when all four are 0, else 0.
int AllFlagsClear(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);

// reference - tolerance <= value <= reference + tolerance.
bool ZELUtilIsNear(int value, int reference, int tolerance);

// Low half: the first length, high half: the second, both in dots converted
// to tenths of a millimetre (resolution 360 when 0).
std::uint64_t ZELUtilPackPair64(int first_dots, int second_dots, int resolution);
