// UTF-8 and UTF-16 conversions of 4 KB texts: ASCII only, ASCII with an
// accented letter every 16 characters (a European photo lab's names and
// paths), and text of other characters only (Japanese, or the replacement
// characters of undecodable bytes).
// One core, -O2: the ASCII run looked for from an ASCII character only took
// ToUtf8 from 2.3 / 8.7 / 19.8 us to 1.4 / 4.4 / 11.1 us and ToUtf16's mixed
// text from 4.8 to 3.9 us (its others unchanged at 1.5 and 23.4 us). The
// converters kept per thread instead of opened per text took a line to
// the ANSI page from 0.82 to 0.43 us, and one from it from 0.70 to 0.32 us.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/code_page.h"
#include "platform/text.h"

namespace {

std::u16string Text(int kind) {
  std::u16string s;
  for (int i = 0; s.size() < 4096; ++i) {
    if (kind == 0) s += static_cast<char16_t>(u'a' + i % 26);
    else if (kind == 1) s += i % 16 == 15 ? u'\u00E9' : static_cast<char16_t>(u'a' + i % 26);
    else s += static_cast<char16_t>(i % 2 ? u'\u5199' : u'\uFFFD');
  }
  return s;
}

void BM_ToUtf8(benchmark::State& state) {
  const std::u16string text = Text(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(zel::ToUtf8(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_ToUtf8)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2);

void BM_ToUtf16(benchmark::State& state) {
  const std::string text = zel::ToUtf8(Text(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(zel::ToUtf16(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ToUtf16)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2);

// A line of a setup script or settings file with one accented letter, to
// and from the Western European ANSI page.
void BM_WideToAnsiLine(benchmark::State& state) {
  const std::u16string line = u"Caption=\"Impression photo QM-8200 \u00E9tendue\"";
  std::string out;
  for (auto _ : state) benchmark::DoNotOptimize(zel::WideToAnsi(line, 1252, &out));
}
BENCHMARK(BM_WideToAnsiLine);

void BM_AnsiToWideLine(benchmark::State& state) {
  const std::string line = "Caption=\"Impression photo QM-8200 \xE9tendue\"";
  std::u16string out;
  for (auto _ : state) benchmark::DoNotOptimize(zel::AnsiToWide(line, 1252, &out));
}
BENCHMARK(BM_AnsiToWideLine);

}  // namespace

BENCHMARK_MAIN();
