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

}  // namespace zel
