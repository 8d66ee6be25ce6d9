#include "setup/driverwizard/install/kick_module.h"

#include <chrono>

#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window_types.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/log/log_file.h"

namespace driverwizard {
namespace {

namespace ui = zel::ui;
constexpr const char* kClass = "CKickModule";
constexpr unsigned kMsgSetKickModuleName = 11048;
constexpr unsigned kMsgNextKickModule = 11049;
constexpr unsigned kMsgCompleteKickModule = 11050;
constexpr unsigned kMsgInfoText = 11024;
constexpr unsigned kMsgInfoShow = 11026;
constexpr unsigned kMsgInfoHide = 11027;
// The wait thread polls the module's process at this pace.
constexpr auto kWaitPoll = std::chrono::milliseconds(20);

std::string U8(std::u16string_view t) { return zel::ToUtf8(t); }

// Makes the calling thread's queue and tells its id.
unsigned OpenQueue() {
  ui::MSG m;
  ui::PeekMessageW(&m, nullptr, 0, 0, 0);
  return ui::GetCurrentThreadId();
}

}  // namespace

CKickModule::CKickModule(CSetupOptions* options, CLogFile* log, void* main_window, KickModuleRecord record,
                         std::uint32_t index, std::uint32_t run_flags)
    : options_(options),
      log_(log),
      main_window_(main_window),
      record_(std::move(record)),
      index_(index),
      run_flags_(run_flags) {
  if (log_) log_->PublicIn(kClass, "CKickModule", "lpMdlInfo=%#x, idx=%u, dwFlag=%#x", record_.flags, index_, run_flags_);
  slots_.resize(record_.modules.size());
  std::promise<unsigned> control_ready, sequencer_ready;
  auto control_id = control_ready.get_future();
  auto sequencer_id = sequencer_ready.get_future();
  control_ = std::thread(&CKickModule::ControlLoop, this, std::move(control_ready));
  control_id_ = control_id.get();
  sequencer_running_ = true;
  sequencer_ = std::thread(&CKickModule::SequencerLoop, this, std::move(sequencer_ready));
  sequencer_id_ = sequencer_id.get();
}

CKickModule::~CKickModule() {
  Cancel();
  if (!resumed_.exchange(true)) resume_.set_value();
  ui::PostThreadMessageW(control_id_, ui::WM_QUIT, 0, 0);
  if (control_.joinable()) control_.join();
  if (sequencer_.joinable()) sequencer_.join();
  for (Slot& s : slots_)
    if (s.thread.joinable()) s.thread.join();
}

void CKickModule::Resume() {
  if (!resumed_.exchange(true)) resume_.set_value();
}

void CKickModule::Cancel() {
  cancel_ = true;
  ui::PostThreadMessageW(sequencer_id_, kMsgKickCancel, 0, 0);
}

void CKickModule::SequencerLoop(std::promise<unsigned> ready) {
  ready.set_value(OpenQueue());
  resume_.get_future().wait();
  const std::size_t count = record_.modules.size();
  std::size_t i = 0;
  if (record_.flags & kKickAllAtOnce) {
    for (; i < count; ++i) {
      ui::PostThreadMessageW(control_id_, kMsgKickStart, i, 0);
      ui::MSG m;
      if (ui::PeekMessageW(&m, nullptr, kMsgKickCancel, kMsgKickCancel, ui::PM_REMOVE)) {
        ++i;
        break;
      }
    }
  } else {
    for (; i < count && !cancel_; ++i) {
      ui::PostThreadMessageW(control_id_, kMsgKickStart, i, 0);
      ui::MSG m;
      bool next = false;
      while (!next && ui::GetMessageW(&m, nullptr, 0, 0) > 0) {
        if (m.message == kMsgKickCancel) break;
        next = m.message == kMsgKickNext;
      }
      if (!next) {
        ++i;
        break;
      }
    }
  }
  ui::PostThreadMessageW(control_id_, kMsgKickEnded, 1, static_cast<ui::LPARAM>(i));
}

void CKickModule::ControlLoop(std::promise<unsigned> ready) {
  ready.set_value(OpenQueue());
  ui::MSG m;
  while (ui::GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (m.message == kMsgKickStart) {
      if (!ExecModule(m.wParam)) ui::PostThreadMessageW(control_id_, kMsgKickEnded, 0, static_cast<ui::LPARAM>(m.wParam));
    } else if (m.message == kMsgKickEnded && (m.wParam & 0xFFFF) == 1) {
      if (sequencer_.joinable()) sequencer_.join();
      sequencer_running_ = false;
      if (ChkAndExitThread()) break;
    } else if (m.message == kMsgKickEnded) {
      const auto i = static_cast<std::size_t>(m.lParam);
      if (i < slots_.size() && slots_[i].thread.joinable()) slots_[i].thread.join();
      if (m.wParam & 0x10000) HideModuleMessage((run_flags_ & kKickBefore) ? 14 : 12, i);
      if (ChkAndExitThread()) break;
      if (!(record_.flags & kKickAllAtOnce)) ui::PostThreadMessageW(sequencer_id_, kMsgKickNext, 0, 0);
    } else if (m.message == kMsgKickCancel) {
      cancel_ = true;
      ui::PostThreadMessageW(sequencer_id_, kMsgKickCancel, 0, 0);
    }
  }
}

int CKickModule::ChkAndExitThread() {
  if (sequencer_running_) return 0;
  for (const Slot& s : slots_)
    if (s.thread.joinable()) return 0;
  const unsigned msg = (record_.flags & kKickAllAtOnce) ? kMsgCompleteKickModule : kMsgNextKickModule;
  if (main_window_) ui::PostMessageW(static_cast<ui::HWND>(main_window_), msg, index_, run_flags_);
  return 1;
}

void CKickModule::HideModuleMessage(std::uint32_t kind, std::size_t module) {
  const std::uint32_t function = kind | ((index_ & 0xFF) << 16) | ((static_cast<std::uint32_t>(module) & 0xFF) << 24);
  if (main_window_) ui::SendMessageW(static_cast<ui::HWND>(main_window_), kMsgInfoHide, function, 1000);
}

int CKickModule::ExecModule(std::size_t i) {
  if (i >= record_.modules.size()) return 0;
  const ModuleEntry& e = record_.modules[i];
  // A module tied to an application runs only with that application; the
  // applications' own entries are not part of this program yet.
  if (e.app_key && !e.app_key->empty()) {
    if (log_) log_->Step(kClass, "ExecModule", "skipped:%s", U8(*e.app_key).c_str());
    return 0;
  }
  std::u16string path;
  if (!JoinPath(e.folder.value_or(u""), &path, e.file.value_or(u""), kMaxPath) || !PathExists(path, false)) return 0;
  if (!(run_flags_ & kKickBefore)) {
    if (record_.flags & kKickNoMoreMessages) options_->state_flags |= kStNoMoreMessages;
    if ((record_.flags & kKickFinalFirst) && !(options_->state_flags & kStNoMoreMessages)) {
      options_->SetFinalMessage(options_->Removal() ? 1001 : 1000, 0x40 /* MB_ICONINFORMATION */, nullptr);
      options_->ShowFinalMessage(main_window_);
    }
  }
  bool shown = false;
  if (e.message && !e.message->empty() && !(record_.flags & kKickAllAtOnce) && main_window_) {
    const std::uint32_t kind = (run_flags_ & kKickBefore) ? 14 : 12;
    const std::uint32_t function = (((index_ & 0xFF) | ((static_cast<std::uint32_t>(i) & 0xFF) << 8)) << 16) | kind;
    ui::SendMessageW(static_cast<ui::HWND>(main_window_), kMsgInfoText, 0,
                     reinterpret_cast<ui::LPARAM>(e.message->c_str()));
    ui::SendMessageW(static_cast<ui::HWND>(main_window_), kMsgInfoShow, function, 0x40001);
    shown = true;
  }
  const std::u16string command = e.command_line.value_or(u"");
  if (log_) log_->Step(kClass, "ExecModule", "path=%s, opt=%s", U8(path).c_str(), U8(command).c_str());
  const pid_t process = StartProcess(path, command);
  if (process <= 0) return 0;
  if (!(record_.flags & kKickAllAtOnce) && main_window_) {
    static thread_local std::u16string name;
    name = path;
    ui::SendMessageW(static_cast<ui::HWND>(main_window_), kMsgSetKickModuleName,
                     reinterpret_cast<ui::WPARAM>(name.c_str()), 0);
  }
  slots_[i].message_shown = shown;
  slots_[i].thread = std::thread(&CKickModule::WaitLoop, this, i, process, shown);
  return 1;
}

void CKickModule::WaitLoop(std::size_t i, pid_t process, bool message_shown) {
  if (!(record_.flags & kKickAllAtOnce)) {
    while (!cancel_ && !zel::WaitProcess(process, kWaitPoll)) {
    }
  }
  ui::PostThreadMessageW(control_id_, kMsgKickEnded, message_shown ? 0x10000 : 0, static_cast<ui::LPARAM>(i));
}

}  // namespace driverwizard
