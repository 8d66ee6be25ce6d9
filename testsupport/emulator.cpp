/*
 * Runs the emulator program as a child process and judges its state from its output and its
 * command socket. The constructor blocks until the child reports a state, SetLost sets the fault
 * through the control object and then polls the socket, and the destructor stops the child unless
 * Stop has already run.
 */
#include "testsupport/emulator.h"

#include <signal.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "platform/bidi_port.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace zel::test {

PrinterEmulator::PrinterEmulator(const StandInPrinter& printer, std::chrono::milliseconds timeout)
    : printer_(printer), control_(qm_emu::EmulatorControl::ForPrinter(printer.name)) {
  child_ = std::make_unique<Child>(std::vector<std::string>{
      (BinDir() / "MechEmulatord").string(), "--printer", ToUtf8(printer.name), "--socket",
      printer.job_socket.string(), "--state", control_.Folder().string()});
  if (!child_->Started()) throw std::runtime_error("cannot start MechEmulatord");
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left is worked out again for each line, so other output cannot stretch the wait
    // past the timeout.
    auto line = left.count() > 0 ? child_->ReadLine(left) : std::nullopt;
    if (!line) throw std::runtime_error("MechEmulatord did not start listening");
    if (line->rfind("listening ", 0) == 0 || *line == "lost") break;
  }
}

PrinterEmulator::~PrinterEmulator() {
  if (!stopped_) Stop();
}

bool PrinterEmulator::Listening() const {
  bidi_port::Status status;
  int fd = bidi_port::Connect(printer_.bidi_socket.string(), &status);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool PrinterEmulator::SetLost(bool lost, std::chrono::milliseconds timeout) {
  if (!control_.SetLost(lost)) return false;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Equality means the change is still pending: a lost printer must refuse connections, a restored
  // one accept them.
  while (Listening() == lost) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::optional<int> PrinterEmulator::Stop(std::chrono::milliseconds timeout) {
  // Set before the wait, so the destructor does not signal again even after a time-out here.
  stopped_ = true;
  child_->Signal(SIGTERM);
  return child_->Wait(timeout);
}

}  // namespace zel::test
