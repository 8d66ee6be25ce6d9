// The despool output's writers: DataOut turning 64-row units of 32-bit
// pixels into the page image file, and the printer stream writer in record
// mode and with spill files; dd writing the same amount to the same kind of
// file is timed in the same run for comparison. Bytes per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "spoolrenderer/despool/despool_output.h"
#include "spoolrenderer/jobcontrol/printer_output.h"

namespace {

namespace fs = std::filesystem;

fs::path Scratch() {
  const fs::path p = fs::temp_directory_path() / ("despool_bench." + std::to_string(::getpid()));
  fs::create_directories(p);
  return p;
}

// A page 6 x 4 inch at 360 dpi: 2160 pixels wide, units of 64 rows.
void BM_DataOut(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const fs::path file = Scratch() / "page.img";
  zel::despool::DsplDevice device;
  zel::despool::DespoolFiles files;
  device.width = width;
  device.output_files = &files;
  const std::size_t stride = static_cast<std::size_t>((width * 4 + 7) / 8 * 8);
  std::vector<std::uint8_t> unit(stride * 64, 0x80);
  const RasterArea area{0, 0, width - 1, 63};
  std::int64_t bytes = 0;
  for (auto _ : state) {
    files.page_file = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    files.extent = {};
    for (std::uint16_t u = 0; u < 23; ++u) zel::despool::DataOut(0, u, unit.data(), 0, &device, &area);
    files.ClosePage();
    bytes += 23LL * 64 * width * 3;
  }
  device.output_files = nullptr;
  state.SetBytesProcessed(bytes);
  fs::remove_all(file.parent_path());
}
BENCHMARK(BM_DataOut)->Arg(1440)->Arg(2160)->Unit(benchmark::kMillisecond)->UseRealTime();

bool Discard(void*, const std::uint8_t*, std::uint32_t n, std::uint32_t* done) {
  *done = n;
  return true;
}

// Records of 4 KiB with a marker every 16 records, 16 MiB a round.
void BM_RecordMode(benchmark::State& state) {
  std::vector<std::uint8_t> buffer;
  for (int i = 0; i < 4096; ++i) {
    if (i % 16 == 0) buffer.insert(buffer.end(), {0, 0, 1, 0});
    buffer.push_back(0x00), buffer.push_back(0x10);
    buffer.insert(buffer.end(), 4096, static_cast<std::uint8_t>(i));
  }
  zel::jc::PrinterStream stream{};
  stream.mode = zel::jc::kStreamToPrinter | zel::jc::kStreamRecordMode;
  for (auto _ : state) {
    std::uint32_t consumed = 0;
    zel::jc::RecordModeWrite(&stream, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &consumed, &Discard,
                             nullptr);
    benchmark::DoNotOptimize(consumed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(buffer.size()));
}
BENCHMARK(BM_RecordMode)->Unit(benchmark::kMillisecond)->UseRealTime();

// 96 MiB in 1 MiB writes through the spill writer: one rollover.
void BM_SpillFiles(benchmark::State& state) {
  const fs::path dir = Scratch();
  std::vector<std::uint8_t> block(1 << 20, 0x5A);
  for (auto _ : state) {
    const fs::path first = dir / "job.spl";
    const int fd = ::open(first.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    std::vector<std::uint8_t> header(zel::jc::kSpillHeader, 0);
    if (::write(fd, header.data(), header.size()) < 0) state.SkipWithError("header");
    zel::jc::PrinterStream s{};
    s.spill_file = static_cast<std::uint64_t>(fd);
    s.spill_allowed = 1;
    const std::string base = first.string();
    for (std::size_t i = 0; i < base.size() && i < 259; ++i) s.spill_path[i] = static_cast<char16_t>(base[i]);
    for (int i = 0; i < 96; ++i) {
      std::uint32_t n = 0;
      zel::jc::SpillWrite(&s, block.data(), static_cast<std::uint32_t>(block.size()), &n);
    }
    if (static_cast<int>(s.spill_file) != fd) ::close(static_cast<int>(s.spill_file));
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 96 * (1 << 20));
  fs::remove_all(dir);
}
BENCHMARK(BM_SpillFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// dd writing 96 MiB in 1 MiB blocks to a file in the same folder.
void BM_DdSameAmount(benchmark::State& state) {
  const fs::path dir = Scratch();
  const std::string command =
      "dd if=/dev/zero of='" + (dir / "dd.out").string() + "' bs=1M count=96 status=none";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("dd failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 96 * (1 << 20));
  fs::remove_all(dir);
}
BENCHMARK(BM_DdSameAmount)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
