#pragma once
// The shell's browse dialog for a folder or a network printer, as a modal
// dialog of the layer: the title, an optional status line, the place being
// looked in, a list of what it holds ("[..]" first below the top), Open,
// OK and Cancel. A list item is selected by a click or the arrows; Open
// (or Enter on "[..]") goes into it. Folders are Linux paths from "/" or
// the given root; printers are the network neighbourhood of network_enum.h
// (a container "\\<host>", its shared queues "\\<host>\<share>"). The
// caller's callback gets BFFM_INITIALIZED and BFFM_SELCHANGED and may send
// the BFFM_SET... messages back to the dialog.
#include "platform/ui/window/window_types.h"

namespace zel::ui {

// An item of the shell's name space: a folder's path or a network resource.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using HRESULT = long;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005L);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057L);

using BFFCALLBACK = int (*)(HWND dialog, UINT msg, LPARAM l, LPARAM data);

struct BROWSEINFOW {
  HWND hwndOwner = nullptr;
  PCIDLIST_ABSOLUTE pidlRoot = nullptr;  // null: the top (the file system's root, or the network)
  char16_t* pszDisplayName = nullptr;    // out: the chosen item's name, at most 260 characters
  const char16_t* lpszTitle = nullptr;
  UINT ulFlags = 0;
  BFFCALLBACK lpfn = nullptr;
  LPARAM lParam = 0;
  int iImage = 0;
};

constexpr UINT BIF_RETURNONLYFSDIRS = 0x1;
constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x2;
constexpr UINT BIF_STATUSTEXT = 0x4;
constexpr UINT BIF_RETURNFSANCESTORS = 0x8;
constexpr UINT BIF_EDITBOX = 0x10;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x40;
constexpr UINT BIF_NOTRANSLATETARGETS = 0x400;
constexpr UINT BIF_BROWSEFORPRINTER = 0x2000;

// To the callback.
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;  // lParam the selected item
// To the dialog.
constexpr UINT BFFM_ENABLEOK = WM_USER + 101;        // lParam nonzero enables OK
constexpr UINT BFFM_SETSELECTIONW = WM_USER + 103;   // wParam TRUE: lParam a path; FALSE: an item
constexpr UINT BFFM_SETSTATUSTEXTW = WM_USER + 104;  // lParam the text

constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_NETWORK = 0x0012;

// The chosen item (free it with ILFree), or null for Cancel.
LPITEMIDLIST SHBrowseForFolderW(BROWSEINFOW* bi);
// A folder item's path (at most 260 characters with the terminator);
// FALSE for a network resource, as for any item outside the file system.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE item, char16_t* path);
// The desktop's parsing name of an item: a folder's path, a resource's
// remote name ("\\<host>\<share>"); FALSE when it does not fit.
BOOL SHGetParsingNameW(PCIDLIST_ABSOLUTE item, char16_t* name, UINT size);
// The network folder or the desktop (the file system's root).
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* out);
// An item from a parsing name: "\\..." a network resource, else a path.
HRESULT SHParseDisplayName(const char16_t* name, void* bind, LPITEMIDLIST* out, DWORD in, DWORD* attributes);
void ILFree(LPITEMIDLIST item);

// Control IDs of the dialog, for tests.
constexpr int kBrowseTitleId = 0x3742;
constexpr int kBrowseStatusId = 0x3743;
constexpr int kBrowsePlaceId = 0x3744;
constexpr int kBrowseListId = 0x3741;
constexpr int kBrowseOpenId = 0x3746;

}  // namespace zel::ui
