/*
 * Pairs global operator new and delete, so a block must not be released with free().
 */
#include "driver/support/heap_block.h"

#include <new>

namespace zel::drv {

void* AllocOrThrow(std::size_t size) { return ::operator new(size == 0 ? 1 : size); }

void FreeIfSet(void* block) noexcept {
  if (block) ::operator delete(block);
}

}  // namespace zel::drv
