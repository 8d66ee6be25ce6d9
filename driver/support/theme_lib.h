#pragma once
// The visual-styles library, loaded on demand. No such library exists on
// this system: the loader finds none, every themed branch takes its classic
// form and the texture calls do nothing.
#include "platform/ui/window/window_types.h"

class CThemeLib {
 public:
  // A module path, or null for the system folder's library.
  explicit CThemeLib(const char16_t* module = nullptr) { (void)module; }
  int IsLoaded() const { return 0; }
  int IsThemeActive() const { return 0; }
  // ETDT_ENABLE 6, ETDT_DISABLE 1; 0 without the library.
  int EnableThemeDialogTexture(zel::ui::HWND, unsigned) const { return 0; }
};
