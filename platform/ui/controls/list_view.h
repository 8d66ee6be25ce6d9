/*
 * Declares the class names, message numbers, flag bits and structures through which a program
 * talks to the list view and its header. A caller fills a structure, names the fields that count
 * in its mask and sends its address with an LVM_ or HDM_ message. Answers come back as
 * notifications whose structures begin with NMHDR, so a handler can read the code in hdr first and
 * only then cast to the fuller type. Numbers and field order follow the Win32 common controls, so
 * they must not be rearranged.
 */
#pragma once
// The list view in report mode and its header control: columns, items with
// subitems, data, images, states and owner data (LVN_GETDISPINFO), full-row
// selection, grid lines, owner-drawn rows, a background colour, a small
// image list and vertical scrolling; header items with click and track
// notifications. Without LVS_REPORT it is the icon view: items in rows of
// cells of the icon spacing, each its normal image above its one-line
// label; a click on no item takes the selection away (LVN_ITEMCHANGING
// may refuse that as any change).
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/image_list.h"

namespace zel::ui {

// Both names are string literals, so the pointers stay valid for the whole run and nobody frees
// them.
inline const char16_t* WC_LISTVIEWW() { return u"SysListView32"; }
inline const char16_t* WC_HEADERW() { return u"SysHeader32"; }

// Header.
constexpr UINT HDM_FIRST = 0x1200;
// Header messages count from 0x1200 and list view messages from 0x1000; the highest one here,
// 0x1000 + 116 = 0x1074, stays well below the header's range.
constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0;
constexpr UINT HDM_DELETEITEM = HDM_FIRST + 2;
constexpr UINT HDM_GETITEMRECT = HDM_FIRST + 7;
constexpr UINT HDM_INSERTITEMW = HDM_FIRST + 10;
constexpr UINT HDM_GETITEMW = HDM_FIRST + 11;
constexpr UINT HDM_SETITEMW = HDM_FIRST + 12;
// Bits to be or-ed into HDITEMW::mask: width and text together are 0x1 | 0x2 = 0x3.
constexpr UINT HDI_WIDTH = 0x1;
constexpr UINT HDI_TEXT = 0x2;
constexpr UINT HDI_FORMAT = 0x4;
constexpr UINT HDI_LPARAM = 0x8;
// A fresh item has mask 0 and so names no field; set the bit along with the value. When text is
// read, pszText is the caller's buffer and cchTextMax its size in characters.
struct HDITEMW {
  UINT mask = 0;
  int cxy = 0;
  char16_t* pszText = nullptr;
  HBITMAP hbm = nullptr;
  int cchTextMax = 0;
  int fmt = 0;
  LPARAM lParam = 0;
};
struct NMHEADERW {
  NMHDR hdr;
  int iItem = 0;
  int iButton = 0;
  HDITEMW* pitem = nullptr;
};
// Notification codes are negative numbers kept as unsigned ones: -320 becomes 0xFFFFFEC0. Compare
// them as UINT, without widening a signed value.
constexpr UINT HDN_ITEMCHANGINGW = static_cast<UINT>(-320);
constexpr UINT HDN_ITEMCHANGEDW = static_cast<UINT>(-321);
constexpr UINT HDN_ITEMCLICKW = static_cast<UINT>(-322);
constexpr UINT HDN_BEGINTRACKW = static_cast<UINT>(-326);
constexpr UINT HDN_ENDTRACKW = static_cast<UINT>(-327);
constexpr UINT HDN_TRACKW = static_cast<UINT>(-328);

// List view.
constexpr DWORD LVS_ICON = 0x0;
// LVS_ICON is 0 and cannot be tested as a bit; mask the style with LVS_TYPEMASK and compare the
// result.
constexpr DWORD LVS_REPORT = 0x1;
constexpr DWORD LVS_TYPEMASK = 0x3;
constexpr DWORD LVS_NOLABELWRAP = 0x80;
constexpr DWORD LVS_AUTOARRANGE = 0x100;
constexpr DWORD LVS_SINGLESEL = 0x4;
constexpr DWORD LVS_SHOWSELALWAYS = 0x8;
constexpr DWORD LVS_OWNERDRAWFIXED = 0x400;
constexpr DWORD LVS_OWNERDATA = 0x1000;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
// Extended styles are a separate set set by their own message. LVS_EX_GRIDLINES has the same value
// as LVS_REPORT, so mixing it into the window style would change the view instead.
constexpr DWORD LVS_EX_GRIDLINES = 0x1;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0;
constexpr UINT LVM_SETBKCOLOR = LVM_FIRST + 1;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_SETITEMCOUNT = LVM_FIRST + 47;
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_SETICONSPACING = LVM_FIRST + 53;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_GETSTRINGWIDTHW = LVM_FIRST + 87;
constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
constexpr UINT LVM_SETCOLUMNW = LVM_FIRST + 96;
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;
constexpr UINT LVIF_TEXT = 0x1;
constexpr UINT LVIF_IMAGE = 0x2;
constexpr UINT LVIF_PARAM = 0x4;
constexpr UINT LVIF_STATE = 0x8;
// The LVIS_ state bits and the LVNI_ search flags agree in value for focused and selected, while
// LVNI_ALL is 0 and filters nothing.
constexpr UINT LVIS_FOCUSED = 0x1;
constexpr UINT LVIS_SELECTED = 0x2;
constexpr UINT LVNI_ALL = 0x0;
constexpr UINT LVNI_FOCUSED = 0x1;
constexpr UINT LVNI_SELECTED = 0x2;
constexpr WPARAM LVSIL_NORMAL = 0;
constexpr WPARAM LVSIL_SMALL = 1;
// These bits are not those of HDI_: width is 0x2 here but 0x1 there, text 0x4 but 0x2. A column's
// mask must be translated before it is used for a header item.
constexpr UINT LVCF_FMT = 0x1;
constexpr UINT LVCF_WIDTH = 0x2;
constexpr UINT LVCF_TEXT = 0x4;
constexpr UINT LVCF_SUBITEM = 0x8;
// Alignment has the same values as HDF_ below, so a column's alignment can go to its header item
// as it is.
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr int HDF_LEFT = 0;
constexpr int HDF_RIGHT = 1;
constexpr int HDF_CENTER = 2;
// The state field counts only in the bits set in stateMask, which lets one state change while the
// others stay. iImage starts at -1, so image 0 is never meant by accident.
struct LVITEMW {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  char16_t* pszText = nullptr;
  int cchTextMax = 0;
  int iImage = -1;
  LPARAM lParam = 0;
};
struct LVCOLUMNW {
  UINT mask = 0;
  int fmt = 0;
  int cx = 0;
  char16_t* pszText = nullptr;
  int cchTextMax = 0;
  int iSubItem = 0;
};
// Comparing both states tells what changed: old 0x1 and new 0x3 give 0x3 & ~0x1 = 0x2, an item
// just selected that already had the focus.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
};
// The handler of LVN_GETDISPINFOW reads iItem, iSubItem and mask from the item and writes the
// wanted fields back into it.
struct NMLVDISPINFOW {
  NMHDR hdr;
  LVITEMW item;
};
constexpr UINT LVN_ITEMCHANGING = static_cast<UINT>(-100);
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
constexpr UINT LVN_COLUMNCLICK = static_cast<UINT>(-108);
constexpr UINT LVN_GETDISPINFOW = static_cast<UINT>(-177);

}  // namespace zel::ui
