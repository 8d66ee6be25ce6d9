/*
 * Finds one table at a time in a resource bundle and hands out its bytes, unpacked where needed. A
 * successful find marks the resource as held before UnpackTable runs, and ReleaseTable must clear
 * that mark before GetTable accepts another request. Unpacked tables share the decoder's single
 * buffer, so a later fetch can overwrite an earlier result.
 */
#include "printdata/dotscreen/tables/table_source.h"

namespace zel::dotscreen {

TableSource* OpenTableSource(WorkMemory* memory, const ResourceBundle* module, int* error) {
  if (!error) return nullptr;
  if (!memory) {
    *error = kMemoryBadArgument;
    return nullptr;
  }
  auto* source = WorkNew<TableSource>(memory, error);
  if (!source) return nullptr;
  source->decoder = WorkNew<TableDecoder>(memory, error);
  if (!source->decoder) return nullptr;
  source->memory = memory;
  source->module = module;
  return source;
}

const std::uint8_t* GetTable(TableSource* source, std::uint32_t table_id, int* error, std::size_t* size) {
  if (!error) return nullptr;
  if (!source || !source->decoder || source->held.data) {
    *error = kMemoryBadArgument;
    return nullptr;
  }
  std::span<const std::uint8_t> resource;
  // The lookup id is shifted by 100 and wraps at 65536, so table 500 is sought as resource 600.
  if (!source->module || !source->module->Find(kTableResourceType, TableResourceId(table_id), &resource)) {
    *error = kTableMissing;
    return nullptr;
  }
  // An empty resource still counts as held; it reads as a zero-length table.
  static const std::uint8_t kEmpty = 0;
  // Because the hold is set ahead of unpacking, a failed unpack needs ReleaseTable too; a missing
  // resource does not.
  source->held = HeldResource{resource.empty() ? &kEmpty : resource.data(), resource.size()};
  const std::uint8_t* table = nullptr;
  std::size_t table_size = 0;
  *error = UnpackTable(source->held.data, source->held.size, *source->decoder, source->memory, &table,
                       &table_size);
  if (*error != 0) return nullptr;
  if (size) *size = table_size;
  return table;
}

int ReleaseTable(TableSource* source) {
  if (!source) return kMemoryBadArgument;
  source->held = HeldResource{};
  return 0;
}

int CloseTableSource(TableSource* source) {
  if (!source) return kMemoryBadArgument;
  int first = ReleaseTable(source);
  if (source->decoder) {
    // The output goes first because its pointer lives in the decoder. Freeing continues after an
    // error, and the first error is the one returned.
    const int freed = WorkFree(source->memory, source->decoder->output);
    if (first == 0) first = freed;
    const int decoder_freed = WorkFree(source->memory, source->decoder);
    if (first == 0) first = decoder_freed;
  }
  const int source_freed = WorkFree(source->memory, source);
  return first == 0 ? source_freed : first;
}

}  // namespace zel::dotscreen
