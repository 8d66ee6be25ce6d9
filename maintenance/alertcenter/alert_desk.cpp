#include "maintenance/alertcenter/alert_desk.h"

#include "common/errors.h"
#include "common/module_path.h"
#include "maintenance/alertcenter/message_dialog.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/menu.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace alertcenter {

namespace ui = zel::ui;
using namespace zel;

namespace {
std::atomic<CAlertDeskApp*> g_app{nullptr};
constexpr ui::DWORD kExAppWindow = 0x00040000;  // WS_EX_APPWINDOW
}  // namespace

CAlertDeskApp* AlertDeskApp() { return g_app; }

bool LoadAlertResources() {
  uikit::XmlResAccessor* accessor = uikit::XmlResAccessor::GetInstance(0);
  if (!accessor) return false;
  char16_t path[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Operator, 13, 1, path) != ZELERROR_NO_ERROR || !path[0]) {
    ZEL_TRACE_MSG("GetResourceFile", "Fail to get a resource file.(qk)");
    return false;
  }
  // Folder and name at the last separator, whatever the working folder.
  const std::u16string file = U16Field(path, kZELPathChars);
  const std::size_t cut = file.find_last_of(u"/\\");
  const std::u16string folder = cut == std::u16string::npos ? std::u16string() : file.substr(0, cut);
  const std::u16string name = cut == std::u16string::npos ? file : file.substr(cut + 1);
  if (!accessor->Load(folder, name)) return false;
  char16_t images[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Operator, 14, 1, images) != ZELERROR_NO_ERROR || !images[0]) {
    ZEL_TRACE_MSG("GetResImageFolder", "Fail to get the image folder.(qk)");
    return false;
  }
  accessor->SetImageFolder(images);
  return true;
}

// ---- CAlertDeskApp ----

CAlertDeskApp::CAlertDeskApp(std::u16string client_library) : m_ClientIF(std::move(client_library)) {
  g_app = this;
  SetAlertClient(&m_ClientIF);
}

CAlertDeskApp::~CAlertDeskApp() {
  if (AlertClient() == &m_ClientIF) SetAlertClient(nullptr);
  if (g_app == this) g_app = nullptr;
}

int CAlertDeskApp::InitInstance() {
  if (!LoadAlertResources()) return ui::FALSE;
  CAlertDeskDlg dlg;
  dlg.Run();
  main_window_ = nullptr;
  return ui::FALSE;
}

void CAlertDeskApp::RequestEnd() {
  end_requested_ = true;
  if (ui::HWND w = main_window_) ui::PostMessageW(w, ui::WM_COMMAND, kCommandEnd, 0);
}

// ---- CAlertDeskDlg ----

CAlertDeskDlg::CAlertDeskDlg() : CDialog(kMainTemplate, nullptr) {}

CAlertDeskDlg::~CAlertDeskDlg() {
  if (m_hWnd) DestroyWindow();
  m_pComm.reset();
}

ui::BOOL CAlertDeskDlg::Run() {
  if (!Create(kMainTemplate, nullptr)) return ui::FALSE;
  // The window's destruction posts the quit that ends this loop.
  ui::RunMessageLoop();
  return ui::TRUE;
}

ui::BOOL CAlertDeskDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  char16_t about[128] = {};
  if (ui::HMENU menu = ui::GetSystemMenu(m_hWnd, ui::FALSE);
      menu && ui::LoadStringW(ui::GetResourceInstance(), kAboutMenuString, about, 128) > 0) {
    ui::AppendMenuW(menu, ui::MF_SEPARATOR, 0, nullptr);
    ui::AppendMenuW(menu, ui::MF_STRING, kCommandAbout, about);
  }
  m_hIcon = ui::LoadIconW(ui::GetResourceInstance(), ui::MAKEINTRESOURCEW(kProgramIcon));
  // No task-bar button.
  ui::SetWindowLongPtrW(m_hWnd, ui::GWL_EXSTYLE, static_cast<ui::LONG_PTR>(GetExStyle() & ~kExAppWindow));
  try {
    m_pComm = std::make_unique<CCommunication>(m_hWnd);
    m_pComm->Start();
  } catch (...) {
    ZEL_TRACE_MSG("CAlertDeskDlg::OnInitDialog", "Memory error!!(qk)");
    return ui::TRUE;
  }
  SetWindowPos(nullptr, 0, 0, 0, 0, ui::SWP_HIDEWINDOW | ui::SWP_NOZORDER);
  if (CAlertDeskApp* app = AlertDeskApp()) {
    app->main_window_ = m_hWnd;
    // A stop that came before the window was made.
    if (app->end_requested_) PostMessage(ui::WM_COMMAND, kCommandEnd, 0);
  }
  return ui::TRUE;
}

void CAlertDeskDlg::OnCancel() { DestroyWindow(); }

ui::BOOL CAlertDeskDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  if ((w & 0xFFFF) == kCommandEnd && (w >> 16) == 0) {
    DestroyWindow();
    return ui::TRUE;
  }
  return CDialog::OnCommand(w, l);
}

ui::BOOL CAlertDeskDlg::PreTranslateMessage(ui::MSG* msg) {
  if (msg->message == ui::WM_KEYDOWN && msg->wParam == ui::VK_RETURN) return ui::FALSE;
  if (msg->message == ui::WM_KEYDOWN && msg->wParam == ui::VK_ESCAPE) return ui::TRUE;
  return CDialog::PreTranslateMessage(msg);
}

ui::LRESULT CAlertDeskDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_SHOW_ALERT:
      if (auto* dialog = reinterpret_cast<CMessageDialog*>(w)) {
        dialog->CreateAlertWindow(this);
        dialog->ShowWindow(ui::SW_SHOW);
      }
      break;
    case UM_DESTROY_ALERT:
      if (auto* dialog = reinterpret_cast<CMessageDialog*>(w); dialog && dialog->m_hWnd) dialog->DestroyWindow();
      break;
    case ui::WM_SYSCOMMAND:
      if ((w & 0xFFF0) == kCommandAbout) {
        ui::CDialog about(kAboutTemplate, this);
        about.DoModal();
        return 0;
      }
      break;
    case ui::WM_DESTROY: {
      const ui::LRESULT r = CDialog::WindowProc(msg, w, l);
      OnDestroy();
      return r;
    }
    default: break;
  }
  return CDialog::WindowProc(msg, w, l);
}

void CAlertDeskDlg::OnDestroy() {
  if (CAlertDeskApp* app = AlertDeskApp()) app->main_window_ = nullptr;
  if (m_pComm) {
    // The worker removes the observers and releases the library first; only
    // then do the alert objects go.
    if (m_pComm->Stop()) {
      m_pComm.reset();
    } else {
      (void)m_pComm.release();  // its worker may still use it; the process ends
      if (CAlertDeskApp* app = AlertDeskApp()) app->worker_abandoned_ = true;
    }
  }
}

void CAlertDeskDlg::PostNcDestroy() { ui::PostQuitMessage(0); }

}  // namespace alertcenter
