#pragma once
// The base of every control group: the window its controls belong to and
// the sheet's session, settings, resources and theme. Modal dialogs and
// messages opened through a group keep the user-colour window disabled
// while they are up.
#include <cstdint>

#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/window_types.h"

class CSheetSession;
class CNVComboBox;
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
  // Opens the printer's troubleshooting program, file or support page;
  // always 0.
  int OpenTroubleshooting();
  // The troubleshooting target into out260: 1 a local program or file, 2
  // the support address, 0 none (low word).
  int FindTroubleshootingTarget(char16_t* out260);

  zel::ui::HWND hwnd = nullptr;
  CSheetSession* session = nullptr;
  CData* settings = nullptr;
  CNVRes* resources = nullptr;
  CThemeLib* theme = nullptr;

 protected:
  void DisableUserColorWindow();
};

// Draws the bitmap centred in an owner-drawn button of that control id.
void DrawItemBitmap(const CComGroup* group, const zel::ui::DRAWITEMSTRUCT* item, int control_id,
                    std::uint16_t bitmap_id);
// Widens the combo box's drop-down list to its widest item.
void SetComboDroppedWidth(const CComGroup* group, const CNVComboBox* combo);
// The dialogs' font: size from string 14997, face from string 14998, for
// the device context's resolution and character set; the caller deletes it.
zel::ui::HFONT CreateDialogFont(const CComGroup* group, zel::ui::HDC dc);
// The same from any two strings of the language module: the point size and
// the face.
zel::ui::HFONT CreateResourceFont(const CNVRes* resources, zel::ui::HDC dc, int size_string, int face_string,
                                  int weight = 400);
// Sets the window's width keeping its place and height (its screen place
// with use_screen, else its place in the parent); a negative width keeps it.
void SetWindowWidth(zel::ui::HWND window, int use_screen, int width);
// 1 when the scaling allows the scale; otherwise the scale-limit message
// (system-modal) and 0.
int ShowScaleLimitMessage(CComGroup* group, int limit_percent);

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
