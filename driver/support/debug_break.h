#pragma once
// The failure hook of the driver's bounded text functions.

namespace zel::drv {

// On its first call in a process reads the 32-bit value "NVDRV_DEBUG" of the
// current user's key "SOFTWARE\NORVO\PRINTER" and remembers bit 0. While that
// bit is on, every call stops in the debugger attached to the process; with
// no debugger attached it does nothing, so a program that loads the driver
// is never stopped by the trap.
void DebugBreakIfEnabled();

// True while a debugger (tracer) is attached to this process.
bool DebuggerAttached();

namespace debug_break_detail {
// Forgets the value read, so that the next call reads it again (tests).
void Reset();
// Whether the value read had bit 0 set (reads it when not read yet).
bool Enabled();
}  // namespace debug_break_detail

}  // namespace zel::drv
