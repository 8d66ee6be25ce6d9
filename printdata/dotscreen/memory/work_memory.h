#pragma once
// Per-job work memory: every block of a halftoning job is recorded in a
// chain of slot tables, so the job's size can be reported at any time and
// the whole job released in one step.
#include <cstddef>
#include <cstdint>

namespace zel::dotscreen {

// Codes of the work memory.
inline constexpr int kMemoryRefused = 1;    // the system gave no block
inline constexpr int kMemoryNotFreed = 2;   // the system failed to release a block
inline constexpr int kMemoryBadArgument = 19;

// Size every slot table counts in the work size, whatever its real size.
inline constexpr std::uint32_t kSlotTableSize = 376;
inline constexpr int kSlotsPerTable = 30;

// How blocks are got from and given back to the system.
struct SystemMemory {
  void* (*allocate)(std::size_t size, bool clear);
  bool (*release)(void* block);  // false when the release failed
};
const SystemMemory& DefaultSystemMemory();

struct WorkMemorySlot {
  void* block;
  std::uintptr_t handle;
  std::size_t size;
};

// One slot table; the first of the chain stands for the whole work memory.
struct WorkMemory {
  WorkMemory* next;
  WorkMemory* self;
  std::uintptr_t handle;
  std::uint32_t size;
  const SystemMemory* system;
  WorkMemorySlot slots[kSlotsPerTable];
};

// Null with *error set on failure; nothing is made without an error out.
WorkMemory* CreateWorkMemory(int* error, const SystemMemory& system = DefaultSystemMemory());
// Null with *error set on failure; returns null at once without an error out.
void* WorkAllocate(WorkMemory* memory, std::size_t size, bool clear, int* error);
// 0, or 19 (no such block), or 2 (release failed; the slot keeps the block).
int WorkFree(WorkMemory* memory, void* block);
// Releases every block and table; the first failure is returned.
int DestroyWorkMemory(WorkMemory* memory);
// 376 per slot table plus the sizes of the held blocks; 0 without memory.
std::uint64_t WorkSize(const WorkMemory* memory);

// Typed allocation of one record.
template <typename T>
T* WorkNew(WorkMemory* memory, int* error) {
  return static_cast<T*>(WorkAllocate(memory, sizeof(T), true, error));
}

}  // namespace zel::dotscreen
