#pragma once
// The base of every control group: the window its controls belong to and
// the sheet's session, settings, resources and theme. Modal dialogs and
// messages opened through a group keep the user-colour window disabled
// while they are up.
#include <cstdint>

#include "platform/ui/window/window_types.h"

class CSheetSession;
class CData;
class CNVRes;
class CThemeLib;

class CComGroup {
 public:
  CComGroup(zel::ui::HWND window, CSheetSession* session);

  // The dialog's result; -1 without the language module, 2 without
  // resources.
  zel::ui::INT_PTR DoModal(int template_id, zel::ui::HWND owner, zel::ui::DLGPROC procedure,
                           zel::ui::LPARAM parameter);
  int MessageBox(const char16_t* text, const char16_t* caption, zel::ui::UINT style);
  // Dialog 6380 of the given kind; 2 without session, -1 without the
  // language module.
  zel::ui::INT_PTR ShowMessageDialog(const char16_t* text, int text_capacity, const char16_t* caption,
                                     int caption_capacity, int kind);
  void EnableUserColorWindow();

  zel::ui::HWND hwnd = nullptr;
  CSheetSession* session = nullptr;
  CData* settings = nullptr;
  CNVRes* resources = nullptr;
  CThemeLib* theme = nullptr;

 protected:
  void DisableUserColorWindow();
};

// Scaled numbers: settings hold whole tenths or hundredths, edits show
// decimals with the C library locale's decimal character.
void FormatScaled(int value, char16_t* out260, int scale);
void ParseScaled(const char16_t* text, int* out, int scale);
int IsDecimalText(const char16_t* text);
// Removes every character but digits and the first decimal character; 1
// when something was removed.
int CleanDecimalText(char16_t* text260);

// A growing list of ints without spare room; out of memory empties it.
struct IntList {
  int* items = nullptr;
  int count = 0;
  ~IntList() { delete[] items; }
  int Append(int value);
  int InsertAt(int value, int index);
};
