#pragma once
// Everything an emulated QM-8200 remembers: identity, engine, ink, paper,
// settings, heads, panel, its spool queue and its NVRAM. Kept in
// "state.ini" (text) and "nvram.bin" (the 0x3000 bytes) of its state
// folder; times are steady-clock nanoseconds.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/emulator_files.h"
#include "emulator/printed_pages.h"

namespace qm_emu {

inline constexpr std::size_t kNvramSize = 0x3000;
inline constexpr std::size_t kHeadCount = 6;  // one print head per ink
inline constexpr std::size_t kHeadDataSize = 48;
inline constexpr std::size_t kPanelLeds = 8;
inline constexpr std::size_t kSerialSize = 10;
inline constexpr std::size_t kJournalSize = 256;

// Fixed NVRAM locations the printer itself keeps up to date.
inline constexpr std::uint16_t kNvramTotalPrints = 0x2104;  // history value 0
inline constexpr std::uint16_t kNvramPrints = 0x2100;       // history value 1
inline constexpr std::uint16_t kNvramSensorResult = 0x1900;
inline constexpr std::uint16_t kNvramEncoderResult = 0x1904;
inline constexpr std::uint16_t kNvramSensorResult2 = 0x2400;
inline constexpr std::uint16_t kNvramEncoderResult2 = 0x2404;
inline constexpr std::uint16_t kNvramBuzzer = 0x00A0;
inline constexpr std::uint16_t kNvramAidMode = 0x1EC1;
inline constexpr std::uint16_t kNvramFrontRollFlag = 0x1490;  // 0 with the front roll unit, 1 without

struct Cartridge {
  std::uint8_t m1 = 0;  // colour code
  std::uint8_t m2 = 0;  // kind
  std::uint8_t m3 = 0;  // remaining percent
  bool operator==(const Cartridge&) const = default;
};

// A document in the printer's own spool queue (the library's spooler).
struct SpoolJob {
  std::uint32_t id = 0;
  std::int32_t pid = 0;   // process writing it
  std::string document;   // UTF-8
  bool paused = false;
  std::uint32_t pages = 0;  // pages the writer ended
  bool operator==(const SpoolJob&) const = default;
};

// A job stream being received (from the spooler or the job socket).
struct ReceivingJob {
  std::uint32_t record = 0;
  std::int32_t pid = 0;
  bool printing = false;   // page data has arrived
  bool cancelled = false;  // further pages are dropped
  bool page_arriving = false;  // raster data of a page under way
  bool operator==(const ReceivingJob&) const = default;
};

struct PrinterState {
  // Identity.
  std::string serial;
  std::string firmware;
  std::string ich_firmware;

  // Engine.
  int mode = 0;  // 0 running, or the update, recovery or standby status
  std::int64_t busy_until = 0;
  int busy_status = 0;
  int after_busy_mode = -1;  // mode taken when the busy time ends (-1: unchanged)
  // The faults the printer had when the system shut-down took it down: while
  // it is down they no longer show (PrinterModel::FaultKey; empty: none).
  std::string down_faults;
  std::uint8_t startup_mode = 0;
  std::uint32_t pending_pages = 0;  // received, not yet printed
  std::vector<PrintedPage> queued_pages;  // those pages, oldest first, when the job stream named them
  std::int64_t next_page_at = 0;
  std::int64_t paused_since = 0;    // printing held by a fault since then
  bool stopped = false;             // a print stop holds the job until it is cancelled
  std::uint32_t job_pages = 0;      // pages printed of the present job
  std::uint32_t total_pages = 0;
  std::vector<ReceivingJob> receiving;
  // Rolls (bit 0 upper, bit 1 lower) whose paper end an error reset
  // answered while they stay empty: printing goes on from the other roll.
  std::uint8_t paper_end_reset = 0;
  int shown_status = -1;  // the inner status a step last found (shown-states log)

  // Ink.
  std::array<Cartridge, 6> cartridges{};
  std::uint8_t ink_remain = 100;
  std::uint8_t replace_flags = 0;
  std::uint16_t ink_info2 = 0;

  // Paper.
  std::uint8_t paper_source = 3;  // 3 upper roll, 4 lower roll
  std::uint8_t paper_path_m2 = 0;
  int upper_width = 0;            // 1/360 inch
  int lower_width = 0;
  std::uint8_t upper_media = 0;
  std::uint8_t lower_media = 0;
  std::uint8_t heater_m1 = 2;     // 2 ready (reported 1 while the control file holds it cold)
  std::uint8_t heater_m2 = 3;     // heater mode, printer form
  std::uint8_t form_exchange = 0; // bit 0 upper, bit 1 lower roll exchanged

  // Printer information.
  std::array<std::uint8_t, 5> options{};
  std::uint8_t cut_position = 0;
  std::uint8_t sleep_interval = 5;
  std::uint8_t overload_alert = 1;

  // Heads, sensors and panel.
  std::array<Bytes, kHeadCount> head_data;
  std::array<std::uint16_t, 6> head_temperatures{};
  std::int8_t heater_temperature = 0;
  Bytes sensor_info;                         // 8 bytes
  // How often each sensor of the control file's answers was asked.
  std::map<int, std::uint32_t> sensor_reads;
  std::array<int, kPanelLeds> panel_media{};  // media code per LED, -1 none

  // Values set by commands that the printer only keeps (key: command name).
  std::map<std::string, std::string> settings;
  // Those settings and the heater mode as they came, oldest first, as
  // "name=value" (at most kJournalSize).
  std::vector<std::string> journal;

  // Spool queue of the library.
  std::uint32_t next_job_id = 1;
  std::uint32_t queue_attributes = 0;
  std::vector<SpoolJob> jobs;

  // Recorded job streams.
  std::uint32_t next_record = 1;

  // NVRAM, kNvramSize bytes.
  Bytes nvram;

  bool operator==(const PrinterState&) const = default;
};

// A new printer: its serial number follows from its name.
PrinterState DefaultState(std::u16string_view printer);

// state.ini without the NVRAM; keys missing from the text keep the values of base.
std::string FormatState(const PrinterState& state);
void ParseState(std::string_view text, PrinterState* state);

// NVRAM values, little-endian.
std::uint32_t NvramValue(const Bytes& nvram, std::size_t address, std::size_t size);
void SetNvramValue(Bytes* nvram, std::size_t address, std::size_t size, std::uint32_t value);
// The cutter adjustment word: the cut position the printer keeps.
inline constexpr std::size_t kNvramCutterAdjust = 0x1908;

}  // namespace qm_emu
