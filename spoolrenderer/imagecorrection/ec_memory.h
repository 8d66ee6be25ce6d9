#pragma once
// Engine memory: single global blocks with an 8-byte header holding their own
// start, and zones of reference-counted blocks that a sweep frees.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ECZone ECZone;

// Header in front of every zone block's payload.
typedef struct ECZoneBlock {
  uint32_t length;
  struct ECZoneBlock* prev;
  struct ECZoneBlock* next;
  uint16_t extra;
  uint16_t refs;
  ECZone* zone;
} ECZoneBlock;

struct ECZone {
  ECZoneBlock* first;
  ECZoneBlock* last;
  int32_t count;
  int32_t requested;
  uint32_t used;
  uint32_t peak;
  void* scratch;   // 64 cleared bytes owned by the zone
  uint32_t limit;  // 0: no limit
};

enum { EC_ZONE_HEADER = 40, EC_GLOBAL_HEADER = 8, EC_ZONE_SCRATCH = 64 };

void* ECMem_GlobalAlloc(uint32_t length, int clear);
int ECMem_GlobalRelease(void* start);
// Releases a block by its payload address (reads the start in front of it).
int ECMem_GlobalFree(void* payload);

ECZone* ECMem_ZoneCreate(void);
void ECMem_ZoneDestroy(ECZone* zone);
void* ECMem_ZoneAlloc(ECZone* zone, uint32_t length, int floating);
void* ECMem_ZoneAllocNoClear(ECZone* zone, uint32_t length);
void ECMem_Free(void* payload);
void ECMem_Sweep(ECZone* zone);

// Block header access and reference counts (floor 0, never frees).
ECZoneBlock* ECMem_Header(const void* payload);
void ECMem_Retain(void* payload);
void ECMem_Unref(void* payload);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(ECZoneBlock) == EC_ZONE_HEADER, "zone block header is 40 bytes");
#endif
