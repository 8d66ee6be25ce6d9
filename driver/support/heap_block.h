#pragma once
// The driver library's heap blocks: one allocator for every block it makes.
#include <cstddef>

namespace zel::drv {

// A block of size bytes (0 counts as 1); std::bad_alloc when no memory is
// left. Not cleared.
void* AllocOrThrow(std::size_t size);
// Frees a block of AllocOrThrow; null is ignored.
void FreeIfSet(void* block) noexcept;

}  // namespace zel::drv
