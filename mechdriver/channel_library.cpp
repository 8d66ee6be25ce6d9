#include "mechdriver/channel_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "common/trace.h"

namespace fs = std::filesystem;

const char* ChannelLibraryFile(int emulator) {
  return (emulator & 0xFF) != 0 ? kEmulatorLibraryFile : kChannelLibraryFile;
}

namespace {

// The file that holds this code; for a program, the program's file.
fs::path OwnFile() {
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&LoadChannelLibrary), &self) == 0 || !self.dli_fname) return {};
  fs::path file = self.dli_fname;
  std::error_code ec;
  if (!file.has_parent_path()) file = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : fs::weakly_canonical(file, ec);
}

}  // namespace

zel::ModuleHandle LoadChannelLibrary(int emulator) {
  const char* file = ChannelLibraryFile(emulator);
  const fs::path own = OwnFile();
  if (!own.empty()) {
    std::error_code ec;
    const fs::path beside = own.parent_path() / file;
    if (fs::exists(beside, ec)) {
      zel::ModuleHandle h = zel::LoadModule(beside);
      if (h) return h;
      ZEL_TRACE_MSG("LoadChannelLibrary", "%s: %s", beside.c_str(), zel::LastModuleError().c_str());
    }
  }
  // A bare file name: the system's search path.
  zel::ModuleHandle h = zel::LoadModule(file);
  if (!h) ZEL_TRACE_MSG("LoadChannelLibrary", "%s: %s", file, zel::LastModuleError().c_str());
  return h;
}
