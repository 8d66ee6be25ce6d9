// Walking the record stream of a chain of spooled page files through the
// page data object (one part mapped at a time), beside a plain sequential
// read of the same files. The files are sparse, so the chain costs no disk.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "spoolrenderer/jobcontrol/page_data.h"

namespace {

constexpr int kParts = 8;

std::filesystem::path MakeChain(std::uint64_t total_mib) {
  const auto dir = std::filesystem::temp_directory_path() / ("page_chain_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::uint64_t part = total_mib * 1024 * 1024 / kParts;
  for (int i = 0; i < kParts; ++i) {
    std::vector<std::uint8_t> head(936, 0);
    if (i + 1 < kParts) {
      const std::u16string next = u"p" + std::u16string(1, static_cast<char16_t>(u'0' + i + 1)) + u".spl";
      std::memcpy(head.data() + 32, next.c_str(), 2 * (next.size() + 1));
    }
    const int fd = ::open((dir / ("p" + std::to_string(i) + ".spl")).c_str(), O_CREAT | O_TRUNC | O_RDWR, 0600);
    if (fd < 0 || ::write(fd, head.data(), head.size()) != 936 || ::ftruncate(fd, static_cast<off_t>(part)) != 0)
      std::abort();
    ::close(fd);
  }
  return dir;
}

void BM_WalkPageChain(benchmark::State& state) {
  const auto dir = MakeChain(static_cast<std::uint64_t>(state.range(0)));
  const std::string first = (dir / "p0.spl").string();
  zel::jc::JobConContext job;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    auto page = zel::jc::PageData::FromFiles(job, std::u16string(first.begin(), first.end()));
    if (!page) std::abort();
    const auto length = page->StreamLength();
    std::uint64_t sum = 0;
    for (std::uint64_t offset = 0; offset < length; offset += 4096) sum += *page->Record(offset);
    benchmark::DoNotOptimize(sum);
    bytes += length;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  std::filesystem::remove_all(dir);
}

void BM_PlainReadOfTheFiles(benchmark::State& state) {
  const auto dir = MakeChain(static_cast<std::uint64_t>(state.range(0)));
  std::vector<std::uint8_t> buffer(1 << 20);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (int i = 0; i < kParts; ++i) {
      const int fd = ::open((dir / ("p" + std::to_string(i) + ".spl")).c_str(), O_RDONLY);
      for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        for (ssize_t k = 0; k < n; k += 4096) sum += buffer[static_cast<std::size_t>(k)];
        bytes += static_cast<std::uint64_t>(n);
      }
      ::close(fd);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  std::filesystem::remove_all(dir);
}

// Chain sizes in MiB.
BENCHMARK(BM_WalkPageChain)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadOfTheFiles)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
