#pragma once
// Files of an emulated printer: where its state lives below the machine
// root, a small ini document for its text files, and whole-file reads and
// replacements.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"

namespace qm_emu {

using Bytes = std::vector<std::uint8_t>;

// File names inside a printer's state folder.
inline constexpr const char* kControlFile = "control.ini";
inline constexpr const char* kStateFile = "state.ini";
inline constexpr const char* kNvramFile = "nvram.bin";
inline constexpr const char* kFlashFolder = "flash";
inline constexpr const char* kJobsFolder = "jobs";
inline constexpr const char* kJobIndexFile = "index.txt";
inline constexpr const char* kLockFile = "lock";
// One line a change of the inner status any step found, oldest first.
inline constexpr const char* kShownStatesFile = "shown-states.log";

// A printer name as one folder name: '/', '\' and NUL become '_', and the
// names "." and ".." are spelt "_." and "_..".
std::string FolderNameOf(std::u16string_view printer);

// <root>/emulator/<folder name of the printer>.
std::filesystem::path DefaultStateFolder(std::u16string_view printer);

// The file whole, or false.
inline bool ReadFileBytes(const std::filesystem::path& file, std::string* out) {
  return zel::ReadWholeFile(file, out);
}

// Writes every byte to the descriptor; false on a failure.
bool WriteAll(int fd, const void* data, std::size_t size);

// Identity of a file's present content: changes whenever the file is
// replaced or written. Empty when the file is missing.
struct FileStamp {
  std::uint64_t inode = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t size = -1;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::filesystem::path& file);

// An ini text: "[Section]" lines, "key=value" lines, ';' and '#' comments.
// Section and key names compare without regard to case; the first spelling
// is kept. Values are UTF-8 text, trimmed of blanks at both ends.
class IniDoc {
 public:
  void Parse(std::string_view text);
  std::string Format() const;

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  void Set(std::string_view section, std::string_view key, std::string value);
  // Keys of a section in the order they were first set or read.
  std::vector<std::string> Keys(std::string_view section) const;

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;

  std::vector<Section> sections_;
};

// Text forms shared by the state and control files.
std::string HexText(const std::uint8_t* data, std::size_t size);
inline std::string HexText(const Bytes& b) { return HexText(b.data(), b.size()); }
// Pairs of hexadecimal digits; nullopt on any other character or an odd count.
std::optional<Bytes> HexBytes(std::string_view text);
// A number in decimal or, with "0x", hexadecimal; nullopt when the whole
// text is not one.
std::optional<std::int64_t> ParseNumber(std::string_view text);
// Comma-separated numbers of 0 to 255; nullopt when one is not.
std::optional<Bytes> ParseByteList(std::string_view text);
std::string FormatByteList(const Bytes& list);

}  // namespace qm_emu
