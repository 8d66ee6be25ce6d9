#pragma once
// The registry as the printer driver's code calls it: key handles below the
// predefined roots, the two views of the local machine's "Software" key,
// HKEY_USERS by SID, key information and enumeration by index, all answering
// Win32 error codes over the registry store (platform/registry.h).
//
// Views: a 64-bit process sees the 64-bit keys by default; with the 32-bit
// flag (kKeyWow64_32) the local machine's "Software" key and everything below
// it lies under "Software\WOW6432Node", as Windows keeps it. Other roots have
// one view. HKEY_USERS: the SID of the user the process runs as
// (ProcessUserSid, platform/user_account.h) is the current user's hive; any
// other SID is a hive of its own. HKEY_CLASSES_ROOT is the local machine's
// "Software\Classes".
//
// There are no access lists: access masks other than the view flags are not
// checked, and security descriptors are accepted and dropped.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace zel::reg {

using HKey = std::uintptr_t;

inline constexpr HKey kClassesRoot = 0x80000000u;
inline constexpr HKey kCurrentUser = 0x80000001u;
inline constexpr HKey kLocalMachine = 0x80000002u;
inline constexpr HKey kUsers = 0x80000003u;

// Error codes.
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kFileNotFound = 2;
inline constexpr std::int32_t kAccessDenied = 5;
inline constexpr std::int32_t kInvalidHandle = 6;
inline constexpr std::int32_t kInvalidParameter = 87;
inline constexpr std::int32_t kMoreData = 234;
inline constexpr std::int32_t kNoMoreItems = 259;
inline constexpr std::int32_t kBadDb = 1009;  // the store cannot be read or written

// Access bits that matter here.
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyWrite = 0x20006;
inline constexpr std::uint32_t kKeyAllAccess = 0xF003F;
inline constexpr std::uint32_t kKeyWow64_64 = 0x100;
inline constexpr std::uint32_t kKeyWow64_32 = 0x200;

// Dispositions of RegCreateKeyEx.
inline constexpr std::uint32_t kCreatedNewKey = 1;
inline constexpr std::uint32_t kOpenedExistingKey = 2;

// Value types as the store keeps them (RegType), plus those kept byte for byte.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

// Where a logical key lies in the store.
struct StoreKey {
  RegHive hive = RegHive::LocalMachine;
  std::u16string path;
};

// The view of an access mask: 2 for the 32-bit flag, 1 for the 64-bit flag
// (also when both are set), 0 otherwise.
int ViewOf(std::uint32_t access);
// The store location of a path below a predefined root in a view. False for
// a root that is not predefined, or the HKEY_USERS root itself.
bool MapKey(HKey root, std::u16string_view path, int view, StoreKey* out);

// Handles: a path is below the root or the opened key; null and empty paths
// name the key itself. A key opened from a handle keeps the handle's view
// unless the access mask gives one. Security attributes and classes are
// accepted and dropped.
std::int32_t RegCreateKeyEx(HKey root, const char16_t* path, std::uint32_t reserved, const char16_t* cls,
                            std::uint32_t options, std::uint32_t access, const void* security, HKey* out,
                            std::uint32_t* disposition);
std::int32_t RegOpenKeyEx(HKey root, const char16_t* path, std::uint32_t options, std::uint32_t access,
                          HKey* out);
std::int32_t RegCloseKey(HKey key);
// Deletes a key that has no subkeys (kAccessDenied when it has some); values go with it.
std::int32_t RegDeleteKey(HKey root, const char16_t* path);
std::int32_t RegDeleteKeyEx(HKey root, const char16_t* path, std::uint32_t access, std::uint32_t reserved);

// Name lengths in characters: in, the buffer's capacity with its NUL; out,
// the name's length without it. kMoreData when the buffer is too small,
// kNoMoreItems past the last index.
std::int32_t RegEnumKeyEx(HKey key, std::uint32_t index, char16_t* name, std::uint32_t* name_length,
                          std::uint32_t* reserved, char16_t* cls, std::uint32_t* class_length,
                          std::uint64_t* last_write);
// As RegEnumKeyEx for the values; type and data as RegQueryValueEx.
std::int32_t RegEnumValue(HKey key, std::uint32_t index, char16_t* name, std::uint32_t* name_length,
                          std::uint32_t* reserved, std::uint32_t* type, std::uint8_t* data,
                          std::uint32_t* size);
// Every output may be null. Class texts are always empty and times 0.
std::int32_t RegQueryInfoKey(HKey key, char16_t* cls, std::uint32_t* class_length, std::uint32_t* reserved,
                             std::uint32_t* subkeys, std::uint32_t* max_subkey_length,
                             std::uint32_t* max_class_length, std::uint32_t* values,
                             std::uint32_t* max_value_name_length, std::uint32_t* max_value_length,
                             std::uint32_t* security_length, std::uint64_t* last_write);

// Null or empty names are the key's unnamed value. With data null the size
// is told; with a buffer too small kMoreData and the size needed.
std::int32_t RegQueryValueEx(HKey key, const char16_t* name, std::uint32_t* reserved, std::uint32_t* type,
                             std::uint8_t* data, std::uint32_t* size);
std::int32_t RegSetValueEx(HKey key, const char16_t* name, std::uint32_t reserved, std::uint32_t type,
                           const std::uint8_t* data, std::uint32_t size);
std::int32_t RegDeleteValue(HKey key, const char16_t* name);

}  // namespace zel::reg
