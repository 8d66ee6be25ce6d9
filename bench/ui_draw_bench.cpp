// The drawing layer beside a plain memory copy of the same bytes: a full-HD
// SRCCOPY, a stretch of it to half size, and a 2000-character DrawText in
// DejaVu Sans.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/text_draw.h"

namespace {

using namespace zel::ui;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Canvas {
  HDC dc;
  HBITMAP bm;
  Canvas(int w, int h) {
    dc = CreateCompatibleDC(GetScreenDC());
    bm = CreateBitmap(w, h, 1, 32, nullptr);
    SelectObject(dc, bm);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bm->surface.Set(x, y, static_cast<std::uint32_t>(x * 31 + y * 17) & 0xFFFFFF);
  }
  ~Canvas() {
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteDC(dc);
    DeleteObject(bm);
  }
};

void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint32_t> a(static_cast<std::size_t>(kWidth) * kHeight, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(a.size() * 4));
}
BENCHMARK(BM_Memcpy);

void BM_SrcCopy(benchmark::State& state) {
  Canvas src(kWidth, kHeight), dst(kWidth, kHeight);
  for (auto _ : state) {
    BitBlt(dst.dc, 0, 0, kWidth, kHeight, src.dc, 0, 0, SRCCOPY);
    benchmark::DoNotOptimize(dst.bm->surface.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(kWidth) * kHeight * 4);
}
BENCHMARK(BM_SrcCopy);

void BM_StretchHalf(benchmark::State& state) {
  Canvas src(kWidth, kHeight), dst(kWidth / 2, kHeight / 2);
  SetStretchBltMode(dst.dc, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    StretchBlt(dst.dc, 0, 0, kWidth / 2, kHeight / 2, src.dc, 0, 0, kWidth, kHeight, SRCCOPY);
    benchmark::DoNotOptimize(dst.bm->surface.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(kWidth) * kHeight * 4);
}
BENCHMARK(BM_StretchHalf)->Arg(COLORONCOLOR)->Arg(HALFTONE);

void BM_DrawText2000(benchmark::State& state) {
  UseTestFont(false);
  Canvas page(800, 600);
  LOGFONTW lf;
  lf.lfHeight = -12;
  const std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(page.dc, font);
  SetBkMode(page.dc, TRANSPARENT);
  std::u16string text;
  const std::u16string words = u"ink level of the cyan cartridge ";
  while (text.size() < 2000) text += words;
  text.resize(2000);
  for (auto _ : state) {
    RECT r{0, 0, 800, 600};
    benchmark::DoNotOptimize(DrawTextW(page.dc, text, &r, DT_WORDBREAK));
  }
  SelectObject(page.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}
BENCHMARK(BM_DrawText2000);

}  // namespace

BENCHMARK_MAIN();
