#pragma once
// The control file of an emulated printer ("control.ini" in its state
// folder): the faults a test injects, the timings of the printer's slow
// operations and overrides of its identity, paper and ink. The printer reads
// the file before every command and job step, so a change takes effect at
// the next exchange. README.md lists every key.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>
#include <string>

#include "emulator/emulator_files.h"

namespace qm_emu {

enum class PaperEnd { kNone, kUpper, kLower, kBoth };

// Printer error codes of the faults (the status reply carries them as they are).
inline constexpr std::uint8_t kErrorUpperPaperEnd = 21;
inline constexpr std::uint8_t kErrorLowerPaperEnd = 22;
// Inner status codes.
inline constexpr int kStatusIdle = 0;
inline constexpr int kStatusPrinting = 1;
inline constexpr int kStatusError = 2;
inline constexpr int kStatusJobOpen = 9;
inline constexpr int kStatusCheckup = 5;
inline constexpr int kStatusSoftReset = 8;
inline constexpr int kStatusCancelling = 10;
inline constexpr int kStatusRemoteBusy = 11;
inline constexpr int kStatusPaperError = 14;
inline constexpr int kStatusUpdate = 0xF0;
inline constexpr int kStatusRecovery = 0xF1;
inline constexpr int kStatusStandby = 0xF2;

struct ControlSettings {
  // [Faults]
  bool busy = false;           // answers "BUSY" to every command that has a short answer
  bool not_available = false;  // answers "NA" likewise
  bool lost = false;           // the printer is gone: the channel fails
  PaperEnd paper_end = PaperEnd::kNone;
  Bytes cover_open;            // printer cover error codes (32 to 39), also the reported cover codes
  Bytes errors;                // further printer error codes
  int error_status = kStatusError;  // inner status reported while `errors` is not empty
  Bytes warnings;              // printer warning codes
  std::uint32_t fatal_error = 0;
  std::optional<int> status;   // inner status reported whatever the printer does
  bool heater_cold = false;    // the paper heater never gets ready

  // [Timing], milliseconds
  std::uint32_t page_ms = 20;        // printing of one page
  std::uint32_t checkup_ms = 100;    // start-up checkup
  std::uint32_t operation_ms = 50;   // cleaning, nozzle check, motors, ink operations
  std::uint32_t cancel_ms = 50;      // job cancel
  std::uint32_t update_ms = 50;      // taking an update document
  std::uint32_t reply_delay_ms = 0;  // before every reply frame
  // ("ShutdownMs"): going down to standby or the update state after the
  // shut-down command; not given: operation_ms, as the other remote commands
  std::optional<int> shutdown_ms;
  // ("SettledWaits"): the wait clock the library gives machine control
  // lets a wait's time pass at once while the printer has settled (see
  // mech_emulator/emu_wait_clock.h); off, it runs at the real rate
  bool settled_waits = false;
  // ("HoldBusy"): the busy period in progress (an operation, a shut-down,
  // the checkup, a cancel) does not end while set; cleared, it ends at its
  // time, or at once when that has passed. A test looks at a printer at
  // work for as long as it needs, then lets the work end.
  bool hold_busy = false;

  // [Printer]
  std::optional<std::string> serial;            // 10 characters
  std::optional<std::string> firmware_version;  // 16 characters
  std::optional<std::string> ich_version;
  // ("FrontRoll"): whether the front roll unit is fitted (1) or not (0),
  // kept in the printer's NVRAM where its fixed-information query reads
  // it; not given keeps what the NVRAM holds (fitted when never written).
  std::optional<int> front_roll;
  // ("Options"): the option units fitted, bit i for unit i; the settings
  // reply gives the units missing
  std::optional<int> options;

  // [Paper]: roll widths in 1/360 inch (0: no roll), printer media codes
  std::optional<int> upper_width, lower_width, upper_media, lower_media;

  // [Ink]: remaining percent of the six cartridges
  std::optional<Bytes> ink_levels;
  // ("Tank"): what the maintenance tank can still take, percent (the ink
  // remain information of the ink status).
  std::optional<int> tank_remain;

  // [Motors]: the readings the DC-motor measurement of motor 1 (carriage),
  // 2 (paper feed) or 3 (centre axis) leaves, by mode 0 to 5 ("Motor1" ...);
  // a motor without a list leaves readings its judgement passes.
  std::map<int, std::vector<std::uint32_t>> motor_readings;

  // [Aid]: what the automatic nozzle check ("FA 7C 64") leaves: twelve
  // nozzle check results ("Results"), twelve not-firing results
  // ("NotFiring"), both 16-bit, and the drive value of NVRAM data item 19
  // ("Drive"); what is not given passes the check.
  std::optional<std::vector<std::uint32_t>> aid_results, aid_not_firing;
  std::optional<int> aid_drive;

  // [Sensors]: what the printer reports of its sensors: the words A to D of
  // its sensor information ("Words", up to four 32-bit numbers, little
  // endian in the reply), the paper heater's temperature in degrees Celsius
  // ("Heater") and the six heads' temperatures in hundredths of a degree
  // ("Heads", 16-bit); what is not given keeps the printer's own.
  std::optional<std::vector<std::uint32_t>> sensor_words;
  std::optional<int> heater_temperature;
  std::optional<std::vector<std::uint32_t>> head_temperatures;
  // What the sensor command answers for sensor N of its first group
  // ("AnswerN", N 0 to 255, the sensor number the command names): the
  // answers to successive reads, 0 or 1, from the first again after the
  // last; a sensor without a list answers as the printer does on its own.
  std::map<int, std::vector<std::uint32_t>> sensor_answers;

  bool operator==(const ControlSettings&) const = default;
};

// Reads the settings from the text of a control file. Unknown sections and
// keys are ignored; a key whose value does not read keeps its default and
// is named in *problems (when given).
ControlSettings ParseControl(std::string_view text, std::string* problems = nullptr);
std::string FormatControl(const ControlSettings& settings);

// Reads and writes the control file of one printer (tests, tools).
class EmulatorControl {
 public:
  explicit EmulatorControl(std::filesystem::path state_folder);
  // The control of a printer's default state folder below the machine root.
  static EmulatorControl ForPrinter(std::u16string_view printer);

  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path File() const { return folder_ / kControlFile; }

  // The present settings (defaults when there is no file).
  ControlSettings Read() const;
  // Replaces the file whole; false when it cannot be written.
  bool Write(const ControlSettings& settings) const;
  // Read, change, write.
  bool Update(const std::function<void(ControlSettings&)>& change) const;

  bool SetBusy(bool on) const;
  bool SetNotAvailable(bool on) const;
  bool SetLost(bool on) const;
  bool SetPaperEnd(PaperEnd which) const;
  bool SetCoverOpen(const Bytes& codes) const;
  bool SetErrors(const Bytes& codes, int status = kStatusError) const;
  bool SetWarnings(const Bytes& codes) const;
  bool SetStatus(std::optional<int> status) const;
  // Every fault off; timings and overrides stay.
  bool ClearFaults() const;

 private:
  std::filesystem::path folder_;
};

}  // namespace qm_emu
