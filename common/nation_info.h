#pragma once
// The user's nation and the sales region it belongs to.
#include <cstdint>

struct ZELNationInfo {
  std::uint32_t version;  // always 0x40000
  std::int32_t nation;    // nation geo ID of the user
  std::int32_t region;    // sales region, 0 when the nation is in none
};
static_assert(sizeof(ZELNationInfo) == 12);

// Fills the record from the user's nation; returns 0 (-1004 for null).
int ZELUtilGetNationInfo(ZELNationInfo* output);

// The sales region of a nation geo ID, 0 when it is in none.
int ZELUtilGetRegionFromGeoId(int geo_id);
// The maintenance programs' name of the same lookup (the ink alert's area).
inline int GetAreaOfGeoId(int geo_id) { return ZELUtilGetRegionFromGeoId(geo_id); }
