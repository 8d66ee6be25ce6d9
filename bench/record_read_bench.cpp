// Reading a product record from a large product file (a product with many
// pages' worth of extra keys): the file's size in MiB is the argument.
// Counter: the file's size in bytes per read.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/machine_root.h"
#include "common/print_records.h"
#include "common/product.h"
#include "platform/text.h"

namespace {

const std::filesystem::path& Root() {
  const std::filesystem::path& root = zel::bench::MachineRoot("zel-record-bench");
  if (root.empty()) std::abort();
  return root;
}

// A UTF-16 product file of about `mib` MiB: the record's keys, filler keys
// in a section of their own, then the completion mark.
std::filesystem::path ProductFile(long mib) {
  const std::filesystem::path file = Root() / ("P" + std::to_string(mib) + ".pdct");
  if (std::filesystem::exists(file)) return file;
  std::string text =
      "[ProductInfo]\r\nVersion=262144\r\nProductID=bench-1\r\nOrderID=7\r\nPaperKind=2\r\n"
      "PaperSizeH=1800\r\nPaperSizeW=1200\r\nPrintCount=3\r\nBackPrint1=first line\r\n"
      "BackPrint2=second line\r\nResolution=300\r\nBorderless=1\r\n[Pages]\r\n";
  const std::string value(100, 'v');
  for (long n = 0; text.size() * 2 < static_cast<std::size_t>(mib) << 20; ++n)
    text += "Page" + std::to_string(n) + "=" + value + "\r\n";
  text += "[FileInfo]\r\nEnd=1\r\n";
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + text.size() * 2);
  for (char c : text) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

void BM_LoadProductInfo(benchmark::State& state) {
  const std::filesystem::path file = ProductFile(state.range(0));
  const std::u16string path = zel::ToUtf16(file.string());
  for (auto _ : state) {
    CZELProduct product(false);
    if (product.LoadProductInfo(path) != 0) {
      state.SkipWithError("the product file does not load");
      return;
    }
    SZELProductInfo record{};
    product.GetProductInfo(record);
    benchmark::DoNotOptimize(record);
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_LoadProductInfo)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
