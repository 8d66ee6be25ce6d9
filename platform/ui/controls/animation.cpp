// The animation control: opens a frame strip, plays it on a timer of the
// window layer's clock and draws the current frame at the top left (or
// centred with ACS_CENTER) over its background.
#include "platform/ui/controls/animation.h"

#include <cstring>
#include <fstream>
#include <string>

#include "platform/atomic_file.h"
#include "platform/ui/controls/control_support.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

using namespace control;

// Plays a strip of raw frames held whole in memory, stepping through it on one window timer.
// ParseHeader is the gate for strips from memory and from disk, and Paint's offsets rely on what
// it has checked. Open fills the state, Play and Advance move the frame number, and Paint reads
// the state to draw. An empty byte vector stands for a closed control, so Play refuses it and
// Paint draws the background alone.
constexpr char kMagic[4] = {'Z', 'F', 'S', '1'};
constexpr UINT_PTR kFrameTimer = 1;

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Low byte first, the order Le32 reads: 0x01020304 is stored as 04 03 02 01. A pixel word
// 0xAARRGGBB thus lands as blue, green, red, alpha.
void PutLe32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// total is the size of the whole strip, while header may hold just its first 24 bytes, so a file
// can be checked without loading its pixels. out may be null and is written on success alone.
bool ParseHeader(std::span<const std::uint8_t> header, std::uint64_t total, FrameStripInfo* out) {
  if (header.size() < kFrameStripHeaderBytes || std::memcmp(header.data(), kMagic, 4) != 0) return false;
  FrameStripInfo info{Le32(&header[4]), Le32(&header[8]), Le32(&header[12]), Le32(&header[16])};
  if (Le32(&header[20]) != 0) return false;
  if (info.width == 0 || info.height == 0 || info.width > kFrameStripMaxSide || info.height > kFrameStripMaxSide)
    return false;
  if (info.frames == 0 || info.frames > kFrameStripMaxFrames || info.frame_ms == 0) return false;
  // Needs 64 bits: at the limits a frame takes 2048 * 2048 * 4 = 16,777,216 bytes, and 1024 of
  // them 17,179,869,184.
  const std::uint64_t frame_bytes = std::uint64_t{info.width} * info.height * 4;
  // Equality refuses both cut-off strips and trailing bytes. Five frames of 2 x 3 pixels must make
  // 24 + 5 * 24 = 144 bytes.
  if (total != kFrameStripHeaderBytes + frame_bytes * info.frames) return false;
  if (out) *out = info;
  return true;
}

// While bytes is filled, info has passed ParseHeader and frame is below info.frames, since Paint
// indexes the pixels with it unchecked. from and to matter during a run and keep their old values
// after it.
struct AnimateState : StateBase {
  FrameStripInfo info;
  std::vector<std::uint8_t> bytes;  // the whole strip; empty while closed
  std::uint32_t frame = 0, from = 0, to = 0;
  int repeats = 0;  // left after this pass; -1 for ever
  bool playing = false;
};

// Does nothing when no run is on, so a run ends with at most one ACN_STOP. The current frame stays
// on show.
void Stop(HWND h, AnimateState* s, bool notify) {
  if (!s->playing) return;
  KillTimer(h, kFrameTimer);
  s->playing = false;
  if (notify) NotifyParent(h, ACN_STOP);
}

bool Play(HWND h, AnimateState* s, int repeats, std::uint32_t from, std::uint32_t to) {
  if (s->bytes.empty()) return false;
  const std::uint32_t last = s->info.frames - 1;
  // A to of -1 arrives as 0xFFFF, being packed into 16 bits. from isn't clamped: with 10 frames,
  // to 40 becomes 9, and from 12 is then refused.
  if (to == 0xFFFF || to > last) to = last;
  if (from > to) return false;
  // Comes after the checks, so a refused request leaves the current run going. A restart sends no
  // ACN_STOP for the run it replaces.
  Stop(h, s, false);
  s->from = from;
  s->to = to;
  s->frame = from;
  s->repeats = repeats;
  InvalidateRect(h, nullptr, TRUE);
  // Needs no timer, so the parent gets no ACN_START and ACM_ISPLAYING answers FALSE.
  if (from == to && repeats != -1) return true;  // one frame shown
  s->playing = true;
  SetTimer(h, kFrameTimer, s->info.frame_ms, nullptr);
  NotifyParent(h, ACN_START);
  return true;
}

void Close(HWND h, AnimateState* s) {
  Stop(h, s, false);
  s->bytes.clear();
  s->info = {};
  // The next strip may be shorter: frame 7 kept over a strip of three would make Paint read past
  // its bytes.
  s->frame = 0;
  InvalidateRect(h, nullptr, TRUE);
}

BOOL Open(HWND h, AnimateState* s, const char16_t* path) {
  // Closing first means that a file that can't be read or parsed leaves the control empty, not on
  // the old strip.
  Close(h, s);
  if (path == nullptr) return TRUE;
  std::u16string text(path);
  std::string read;
  if (!zel::ReadWholeFile(std::filesystem::path(text), &read)) return FALSE;
  std::vector<std::uint8_t> bytes(read.begin(), read.end());
  FrameStripInfo info;
  if (!ParseFrameStrip(bytes, &info)) return FALSE;
  s->bytes = std::move(bytes);
  s->info = info;
  if (StyleOf(h) & ACS_AUTOPLAY) Play(h, s, -1, 0, 0xFFFF);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

void Advance(HWND h, AnimateState* s) {
  if (!s->playing) return;
  if (s->frame < s->to) {
    ++s->frame;
  } else if (s->repeats == -1 || s->repeats > 1) {
    if (s->repeats > 1) --s->repeats;
    s->frame = s->from;
  } else {
    Stop(h, s, true);
    return;
  }
  InvalidateRect(h, nullptr, FALSE);
}

void Paint(HWND h, AnimateState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc == nullptr) return;
  RECT r;
  GetClientRect(h, &r);
  // Transparent: the parent's static background; else the window colour.
  if (StyleOf(h) & ACS_TRANSPARENT) {
    FillRect(dc, &r, ParentBrush(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
  } else {
    FillSolid(dc, r, GetSysColor(COLOR_WINDOW));
  }
  if (!s->bytes.empty()) {
    const int w = static_cast<int>(s->info.width), ht = static_cast<int>(s->info.height);
    int x0 = 0, y0 = 0;
    if (StyleOf(h) & ACS_CENTER) {
      // Negative when the strip is wider than the window: 100 - 160 gives -30, which cuts 30
      // pixels off each side.
      x0 = (r.right - w) / 2;
      y0 = (r.bottom - ht) / 2;
    }
    const std::size_t frame_bytes = static_cast<std::size_t>(w) * ht * 4;
    const std::uint8_t* frame = s->bytes.data() + kFrameStripHeaderBytes + frame_bytes * s->frame;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // A negative height marks rows as top-down. Each call below passes one row, and 32-bit rows
    // need no padding, so a run may start at any pixel.
    bi.bmiHeader.biHeight = -1;
    // Runs of opaque pixels, row by row.
    for (int y = 0; y < ht; ++y) {
      const std::uint8_t* row = frame + static_cast<std::size_t>(y) * w * 4;
      int x = 0;
      // Alpha is a switch, not a blend: alphas 0, 0, 255, 9, 0 give one run of two pixels from x =
      // 2, both copied at full strength.
      while (x < w) {
        while (x < w && row[x * 4 + 3] == 0) ++x;
        const int start = x;
        while (x < w && row[x * 4 + 3] != 0) ++x;
        if (x > start) {
          bi.bmiHeader.biWidth = x - start;
          StretchDIBits(dc, x0 + start, y0 + y, x - start, 1, 0, 0, x - start, 1, row + start * 4,
                        static_cast<std::size_t>(x - start) * 4, &bi, sizeof(BITMAPINFOHEADER), DIB_RGB_COLORS,
                        SRCCOPY);
        }
      }
    }
  }
  EndPaint(h, &ps);
}

LRESULT AnimateProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* s = StateOf<AnimateState>(h);
  LRESULT r = 0;
  if (CommonMessage(h, s, m, w, l, &r)) return r;
  switch (m) {
    case ACM_OPENW: return Open(h, s, reinterpret_cast<const char16_t*>(l));
    case ACM_PLAY: {
      const auto v = static_cast<std::uintptr_t>(l);
      // The low word is from and the high word to: 0x00050002 plays frames 2 to 5.
      return Play(h, s, static_cast<int>(static_cast<std::intptr_t>(w) == -1 ? -1 : static_cast<int>(w)),
                  LOWORD(v), HIWORD(v))
                 ? TRUE
                 : FALSE;
    }
    case ACM_STOP: Stop(h, s, true); return TRUE;
    case ACM_ISPLAYING: return s->playing ? TRUE : FALSE;
    case WM_TIMER:
      if (w == kFrameTimer) Advance(h, s);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, s); return 0;
    case WM_NCDESTROY:
      Stop(h, s, false);
      return DefWindowProcW(h, m, w, l);
    default: return DefWindowProcW(h, m, w, l);
  }
}

}  // namespace

bool ParseFrameStrip(std::span<const std::uint8_t> bytes, FrameStripInfo* out) {
  return ParseHeader(bytes, bytes.size(), out);
}

bool ReadFrameStripInfo(const std::filesystem::path& file, FrameStripInfo* out) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return false;
  std::ifstream in(file, std::ios::binary);
  // Just the header is read; a file shorter than 24 bytes fails the read below.
  std::uint8_t header[kFrameStripHeaderBytes];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  return ParseHeader(header, size, out);
}

std::vector<std::uint8_t> BuildFrameStrip(std::uint32_t width, std::uint32_t height, std::uint32_t frame_ms,
                                          const std::vector<std::vector<std::uint32_t>>& frames) {
  std::vector<std::uint8_t> out(kMagic, kMagic + 4);
  PutLe32(&out, width);
  PutLe32(&out, height);
  PutLe32(&out, static_cast<std::uint32_t>(frames.size()));
  PutLe32(&out, frame_ms);
  PutLe32(&out, 0);
  // Each frame fills exactly width * height words: a short one is padded with 0, which is
  // transparent, and a long one is cut. The limits are not checked here, so an empty list gives a
  // header that ParseHeader refuses.
  for (const auto& f : frames)
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) PutLe32(&out, i < f.size() ? f[i] : 0);
  return out;
}

WNDPROC AnimateWindowProc() { return AnimateProc; }

}  // namespace zel::ui
