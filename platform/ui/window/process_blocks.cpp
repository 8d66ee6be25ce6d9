// The process's table of global blocks, shared by every module through the
// window layer (see platform/global_memory_table.h).
#include "platform/global_memory_table.h"

extern "C" __attribute__((visibility("default"))) zel::detail::GlobalBlockTable* ZelProcessGlobalBlocks() {
  static auto* table = new zel::detail::GlobalBlockTable;  // outlives every static destructor
  return table;
}
