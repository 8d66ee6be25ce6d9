#pragma once
// The message hook that lets the modeless user-colour window take its
// dialog keys while the sheet's loop runs: a process-wide table of 16
// entries, one per thread, each thread touching only its own.
#include "platform/ui/window/window_types.h"

// Hooks the thread's message retrieval for the window; 0 when every entry
// of the table is taken by another thread.
int HookUserColorWindow(zel::ui::HWND window);
// Unhooks the thread's entry and frees it.
void UnhookUserColorWindow();
