#pragma once
// Shell links as this system stores them: a small UTF-8 descriptor file of
// "Key=value" lines. A program link names its target and arguments (the
// form of the driver's Start-menu shortcuts), with a description and an
// icon; an internet shortcut names its address. The files keep the names
// ".lnk" and ".url".
#include <filesystem>
#include <optional>
#include <string>

namespace zel {

struct ShellLink {
  std::optional<std::string> target;       // "Target="
  std::optional<std::string> arguments;    // "Arguments="
  std::optional<std::string> description;  // "Description="
  std::optional<std::string> icon;         // "Icon="
  std::optional<int> icon_index;           // "IconIndex="
  std::optional<std::string> url;          // "URL="
};

// Writes the fields that are set, in the order above, whole or not at all.
// False when a value holds a line break or the file cannot be written.
bool WriteShellLink(const std::filesystem::path& file, const ShellLink& link);
// Reads a descriptor: lines of known keys fill their fields (the last one
// of a key wins), other lines are skipped. False when the file cannot be
// read or is not a descriptor (longer than 64 KiB, or a NUL in it).
bool ReadShellLink(const std::filesystem::path& file, ShellLink* link);
// The same on bytes already read.
bool ParseShellLink(const std::string& bytes, ShellLink* link);

}  // namespace zel
