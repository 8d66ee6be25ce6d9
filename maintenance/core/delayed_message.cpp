#include "maintenance/core/delayed_message.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>

#include "maintenance/core/data_interface.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

// ---- CDelayedMessageDlg ----

namespace {
constexpr ui::UINT_PTR kTickTimer = 1;
}

CDelayedMessageDlg::CDelayedMessageDlg(const char16_t* title, const char16_t* text, int minimum_ticks,
                                       ui::CWnd* parent, const SDelayedMessageTemplate& layout)
    : CNvfDialog(zel::uikit::ApplyAll, layout.id, parent),
      title_(title),
      text_(text),
      minimum_ticks_(minimum_ticks),
      text_id_(layout.text_id) {}

void CDelayedMessageDlg::PreApplyResources() {
  SetWindowText(u"DialogDelayedMessage");
  if (ui::CWnd* c = GetDlgItem(text_id_)) c->SetWindowText(u"strMessage");
}

ui::BOOL CDelayedMessageDlg::OnInitDialog() {
  CNvfDialog::OnInitDialog();
  SetWindowText(title_ ? title_ : u"");
  if (ui::CWnd* c = GetDlgItem(text_id_)) c->SetWindowText(text_ ? text_ : u"");
  SetTimer(kTickTimer, CDelayedMessage::kTickMs);
  timer_running_ = true;
  tick_ = 0;
  ui::SetActiveWindow(m_hWnd);
  // Topmost, centred on the desktop.
  ui::RECT r{}, desk{};
  GetWindowRect(&r);
  ui::GetWindowRect(ui::GetDesktopWindow(), &desk);
  const int x = desk.left + ((desk.right - desk.left) - (r.right - r.left)) / 2;
  const int y = desk.top + ((desk.bottom - desk.top) - (r.bottom - r.top)) / 2;
  ui::SetWindowPos(m_hWnd, ui::HWND_TOPMOST(), x, y, 0, 0, ui::SWP_NOSIZE);
  return ui::TRUE;
}

void CDelayedMessageDlg::SetProgress(const char16_t* text, int count) {
  progress_text_ = text;
  progress_count_ = count;
  progress_tick_ = 0;
}

void CDelayedMessageDlg::OnTick() {
  if (tick_ < minimum_ticks_) {
    ++tick_;
  } else if (close_requested_.load()) {
    KillTimer(kTickTimer);
    timer_running_ = false;
    EndDialog(ui::IDOK);
    return;
  }
  if (progress_text_ && *progress_text_) {
    if (progress_tick_ == progress_count_) {
      if (ui::CWnd* c = GetDlgItem(text_id_)) c->SetWindowText(progress_text_);
      ++progress_tick_;
    } else if (progress_tick_ < progress_count_) {
      ++progress_tick_;
    }
  }
}

ui::LRESULT CDelayedMessageDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == ui::WM_TIMER && w == kTickTimer) {
    OnTick();
    return 0;
  }
  return CNvfDialog::WindowProc(msg, w, l);
}

// ---- CDelayedMessage ----

CDelayedMessage::CDelayedMessage(const char16_t* title, const char16_t* text, int delay_ticks,
                                 const char16_t* progress_text, int progress_count)
    : title_(title ? title : u""),
      text_(text ? text : u""),
      progress_text_(progress_text ? progress_text : u""),
      delay_ticks_(delay_ticks),
      progress_count_(progress_count) {
  Start();
}

CDelayedMessage::CDelayedMessage(const char16_t* title, const char16_t* text, const SDelayedMessageTemplate& layout)
    : title_(title ? title : u""), text_(text ? text : u""), delay_ticks_(8), progress_count_(0), layout_(layout) {
  Start();
}

void CDelayedMessage::Start() {
  try {
    worker_ = std::thread([this] { Run(); });
  } catch (...) {
    thread_ended_ = 1;
  }
}

bool CDelayedMessage::WaitTick() {
  const std::shared_ptr<ui::UiClock> clock = ui::GetUiClock();
  const std::uint64_t until = clock->NowMs() + kTickMs;
  std::unique_lock<std::mutex> g(lock_);
  for (;;) {
    if (cancelled_) return true;
    const std::uint64_t now = clock->NowMs();
    // A clock replaced meanwhile ends the tick, as the layer's sleep does.
    if (now >= until || ui::GetUiClock() != clock) return false;
    // A manual clock is looked at again after its real wait.
    wake_.wait_for(g, clock->RealWait(until - now));
  }
}

void CDelayedMessage::End() {
  {
    std::lock_guard<std::mutex> g(lock_);
    thread_ended_ = 1;
  }
  wake_.notify_all();
}

void CDelayedMessage::Run() {
  for (int slept = 0; slept < std::max(delay_ticks_, 1); ++slept)
    if (WaitTick()) break;
  CDelayedMessageDlg* dlg = nullptr;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!cancelled_) {
      dialog_ = new (std::nothrow)
          CDelayedMessageDlg(title_.c_str(), text_.c_str(), minimum_ticks_,
                             ui::CWnd::FromHandle(ui::GetDesktopWindow()), layout_);
      dlg = dialog_;
    }
  }
  if (!dlg) {
    End();
    return;
  }
  if (!progress_text_.empty()) dlg->SetProgress(progress_text_.c_str(), progress_count_ <= 0 ? 100 : progress_count_);
  dlg->DoModal();
  {
    std::lock_guard<std::mutex> g(lock_);
    delete dialog_;
    dialog_ = nullptr;
  }
  End();
}

bool CDelayedMessage::Shown() {
  std::lock_guard<std::mutex> g(lock_);
  return dialog_ != nullptr && ui::IsWindow(dialog_->m_hWnd) && ui::IsWindowVisible(dialog_->m_hWnd);
}

CDelayedMessage::~CDelayedMessage() {
  {
    std::unique_lock<std::mutex> g(lock_);
    if (dialog_)
      dialog_->RequestClose();
    else
      cancelled_ = 1;
    wake_.notify_all();
    // A shown box closes on its own ticks once its minimum time is up.
    wake_.wait(g, [this] { return thread_ended_.load() != 0; });
  }
  if (worker_.joinable()) worker_.join();
}

// ---- CWaitMessage ----

namespace {

struct Entry {
  int count = 0;
  CDelayedMessage* message = nullptr;
};

// The user-interface thread's registries (no lock, as their users).
std::map<std::int32_t, Entry>& CarePanelRegistry() {
  static std::map<std::int32_t, Entry> r;
  return r;
}
std::map<std::int32_t, Entry>& PickerRegistry() {
  static std::map<std::int32_t, Entry> r;
  return r;
}

void Release(std::map<std::int32_t, Entry>& registry, std::int32_t printer) {
  auto it = registry.find(printer);
  if (it == registry.end()) return;
  if (--it->second.count > 0) return;
  delete it->second.message;
  registry.erase(it);
}

void Cancel(std::map<std::int32_t, Entry>& registry, std::int32_t printer) {
  auto it = registry.find(printer);
  if (it == registry.end() || !it->second.message) return;
  delete it->second.message;
  it->second.message = nullptr;
}

}  // namespace

CWaitMessage::CWaitMessage(std::int32_t printer, CDataInterface* bridge, int count) : m_nPrinterID(printer) {
  Enter(bridge, count);
}

CWaitMessage::CWaitMessage(int count, CDataInterface* bridge, CWaitMessageWindow* window)
    : m_pWindow(window), m_bBound(window ? 1 : 0), m_nPrinterID(window ? window->WaitPrinterID() : 0) {
  Enter(bridge, count);
}

void CWaitMessage::Enter(CDataInterface* bridge, int count) {
  auto& registry = CarePanelRegistry();
  auto it = registry.find(m_nPrinterID);
  if (it != registry.end()) {
    ++it->second.count;
    return;
  }
  CDelayedMessage* message = nullptr;
  if (bridge) {
    const std::u16string title = bridge->GetCommonString(u"AppTitle");
    const std::u16string text = bridge->GetCommonString(u"Msg0047");
    if (count < 1) {
      message = new (std::nothrow) CDelayedMessage(title.c_str(), text.c_str(), 8, nullptr, 0);
    } else {
      const std::u16string progress = bridge->GetCommonString(u"Msg0072");
      message = new (std::nothrow) CDelayedMessage(title.c_str(), text.c_str(), 10, progress.c_str(), count);
    }
  }
  registry[m_nPrinterID] = Entry{1, message};
}

CWaitMessage::~CWaitMessage() {
  Release(CarePanelRegistry(), m_nPrinterID);
  if (m_bBound && m_pWindow) m_pWindow->RaiseTopmost();
}

void CWaitMessage::CancelMessage() { Cancel(CarePanelRegistry(), m_nPrinterID); }

int CWaitMessage::GuardCount(std::int32_t printer) {
  auto& registry = CarePanelRegistry();
  auto it = registry.find(printer);
  return it == registry.end() ? 0 : it->second.count;
}

bool CWaitMessage::MessageShown(std::int32_t printer) {
  auto& registry = CarePanelRegistry();
  auto it = registry.find(printer);
  return it != registry.end() && it->second.message && it->second.message->Shown();
}

// ---- CPickerWaitMessage ----

CPickerWaitMessage::CPickerWaitMessage(std::int32_t printer, const char16_t* title, const char16_t* text,
                                       const char16_t* progress_text, ui::HWND window, ui::UINT message, int count)
    : printer_(printer), window_(window), message_(message) {
  auto& registry = PickerRegistry();
  auto it = registry.find(printer);
  if (it != registry.end()) {
    ++it->second.count;
    return;
  }
  CDelayedMessage* m = count < 1 ? new (std::nothrow) CDelayedMessage(title, text, 8, nullptr, 0)
                                 : new (std::nothrow) CDelayedMessage(title, text, 10, progress_text, count);
  registry[printer] = Entry{1, m};
}

CPickerWaitMessage::~CPickerWaitMessage() {
  Release(PickerRegistry(), printer_);
  if (window_) ui::PostMessageW(window_, message_, 0, 0);
}

void CPickerWaitMessage::CancelMessage() { Cancel(PickerRegistry(), printer_); }

int CPickerWaitMessage::GuardCount(std::int32_t printer) {
  auto& registry = PickerRegistry();
  auto it = registry.find(printer);
  return it == registry.end() ? 0 : it->second.count;
}
