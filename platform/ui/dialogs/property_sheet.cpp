/*
 * Runs a set of dialog templates as the pages of one tabbed dialog. CreatePropertySheetPageW makes
 * page handles, PropertySheetW builds a dialog template around the largest page, and SheetProc
 * creates each page's window when it is first shown and asks or tells pages about changes through
 * WM_NOTIFY. A modal sheet's state belongs to PropertySheetW; a modeless one's passes to its
 * window, which frees it on WM_NCDESTROY. CommonPropertySheetUIW is a layer above: a callback adds
 * the pages, the sheet runs, and the pages are destroyed at the end. A mutex-guarded set of live
 * pages lets handles be checked before use.
 */
#include "platform/ui/dialogs/property_sheet.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace zel::ui {

// Owns copies of the template and title, but psp is a shallow copy whose pointers still lead to
// the caller's memory. The page's dialog receives the address of psp, so a page must outlive the
// windows made from it.
struct PropSheetPage {
  PROPSHEETPAGEW psp;
  std::vector<std::uint8_t> bytes;  // the template
  std::u16string title;
  int cx = 0, cy = 0;  // dialog units
};

namespace {

std::mutex g_pages_m;
std::set<PropSheetPage*> g_pages;

// Only looks the pointer up and never follows it, so a null or destroyed handle simply gives
// false.
bool Live(PropSheetPage* p) {
  std::lock_guard<std::mutex> lock(g_pages_m);
  return g_pages.count(p) != 0;
}

// A private message of a modeless sheet: its end has come.
constexpr UINT kSheetEnded = WM_USER + 0x7E0;

// pages and windows run in parallel, and current indexes both as well as the tabs. It is -1 until
// the first page has been shown.
struct Sheet {
  DWORD flags = 0;
  UINT start = 0;
  std::vector<PropSheetPage*> pages;
  std::vector<HWND> windows;  // null until first shown
  int current = -1;
  RECT area{};                // the pages' place in the sheet's client area
  bool applied = false;
  bool ended = false;         // a modeless sheet after OK or Cancel
  bool creating = false;      // PropertySheetW still owns it
};

bool Modeless(const Sheet* s) { return (s->flags & PSH_MODELESS) != 0; }

// Modal: the dialog ends. Modeless: the sheet has no current page any
// more and goes once its loop comes back to it.
void End(HWND dlg, Sheet* s, int result) {
  if (!Modeless(s)) {
    EndDialog(dlg, result);
    return;
  }
  s->ended = true;
  // Posted, not destroyed here, so that the handler now running can finish with the window and the
  // Sheet intact. Until the message arrives, ended blocks a second OK or Cancel.
  PostMessageW(dlg, kSheetEnded, 0, 0);
}

HWND Tab(HWND dlg) { return GetDlgItem(dlg, kSheetTabId); }

// Sends synchronously and returns the page's answer. A page that was never shown has no window and
// counts as answering 0.
LRESULT Notify(HWND sheet, HWND page, UINT code, LPARAM l = 0) {
  if (page == nullptr) return 0;
  PSHNOTIFY n;
  n.hdr.hwndFrom = sheet;
  n.hdr.code = code;
  n.lParam = l;
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// The current page may refuse to be left (PSN_KILLACTIVE answers TRUE).
bool LeaveCurrent(HWND dlg, Sheet* s) {
  if (s->current < 0) return true;
  return Notify(dlg, s->windows[static_cast<std::size_t>(s->current)], PSN_KILLACTIVE) == 0;
}

// Does not ask the current page for leave; callers must have called LeaveCurrent first. Returns
// true only if the page really changed: an index out of range, the current page or a failed
// creation gives false.
bool Show(HWND dlg, Sheet* s, int i) {
  if (i < 0 || i >= static_cast<int>(s->pages.size()) || i == s->current) return false;
  HWND& w = s->windows[static_cast<std::size_t>(i)];
  if (w == nullptr) {
    PropSheetPage* p = s->pages[static_cast<std::size_t>(i)];
    w = CreateDialogIndirectParamW(p->psp.hInstance, p->bytes.data(), p->bytes.size(), dlg, p->psp.pfnDlgProc,
                                   reinterpret_cast<LPARAM>(&p->psp));
    if (w == nullptr) return false;
    // The template may describe a popup with a caption; inside the sheet it has to be a child
    // window without one.
    SetWindowLongPtrW(w, GWL_STYLE, (GetWindowLongPtrW(w, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_POPUP | WS_CAPTION)) | WS_CHILD);
    // Above the tab control, whose display area it covers.
    SetWindowPos(w, HWND_TOP(), s->area.left, s->area.top, s->area.right - s->area.left,
                 s->area.bottom - s->area.top, SWP_NOACTIVATE);
  }
  // The old page is hidden only after the new window exists, so a failed creation leaves the old
  // page in view.
  if (s->current >= 0) ShowWindow(s->windows[static_cast<std::size_t>(s->current)], SW_HIDE);
  s->current = i;
  SendMessageW(Tab(dlg), TCM_SETCURSEL, static_cast<WPARAM>(i), 0);
  // Sent before the window is shown, so the page can update its controls while still hidden.
  Notify(dlg, w, PSN_SETACTIVE);
  ShowWindow(w, SW_SHOW);
  EnableWindow(GetDlgItem(dlg, kSheetHelpId), (s->pages[static_cast<std::size_t>(i)]->psp.dwFlags & PSP_HASHELP) != 0);
  return true;
}

// Apply: the current page may refuse to be left, then every page made so
// far applies; one that answers PSNRET_INVALID keeps the sheet.
bool Apply(HWND dlg, Sheet* s, bool closing) {
  if (!LeaveCurrent(dlg, s)) return false;
  for (HWND w : s->windows) {
    if (w == nullptr) continue;
    // Stops at the first refusal, so pages earlier in the list have already applied by then. The
    // lParam tells a page whether the sheet is closing (OK) or staying open (Apply).
    if (Notify(dlg, w, PSN_APPLY, closing ? TRUE : FALSE) == PSNRET_INVALID) return false;
  }
  s->applied = true;
  EnableWindow(GetDlgItem(dlg, kSheetApplyId), FALSE);
  return true;
}

void Reset(HWND dlg, Sheet* s) {
  for (HWND w : s->windows) Notify(dlg, w, PSN_RESET);
}

INT_PTR SheetProc(HWND dlg, UINT m, WPARAM w, LPARAM l) {
  // Null before WM_INITDIALOG stores it, and again after WM_NCDESTROY clears it for a modeless
  // sheet; hence the null checks below.
  auto* s = reinterpret_cast<Sheet*>(GetWindowLongPtrW(dlg, DWLP_USER));
  // A dialog procedure's return value only says that the message was handled; the result for the
  // sender goes through DWLP_MSGRESULT.
  auto answer = [&](LRESULT v) {
    SetWindowLongPtrW(dlg, DWLP_MSGRESULT, v);
    return TRUE;
  };
  switch (m) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<Sheet*>(l);
      SetWindowLongPtrW(dlg, DWLP_USER, l);
      HWND tab = Tab(dlg);
      for (PropSheetPage* p : s->pages) {
        TCITEMW item;
        item.mask = TCIF_TEXT;
        item.pszText = p->title.data();
        // Inserted at the current count, that is, at the end, so that tab and page indexes stay
        // equal.
        SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)),
                     reinterpret_cast<LPARAM>(&item));
      }
      RECT r;
      GetClientRect(tab, &r);
      // Shrinks the tab control's client area to the part below the tabs. The result is then
      // mapped to the sheet's coordinates, because the pages are children of the sheet and not of
      // the tab control. Show needs it, so this comes before the first page.
      SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
      MapWindowPoints(tab, dlg, reinterpret_cast<POINT*>(&r), 2);
      s->area = r;
      EnableWindow(GetDlgItem(dlg, kSheetApplyId), FALSE);
      if (s->flags & PSH_NOAPPLYNOW) ShowWindow(GetDlgItem(dlg, kSheetApplyId), SW_HIDE);
      // A start past the end selects the last page: 5 with three pages gives 2. The subtraction
      // cannot wrap, since PropertySheetW refuses a header without pages.
      const int start = static_cast<int>(std::min<UINT>(s->start, static_cast<UINT>(s->pages.size()) - 1));
      Show(dlg, s, start);
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(l);
      if (s == nullptr || hdr->hwndFrom != Tab(dlg)) return FALSE;
      // TRUE as the result forbids the change of tab. When TCN_SELCHANGE follows, the old page has
      // already agreed, so Show is called directly.
      if (hdr->code == TCN_SELCHANGING) return answer(LeaveCurrent(dlg, s) ? FALSE : TRUE);
      if (hdr->code == TCN_SELCHANGE) {
        const int i = static_cast<int>(SendMessageW(Tab(dlg), TCM_GETCURSEL, 0, 0));
        Show(dlg, s, i);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      if (s == nullptr) return FALSE;
      switch (LOWORD(w)) {
        case IDOK:
          // A page's refusal keeps the sheet open. The 1 given here, or the 0 on Cancel, is what
          // PropertySheetW returns for a modal sheet.
          if (!s->ended && Apply(dlg, s, true)) End(dlg, s, 1);
          return TRUE;
        case IDCANCEL:
          if (s->ended) return TRUE;
          Reset(dlg, s);
          End(dlg, s, 0);
          return TRUE;
        case kSheetApplyId: Apply(dlg, s, false); return TRUE;
        case kSheetHelpId:
          if (s->current >= 0) Notify(dlg, s->windows[static_cast<std::size_t>(s->current)], PSN_HELP);
          return TRUE;
        default: return FALSE;
      }
    }
    case PSM_CHANGED: EnableWindow(GetDlgItem(dlg, kSheetApplyId), TRUE); return TRUE;
    case PSM_UNCHANGED: EnableWindow(GetDlgItem(dlg, kSheetApplyId), FALSE); return TRUE;
    case PSM_SETCURSEL:
      if (s == nullptr || !LeaveCurrent(dlg, s)) return answer(FALSE);
      return answer(Show(dlg, s, static_cast<int>(w)) ? TRUE : FALSE);
    // Gives 0 once the sheet has ended, which is how the message loop of a modeless sheet's caller
    // can tell that it is over.
    case PSM_GETCURRENTPAGEHWND:
      return answer(s != nullptr && !s->ended && s->current >= 0
                        ? reinterpret_cast<LRESULT>(s->windows[static_cast<std::size_t>(s->current)])
                        : 0);
    case PSM_GETTABCONTROL: return answer(reinterpret_cast<LRESULT>(Tab(dlg)));
    case kSheetEnded:
      if (s != nullptr && s->ended) DestroyWindow(dlg);
      return TRUE;
    case WM_NCDESTROY:
      // The pointer is cleared first, so later messages find no sheet. While creating is set, the
      // unique_ptr in PropertySheetW still owns the Sheet, and deleting it here would free it
      // twice. A modal Sheet is not freed here at all.
      if (s != nullptr && Modeless(s)) {
        SetWindowLongPtrW(dlg, DWLP_USER, 0);
        if (!s->creating) delete s;
      }
      return FALSE;
    case PSM_PRESSBUTTON: {
      const int id = w == PSBTN_OK ? IDOK : w == PSBTN_CANCEL ? IDCANCEL : w == PSBTN_APPLYNOW ? kSheetApplyId
                     : w == PSBTN_HELP ? kSheetHelpId : 0;
      // Posted as a click, so it runs after the sender's call has returned and takes the same path
      // as a real button.
      if (id != 0) PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

HPROPSHEETPAGE CreatePropertySheetPageW(const PROPSHEETPAGEW* page) {
  if (page == nullptr || page->pszTemplate == nullptr) return nullptr;
  auto p = std::make_unique<PropSheetPage>();
  p->psp = *page;
  // With this flag pszTemplate is the address of the template itself, cbTemplate bytes long;
  // otherwise it names a resource to look up.
  if (page->dwFlags & PSP_DLGINDIRECT) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(page->pszTemplate);
    p->bytes.assign(b, b + page->cbTemplate);
  } else {
    std::span<const std::uint8_t> data;
    if (!FindDialogTemplate(page->hInstance, page->pszTemplate, &data)) return nullptr;
    p->bytes.assign(data.begin(), data.end());
  }
  DialogTemplate t;
  // Parsing rejects a malformed template now, before any sheet uses it, and yields the size and
  // the default title.
  if (ParseDialogTemplate(p->bytes, &t) != kTemplateOk) return nullptr;
  p->cx = t.cx;
  p->cy = t.cy;
  p->title = (page->dwFlags & PSP_USETITLE) && page->pszTitle != nullptr ? std::u16string(page->pszTitle) : t.title;
  std::lock_guard<std::mutex> lock(g_pages_m);
  // Registered only once complete; on each earlier return the unique_ptr frees the page.
  g_pages.insert(p.get());
  return p.release();
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  {
    std::lock_guard<std::mutex> lock(g_pages_m);
    // Erasing under the lock lets just one caller go on to the delete; a repeated or unknown
    // handle gives FALSE.
    if (g_pages.erase(page) == 0) return FALSE;
  }
  delete page;
  return TRUE;
}

// Returns -1 on failure, the window handle for a modeless sheet, and 1 or 0 for a modal one ended
// by OK or Cancel. The pages are not destroyed here; that stays with whoever created them.
INT_PTR PropertySheetW(const PROPSHEETHEADERW* header) {
  if (header == nullptr || header->nPages == 0 || header->phpage == nullptr) return -1;
  RegisterPredefinedClasses();
  auto owned = std::make_unique<Sheet>();
  Sheet& s = *owned;
  s.flags = header->dwFlags;
  s.start = header->nStartPage;
  int cx = 0, cy = 0;
  for (UINT i = 0; i < header->nPages; ++i) {
    PropSheetPage* p = header->phpage[i];
    if (!Live(p)) return -1;
    s.pages.push_back(p);
    cx = std::max(cx, p->cx);
    cy = std::max(cy, p->cy);
  }
  s.windows.assign(s.pages.size(), nullptr);
  // The tab control around the largest page, the buttons below on the right.
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.title = header->pszCaption != nullptr ? header->pszCaption : u"";
  t.has_font = true;
  t.point_size = 8;
  t.face = u"MS Shell Dlg";
  // In dialog units, with margins of 7. A largest page of 200 by 150 gives a tab control of 208 by
  // 170 and a sheet of 222 by 205, with the buttons at y = 184.
  const int tab_w = cx + 8, tab_h = cy + 20;
  t.cx = static_cast<std::int16_t>(tab_w + 14);
  t.cy = static_cast<std::int16_t>(tab_h + 7 + 7 + 14 + 7);
  t.items.push_back(MakeDialogItem(0, WC_TABCONTROLW(), u"", kSheetTabId, WS_TABSTOP, 7, 7, tab_w, tab_h));
  const int by = 7 + tab_h + 7;
  int bx = t.cx - 7 - 50;
  const bool help = (header->dwFlags & PSH_HASHELP) != 0;
  // Buttons are laid from the right, 50 wide and 4 apart. In a sheet 222 wide, Apply, Cancel and
  // OK stand at 165, 111 and 57; a Help button takes 165 and moves each of them 54 to the left.
  if (help) {
    t.items.push_back(MakeDialogItem(0x80, nullptr, u"Help", kSheetHelpId, WS_TABSTOP, bx, by, 50, 14));
    bx -= 54;
  }
  t.items.push_back(MakeDialogItem(0x80, nullptr, u"&Apply", kSheetApplyId, WS_TABSTOP, bx, by, 50, 14));
  t.items.push_back(MakeDialogItem(0x80, nullptr, u"Cancel", IDCANCEL, WS_TABSTOP, bx - 54, by, 50, 14));
  t.items.push_back(MakeDialogItem(0x80, nullptr, u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, bx - 108, by, 50, 14));
  // A modeless dialog is shown on creation only if its template is visible; the modal call shows
  // its dialog itself.
  if (header->dwFlags & PSH_MODELESS) t.style |= WS_VISIBLE;
  const auto bytes = WriteDialogTemplate(t);
  if (header->dwFlags & PSH_MODELESS) {
    s.creating = true;
    HWND h = CreateDialogIndirectParamW(header->hInstance, bytes.data(), bytes.size(), header->hwndParent, SheetProc,
                                        reinterpret_cast<LPARAM>(&s));
    // The window may already have been destroyed during its creation. The Sheet is then still
    // owned here and freed on return.
    if (h == nullptr || !IsWindow(h)) return -1;
    s.creating = false;
    owned.release();  // freed with the window
    return reinterpret_cast<INT_PTR>(h);
  }
  return DialogBoxIndirectParamW(header->hInstance, bytes.data(), bytes.size(), header->hwndParent, SheetProc,
                                 reinterpret_cast<LPARAM>(&s));
}

// ---- The common property-sheet function.

namespace {

// Its address serves as the handle given to the callback. It lives on the stack of
// CommonPropertySheetUIW, so the handle is valid only during that call.
struct Common {
  PFNPROPSHEETUI function;
  PROPSHEETUI_INFO info;
  std::vector<HPROPSHEETPAGE> pages;
  HPROPSHEETPAGE start = nullptr;
};

LONG_PTR ComFunction(void* sheet, UINT function, LPARAM l1, LPARAM l2) {
  auto* c = static_cast<Common*>(sheet);
  if (c == nullptr) return 0;
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
      auto page = reinterpret_cast<HPROPSHEETPAGE>(l1);
      if (!Live(page)) return 0;
      // Adding a page hands it over: each page in this list is destroyed when
      // CommonPropertySheetUIW finishes.
      c->pages.push_back(page);
      return l1;
    }
    case CPSFUNC_SET_HSTARTPAGE: {
      auto page = reinterpret_cast<HPROPSHEETPAGE>(l1);
      // Only a page already added can be the start page, so the callback has to add it first.
      if (std::find(c->pages.begin(), c->pages.end(), page) == c->pages.end()) return 0;
      c->start = page;
      return 1;
    }
    case CPSFUNC_SET_RESULT: {
      SETRESULT_INFO r;
      r.hSetResult = reinterpret_cast<void*>(l1);
      r.Result = l2;
      c->info.Reason = PROPSHEETUI_REASON_SET_RESULT;
      // Calls back into the callback while its own request is still running. Nothing is stored in
      // info.Result here; that is left to the callback.
      return c->function(&c->info, reinterpret_cast<LPARAM>(&r));
    }
    default: return 0;
  }
}

}  // namespace

// The callback sees INIT, then GET_INFO before the sheet appears, and DESTROY at the end. DESTROY
// also comes when INIT failed or added no pages, so it can release what INIT set up.
LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI function, LPARAM l, DWORD* result) {
  if (function == nullptr) return ERR_CPSUI_GETLASTERROR;
  Common c{function, {}, {}, nullptr};
  c.info.hComPropSheet = &c;
  c.info.pfnComPropSheet = &ComFunction;
  c.info.lParamInit = l;
  // Starting as Cancel means a cancelled sheet needs no further step, and it lets the code after
  // the sheet see whether the callback set a result.
  c.info.Result = static_cast<std::uintptr_t>(CPSUI_CANCEL);
  c.info.Reason = PROPSHEETUI_REASON_INIT;
  LONG answer = ERR_CPSUI_GETLASTERROR;
  if (function(&c.info, l) > 0 && !c.pages.empty()) {
    PROPSHEETUI_INFO_HEADER h;
    h.hWndParent = owner;
    c.info.Reason = PROPSHEETUI_REASON_GET_INFO;
    function(&c.info, reinterpret_cast<LPARAM>(&h));
    PROPSHEETHEADERW sheet;
    sheet.hwndParent = owner;
    sheet.hInstance = h.hInst;
    sheet.pszCaption = h.pTitle;
    sheet.nPages = static_cast<UINT>(c.pages.size());
    // A Help button when a page has help.
    if (std::any_of(c.pages.begin(), c.pages.end(), [](HPROPSHEETPAGE p) { return (p->psp.dwFlags & PSP_HASHELP) != 0; }))
      sheet.dwFlags |= PSH_HASHELP;
    sheet.phpage = c.pages.data();
    const auto start = std::find(c.pages.begin(), c.pages.end(), c.start);
    // With no start page set, the search finds nothing and the first page is used.
    sheet.nStartPage = start == c.pages.end() ? 0 : static_cast<UINT>(start - c.pages.begin());
    const INT_PTR r = PropertySheetW(&sheet);
    // OK gives CPSUI_OK unless the sheet function set a result of its own.
    if (r > 0 && c.info.Result == static_cast<std::uintptr_t>(CPSUI_CANCEL)) c.info.Result = CPSUI_OK;
    answer = r < 0 ? ERR_CPSUI_GETLASTERROR : static_cast<LONG>(c.info.Result);
  }
  c.info.Reason = PROPSHEETUI_REASON_DESTROY;
  // Called before the pages are destroyed, so their handles are still valid in the callback. The
  // argument is 1 only for CPSUI_OK.
  function(&c.info, answer == CPSUI_OK ? 1 : 0);
  for (HPROPSHEETPAGE p : c.pages) DestroyPropertySheetPage(p);
  // On failure the answer is negative and *result keeps the value the caller gave it.
  if (result != nullptr && answer >= 0) *result = static_cast<DWORD>(c.info.Result);
  return answer;
}

}  // namespace zel::ui
