/*
 * Keeps one process-wide table of window metrics, work area, non-client sizes and double-click
 * time behind a single mutex. Readers copy values out under that lock and setters write entries in
 * place. The remembered screen is kept apart from the metrics derived from it: Reset fills the
 * fixed entries and then has ApplyScreen derive the rest, so a reset keeps the current screen. The
 * mutex is not recursive and SetScreenSize is called while it is held, so that call must not come
 * back into these functions.
 */
#include "platform/ui/window/system_metrics.h"

#include <array>
#include <mutex>

#include "platform/ui/gdi/device_context.h"

namespace zel::ui {
namespace {

NONCLIENTMETRICSW DefaultNonClient() {
  NONCLIENTMETRICSW m;
  m.iBorderWidth = 1;
  m.iScrollWidth = 17;
  m.iScrollHeight = 17;
  m.iCaptionWidth = 18;
  m.iCaptionHeight = 18;
  m.iSmCaptionWidth = 12;
  m.iSmCaptionHeight = 15;
  m.iMenuWidth = 18;
  m.iMenuHeight = 18;
  for (LOGFONTW* f : {&m.lfCaptionFont, &m.lfSmCaptionFont, &m.lfMenuFont, &m.lfStatusFont, &m.lfMessageFont}) {
    f->lfHeight = -12;
    f->lfWeight = 400;
    // The array includes its terminating zero, so the copy leaves lfFaceName terminated.
    const char16_t face[] = u"MS Shell Dlg";
    std::copy(std::begin(face), std::end(face), f->lfFaceName);
  }
  m.lfCaptionFont.lfWeight = 700;
  return m;
}

constexpr int kDefaultScreenWidth = 1920;
constexpr int kDefaultScreenHeight = 1080;
constexpr int kTaskbarHeight = 40;

RECT DefaultWorkArea() { return RECT{0, 0, kDefaultScreenWidth, kDefaultScreenHeight - kTaskbarHeight}; }

struct Table {
  std::mutex m;
  std::array<int, kSystemMetricCount> metrics{};
  RECT work_area;
  NONCLIENTMETRICSW nonclient;
  UINT double_click = 500;
  // The screen windows lie on: the X display's once the presenter has
  // connected, else 1920 x 1080 with a 40-pixel taskbar at the bottom.
  int screen_width = kDefaultScreenWidth;
  int screen_height = kDefaultScreenHeight;
  RECT screen_work = DefaultWorkArea();
  // Needs SM_CYCAPTION to be set already, because the full-screen height subtracts it: by default
  // 1040 - 19 = 1021. The largest track size is the screen plus 12, so 1932 x 1092. It overwrites
  // work_area, so a rectangle from SetWorkArea lasts only until the next call.
  void ApplyScreen() {
    metrics[SM_CXSCREEN] = screen_width;
    metrics[SM_CYSCREEN] = screen_height;
    metrics[SM_CXFULLSCREEN] = screen_work.right - screen_work.left;
    metrics[SM_CYFULLSCREEN] = screen_work.bottom - screen_work.top - metrics[SM_CYCAPTION];
    metrics[SM_CXMAXTRACK] = screen_width + 12;
    metrics[SM_CYMAXTRACK] = screen_height + 12;
    work_area = screen_work;
    SetScreenSize(screen_width, screen_height);
  }
  void Reset() {
    // Entries not named below read as 0, SM_CXPADDEDBORDER among them.
    metrics.fill(0);
    metrics[SM_CXVSCROLL] = metrics[SM_CYHSCROLL] = 17;
    metrics[SM_CYCAPTION] = 19;
    metrics[SM_CXBORDER] = metrics[SM_CYBORDER] = 1;
    metrics[SM_CXDLGFRAME] = metrics[SM_CYDLGFRAME] = 3;
    metrics[SM_CXICON] = metrics[SM_CYICON] = 32;
    metrics[SM_CXCURSOR] = metrics[SM_CYCURSOR] = 32;
    metrics[SM_CXFRAME] = metrics[SM_CYFRAME] = 4;
    metrics[SM_CXDOUBLECLK] = metrics[SM_CYDOUBLECLK] = 4;
    metrics[SM_CXEDGE] = metrics[SM_CYEDGE] = 2;
    metrics[SM_CXSMICON] = metrics[SM_CYSMICON] = 16;
    metrics[SM_CMONITORS] = 1;
    metrics[SM_NETWORK] = 1;
    nonclient = DefaultNonClient();
    double_click = 500;
    ApplyScreen();
  }
  // Member initialisers run before this body, so Reset already finds the default screen in place.
  Table() { Reset(); }
};

Table& State() {
  static auto* t = new Table();
  return *t;
}

}  // namespace

int GetSystemMetrics(int index) {
  std::lock_guard<std::mutex> lock(State().m);
  return index >= 0 && index < kSystemMetricCount ? State().metrics[static_cast<std::size_t>(index)] : 0;
}

void SetSystemMetric(int index, int value) {
  if (index < 0 || index >= kSystemMetricCount) return;
  std::lock_guard<std::mutex> lock(State().m);
  // Only the metric changes, not screen_width or screen_height, so the next ApplyScreen puts the
  // remembered size back.
  State().metrics[static_cast<std::size_t>(index)] = value;
  if (index == SM_CXSCREEN || index == SM_CYSCREEN)
    SetScreenSize(State().metrics[SM_CXSCREEN], State().metrics[SM_CYSCREEN]);
}

void ResetSystemMetrics() {
  std::lock_guard<std::mutex> lock(State().m);
  State().Reset();
}

void SetScreen(int width, int height, const RECT& work) {
  if (width <= 0 || height <= 0) return;
  std::lock_guard<std::mutex> lock(State().m);
  Table& t = State();
  t.screen_width = width;
  t.screen_height = height;
  // A work area that is empty or leaves the screen counts as the whole screen.
  const bool inside = work.left >= 0 && work.top >= 0 && work.right <= width && work.bottom <= height &&
                      work.left < work.right && work.top < work.bottom;
  // On a 1920 x 1080 screen {0, 0, 1920, 1040} is kept, while {0, 0, 2000, 1040} becomes {0, 0,
  // 1920, 1080}.
  t.screen_work = inside ? work : RECT{0, 0, width, height};
  t.ApplyScreen();
}

void ResetScreen() {
  std::lock_guard<std::mutex> lock(State().m);
  Table& t = State();
  t.screen_width = kDefaultScreenWidth;
  t.screen_height = kDefaultScreenHeight;
  t.screen_work = DefaultWorkArea();
  t.ApplyScreen();
}

BOOL SystemParametersInfoW(UINT action, UINT, void* out, UINT) {
  if (out == nullptr) return 0;
  std::lock_guard<std::mutex> lock(State().m);
  switch (action) {
    case SPI_GETWORKAREA: *static_cast<RECT*>(out) = State().work_area; return 1;
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICSW*>(out);
      // Checked before anything is written: a caller with another cbSize gets 0 and an untouched
      // struct.
      if (m->cbSize != sizeof(NONCLIENTMETRICSW)) return 0;
      *m = State().nonclient;
      return 1;
    }
    default: return 0;
  }
}

void SetWorkArea(const RECT& r) {
  std::lock_guard<std::mutex> lock(State().m);
  State().work_area = r;
}

void SetNonClientMetrics(const NONCLIENTMETRICSW& m) {
  std::lock_guard<std::mutex> lock(State().m);
  State().nonclient = m;
  // The stored struct is copied out whole by SystemParametersInfoW, so its size field must hold
  // whatever the caller passed.
  State().nonclient.cbSize = sizeof(NONCLIENTMETRICSW);
}

UINT GetDoubleClickTime() {
  std::lock_guard<std::mutex> lock(State().m);
  return State().double_click;
}

void SetDoubleClickTime(UINT ms) {
  std::lock_guard<std::mutex> lock(State().m);
  State().double_click = ms;
}

}  // namespace zel::ui
