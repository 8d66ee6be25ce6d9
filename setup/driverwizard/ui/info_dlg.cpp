/*
 * Runs a progress notice that callers show and hide by function id. ShowInfoDlg records the id,
 * places an animation or icon above the text and, when coming from hidden, disables the window
 * given to SetParentWnd. HideInfoDlg merely starts a timer; OnTimer does the hiding if the ids
 * still agree, then enables that window again. Animations are written as files into the work
 * folder and remembered until RemoveResFile deletes them. CreateDlg must come first, since showing
 * does nothing without a window.
 */
#include "setup/driverwizard/ui/info_dlg.h"

#include <algorithm>

#include "platform/ui/controls/animation.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/common/fs_path.h"

namespace ui = zel::ui;

namespace driverwizard {
namespace {

constexpr char kClass[] = "CInfoDlg";
constexpr ui::UINT_PTR kHideTimer = 1;

// One clip: whether it comes from the shell's resources or the program's own, its resource id
// there, and its file name in the work folder.
struct AnimationType {
  bool shell;
  unsigned id;
  const char16_t* file;
};
// The position is the type passed to ShowInfoDlg, so the order matters: type 0 takes shell
// resource 161, type 4 the program's resource 134.
constexpr AnimationType kAnimations[] = {
    {true, 161, u"FileCopy.avi"}, {true, 160, u"FileMove.avi"}, {true, 164, u"FileDel.avi"},
    {true, 166, u"FindEath.avi"}, {false, 134, u"Install.avi"}, {false, 135, u"Uninstall.avi"},
};

}  // namespace

CInfoDlg::~CInfoDlg() {
  // The window goes first, while this class still handles its messages, and so that its controls
  // no longer use the clip files and the font that are deleted next.
  if (m_hWnd != nullptr) DestroyWindow();
  RemoveResFile();
}

bool CInfoDlg::CreateDlg(ui::CWnd* parent) {
  const bool made = Create(kInfoDlgTemplate, parent) != ui::FALSE;
  if (ctx_.options != nullptr) {
    if (made) ctx_.options->state_flags |= kStWindowMade;
    else ctx_.options->state_flags &= ~kStWindowMade;
  }
  return made;
}

ui::BOOL CInfoDlg::OnInitDialog() {
  Trace(kClass, "OnInitDialog");
  CBaseDlg::OnInitDialog();
  font_ = SetDialogFont(m_hWnd, DialogFont());
  if (ctx_.options != nullptr) SetWindowText(ctx_.options->caption);
  MoveWindowToRect(ui::RECT{0, 0, 480, 240}, m_hWnd, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE | ui::SWP_HIDEWINDOW,
                   true);
  ui::ShowWindow(ui::GetDlgItem(m_hWnd, kIdInfoAnimation), ui::SW_HIDE);
  ui::ShowWindow(ui::GetDlgItem(m_hWnd, kIdInfoIcon), ui::SW_HIDE);
  if (ctx_.metrics != nullptr) {
    ui::RECT r{};
    // The two mark controls serve as rulers: their client sizes go into the shared metrics.
    ui::GetClientRect(ui::GetDlgItem(m_hWnd, kIdInfoCheckMark), &r);
    ctx_.metrics->check_width = r.right - r.left;
    ctx_.metrics->check_height = r.bottom - r.top;
    ui::GetClientRect(ui::GetDlgItem(m_hWnd, kIdInfoRadioMark), &r);
    ctx_.metrics->radio_width = r.right - r.left;
    ctx_.metrics->radio_height = r.bottom - r.top;
  }
  RemoveClose();
  ui::HWND text = ui::GetDlgItem(m_hWnd, kIdInfoText);
  if (font_ != nullptr) ui::SendMessageW(text, ui::WM_SETFONT, reinterpret_cast<ui::WPARAM>(font_), 0);
  ui::RECT client{};
  GetClientRect(&client);
  const int height = GetLinesHeight(text, 3);
  // The text sits 32 pixels from the sides and the bottom. With a client height of 200 and three
  // lines taking 48, it runs from 120 to 168.
  MoveWindowToRect(ui::RECT{32, client.bottom - 32 - height, client.right - 32, client.bottom - 32}, text,
                   ui::SWP_NOZORDER, false);
  ui::ShowWindow(text, ui::SW_SHOW);
  // FALSE keeps the dialog manager from setting the initial focus.
  return ui::FALSE;
}

void CInfoDlg::SetMessage(const std::u16string& text) {
  ui::SetWindowTextW(ui::GetDlgItem(m_hWnd, kIdInfoText), text.c_str());
}

void CInfoDlg::SetParentWnd(ui::HWND window) {
  // The previous window is enabled before it is forgotten; otherwise nothing here would enable it
  // again. The new one is disabled later, when ShowInfoDlg brings the dialog up from hidden.
  if (parent_wnd_ != nullptr && ui::IsWindow(parent_wnd_) && !ui::IsWindowEnabled(parent_wnd_))
    ui::EnableWindow(parent_wnd_, ui::TRUE);
  parent_wnd_ = window;
}

ui::RECT CInfoDlg::GetDlgRect(int id) const {
  ui::RECT r{};
  ui::HWND h = ui::GetDlgItem(m_hWnd, id);
  ui::GetWindowRect(h, &r);
  // Both corners are converted from screen to client coordinates, ready for placing other
  // controls.
  ui::POINT a{r.left, r.top}, b{r.right, r.bottom};
  ui::ScreenToClient(m_hWnd, &a);
  ui::ScreenToClient(m_hWnd, &b);
  return ui::RECT{a.x, a.y, b.x, b.y};
}

void CInfoDlg::ShowInfoDlg(std::uint32_t function_id, unsigned mask, unsigned type) {
  Trace(kClass, "ShowInfoDlg");
  if (m_hWnd == nullptr || (ctx_.options != nullptr && (ctx_.options->state_flags & kStFinalShown))) return;
  // Taking over the id also cancels a pending hide of an earlier function, as OnTimer compares the
  // two.
  shown_id_ = function_id;
  ui::HWND anim = ui::GetDlgItem(m_hWnd, kIdInfoAnimation);
  ui::HWND icon = ui::GetDlgItem(m_hWnd, kIdInfoIcon);
  const ui::RECT text = GetDlgRect(kIdInfoText);
  if (mask == kInfoTextOnly) {
    ui::ShowWindow(anim, ui::SW_HIDE);
    ui::ShowWindow(icon, ui::SW_HIDE);
  } else if (mask == kInfoAnimation) {
    ui::ShowWindow(icon, ui::SW_HIDE);
    // Closes the clip now open, since the next step may overwrite that very file.
    ui::SendMessageW(anim, ui::ACM_OPENW, 0, 0);
    std::u16string path;
    int w = 0, h = 0;
    if (OutputResAvi(type, &path) && AviGetSize(path, &w, &h)) {
      // The clip's lower edge stays 32 pixels above the text: with the text at 150 and a clip 60
      // high, the top is 150 - 32 - 60 = 58.
      ui::SetWindowPos(anim, nullptr, 32, text.top - 32 - h, w, h, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
      ui::ShowWindow(anim, ui::SW_SHOW);
      ui::SendMessageW(anim, ui::ACM_OPENW, 0, reinterpret_cast<ui::LPARAM>(PathText(FsPath(path)).c_str()));
    }
  } else if (mask == kInfoIcon) {
    ui::ShowWindow(anim, ui::SW_HIDE);
    if (ui::HICON i = GetIconHandle(type)) {
      ui::SendMessageW(icon, ui::STM_SETICON, reinterpret_cast<ui::WPARAM>(i), 0);
      ui::RECT c{};
      ui::GetClientRect(icon, &c);
      ui::SetWindowPos(icon, nullptr, 32, text.top - 32 - c.bottom, 0, 0,
                       ui::SWP_NOZORDER | ui::SWP_NOACTIVATE | ui::SWP_NOSIZE);
      ui::ShowWindow(icon, ui::SW_SHOW);
    }
  }
  // Centring, raising and disabling happen on the change from hidden to shown. Further calls while
  // shown just swap the picture and the id.
  if (!shown_) {
    CentreOnDesktop();
    // Above the windows made while it was hidden (a sheet among them).
    ui::BringWindowToTop(m_hWnd);
    ShowWindow(ui::SW_SHOWNORMAL);
    shown_ = true;
    if (parent_wnd_ != nullptr && ui::IsWindow(parent_wnd_)) ui::EnableWindow(parent_wnd_, ui::FALSE);
  }
  UpdateWindow();
}

// Show 5, hide 5 after 500 ms, show 6 within that time: the timer finds 5 against 6 and the dialog
// stays up. Another hide for the current id restarts the same timer with its new delay.
void CInfoDlg::HideInfoDlg(std::uint32_t function_id, std::uint32_t delay_ms) {
  Trace(kClass, "HideInfoDlg");
  hide_id_ = function_id;
  if (m_hWnd != nullptr && function_id == shown_id_) SetTimer(kHideTimer, delay_ms);
}

void CInfoDlg::OnTimer() {
  // Window timers repeat until killed, and one hide needs one tick.
  KillTimer(kHideTimer);
  if (hide_id_ != shown_id_) return;
  ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdInfoAnimation), ui::ACM_OPENW, 0, 0);
  SetWindowPos(nullptr, 0, 0, 0, 0,
               ui::SWP_HIDEWINDOW | ui::SWP_NOACTIVATE | ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOZORDER);
  // What it covered draws again (the presenter does not repaint a window
  // another top-level window uncovers).
  for (void* w : {static_cast<void*>(parent_wnd_), ctx_.options != nullptr ? ctx_.options->main_window : nullptr}) {
    auto* h = static_cast<ui::HWND>(w);
    if (h != nullptr && ui::IsWindow(h))
      ui::RedrawWindow(h, nullptr, nullptr,
                       ui::RDW_INVALIDATE | ui::RDW_ERASE | ui::RDW_FRAME | ui::RDW_ALLCHILDREN | ui::RDW_UPDATENOW);
  }
  if (parent_wnd_ != nullptr && ui::IsWindow(parent_wnd_)) {
    // Enabling precedes the focus call because a disabled window cannot take the keyboard.
    ui::EnableWindow(parent_wnd_, ui::TRUE);
    ui::SetFocus(parent_wnd_);
  } else if (ctx_.options != nullptr && ctx_.options->main_window != nullptr) {
    // A main window disabled under a message box keeps the box's keys.
    auto* main = static_cast<ui::HWND>(ctx_.options->main_window);
    if (ui::IsWindowEnabled(main)) ui::SetFocus(main);
  }
  // The window is forgotten after each hide, so SetParentWnd must be called again before a showing
  // that should disable one.
  parent_wnd_ = nullptr;
  shown_ = false;
}

void CInfoDlg::Pump() {
  // The dialog's own messages and those of its animation, so that it keeps
  // drawing while a step waits.
  ui::HWND anim = ui::GetDlgItem(m_hWnd, kIdInfoAnimation);
  for (ui::HWND h : {m_hWnd, anim}) {
    ui::MSG m;
    // The handle filter fetches messages for this window and its children, leaving the thread's
    // other windows waiting. The window test is repeated because a dispatched message may have
    // destroyed it.
    while (h != nullptr && ui::IsWindow(h) && ui::PeekMessageW(&m, h, 0, 0, ui::PM_REMOVE)) {
      ui::TranslateMessage(&m);
      ui::DispatchMessageW(&m);
    }
  }
}

void CInfoDlg::OnCancel() {
  if (closing_) DestroyWindow();
}

ui::LRESULT CInfoDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case kMsgInfoExitWnd:
      // This message is what permits closing: without the flag, WM_CLOSE and Cancel are swallowed,
      // so the user cannot dismiss the notice during a step.
      closing_ = true;
      SendMessage(ui::WM_CLOSE);
      return 0;
    case kMsgInfoPump: Pump(); return 0;
    case ui::WM_TIMER:
      if (w == kHideTimer) {
        OnTimer();
        return 0;
      }
      break;
    case ui::WM_CLOSE:
      if (closing_) DestroyWindow();
      return 0;
    case ui::WM_SETCURSOR:
      if (shown_) {
        ui::SetCursor(ui::LoadCursorW(nullptr, ui::MAKEINTRESOURCEW(ui::IDC_WAIT)));
        // TRUE ends the cursor handling, so the wait cursor is not replaced by a default one.
        return ui::TRUE;
      }
      break;
    default: break;
  }
  return CBaseDlg::WindowProc(msg, w, l);
}

bool CInfoDlg::OutputResAvi(unsigned type, std::u16string* path) {
  if (type >= std::size(kAnimations) || ctx_.options == nullptr) return false;
  const AnimationType& a = kAnimations[type];
  ResourceHolder holder;
  const bool loaded = a.shell ? LoadShellAvi(&holder, a.id) != 0
                              : LoadModuleResource(ctx_.options->program_path, u"AVI",
                                                   ui::MAKEINTRESOURCEW(a.id), &holder) != 0;
  if (!loaded) return false;
  std::u16string out;
  if (!JoinPath(ctx_.options->work_folder, &out, a.file, 260)) return false;
  if (!WriteResourceToFile(out, holder)) return false;
  // Writing the same type again reuses its path, which is listed once and so deleted once.
  if (std::find(files_.begin(), files_.end(), out) == files_.end()) files_.push_back(out);
  if (path) *path = out;
  return true;
}

bool CInfoDlg::AviGetSize(const std::u16string& path, int* width, int* height) {
  ui::FrameStripInfo info;
  if (!ui::ReadFrameStripInfo(FsPath(path), &info)) return false;
  if (width) *width = static_cast<int>(info.width);
  if (height) *height = static_cast<int>(info.height);
  return true;
}

ui::HICON CInfoDlg::GetIconHandle(unsigned type) const {
  switch (type) {
    case 0: return ui::LoadIconW(nullptr, ui::MAKEINTRESOURCEW(ui::IDI_ASTERISK));
    case 1: return ui::LoadIconW(nullptr, ui::MAKEINTRESOURCEW(ui::IDI_EXCLAMATION));
    case 2: return ui::LoadIconW(nullptr, ui::MAKEINTRESOURCEW(ui::IDI_HAND));
    // Types 3 and 4 are the program's own icons 129 and 130; the lower types are system icons.
    case 3:
    case 4: {
      if (ctx_.options == nullptr) return nullptr;
      ui::HINSTANCE module = ui::ResourcesOfModule(FsPath(ctx_.options->program_path));
      return module ? ui::LoadIconW(module, ui::MAKEINTRESOURCEW(type == 3 ? 129 : 130)) : nullptr;
    }
    default: return nullptr;
  }
}

// Also frees the dialog font, so it belongs after the window's end. A repeated call finds an empty
// list and a null font and does nothing.
void CInfoDlg::RemoveResFile() {
  for (const auto& f : files_) FileRemoveEx(f, nullptr, false);
  files_.clear();
  if (font_ != nullptr) {
    ui::DeleteObject(font_);
    font_ = nullptr;
  }
}

}  // namespace driverwizard
