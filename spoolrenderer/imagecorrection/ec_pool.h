#pragma once
// Detector memory: first-fit blocks carved from one caller block, or heap
// blocks when there is none; an 8-byte header precedes every block.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  EC_POOL_HEADER = 8,
  EC_POOL_HEAP = 0,   // kinds, low four bits of byte 0
  EC_POOL_LAST = 1,
  EC_POOL_MORE = 2,
  EC_POOL_BAD_BLOCK = -3,
};

// Lays out a caller block of `size` bytes as one free pool block.
void ECPool_Init(void* pool, uint32_t size);
void* ECPool_Alloc(void* pool, uint32_t pool_size, uint32_t n);
int ECPool_Free(void* pool, uint32_t pool_size, void* payload);
int ECPool_FreeBlock(void* pool, uint32_t pool_size, void* payload);

#ifdef __cplusplus
}
#endif
