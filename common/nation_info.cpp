/*
 * Turns a nation geo ID into a sales region and fills the caller's record with the user's nation
 * and that region. The table is written region by region, then inverted once into a map keyed by
 * nation, and both public functions end up in that map. A failure while the map is built looks to
 * the caller like a nation without a region.
 */
#include "common/nation_info.h"

#include <initializer_list>
#include <map>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/user_locale.h"

namespace {

struct RegionRow {
  int region;
  // The list only refers to its numbers; the rows are static, so the numbers behind them stay
  // alive too.
  std::initializer_list<int> nations;
};

const std::map<int, int>& RegionMap() {
  // Built by the first caller, with other threads waiting, and never deleted, so lookups still
  // work while other statics are destroyed.
  static const std::map<int, int>* map = [] {
    static const RegionRow rows[] = {
        {1, {122}},
        {2, {39, 244}},
        {3, {11, 18, 26, 32, 46, 51, 54, 65, 66, 72, 99, 106, 124, 166, 182, 185, 187, 192, 225,
             246, 249}},
        {4, {3,   4,   5,   6,   7,   8,   9,   14,  17,  19,  21,  25,  28,  29,    35,   38,
             41,  43,  49,  50,  57,  59,  61,  62,  67,  68,  69,  70,  71,  73,    75,   77,
             81,  84,  86,  87,  88,  89,  90,  93,  94,  98,  100, 108, 109, 110,   117,  118,
             121, 125, 126, 129, 136, 139, 140, 141, 142, 143, 145, 146, 147, 148,   149,  152,
             156, 157, 159, 160, 162, 163, 164, 168, 173, 175, 176, 177, 184, 191,   193,  196,
             197, 198, 200, 203, 204, 205, 208, 209, 210, 212, 213, 214, 216, 217,   220,  221,
             223, 224, 232, 233, 234, 235, 239, 240, 241, 242, 245, 253, 254, 260,   261,  263,
             264, 269, 306, 331, 334, 343, 15126, 19618}},
        {6, {12, 183}},
        {7, {23, 27, 34, 37, 40, 42, 111, 113, 138, 165, 167, 178, 190, 201, 215, 227, 251,
             7299303}},
        {8, {104, 151}},
        {9, {237}},
        {10, {134}},
        {11, {45, 154}},
    };
    auto* m = new std::map<int, int>;
    // A nation listed in two rows would keep the region of the later one.
    for (const auto& row : rows)
      for (int n : row.nations) (*m)[n] = row.region;
    return m;
  }();
  return *map;
}

}  // namespace

int ZELUtilGetRegionFromGeoId(int geo_id) {
  try {
    const auto& m = RegionMap();
    auto it = m.find(geo_id);
    // 0 means no region, so no row may use it as its number; 244 gives 2.
    return it == m.end() ? 0 : it->second;
  } catch (...) {
    ZEL_TRACE_MSG("ZELUtilGetRegionFromGeoId", "catch error...");
    return 0;
  }
}

int ZELUtilGetNationInfo(ZELNationInfo* output) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(output != nullptr, zel::ZELERROR_PARAMETER);
    int nation = zel::UserGeoId();
    output->version = 0x40000;
    output->nation = nation;
    output->region = ZELUtilGetRegionFromGeoId(nation);
    return zel::ZELERROR_NO_ERROR;
  });
}
