// Our preview window module as the host runs it, without a display: the
// window shows the first announced page as the render function drew it,
// with readable Print and Cancel buttons, and closes when told.
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "driver/support/preview_module_abi.h"
#include "platform/module_loader.h"
#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace {

namespace pv = zel::drv;
namespace ui = zel::ui;
using namespace std::chrono_literals;

constexpr std::int32_t kPageWidth = 1400, kPageHeight = 1000;

// The page's colours: a different one at every place of the bitmap.
std::uint32_t Pattern(int x, int y) {
  return (static_cast<std::uint32_t>(x * 7 & 0xFF) << 16) | (static_cast<std::uint32_t>(y * 5 & 0xFF) << 8) | 0x40;
}

std::atomic<int> g_renders{0};
std::atomic<int> g_answer{-100};

std::int32_t PageData(void*, std::uint32_t page, void* data, void*) {
  if (page != 1) return 0;
  std::memcpy(data, &kPageWidth, 4);
  std::memcpy(static_cast<std::uint8_t*>(data) + 4, &kPageHeight, 4);
  return 1;
}

// Draws the pattern into the caller's 32-bit top-down bitmap.
std::int32_t Render(void*, std::uint32_t page, std::int32_t, void* target, const std::int32_t*, std::int32_t) {
  if (page != 1) return 0;
  std::uint8_t* bits = nullptr;
  std::memcpy(&bits, target, sizeof bits);
  std::int32_t w = 0, h = 0;
  std::memcpy(&w, bits + 4, 4);
  std::memcpy(&h, bits + 8, 4);
  h = -h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = Pattern(x, y);
      std::memcpy(bits + 52 + 4 * (static_cast<std::size_t>(y) * w + x), &p, 4);
    }
  ++g_renders;
  return 1;
}

void Answer(void*, std::int32_t answer) { g_answer = answer; }
std::int32_t Watermark(void*, void*) { return 1; }

TEST(PreviewWindow, ShowsTheFirstPagesColoursWithReadableButtonsAndClosesWhenTold) {
  zel::test::TempRoot root;
  zel::LoadedModule module(zel::test::LibDir() / "libPreviewUiModule64.so");
  auto init = module.Function<pv::InitPreviewFn>(pv::kInitPreview);
  auto start = module.Function<pv::StartPreviewFn>(pv::kStartPreview);
  ASSERT_TRUE(init && start);
  pv::PreviewHostCallbacks host{};
  host.answer = Answer;
  host.get_page_data = PageData;
  host.render_rect = Render;
  host.get_watermark = Watermark;
  const char16_t paths[pv::kPathBlockCount * pv::kPathBlockChars] = {};
  std::atomic<void*> window{nullptr};
  std::thread preview([&] {
    // The window lives on the thread that runs it, as the host's preview thread.
    window = init(0, &host, 1, paths, paths + 13 * pv::kPathBlockChars);
    if (window) start();
  });
  const auto until = std::chrono::steady_clock::now() + 20s;
  zel::test::WaitFor([&] { return window.load() != nullptr; }, 20s, 5ms);
  const auto hwnd = static_cast<ui::HWND>(window.load());
  if (!hwnd) preview.join();
  ASSERT_NE(hwnd, nullptr);
  ui::PostMessageW(hwnd, pv::kPreviewPageReady, 1, 0);

  // The composed window: the page at its place in the client area.
  ui::POINT origin{0, 0};
  ui::ClientToScreen(hwnd, &origin);
  ui::RECT frame;
  ui::GetWindowRect(hwnd, &frame);
  const int cx = origin.x - frame.left, cy = origin.y - frame.top;
  // 1400 x 1000 fits 480 x 360 at 0.3428: 479 x 342 at (10, 10).
  const int w = 479, h = 342;
  ui::Surface shown;
  auto page_shown = [&] {
    if (!ui::ComposeWindow(hwnd, &shown)) return false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((shown.At(cx + 10 + x, cy + 10 + y) & 0xFFFFFF) != Pattern(x, y)) return false;
    return true;
  };
  // The buttons' faces hold their labels' dark glyph pixels.
  auto label_pixels = [&](int id) {
    ui::HWND button = ui::GetDlgItem(hwnd, id);
    ui::RECT r;
    if (!button || !ui::GetWindowRect(button, &r)) return 0;
    int dark = 0;
    for (int y = r.top + 4; y < r.bottom - 4; ++y)
      for (int x = r.left + 4; x < r.right - 4; ++x) {
        const std::uint32_t p = shown.At(x - frame.left, y - frame.top) & 0xFFFFFF;
        dark += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 96;
      }
    return dark;
  };
  bool same = false;
  while (!(same = page_shown() && label_pixels(1) > 10 && label_pixels(2) > 10) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  if (const char* folder = std::getenv("PREVIEW_DUMP_DIR"))
    zel::ui::DumpPng(shown, std::string(folder) + "/preview_window_headless.png");
  EXPECT_TRUE(same) << "the page's own colours, pixel for pixel, and both buttons' labels; the window's log:\n"
                    << zel::test::ReadFile(root.path() / "PreviewUi" / "log.txt");
  EXPECT_EQ(g_renders.load(), 1);
  for (const auto& [id, label] : {std::pair{1, u"Print"}, std::pair{2, u"Cancel"}}) {
    ui::HWND button = ui::GetDlgItem(hwnd, id);
    EXPECT_NE(button, nullptr) << id;
    if (button) EXPECT_EQ(ui::GetWindowTextString(button), label);
  }

  ui::SendMessageW(hwnd, pv::kPreviewClose, 0, 0);
  preview.join();
  EXPECT_FALSE(ui::IsWindow(hwnd));
  EXPECT_EQ(g_answer.load(), -100) << "no answer was given";
}

}  // namespace
