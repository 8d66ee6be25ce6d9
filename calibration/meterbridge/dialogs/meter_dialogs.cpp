#include "calibration/meterbridge/dialogs/meter_dialogs.h"

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <mutex>

#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_text.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"

namespace zel::meter {
namespace {

std::mutex g_texts_lock;
std::u16string g_id_prefix, g_preset, g_serial;
std::atomic<bool> g_demo{false};

void SetItemText(ui::CWnd* dlg, int id, const char16_t* key) {
  if (ui::CWnd* item = dlg->GetDlgItem(id)) item->SetWindowText(key);
}

// The chart dialogs' shared texts.
void SetChartKeys(ui::CWnd* dlg) {
  SetItemText(dlg, kIdMessageText, u"strCaption");
  SetItemText(dlg, kIdChartTitle, u"ChartIDTitle");
  SetItemText(dlg, kIdChartSep, u"ChartIDSep");
  SetItemText(dlg, kIdChartValue, u"ChartIDString");
  SetItemText(dlg, kIdPresetTitle, u"PresetIDTitle");
  SetItemText(dlg, kIdPresetSep, u"PresetIDSep");
  SetItemText(dlg, kIdPresetValue, u"PresetIDString");
  SetItemText(dlg, kIdSerialTitle, u"SNTitle");
  SetItemText(dlg, kIdSerialSep, u"SNSep");
  SetItemText(dlg, kIdSerialValue, u"SNString");
}

}  // namespace

MeterResources::MeterResources() : previous_(ui::GetResourceInstance()) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&SetChartTexts), &info) != 0 && info.dli_fname != nullptr) {
    if (ui::HINSTANCE own = ui::ResourcesOfModule(std::filesystem::path(info.dli_fname))) {
      ui::SetResourceInstance(own);
      found_ = true;
    }
  }
}

MeterResources::~MeterResources() { ui::SetResourceInstance(previous_); }

void SetChartTexts(const std::u16string& id_prefix, const std::u16string& preset, const std::u16string& serial) {
  std::lock_guard lock(g_texts_lock);
  g_id_prefix = id_prefix;
  g_preset = preset;
  g_serial = serial;
}

std::u16string PlainTextHook(const std::u16string& path, const std::u16string& text) {
  // The message table is empty: a text is its own lookup.
  return text.empty() ? path : text;
}

std::u16string ChartTextHook(const std::u16string& path, const std::u16string& text) {
  std::lock_guard lock(g_texts_lock);
  if (path.find(u"ChartIDString") != std::u16string::npos) return g_id_prefix;
  if (path.find(u"PresetIDString") != std::u16string::npos) return g_preset;
  if (path.find(u"SNString") != std::u16string::npos) return g_serial;
  return text.empty() ? path : text;
}

void InstallTextHook(bool chart) { uikit::Resources().SetTextHook(chart ? &ChartTextHook : &PlainTextHook); }
void RemoveTextHook() { uikit::Resources().SetTextHook(nullptr); }

void SetDemoKeys(bool demo) { g_demo = demo; }
bool DemoKeys() { return g_demo.load(); }

CMeterDialog::CMeterDialog(ui::UINT template_id, ui::CWnd* parent)
    : uikit::CNvfDialog(uikit::ApplyAll, template_id, parent), ui_thread_(ui::GetCurrentThreadId()) {}

CMeterDialog::~CMeterDialog() {
  if (worker_.joinable()) {
    SetState(kStateCancelled);
    worker_.join();
  }
}

void CMeterDialog::DoDataExchange(ui::CDataExchange* dx) {
  uikit::CNvfDialog::DoDataExchange(dx);
  if (dx->m_bSaveAndValidate || !controls_.empty()) return;
  for (ui::HWND c = ui::GetWindow(m_hWnd, ui::GW_CHILD); c != nullptr; c = ui::GetWindow(c, ui::GW_HWNDNEXT)) {
    char16_t cls[32] = {};
    ui::GetClassNameW(c, cls, 32);
    const std::u16string_view name(cls);
    const auto style = static_cast<ui::DWORD>(ui::GetWindowLongPtrW(c, ui::GWL_STYLE));
    std::unique_ptr<ui::CWnd> control;
    if (zel::EqualsNoCase(name, u"Static")) {
      const ui::DWORD type = style & 0x1F;
      if (type == 0xD || type == 0xE || type == 0x3) continue;  // owner-drawn, bitmap, icon
      control = std::make_unique<uikit::CNvfText>();
    } else if (zel::EqualsNoCase(name, u"Button")) {
      const ui::DWORD type = style & 0xF;
      if (type == 0x7) continue;  // group box: its caption is set directly
      control = std::make_unique<uikit::CNvfButton>();
    } else {
      continue;
    }
    if (control->SubclassWindow(c)) controls_.push_back(std::move(control));
  }
}

ui::BOOL CMeterDialog::OnInitDialog() {
  uikit::CNvfDialog::OnInitDialog();
  // Group boxes take their captions here.
  for (ui::HWND c = ui::GetWindow(m_hWnd, ui::GW_CHILD); c != nullptr; c = ui::GetWindow(c, ui::GW_HWNDNEXT)) {
    char16_t cls[32] = {};
    ui::GetClassNameW(c, cls, 32);
    const auto style = static_cast<ui::DWORD>(ui::GetWindowLongPtrW(c, ui::GWL_STYLE));
    if (!zel::EqualsNoCase(std::u16string_view(cls), u"Button") || (style & 0xF) != 0x7) continue;
    const std::u16string caption = uikit::Resources().GetAttribute(uikit::GetResourceKey(c), uikit::kAttrCaption, 0);
    if (caption != uikit::kResourceNotFound && !caption.empty()) ui::SetWindowTextW(c, caption.c_str());
  }
  return ui::TRUE;
}

bool CMeterDialog::StartWorker(std::function<int()> body) {
  ui_thread_ = ui::GetCurrentThreadId();
  worker_done_ = false;
  try {
    const ui::HWND self = m_hWnd;
    worker_ = std::thread([this, self, body = std::move(body)] {
      int result = -10;
      try {
        result = body();
      } catch (...) {
        result = -10;
      }
      worker_done_ = true;
      ui::PostMessageW(self, kMsgWorkerFinished, static_cast<ui::WPARAM>(result), 0);
    });
  } catch (...) {
    return false;
  }
  return true;
}

void CMeterDialog::JoinWorker() {
  if (!worker_.joinable()) return;
  // A worker may be sending to this window: what it sends is handled while
  // it finishes.
  while (!worker_done_.load()) {
    ui::MSG m;
    ui::PeekMessageW(&m, nullptr, 0, 0, ui::PM_NOREMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  worker_.join();
}

int CMeterDialog::OnUi(const std::function<int()>& fn) {
  if (ui::GetCurrentThreadId() == ui_thread_ || m_hWnd == nullptr) return fn();
  return static_cast<int>(ui::SendMessageW(m_hWnd, kMsgRunOnUi, 0, reinterpret_cast<ui::LPARAM>(&fn)));
}

void CMeterDialog::CentreOnParent() {
  ui::RECT me{}, area{};
  GetWindowRect(&me);
  ui::HWND parent = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : nullptr;
  if (parent != nullptr) {
    ui::GetWindowRect(parent, &area);
  } else {
    area = ui::RECT{0, 0, ui::GetSystemMetrics(ui::SM_CXSCREEN), ui::GetSystemMetrics(ui::SM_CYSCREEN)};
  }
  const int w = me.right - me.left, h = me.bottom - me.top;
  SetWindowPos(nullptr, area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2, 0,
               0, ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
}

ui::LRESULT CMeterDialog::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case kMsgRunOnUi: {
      const auto* fn = reinterpret_cast<const std::function<int()>*>(l);
      return fn != nullptr ? (*fn)() : 0;
    }
    case kMsgWorkerFinished:
      // Only the worker's own notice ends the dialog.
      if (!worker_.joinable() || !worker_done_.load()) return 0;
      return OnWorkerFinished(static_cast<int>(w));
    case ui::WM_QUERYENDSESSION:
      if (DefWindowProc(msg, w, l) == 0) return 0;
      return OnQueryEndSession(l);
    case ui::WM_DESTROY: {
      const ui::LRESULT r = uikit::CNvfDialog::WindowProc(msg, w, l);
      // The worker ends on the cancel state; it is waited for here.
      if (WorkerRunning()) SetState(kStateCancelled);
      JoinWorker();
      RemoveTextHook();
      return r;
    }
    default: return uikit::CNvfDialog::WindowProc(msg, w, l);
  }
}

ui::BOOL CMeterDialog::PreTranslateMessage(ui::MSG* msg) {
  if (msg->message == ui::WM_SYSKEYDOWN && msg->wParam == ui::VK_F4) return ui::TRUE;
  if (msg->message == ui::WM_KEYDOWN && msg->wParam == ui::VK_ESCAPE) return ui::TRUE;
  if (DemoKeys() && SwallowsDemoKey()) {
    if (msg->message == ui::WM_KEYDOWN && msg->wParam == 'M') return OnDemoKey() ? ui::TRUE : ui::FALSE;
    if (msg->message == ui::WM_CHAR && (msg->wParam == 'M' || msg->wParam == 'm')) return ui::TRUE;
  }
  return uikit::CNvfDialog::PreTranslateMessage(msg);
}

bool CMeterDialog::OnDemoKey() {
  SetState(kStateDemoKey);
  return true;
}

ui::LRESULT CMeterDialog::OnWorkerFinished(int result) {
  JoinWorker();
  EndDialog(result);
  return 0;
}

ui::LRESULT CMeterDialog::OnQueryEndSession(ui::LPARAM) {
  if (WorkerRunning())
    SetState(kStateCancelled);
  else
    OnCancel();
  return 0;
}

const char16_t* CMessageDlg::WindowKey(unsigned kind) {
  switch (kind) {
    case kMsgWait: return u"WaitDialog";
    case kMsgWrongChartAsk: return u"ErrMsgYESNODialog";
    case kMsgWrongChart: return u"ErrMsgOKDialog";
    case kMsgAskEnd:
    case kMsgAskEndError: return u"MeasFinDialog";
    default: return u"MessageDialog";
  }
}

CMessageDlg::CMessageDlg(unsigned kind, ui::CWnd* parent) : CMeterDialog(kMessageTemplate, parent), kind_(kind) {}

void CMessageDlg::PreApplyResources() {
  SetWindowText(WindowKey(kind_));
  SetItemText(this, ui::IDOK, u"BtnOk");
  SetItemText(this, ui::IDCANCEL, u"BtnCancel");
  SetItemText(this, kIdMessageText, kind_ == kMsgAskEndError ? u"strCaptionErr" : u"strCaption");
  InstallTextHook(false);
}

ui::BOOL CMessageDlg::OnInitDialog() {
  CMeterDialog::OnInitDialog();
  CentreOnParent();
  return ui::TRUE;
}

void CMessageDlg::OnOK() {
  SetState(kStateOk);
  // A worker waits for its own event or a cancel: the dialog stays.
  if (!WorkerRunning()) EndDialog(ui::IDOK);
}

void CMessageDlg::OnCancel() {
  SetState(kStateCancelled);
  EndDialog(ui::IDCANCEL);
}

CReadyChartDlg::CReadyChartDlg(ui::CWnd* parent) : CMeterDialog(kReadyChartTemplate, parent) {}

void CReadyChartDlg::PreApplyResources() {
  SetWindowText(u"ReadyChartDialog");
  SetItemText(this, ui::IDOK, u"BtnOk");
  SetItemText(this, ui::IDCANCEL, u"BtnCancel");
  SetChartKeys(this);
  InstallTextHook(true);
}

void CReadyChartDlg::OnOK() {
  SetState(kStateOk);
  EndDialog(ui::IDOK);
}

void CReadyChartDlg::OnCancel() {
  SetState(kStateCancelled);
  EndDialog(ui::IDCANCEL);
}

CInsertChartDlg::CInsertChartDlg(std::uint8_t* abort_state, ui::CWnd* parent)
    : CMeterDialog(kInsertChartTemplate, parent), abort_state_(abort_state) {}

void CInsertChartDlg::PreApplyResources() {
  SetWindowText(u"InsertChartDialog");
  SetItemText(this, ui::IDCANCEL, u"BtnCancel");
  SetChartKeys(this);
  InstallTextHook(true);
}

void CInsertChartDlg::OnCancel() {
  SetState(kStateCancelled);
  EndDialog(ui::IDCANCEL);
}

ui::LRESULT CInsertChartDlg::OnQueryEndSession(ui::LPARAM flags) {
  if (abort_state_ != nullptr) *abort_state_ = flags == ui::ENDSESSION_LOGOFF ? 2 : 1;
  return CMeterDialog::OnQueryEndSession(flags);
}

int ShowMessageDialog(unsigned kind, ui::HWND parent) {
  MeterResources resources;
  CMessageDlg dlg(kind, parent != nullptr ? ui::CWnd::FromHandle(parent) : nullptr);
  return static_cast<int>(dlg.DoModal());
}

int AskMeasurementEnd(ui::HWND, const std::u16string& text) {
  return ShowMessageDialog(text.empty() ? kMsgAskEnd : kMsgAskEndError, nullptr);
}

int ShowReadyChart(ui::HWND owner) {
  MeterResources resources;
  CReadyChartDlg dlg(owner != nullptr ? ui::CWnd::FromHandle(owner) : nullptr);
  return static_cast<int>(dlg.DoModal());
}

}  // namespace zel::meter
