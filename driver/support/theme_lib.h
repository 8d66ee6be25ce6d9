#pragma once
// The visual-styles library, loaded on demand, with its functions bound by
// name on first use. Made without a module it loads "UxTheme.dll" from the
// system folder and frees it again; no such library exists on this system,
// so every call answers 0 and the themed branches take their classic form.
#include <cstdint>

#include "platform/ui/window/window_types.h"

class CThemeLib {
 public:
  using HTHEME = void*;

  // A module handle to share, or null for the system folder's library.
  explicit CThemeLib(void* module = nullptr);
  ~CThemeLib();
  CThemeLib(const CThemeLib&) = delete;
  CThemeLib& operator=(const CThemeLib&) = delete;

  int IsLoaded() const { return module_ != nullptr; }
  void* Module() const { return module_; }

  // Each answers 0 when the library or the function is missing.
  int IsThemeActive();
  HTHEME OpenThemeData(zel::ui::HWND window, const char16_t* class_list);
  int CloseThemeData(HTHEME theme);
  // ETDT_ENABLE 6, ETDT_DISABLE 1.
  int EnableThemeDialogTexture(zel::ui::HWND window, unsigned flags);
  int IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state);
  int DrawThemeParentBackground(zel::ui::HWND window, zel::ui::HDC dc, const zel::ui::RECT* rect);
  int DrawThemeBackground(HTHEME theme, zel::ui::HDC dc, int part, int state, const zel::ui::RECT* rect,
                          const zel::ui::RECT* clip);
  zel::ui::COLORREF GetThemeSysColor(HTHEME theme, int color_id);
  int DrawThemeText(HTHEME theme, zel::ui::HDC dc, int part, int state, const char16_t* text, int length,
                    unsigned flags, unsigned flags2, const zel::ui::RECT* rect);

 private:
  void* Bind(int index, const char* name);

  void* module_ = nullptr;
  int owned_ = 0;
  void* functions_[9] = {};
  bool tried_[9] = {};
};
