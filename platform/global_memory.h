#pragma once
// Memory blocks handed between modules and freed by whoever the caller
// names: cleared when allocated, released by GlobalFreeBlock only. Freeing a
// pointer that no allocation here gave fails instead of corrupting the heap.
#include <cstddef>

namespace zel {

// A block of at least one byte, all 0; null when memory runs out.
void* GlobalAllocZeroed(std::size_t bytes);
// True when the block was freed; false for null or a pointer not given by
// GlobalAllocZeroed (nothing is freed then).
bool GlobalFreeBlock(void* block);
// Bytes of a block, 0 for a pointer not given by GlobalAllocZeroed.
std::size_t GlobalBlockSize(const void* block);

// Movable blocks: reached through a handle, locked for use. A handle is
// never given twice in a process, so one that was freed (or never made)
// does not lock.
using GlobalHandle = void*;
// A zero-filled block of at least one byte; null when memory runs out.
GlobalHandle GlobalAllocMovable(std::size_t bytes);
// The block's address, its lock count raised; null for a handle that is
// not live.
void* GlobalLockHandle(GlobalHandle handle);
// Lowers the lock count: the count left, -1 for a handle that is not live
// or not locked.
int GlobalUnlockHandle(GlobalHandle handle);
// True when the block was freed (locked or not); false for a handle that
// is not live.
bool GlobalFreeHandle(GlobalHandle handle);
// Bytes of a live handle's block, else 0.
std::size_t GlobalHandleSize(GlobalHandle handle);

}  // namespace zel
