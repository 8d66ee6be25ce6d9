/*
 * Serves blocks from a caller's pool by first fit, or from the heap when there is no pool. Each
 * payload follows a header with its kind, used flag and size, and pool blocks lie back to back, so
 * the size leads to the next header. EC_POOL_MORE means another block follows, EC_POOL_LAST ends
 * the chain. ECPool_Init has to run before the first allocation, and freeing joins neighbouring
 * free blocks again.
 */
#include "spoolrenderer/imagecorrection/ec_pool.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Header {
  int kind;
  int used;
  uint32_t size;
};

// The first byte packs the kind in its low four bits and the used flag in the high four. The size
// is copied bytewise because a header can start at any address after an odd-sized block.
Header Read(const unsigned char* p) {
  uint32_t size;
  std::memcpy(&size, p + 4, sizeof size);
  return {p[0] & 0x0F, p[0] >> 4, size};
}

void Write(unsigned char* p, int kind, int used, uint32_t size) {
  p[0] = static_cast<unsigned char>((used << 4) | kind);
  p[1] = p[2] = p[3] = 0;
  std::memcpy(p + 4, &size, sizeof size);
}

bool ValidPoolHeader(const Header& h) { return (h.kind == EC_POOL_LAST || h.kind == EC_POOL_MORE) && h.used <= 1; }

// The header at `offset` and its payload lie inside the pool.
bool Inside(uint32_t pool_size, uint64_t offset, const Header& h) {
  // The 64-bit offset keeps this sum from wrapping for sizes near the 32-bit limit.
  return offset + EC_POOL_HEADER + h.size <= pool_size;
}

}  // namespace

extern "C" {

void ECPool_Init(void* pool, uint32_t size) {
  if (!pool || size < EC_POOL_HEADER) return;
  Write(static_cast<unsigned char*>(pool), EC_POOL_LAST, 0, size - EC_POOL_HEADER);
}

void* ECPool_Alloc(void* pool, uint32_t pool_size, uint32_t n) {
  if (!pool) {
    if (static_cast<uint64_t>(n) + EC_POOL_HEADER > SIZE_MAX) return nullptr;
    auto* p = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(n) + EC_POOL_HEADER));
    if (!p) return nullptr;
    Write(p, EC_POOL_HEAP, 1, n);
    return p + EC_POOL_HEADER;
  }
  auto* base = static_cast<unsigned char*>(pool);
  if (pool_size < EC_POOL_HEADER || !ValidPoolHeader(Read(base))) return nullptr;
  uint64_t offset = 0;
  while (offset + EC_POOL_HEADER <= pool_size) {
    unsigned char* at = base + offset;
    const Header h = Read(at);
    // A header that is not a pool header or runs past the end is not followed.
    if (!ValidPoolHeader(h) || !Inside(pool_size, offset, h)) return nullptr;
    if (h.used == 0 && h.size >= n) {
      // Splits only if more than a header would be left over, so the rest has at least one payload
      // byte. Otherwise the whole block is handed out, slightly larger than asked for.
      if (h.size - n > EC_POOL_HEADER) {
        // The rest inherits the kind, so it stays the end of the chain if the block was last; the
        // front part now has a follower and becomes EC_POOL_MORE.
        Write(at + EC_POOL_HEADER + n, h.kind, 0, h.size - n - EC_POOL_HEADER);
        Write(at, EC_POOL_MORE, 1, n);
      } else {
        Write(at, h.kind, 1, h.size);
      }
      return at + EC_POOL_HEADER;
    }
    if (h.kind != EC_POOL_MORE) return nullptr;
    offset += EC_POOL_HEADER + static_cast<uint64_t>(h.size);
  }
  return nullptr;
}

// The header alone tells heap blocks from pool blocks, so `pool` does not matter for a heap block.
// A null payload counts as success.
int ECPool_Free(void* pool, uint32_t pool_size, void* payload) {
  if (!payload) return 0;
  unsigned char* at = static_cast<unsigned char*>(payload) - EC_POOL_HEADER;
  const Header h = Read(at);
  if (h.used != 1) return EC_POOL_BAD_BLOCK;
  if (h.kind == EC_POOL_HEAP) {
    std::free(at);
    return 0;
  }
  if (h.kind == EC_POOL_LAST || h.kind == EC_POOL_MORE) return ECPool_FreeBlock(pool, pool_size, payload);
  return EC_POOL_BAD_BLOCK;
}

int ECPool_FreeBlock(void* pool, uint32_t pool_size, void* payload) {
  if (!pool || !payload || pool_size < EC_POOL_HEADER) return EC_POOL_BAD_BLOCK;
  auto* base = static_cast<unsigned char*>(pool);
  auto* at = static_cast<unsigned char*>(payload) - EC_POOL_HEADER;
  if (!ValidPoolHeader(Read(base))) return EC_POOL_BAD_BLOCK;
  // The block must lie inside the pool before its header is trusted.
  if (at < base || static_cast<uint64_t>(at - base) + EC_POOL_HEADER > pool_size) return EC_POOL_BAD_BLOCK;
  const uint64_t block_offset = static_cast<uint64_t>(at - base);
  const Header h = Read(at);
  if (!ValidPoolHeader(h) || h.used != 1 || !Inside(pool_size, block_offset, h)) return EC_POOL_BAD_BLOCK;
  Write(at, h.kind, 0, h.size);

  // Headers have no link backwards, so merging walks the whole pool from its start.
  uint64_t offset = 0;
  while (offset + EC_POOL_HEADER <= pool_size) {
    unsigned char* cur = base + offset;
    const Header c = Read(cur);
    if (!ValidPoolHeader(c) || !Inside(pool_size, offset, c) || c.kind != EC_POOL_MORE) break;
    const uint64_t next_offset = offset + EC_POOL_HEADER + c.size;
    if (next_offset + EC_POOL_HEADER > pool_size) break;
    const Header n = Read(base + next_offset);
    if (!ValidPoolHeader(n) || !Inside(pool_size, next_offset, n)) break;
    if (c.used == 0 && n.used == 0) {
      // The joined block takes the second one's kind and gains its header as payload: sizes 10 and
      // 20 become 30 plus EC_POOL_HEADER. The offset stays put so that a run of free blocks
      // collapses into one.
      Write(cur, n.kind, 0, c.size + n.size + EC_POOL_HEADER);
      continue;
    }
    offset = next_offset;
  }
  return 0;
}

}  // extern "C"
