#pragma once
// The wait clock the emulator library gives machine control in emulator
// mode (export getWaitClockInstance), one per printer name. With the
// control file's SettledWaits off when a sleep begins, the sleep is the
// steady clock's. With it on, time
// passes at once while the printer has settled, and at the real rate while
// anything is under way. Settled: the printer receives no job, holds no
// page to print, has no busy time running and its spool queue is empty. A
// settled printer changes its status only on a command, so a wait that ends
// on a time-out or a round count ends as it would on the steady clock, only
// sooner; a wait on an operation or a page lasts as long as the printer
// takes.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>

#include "mechdriver/wait_clock.h"

namespace qm_emu {

class CEmuWaitClock final : public IWaitClock {
 public:
  // The clock of the printer (made on first use, never destroyed: machine
  // control may hold it until the process ends).
  static CEmuWaitClock* ForPrinter(std::u16string_view name);

  Clock::time_point Now() override;
  void Sleep(std::chrono::milliseconds duration) override;

  // True when SettledWaits is on and the printer has settled. Read from
  // the printer's files, not by a step of the printer: a look changes
  // nothing the printer records (the states it showed among them).
  bool Jumps() const;

 private:
  explicit CEmuWaitClock(std::filesystem::path folder) : folder_(std::move(folder)) {}

  static constexpr std::chrono::milliseconds kLook{10};

  const std::filesystem::path folder_;
  std::mutex mutex_;
  Clock::duration skipped_{};
};

}  // namespace qm_emu
