/*
 * Hands out memory in two layers. A global block stores its own start address in front of the
 * payload, and a zone block is a global payload that begins with an ECZoneBlock header, so freeing
 * a zone block goes back through both headers. The zone links its blocks in a list and keeps its
 * totals in step with it. Blocks leave through ECMem_Free, through a sweep once their count is 0,
 * or together with the zone.
 */
#include "spoolrenderer/imagecorrection/ec_memory.h"

#include <cstdlib>
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_log.h"

namespace {

constexpr uint64_t kMax32 = 0xFFFFFFFFu;

void* BlockPayload(ECZoneBlock* block) {
  return reinterpret_cast<unsigned char*>(block) + EC_ZONE_HEADER;
}

void ReleaseBlockMemory(ECZoneBlock* block) { ECMem_GlobalFree(block); }

// Takes back exactly what ZoneAlloc added to the totals, leaving the peak as it is. It reads the
// header, so it must run before the memory is released.
void Unlink(ECZoneBlock* block) {
  ECZone* zone = block->zone;
  if (zone->first == block) zone->first = block->next;
  if (zone->last == block) zone->last = block->prev;
  if (block->prev) block->prev->next = block->next;
  if (block->next) block->next->prev = block->prev;
  zone->count -= 1;
  zone->used -= static_cast<uint32_t>(block->extra) + block->length + EC_ZONE_HEADER;
  zone->requested = static_cast<int32_t>(static_cast<uint32_t>(zone->requested) - block->length);
}

void* ZoneAlloc(ECZone* zone, uint32_t length, int floating, bool clear) {
  if (!zone) {
    ECLog_Print("error !! :zone is NULL\n");
    return nullptr;
  }
  // Every sum that a header adds must stay within 32 bits.
  const uint64_t needed = static_cast<uint64_t>(zone->used) + length + EC_ZONE_HEADER;
  if (needed > kMax32) return nullptr;
  if (zone->limit != 0 && needed > zone->limit) return nullptr;
  if (static_cast<uint64_t>(length) + EC_ZONE_HEADER > kMax32) return nullptr;
  // The zone is changed only after this succeeds, so a failed allocation leaves its list and
  // totals intact.
  auto* block = static_cast<ECZoneBlock*>(ECMem_GlobalAlloc(length + EC_ZONE_HEADER, clear ? 1 : 0));
  if (!block) return nullptr;
  block->extra = 0;
  block->next = nullptr;
  block->prev = zone->last;
  if (zone->last) zone->last->next = block;
  block->length = length;
  if (!zone->first) zone->first = block;
  zone->count += 1;
  zone->last = block;
  zone->requested = static_cast<int32_t>(static_cast<uint32_t>(zone->requested) + length);
  // Headers count as used but not as requested: a 100-byte block adds 140 here and 100 there.
  zone->used += length + block->extra + EC_ZONE_HEADER;
  if (zone->used > zone->peak) zone->peak = zone->used;
  block->zone = zone;
  // A floating block starts without a holder, so the next sweep frees it unless ECMem_Retain is
  // called first.
  block->refs = floating ? 0 : 1;
  return BlockPayload(block);
}

}  // namespace

extern "C" {

void* ECMem_GlobalAlloc(uint32_t length, int clear) {
  if (static_cast<uint64_t>(length) + EC_GLOBAL_HEADER > kMax32) return nullptr;
  const size_t total = static_cast<size_t>(length) + EC_GLOBAL_HEADER;
  void* start = clear ? std::calloc(1, total) : std::malloc(total);
  if (!start) return nullptr;
  std::memcpy(start, &start, sizeof start);
  return static_cast<unsigned char*>(start) + EC_GLOBAL_HEADER;
}

int ECMem_GlobalRelease(void* start) {
  std::free(start);
  return 0;
}

int ECMem_GlobalFree(void* payload) {
  if (!payload) return 0;
  void* start = nullptr;
  std::memcpy(&start, static_cast<unsigned char*>(payload) - EC_GLOBAL_HEADER, sizeof start);
  return ECMem_GlobalRelease(start);
}

ECZone* ECMem_ZoneCreate(void) {
  auto* zone = static_cast<ECZone*>(ECMem_GlobalAlloc(sizeof(ECZone), 1));
  if (!zone) return nullptr;
  zone->scratch = ECMem_GlobalAlloc(EC_ZONE_SCRATCH, 1);
  zone->limit = 0;
  return zone;
}

void ECMem_ZoneDestroy(ECZone* zone) {
  if (!zone) return;
  ECZoneBlock* block = zone->first;
  while (block) {
    // The link is read before the block that contains it is released. Reference counts are ignored
    // here.
    ECZoneBlock* next = block->next;
    ReleaseBlockMemory(block);
    block = next;
  }
  ECMem_GlobalFree(zone->scratch);
  ECMem_GlobalFree(zone);
}

void* ECMem_ZoneAlloc(ECZone* zone, uint32_t length, int floating) {
  return ZoneAlloc(zone, length, floating, true);
}

void* ECMem_ZoneAllocNoClear(ECZone* zone, uint32_t length) {
  return ZoneAlloc(zone, length, 0, false);
}

void ECMem_Free(void* payload) {
  if (!payload) {
    ECLog_Print("ECMem_Free error !! NULL pointer\n");
    return;
  }
  ECZoneBlock* block = ECMem_Header(payload);
  if (!block->zone) return;
  Unlink(block);
  ReleaseBlockMemory(block);
}

void ECMem_Sweep(ECZone* zone) {
  if (!zone) {
    ECLog_Print("error !! :zone is NULL\n");
    return;
  }
  ECZoneBlock* block = zone->first;
  while (block) {
    // ECMem_Free destroys the block, so its successor is fetched beforehand.
    ECZoneBlock* next = block->next;
    if (block->refs == 0) ECMem_Free(BlockPayload(block));
    block = next;
  }
}

ECZoneBlock* ECMem_Header(const void* payload) {
  if (!payload) return nullptr;
  return reinterpret_cast<ECZoneBlock*>(
      const_cast<unsigned char*>(static_cast<const unsigned char*>(payload)) - EC_ZONE_HEADER);
}

void ECMem_Retain(void* payload) {
  ECZoneBlock* block = ECMem_Header(payload);
  // Stopping at 65535 keeps the count from wrapping to 0, which would let a sweep free a held
  // block.
  if (block && block->refs < 0xFFFF) block->refs += 1;
}

void ECMem_Unref(void* payload) {
  ECZoneBlock* block = ECMem_Header(payload);
  if (block && block->refs > 0) block->refs -= 1;
}

}  // extern "C"
