#pragma once
// The standard open and save dialogs as a modal dialog of the layer: the
// folder, its folders and the files its filter lets through, a name, the
// filter list, OK and Cancel. Paths are Linux paths. A chosen path longer
// than the caller's buffer fails with FNERR_BUFFERTOOSMALL (the size needed
// in the buffer's first word), never cut.
#include "platform/ui/window/window_types.h"

namespace zel::ui {

constexpr DWORD OFN_READONLY = 0x1;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_NOCHANGEDIR = 0x8;
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
constexpr DWORD OFN_CREATEPROMPT = 0x2000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x8000;
constexpr DWORD OFN_EXPLORER = 0x80000;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;

struct OPENFILENAMEW {
  DWORD lStructSize = sizeof(OPENFILENAMEW);
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  const char16_t* lpstrFilter = nullptr;  // "Text\0*.txt;*.csv\0All\0*\0\0"
  char16_t* lpstrCustomFilter = nullptr;
  DWORD nMaxCustFilter = 0;
  DWORD nFilterIndex = 0;  // 1-based; 0 is the first
  char16_t* lpstrFile = nullptr;  // in: an initial name; out: the path
  DWORD nMaxFile = 0;
  char16_t* lpstrFileTitle = nullptr;
  DWORD nMaxFileTitle = 0;
  const char16_t* lpstrInitialDir = nullptr;
  const char16_t* lpstrTitle = nullptr;
  DWORD Flags = 0;
  WORD nFileOffset = 0;
  WORD nFileExtension = 0;
  const char16_t* lpstrDefExt = nullptr;
  LPARAM lCustData = 0;
};

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn);
// Why the last file dialog of the thread answered FALSE; 0 for Cancel.
DWORD CommDlgExtendedError();

// Control IDs of the dialog, for tests and the presenter.
constexpr int kFileFolderId = 1152;
constexpr int kFileListId = 1120;
constexpr int kFileNameId = 1148;
constexpr int kFileFilterId = 1136;

}  // namespace zel::ui
