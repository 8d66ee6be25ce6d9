#pragma once
// CKickModule: runs the modules of one kick-module record of the setup
// script, one after another or all at once, on threads of its own: a
// control thread that owns the decisions, a sequencer that keeps the order
// and one wait thread per running module. The main window learns the end
// by 11049 (waited for) or 11050 (started without waiting).
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "setup/driverwizard/script/script_records.h"

namespace driverwizard {

class CSetupOptions;
class CLogFile;

// Record flags.
inline constexpr std::uint32_t kKickAllAtOnce = 0x1;
inline constexpr std::uint32_t kKickNoMoreMessages = 0x2;
inline constexpr std::uint32_t kKickFinalFirst = 0x4;
// Run flag: the modules run before the installation.
inline constexpr std::uint32_t kKickBefore = 0x2;

// Thread messages.
inline constexpr unsigned kMsgKickCancel = 11064;
inline constexpr unsigned kMsgKickEnded = 11063;
inline constexpr unsigned kMsgKickStart = 11065;
inline constexpr unsigned kMsgKickNext = 11049;

class CKickModule {
 public:
  // The record's command lines are complete; the sequencer waits for Resume.
  CKickModule(CSetupOptions* options, CLogFile* log, void* main_window, KickModuleRecord record,
              std::uint32_t index, std::uint32_t run_flags);
  ~CKickModule();
  CKickModule(const CKickModule&) = delete;
  CKickModule& operator=(const CKickModule&) = delete;

  void Resume();
  void Cancel();
  const KickModuleRecord& Record() const { return record_; }
  std::uint32_t Flags() const { return record_.flags; }

  int ExecModule(std::size_t i);
  int ChkAndExitThread();
  void HideModuleMessage(std::uint32_t kind, std::size_t module);

 private:
  struct Slot {
    std::thread thread;
    bool message_shown = false;
  };
  void ControlLoop(std::promise<unsigned> ready);
  void SequencerLoop(std::promise<unsigned> ready);
  void WaitLoop(std::size_t i, pid_t process, bool message_shown);

  CSetupOptions* options_;
  CLogFile* log_;
  void* main_window_;
  KickModuleRecord record_;
  std::uint32_t index_;
  std::uint32_t run_flags_;
  std::vector<Slot> slots_;
  std::thread control_;
  std::thread sequencer_;
  bool sequencer_running_ = false;
  unsigned control_id_ = 0;
  unsigned sequencer_id_ = 0;
  std::promise<void> resume_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> resumed_{false};
};

}  // namespace driverwizard
