#pragma once
// The wait clock the emulator library gives machine control in emulator
// mode (export getWaitClockInstance), one per printer name. With the
// control file's SettledWaits off when a sleep begins, the sleep is the
// steady clock's. With it on, time passes at once while the printer has
// settled (SettledWaitClock): it receives no job, holds no page to print,
// has no busy time running, its spool queue is empty and no writer of this
// process has opened it without handing it anything yet.
#include <chrono>
#include <filesystem>
#include <string>

#include "emulator/settled_wait_clock.h"

namespace qm_emu {

class CEmuWaitClock final : public SettledWaitClock {
 public:
  // The clock of the printer (made on first use, never destroyed: machine
  // control may hold it until the process ends).
  static CEmuWaitClock* ForPrinter(std::u16string_view name);

  void Sleep(std::chrono::milliseconds duration) override;

  // True when SettledWaits is on and the printer has settled. Read from
  // the printer's files, not by a step of the printer: a look changes
  // nothing the printer records (the states it showed among them).
  bool Settled() const override;

 private:
  explicit CEmuWaitClock(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path folder_;
};

}  // namespace qm_emu
