#pragma once
// Where a halftoning job's set-up fetches its tables: type-2000 resources
// of the table library, one at a time, unpacked into one reused buffer.
#include <cstddef>
#include <cstdint>

#include "platform/resource_bundle.h"
#include "printdata/dotscreen/memory/work_memory.h"
#include "printdata/dotscreen/tables/table_unpacker.h"

namespace zel::dotscreen {

inline constexpr std::uint16_t kTableResourceType = 2000;
inline constexpr int kTableMissing = 3;

// The resource id of a table id.
inline std::uint16_t TableResourceId(std::uint32_t table_id) {
  return static_cast<std::uint16_t>((table_id + 100) % 65536);
}

struct HeldResource {
  const std::uint8_t* data;
  std::size_t size;
};

struct TableSource {
  TableDecoder* decoder;
  WorkMemory* memory;
  const ResourceBundle* module;
  HeldResource held;  // data null when no table is held
};

// Null with *error set (19 without work memory, allocation codes).
TableSource* OpenTableSource(WorkMemory* memory, const ResourceBundle* module, int* error);
// The table's bytes (valid until the next GetTable or CloseTableSource), or
// null with *error: 19 (no source, or a table still held), 3 (no such
// resource), -200, -300 or allocation codes. A failed fetch stays held.
const std::uint8_t* GetTable(TableSource* source, std::uint32_t table_id, int* error,
                             std::size_t* size = nullptr);
int ReleaseTable(TableSource* source);
int CloseTableSource(TableSource* source);

}  // namespace zel::dotscreen
