#pragma once
// Value texts of the queue's current-settings rows that the client's list
// does not have, as string ids of the driver UI resources.
#include <cstdint>

class CData;
class CDevMode;

namespace zel::drvqueue {

inline constexpr std::uint32_t kTextUndetermined = 17032;

// 1 with the string id of item's value for record r (the working record
// or a stored setting's), 0 when the item is not shown; *id starts as the
// undetermined text. Items this function does not know answer 0.
int QueueItemValueId(CData& d, CDevMode& r, std::int32_t item, std::uint32_t* id);

}  // namespace zel::drvqueue
