#pragma once
// Consistency checks of the compact and the expanded correction table. Every
// region a header points at is checked to lie inside the table before it is
// read; a table never reads beyond the size it states (or the buffer's size
// when that is smaller).
#include <cstddef>
#include <cstdint>

#include "common/trace.h"
#include "printhub/correction/quell_table_layout.h"

// A refused check: traced where it fails, its code returned.
#define QUELL_REFUSE(what, code) (ZEL_TRACE_CHECK(what, code), (code))

namespace zel::quell {

// What a checked compact table expands to.
struct CompactLayout {
  CompactHeader header;
  std::uint64_t plane_bytes[kPlanes];  // gain bytes of each plane with an offset
  std::uint64_t id_bytes;              // identifier table bytes (0 when none)
  std::uint64_t expanded_size;
};

// table: the compact table; available: bytes readable at table, or
// UINT64_MAX to trust the size the table states (its header is read anyway). Returns a result code
// of quell_table.h.
unsigned int CheckCompactTable(const std::uint8_t* table, std::uint64_t available,
                               CompactLayout* layout);

// table: an expanded table holding its stated size.
unsigned int CheckExpandedTable(const std::uint8_t* table, ExpandedHeader* header,
                                std::uint64_t* id_bytes);

}  // namespace zel::quell
