#include "emulator/mech_emulator/emu_wait_clock.h"

#include <map>
#include <thread>

#include "emulator/emulated_printer.h"
#include "emulator/emulator_control.h"
#include "emulator/emulator_files.h"
#include "emulator/printer_state.h"

namespace qm_emu {

CEmuWaitClock* CEmuWaitClock::ForPrinter(std::u16string_view name) {
  static std::mutex* guard = new std::mutex;
  static auto* clocks = new std::map<std::u16string, CEmuWaitClock*, std::less<>>;
  std::lock_guard lk(*guard);
  if (auto it = clocks->find(name); it != clocks->end()) return it->second;
  auto* clock = new CEmuWaitClock(EmulatorControl::ForPrinter(name).Folder());
  clocks->emplace(std::u16string(name), clock);
  return clock;
}

IWaitClock::Clock::time_point CEmuWaitClock::Now() {
  std::lock_guard lk(mutex_);
  return Clock::now() + skipped_;
}

void CEmuWaitClock::Sleep(std::chrono::milliseconds duration) {
  auto left = std::chrono::duration_cast<Clock::duration>(duration);
  // Off, the sleep is the steady clock's, taken whole.
  if (!EmulatorControl(folder_).Read().settled_waits) {
    std::this_thread::sleep_for(left);
    return;
  }
  while (left > Clock::duration::zero()) {
    if (Jumps()) {
      std::lock_guard lk(mutex_);
      skipped_ += left;
      return;
    }
    const auto step = std::min<Clock::duration>(left, kLook);
    std::this_thread::sleep_for(step);
    left -= step;
  }
}

bool CEmuWaitClock::Jumps() const {
  if (!EmulatorControl(folder_).Read().settled_waits) return false;
  std::string text;
  if (!ReadFileBytes(folder_ / kStateFile, &text)) return false;
  PrinterState s;
  ParseState(text, &s);
  return s.receiving.empty() && s.pending_pages == 0 && s.jobs.empty() &&
         (s.busy_until == 0 || s.busy_until <= EmulatedPrinter::Now());
}

}  // namespace qm_emu
