#pragma once
// The authored halftone tables as the build laid them into
// libScreenTables.so (ZEL_LIB_DIR), unpacked by DotScreen's table source:
// the generator's tables without running it again. The ScreenTables
// tests Bundle.BuiltFileIsTheGeneratorsOutput and
// Bundle.EveryAuthoredTableRoundTrips prove the file to be the generator's
// output and each table to unpack to its bytes.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <span>

#include "platform/resource_bundle.h"
#include "printdata/dotscreen/memory/work_memory.h"
#include "printdata/dotscreen/tables/table_source.h"
#include "printdata/screentables/screen_tables.h"

namespace zel::screentables::test {

inline std::filesystem::path BuiltBundlePath() {
  const char* dir = std::getenv("ZEL_LIB_DIR");
  return std::filesystem::path(dir ? dir : "lib") / "libScreenTables.so";
}

// Empty when the file is missing or a table does not unpack.
inline std::map<std::uint32_t, HalftoneTable> BuiltHalftoneTables() {
  namespace ds = zel::dotscreen;
  std::map<std::uint32_t, HalftoneTable> tables;
  const std::unique_ptr<ResourceBundle> bundle = ResourceBundle::Open(BuiltBundlePath());
  if (!bundle) return tables;
  int error = 0;
  ds::WorkMemory* memory = ds::CreateWorkMemory(&error);
  if (!memory) return tables;
  ds::TableSource* source = ds::OpenTableSource(memory, bundle.get(), &error);
  bool whole = source != nullptr;
  for (const auto& [type, id] : whole ? bundle->Keys() : std::vector<std::pair<ResourceKey, ResourceKey>>{}) {
    if (!type.IsInteger() || type.Integer() != ds::kTableResourceType || !id.IsInteger()) continue;
    // TableResourceId's inverse: the resource id is the table id plus 100.
    const std::uint32_t table_id = (id.Integer() + 65536u - 100u) % 65536u;
    std::span<const std::uint8_t> stored;
    std::size_t size = 0;
    const std::uint8_t* bytes = bundle->Find(type, id, &stored) && stored.size() >= 8
                                    ? ds::GetTable(source, table_id, &error, &size)
                                    : nullptr;
    if (!bytes) {
      whole = false;
      break;
    }
    tables[table_id] = {std::vector<std::uint8_t>(bytes, bytes + size), stored[7] == ds::kPlanarVariant};
    ds::ReleaseTable(source);
  }
  if (source) ds::CloseTableSource(source);
  ds::DestroyWorkMemory(memory);
  if (!whole) tables.clear();
  return tables;
}

}  // namespace zel::screentables::test
