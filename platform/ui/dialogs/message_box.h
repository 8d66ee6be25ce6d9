#pragma once
// The standard message box: a modal dialog of the layer with the text, an
// icon and the buttons of its type, its owner disabled meanwhile and active
// after (MB_TASKMODAL without an owner: every other top-level window of the
// thread). Escape and Close give Cancel, or OK on an OK-only box, and nothing
// where the box has no Cancel button; a Close item deleted from its system
// menu keeps the title bar's close from closing it.
#include <cstdint>
#include <vector>

#include "platform/ui/window/window_types.h"

namespace zel::ui {

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The button's ID, 0 when the box could not be made.
int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type);
// Recorded (and rung by a presenter); TRUE.
BOOL MessageBeep(UINT type);
// The beeps since the last call, oldest first.
std::vector<UINT> TakeMessageBeeps();
// How many beeps there have been (the presenter rings for each new one).
std::uint64_t MessageBeepCount();

// A tone of the frequency (Hz) and length (ms): recorded, never sounded;
// FALSE for a frequency outside 37 to 32767 Hz.
struct BeepTone {
  DWORD frequency;
  DWORD duration;
  bool operator==(const BeepTone&) const = default;
};
BOOL Beep(DWORD frequency, DWORD duration);
// The tones since the last call, oldest first.
std::vector<BeepTone> TakeBeeps();

}  // namespace zel::ui
