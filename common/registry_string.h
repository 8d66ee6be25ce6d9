#pragma once
// String values in the machine part of the registry.
#include <cstdint>

// Room of the read buffer: 2048 bytes.
inline constexpr int kZELRegistryStringChars = 1024;

// Extra access flag selecting the 64-bit view (one view here; accepted).
inline constexpr std::uint32_t kZELRegistry64Key = 256;

// Writes text as a string value (terminator included) of an existing key
// under HKEY_LOCAL_MACHINE. -1004 null argument, -1014 key cannot be
// opened, -1013 value cannot be written.
int ZELUtilWriteRegistryString(const char16_t* key, const char16_t* name, const char16_t* text,
                               std::uint32_t access_flags);

// Reads a string value's text into output (kZELRegistryStringChars
// characters, cleared first, always terminated). -1004 null key or name,
// -1014 key cannot be opened, -1011 value missing, longer than 2048 bytes,
// not a string, or without room for its terminator.
int ZELUtilReadRegistryString(const char16_t* key, const char16_t* name, char16_t* output,
                              std::uint32_t access_flags);
