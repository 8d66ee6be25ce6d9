#pragma once
// The behaviour of one QM-8200 over its state: the inner status (idle,
// printing, checkup, busy, cancelling, standby, update, errors), timed
// operations and page printing on a steady clock, and the faults of the
// control file. Every operation works at the time of the last Advance().
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/emulator_control.h"
#include "emulator/flash_memory.h"
#include "emulator/job_interpreter.h"
#include "emulator/printer_state.h"

namespace qm_emu {

class PrinterModel {
 public:
  PrinterModel(PrinterState* state, FlashMemory* flash) : state_(state), flash_(flash) {}

  PrinterState& State() { return *state_; }
  const PrinterState& State() const { return *state_; }
  FlashMemory& Flash() { return *flash_; }
  const ControlSettings& Control() const { return control_; }

  // Takes new control settings; their overrides of identity, paper and ink
  // become the printer's own values.
  void SetControl(const ControlSettings& control);

  bool Dirty() const { return dirty_; }
  bool NvramDirty() const { return nvram_dirty_; }
  void ClearDirty() { dirty_ = nvram_dirty_ = false; }
  void Touch() { dirty_ = true; }
  void TouchAll() { dirty_ = nvram_dirty_ = true; }

  // Moves the printer on to time now (steady-clock nanoseconds): timed
  // operations end, pages print.
  void Advance(std::int64_t now);
  std::int64_t Now() const { return now_; }

  // What the status replies say.
  int InnerStatus() const;
  Bytes ErrorCodes() const;
  Bytes WarningCodes() const;
  Bytes CoverCodes() const;
  std::uint32_t FatalError() const { return control_.fatal_error; }
  bool Lost() const { return control_.lost; }
  // "BUSY" or "NA" when the printer answers every question so, else empty.
  std::string_view Refusal() const;
  bool Printing() const;
  bool InUpdateState() const;

  // Operations.
  void BeginBusy(int status, std::uint32_t ms, int mode_after = -1);
  void StartCheckup(std::uint8_t startup_mode);
  void WakeUp();
  // False (nothing done) while pages are printing.
  // The shut-down command: mode 0 (mechanism) ends in standby (0xF2), any
  // other mode (system) in the update state (0xF0).
  bool Shutdown(std::uint32_t mode);
  void Reset();
  void CancelJob();
  // After the page under way the printer shows 10 until CancelJob.
  void StopPrinting();
  // The host's reset of a printer error: a job whose printing an error
  // holds is given up, its pages not yet printed are dropped.
  void ErrorReset();
  void UpdateTaken();

  // Jobs arriving.
  void JobStarted(std::uint32_t record, std::int32_t pid);
  // Page data of the job has arrived: the printer is printing.
  void JobPrinting(std::uint32_t record);
  // Whether raster data of a page whose end has not come is arriving: the
  // printer shows printing meanwhile, also when no page waits to print.
  void PageArriving(std::uint32_t record, bool arriving);
  // A page of the job has been received whole; false when the job was
  // cancelled meanwhile (the page is dropped).
  // The page, when given, is recorded once it is printed.
  // bin: the roll the page needs (3 upper, 4 lower; 0 the present one).
  bool PageReceived(std::uint32_t record, const PageInfo* page = nullptr, std::uint8_t bin = 0);
  void JobEnded(std::uint32_t record);
  // The pages printed since the last call, in order.
  std::vector<PrintedPage> TakePrinted();

  // NVRAM; false when the range leaves it.
  bool NvramRead(std::uint32_t address, std::size_t size, Bytes* out) const;
  bool NvramWrite(std::uint32_t address, const Bytes& data);
  // A setting the printer keeps by command name; also journalled.
  void Set(std::string key, std::string value);
  // The settings taken, oldest first, as "name=value" (the last
  // kJournalSize).
  const std::vector<std::string>& Journal() const { return state_->journal; }
  void Note(std::string entry);

 private:
  bool PrintingHeld() const;
  bool FaultStatus(int* status) const;
  // The faults of the control file that give an error state, as one text;
  // empty without any.
  std::string FaultKey() const;
  // The open covers that are errors: all but the upper door while the
  // host has told the printer to ignore it (head maintenance by hand).
  Bytes CoverErrors() const;
  // Rolls out of paper (bit 0 upper, bit 1 lower), and those whose paper
  // end stops the printer (not answered by an error reset).
  std::uint8_t EmptyRolls() const;
  std::uint8_t PaperEndStops() const;
  // The bin of the next page to print.
  std::uint8_t NextBin() const;
  void PagePrinted();
  void DropPending();
  ReceivingJob* Receiving(std::uint32_t record);

  PrinterState* state_;
  FlashMemory* flash_;
  ControlSettings control_;
  std::int64_t now_ = 0;
  bool dirty_ = false;
  bool nvram_dirty_ = false;
  std::vector<PrintedPage> printed_;
};

inline constexpr std::int64_t kNsPerMs = 1000000;

}  // namespace qm_emu
