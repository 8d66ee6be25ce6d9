#include "platform/global_memory.h"

#include <dlfcn.h>

#include <cstdlib>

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

}  // namespace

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
