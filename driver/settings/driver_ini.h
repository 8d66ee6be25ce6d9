#pragma once
// The driver data file's entries by number (section "User Mode Printer
// Driver Information"; entry 44 in section "ExportAPI"), and the placing of
// a value in the data file's folder.
#include <cstdint>

inline constexpr int kDriverIniEntries = 68;

// The key name of an entry; null for a number without a key.
const char16_t* DriverIniKeyName(int entry);

// Reads one entry into the buffer (default "Error"): 1 when it exists and
// is not "Error"; 0 otherwise (the buffer then holds "Error" when the read
// happened).
int GetDriverIniKey(int entry, char16_t* buffer, std::uint32_t count, const char16_t* data_file);

// Kinds 0, 1, 2 stand for "OutPutResource", "CfgFileI", "UcfFileI": reads
// the key with the suffix appended, else the plain key; with the folder
// flag places the value in the data file's folder.
int GetDriverIniKeyWithSuffix(int kind, char16_t* buffer, std::uint32_t count, const char16_t* data_file,
                              int folder, const char16_t* suffix);

// With flag 0 does nothing; otherwise replaces name by the drive and folder
// of path followed by name (bounded to 260, then to count). 1.
int MakePathInDirOf(char16_t* name, std::uint32_t count, const char16_t* path, int flag);
