#include "emulator/mech_emulator/emu_wait_clock.h"

#include <map>
#include <thread>

#include "emulator/emulated_printer.h"
#include "emulator/emulator_control.h"
#include "emulator/emulator_files.h"
#include "emulator/mech_emulator/emu_spooler_if.h"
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

void CEmuWaitClock::Sleep(std::chrono::milliseconds duration) {
  // Off, the sleep is the steady clock's, taken whole.
  if (!EmulatorControl(folder_).Read().settled_waits) {
    std::this_thread::sleep_for(duration);
    return;
  }
  SettledWaitClock::Sleep(duration);
}

bool CEmuWaitClock::Settled() const {
  if (!EmulatorControl(folder_).Read().settled_waits) return false;
  // A writer of this process that has opened the printer is still to hand
  // it a document from its own queue: the printer has not seen it yet, but
  // will (the steady clock's waits give the writer that time).
  if (CEmuSpoolerIF::Instance().WriterPending(folder_)) return false;
  std::string text;
  if (!ReadFileBytes(folder_ / kStateFile, &text)) return false;
  PrinterState s;
  ParseState(text, &s);
  return s.receiving.empty() && s.pending_pages == 0 && s.jobs.empty() &&
         (s.busy_until == 0 || s.busy_until <= EmulatedPrinter::Now());
}

}  // namespace qm_emu
