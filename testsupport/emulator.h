#pragma once
// A standalone printer emulator (MechEmulatord) on a stand-in printer
// queue's port, for tests that reach a printer through BidiChannel, the
// NBAPI library and the spooler stand-in. Faults are injected through the
// printer's control file (emulator/emulator_control.h); the jobs it received
// are in its job record (emulator/job_archive.h; tests that read it link
// emulator_model). Tests that use it depend on the MechEmulatord target.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "emulator/emulator_control.h"
#include "emulator/job_archive.h"
#include "testsupport/child.h"
#include "testsupport/printer_queue.h"

namespace zel::test {

class PrinterEmulator {
 public:
  // Starts the emulator for the queue (state in its default folder below
  // the present machine root) and waits until it listens; throws
  // std::runtime_error when it does not within the time.
  explicit PrinterEmulator(const StandInPrinter& printer,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Stops it (SIGTERM) and waits for it.
  ~PrinterEmulator();
  PrinterEmulator(const PrinterEmulator&) = delete;
  PrinterEmulator& operator=(const PrinterEmulator&) = delete;

  const qm_emu::EmulatorControl& Control() const { return control_; }
  qm_emu::JobArchive Jobs() const { return qm_emu::JobArchive(control_.Folder()); }
  const StandInPrinter& Printer() const { return printer_; }
  pid_t Pid() const { return child_->Pid(); }

  // Sets or clears the printer-lost fault and waits until the emulator has
  // closed (or opened again) its sockets; false when that does not happen in time.
  bool SetLost(bool lost, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // True while something accepts connections on the command socket.
  bool Listening() const;

  // SIGTERM; the exit code, nullopt when it did not end in time.
  std::optional<int> Stop(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  StandInPrinter printer_;
  qm_emu::EmulatorControl control_;
  std::unique_ptr<Child> child_;
  bool stopped_ = false;
};

}  // namespace zel::test
