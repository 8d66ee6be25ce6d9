// A preview user-interface module of our own (the real one lies outside the
// suite): makes the bitmap files of the watermarks from their creation
// texts, and shows the preview window the preview host starts.
//
// Watermarks: the information block holds the text (256 UTF-16 units at 0),
// the frame (u32 at 512: 0 none, 1 circle, 2 square) and the angle (i32 at
// 516). The bitmap is a 1-bit image whose width follows the text's length,
// square when framed, with its frame drawn; glyphs are not drawn.
//
// Preview window: a top-level window that shows the first announced page
// (the host's page data and render functions into a 32-bit bitmap) with
// Print (the host's answer 1) and Cancel (its cancel and release). Every
// message and callback result is a line of <root>/PreviewUi/log.txt; when
// <root>/PreviewUi/fixture.ini says [Preview] Answer=print, cancel or
// decline, the window gives that answer itself after the final
// announcement.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "driver/support/preview_module_abi.h"
#include "platform/atomic_file.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/gdi_types.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace {

constexpr std::size_t kTextUnits = 256;
constexpr std::size_t kFrameAt = 512;
constexpr std::size_t kAngleAt = 516;
constexpr std::int32_t kCellWidth = 24;
constexpr std::int32_t kHeight = 40;

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) { std::memcpy(&b[at], &v, 2); }
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); }

namespace ui = zel::ui;
namespace abi = zel::drv;

// The preview window's state: one preview a process.
struct Preview {
  const abi::PreviewHostCallbacks* host = nullptr;
  ui::HWND window = nullptr;
  std::vector<std::uint8_t> page;  // the first page's 32-bit bitmap (header and rows)
  std::int32_t page_width = 0, page_height = 0;
  std::u16string answer;           // the fixture's answer after the final announcement
};
Preview g_preview;
std::mutex g_log_lock;

constexpr int kPrintButton = 1;
constexpr int kCancelButton = 2;
constexpr std::int32_t kViewWidth = 480, kViewHeight = 360;
constexpr std::int32_t kScaleUnit = 10000;  // the host divides the scale by this

std::filesystem::path PreviewFolder() { return zel::MachineRoot() / "PreviewUi"; }

void Log(const std::string& line) {
  std::lock_guard lk(g_log_lock);
  std::filesystem::create_directories(PreviewFolder());
  std::ofstream(PreviewFolder() / "log.txt", std::ios::app) << line << "\n";
}

// The first page drawn to fit the view: the page data's extents, one
// rectangle of the whole page at the scale that fits.
void RenderFirstPage() {
  std::uint8_t data[abi::kPageDataSize] = {};
  std::uint8_t extra[abi::kPageDataExtra] = {};
  const std::int32_t got = g_preview.host->get_page_data(nullptr, 1, data, extra);
  std::int32_t width = 0, height = 0;
  std::memcpy(&width, data, 4);
  std::memcpy(&height, data + 4, 4);
  Log("page-data " + std::to_string(got) + " " + std::to_string(width) + "x" + std::to_string(height));
  if (!got || width <= 0 || height <= 0) return;
  const std::int64_t scale = std::min<std::int64_t>(std::int64_t{kViewWidth} * kScaleUnit / width,
                                                    std::int64_t{kViewHeight} * kScaleUnit / height);
  const std::int32_t w = static_cast<std::int32_t>(std::max<std::int64_t>(1, width * scale / kScaleUnit));
  const std::int32_t h = static_cast<std::int32_t>(std::max<std::int64_t>(1, height * scale / kScaleUnit));
  // A top-down 32-bit bitmap with its colour masks, the target record the
  // render functions draw into: a cleared header (no colour table), white
  // rows.
  std::vector<std::uint8_t> bits(52 + std::size_t{4} * w * h, 0xFF);
  std::fill(bits.begin(), bits.begin() + 52, std::uint8_t{0});
  Put32(bits, 0, 40);
  Put32(bits, 4, static_cast<std::uint32_t>(w));
  Put32(bits, 8, static_cast<std::uint32_t>(-h));
  Put16(bits, 12, 1);
  Put16(bits, 14, 32);
  Put32(bits, 16, 3);
  Put32(bits, 20, 0);
  Put32(bits, 40, 0xFF0000);
  Put32(bits, 44, 0xFF00);
  Put32(bits, 48, 0xFF);
  std::vector<std::uint8_t> target(16, 0);
  void* bits_at = bits.data();
  std::memcpy(target.data(), &bits_at, sizeof bits_at);
  Put32(target, 8, static_cast<std::uint32_t>(bits.size()));
  const std::int32_t rect[4] = {0, 0, width, height};
  const std::int32_t drawn = g_preview.host->render_rect(nullptr, 1, 0, target.data(), rect, static_cast<std::int32_t>(scale));
  Log("render " + std::to_string(drawn) + " " + std::to_string(w) + "x" + std::to_string(h));
  if (!drawn) return;
  g_preview.page = std::move(bits);
  g_preview.page_width = w;
  g_preview.page_height = h;
  ui::InvalidateRect(g_preview.window, nullptr, ui::TRUE);
}

void GiveAnswer(const std::u16string& answer) {
  if (answer == u"print") {
    g_preview.host->answer(nullptr, 1);
    Log("answer 1");
  } else if (answer == u"decline") {
    g_preview.host->answer(nullptr, 0);
    Log("answer 0");
  } else if (answer == u"cancel") {
    Log("cancel " + std::to_string(g_preview.host->cancel_and_release(nullptr, 0, 0, 0, 0)));
  }
}

ui::LRESULT CALLBACK_PreviewProc(ui::HWND hwnd, ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case abi::kPreviewPageReady:
      if (static_cast<ui::LPARAM>(w) == -1 && l == -1) {
        Log("final");
        std::vector<std::uint8_t> watermark(abi::kWatermarkRecord, 0xEE);
        const std::int32_t rc = g_preview.host->get_watermark(nullptr, watermark.data());
        const bool untouched = std::all_of(watermark.begin(), watermark.end(), [](std::uint8_t b) { return b == 0xEE; });
        Log("watermark " + std::to_string(rc) + (untouched ? " untouched" : " copied"));
        GiveAnswer(g_preview.answer);
      } else {
        Log("page " + std::to_string(w));
        if (w == 1) RenderFirstPage();
      }
      return 0;
    case abi::kPreviewClose:
      Log("close");
      ui::DestroyWindow(hwnd);
      return 0;
    case ui::WM_COMMAND:
      if ((w & 0xFFFF) == kPrintButton) GiveAnswer(u"print");
      if ((w & 0xFFFF) == kCancelButton) GiveAnswer(u"cancel");
      return 0;
    case ui::WM_PAINT: {
      ui::PAINTSTRUCT ps;
      ui::HDC dc = ui::BeginPaint(hwnd, &ps);
      if (!g_preview.page.empty())
        ui::StretchDIBits(dc, 10, 10, g_preview.page_width, g_preview.page_height, 0, 0, g_preview.page_width,
                          g_preview.page_height, g_preview.page.data() + 52, g_preview.page.size() - 52,
                          reinterpret_cast<const ui::BITMAPINFO*>(g_preview.page.data()), 52, ui::DIB_RGB_COLORS,
                          ui::SRCCOPY);
      ui::EndPaint(hwnd, &ps);
      return 0;
    }
    case ui::WM_DESTROY:
      g_preview.window = nullptr;
      ui::PostQuitMessage(0);
      return 0;
    default:
      return ui::DefWindowProcW(hwnd, msg, w, l);
  }
}

}  // namespace

extern "C" {

ZEL_EXPORT std::uint32_t GetDLLVersion() { return 0x00010000; }

ZEL_EXPORT void* InitPreview(std::intptr_t, const abi::PreviewHostCallbacks* host, std::int32_t flag,
                             const char16_t* paths, const char16_t* stamp) {
  if (!host || !paths) return nullptr;
  g_preview = Preview{};
  g_preview.host = host;
  g_preview.answer = zel::ProfileGet(PreviewFolder() / "fixture.ini", u"Preview", u"Answer").value_or(u"");
  Log("init flag=" + std::to_string(flag) + " stamp=" + std::to_string(stamp && stamp[0] ? 1 : 0));
  // The buttons' class.
  ui::RegisterPredefinedClasses();
  ui::WNDCLASSEXW cls;
  cls.lpfnWndProc = CALLBACK_PreviewProc;
  cls.lpszClassName = u"QM8200PreviewWindow";
  cls.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(ui::COLOR_BTNFACE + 1));
  ui::RegisterClassExW(&cls);
  ui::HWND window = ui::CreateWindowExW(0, u"QM8200PreviewWindow", u"Print Preview", ui::WS_OVERLAPPEDWINDOW, 40, 40,
                                        kViewWidth + 40, kViewHeight + 90, nullptr, nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  ui::CreateWindowExW(0, u"BUTTON", u"Print", ui::WS_CHILD | ui::WS_VISIBLE | ui::BS_DEFPUSHBUTTON, kViewWidth - 180,
                      kViewHeight + 20, 90, 26, window, reinterpret_cast<ui::HMENU>(kPrintButton), nullptr, nullptr);
  ui::CreateWindowExW(0, u"BUTTON", u"Cancel", ui::WS_CHILD | ui::WS_VISIBLE | ui::BS_PUSHBUTTON, kViewWidth - 80,
                      kViewHeight + 20, 90, 26, window, reinterpret_cast<ui::HMENU>(kCancelButton), nullptr, nullptr);
  g_preview.window = window;
  return window;
}

ZEL_EXPORT void StartPreview() {
  if (!g_preview.window) return;
  // On a display the window is shown there (the host has no window).
  const bool presented = ui::StartPresenterIfWanted();
  ui::ShowWindow(g_preview.window, ui::SW_SHOW);
  ui::MSG msg;
  while (ui::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ui::TranslateMessage(&msg);
    ui::DispatchMessageW(&msg);
  }
  if (presented) ui::StopPresenter();
  Log("end");
}


ZEL_EXPORT std::int32_t PreParseWBFCreateInfo(const char16_t* text, void* block) {
  if (text == nullptr || block == nullptr) return 0;
  // text, frame keyword, angle: each followed by a comma.
  std::u16string fields[3];
  int field = 0;
  for (const char16_t* p = text; *p != 0 && field < 3; ++p) {
    if (*p == u',') {
      ++field;
    } else {
      fields[field].push_back(*p);
    }
  }
  if (field < 3 || fields[0].empty() || fields[0].size() >= kTextUnits) return 0;
  auto* b = static_cast<std::uint8_t*>(block);
  std::memcpy(b, fields[0].data(), 2 * fields[0].size());
  const std::uint32_t frame = fields[1] == u"CIRCLE" ? 1 : fields[1] == u"SQUARE" ? 2 : 0;
  std::int32_t angle = 0;
  for (char16_t c : fields[2]) {
    if (c < u'0' || c > u'9' || angle > 3600) return 0;
    angle = angle * 10 + (c - u'0');
  }
  std::memcpy(b + kFrameAt, &frame, 4);
  std::memcpy(b + kAngleAt, &angle, 4);
  return 1;
}

ZEL_EXPORT std::int32_t PreCreateTextWBF(void* /*resource_module*/, const void* block, const char16_t* path) {
  if (block == nullptr || path == nullptr) return 0;
  const auto* b = static_cast<const std::uint8_t*>(block);
  std::int32_t units = 0;
  while (units < static_cast<std::int32_t>(kTextUnits) - 1 && (b[2 * units] | b[2 * units + 1]) != 0) ++units;
  if (units == 0) return 0;
  std::uint32_t frame = 0;
  std::memcpy(&frame, b + kFrameAt, 4);
  std::int32_t width = units * kCellWidth + 16, height = kHeight;
  if (frame != 0) width = height = std::max(width, height);
  const std::int32_t stride = ((width + 31) / 32) * 4;
  const std::size_t pixels = 14 + 40 + 8;
  std::vector<std::uint8_t> f(pixels + static_cast<std::size_t>(stride) * height, 0);
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, static_cast<std::uint32_t>(f.size()));
  Put32(f, 10, static_cast<std::uint32_t>(pixels));
  Put32(f, 14, 40);
  Put32(f, 18, static_cast<std::uint32_t>(width));
  Put32(f, 22, static_cast<std::uint32_t>(height));
  Put16(f, 26, 1);
  Put16(f, 28, 1);
  Put32(f, 34, static_cast<std::uint32_t>(stride) * height);
  Put32(f, 46, 2);
  // Palette: white (index 1), black (index 0) for the frame.
  Put32(f, 58, 0x00FFFFFF);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const bool edge = frame != 0 && (x < 2 || y < 2 || x >= width - 2 || y >= height - 2);
      if (!edge) f[pixels + static_cast<std::size_t>(y) * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return zel::WriteFileAtomic(zel::PathFromU16(path), std::string(f.begin(), f.end()), false) ? 1 : 0;
}

}  // extern "C"
