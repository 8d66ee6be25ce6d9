// Megabytes of halftoned dots per second through RasterWriter (loaded and
// bound by ordinal as BandFeeder does): whole pages of six 2-bit colours at
// 720 x 720, for 1, 4 and 8 passes, on 6x4-inch and 8x10-inch pages. The
// output is counted, not kept.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/module_loader.h"
#include "printdata/rasterwriter/raster_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Api {
  RSTR_StartJob_t start_job;
  RSTR_EndJob_t end_job;
  RSTR_StartPage_t start_page;
  RSTR_EndPage_t end_page;
  RSTR_DrawData_t draw;
};

// Loads the library and looks up its functions on the first call. Returns null unless the library
// loaded and start_job was found.
const Api* Library() {
  static zel::ModuleHandle h = zel::LoadModule(std::filesystem::path(ZEL_BENCH_LIB_DIR) / "libRasterWriter.so");
  static Api api = {zel::GetModuleFunction<RSTR_StartJob_t>(h, 501u), zel::GetModuleFunction<RSTR_EndJob_t>(h, 502u),
                    zel::GetModuleFunction<RSTR_StartPage_t>(h, 503u), zel::GetModuleFunction<RSTR_EndPage_t>(h, 504u),
                    zel::GetModuleFunction<RSTR_DrawData_t>(h, 505u)};
  return h && api.start_job ? &api : nullptr;
}

// Sum of the lengths passed to Write. BM_Page turns it into output_ratio and sets it back to zero,
// so that the next run starts afresh.
std::uint64_t g_written = 0;

void* Allocate(std::size_t n) { return std::malloc(n); }
void* Resize(void* b, std::size_t n) { return std::realloc(b, n); }
int Free(void* b) {
  std::free(b);
  return 0;
}
// Fills both the copy and the move slot of the services, which memmove allows because its ranges
// may overlap.
void Copy(void* d, const void* s, std::size_t n) { std::memmove(d, s, n); }
void FillBytes(void* d, int v, std::size_t n) { std::memset(d, v, n); }
// Counts the zero bytes at the start, eight at a time while a whole word is zero and then singly
// to find the exact place. For 20 zero bytes the words cover 16 and the last loop 4. An all-blank
// buffer gives count.
std::int32_t Leading(const void* buffer, std::int32_t count) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  std::int32_t i = 0;
  while (i + 8 <= count) {
    std::uint64_t w;
    // Copying the word out makes the read valid at any alignment of the buffer.
    std::memcpy(&w, p + i, 8);
    if (w) break;
    i += 8;
  }
  while (i < count && p[i] == 0) ++i;
  return i;
}
std::int32_t Trailing(const void* buffer, std::int32_t count) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  std::int32_t i = 0;
  while (i < count && p[count - 1 - i] == 0) ++i;
  return i;
}
std::int32_t Write(void*, const void*, std::int32_t length, std::int32_t) {
  g_written += static_cast<std::uint64_t>(length);
  return 1;
}
// Resource id N comes from the file 4000_N.bin in the setup folder; a missing or empty file gives
// null. The copy is made with malloc because Release hands it to free.
const void* Load(void*, std::uint32_t id, std::uint32_t* size) {
  std::ifstream in(std::filesystem::path(ZEL_BENCH_SETUP_DIR) / ("4000_" + std::to_string(id) + ".bin"), std::ios::binary);
  Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.empty()) return nullptr;
  void* copy = std::malloc(b.size());
  std::memcpy(copy, b.data(), b.size());
  *size = static_cast<std::uint32_t>(b.size());
  return copy;
}
void Release(void*, const void* data) { std::free(const_cast<void*>(data)); }

// args: mode, page width in inches, page height in inches.
void BM_Page(benchmark::State& state) {
  const Api* api = Library();
  if (!api) {
    state.SkipWithError("libRasterWriter.so not loaded");
    return;
  }
  const int mode = static_cast<int>(state.range(0));
  const std::int32_t width_dots = static_cast<std::int32_t>(state.range(1)) * 720;
  const std::int32_t lines = static_cast<std::int32_t>(state.range(2)) * 720;
  // Two bits a dot put four dots in a byte, so a 6-inch line has 4320 dots and takes 1080 bytes
  // per colour.
  const std::int32_t bytes = width_dots / 4;
  constexpr int kColours = 6;
  constexpr int kPool = 64;
  // A pool of halftone-like lines: mostly inked, some blank stretches.
  std::mt19937 rng(3);
  // Each pool line has room for all six colours, 6480 bytes at 6 inches. It is filled before the
  // loop, so making the dots is not timed.
  std::vector<Bytes> pool(kPool, Bytes(static_cast<std::size_t>(bytes) * kColours));
  for (auto& line : pool)
    for (auto& b : line) b = rng() % 4 == 0 ? 0 : static_cast<std::uint8_t>(rng());
  RstrServices s{};
  s.allocate = Allocate;
  s.resize = Resize;
  s.free = Free;
  s.copy = Copy;
  s.move = Copy;
  s.fill = FillBytes;
  s.leadingBlank = Leading;
  s.trailingBlank = Trailing;
  s.write = Write;
  s.loadResource = Load;
  s.releaseResource = Release;
  std::uint8_t numbers[16] = {0, 1, 2, 3, 4, 5};
  for (auto _ : state) {
    RstrJobMode jm{mode, 3};
    // The draw loop and both totals at the end use the same lines + 24, so a change of the page
    // length has to reach all of them.
    RstrPageFormat pf{bytes, lines + 24, kColours};
    std::int8_t adjust[kColours] = {};
    RstrJobOptions jo{0, adjust, 0};
    std::int16_t geometry[2];
    RstrJob job = nullptr;
    // start_page needs the job that start_job fills in, and the order of the test makes sure it
    // runs only after a success.
    if (api->start_job(&job, &jm, &pf, &jo, geometry, &s) != 0 || api->start_page(job, 0, numbers) != 0) {
      state.SkipWithError("job start failed");
      break;
    }
    for (std::int32_t n = 0; n < lines + 24; n += 2) {
      const std::uint8_t* rows[2] = {pool[static_cast<std::size_t>(n % kPool)].data(),
                                     pool[static_cast<std::size_t>((n + 1) % kPool)].data()};
      RstrBand band{rows, bytes, 2, n};
      if (api->draw(job, &band) != 0) {
        state.SkipWithError("draw failed");
        break;
      }
    }
    // The page is closed before its job, and both calls are inside the timed pass.
    api->end_page(job);
    api->end_job(job);
  }
  // Counts input and not output: a 6 x 4 inch page is 1080 x 6 x 2904 = 18,817,920 bytes.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes) * kColours * (lines + 24));
  state.counters["output_ratio"] =
      static_cast<double>(g_written) / static_cast<double>(state.iterations() * bytes * kColours * (lines + 24));
  g_written = 0;
}

BENCHMARK(BM_Page)
    ->ArgNames({"mode", "width_in", "height_in"})
    ->Args({11, 6, 4})->Args({14, 6, 4})->Args({18, 6, 4})
    ->Args({11, 8, 10})->Args({14, 8, 10})->Args({18, 8, 10})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
