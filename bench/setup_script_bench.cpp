// DriverWizard's script walker on a large setup script: loading it (UTF-16
// and ANSI code page 932) and the keyed lookups and substitutions the
// script readers make, the last key of the last section being the worst.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/text.h"
#include "setup/driverwizard/script/inf_walk.h"

namespace {

using driverwizard::CInfWalk;

// 200 sections of 50 lines each, with a string section of macros: the size
// of a suite script that lists every model, language and application.
std::u16string ScriptText() {
  std::u16string t = u"[Strings]\r\n";
  for (int i = 0; i < 200; ++i) t += zel::ToUtf16("MDL" + std::to_string(i) + " = \"QM-8200 モデル " + std::to_string(i) + "\"\r\n");
  for (int s = 0; s < 200; ++s) {
    t += zel::ToUtf16("[Section" + std::to_string(s) + ".winnt61]\r\n");
    for (int l = 0; l < 50; ++l)
      t += zel::ToUtf16("Key" + std::to_string(l) + " = %MDL" + std::to_string(s) + "%, \"value with blanks\", 3 ; note\r\n");
  }
  return t;
}

std::vector<std::uint8_t> Utf16Bytes(const std::u16string& t) {
  std::vector<std::uint8_t> b{0xFF, 0xFE};
  for (char16_t c : t) {
    b.push_back(static_cast<std::uint8_t>(c & 0xFF));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return b;
}

void BM_ParseUtf16(benchmark::State& state) {
  const auto bytes = Utf16Bytes(ScriptText());
  for (auto _ : state) benchmark::DoNotOptimize(CInfWalk::ParseBytes(bytes.data(), bytes.size(), true, 0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseUtf16)->Unit(benchmark::kMillisecond);

void BM_ParseCp932(benchmark::State& state) {
  std::string ansi;
  zel::WideToAnsi(ScriptText(), 932, &ansi);
  const auto* p = reinterpret_cast<const std::uint8_t*>(ansi.data());
  for (auto _ : state) benchmark::DoNotOptimize(CInfWalk::ParseBytes(p, ansi.size(), true, 932));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ansi.size()));
}
BENCHMARK(BM_ParseCp932)->Unit(benchmark::kMillisecond);

void BM_LastKeyAndSubstitute(benchmark::State& state) {
  const auto bytes = Utf16Bytes(ScriptText());
  const std::string path = "/tmp/setup_script_bench.eif";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  CInfWalk walk;
  walk.OpenW(zel::ToUtf16(path).c_str(), 0, 0);
  std::u16string field, out;
  for (auto _ : state) {
    walk.FindFirstLineW(u"Section199.winnt61", u"Key49");
    walk.GetStringField(1, &field);
    walk.Substitute(field, u"Strings", &out);
    benchmark::DoNotOptimize(out);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_LastKeyAndSubstitute)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
