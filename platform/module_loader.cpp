#include "platform/module_loader.h"

#include <dlfcn.h>

#include <mutex>
#include <set>

namespace zel {

namespace {
thread_local std::string g_last_error;

void Remember(const char* fallback) {
  const char* e = dlerror();
  g_last_error = e ? e : fallback;
}

// Libraries whose start routine has answered true. Held while a routine
// runs, so a second loader waits for the first one's answer.
std::recursive_mutex g_start_lock;
std::set<void*>& Started() {
  static std::set<void*> started;
  return started;
}
}  // namespace

ModuleHandle LoadModule(const std::filesystem::path& path) {
  if (path.empty()) {
    g_last_error = "empty library path";
    return nullptr;
  }
  dlerror();
  // Loaded libraries stay resident: their process-wide objects (the trace
  // channel and its shared objects) and thread-local data outlive a caller's
  // unload, so unloading would leak them or leave threads pointing into
  // freed code.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!h) {
    Remember("library cannot be loaded");
    return nullptr;
  }
  auto start = reinterpret_cast<ModuleStartRoutine>(dlsym(h, kStartRoutineSymbol));
  dlerror();
  if (!start) return h;
  std::lock_guard<std::recursive_mutex> lock(g_start_lock);
  if (Started().count(h) != 0) return h;
  bool ok = false;
  try {
    ok = start();
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    dlclose(h);
    g_last_error = "the library's start routine failed: " + path.string();
    return nullptr;
  }
  Started().insert(h);
  return h;
}

void* GetModuleSymbol(ModuleHandle module, const char* name) {
  if (!module || !name) {
    g_last_error = "no library or no name";
    return nullptr;
  }
  dlerror();
  void* s = dlsym(module, name);
  if (!s) Remember("symbol not found");
  return s;
}

void* GetModuleSymbolByOrdinal(ModuleHandle module, unsigned ordinal) {
  if (ordinal == 0) {
    g_last_error = "ordinal 0";
    return nullptr;
  }
  auto* table = static_cast<const OrdinalExport*>(GetModuleSymbol(module, kOrdinalTableSymbol));
  if (!table) return nullptr;
  for (const OrdinalExport* row = table; row->ordinal != 0; ++row) {
    if (row->ordinal == ordinal) return row->function;
  }
  g_last_error = "ordinal not exported";
  return nullptr;
}

bool FreeModule(ModuleHandle module) {
  if (!module) return false;
  dlerror();
  if (dlclose(module) != 0) {
    Remember("library cannot be unloaded");
    return false;
  }
  return true;
}

std::string LastModuleError() { return g_last_error; }

}  // namespace zel
