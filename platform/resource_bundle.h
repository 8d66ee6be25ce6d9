#pragma once
// Resources of a module: a bundle file of our own that stands for a Windows
// resource module. Each entry is keyed by its type and its id, each of which
// is either a 16-bit integer or a UTF-16 name, and points at a run of bytes.
//
// File layout (little-endian):
//   header, 32 bytes: magic "ZELRSRC\0", u32 format 1, u32 entry count,
//     u32 name pool offset, u32 name pool size, u64 file size
//   index at offset 32: one 32-byte entry per resource:
//     u16 type kind, u16 id kind (0 integer, 1 name), u32 type value,
//     u32 id value (an integer, or the name's offset in the name pool),
//     u32 reserved (0), u64 data offset, u64 data length
//   name pool: per name u32 character count, then that many UTF-16LE units
//   resource data
// New kinds of resources (strings, dialog templates, bitmaps, icons, named
// data) are new entries; the layout stays.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace zel {

// A resource type or id: a 16-bit integer or a UTF-16 name. Names are
// kept in upper case, as the resource compiler stores them, so a look-up
// ignores the case of ASCII letters as FindResource does.
class ResourceKey {
 public:
  ResourceKey(std::uint16_t id) : value_(id) {}  // NOLINT: like MAKEINTRESOURCE
  ResourceKey(std::u16string name) : value_(Upper(std::move(name))) {}  // NOLINT
  ResourceKey(const char16_t* name) : value_(Upper(std::u16string(name))) {}  // NOLINT

  bool IsInteger() const { return value_.index() == 0; }
  std::uint16_t Integer() const { return std::get<0>(value_); }
  const std::u16string& Name() const { return std::get<1>(value_); }

  // Integers order before names; names compare by code unit.
  auto operator<=>(const ResourceKey&) const = default;
  bool operator==(const ResourceKey&) const = default;

 private:
  static std::u16string Upper(std::u16string name) {
    for (char16_t& c : name) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return name;
  }
  std::variant<std::uint16_t, std::u16string> value_;
};

inline constexpr char kResourceBundleMagic[8] = {'Z', 'E', 'L', 'R', 'S', 'R', 'C', '\0'};
inline constexpr std::uint32_t kResourceBundleFormat = 1;
inline constexpr std::size_t kResourceBundleHeaderSize = 32;
inline constexpr std::size_t kResourceBundleEntrySize = 32;

// Results of opening a bundle.
enum class ResourceBundleError {
  kNone = 0,
  kMissing,    // the file cannot be read
  kMalformed,  // bad magic, format, index, name or data range, or a key twice
};

// A loaded bundle: the module handle of the resource functions. The bytes
// of a resource stay valid while the bundle lives.
class ResourceBundle {
 public:
  static std::unique_ptr<ResourceBundle> Open(const std::filesystem::path& file,
                                              ResourceBundleError* error = nullptr);
  // Checks and indexes bytes already in memory (the bundle keeps a copy).
  static std::unique_ptr<ResourceBundle> FromBytes(std::vector<std::uint8_t> bytes,
                                                   ResourceBundleError* error = nullptr);

  // False when the bundle holds no such resource.
  bool Find(const ResourceKey& type, const ResourceKey& id, std::span<const std::uint8_t>* out) const;
  std::size_t Count() const { return index_.size(); }
  // Every (type, id) in key order.
  std::vector<std::pair<ResourceKey, ResourceKey>> Keys() const;

 private:
  ResourceBundle() = default;
  std::vector<std::uint8_t> bytes_;
  std::map<std::pair<ResourceKey, ResourceKey>, std::span<const std::uint8_t>> index_;
};

// Builds a bundle file's bytes. Adding a (type, id) twice replaces the data.
class ResourceBundleWriter {
 public:
  // False for an empty name.
  bool Add(const ResourceKey& type, const ResourceKey& id, std::span<const std::uint8_t> data);
  // Entries are written in key order, so equal content gives equal bytes.
  std::vector<std::uint8_t> Bytes() const;

 private:
  std::map<std::pair<ResourceKey, ResourceKey>, std::vector<std::uint8_t>> entries_;
};

}  // namespace zel
