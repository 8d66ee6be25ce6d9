#pragma once
// Resources of a module read from its bundle: a program's or loaded
// library's own resources are the bundle beside it (same name, extension
// ".res"); a resource-only library is a bundle itself. The module handle of
// these functions is the bundle.
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

#include "platform/resource_bundle.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/window_types.h"

namespace zel::ui {

// Resource types.
constexpr std::uint16_t RT_CURSOR = 1;
constexpr std::uint16_t RT_BITMAP = 2;
constexpr std::uint16_t RT_ICON = 3;
constexpr std::uint16_t RT_DIALOG = 5;
constexpr std::uint16_t RT_STRING = 6;
constexpr std::uint16_t RT_RCDATA = 10;
constexpr std::uint16_t RT_GROUP_CURSOR = 12;
constexpr std::uint16_t RT_GROUP_ICON = 14;
constexpr std::uint16_t RT_VERSION = 16;

// Opens a bundle once per path and keeps it for the life of the process;
// null when it cannot be read or is malformed.
HINSTANCE LoadResourceModule(const std::filesystem::path& bundle);
// The bundle beside a program or library file.
HINSTANCE ResourcesOfModule(const std::filesystem::path& module_file);
const ResourceBundle* BundleOf(HINSTANCE instance);

// The stored bytes of an entry (names as MAKEINTRESOURCEW or strings).
bool FindResourceBytes(HINSTANCE instance, const char16_t* name, const char16_t* type,
                       std::span<const std::uint8_t>* out);

// Copies at most size - 1 characters and a terminator and answers the count;
// 0 when the string is missing (out holds an empty string then). With size
// 0, *out receives a pointer to the stored characters (not terminated).
int LoadStringW(HINSTANCE instance, UINT id, char16_t* out, int size);
// A bitmap entry (a BMP file less its 14-byte file header) as a bitmap.
HBITMAP LoadBitmapW(HINSTANCE instance, const char16_t* name);
// The entry's bit count, 0 when missing or unreadable.
int ResourceBitmapBitCount(HINSTANCE instance, const char16_t* name);
// Icons and cursors are stored as their whole ICO and CUR files; the size
// of the system metrics, or cx x cy.
HICON LoadIconW(HINSTANCE instance, const char16_t* name);
HCURSOR LoadCursorW(HINSTANCE instance, const char16_t* name);
constexpr UINT IMAGE_CURSOR = 2;
HGDIOBJ LoadImageFromModule(HINSTANCE instance, const char16_t* name, UINT type, int cx, int cy);

// Version information: the value under a path such as "\\" (the fixed
// information), "\\VarFileInfo\\Translation" or
// "\\StringFileInfo\\040904b0\\FileVersion", read within the block's size.
BOOL VerQueryValueW(const void* block, std::size_t block_bytes, const char16_t* path, const void** value,
                    UINT* length);
// The first language and code page of the module's version information.
bool GetVersionTranslation(HINSTANCE instance, std::uint16_t* language, std::uint16_t* code_page);

}  // namespace zel::ui
