#pragma once
// The queue's form of the customisation export: a small get and set
// interface for copies, the colour mode and the media-and-quality entry.
#include <cstdint>

namespace zel::drvqueue {

// Kinds: 0 open (no handle), 1 merge a record, 2 the record, 3 and 4
// ranges, 5 current values, 6 set, 7 texts, 8 release. Results: 0 done,
// 1 bad argument or failure, 2 the size does not match (the needed size is
// written back), 3 item not handled, 4 value not allowed.
std::uint32_t QueueCustomize(void* handle, std::uint32_t kind, std::uint32_t item, std::uintptr_t value,
                             std::uint32_t size, void* out, std::uint32_t* io_size, void* extra1, void* extra2);

}  // namespace zel::drvqueue
