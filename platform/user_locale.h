#pragma once
// The user's nation as a nation geo ID, kept where the system keeps it: the
// string value "Nation" of key "Control Panel\International\Geo" of the
// current user's registry. -1 when it is not set.
namespace zel {

inline constexpr int kGeoIdNotAvailable = -1;

int UserGeoId();

}  // namespace zel
