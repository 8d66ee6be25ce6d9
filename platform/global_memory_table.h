#pragma once
// The table of live global blocks. A process has one: the window layer's
// shared library exports it (ZelProcessGlobalBlocks), and every module's
// copy of the platform code takes that one when the process has the
// window layer, so that a block allocated in one module can be sized and
// freed in another. Programs without it keep a table of their own.
#include <cstddef>
#include <mutex>
#include <unordered_map>

namespace zel::detail {

struct GlobalBlockTable {
  std::mutex lock;
  std::unordered_map<void*, std::size_t> live;
};

inline constexpr const char* kProcessGlobalBlocksSymbol = "ZelProcessGlobalBlocks";
inline constexpr const char* kWindowLayerLibrary = "libzelui.so";
using ProcessGlobalBlocksFunction = GlobalBlockTable* (*)();

}  // namespace zel::detail
