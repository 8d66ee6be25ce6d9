#pragma once
// Themed drawing of owner-drawn buttons and of an edit with its sign
// button: each control is subclassed and keeps its skin record in
// GWLP_USERDATA. Without a visual-styles library nothing themed is drawn
// and the callers keep their classic drawing.
#include "driver/support/theme_lib.h"
#include "platform/ui/window/window_types.h"

class CButtonSkin {
 public:
  // Button states of the theme.
  enum State { kNormal = 1, kHot = 2, kPressed = 3, kDisabled = 4, kDefault = 5 };

  // Subclasses the button with a record sharing the page's library.
  static void Attach(zel::ui::HWND button, CThemeLib* theme);
  static void Detach(zel::ui::HWND button);
  // Draws the themed push-button background of an owner-drawn item; 1 when
  // drawn.
  static int GetDrawState(const zel::ui::DRAWITEMSTRUCT* item, int pressed);

  // The record a control keeps, or null.
  static CButtonSkin* Of(zel::ui::HWND window);

  CThemeLib library;
  zel::ui::HWND window = nullptr;
  CThemeLib::HTHEME theme = nullptr;
  zel::ui::WNDPROC previous = nullptr;
  int state = kNormal;

  CButtonSkin(void* module, zel::ui::HWND control, const char16_t* theme_class);
  ~CButtonSkin();
  CButtonSkin(const CButtonSkin&) = delete;
  CButtonSkin& operator=(const CButtonSkin&) = delete;

 private:
  const char16_t* class_;
};

// Pairs an edit with its sign button for themed drawing ("Edit"); when
// either cannot be set up, neither is paired.
void SubclassSpinEdits(zel::ui::HWND edit, zel::ui::HWND sign_button, CThemeLib* theme);
void UnsubclassSpinEdits(zel::ui::HWND edit, zel::ui::HWND sign_button);
// Draws a paired sign button: "+", "-" or a blank by the text's first
// character, and its right border; 0 when the button is not paired or the
// theme could not draw.
int DrawExpandButton(const zel::ui::DRAWITEMSTRUCT* item, const char16_t* text, int enabled);
