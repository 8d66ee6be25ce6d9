/*
 * Records each block a job allocates in a chain of fixed-size slot tables, so that freeing, sizing
 * and tearing down are walks over that chain. Tables and blocks come from the same SystemMemory,
 * whose address is kept in the table. A new table is appended when no slot is free, and tables
 * stay until the whole chain is destroyed.
 */
#include "printdata/dotscreen/memory/work_memory.h"

#include <cstdlib>
#include <cstring>

namespace zel::dotscreen {
namespace {

void* SystemAllocate(std::size_t size, bool clear) {
  // A zero-size request may yield null, which callers would take for a refusal.
  if (size == 0) size = 1;
  return clear ? std::calloc(1, size) : std::malloc(size);
}

bool SystemRelease(void* block) {
  std::free(block);
  return true;
}

WorkMemory* NewTable(const SystemMemory& system, int* error) {
  auto* table = static_cast<WorkMemory*>(system.allocate(sizeof(WorkMemory), true));
  if (!table) {
    *error = kMemoryRefused;
    return nullptr;
  }
  // Cleared again so that the slots are empty even if the system's allocate ignores the clear
  // flag.
  std::memset(table, 0, sizeof(WorkMemory));
  table->self = table;
  table->handle = reinterpret_cast<std::uintptr_t>(table);
  table->size = kSlotTableSize;
  // Only the address is kept, so the SystemMemory must outlive the work memory.
  table->system = &system;
  *error = 0;
  return table;
}

}  // namespace

const SystemMemory& DefaultSystemMemory() {
  static const SystemMemory memory{&SystemAllocate, &SystemRelease};
  return memory;
}

WorkMemory* CreateWorkMemory(int* error, const SystemMemory& system) {
  if (!error) return nullptr;
  return NewTable(system, error);
}

void* WorkAllocate(WorkMemory* memory, std::size_t size, bool clear, int* error) {
  if (!error) return nullptr;
  if (!memory) {
    *error = kMemoryBadArgument;
    return nullptr;
  }
  WorkMemorySlot* slot = nullptr;
  WorkMemory* last = memory;
  // Takes the first empty slot, reusing freed ones; last ends as the tail to which a new table is
  // linked.
  for (WorkMemory* table = memory; table && !slot; table = table->next) {
    last = table;
    for (WorkMemorySlot& s : table->slots) {
      if (!s.block) {
        slot = &s;
        break;
      }
    }
  }
  if (!slot) {
    WorkMemory* added = NewTable(*memory->system, error);
    if (!added) return nullptr;
    // Linked before the block is requested: if that is refused, the empty table stays in the chain
    // and is counted by WorkSize.
    last->next = added;
    slot = &added->slots[0];
  }
  void* block = memory->system->allocate(size, clear);
  if (!block) {
    *error = kMemoryRefused;
    return nullptr;
  }
  *slot = WorkMemorySlot{block, reinterpret_cast<std::uintptr_t>(block), size};
  *error = 0;
  return block;
}

int WorkFree(WorkMemory* memory, void* block) {
  if (!block) return 0;
  if (!memory) return kMemoryBadArgument;
  for (WorkMemory* table = memory; table; table = table->next) {
    for (WorkMemorySlot& s : table->slots) {
      if (s.block != block) continue;
      if (!s.handle) return kMemoryBadArgument;
      if (!memory->system->release(block)) return kMemoryNotFreed;
      // Emptied after a successful release, so a failed one can be tried again.
      s = WorkMemorySlot{};
      return 0;
    }
  }
  return kMemoryBadArgument;
}

int DestroyWorkMemory(WorkMemory* memory) {
  if (!memory) return kMemoryBadArgument;
  const SystemMemory& system = *memory->system;
  int first = 0;
  for (WorkMemory* table = memory; table;) {
    for (WorkMemorySlot& s : table->slots) {
      if (s.block && !system.release(s.block) && first == 0) first = kMemoryNotFreed;
    }
    // Read before the table is released, since the link lies inside it.
    WorkMemory* next = table->next;
    if (!system.release(table) && first == 0) first = kMemoryNotFreed;
    table = next;
  }
  return first;
}

std::uint64_t WorkSize(const WorkMemory* memory) {
  std::uint64_t total = 0;
  for (const WorkMemory* table = memory; table; table = table->next) {
    // With 31 blocks of 100 bytes there are two tables: 2 * 376 + 3100 = 3852.
    total += kSlotTableSize;
    for (const WorkMemorySlot& s : table->slots) {
      if (s.block) total += s.size;
    }
  }
  return total;
}

}  // namespace zel::dotscreen
