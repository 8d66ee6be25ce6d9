// The setup's expansion of compressed media files in MB of expanded data
// per second: a 200 MB MSZIP cabinet made by gcab and a 20 MB LZ file made
// by mscompress, beside cabextract and msexpand on the same files in the
// same run. The files are made once, in a temporary folder removed at the
// end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/text.h"
#include "setup/driverwizard/install/cabinet_operation.h"

namespace {

namespace fs = std::filesystem;

// Text-like bytes with repeats at every distance the compressors look at,
// as the driver's data and help files have.
void WritePattern(const fs::path& file, std::size_t size) {
  std::ofstream out(file, std::ios::binary);
  std::string block;
  unsigned x = 12345;
  for (int i = 0; i < 4096; ++i) {
    x = x * 1103515245u + 12345u;
    block += "QM-8200 profile line " + std::to_string((x >> 16) % 1000) + (i % 7 ? " glossy\n" : " matte\n");
  }
  for (std::size_t done = 0; done < size; done += block.size())
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
}

struct Media {
  fs::path dir, cab, lz, out;
  std::size_t cab_bytes = 200u << 20, lz_bytes = 20u << 20;
  Media() {
    std::string templ = (fs::temp_directory_path() / "cabbench.XXXXXX").string();
    dir = ::mkdtemp(templ.data());
    out = dir / "out";
    fs::create_directories(out);
    WritePattern(dir / "big.dat", cab_bytes);
    std::system(("cd '" + dir.string() + "' && gcab -c -z big.cab big.dat && rm big.dat").c_str());
    cab = dir / "big.cab";
    WritePattern(dir / "data.txt", lz_bytes);
    std::system(("cd '" + dir.string() + "' && mscompress data.txt && mv data.txt_ data.tx_ && rm data.txt").c_str());
    lz = dir / "data.tx_";
  }
  ~Media() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Media& TheMedia() {
  static Media media;
  return media;
}

void Expand(benchmark::State& state, const fs::path& source, std::size_t bytes) {
  Media& m = TheMedia();
  for (auto _ : state) {
    driverwizard::ExpandRequest r;
    r.source = zel::ToUtf16(source.string());
    r.destination = zel::ToUtf16(m.out.string());
    r.flags = driverwizard::kExpandAcceptAll | driverwizard::kExpandReplace | 0x1;
    if (!driverwizard::ExpandFile(&r)) state.SkipWithError("expansion failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void Tool(benchmark::State& state, const std::string& command, std::size_t bytes) {
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("tool failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_ExpandFile_Cabinet(benchmark::State& state) { Expand(state, TheMedia().cab, TheMedia().cab_bytes); }
void BM_Cabextract_Cabinet(benchmark::State& state) {
  Media& m = TheMedia();
  Tool(state, "cabextract -q -d '" + m.out.string() + "' '" + m.cab.string() + "'", m.cab_bytes);
}
void BM_ExpandFile_Lz(benchmark::State& state) { Expand(state, TheMedia().lz, TheMedia().lz_bytes); }
void BM_Msexpand_Lz(benchmark::State& state) {
  Media& m = TheMedia();
  Tool(state, "msexpand < '" + m.lz.string() + "' > '" + (m.out / "data.txt").string() + "'", m.lz_bytes);
}

BENCHMARK(BM_ExpandFile_Cabinet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Cabextract_Cabinet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExpandFile_Lz)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Msexpand_Lz)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
