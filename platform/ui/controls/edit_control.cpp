// The Edit class: single- and multi-line text with a selection and caret,
// a limit, the modified flag, read-only, number-only and case styles, a
// formatting rectangle, vertical scrolling of multi-line edits, the
// clipboard and the EN_* notifications. Lines of a multi-line edit end at
// "\r\n"; without ES_AUTOHSCROLL they also wrap at words.
#include <algorithm>
#include <cwctype>
#include <vector>

#include "platform/ui/window/clipboard.h"
#include "platform/ui/controls/control_support.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

using namespace control;

constexpr std::size_t kDefaultLimit = 30000;
constexpr std::size_t kMaxLimit = 0x7FFFFFFE;
constexpr int kMargin = 1;

struct EditState : StateBase {
  std::u16string text;
  std::size_t anchor = 0, caret = 0;  // the selection runs between them
  std::size_t limit = kDefaultLimit;
  bool modified = false;
  bool focused = false;
  bool dragging = false;
  int first_line = 0;
  bool rect_set = false;
  RECT rect;
  char16_t password = u'*';
};

struct Line {
  std::size_t start, length;
};

bool Multi(HWND h) { return (StyleOf(h) & ES_MULTILINE) != 0; }

std::vector<Line> LinesOf(const std::u16string& t, bool multi) {
  std::vector<Line> out;
  if (!multi) return {Line{0, t.size()}};
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = t.find(u"\r\n", start);
    if (at == std::u16string::npos) {
      out.push_back(Line{start, t.size() - start});
      return out;
    }
    out.push_back(Line{start, at - start});
    start = at + 2;
  }
}

RECT FormatRect(HWND h, EditState* s);

// Splits a hard line at the width: after the spaces that end a word, or
// inside a word longer than the width; the spaces stay on their line.
void Wrap(const std::u16string& t, Line hard, int width, HDC dc, std::vector<Line>* out) {
  std::size_t pos = hard.start;
  const std::size_t end = hard.start + hard.length;
  if (hard.length == 0) {
    out->push_back(hard);
    return;
  }
  auto char_width = [&](std::size_t i) {
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, t.data() + i, 1, &size);
    return static_cast<int>(size.cx);
  };
  while (pos < end) {
    int x = 0;
    std::size_t i = pos, after_space = 0;
    for (; i < end; ++i) {
      const int cw = char_width(i);
      if (x + cw > width && i > pos) break;
      x += cw;
      if (t[i] == u' ') after_space = i + 1;
    }
    if (i == end) {
      out->push_back(Line{pos, end - pos});
      return;
    }
    if (t[i] == u' ') {
      while (i < end && t[i] == u' ') ++i;
      out->push_back(Line{pos, i - pos});
      pos = i;
    } else if (after_space > pos) {
      out->push_back(Line{pos, after_space - pos});
      pos = after_space;
    } else {
      out->push_back(Line{pos, i - pos});
      pos = i;
    }
  }
}

bool Wraps(HWND h) { return (StyleOf(h) & (ES_MULTILINE | ES_AUTOHSCROLL)) == ES_MULTILINE; }

// The lines as shown: hard lines, wrapped to the formatting rectangle's
// width when the edit wraps.
std::vector<Line> LinesOf(HWND h, EditState* s) {
  const bool multi = Multi(h);
  std::vector<Line> hard = LinesOf(s->text, multi);
  if (!Wraps(h)) return hard;
  const RECT r = FormatRect(h, s);
  const int width = std::max(1, static_cast<int>(r.right - r.left));
  HDC dc = CreateCompatibleDC(nullptr);
  SelectControlFont(h, dc, s);
  std::vector<Line> out;
  for (const Line& l : hard) Wrap(s->text, l, width, dc, &out);
  DeleteDC(dc);
  return out;
}

std::size_t LineOf(const std::vector<Line>& lines, std::size_t pos) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (pos <= lines[i].start + lines[i].length) return i;
  return lines.size() - 1;
}

RECT FormatRect(HWND h, EditState* s) {
  if (s->rect_set) return s->rect;
  RECT r;
  GetClientRect(h, &r);
  return RECT{r.left + kMargin, r.top + kMargin, r.right - kMargin, r.bottom - kMargin};
}

int VisibleLines(HWND h, EditState* s) {
  const RECT r = FormatRect(h, s);
  const int lh = std::max(1, TextHeight(h, s));
  return std::max(1, (r.bottom - r.top) / lh);
}

std::u16string Shown(HWND h, EditState* s, std::u16string_view t) {
  if (StyleOf(h) & ES_PASSWORD) return std::u16string(t.size(), s->password);
  return std::u16string(t);
}

// Keeps the caret's line in view.
void ScrollToCaret(HWND h, EditState* s) {
  if (!Multi(h)) return;
  const auto lines = LinesOf(h, s);
  const int line = static_cast<int>(LineOf(lines, s->caret));
  const int visible = VisibleLines(h, s);
  const int before = s->first_line;
  if (line < s->first_line) s->first_line = line;
  if (line >= s->first_line + visible) s->first_line = line - visible + 1;
  if (s->first_line != before) {
    InvalidateRect(h, nullptr, TRUE);
    NotifyParent(h, EN_VSCROLL);
  }
}

void SetText(HWND h, EditState* s, std::u16string text) {
  s->text = std::move(text);
  DefWindowProcW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s->text.c_str()));
  InvalidateRect(h, nullptr, TRUE);
}

// Replaces the selection by what the user typed or pasted; false when
// nothing fits.
bool ReplaceSelection(HWND h, EditState* s, std::u16string in, bool by_user) {
  const DWORD style = StyleOf(h);
  if (by_user && (style & ES_READONLY)) return false;
  if (style & ES_UPPERCASE) for (auto& c : in) c = static_cast<char16_t>(std::towupper(c));
  if (style & ES_LOWERCASE) for (auto& c : in) c = static_cast<char16_t>(std::towlower(c));
  const std::size_t a = std::min(s->anchor, s->caret), b = std::max(s->anchor, s->caret);
  const std::size_t room = s->limit > s->text.size() - (b - a) ? s->limit - (s->text.size() - (b - a)) : 0;
  bool cut = false;
  if (in.size() > room) {
    in.resize(room);
    cut = true;
  }
  if (in.empty() && a == b) {
    if (cut) NotifyParent(h, EN_MAXTEXT);
    return false;
  }
  std::u16string t = s->text;
  t.replace(a, b - a, in);
  s->anchor = s->caret = a + in.size();
  if (by_user) s->modified = true;
  NotifyParent(h, EN_UPDATE);
  SetText(h, s, std::move(t));
  ScrollToCaret(h, s);
  NotifyParent(h, EN_CHANGE);
  if (cut) NotifyParent(h, EN_MAXTEXT);
  return true;
}

void Select(HWND h, EditState* s, std::size_t anchor, std::size_t caret) {
  s->anchor = std::min(anchor, s->text.size());
  s->caret = std::min(caret, s->text.size());
  InvalidateRect(h, nullptr, TRUE);
  ScrollToCaret(h, s);
}

// The character position nearest a client point.
std::size_t PositionAt(HWND h, EditState* s, POINT p) {
  const RECT r = FormatRect(h, s);
  const auto lines = LinesOf(h, s);
  const int lh = std::max(1, TextHeight(h, s));
  int li = Multi(h) ? s->first_line + (p.y - r.top) / lh : 0;
  li = std::clamp(li, 0, static_cast<int>(lines.size()) - 1);
  const Line& line = lines[static_cast<std::size_t>(li)];
  const std::u16string shown = Shown(h, s, std::u16string_view(s->text).substr(line.start, line.length));
  int x = r.left;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const int w = TextWidth(h, s, shown.substr(i, 1));
    if (p.x < x + w / 2) return line.start + i;
    x += w;
  }
  return line.start + line.length;
}

void Copy(HWND h, EditState* s);
void Cut(HWND h, EditState* s);
void Paste(HWND h, EditState* s);
void Scroll(HWND h, EditState* s, int lines_to);

void Key(HWND h, EditState* s, WPARAM vk) {
  const bool shift = GetKeyState(static_cast<int>(VK_SHIFT)) < 0;
  const bool ctrl = GetKeyState(static_cast<int>(VK_CONTROL)) < 0;
  if (vk == VK_INSERT && (ctrl || shift)) {
    if (ctrl) Copy(h, s);
    else Paste(h, s);
    return;
  }
  if (vk == VK_DELETE && shift && !ctrl) {
    Cut(h, s);
    return;
  }
  const auto lines = LinesOf(h, s);
  std::size_t to = s->caret;
  const std::size_t line = LineOf(lines, s->caret);
  switch (vk) {
    case VK_LEFT:
      if (!shift && s->anchor != s->caret) to = std::min(s->anchor, s->caret);
      else if (to > 0) to -= (to >= 2 && s->text.compare(to - 2, 2, u"\r\n") == 0) ? 2 : 1;
      break;
    case VK_RIGHT:
      if (!shift && s->anchor != s->caret) to = std::max(s->anchor, s->caret);
      else if (to < s->text.size()) to += s->text.compare(to, 2, u"\r\n") == 0 ? 2 : 1;
      break;
    case VK_HOME: to = lines[line].start; break;
    case VK_END: to = lines[line].start + lines[line].length; break;
    case VK_UP:
    case VK_DOWN: {
      if (!Multi(h)) return;
      const std::size_t col = s->caret - lines[line].start;
      if (vk == VK_UP && line == 0) return;
      if (vk == VK_DOWN && line + 1 >= lines.size()) return;
      const Line& next = lines[vk == VK_UP ? line - 1 : line + 1];
      to = next.start + std::min(col, next.length);
      break;
    }
    case VK_PRIOR:
    case VK_NEXT: {
      // A page: the view and the caret move by the visible lines.
      if (!Multi(h)) return;
      const int page = VisibleLines(h, s);
      const int last = static_cast<int>(lines.size()) - 1;
      const int target = std::clamp(static_cast<int>(line) + (vk == VK_NEXT ? page : -page), 0, last);
      Scroll(h, s, std::clamp(s->first_line + (vk == VK_NEXT ? page : -page), 0, std::max(0, last - page + 1)));
      const std::size_t col = s->caret - lines[line].start;
      const Line& next = lines[static_cast<std::size_t>(target)];
      to = next.start + std::min(col, next.length);
      break;
    }
    case VK_DELETE:
      if (s->anchor == s->caret) {
        if (s->caret >= s->text.size()) return;
        s->caret += s->text.compare(s->caret, 2, u"\r\n") == 0 ? 2 : 1;
      }
      ReplaceSelection(h, s, u"", true);
      return;
    default: return;
  }
  Select(h, s, shift ? s->anchor : to, to);
}

void Char(HWND h, EditState* s, WPARAM c) {
  const DWORD style = StyleOf(h);
  if (c == VK_BACK) {
    if (style & ES_READONLY) return;
    if (s->anchor == s->caret) {
      if (s->caret == 0) return;
      s->anchor = s->caret - ((s->caret >= 2 && s->text.compare(s->caret - 2, 2, u"\r\n") == 0) ? 2 : 1);
    }
    ReplaceSelection(h, s, u"", true);
    return;
  }
  if (c == VK_RETURN) {
    if ((style & ES_MULTILINE) != 0) ReplaceSelection(h, s, u"\r\n", true);
    return;
  }
  switch (c) {
    case 0x03: Copy(h, s); return;   // Ctrl+C
    case 0x16: Paste(h, s); return;  // Ctrl+V
    case 0x18: Cut(h, s); return;    // Ctrl+X
    default: break;
  }
  if (c < 0x20) return;
  if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) return;
  ReplaceSelection(h, s, std::u16string(1, static_cast<char16_t>(c)), true);
}

// The selection onto the clipboard (never a password's).
void Copy(HWND h, EditState* s) {
  const std::size_t a = std::min(s->anchor, s->caret), b = std::max(s->anchor, s->caret);
  if (a == b || (StyleOf(h) & ES_PASSWORD)) return;
  if (!OpenClipboard(h)) return;
  EmptyClipboard();
  SetClipboardText(std::u16string_view(s->text).substr(a, b - a));
  CloseClipboard();
}

void Cut(HWND h, EditState* s) {
  if (StyleOf(h) & (ES_READONLY | ES_PASSWORD)) return;
  Copy(h, s);
  ReplaceSelection(h, s, u"", true);
}

// The clipboard's text in place of the selection; a single-line edit takes
// it up to its first line break.
void Paste(HWND h, EditState* s) {
  std::u16string text;
  if (!OpenClipboard(h)) return;
  const bool got = GetClipboardText(&text);
  CloseClipboard();
  if (!got) return;
  if (!Multi(h)) text = text.substr(0, text.find_first_of(u"\r\n"));
  ReplaceSelection(h, s, std::move(text), true);
}

void Scroll(HWND h, EditState* s, int lines_to) {
  const int count = static_cast<int>(LinesOf(h, s).size());
  const int first = std::clamp(lines_to, 0, std::max(0, count - 1));
  if (first == s->first_line) return;
  s->first_line = first;
  InvalidateRect(h, nullptr, TRUE);
  NotifyParent(h, EN_VSCROLL);
}

void Paint(HWND h, EditState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc == nullptr) return;
  const DWORD style = StyleOf(h);
  const bool plain = (style & ES_READONLY) || !IsWindowEnabled(h);
  RECT client;
  GetClientRect(h, &client);
  HBRUSH back = ParentBrush(h, dc, plain ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, plain ? COLOR_BTNFACE : COLOR_WINDOW);
  FillRect(dc, &client, back);
  SelectControlFont(h, dc, s);
  if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  const RECT fr = FormatRect(h, s);
  IntersectClipRect(dc, fr.left, fr.top, fr.right, fr.bottom);
  const auto lines = LinesOf(h, s);
  const int lh = std::max(1, TextHeight(h, s));
  const std::size_t a = std::min(s->anchor, s->caret), b = std::max(s->anchor, s->caret);
  const bool show_sel = s->focused || (style & ES_NOHIDESEL);
  const DWORD align = style & 0x3;
  for (std::size_t i = static_cast<std::size_t>(s->first_line); i < lines.size(); ++i) {
    const int y = fr.top + (static_cast<int>(i) - s->first_line) * lh;
    if (y >= fr.bottom) break;
    const Line& line = lines[i];
    const std::u16string shown = Shown(h, s, std::u16string_view(s->text).substr(line.start, line.length));
    const int width = TextWidth(h, s, shown);
    int x = fr.left;
    if (align == ES_CENTER) x = fr.left + (fr.right - fr.left - width) / 2;
    if (align == ES_RIGHT) x = fr.right - width;
    // The selected part of the line on the highlight colour.
    const std::size_t sa = std::clamp(a, line.start, line.start + line.length) - line.start;
    const std::size_t sb = std::clamp(b, line.start, line.start + line.length) - line.start;
    if (show_sel && sb > sa) {
      const int x0 = x + TextWidth(h, s, std::u16string_view(shown).substr(0, sa));
      const int x1 = x + TextWidth(h, s, std::u16string_view(shown).substr(0, sb));
      FillSolid(dc, RECT{x0, y, x1, y + lh}, GetSysColor(COLOR_HIGHLIGHT));
    }
    TextOutW(dc, x, y, shown.data(), static_cast<int>(shown.size()));
    if (show_sel && sb > sa) {
      const COLORREF old = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      const int x0 = x + TextWidth(h, s, std::u16string_view(shown).substr(0, sa));
      TextOutW(dc, x0, y, shown.data() + sa, static_cast<int>(sb - sa));
      SetTextColor(dc, old);
    }
    // The caret: a line before its character while the edit has the focus.
    if (s->focused && a == b && s->caret >= line.start && s->caret <= line.start + line.length &&
        LineOf(lines, s->caret) == i) {
      const int cx = x + TextWidth(h, s, std::u16string_view(shown).substr(0, s->caret - line.start));
      FillSolid(dc, RECT{cx, y, cx + 1, y + lh}, GetSysColor(COLOR_WINDOWTEXT));
    }
  }
  EndPaint(h, &ps);
}

LRESULT EditProcMessage(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* s = StateOf<EditState>(h);
  LRESULT r = 0;
  if (CommonMessage(h, s, m, w, l, &r)) return r;
  switch (m) {
    case WM_NCCREATE: {
      const LRESULT res = DefWindowProcW(h, m, w, l);
      s->text = GetWindowTextString(h);
      if (s->text.size() > s->limit) s->limit = s->text.size();
      return res;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (Multi(h) && (StyleOf(h) & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT: {
      const auto* t = reinterpret_cast<const char16_t*>(l);
      s->anchor = s->caret = 0;
      s->first_line = 0;
      s->modified = false;
      NotifyParent(h, EN_UPDATE);
      SetText(h, s, t != nullptr ? std::u16string(t) : std::u16string());
      if (!Multi(h)) NotifyParent(h, EN_CHANGE);
      return TRUE;
    }
    case WM_CHAR: Char(h, s, w); return 0;
    case WM_KEYDOWN: Key(h, s, w); return 0;
    case WM_CLEAR: ReplaceSelection(h, s, u"", true); return 0;
    case WM_COPY: Copy(h, s); return 0;
    case WM_CUT: Cut(h, s); return 0;
    case WM_PASTE: Paste(h, s); return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      SetCapture(h);
      s->dragging = true;
      const std::size_t p = PositionAt(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      Select(h, s, GetKeyState(static_cast<int>(VK_SHIFT)) < 0 ? s->anchor : p, p);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) Select(h, s, s->anchor, PositionAt(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}));
      return 0;
    case WM_LBUTTONUP:
      if (s->dragging) {
        s->dragging = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(h, nullptr, TRUE);
      NotifyParent(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      InvalidateRect(h, nullptr, TRUE);
      NotifyParent(h, EN_KILLFOCUS);
      return 0;
    case EM_GETSEL: {
      const std::size_t a = std::min(s->anchor, s->caret), b = std::max(s->anchor, s->caret);
      if (w != 0) *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(a);
      if (l != 0) *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(b);
      return MAKELONG(static_cast<WORD>(std::min<std::size_t>(a, 0xFFFF)), static_cast<WORD>(std::min<std::size_t>(b, 0xFFFF)));
    }
    case EM_SETSEL: {
      // -1 as the start removes the selection; -1 as the end is the end.
      const auto start = static_cast<std::intptr_t>(w), end = static_cast<std::intptr_t>(l);
      if (start < 0) {
        Select(h, s, s->caret, s->caret);
        return 0;
      }
      const std::size_t e = end < 0 ? s->text.size() : static_cast<std::size_t>(end);
      Select(h, s, static_cast<std::size_t>(start), e);
      return 0;
    }
    case EM_REPLACESEL: {
      const auto* t = reinterpret_cast<const char16_t*>(l);
      ReplaceSelection(h, s, t != nullptr ? std::u16string(t) : std::u16string(), false);
      if (w) s->modified = true;
      return 0;
    }
    case EM_GETMODIFY: return s->modified ? TRUE : FALSE;
    case EM_SETMODIFY: s->modified = w != 0; return 0;
    case EM_LIMITTEXT: s->limit = w == 0 ? kMaxLimit : std::min<std::size_t>(w, kMaxLimit); return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(s->limit);
    case EM_SETREADONLY: {
      const DWORD st = w ? (StyleOf(h) | ES_READONLY) : (StyleOf(h) & ~ES_READONLY);
      SetWindowLongPtrW(h, GWL_STYLE, static_cast<LONG_PTR>(st));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: s->password = static_cast<char16_t>(w); InvalidateRect(h, nullptr, TRUE); return 0;
    case EM_GETRECT:
      if (l != 0) *reinterpret_cast<RECT*>(l) = FormatRect(h, s);
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (l == 0) {
        s->rect_set = false;
      } else {
        s->rect = *reinterpret_cast<const RECT*>(l);
        s->rect_set = true;
      }
      if (m == EM_SETRECT) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(LinesOf(h, s).size());
    case EM_LINEINDEX: {
      const auto lines = LinesOf(h, s);
      const auto i = static_cast<std::intptr_t>(w);
      const std::size_t line = i < 0 ? LineOf(lines, s->caret) : static_cast<std::size_t>(i);
      return line < lines.size() ? static_cast<LRESULT>(lines[line].start) : -1;
    }
    case EM_LINEFROMCHAR: {
      const auto lines = LinesOf(h, s);
      const auto i = static_cast<std::intptr_t>(w);
      return static_cast<LRESULT>(LineOf(lines, i < 0 ? s->caret : std::min(static_cast<std::size_t>(i), s->text.size())));
    }
    case EM_LINELENGTH: {
      const auto lines = LinesOf(h, s);
      const auto i = static_cast<std::intptr_t>(w);
      return static_cast<LRESULT>(lines[LineOf(lines, i < 0 ? s->caret : std::min(static_cast<std::size_t>(i), s->text.size()))].length);
    }
    case EM_GETLINE: {
      // The buffer's first word is its size in characters; no terminator.
      auto* out = reinterpret_cast<char16_t*>(l);
      const auto lines = LinesOf(h, s);
      if (out == nullptr || w >= lines.size()) return 0;
      const std::size_t size = *reinterpret_cast<const WORD*>(out);
      const Line& line = lines[w];
      const std::size_t n = std::min(size, line.length);
      std::copy_n(s->text.data() + line.start, n, out);
      return static_cast<LRESULT>(n);
    }
    case EM_GETFIRSTVISIBLELINE: return Multi(h) ? s->first_line : 0;
    case EM_LINESCROLL:
      if (Multi(h)) Scroll(h, s, s->first_line + static_cast<int>(static_cast<std::intptr_t>(l)));
      return TRUE;
    case EM_SCROLLCARET: ScrollToCaret(h, s); return TRUE;
    case WM_VSCROLL: {
      if (!Multi(h)) return 0;
      const int count = static_cast<int>(LinesOf(h, s).size());
      if (const auto top = ScrolledTop(w, s->first_line, VisibleLines(h, s), count))
        Scroll(h, s, *top);
      return 0;
    }
    case WM_MOUSEWHEEL:
      if (!Multi(h)) return DefWindowProcW(h, m, w, l);
      Scroll(h, s, WheelTop(w, s->first_line));
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, s); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

// The vertical bar follows every change of rows, page or first row.
LRESULT EditProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  const LRESULT r = EditProcMessage(h, m, w, l);
  if (MayMoveScrollBar(m) && IsWindow(h)) {
    auto* s = StateOf<EditState>(h);
    if (!HasVScroll(h, s)) return r;
    SyncVScroll(h, s, Multi(h) ? static_cast<int>(LinesOf(h, s).size()) : 0, VisibleLines(h, s), s->first_line, Multi(h));
  }
  return r;
}

}  // namespace

WNDPROC EditWindowProc() { return EditProc; }

}  // namespace zel::ui
