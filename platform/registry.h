#pragma once
// The registry store: keys and typed values kept in one file per hive under
// <root>/registry/. Key and value names compare without regard to case and
// keep the spelling they were created with. Every change rewrites the hive
// atomically (temporary file and rename) under a lock shared by all
// processes of the root.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

// Users holds the hives of users other than the one the process runs as,
// each under a top-level key named by the user's SID (platform/registry_api.h
// maps HKEY_USERS onto it and onto CurrentUser).
enum class RegHive { LocalMachine, CurrentUser, Users };

enum class RegType : std::uint32_t {
  String = 1,
  Binary = 3,
  DWord = 4,
  MultiString = 7,
  QWord = 11,
};

// A value as the registry holds it: its type and its data bytes (strings as
// UTF-16LE including their terminators, numbers little-endian). A value whose
// bytes do not have the form of its type (a 2-byte DWORD, a string without
// terminator, a type number of its own) is kept byte for byte.
struct RegValue {
  RegType type = RegType::Binary;
  std::vector<std::uint8_t> data;

  static RegValue String(std::u16string_view text);
  static RegValue DWord(std::uint32_t v);
  static RegValue QWord(std::uint64_t v);
  static RegValue Binary(std::vector<std::uint8_t> bytes);
  // Empty strings cannot be held in a list; they are left out.
  static RegValue MultiString(const std::vector<std::u16string>& list);

  // The content when the value has that type.
  std::optional<std::u16string> AsString() const;
  std::optional<std::uint32_t> AsDWord() const;
  std::optional<std::uint64_t> AsQWord() const;
  std::optional<std::vector<std::u16string>> AsMultiString() const;

  bool operator==(const RegValue&) const = default;
};

enum class RegResult {
  Ok,
  NoKey,    // the key does not exist
  NoValue,  // the key exists, the value does not
  Failed,   // the hive could not be read, locked or written
};

// Key paths are relative to the hive, parts separated by backslashes
// ("Software\Norvo\Norvo QM-8200\Installer"); empty parts are ignored.

// Creates the key and every missing parent.
RegResult RegCreateKey(RegHive hive, std::u16string_view key);
bool RegKeyExists(RegHive hive, std::u16string_view key);
// Removes the key with its subkeys and values.
RegResult RegDeleteKey(RegHive hive, std::u16string_view key);

// Sets a value of an existing key (NoKey when it is missing).
RegResult RegSetValue(RegHive hive, std::u16string_view key, std::u16string_view name,
                      const RegValue& value);
RegResult RegGetValue(RegHive hive, std::u16string_view key, std::u16string_view name,
                      RegValue* out);
RegResult RegDeleteValue(RegHive hive, std::u16string_view key, std::u16string_view name);

// Counts and longest lengths of a key, read in one go. Name lengths are in
// UTF-16 characters, data lengths in bytes.
struct RegKeyInfo {
  std::uint32_t subkeys = 0;
  std::uint32_t max_subkey_name = 0;
  std::uint32_t values = 0;
  std::uint32_t max_value_name = 0;
  std::uint32_t max_value_data = 0;
};
RegResult RegQueryKeyInfo(RegHive hive, std::u16string_view key, RegKeyInfo* out);

// Names of the direct subkeys and of the values of a key, in creation order.
RegResult RegListSubKeys(RegHive hive, std::u16string_view key, std::vector<std::u16string>* out);
RegResult RegListValues(RegHive hive, std::u16string_view key, std::vector<std::u16string>* out);

}  // namespace zel
