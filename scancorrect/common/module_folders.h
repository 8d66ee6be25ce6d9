#pragma once
// The folders of a scanner library's module state: the library's own
// folder, and the texts its folder setters take (narrow or UTF-16 in the
// system's ANSI code page), each kept with its trailing '/' in a 260-byte
// field.
#include <cstddef>
#include <cstdint>
#include <string>

namespace scancorrect {

inline constexpr std::size_t kModuleFolderSize = 260;

// The folders a session works with, each with its trailing '/'.
struct SessionFolders {
  char param[kModuleFolderSize];
  char log[kModuleFolderSize];
  char work[kModuleFolderSize];
  char temp[kModuleFolderSize];
};

// Copies text with its trailing '/' into dst (kModuleFolderSize bytes);
// false when it does not fit (dst untouched).
bool SetFolderText(char* dst, const std::string& text);
// The folder of the shared object holding address ("./" when unknown).
std::string ModuleFolder(const void* address);
// A narrow setter's text: up to the first NUL within length; empty for no
// path or a length of 2^31 or more.
std::string NarrowFolderText(const char* path, std::uint32_t length);
// A wide setter's text in the ANSI code page; false when it cannot be
// converted or does not fit the field.
bool WideFolderText(const char16_t* path, std::uint32_t length, std::string* out);
// The text names an existing folder and fits the field with its '/'.
bool FolderUsable(const std::string& text);

}  // namespace scancorrect
