#include "emulator/printer_model.h"

#include <algorithm>

namespace qm_emu {

namespace {

constexpr std::uint8_t kUpperRoll = 0x01;
constexpr std::uint8_t kLowerRoll = 0x02;
constexpr std::uint8_t kUpperBin = 3;
constexpr std::uint8_t kLowerBin = 4;
// The upper door's cover code, and the command by which the host has the
// printer ignore it while it is open.
constexpr std::uint8_t kCoverUpperDoor = 0x25;
constexpr const char* kIgnoreUpperDoorCommand = "FA 7D F6";

std::uint8_t RollOfBin(std::uint8_t bin) { return bin == kLowerBin ? kLowerRoll : kUpperRoll; }

}  // namespace

std::uint8_t PrinterModel::EmptyRolls() const {
  switch (control_.paper_end) {
    case PaperEnd::kUpper: return kUpperRoll;
    case PaperEnd::kLower: return kLowerRoll;
    case PaperEnd::kBoth: return kUpperRoll | kLowerRoll;
    default: return 0;
  }
}

std::uint8_t PrinterModel::PaperEndStops() const { return EmptyRolls() & static_cast<std::uint8_t>(~state_->paper_end_reset); }

std::uint8_t PrinterModel::NextBin() const {
  const PrinterState& s = *state_;
  if (!s.queued_pages.empty() && s.queued_pages.front().bin != 0) return s.queued_pages.front().bin;
  // A page that names no roll goes on the roll in use; once that roll is
  // empty and its paper end answered, on the other one if it holds the same
  // paper (the automatic feed of a printer with two matching rolls).
  const std::uint8_t in_use = RollOfBin(s.paper_source);
  const std::uint8_t other_bin = s.paper_source == kLowerBin ? kUpperBin : kLowerBin;
  const std::uint8_t other = RollOfBin(other_bin);
  const bool matching = s.upper_width != 0 && s.upper_width == s.lower_width && s.upper_media == s.lower_media;
  if ((EmptyRolls() & in_use) && (s.paper_end_reset & in_use) && !(EmptyRolls() & other) && matching)
    return other_bin;
  return s.paper_source;
}

void PrinterModel::SetControl(const ControlSettings& control) {
  control_ = control;
  PrinterState& s = *state_;
  auto take = [&](auto& field, const auto& value) {
    if (field != value) {
      field = value;
      dirty_ = true;
    }
  };
  if (control.serial) take(s.serial, control.serial->substr(0, kSerialSize));
  if (control.firmware_version) take(s.firmware, *control.firmware_version);
  if (control.ich_version) take(s.ich_firmware, *control.ich_version);
  if (control.front_roll) {
    // The fixed-information flag: 0 with the front roll unit, 1 without.
    const std::uint8_t flag = *control.front_roll ? 0 : 1;
    if (s.nvram.size() > kNvramFrontRollFlag && s.nvram[kNvramFrontRollFlag] != flag) {
      s.nvram[kNvramFrontRollFlag] = flag;
      nvram_dirty_ = true;
    }
  }
  if (control.options) take(s.options[0], static_cast<std::uint8_t>(*control.options));
  if (control.upper_width) take(s.upper_width, *control.upper_width);
  if (control.lower_width) take(s.lower_width, *control.lower_width);
  if (control.upper_media) take(s.upper_media, static_cast<std::uint8_t>(*control.upper_media));
  if (control.lower_media) take(s.lower_media, static_cast<std::uint8_t>(*control.lower_media));
  if (control.ink_levels)
    for (std::size_t i = 0; i < s.cartridges.size() && i < control.ink_levels->size(); ++i)
      take(s.cartridges[i].m3, (*control.ink_levels)[i]);
  if (control.tank_remain) take(s.ink_remain, static_cast<std::uint8_t>(*control.tank_remain));
  if (control.sensor_words) {
    Bytes info;
    for (std::uint32_t w : *control.sensor_words)
      for (int b = 0; b < 4; ++b) info.push_back(static_cast<std::uint8_t>(w >> (8 * b)));
    take(s.sensor_info, info);
  }
  if (control.heater_temperature) take(s.heater_temperature, static_cast<std::int8_t>(*control.heater_temperature));
  if (control.head_temperatures)
    for (std::size_t i = 0; i < s.head_temperatures.size() && i < control.head_temperatures->size(); ++i)
      take(s.head_temperatures[i], static_cast<std::uint16_t>((*control.head_temperatures)[i]));
  // A reloaded roll forgets the reset of its paper end.
  take(s.paper_end_reset, static_cast<std::uint8_t>(s.paper_end_reset & EmptyRolls()));
}

std::string PrinterModel::FaultKey() const {
  int status;
  if (!FaultStatus(&status)) return {};
  std::string key = std::to_string(static_cast<int>(control_.paper_end)) + ";" + std::to_string(control_.error_status) +
                    ";" + std::to_string(control_.fatal_error);
  for (const Bytes* codes : {&control_.cover_open, &control_.errors}) {
    key += ";";
    for (std::uint8_t code : *codes) key += std::to_string(code) + ",";
  }
  return key;
}

bool PrinterModel::FaultStatus(int* status) const {
  if (PaperEndStops() != 0) {
    *status = kStatusPaperError;
    return true;
  }
  if (!CoverErrors().empty()) {
    *status = kStatusError;
    return true;
  }
  if (!control_.errors.empty()) {
    *status = control_.error_status;
    return true;
  }
  return false;
}

int PrinterModel::InnerStatus() const {
  if (control_.status) return *control_.status;
  const PrinterState& s = *state_;
  // Gone down by the system shut-down from an error state: the printer
  // tells its update state while it has the faults it went down with; a
  // fault that comes later shows, and one still there shows again once it
  // starts up.
  if (s.mode == kStatusUpdate && s.busy_until <= now_ && !s.down_faults.empty() && s.down_faults == FaultKey())
    return kStatusUpdate;
  int fault;
  if (FaultStatus(&fault)) return fault;
  if (s.busy_until > now_) return s.busy_status;
  if (s.mode != 0) return s.mode;
  if (s.pending_pages > 0) return kStatusPrinting;
  // Stopped: the job waits for the host's cancel.
  if (s.stopped) return kStatusCancelling;
  // A page's data arriving prints as it comes.
  if (std::any_of(s.receiving.begin(), s.receiving.end(),
                  [](const ReceivingJob& r) { return r.printing && r.page_arriving && !r.cancelled; }))
    return kStatusPrinting;
  // A job still open whose pages have all come out.
  return Printing() ? kStatusJobOpen : kStatusIdle;
}

bool PrinterModel::Printing() const {
  const PrinterState& s = *state_;
  if (s.pending_pages > 0) return true;
  return std::any_of(s.receiving.begin(), s.receiving.end(),
                     [](const ReceivingJob& r) { return r.printing && !r.cancelled; });
}

bool PrinterModel::InUpdateState() const {
  int status = InnerStatus();
  return status == kStatusUpdate || status == kStatusRecovery;
}

Bytes PrinterModel::ErrorCodes() const {
  Bytes codes;
  // An empty roll stays listed after its paper end was reset: the status
  // tells which roll is out while the other prints.
  if (EmptyRolls() & kUpperRoll) codes.push_back(kErrorUpperPaperEnd);
  if (EmptyRolls() & kLowerRoll) codes.push_back(kErrorLowerPaperEnd);
  const Bytes covers = CoverErrors();
  codes.insert(codes.end(), covers.begin(), covers.end());
  codes.insert(codes.end(), control_.errors.begin(), control_.errors.end());
  return codes;
}

Bytes PrinterModel::WarningCodes() const { return control_.warnings; }

Bytes PrinterModel::CoverCodes() const { return control_.cover_open; }

Bytes PrinterModel::CoverErrors() const {
  // "FA 7D F6" d1 = 1: the upper door open is no error.
  const auto ignore = state_->settings.find(std::string(kIgnoreUpperDoorCommand));
  if (ignore == state_->settings.end() || ignore->second != "01") return control_.cover_open;
  Bytes codes;
  for (std::uint8_t code : control_.cover_open)
    if (code != kCoverUpperDoor) codes.push_back(code);
  return codes;
}

std::string_view PrinterModel::Refusal() const {
  if (control_.busy) return "BUSY";
  if (control_.not_available) return "NA";
  return {};
}

bool PrinterModel::PrintingHeld() const {
  int fault;
  if (FaultStatus(&fault)) return true;
  if (control_.status && *control_.status != kStatusIdle && *control_.status != kStatusPrinting) return true;
  const PrinterState& s = *state_;
  return s.busy_until > now_ || s.mode != 0;
}

void PrinterModel::Advance(std::int64_t now) {
  now_ = now;
  PrinterState& s = *state_;
  // Held: the busy period stays just ahead of the clock.
  if (control_.hold_busy && s.busy_until && now >= s.busy_until) {
    s.busy_until = now + 1;
    dirty_ = true;
  }
  if (s.busy_until && now >= s.busy_until) {
    s.busy_until = 0;
    s.busy_status = 0;
    if (s.after_busy_mode >= 0) s.mode = s.after_busy_mode;
    s.after_busy_mode = -1;
    dirty_ = true;
  }
  if (s.pending_pages == 0) {
    if (s.paused_since) {
      s.paused_since = 0;
      dirty_ = true;
    }
    return;
  }
  // The next page needs an empty roll: its paper end stops the printer again.
  const std::uint8_t next_roll = RollOfBin(NextBin());
  if ((EmptyRolls() & next_roll) && (s.paper_end_reset & next_roll)) {
    s.paper_end_reset = static_cast<std::uint8_t>(s.paper_end_reset & ~next_roll);
    dirty_ = true;
  }
  if (PrintingHeld()) {
    if (!s.paused_since) {
      s.paused_since = now;
      dirty_ = true;
    }
    return;
  }
  if (s.paused_since) {
    s.next_page_at += now - s.paused_since;
    s.paused_since = 0;
    dirty_ = true;
  }
  while (s.pending_pages > 0 && s.next_page_at <= now) {
    if (NextBin() != s.paper_source) s.paper_source = NextBin();  // the paper path of the roll in use
    PagePrinted();
    s.next_page_at += static_cast<std::int64_t>(control_.page_ms) * kNsPerMs;
  }
}

void PrinterModel::PagePrinted() {
  PrinterState& s = *state_;
  --s.pending_pages;
  if (!s.queued_pages.empty()) {
    printed_.push_back(std::move(s.queued_pages.front()));
    s.queued_pages.erase(s.queued_pages.begin());
  }
  ++s.job_pages;
  ++s.total_pages;
  SetNvramValue(&s.nvram, kNvramTotalPrints, 4, NvramValue(s.nvram, kNvramTotalPrints, 4) + 1);
  SetNvramValue(&s.nvram, kNvramPrints, 4, NvramValue(s.nvram, kNvramPrints, 4) + 1);
  dirty_ = nvram_dirty_ = true;
}

void PrinterModel::BeginBusy(int status, std::uint32_t ms, int mode_after) {
  PrinterState& s = *state_;
  s.busy_status = status;
  s.busy_until = now_ + static_cast<std::int64_t>(ms) * kNsPerMs;
  if (ms == 0) {
    s.busy_until = 0;
    if (mode_after >= 0) s.mode = mode_after;
    s.after_busy_mode = -1;
  } else {
    s.after_busy_mode = mode_after;
  }
  dirty_ = true;
}

void PrinterModel::StartCheckup(std::uint8_t startup_mode) {
  PrinterState& s = *state_;
  s.startup_mode = startup_mode;
  s.mode = 0;
  s.down_faults.clear();
  BeginBusy(kStatusCheckup, control_.checkup_ms);
}

void PrinterModel::WakeUp() {
  if (state_->mode == kStatusStandby) {
    state_->mode = 0;
    dirty_ = true;
  }
}

bool PrinterModel::Shutdown(std::uint32_t mode) {
  if (Printing()) return false;
  const std::uint32_t ms = control_.shutdown_ms ? static_cast<std::uint32_t>(*control_.shutdown_ms) : control_.operation_ms;
  state_->down_faults = mode == 0 ? std::string() : FaultKey();
  BeginBusy(kStatusRemoteBusy, ms, mode == 0 ? kStatusStandby : kStatusUpdate);
  return true;
}

std::vector<PrintedPage> PrinterModel::TakePrinted() {
  std::vector<PrintedPage> out;
  out.swap(printed_);
  return out;
}

void PrinterModel::DropPending() {
  PrinterState& s = *state_;
  s.pending_pages = 0;
  s.queued_pages.clear();
}

void PrinterModel::Reset() {
  PrinterState& s = *state_;
  DropPending();
  s.stopped = false;
  s.paused_since = 0;
  s.busy_until = 0;
  s.busy_status = 0;
  if (s.after_busy_mode >= 0) s.mode = s.after_busy_mode;
  s.after_busy_mode = -1;
  for (ReceivingJob& r : s.receiving) r.cancelled = true;
  dirty_ = true;
  // The printer restarts: soft reset for a while, then idle.
  BeginBusy(kStatusSoftReset, control_.operation_ms);
}

void PrinterModel::CancelJob() {
  PrinterState& s = *state_;
  bool printing = Printing() || s.stopped;
  s.stopped = false;
  DropPending();
  s.paused_since = 0;
  for (ReceivingJob& r : s.receiving) r.cancelled = true;
  if (printing) BeginBusy(kStatusCancelling, control_.cancel_ms);
  dirty_ = true;
}

void PrinterModel::StopPrinting() {
  PrinterState& s = *state_;
  const bool printing = Printing();
  if (s.pending_pages > 1) s.pending_pages = 1;  // the page under way comes out
  if (s.queued_pages.size() > s.pending_pages) s.queued_pages.resize(s.pending_pages);
  for (ReceivingJob& r : s.receiving) r.cancelled = true;
  if (printing) s.stopped = true;
  dirty_ = true;
}

void PrinterModel::ErrorReset() {
  PrinterState& s = *state_;
  int fault;
  const bool faulted = FaultStatus(&fault);
  // A paper end is answered: the empty roll no longer stops the printer.
  if (PaperEndStops() != 0) {
    s.paper_end_reset = static_cast<std::uint8_t>(s.paper_end_reset | PaperEndStops());
    dirty_ = true;
  }
  if (s.pending_pages == 0 || !faulted) return;
  DropPending();
  s.paused_since = 0;
  for (ReceivingJob& r : s.receiving) r.cancelled = true;
  dirty_ = true;
}

void PrinterModel::UpdateTaken() {
  // Firmware taken in recovery mode leaves the printer in its loader: the
  // machine control's firmware write counts only that state as success.
  int mode = state_->mode == kStatusRecovery ? kStatusUpdate : state_->mode;
  BeginBusy(kStatusPrinting, control_.update_ms, mode);
}

ReceivingJob* PrinterModel::Receiving(std::uint32_t record) {
  for (ReceivingJob& r : state_->receiving)
    if (r.record == record) return &r;
  return nullptr;
}

void PrinterModel::JobStarted(std::uint32_t record, std::int32_t pid) {
  if (!Receiving(record)) state_->receiving.push_back({record, pid, false, false});
  dirty_ = true;
}

void PrinterModel::JobPrinting(std::uint32_t record) {
  ReceivingJob* r = Receiving(record);
  if (!r || r->cancelled || r->printing) return;
  if (!Printing()) state_->job_pages = 0;  // a new job on an idle printer
  r->printing = true;
  dirty_ = true;
}

void PrinterModel::PageArriving(std::uint32_t record, bool arriving) {
  ReceivingJob* r = Receiving(record);
  if (!r || r->page_arriving == arriving) return;
  r->page_arriving = arriving;
  dirty_ = true;
}

bool PrinterModel::PageReceived(std::uint32_t record, const PageInfo* page, std::uint8_t bin) {
  PrinterState& s = *state_;
  ReceivingJob* r = Receiving(record);
  if ((r && r->cancelled) || s.stopped) return false;
  JobPrinting(record);
  if (s.pending_pages == 0) {
    s.next_page_at = now_ + static_cast<std::int64_t>(control_.page_ms) * kNsPerMs;
    s.paused_since = 0;
    s.queued_pages.clear();
  }
  ++s.pending_pages;
  if (page) s.queued_pages.push_back({record, page->number, page->digest, page->texts, bin});
  dirty_ = true;
  return true;
}

void PrinterModel::JobEnded(std::uint32_t record) {
  auto& list = state_->receiving;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const ReceivingJob& r) { return r.record == record; }),
             list.end());
  dirty_ = true;
}

bool PrinterModel::NvramRead(std::uint32_t address, std::size_t size, Bytes* out) const {
  if (static_cast<std::uint64_t>(address) + size > kNvramSize) return false;
  out->assign(state_->nvram.begin() + address, state_->nvram.begin() + address + size);
  return true;
}

bool PrinterModel::NvramWrite(std::uint32_t address, const Bytes& data) {
  if (static_cast<std::uint64_t>(address) + data.size() > kNvramSize) return false;
  std::copy(data.begin(), data.end(), state_->nvram.begin() + address);
  nvram_dirty_ = true;
  return true;
}

void PrinterModel::Note(std::string entry) {
  auto& journal = state_->journal;
  if (journal.size() == kJournalSize) journal.erase(journal.begin());
  journal.push_back(std::move(entry));
  dirty_ = true;
}

void PrinterModel::Set(std::string key, std::string value) {
  Note(key + "=" + value);
  auto& slot = state_->settings[std::move(key)];
  if (slot != value) {
    slot = std::move(value);
    dirty_ = true;
  }
}

}  // namespace qm_emu
