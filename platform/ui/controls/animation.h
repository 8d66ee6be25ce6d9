#pragma once
// The animation control plays a frame strip, a file format of our own:
// a 24-byte header and then the frames, each width x height 32-bit pixels
// (blue, green, red, alpha bytes), rows top-down. Header, little-endian:
// the magic "ZFS1", width, height, frame count, milliseconds a frame and a
// reserved word (0). A pixel with alpha 0 lets the background through.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/ui/window/window_types.h"

namespace zel::ui {

inline const char16_t* ANIMATE_CLASSW() { return u"SysAnimate32"; }

constexpr DWORD ACS_CENTER = 0x1;
constexpr DWORD ACS_TRANSPARENT = 0x2;
constexpr DWORD ACS_AUTOPLAY = 0x4;
constexpr DWORD ACS_TIMER = 0x8;

// ACM_OPENW: lParam the strip's path, or 0 to close; answers TRUE when the
// strip was opened. ACM_PLAY: wParam repeats (-1 for ever), lParam
// MAKELONG(from, to) (to -1: the last frame). ACM_STOP. ACM_ISPLAYING.
constexpr UINT ACM_PLAY = WM_USER + 101;
constexpr UINT ACM_STOP = WM_USER + 102;
constexpr UINT ACM_OPENW = WM_USER + 103;
constexpr UINT ACM_ISPLAYING = WM_USER + 104;
// Notification codes in WM_COMMAND.
constexpr UINT ACN_START = 1;
constexpr UINT ACN_STOP = 2;

struct FrameStripInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t frames = 0;
  std::uint32_t frame_ms = 0;
};

inline constexpr std::size_t kFrameStripHeaderBytes = 24;
// Largest sides and frame count a strip may have.
inline constexpr std::uint32_t kFrameStripMaxSide = 2048;
inline constexpr std::uint32_t kFrameStripMaxFrames = 1024;

// Reads and checks a whole strip's header: magic, reserved word, sides and
// count within the limits, a frame time of 1 ms or more, and exactly the
// announced frame bytes after the header.
bool ParseFrameStrip(std::span<const std::uint8_t> bytes, FrameStripInfo* out);
// The header of a strip file (its size checked against the file's).
bool ReadFrameStripInfo(const std::filesystem::path& file, FrameStripInfo* out);
// A strip's bytes from frames of width x height pixel words each.
std::vector<std::uint8_t> BuildFrameStrip(std::uint32_t width, std::uint32_t height, std::uint32_t frame_ms,
                                          const std::vector<std::vector<std::uint32_t>>& frames);

WNDPROC AnimateWindowProc();

}  // namespace zel::ui
