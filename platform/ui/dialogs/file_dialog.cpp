#include "platform/ui/dialogs/file_dialog.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

namespace fs = std::filesystem;

thread_local DWORD t_error = 0;

struct Filter {
  std::u16string name;
  std::vector<std::string> patterns;
};

std::vector<Filter> ParseFilters(const char16_t* f) {
  std::vector<Filter> out;
  if (f == nullptr) return {{u"*", {"*"}}};
  // Pairs of terminated strings, ended by an empty one; at most 256 pairs.
  while (*f != 0 && out.size() < 256) {
    Filter filter;
    filter.name = f;
    f += filter.name.size() + 1;
    const std::u16string spec = f;
    f += spec.size() + 1;
    std::size_t start = 0;
    while (start <= spec.size()) {
      const std::size_t end = spec.find(u';', start);
      const std::u16string one = spec.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
      if (!one.empty()) filter.patterns.push_back(one == u"*.*" ? "*" : ToUtf8(one));
      if (end == std::u16string::npos) break;
      start = end + 1;
    }
    out.push_back(std::move(filter));
    if (spec.empty()) break;
  }
  if (out.empty()) out.push_back({u"*", {"*"}});
  return out;
}

struct Session {
  OPENFILENAMEW* ofn;
  bool save;
  std::vector<Filter> filters;
  int filter = 0;
  fs::path folder;
  std::vector<std::pair<bool, std::string>> entries;  // folder?, name
  std::u16string chosen;
};

std::u16string FromUtf8(const std::string& s) { return ToUtf16(s); }

void Fill(HWND dlg, Session* s) {
  s->entries.clear();
  std::error_code ec;
  std::vector<std::pair<bool, std::string>> found;
  for (fs::directory_iterator it(s->folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code e2;
    const bool dir = it->is_directory(e2);
    if (!dir) {
      const auto& pats = s->filters[static_cast<std::size_t>(s->filter)].patterns;
      if (!std::any_of(pats.begin(), pats.end(), [&](const std::string& p) { return fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0; }))
        continue;
    }
    found.emplace_back(dir, name);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first : a.second < b.second;  // folders first
  });
  s->entries = std::move(found);
  HWND list = GetDlgItem(dlg, kFileListId);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const auto& [dir, name] : s->entries) {
    const std::u16string shown = dir ? u"[" + FromUtf8(name) + u"]" : FromUtf8(name);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
  SetDlgItemTextW(dlg, kFileFolderId, FromUtf8(s->folder.string()).c_str());
}

void Enter(HWND dlg, Session* s, const fs::path& folder) {
  s->folder = folder.lexically_normal();
  Fill(dlg, s);
}

// OK: a folder is entered; a file is checked against the flags.
bool Accept(HWND dlg, Session* s) {
  const std::u16string typed = GetWindowTextString(GetDlgItem(dlg, kFileNameId));
  if (typed.empty()) return false;
  fs::path p = ToUtf8(typed);
  if (p.is_relative()) p = s->folder / p;
  std::error_code ec;
  if (fs::is_directory(p, ec)) {
    Enter(dlg, s, p);
    SetDlgItemTextW(dlg, kFileNameId, u"");
    return false;
  }
  if (s->save && p.extension().empty() && s->ofn->lpstrDefExt != nullptr && *s->ofn->lpstrDefExt != 0)
    p += "." + ToUtf8(s->ofn->lpstrDefExt);
  const bool exists = fs::exists(p, ec);
  const DWORD flags = s->ofn->Flags;
  if (((flags & OFN_PATHMUSTEXIST) || (flags & OFN_FILEMUSTEXIST) || s->save) && !fs::is_directory(p.parent_path(), ec)) {
    MessageBoxW(dlg, (FromUtf8(p.parent_path().string()) + u"\nThe folder does not exist.").c_str(), s->ofn->lpstrTitle,
                MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if ((flags & OFN_FILEMUSTEXIST) && !exists) {
    MessageBoxW(dlg, (FromUtf8(p.filename().string()) + u"\nFile not found.").c_str(), s->ofn->lpstrTitle,
                MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (s->save && exists && (flags & OFN_OVERWRITEPROMPT)) {
    if (MessageBoxW(dlg, (FromUtf8(p.filename().string()) + u" already exists.\nDo you want to replace it?").c_str(),
                    s->ofn->lpstrTitle, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
      return false;
  }
  s->chosen = FromUtf8(p.string());
  return true;
}

INT_PTR Proc(HWND dlg, UINT m, WPARAM w, LPARAM l) {
  auto* s = reinterpret_cast<Session*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (m) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<Session*>(l);
      SetWindowLongPtrW(dlg, DWLP_USER, l);
      HWND combo = GetDlgItem(dlg, kFileFilterId);
      for (const Filter& f : s->filters) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.name.c_str()));
      SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(s->filter), 0);
      if (s->ofn->lpstrFile != nullptr && s->ofn->nMaxFile > 0 && s->ofn->lpstrFile[0] != 0) {
        std::u16string initial;
        for (DWORD i = 0; i < s->ofn->nMaxFile && s->ofn->lpstrFile[i] != 0; ++i) initial.push_back(s->ofn->lpstrFile[i]);
        SetDlgItemTextW(dlg, kFileNameId, initial.c_str());
      }
      Fill(dlg, s);
      SetFocus(GetDlgItem(dlg, kFileNameId));
      return FALSE;
    }
    case WM_COMMAND: {
      if (s == nullptr) return FALSE;
      const int id = LOWORD(w);
      const UINT code = HIWORD(w);
      if (id == IDOK && code == BN_CLICKED) {
        if (Accept(dlg, s)) EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if (id == kFileListId && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        const auto i = SendDlgItemMessageW(dlg, kFileListId, LB_GETCURSEL, 0, 0);
        if (i < 0 || static_cast<std::size_t>(i) >= s->entries.size()) return TRUE;
        const auto& [dir, name] = s->entries[static_cast<std::size_t>(i)];
        if (dir && code == LBN_DBLCLK) {
          Enter(dlg, s, s->folder / name);
        } else if (!dir) {
          SetDlgItemTextW(dlg, kFileNameId, FromUtf8(name).c_str());
          if (code == LBN_DBLCLK && Accept(dlg, s)) EndDialog(dlg, IDOK);
        }
        return TRUE;
      }
      if (id == kFileFilterId && code == CBN_SELCHANGE) {
        s->filter = static_cast<int>(SendDlgItemMessageW(dlg, kFileFilterId, CB_GETCURSEL, 0, 0));
        Fill(dlg, s);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

BOOL Run(OPENFILENAMEW* ofn, bool save) {
  t_error = 0;
  if (ofn == nullptr || ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
    t_error = FNERR_INVALIDFILENAME;
    return FALSE;
  }
  Session s{ofn, save, ParseFilters(ofn->lpstrFilter), 0, {}, {}, {}};
  s.filter = std::clamp(static_cast<int>(ofn->nFilterIndex) - 1, 0, static_cast<int>(s.filters.size()) - 1);
  std::error_code ec;
  s.folder = ofn->lpstrInitialDir != nullptr && *ofn->lpstrInitialDir != 0 ? fs::path(ToUtf8(ofn->lpstrInitialDir))
                                                                          : fs::current_path(ec);
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.title = ofn->lpstrTitle != nullptr ? ofn->lpstrTitle : (save ? u"Save As" : u"Open");
  t.cx = 280;
  t.cy = 190;
  t.has_font = true;
  t.point_size = 8;
  t.face = u"MS Shell Dlg";
  t.items.push_back(MakeDialogItem(0x82, nullptr, u"", kFileFolderId, SS_LEFT | SS_NOPREFIX, 7, 7, 266, 10));
  t.items.push_back(MakeDialogItem(0x83, nullptr, u"", kFileListId, LBS_NOTIFY | WS_BORDER | WS_TABSTOP, 7, 20, 266, 110));
  t.items.push_back(MakeDialogItem(0x82, nullptr, u"File &name:", 0xFFFF, SS_LEFT, 7, 136, 50, 10));
  t.items.push_back(MakeDialogItem(0x81, nullptr, u"", kFileNameId, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 134, 150, 12));
  t.items.push_back(MakeDialogItem(0x82, nullptr, u"Files of &type:", 0xFFFF, SS_LEFT, 7, 154, 50, 10));
  t.items.push_back(MakeDialogItem(0x85, nullptr, u"", kFileFilterId, CBS_DROPDOWNLIST | WS_TABSTOP, 60, 152, 150, 80));
  t.items.push_back(MakeDialogItem(0x80, nullptr, save ? u"&Save" : u"&Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 216, 134, 57, 14));
  t.items.push_back(MakeDialogItem(0x80, nullptr, u"Cancel", IDCANCEL, WS_TABSTOP, 216, 152, 57, 14));
  const auto bytes = WriteDialogTemplate(t);
  const INT_PTR r = DialogBoxIndirectParamW(nullptr, bytes.data(), bytes.size(), ofn->hwndOwner, Proc, reinterpret_cast<LPARAM>(&s));
  if (r != IDOK) return FALSE;
  // The whole path and its terminator, or nothing.
  if (s.chosen.size() + 1 > ofn->nMaxFile) {
    t_error = FNERR_BUFFERTOOSMALL;
    if (ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<char16_t>(std::min<std::size_t>(s.chosen.size() + 1, 0xFFFF));
    return FALSE;
  }
  std::copy(s.chosen.begin(), s.chosen.end(), ofn->lpstrFile);
  ofn->lpstrFile[s.chosen.size()] = 0;
  const std::size_t slash = s.chosen.rfind(u'/');
  const std::size_t offset = slash == std::u16string::npos ? 0 : slash + 1;
  ofn->nFileOffset = static_cast<WORD>(std::min<std::size_t>(offset, 0xFFFF));
  const std::size_t dot = s.chosen.rfind(u'.');
  ofn->nFileExtension = static_cast<WORD>(dot != std::u16string::npos && dot >= offset ? std::min<std::size_t>(dot + 1, 0xFFFF) : 0);
  ofn->nFilterIndex = static_cast<DWORD>(s.filter + 1);
  if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
    const std::u16string title = s.chosen.substr(offset);
    if (title.size() + 1 > ofn->nMaxFileTitle) {
      t_error = FNERR_BUFFERTOOSMALL;
      return FALSE;
    }
    std::copy(title.begin(), title.end(), ofn->lpstrFileTitle);
    ofn->lpstrFileTitle[title.size()] = 0;
  }
  return TRUE;
}

}  // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) { return Run(ofn, false); }
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn) { return Run(ofn, true); }
DWORD CommDlgExtendedError() { return t_error; }

}  // namespace zel::ui
