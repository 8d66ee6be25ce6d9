/*
 * Reaches the visual-styles functions through pointers looked up by name, so nothing links to the
 * library. The constructor borrows the caller's module or loads its own, and the destructor frees
 * only what was loaded here. Each wrapper asks Bind for its slot, calls through the pointer if
 * there is one, and otherwise answers 0 or null.
 */
#include "driver/support/theme_lib.h"

#include <string>

#include "platform/module_loader.h"
#include "platform/root.h"

namespace ui = zel::ui;

namespace {

using IsActiveFn = int (*)();
using OpenFn = void* (*)(ui::HWND, const char16_t*);
using CloseFn = long (*)(void*);
using TextureFn = long (*)(ui::HWND, unsigned);
using TransparentFn = int (*)(void*, int, int);
using ParentFn = long (*)(ui::HWND, ui::HDC, const ui::RECT*);
using BackgroundFn = long (*)(void*, ui::HDC, int, int, const ui::RECT*, const ui::RECT*);
using SysColorFn = ui::COLORREF (*)(void*, int);
using TextFn = long (*)(void*, ui::HDC, int, int, const char16_t*, int, unsigned, unsigned, const ui::RECT*);

// These index both functions_ and tried_, which hold 9 entries; another slot needs both arrays
// enlarged.
enum Slot { kIsActive, kOpen, kClose, kTexture, kTransparent, kParent, kBackground, kSysColor, kText };

}  // namespace

CThemeLib::CThemeLib(void* module) : module_(module) {
  // A module passed in is borrowed: owned_ stays 0, and the caller must keep it loaded for as long
  // as this object is used.
  if (module_) return;
  // "%s\%s" of the system folder and the library's name, within 260.
  const std::string path = (zel::SystemFolder() / "UxTheme.dll").string();
  // A path too long leaves module_ null, the same state as a library that fails to load.
  if (path.size() >= 260) return;
  module_ = zel::LoadModule(path);
  owned_ = module_ != nullptr;
}

CThemeLib::~CThemeLib() {
  if (owned_ && module_) zel::FreeModule(module_);
}

void* CThemeLib::Bind(int index, const char* name) {
  if (!module_) return nullptr;
#if ZEL_DRIVER_QUEUE
  // The queue's dialogs take only these two: every other call answers as
  // with visual styles off.
  if (index != kIsActive && index != kTexture) return nullptr;
#endif
  if (!tried_[index]) {
    // Marked before the lookup, so a name that is not found is also remembered and not searched
    // for again.
    tried_[index] = true;
    functions_[index] = zel::GetModuleSymbol(module_, name);
  }
  return functions_[index];
}

int CThemeLib::IsThemeActive() {
  auto fn = reinterpret_cast<IsActiveFn>(Bind(kIsActive, "IsThemeActive"));
  return fn && fn() ? 1 : 0;
}

CThemeLib::HTHEME CThemeLib::OpenThemeData(ui::HWND window, const char16_t* class_list) {
  auto fn = reinterpret_cast<OpenFn>(Bind(kOpen, "OpenThemeData"));
  return fn ? fn(window, class_list) : nullptr;
}

int CThemeLib::CloseThemeData(HTHEME theme) {
  auto fn = reinterpret_cast<CloseFn>(Bind(kClose, "CloseThemeData"));
  // The library answers 0 for success, so the comparison turns that into 1 and any other code into
  // 0.
  return fn && theme ? fn(theme) == 0 : 0;
}

int CThemeLib::EnableThemeDialogTexture(ui::HWND window, unsigned flags) {
  auto fn = reinterpret_cast<TextureFn>(Bind(kTexture, "EnableThemeDialogTexture"));
  return fn ? fn(window, flags) == 0 : 0;
}

int CThemeLib::IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state) {
  auto fn = reinterpret_cast<TransparentFn>(Bind(kTransparent, "IsThemeBackgroundPartiallyTransparent"));
  // This answer is already a truth value and passes through unchanged.
  return fn && theme ? fn(theme, part, state) : 0;
}

int CThemeLib::DrawThemeParentBackground(ui::HWND window, ui::HDC dc, const ui::RECT* rect) {
  auto fn = reinterpret_cast<ParentFn>(Bind(kParent, "DrawThemeParentBackground"));
  return fn ? fn(window, dc, rect) == 0 : 0;
}

int CThemeLib::DrawThemeBackground(HTHEME theme, ui::HDC dc, int part, int state, const ui::RECT* rect,
                                   const ui::RECT* clip) {
  auto fn = reinterpret_cast<BackgroundFn>(Bind(kBackground, "DrawThemeBackground"));
  return fn && theme ? fn(theme, dc, part, state, rect, clip) == 0 : 0;
}

ui::COLORREF CThemeLib::GetThemeSysColor(HTHEME theme, int color_id) {
  auto fn = reinterpret_cast<SysColorFn>(Bind(kSysColor, "GetThemeSysColor"));
  // 0 is also the colour black, so callers cannot tell that from a missing function.
  return fn && theme ? fn(theme, color_id) : 0;
}

int CThemeLib::DrawThemeText(HTHEME theme, ui::HDC dc, int part, int state, const char16_t* text, int length,
                             unsigned flags, unsigned flags2, const ui::RECT* rect) {
  auto fn = reinterpret_cast<TextFn>(Bind(kText, "DrawThemeText"));
  return fn && theme ? fn(theme, dc, part, state, text, length, flags, flags2, rect) == 0 : 0;
}
