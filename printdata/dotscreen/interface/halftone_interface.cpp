/*
 * Carries out the library's calls on a handle that owns a work memory and one engine, either block
 * or monochrome. InitHalftone checks the arguments, picks the engine kind from the primary
 * source's document type, and builds the engine from a table source that is closed again before it
 * returns. HalftoneRows and EndPage then find the engine through the handle, check its parts and
 * pass control to the code of its kind. The two colour queries need no handle and work from the
 * colour order tables.
 */
#include "printdata/dotscreen/interface/halftone_interface.h"

#include <limits>

#include "printdata/dotscreen/block/block_stages.h"
#include "printdata/dotscreen/block/block_setup.h"
#include "printdata/dotscreen/interface/colour_order.h"
#include "printdata/dotscreen/interface/job_selectors.h"
#include "printdata/dotscreen/mono/mono_engine.h"
#include "printdata/dotscreen/tables/parameter_table.h"
#include "printdata/dotscreen/tables/table_source.h"

namespace zel::dotscreen {
namespace {

HalftoneHandle* AsHandle(NvhtHandle handle) { return static_cast<HalftoneHandle*>(handle); }

// The pointer comes back untyped, so callers must cast it by engine_kind. Any kind other than the
// two known ones counts as no engine.
void* EngineOf(const HalftoneHandle* handle) {
  if (!handle || !handle->engine_holder) return nullptr;
  if (handle->engine_kind != EngineKind::kBlock && handle->engine_kind != EngineKind::kMono) return nullptr;
  return handle->engine_holder->engine;
}

bool BlockPartsPresent(const BlockEngine& e) {
  return e.ink_plane_buffer && e.dither_generator && e.separation_stage && e.screen_stage && e.post_pass;
}

bool MonoPartsPresent(const MonoEngine& e) { return e.dither_generator && e.column_kernels && e.table_record; }

// The engine of the handle's kind; its error first.
int BuildEngine(HalftoneHandle* handle, TableSource* tables, const InitParams& params) {
  if (handle->engine_kind == EngineKind::kMono) {
    MonoEngine* engine = nullptr;
    // A failure here returns at once and undoes nothing, because InitHalftone destroys the whole
    // handle on any code but 0.
    if (int rc = CreateMonoEngine(handle->work_memory, tables, params, &engine)) return rc;
    if (!engine) return kNvhtMissing;
    int error = 0;
    auto* holder = WorkNew<EngineHolder>(handle->work_memory, &error);
    if (!holder) return error;
    holder->engine = engine;
    handle->engine_holder = holder;
    return 0;
  }
  BlockEngine* engine = nullptr;
  if (int rc = CreateBlockEngine(handle->work_memory, tables, params, &engine)) return rc;
  if (!engine) return kNvhtMissing;
  int error = 0;
  auto* holder = WorkNew<EngineHolder>(handle->work_memory, &error);
  if (!holder) return error;
  holder->engine = engine;
  handle->engine_holder = holder;
  return 0;
}

// The black code of the job's parameter row, looked up in a work memory
// of its own; 0 when the lookup fails.
std::uint32_t LookUpBlackCode(const InitParams& params) {
  if (!params.primary || !params.output.output) return 0;
  int error = 0;
  WorkMemory* memory = CreateWorkMemory(&error);
  if (!memory) return 0;
  std::uint32_t black = 0;
  // The table source is opened on this memory, so it is closed before the memory is destroyed. A
  // failed read leaves black at 0.
  if (TableSource* tables = OpenTableSource(memory, params.tables, &error)) {
    ParameterBlock block{};
    if (ReadParameterRow(tables, JobSelectors(*params.primary, *params.output.output), &block) == 0)
      black = BlackCode(block);
    CloseTableSource(tables);
  }
  DestroyWorkMemory(memory);
  return black;
}

}  // namespace

// The order of the tests decides the code: null params with a wrong version gives 6, not 5. The
// second source is looked at only when twoSources is 1.
int CheckInitArguments(const NvhtHandle* handle_out, std::int32_t version, const InitParams* params) {
  if (!handle_out) return kNvhtNoHandlePlace;
  if (!params) return kNvhtBadParams;
  if (version != kNvhtVersion) return kNvhtBadVersion;
  if (!params->primary || !params->output.output) return kNvhtBadParams;
  if (params->twoSources > 1) return kNvhtBadParams;
  if (params->twoSources == 1) {
    if (!params->second) return kNvhtBadParams;
    // One engine serves both sources and its kind is taken from the primary alone, so the document
    // types must match.
    if (params->second->documentType != params->primary->documentType) return kNvhtBadParams;
  }
  return 0;
}

// Refused arguments leave *handle_out untouched; any later error code leaves it null, since the
// handle is stored only after everything has succeeded.
int InitHalftone(NvhtHandle* handle_out, std::int32_t version, const InitParams* params,
                 const SystemMemory& system) {
  if (int rc = CheckInitArguments(handle_out, version, params)) return rc;
  *handle_out = nullptr;
  const EngineKind kind =
      params->primary->documentType == kMonochromeDocumentType ? EngineKind::kMono : EngineKind::kBlock;
  int error = 0;
  HalftoneHandle* handle = CreateHalftoneHandle(kind, &error, system);
  if (!handle) return error;
  TableSource* tables = OpenTableSource(handle->work_memory, params->tables, &error);
  if (!tables) {
    DestroyHalftoneHandle(handle);
    return error;
  }
  int rc = BuildEngine(handle, tables, *params);
  // Closed whether or not the engine was built, and before the handle whose work memory it was
  // opened on can be destroyed. A build error takes precedence over a close error, but a close
  // error alone still fails the call.
  const int closed = CloseTableSource(tables);
  if (rc == 0) rc = closed;
  if (rc != 0) {
    DestroyHalftoneHandle(handle);
    return rc;
  }
  *handle_out = handle;
  return 0;
}

int EndHalftone(NvhtHandle handle) {
  if (!handle) return 0;
  return DestroyHalftoneHandle(AsHandle(handle));
}

int HalftoneRows(NvhtHandle handle, const HalftoneRowsIn* rows_in, const HalftoneRowsOut* rows_out,
                 std::int32_t plane_stride, std::int32_t phase, std::int32_t width, std::int32_t x,
                 std::int32_t row_count, std::int32_t y) {
  HalftoneHandle* h = AsHandle(handle);
  void* engine = EngineOf(h);
  if (!engine) return kNvhtNoEngine;
  if (!rows_in || !rows_out) return kNvhtBadRows;
  // With one row only the upper pointers are required. Attribute pointers are not checked here for
  // either count.
  if (row_count == 1) {
    if (!rows_in->source[0] || !rows_out->rows[0]) return kNvhtBadRows;
  } else if (row_count == 2) {
    if (!rows_in->source[0] || !rows_in->source[1] || !rows_out->rows[0] || !rows_out->rows[1])
      return kNvhtBadRows;
  } else {
    return kNvhtBadRows;
  }
  const HalftoneBand band{rows_in, rows_out, plane_stride, phase, width, x, row_count, y};
  // Widths and columns are checked in 64 bits: a negative start or a sum
  // beyond the 32-bit range is an overrun too.
  const auto overruns = [&](std::int32_t page_width) {
    // On a page 800 wide, x 600 with width 200 passes, as 800 is not beyond the edge; width 201 is
    // refused. A width of 0 passes too.
    return x < 0 || width < 0 || static_cast<std::int64_t>(x) + width > page_width;
  };
  if (h->engine_kind == EngineKind::kBlock) {
    auto* block = static_cast<BlockEngine*>(engine);
    if (!BlockPartsPresent(*block)) return kNvhtMissing;
    if (overruns(block->page_width)) return kNvhtMissing;
    return RunBlockBand(block, band);
  }
  auto* mono = static_cast<MonoEngine*>(engine);
  if (!MonoPartsPresent(*mono)) return kNvhtMissing;
  if (overruns(mono->page_width)) return kNvhtBadRows;
  return RunMonoBand(mono, band);
}

// The needed parts are tested before anything is changed, so code 12 means that neither the
// generator nor the screen stage was touched.
int EndPage(NvhtHandle handle) {
  HalftoneHandle* h = AsHandle(handle);
  void* engine = EngineOf(h);
  if (!engine) return kNvhtPageEndNoEngine;
  if (h->engine_kind == EngineKind::kBlock) {
    auto* block = static_cast<BlockEngine*>(engine);
    if (!block->dither_generator || !block->screen_stage) return kNvhtPageEndNoEngine;
    ReseedGenerator(block->dither_generator);
    ScreenStagePageEnd(block->screen_stage);
    return 0;
  }
  auto* mono = static_cast<MonoEngine*>(engine);
  if (!mono->dither_generator) return kNvhtPageEndNoEngine;
  ReseedGenerator(mono->dither_generator);
  return 0;
}

// Sizes that don't fit in 32 bits are reported as 4294967295 instead of wrapping to a small
// number.
std::uint32_t WorkSizeOf(NvhtHandle handle) {
  const std::uint64_t size = HalftoneWorkSize(AsHandle(handle));
  return size > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                          : static_cast<std::uint32_t>(size);
}

// Ink set 25 has seven output codes, so a capacity of 6 gives -1 with nothing written. The
// arguments are not put through CheckInitArguments: a null primary source is accepted and a black
// slot then comes out as 0.
std::int32_t OutColourOrder(std::uint8_t* codes_out, std::int32_t capacity, std::int32_t version,
                            const InitParams* params) {
  if (version != kNvhtVersion || !params || !params->output.output || !codes_out) return -1;
  const ColourOrderRow* row = OutputColourOrderRow(params->output.output->inkSet);
  if (!row || row->count < 1 || capacity < row->count) return -1;
  // Done after the refusals, so a refused call never sets up a work memory.
  const std::uint32_t black = LookUpBlackCode(*params);
  for (int i = 0; i < row->count; ++i)
    codes_out[i] = static_cast<std::uint8_t>(row->codes[i] == 0 ? black : row->codes[i]);
  return row->count;
}

// Takes the same output row as OutColourOrder, so the count is the capacity that call needs.
std::int32_t OutColourCount(std::int32_t ink_set) {
  const ColourOrderRow* row = OutputColourOrderRow(ink_set);
  return row ? row->count : 0;
}

}  // namespace zel::dotscreen
