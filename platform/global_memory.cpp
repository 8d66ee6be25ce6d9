#include "platform/global_memory.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/global_memory_table.h"

namespace zel {
namespace {

// The live blocks and their sizes, so that only our own blocks are freed:
// the process's table when the window layer is loaded, else this module's.
using Blocks = detail::GlobalBlockTable;

Blocks& TheBlocks() {
  static Blocks* blocks = [] {
    void* symbol = dlsym(RTLD_DEFAULT, detail::kProcessGlobalBlocksSymbol);
    if (!symbol) {
      // Loaded by a module of its own only: not in the global scope.
      if (void* layer = dlopen(detail::kWindowLayerLibrary, RTLD_LAZY | RTLD_NOLOAD)) {
        symbol = dlsym(layer, detail::kProcessGlobalBlocksSymbol);
        dlclose(layer);
      }
    }
    auto process = reinterpret_cast<detail::ProcessGlobalBlocksFunction>(symbol);
    Blocks* table = process ? process() : nullptr;
    return table ? table : new Blocks;  // outlives every static destructor
  }();
  return *blocks;
}

// Movable blocks of this module by handle. Handles count up from a base
// that no pointer of the process takes and are never reused.
struct MovableBlock {
  void* memory = nullptr;
  std::size_t bytes = 0;
  int locks = 0;
};
struct Handles {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, MovableBlock> live;
  std::uintptr_t next = 0x10;
};

Handles& TheHandles() {
  static Handles* handles = new Handles;  // outlives every static destructor
  return *handles;
}

std::uintptr_t Key(GlobalHandle handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

GlobalHandle GlobalAllocMovable(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  void* memory = std::calloc(1, bytes);
  if (!memory) return nullptr;
  Handles& h = TheHandles();
  try {
    std::lock_guard<std::mutex> hold(h.lock);
    const std::uintptr_t key = h.next;
    h.next += 0x10;
    h.live.emplace(key, MovableBlock{memory, bytes, 0});
    return reinterpret_cast<GlobalHandle>(key);
  } catch (...) {
    std::free(memory);
    return nullptr;
  }
}

void* GlobalLockHandle(GlobalHandle handle) {
  Handles& h = TheHandles();
  std::lock_guard<std::mutex> hold(h.lock);
  const auto it = h.live.find(Key(handle));
  if (it == h.live.end()) return nullptr;
  ++it->second.locks;
  return it->second.memory;
}

int GlobalUnlockHandle(GlobalHandle handle) {
  Handles& h = TheHandles();
  std::lock_guard<std::mutex> hold(h.lock);
  const auto it = h.live.find(Key(handle));
  if (it == h.live.end() || it->second.locks == 0) return -1;
  return --it->second.locks;
}

bool GlobalFreeHandle(GlobalHandle handle) {
  void* memory = nullptr;
  {
    Handles& h = TheHandles();
    std::lock_guard<std::mutex> hold(h.lock);
    const auto it = h.live.find(Key(handle));
    if (it == h.live.end()) return false;
    memory = it->second.memory;
    h.live.erase(it);
  }
  std::free(memory);
  return true;
}

std::size_t GlobalHandleSize(GlobalHandle handle) {
  Handles& h = TheHandles();
  std::lock_guard<std::mutex> hold(h.lock);
  const auto it = h.live.find(Key(handle));
  return it == h.live.end() ? 0 : it->second.bytes;
}

void* GlobalAllocZeroed(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  void* block = std::calloc(1, bytes);
  if (!block) return nullptr;
  Blocks& b = TheBlocks();
  try {
    std::lock_guard<std::mutex> hold(b.lock);
    b.live.emplace(block, bytes);
  } catch (...) {
    std::free(block);
    return nullptr;
  }
  return block;
}

bool GlobalFreeBlock(void* block) {
  if (!block) return false;
  Blocks& b = TheBlocks();
  {
    std::lock_guard<std::mutex> hold(b.lock);
    if (b.live.erase(block) == 0) return false;
  }
  std::free(block);
  return true;
}

std::size_t GlobalBlockSize(const void* block) {
  Blocks& b = TheBlocks();
  std::lock_guard<std::mutex> hold(b.lock);
  const auto it = b.live.find(const_cast<void*>(block));
  return it == b.live.end() ? 0 : it->second;
}

}  // namespace zel
