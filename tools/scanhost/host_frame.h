#pragma once
// What the hosts of the scanner libraries share as they play the
// maintenance program's part: numbers from the command line, the library
// found (given or from the module directory) and loaded, its exports bound
// by name, every call printed with its code, and the folder setters called
// with the caller's buffers. Each message names the host.
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/module_loader.h"

namespace scanhost {

// A whole unsigned 32-bit number (decimal, 0x hex or 0 octal).
bool ParseU32(const char* s, std::uint32_t* out);

// The library at path, or with an empty path the one the module directory
// names for module on side; null after a message.
zel::ModuleHandle LoadLibrary(const char* host, const std::string& path, int side, std::uint32_t module);

// Binds exports by name: bind_all(bind) calls bind(name, &field) for each
// (as the library headers' Bind...Exports do). False after a message for
// each export that is missing.
template <typename BindAll>
bool BindExports(const char* host, zel::ModuleHandle module, BindAll&& bind_all);

// Prints "call: code" and gives code back.
std::uint32_t Report(const char* call, std::uint32_t code);

using NarrowFolderSetter = std::uint32_t (*)(const char*, std::uint32_t);
using WideFolderSetter = std::uint32_t (*)(const char16_t*, std::uint32_t);
// As the caller does: a cleared buffer of 260 characters, length 260; the
// call printed under its name.
std::uint32_t SetFolderNarrow(const char* call, NarrowFolderSetter setter, const std::string& folder);
std::uint32_t SetFolderWide(const char* call, WideFolderSetter setter, const std::string& folder);

void MissingExport(const char* host, const char* name);

template <typename BindAll>
bool BindExports(const char* host, zel::ModuleHandle module, BindAll&& bind_all) {
  bool ok = true;
  bind_all([&](const char* name, auto* out) {
    *out = zel::GetModuleFunction<std::remove_pointer_t<decltype(out)>>(module, name);
    if (*out == nullptr) {
      MissingExport(host, name);
      ok = false;
    }
  });
  return ok;
}

}  // namespace scanhost
