/*
 * Shows a modeless licence agreement and turns the answer into messages for the main window.
 * Creation runs OnInitDialog, which sets font and texts and then calls Layout to place the
 * controls and load the agreement file into an HTML view. Both answers close the dialog by posting
 * kMsgExitWnd to it; WindowProc then sets closing_, without which WM_CLOSE and OnCancel do
 * nothing. A refusal stores the final message and exit code in the shared options before the main
 * window is told.
 */
#include "setup/driverwizard/ui/la_dlg.h"

#include <algorithm>

#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/install/printer.h"

namespace ui = zel::ui;

namespace driverwizard {
namespace {

constexpr char kClass[] = "CLADlg";
constexpr unsigned kMsgExitWnd = 11062;
constexpr unsigned kMsgKickModule = 11047;

ui::RECT ChildRect(ui::HWND dialog, ui::HWND child) {
  ui::RECT r{};
  ui::GetWindowRect(child, &r);
  ui::POINT a{r.left, r.top}, b{r.right, r.bottom};
  ui::ScreenToClient(dialog, &a);
  ui::ScreenToClient(dialog, &b);
  return ui::RECT{a.x, a.y, b.x, b.y};
}

}  // namespace

// The window goes first: its WM_DESTROY still reaches this class's WindowProc and finds view_
// alive, and the controls have stopped using font_ by the time it is deleted.
CLADlg::~CLADlg() {
  if (m_hWnd != nullptr) DestroyWindow();
  if (font_ != nullptr) ui::DeleteObject(font_);
}

bool CLADlg::CreateDlg(ui::CWnd* parent) {
  const bool made = Create(kLADlgTemplate, parent) != ui::FALSE;
  if (ctx_.options != nullptr) {
    if (made) ctx_.options->state_flags |= kStWindowMade;
    else ctx_.options->state_flags &= ~kStWindowMade;
  }
  return made;
}

ui::BOOL CLADlg::OnInitDialog() {
  Trace(kClass, "OnInitDialog");
  CBaseDlg::OnInitDialog();
  font_ = SetDialogFont(m_hWnd, DialogFont());
  if (ctx_.options != nullptr) SetWindowText(ctx_.options->caption);
  const struct {
    int id;
    std::uint16_t message;
  } texts[] = {{kIdLATitle, 560}, {kIdLASubtitle, 561}, {kIdLAHelp, 562}, {kIdLAAccept, 563}, {kIdLADecline, 564}};
  // Font and text go in before Layout, which measures the controls.
  for (const auto& t : texts) {
    ui::HWND h = ui::GetDlgItem(m_hWnd, t.id);
    if (font_ != nullptr) ui::SendMessageW(h, ui::WM_SETFONT, reinterpret_cast<ui::WPARAM>(font_), 0);
    ui::SetWindowTextW(h, UiMessage(ctx_, t.message).c_str());
  }
  Layout();
  RemoveClose();
  // FALSE keeps the dialog manager from setting the focus; WindowProc sets it on the view's
  // WM_COMMAND.
  return ui::FALSE;
}

void CLADlg::Layout() {
  const int mx = ui::GetSystemMetrics(ui::SM_CXEDGE) + 8;
  const int my = ui::GetSystemMetrics(ui::SM_CYEDGE) + 8;
  ui::RECT client{};
  GetClientRect(&client);
  ui::HWND title = ui::GetDlgItem(m_hWnd, kIdLATitle);
  ui::HWND subtitle = ui::GetDlgItem(m_hWnd, kIdLASubtitle);
  // Each block starts from the bottom of the one above. With an edge of 2, mx is 10, and a client
  // width of 500 puts the title between 10 and 490.
  const ui::RECT rt{mx, my, client.right - mx, my + GetLinesHeight(title, 1)};
  MoveWindowToRect(rt, title, ui::SWP_NOZORDER, false);
  const ui::RECT rs{mx, rt.bottom + 8, client.right - mx, rt.bottom + 8 + GetLinesHeight(subtitle, 3)};
  MoveWindowToRect(rs, subtitle, ui::SWP_NOZORDER, false);

  // The view; without it the rest keeps the template's places.
  view_ = std::make_unique<CHtmlCtrl>();
  // The view ends 208 below the subtitle and the help text starts at 224, which leaves 16 between
  // them.
  const ui::RECT rv{mx + 16, rs.bottom + 8, client.right - ui::GetSystemMetrics(ui::SM_CXVSCROLL) - 16,
                    rs.bottom + 8 + 200};
  if (!view_->Create(rv, this, kIdLAView)) {
    view_.reset();
    return;
  }
  MoveWindowToRect(rv, view_->m_hWnd, ui::SWP_NOZORDER, true);
  std::u16string path;
  CPrinter* e = nullptr;
  if (ctx_.options != nullptr) {
    // An index below 0 or past the list means no printer; the view then stays without a document.
    const std::int32_t i = ctx_.options->selected_printer;
    if (i >= 0 && static_cast<std::size_t>(i) < ctx_.options->printers.size())
      e = ctx_.options->printers[static_cast<std::size_t>(i)].get();
  }
  if (e != nullptr && e->GetLAFilePath(&path) && !path.empty() && PathExists(path, false)) view_->Navigate2(path);

  ui::HWND help = ui::GetDlgItem(m_hWnd, kIdLAHelp);
  const ui::RECT rh{mx, rs.bottom + 224, client.right - mx, rs.bottom + 224 + GetLinesHeight(help, 2)};
  MoveWindowToRect(rh, help, ui::SWP_NOZORDER, false);

  ui::HWND accept = ui::GetDlgItem(m_hWnd, kIdLAAccept);
  ui::HWND decline = ui::GetDlgItem(m_hWnd, kIdLADecline);
  const ui::RECT ra = ChildRect(m_hWnd, accept), rd = ChildRect(m_hWnd, decline);
  ui::SIZE sa{}, sd{};
  const LayoutMetrics none{};
  GetControlSize(accept, &sa, ctx_.metrics ? *ctx_.metrics : none);
  GetControlSize(decline, &sd, ctx_.metrics ? *ctx_.metrics : none);
  // Both buttons are placed by the wider one. With a client width of 500 and widths of 80 and 96,
  // Accept starts at 250 - 96 - 24 = 130 and Decline at 274.
  const int v = std::max(sa.cx, sd.cx);
  const int top = rh.bottom + 24;
  const int half = client.right / 2;
  ui::SetWindowPos(accept, nullptr, half - v - 24, top, 0, 0, ui::SWP_NOZORDER | ui::SWP_NOSIZE);
  ui::SetWindowPos(decline, nullptr, half + 24, top, 0, 0, ui::SWP_NOZORDER | ui::SWP_NOSIZE);

  const int button_height = std::max(ra.bottom - ra.top, rd.bottom - rd.top);
  // The height asked for covers everything down to the buttons, the caption and 32 to spare: 400 +
  // 24 + 23 + 32 = 479.
  CentreOnDesktop(top + button_height + ui::GetSystemMetrics(ui::SM_CYCAPTION) + 32);
  ui::HWND dummy = ui::GetDlgItem(m_hWnd, kIdLADummy);
  // Without SWP_NOSIZE the zeros count as a size: the control becomes 0 by 0, shown but taking no
  // room.
  ui::SetWindowPos(dummy, nullptr, 0, 0, 0, 0, ui::SWP_NOZORDER | ui::SWP_NOMOVE | ui::SWP_SHOWWINDOW);
}

void CLADlg::OnBnClickedCmdAccept() {
  Trace(kClass, "OnBnClickedCmdAccept");
  // Posted, not sent, so the window is destroyed after this handler has returned.
  PostMessage(kMsgExitWnd);
  if (ctx_.options != nullptr && ctx_.options->main_window != nullptr)
    ui::PostMessageW(static_cast<ui::HWND>(ctx_.options->main_window), kMsgKickModule, 1, 0);
}

void CLADlg::OnBnClickedCmdDecline() {
  Trace(kClass, "OnBnClickedCmdDecline");
  if (ctx_.options == nullptr) return;
  const int answer =
      ctx_.options->MessageById(1005, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2, m_hWnd, nullptr, nullptr);
  if (answer == ui::IDNO) return;
  ctx_.options->SetFinalMessage(1004, ui::MB_ICONEXCLAMATION, nullptr);
  ctx_.options->exit_code = kExitCancelled;
  if (ctx_.options->main_window != nullptr)
    ui::PostMessageW(static_cast<ui::HWND>(ctx_.options->main_window), kMsgExitWnd, 0, 0);
  PostMessage(kMsgExitWnd);
}

void CLADlg::OnCancel() {
  if (closing_) DestroyWindow();
}

ui::LRESULT CLADlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case kMsgExitWnd:
      closing_ = true;
      SendMessage(ui::WM_CLOSE);
      return 0;
    case ui::WM_CLOSE:
      if (closing_) DestroyWindow();
      return 0;
    case ui::WM_COMMAND:
      // Must come before the button tests: w is a pointer here, and its low word could equal a
      // button's id. The 1 in l sets it apart from a control's notification, where l is a window
      // handle.
      if (view_ != nullptr && w == reinterpret_cast<ui::WPARAM>(view_.get()) && l == 1) {
        // The loaded agreement takes the keys: its innermost first child.
        ui::HWND h = view_->m_hWnd;
        while (ui::HWND c = ui::GetWindow(h, ui::GW_CHILD)) h = c;
        ui::SetFocus(h);
        return 0;
      }
      if (ui::HIWORD(static_cast<std::uintptr_t>(w)) == ui::BN_CLICKED) {
        if (ui::LOWORD(static_cast<std::uintptr_t>(w)) == kIdLAAccept) {
          OnBnClickedCmdAccept();
          return 0;
        }
        if (ui::LOWORD(static_cast<std::uintptr_t>(w)) == kIdLADecline) {
          OnBnClickedCmdDecline();
          return 0;
        }
      }
      break;
    case ui::WM_DESTROY:
      // The view's window is destroyed while its parent still exists, ahead of the other children.
      if (view_ != nullptr && view_->m_hWnd != nullptr) view_->DestroyWindow();
      break;
    default: break;
  }
  return CBaseDlg::WindowProc(msg, w, l);
}

}  // namespace driverwizard
