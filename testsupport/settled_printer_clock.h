#pragma once
// A clock for machine control's waits on a printer emulator behind a
// stand-in queue (SettledWaitClock): time passes at once while the queue
// holds no job, the printer has a record of every job the queue took,
// receives none and has no busy time running.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "emulator/emulator_control.h"
#include "emulator/emulator_files.h"
#include "emulator/job_archive.h"
#include "emulator/printer_state.h"
#include "emulator/settled_wait_clock.h"
#include "platform/atomic_file.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace zel::test {

class SettledPrinterClock : public qm_emu::SettledWaitClock {
 public:
  // The queue's name; its emulator keeps its state below the present root.
  explicit SettledPrinterClock(std::u16string queue)
      : queue_(std::move(queue)), state_(qm_emu::EmulatorControl::ForPrinter(queue_).Folder()) {}

  // True when the printer and its queue have settled (see above).
  bool Settled() const override {
    zel::spooler::PrinterHandle handle{};
    if (!zel::spooler::OpenPrinter(queue_, &handle)) return false;
    zel::spooler::PrinterInfo info;
    const bool read = zel::spooler::GetPrinter(handle, 2, &info);
    zel::spooler::ClosePrinter(handle);
    if (!read || info.jobs != 0) return false;
    const auto taken = JobsTaken();
    if (!taken || qm_emu::JobArchive(state_).List().size() < *taken) return false;
    std::string text;
    if (!qm_emu::ReadFileBytes(state_ / qm_emu::kStateFile, &text)) return false;
    qm_emu::PrinterState state;
    qm_emu::ParseState(text, &state);
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    return state.receiving.empty() && (state.busy_until == 0 || state.busy_until <= now);
  }

 private:
  // The jobs the queue has numbered so far, nullopt when that cannot be
  // read: the stand-in spooler numbers them from 1 and keeps the next
  // number in the queue's folder, rewritten under the file's lock.
  std::optional<std::size_t> JobsTaken() const {
    const std::filesystem::path counter = zel::SpoolFolder() / "printers" / zel::ToUtf8(queue_) / "nextjob";
    std::error_code ec;
    if (!std::filesystem::exists(counter, ec)) return ec ? std::nullopt : std::optional<std::size_t>(0);
    zel::LockFile lock(counter, false);
    std::string text;
    if (!lock.Held() || !qm_emu::ReadFileBytes(counter, &text)) return std::nullopt;
    const unsigned long next = std::strtoul(text.c_str(), nullptr, 10);
    if (next == 0) return std::nullopt;
    return next - 1;
  }

  const std::u16string queue_;
  const std::filesystem::path state_;
};

}  // namespace zel::test
