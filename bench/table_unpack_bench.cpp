// Unpacking the halftone tables of ScreenTables: a job's set-up fetches a
// handful of them, so this is the table part of a job's start.
#include <benchmark/benchmark.h>

#include "printdata/dotscreen/tables/table_source.h"
#include "printdata/screentables/screen_tables.h"

namespace {

namespace ds = zel::dotscreen;

void BM_UnpackEveryTable(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = zel::screentables::ScreenTablesBundle();
  auto bundle = zel::ResourceBundle::FromBytes(bytes);
  std::vector<std::uint32_t> ids;
  for (const auto& [id, table] : zel::screentables::HalftoneTables()) ids.push_back(id);
  int error = 0;
  ds::WorkMemory* memory = ds::CreateWorkMemory(&error);
  ds::TableSource* source = ds::OpenTableSource(memory, bundle.get(), &error);
  std::size_t unpacked = 0;
  for (auto _ : state) {
    for (std::uint32_t id : ids) {
      std::size_t size = 0;
      benchmark::DoNotOptimize(ds::GetTable(source, id, &error, &size));
      unpacked += size;
      ds::ReleaseTable(source);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(unpacked));
  ds::DestroyWorkMemory(memory);
}
BENCHMARK(BM_UnpackEveryTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
