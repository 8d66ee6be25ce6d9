#pragma once
// Libraries loaded at run time: load by path, look functions up by name or
// by export ordinal, unload. A library that callers bind by ordinal exports
// a table from ordinal to function under the name kOrdinalTableSymbol.
#include <filesystem>
#include <string>

namespace zel {

// One row of a library's ordinal table; the table ends with ordinal 0.
struct OrdinalExport {
  unsigned short ordinal;
  const char* name;
  void* function;
};

inline constexpr const char* kOrdinalTableSymbol = "ZelOrdinalTable";

// A library's start routine, exported under this name as `bool ()`: run by
// LoadModule once after the library is loaded; false fails the load (and
// the next load runs it again).
inline constexpr const char* kStartRoutineSymbol = "ZelModuleStart";
using ModuleStartRoutine = bool (*)();

// Marks a symbol as exported from a shared library.
#define ZEL_EXPORT __attribute__((visibility("default")))

using ModuleHandle = void*;

// Loads the library (all symbols resolved now, kept private to it) and runs
// its start routine when it has one. Null on failure; LastModuleError()
// says why. A library once loaded stays resident
// until the process ends; loading it again gives the same instance.
ModuleHandle LoadModule(const std::filesystem::path& path);
// The exported symbol of that name, or null.
void* GetModuleSymbol(ModuleHandle module, const char* name);
// The function exported under that ordinal, or null when the library has no
// ordinal table or the ordinal is not in it.
void* GetModuleSymbolByOrdinal(ModuleHandle module, unsigned ordinal);
// Releases the handle; false when that fails.
bool FreeModule(ModuleHandle module);
// Text of the last failure of the functions above on this thread.
std::string LastModuleError();

// Typed look-up: F is a function pointer type.
template <typename F>
F GetModuleFunction(ModuleHandle module, const char* name) {
  return reinterpret_cast<F>(GetModuleSymbol(module, name));
}
template <typename F>
F GetModuleFunction(ModuleHandle module, unsigned ordinal) {
  return reinterpret_cast<F>(GetModuleSymbolByOrdinal(module, ordinal));
}

// Owns a loaded library for one scope.
class LoadedModule {
 public:
  LoadedModule() = default;
  explicit LoadedModule(const std::filesystem::path& path) : handle_(LoadModule(path)) {}
  ~LoadedModule() { Reset(); }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  LoadedModule(LoadedModule&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  LoadedModule& operator=(LoadedModule&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = other.handle_;
      other.handle_ = nullptr;
    }
    return *this;
  }

  bool Loaded() const { return handle_ != nullptr; }
  ModuleHandle Handle() const { return handle_; }
  template <typename F>
  F Function(const char* name) const {
    return GetModuleFunction<F>(handle_, name);
  }
  template <typename F>
  F Function(unsigned ordinal) const {
    return GetModuleFunction<F>(handle_, ordinal);
  }
  void Reset() {
    if (handle_) FreeModule(handle_);
    handle_ = nullptr;
  }

 private:
  ModuleHandle handle_ = nullptr;
};

}  // namespace zel
