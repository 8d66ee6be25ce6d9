/*
 * Runs a modal dialog that browses either folders on disk or printers on the network, and converts
 * between its items and text. SHBrowseForFolderW keeps a Session on its stack, builds the template
 * in memory and hands the session to Proc through the dialog's user data. Moves to another place,
 * from Open, Select or the dialog's start, go through Enter, which refills the list and ends in
 * SelectionChanged, where the OK button is set and the caller's callback is told. Items handed out
 * to callers are heap objects, to be released with ILFree.
 */
#include "platform/ui/dialogs/browse_folder.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/dialogs/network_enum.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace zel::ui {

// Only kind and name identify an item; it holds no handle, so it can be copied freely and may
// outlive the folder or printer it names.
struct ITEMIDLIST {
  enum Kind { kFolder, kNetwork, kContainer, kPrinter };
  Kind kind = kFolder;
  std::u16string name;  // a folder's path; a resource's remote name; empty for the network
};

namespace {

namespace fs = std::filesystem;
using Item = ITEMIDLIST;

// Counts the closing zero, so at most 259 characters of text fit.
constexpr std::size_t kMaxPath = 260;

// Purely textual, the disk is not consulted: "/a/./b/../c/" becomes "/a/c". Same compares folder
// names exactly, so a leftover trailing slash would make one folder look like two.
std::u16string Normal(const std::u16string& path) {
  std::u16string p = ToUtf16(fs::path(ToUtf8(path)).lexically_normal().string());
  while (p.size() > 1 && p.back() == u'/') p.pop_back();
  return p.empty() ? u"/" : p;
}

// Paths compare as Linux spells them; network names without regard to case.
bool Same(const Item& a, const Item& b) {
  // The kinds must match first, so a folder never equals a network item of the same spelling.
  return a.kind == b.kind && (a.kind == Item::kFolder ? a.name == b.name : EqualsNoCase(a.name, b.name));
}

std::u16string Shown(const Item& i) {
  switch (i.kind) {
    case Item::kNetwork: return u"Network";
    case Item::kContainer: return i.name;
    // "\\host\laser" shows as "laser". Without a backslash rfind gives npos, and adding 1 wraps to
    // 0, which keeps the whole name.
    case Item::kPrinter: return i.name.substr(i.name.rfind(u'\\') + 1);
    case Item::kFolder: {
      const std::size_t slash = i.name.rfind(u'/');
      return i.name == u"/" || slash == std::u16string::npos ? i.name : i.name.substr(slash + 1);
    }
  }
  return i.name;
}

// What holds an item; false at the top of the name space.
bool ParentOf(const Item& i, Item* out) {
  switch (i.kind) {
    case Item::kNetwork: return false;
    case Item::kContainer: *out = Item{Item::kNetwork, u""}; return true;
    case Item::kPrinter: {
      const std::size_t cut = i.name.rfind(u'\\');
      // In "\\host\laser" the last backslash is at 6, giving the container "\\host". A cut below 2
      // would fall within the leading pair, leaving no host name.
      if (cut == std::u16string::npos || cut < 2) return false;
      *out = Item{Item::kContainer, i.name.substr(0, cut)};
      return true;
    }
    case Item::kFolder: {
      if (i.name == u"/") return false;
      *out = Item{Item::kFolder, ToUtf16(fs::path(ToUtf8(i.name)).parent_path().string())};
      // A bare relative name has an empty parent path; the root stands in, so that climbing ends
      // there.
      if (out->name.empty()) out->name = u"/";
      return true;
    }
  }
  return false;
}

// Climbs from the item one holder at a time and compares whole items, so "/ab" is not taken to be
// below "/a" as a prefix test would have it. The bound ends the climb in any case; an item more
// than 255 levels below the top counts as outside.
bool AtOrBelow(const Item& i, const Item& top) {
  Item at = i;
  for (int depth = 0; depth < 256; ++depth) {
    if (Same(at, top)) return true;
    Item up;
    if (!ParentOf(at, &up)) return false;
    at = up;
  }
  return false;
}

// Appends the resources of one network level to out, keeping containers or non-containers as want
// asks. When the enumeration can't be opened, out stays as it was and the list simply comes up
// empty.
void NetworkLevel(DWORD scope, DWORD usage, const std::u16string* start, Item::Kind want, std::vector<Item>* out) {
  NETRESOURCEW from;
  // lpRemoteName takes a writable pointer, so it gets a local copy, which has to live until the
  // enumeration is opened.
  std::u16string remote = start ? *start : u"";
  from.lpRemoteName = remote.data();
  HNETENUM e = nullptr;
  if (WNetOpenEnumW(scope, RESOURCETYPE_PRINT, usage, start ? &from : nullptr, &e) != kErrorSuccess) return;
  alignas(8) unsigned char buffer[8192];
  for (;;) {
    // Both are in-out arguments, so they are set again on each pass. One entry is asked for at a
    // time, and its name is copied into an Item before the next call reuses the buffer.
    DWORD count = 1, size = sizeof buffer;
    if (WNetEnumResourceW(e, &count, buffer, &size) != kErrorSuccess || count == 0) break;
    const auto* r = reinterpret_cast<const NETRESOURCEW*>(buffer);
    if (r->lpRemoteName == nullptr) continue;
    const bool container = (r->dwUsage & RESOURCEUSAGE_CONTAINER) != 0;
    if ((want == Item::kContainer) == container) out->push_back(Item{want, r->lpRemoteName});
  }
  WNetCloseEnum(e);
}

std::vector<Item> Children(const Item& place) {
  std::vector<Item> out;
  switch (place.kind) {
    case Item::kNetwork: NetworkLevel(RESOURCE_CONTEXT, 0, nullptr, Item::kContainer, &out); break;
    case Item::kContainer:
      NetworkLevel(RESOURCE_GLOBALNET, RESOURCEUSAGE_ATTACHED, &place.name, Item::kPrinter, &out);
      break;
    case Item::kPrinter: break;
    case Item::kFolder: {
      std::error_code ec;
      const fs::path at(ToUtf8(place.name));
      // The error_code forms keep an unreadable folder from throwing: a failed open gives no
      // children, and a failed increment ends the loop with those found so far.
      for (fs::directory_iterator it(at, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
           it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code e2;
        // Names starting with a dot are left out. is_directory follows symbolic links, so a link
        // to a folder is listed as well.
        if (name.empty() || name[0] == '.' || !it->is_directory(e2)) continue;
        out.push_back(Item{Item::kFolder, Normal(ToUtf16((at / name).string()))});
      }
      break;
    }
  }
  // Compares UTF-16 code units, so "Zeta" comes before "alpha".
  std::sort(out.begin(), out.end(), [](const Item& a, const Item& b) { return Shown(a) < Shown(b); });
  return out;
}

struct Session {
  BROWSEINFOW* bi = nullptr;
  bool printers = false;
  Item top;
  Item place;
  // In the same order as the list box rows: row = index here, plus 1 when has_up puts "[..]" at
  // row 0.
  std::vector<Item> children;
  bool has_up = false;
  // The callback gets this item's address, so it stays owned by the session and changes with the
  // next selection.
  Item selected;
  // Set only when OK is accepted; ownership then passes to the caller of SHBrowseForFolderW.
  std::unique_ptr<Item> chosen;
};

void Callback(HWND dlg, Session* s, UINT msg, LPARAM l) {
  if (s->bi->lpfn != nullptr) s->bi->lpfn(dlg, msg, l, s->bi->lParam);
}

// The list's item, or the place itself when none (or "[..]") is selected.
Item SelectionOf(HWND dlg, Session* s) {
  const auto i = SendDlgItemMessageW(dlg, kBrowseListId, LB_GETCURSEL, 0, 0);
  // With "[..]" shown, row 0 gives -1 and so the place itself, while row 3 gives child 2.
  const long child = static_cast<long>(i) - (s->has_up ? 1 : 0);
  if (i < 0 || child < 0 || static_cast<std::size_t>(child) >= s->children.size()) return s->place;
  return s->children[static_cast<std::size_t>(child)];
}

void SelectionChanged(HWND dlg, Session* s) {
  s->selected = SelectionOf(dlg, s);
  // A printer browse returns printers only; a folder browse any folder.
  EnableWindow(GetDlgItem(dlg, IDOK), !s->printers || s->selected.kind == Item::kPrinter);
  // Told last, so a callback that answers with BFFM_ENABLEOK overrules the button state set above
  // until the selection changes again.
  Callback(dlg, s, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(&s->selected));
}

// Makes place the current one and rebuilds the list, selecting the row equal to select if there is
// one. Neither argument may refer into s->children, which is replaced before select is read.
void Enter(HWND dlg, Session* s, const Item& place, const Item* select = nullptr) {
  s->place = place;
  s->children = Children(place);
  Item up;
  // At the top there is no "[..]", which keeps the user inside the root the caller gave.
  s->has_up = !Same(place, s->top) && ParentOf(place, &up);
  HWND list = GetDlgItem(dlg, kBrowseListId);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  if (s->has_up) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"[..]"));
  // Stays -1 when nothing matches; LB_SETCURSEL then clears the selection and SelectionOf falls
  // back to the place.
  int at = -1;
  for (std::size_t i = 0; i < s->children.size(); ++i) {
    const Item& c = s->children[i];
    const std::u16string shown = c.kind == Item::kPrinter ? Shown(c) : u"[" + Shown(c) + u"]";
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    if (select != nullptr && Same(c, *select)) at = static_cast<int>(i) + (s->has_up ? 1 : 0);
  }
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  const std::u16string where = place.kind == Item::kFolder ? place.name : Shown(place);
  SetDlgItemTextW(dlg, kBrowsePlaceId, where.c_str());
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the change has to be reported by hand.
  SelectionChanged(dlg, s);
}

// Opens the selected item: "[..]" goes up, a folder or container goes in.
void Open(HWND dlg, Session* s) {
  const auto i = SendDlgItemMessageW(dlg, kBrowseListId, LB_GETCURSEL, 0, 0);
  if (i < 0) return;
  if (s->has_up && i == 0) {
    Item up;
    const Item from = s->place;  // Enter replaces the place
    // Passing the place just left selects its row in the holder's list.
    if (ParentOf(from, &up)) Enter(dlg, s, up, &from);
    return;
  }
  const Item target = SelectionOf(dlg, s);
  if (target.kind != Item::kPrinter) Enter(dlg, s, target);
}

// Shows an item: its holder is entered and it is selected. A folder that
// does not exist yet gives way to the nearest one that does.
BOOL Select(HWND dlg, Session* s, Item target) {
  if (target.kind == Item::kFolder) {
    if (s->printers) return FALSE;
    target.name = Normal(target.name);
    // Errors count as "not a directory", so an unreachable folder gives way too: with only "/home"
    // present, "/home/a/b" ends at "/home".
    std::error_code ec;
    Item up;
    while (!fs::is_directory(fs::path(ToUtf8(target.name)), ec) && ParentOf(target, &up)) target = up;
  } else if (!s->printers) {
    return FALSE;
  }
  // Tested after the climb, since the nearest existing folder may lie above the top even when the
  // requested one was below it.
  if (!AtOrBelow(target, s->top)) return FALSE;
  Item holder;
  // The top has no row in any list shown here, so it is entered with nothing selected, which makes
  // it the selection.
  if (Same(target, s->top) || !ParentOf(target, &holder)) {
    Enter(dlg, s, target);
    return TRUE;
  }
  Enter(dlg, s, holder, &target);
  // If the holder's list has no row for the target, as with a folder whose name starts with a dot,
  // the holder stays on show and the answer is FALSE.
  return Same(s->selected, target);
}

INT_PTR Proc(HWND dlg, UINT m, WPARAM w, LPARAM l) {
  auto* s = reinterpret_cast<Session*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (m) {
    case WM_INITDIALOG:
      s = reinterpret_cast<Session*>(l);
      // Stored before Enter, whose callback may already send BFFM_ messages back to this
      // procedure. The callback thus sees BFFM_SELCHANGED before BFFM_INITIALIZED.
      SetWindowLongPtrW(dlg, DWLP_USER, l);
      Enter(dlg, s, s->top);
      Callback(dlg, s, BFFM_INITIALIZED, 0);
      SetFocus(GetDlgItem(dlg, kBrowseListId));
      // FALSE keeps the dialog manager from moving the focus away from the list.
      return FALSE;
    case BFFM_SETSTATUSTEXTW:
      if (s != nullptr && (s->bi->ulFlags & BIF_STATUSTEXT))
        SetDlgItemTextW(dlg, kBrowseStatusId, l != 0 ? reinterpret_cast<const char16_t*>(l) : u"");
      return TRUE;
    case BFFM_ENABLEOK:
      EnableWindow(GetDlgItem(dlg, IDOK), l != 0);
      return TRUE;
    // A nonzero w means l is text to parse, zero means it is an item. The sender reads the outcome
    // from DWLP_MSGRESULT, as the returned TRUE only says the message was handled.
    case BFFM_SETSELECTIONW: {
      if (s == nullptr || l == 0) return TRUE;
      Item target;
      if (w != 0) {
        const std::u16string text = reinterpret_cast<const char16_t*>(l);
        LPITEMIDLIST parsed = nullptr;
        if (SHParseDisplayName(text.c_str(), nullptr, &parsed, 0, nullptr) != S_OK) {
          SetWindowLongPtrW(dlg, DWLP_MSGRESULT, FALSE);
          return TRUE;
        }
        target = *parsed;
        ILFree(parsed);
      } else {
        // Copied, because the callback may pass back the session's own selected item, which Enter
        // overwrites.
        target = *reinterpret_cast<const Item*>(l);
      }
      SetWindowLongPtrW(dlg, DWLP_MSGRESULT, Select(dlg, s, target));
      return TRUE;
    }
    case WM_COMMAND: {
      if (s == nullptr) return FALSE;
      const int id = LOWORD(w);
      const UINT code = HIWORD(w);
      if (id == IDOK && code == BN_CLICKED) {
        // Enter on "[..]" goes up rather than choosing.
        if (GetFocus() == GetDlgItem(dlg, kBrowseListId) && s->has_up &&
            SendDlgItemMessageW(dlg, kBrowseListId, LB_GETCURSEL, 0, 0) == 0) {
          Open(dlg, s);
          return TRUE;
        }
        // The Enter key can bring IDOK while the button is disabled, so the state is checked here
        // too.
        if (!IsWindowEnabled(GetDlgItem(dlg, IDOK))) return TRUE;
        s->chosen = std::make_unique<Item>(SelectionOf(dlg, s));
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if (id == kBrowseOpenId && code == BN_CLICKED) {
        Open(dlg, s);
        SetFocus(GetDlgItem(dlg, kBrowseListId));
        return TRUE;
      }
      if (id == kBrowseListId && code == LBN_SELCHANGE) {
        SelectionChanged(dlg, s);
        return TRUE;
      }
      if (id == kBrowseListId && code == LBN_DBLCLK) {
        Open(dlg, s);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace

// Blocks until the dialog closes. Returns an item the caller must release with ILFree, or null on
// cancel, failure or a root of the wrong kind for the flags.
LPITEMIDLIST SHBrowseForFolderW(BROWSEINFOW* bi) {
  if (bi == nullptr) return nullptr;
  Session s;
  s.bi = bi;
  s.printers = (bi->ulFlags & BIF_BROWSEFORPRINTER) != 0;
  if (bi->pidlRoot != nullptr) s.top = *bi->pidlRoot;
  else s.top = s.printers ? Item{Item::kNetwork, u""} : Item{Item::kFolder, u"/"};
  // A printer is looked for in the network; a folder in the file system.
  if (s.printers == (s.top.kind == Item::kFolder)) return nullptr;
  const bool status = (bi->ulFlags & BIF_STATUSTEXT) != 0;
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.title = s.printers ? u"Browse for Printer" : u"Browse for Folder";
  t.cx = 230;
  // The 12 extra units are the height the status row adds to y below.
  t.cy = status ? 214 : 202;
  t.has_font = true;
  t.point_size = 8;
  t.face = u"MS Shell Dlg";
  int y = 7;
  t.items.push_back(MakeDialogItem(0x82, nullptr, bi->lpszTitle != nullptr ? bi->lpszTitle : u"", kBrowseTitleId,
                                   SS_LEFT | SS_NOPREFIX, 7, y, 216, 20));
  y += 24;
  if (status) {
    t.items.push_back(MakeDialogItem(0x82, nullptr, u"", kBrowseStatusId, SS_LEFT | SS_NOPREFIX, 7, y, 216, 10));
    y += 12;
  }
  t.items.push_back(MakeDialogItem(0x82, nullptr, u"", kBrowsePlaceId, SS_LEFT | SS_NOPREFIX, 7, y, 216, 10));
  y += 12;
  // No LBS_SORT, since rows must keep the order of Session::children. LBS_NOTIFY is what brings
  // LBN_SELCHANGE and LBN_DBLCLK to Proc.
  t.items.push_back(MakeDialogItem(0x83, nullptr, u"", kBrowseListId,
                                   LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, y, 216, 130));
  y += 136;
  t.items.push_back(MakeDialogItem(0x80, nullptr, u"O&pen", kBrowseOpenId, WS_TABSTOP, 7, y, 52, 14));
  t.items.push_back(MakeDialogItem(0x80, nullptr, u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 112, y, 52, 14));
  t.items.push_back(MakeDialogItem(0x80, nullptr, u"Cancel", IDCANCEL, WS_TABSTOP, 171, y, 52, 14));
  const auto bytes = WriteDialogTemplate(t);
  const INT_PTR r =
      DialogBoxIndirectParamW(nullptr, bytes.data(), bytes.size(), bi->hwndOwner, Proc, reinterpret_cast<LPARAM>(&s));
  if (r != IDOK || s.chosen == nullptr) return nullptr;
  if (bi->pszDisplayName != nullptr) {
    // A longer name is cut to 259 characters, leaving room for the closing zero.
    const std::u16string name = Shown(*s.chosen).substr(0, kMaxPath - 1);
    std::copy(name.begin(), name.end(), bi->pszDisplayName);
    bi->pszDisplayName[name.size()] = 0;
  }
  return s.chosen.release();
}

// Folders only. A path of 260 characters or more is refused with an empty string rather than cut,
// as a shortened path would name something else.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE item, char16_t* path) {
  if (path != nullptr) path[0] = 0;
  if (item == nullptr || path == nullptr || item->kind != Item::kFolder || item->name.size() >= kMaxPath) return FALSE;
  std::copy(item->name.begin(), item->name.end(), path);
  path[item->name.size()] = 0;
  return TRUE;
}

// Takes items of every kind; the network itself gives TRUE with an empty string. A size of 0 fails
// without writing.
BOOL SHGetParsingNameW(PCIDLIST_ABSOLUTE item, char16_t* name, UINT size) {
  if (name != nullptr && size > 0) name[0] = 0;
  if (item == nullptr || name == nullptr || item->name.size() >= size) return FALSE;
  std::copy(item->name.begin(), item->name.end(), name);
  name[item->name.size()] = 0;
  return TRUE;
}

// Knows two places and answers E_FAIL with a null item for the rest. The caller owns the result.
HRESULT SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (csidl == CSIDL_NETWORK) *out = new Item{Item::kNetwork, u""};
  else if (csidl == CSIDL_DESKTOP) *out = new Item{Item::kFolder, u"/"};
  return *out != nullptr ? S_OK : E_FAIL;
}

// Judges by spelling alone, so the folder, host or printer need not exist. Relative paths are
// refused, and the attributes are reported as 0.
HRESULT SHParseDisplayName(const char16_t* name, void*, LPITEMIDLIST* out, DWORD, DWORD* attributes) {
  if (attributes != nullptr) *attributes = 0;
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (name == nullptr || *name == 0) return E_INVALIDARG;
  const std::u16string text = name;
  if (text.rfind(u"\\\\", 0) == 0) {
    // "\\host" a container, "\\host\share" a printer of it.
    const std::size_t cut = text.find(u'\\', 2);
    // Refuses an empty host, an empty share and anything after the share: "\\host\" and
    // "\\host\a\b" both fail.
    if (cut == 2 || (cut != std::u16string::npos && (cut + 1 >= text.size() || text.find(u'\\', cut + 1) != std::u16string::npos)))
      return E_INVALIDARG;
    *out = new Item{cut == std::u16string::npos ? Item::kContainer : Item::kPrinter, text};
    return S_OK;
  }
  if (text[0] != u'/') return E_INVALIDARG;
  *out = new Item{Item::kFolder, Normal(text)};
  return S_OK;
}

// Null is allowed, as delete ignores it.
void ILFree(LPITEMIDLIST item) { delete item; }

}  // namespace zel::ui
