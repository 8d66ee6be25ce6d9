// Megapixels per second through DotScreen's Halftone on a 6x4-inch page at
// 720 dpi (4320 x 2880 pixels, row pairs as BandFeeder hands them), per
// output kind and ink count, single thread; and the set-up time of
// NvhtInit on the authored tables. In the same run two plain loops give
// the references: an 8x8 ordered dither (one compare per pixel and ink, the
// floor of what screening can cost) and Floyd-Steinberg error diffusion
// (the usual ceiling), both at two bits per pixel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/resource_bundle.h"
#include "printdata/dotscreen/interface/halftone_interface.h"
#include "printdata/dotscreen/tables/table_source.h"
#include "printdata/dotscreen/tools/table_packer.h"
#include "printdata/screentables/parameter_rows.h"
#include "printdata/screentables/screen_tables.h"

namespace {

using namespace zel::dotscreen;

// Screens a synthetic page two rows at a time and reports page megapixels per second, with two
// hand-written loops as yardsticks. Tables builds the resource bundle once, Job ties it to the
// page settings, and InitHalftone turns a Job into the handle that the row calls, EndPage and
// EndHalftone work on. PageRow makes the input for the screening and for both references, which
// read it as one byte per pixel. Only 64 different rows are made and repeated down the page, and
// output rows overwrite each other, so generating input and storing a page stay out of the timing.
constexpr int kWidth = 6 * 720;
constexpr int kHeight = 4 * 720;

// The authored tables, with parameter rows for every output bit code.
const zel::ResourceBundle* Tables() {
  // Built on the first call and owned by this static, so the returned pointer stays valid for
  // later jobs and must not be freed.
  static const std::unique_ptr<zel::ResourceBundle> bundle = [] {
    std::string text = zel::screentables::ParameterTableText();
    const std::string row_end = "\tPHOTO\t0\t2\t";
    std::string extra;
    for (std::size_t at = text.find(row_end); at != std::string::npos; at = text.find(row_end, at + 1)) {
      // Cuts out the whole line around the match, including its line end. A matching row therefore
      // needs a CRLF both before and after it.
      const std::size_t begin = text.rfind("\r\n", at) + 2;
      const std::size_t end = text.find("\r\n", at) + 2;
      for (const char* bits : {"1", "34", "66"}) {
        std::string r = text.substr(begin, end - begin);
        // The match is 11 characters long and its output bit code, the 2, sits at index 9, hence
        // size - 2. Replacing that one character with "34" lengthens the copied row by one.
        r.replace(at - begin + row_end.size() - 2, 1, bits);
        extra += r;
      }
    }
    // The copies go in after the scan, before the first slash that ends a line, so the offsets
    // used in the loop stay valid. Without such a slash, insert throws.
    text.insert(text.find("/\r\n"), extra);
    zel::ResourceBundleWriter writer;
    for (const auto& [id, table] : zel::screentables::HalftoneTables()) {
      // Table 0 is the parameter text and takes the extended version; the others are packed as
      // they are.
      const std::vector<std::uint8_t> bytes =
          id == 0 ? std::vector<std::uint8_t>(text.begin(), text.end()) : table.bytes;
      writer.Add(kTableResourceType, TableResourceId(id), PackTable(bytes));
    }
    return zel::ResourceBundle::FromBytes(writer.Bytes());
  }();
  return bundle.get();
}

// params points at this object's own source and output, so a Job must not be copied or moved and
// has to stay alive while its params are in use.
struct Job {
  SourceDescription source{};
  OutputDescription output{};
  InitParams params{};
  Job(int kind, int ink_set, int input_kind) {
    source.mediaIndex = 1;
    source.documentType = 6;
    output.halftoneMethod = 3;
    output.inkSet = ink_set;
    output.inputKind = input_kind;
    output.horizontalResolution = 720;
    output.verticalResolution = 720;
    output.outputBits = kind;
    output.pageWidth = kWidth;
    params.primary = &source;
    params.output.output = &output;
    params.tables = Tables();
  }
};

// A photo-like page: smooth gradients with some texture, row by row.
std::vector<std::uint8_t> PageRow(int y, int bytes_per_pixel) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(kWidth) * bytes_per_pixel);
  // Seeding from the row number makes a row's content depend only on y and the pixel size,
  // whatever the order of calls.
  std::uint32_t seed = static_cast<std::uint32_t>(y) * 2654435761u + 1;
  for (int x = 0; x < kWidth; ++x) {
    seed = seed * 1664525u + 1013904223u;
    for (int c = 0; c < bytes_per_pixel; ++c) {
      // Each channel has its own slopes, plus noise of 0 to 7. For x = 170, y = 22, c = 1 it is 20
      // + 4 + noise, so 24 to 31. The remainder wraps bright values back to 0, which adds some
      // hard edges.
      const int v = (x * (c + 1) / 17 + y * (3 - c % 3) / 11 + static_cast<int>(seed >> 29)) % 256;
      row[static_cast<std::size_t>(x) * bytes_per_pixel + c] = static_cast<std::uint8_t>(v);
    }
  }
  return row;
}

// Args: output kind, ink set (1: four inks, 3: six), input kind (0: RGB
// separated through the colour table, 8: ink amounts).
void BM_Halftone(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int ink_set = static_cast<int>(state.range(1));
  const int input = static_cast<int>(state.range(2));
  Job job(kind, ink_set, input);
  NvhtHandle handle = nullptr;
  if (InitHalftone(&handle, 1, &job.params) != 0) {
    state.SkipWithError("NvhtInit failed");
    return;
  }
  const int inks = ink_set == 1 ? 4 : 6;
  // RGB input has three bytes per pixel whatever the ink set; ink amounts have one byte per ink.
  const int bpp = input == 0 ? 3 : inks;
  std::vector<std::vector<std::uint8_t>> rows;
  for (int y = 0; y < 64; ++y) rows.push_back(PageRow(y, bpp));
  const int bits = kind == 1 ? 1 : 2;
  // Bytes per plane row, rounded up: 540 at one bit per pixel and 1080 at two.
  const int stride = (kWidth * bits + 7) / 8;
  // Kinds 34 and 66 get room for two more planes than there are inks, so six inks need 8 planes,
  // or 8640 bytes per output row.
  const int planes = inks + (kind == 34 || kind == 66 ? 2 : 0);
  std::vector<std::uint8_t> out0(static_cast<std::size_t>(stride) * planes), out1(out0.size());
  const HalftoneRowsOut out{{out0.data(), out1.data()}};
  for (auto _ : state) {
    for (int y = 0; y < kHeight; y += 2) {
      // y is even and 64 is too, so the pair never straddles the repeat: its last pair is rows 62
      // and 63.
      const HalftoneRowsIn in{{rows[y % 64].data(), rows[(y + 1) % 64].data()}, {nullptr, nullptr}};
      if (HalftoneRows(handle, &in, &out, stride, 0, kWidth, 0, 2, y) != 0) {
        state.SkipWithError("Halftone failed");
        break;
      }
    }
    // Ends the page inside the timed loop, since the next iteration starts again at row 0 on the
    // same handle.
    EndPage(handle);
    benchmark::DoNotOptimize(out0.data());
  }
  // Counts page pixels, 12.44 million per iteration, not pixels times inks, so more inks show up
  // as a lower rate. The references count the same way.
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                                             benchmark::Counter::kIsRate);
  // Read before EndHalftone, while the handle still exists.
  state.counters["work_MB"] = static_cast<double>(WorkSizeOf(handle)) / 1e6;
  EndHalftone(handle);
}
BENCHMARK(BM_Halftone)
    ->ArgNames({"kind", "ink_set", "input"})
    ->Args({1, 3, 0})->Args({2, 3, 0})->Args({34, 3, 0})->Args({66, 3, 0})
    ->Args({1, 1, 8})->Args({2, 1, 8})->Args({34, 1, 8})
    ->Args({2, 3, 8})
    ->Unit(benchmark::kMillisecond);

void BM_NvhtInit(benchmark::State& state) {
  // Making the Job also builds the tables on first use, which keeps that work out of the timed
  // set-up.
  Job job(2, 3, 0);
  for (auto _ : state) {
    NvhtHandle handle = nullptr;
    // The loop times set-up together with release, because each iteration must end its handle
    // before making the next.
    if (InitHalftone(&handle, 1, &job.params) != 0) {
      state.SkipWithError("NvhtInit failed");
      break;
    }
    EndHalftone(handle);
  }
}
BENCHMARK(BM_NvhtInit)->Unit(benchmark::kMillisecond);

// References on one 8-bit plane per ink, two bits per pixel out.
constexpr std::uint8_t kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                       {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                       {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                       {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

void BM_OrderedDitherReference(benchmark::State& state) {
  const int inks = static_cast<int>(state.range(0));
  std::vector<std::vector<std::uint8_t>> rows;
  for (int y = 0; y < 64; ++y) rows.push_back(PageRow(y, 1));
  std::vector<std::uint8_t> out(kWidth / 4);
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      const std::uint8_t* in = rows[y % 64].data();
      const std::uint8_t* m = kBayer[y % 8];
      for (int k = 0; k < inks; ++k) {
        for (int x = 0; x < kWidth; x += 4) {
          std::uint8_t byte = 0;
          for (int i = 0; i < 4; ++i) {
            // Three levels of 85: which level, then the matrix picks up or down.
            const int v = in[x + i] * 3;
            const int level = v >> 8;
            // The remainder is scaled to 0 to 63 to match the matrix. An input of 100 gives v =
            // 300, level 1 and remainder 11, so the 11 cells holding 0 to 10 print level 2 and the
            // other 53 print level 1. Level is at most 2 here, so the sum fits in two bits.
            const int frac = (v & 255) >> 2;
            byte = static_cast<std::uint8_t>(byte << 2 | (level + (frac > m[(x + i) % 8])));
          }
          out[x / 4] = byte;
        }
        benchmark::DoNotOptimize(out.data());
      }
    }
  }
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OrderedDitherReference)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_FloydSteinbergReference(benchmark::State& state) {
  const int inks = static_cast<int>(state.range(0));
  std::vector<std::vector<std::uint8_t>> rows;
  for (int y = 0; y < 64; ++y) rows.push_back(PageRow(y, 1));
  // Pixel x keeps its error at index x + 1. The spare entry at each end takes what spills over the
  // page edges, so the inner loop needs no edge tests.
  std::vector<int> error_now(kWidth + 2), error_next(kWidth + 2);
  std::vector<std::uint8_t> out(kWidth / 4);
  for (auto _ : state) {
    // Inks are the outer loop, unlike in the ordered dither, because the error carried from row to
    // row belongs to one ink.
    for (int k = 0; k < inks; ++k) {
      std::fill(error_now.begin(), error_now.end(), 0);
      for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* in = rows[y % 64].data();
        // After the swap this buffer still holds the errors of the row just finished, so it must
        // be cleared before new ones are added.
        std::fill(error_next.begin(), error_next.end(), 0);
        std::uint8_t byte = 0;
        for (int x = 0; x < kWidth; ++x) {
          const int v = in[x] * 16 + error_now[x + 1];
          // The thresholds lie halfway between neighbouring levels. An input of 100 gives v = 1600
          // with no carried error, so q = 1 and e = 240, which splits into 105, 45, 75 and 15.
          const int q = v < 680 ? 0 : v < 2040 ? 1 : v < 3400 ? 2 : 3;  // levels 0, 1360, 2720, 4080
          const int e = v - q * 1360;
          error_now[x + 2] += e * 7 / 16;
          error_next[x] += e * 3 / 16;
          error_next[x + 1] += e * 5 / 16;
          error_next[x + 2] += e / 16;
          byte = static_cast<std::uint8_t>(byte << 2 | q);
          // The byte is never reset: after four pixels the older bits have been shifted out. The
          // width is a multiple of 4, so no partial byte is left at the row's end.
          if ((x & 3) == 3) out[x / 4] = byte;
        }
        std::swap(error_now, error_next);
        benchmark::DoNotOptimize(out.data());
      }
    }
  }
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FloydSteinbergReference)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
