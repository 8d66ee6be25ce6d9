/*
 * Shows a document as read-only text: Create builds a bordered window with a multiline edit inside
 * it, and Navigate2 reads the file, converts it and fills that edit. The window procedure keeps
 * the edit at the size of the client area and hands it the focus. Create must succeed before
 * Navigate2, which refuses to work without a window.
 */
#include "setup/driverwizard/ui/html_ctrl.h"

#include <fstream>
#include <iterator>

#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/html_text.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/common/fs_path.h"

namespace ui = zel::ui;

namespace driverwizard {
namespace {

bool StartsNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && zel::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsNoCase(std::u16string_view text, std::u16string_view suffix) {
  return text.size() >= suffix.size() && zel::EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The flag is static, so several controls share one registration of the window class.
void RegisterOnce() {
  static bool done = false;
  if (done) return;
  ui::WNDCLASSEXW c;
  c.lpfnWndProc = ui::DefWindowProcW;
  c.lpszClassName = kHtmlCtrlClass;
  // A class brush may be a system colour index plus one; the addition keeps index 0 apart from a
  // null brush.
  c.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(ui::COLOR_WINDOW + 1));
  ui::RegisterClassExW(&c);
  done = true;
}

}  // namespace

ui::BOOL CHtmlCtrl::Create(const ui::RECT& rect, ui::CWnd* parent, int id) {
  RegisterOnce();
  if (!CreateEx(0, kHtmlCtrlClass, u"", ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_TABSTOP, rect, parent,
                static_cast<ui::UINT>(id)))
    return ui::FALSE;
  ui::RECT c{};
  GetClientRect(&c);
  text_ = ui::CreateWindowExW(0, u"Edit", u"",
                              ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_VSCROLL | ui::ES_MULTILINE | ui::ES_READONLY |
                                  ui::ES_AUTOVSCROLL,
                              0, 0, c.right, c.bottom, m_hWnd, nullptr, nullptr, nullptr);
  // The font is taken from the parent once, here; a font the parent gets later does not reach the
  // text.
  if (parent != nullptr && parent->GetFont() != nullptr)
    ui::SendMessageW(text_, ui::WM_SETFONT, reinterpret_cast<ui::WPARAM>(parent->GetFont()), 0);
  return text_ != nullptr;
}

ui::BOOL CHtmlCtrl::Navigate2(const std::u16string& path) {
  if (m_hWnd == nullptr || StartsNoCase(path, u"app:")) return ui::FALSE;
  std::ifstream in(FsPath(path), std::ios::binary);
  if (!in) return ui::FALSE;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file's ending, in either case, picks the conversion; the content is not examined.
  const bool html = EndsNoCase(path, u".htm") || EndsNoCase(path, u".html");
  const std::u16string text = html ? ui::HtmlToText(bytes) : ui::PlainFileText(bytes);
  ui::SetWindowTextW(text_, text.c_str());
  // Posted rather than sent, so the parent handles it after this call has returned.
  if (CWnd* parent = GetParent())
    parent->PostMessage(ui::WM_COMMAND, reinterpret_cast<ui::WPARAM>(this), 1);
  return ui::TRUE;
}

ui::LRESULT CHtmlCtrl::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case ui::WM_SIZE:
      if (text_ != nullptr) {
        ui::RECT c{};
        GetClientRect(&c);
        ui::MoveWindow(text_, 0, 0, c.right, c.bottom, ui::TRUE);
      }
      break;
    case ui::WM_SETFOCUS:
      if (text_ != nullptr) ui::SetFocus(text_);
      return 0;
    // The inner edit is destroyed along with this window, so the handle is dropped before a later
    // message could use it.
    case ui::WM_DESTROY: text_ = nullptr; break;
    default: break;
  }
  return CWnd::WindowProc(msg, w, l);
}

}  // namespace driverwizard
