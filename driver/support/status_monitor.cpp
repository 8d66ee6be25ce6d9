/*
 * Keeps the monitor mode of a printer and starts the outside monitor program. The mode is read
 * from the printer's data, with the settings' stored value as a fallback, and is written back on
 * each query. For a start, PrepareStatusMonitorCommand collects the driver and printer names and
 * lets the settings build the command; its argument vector then goes to RunProgram. The small
 * printer queries at the end turn exceptions into plain failure results.
 */
#include "driver/support/status_monitor.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "driver/settings/data.h"
#include "driver/support/driver_install.h"
#include "driver/support/profile_text.h"
#include "driver/support/safe_text.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

constexpr char16_t kMonitorSetting[] = u"STMSetting";
constexpr std::uint32_t kStoredMonitorSetting = 151;
constexpr std::uint32_t kDriverNameChars = 256;

}  // namespace

int ReadMonitorSetting(zel::spooler::PrinterHandle printer, CData* settings, std::uint32_t* value) {
  if (!settings || !value) return 0;
  std::uint32_t type = 0, needed = 0, v = 0;
  // The size must be exactly four bytes; another size counts as not read, and the caller's value
  // is left alone.
  if (settings->GetPrinterDataValue(printer, kMonitorSetting, &type, &v, sizeof v, &needed) != 0 ||
      needed != sizeof v)
    return 0;
  *value = v;
  return 1;
}

// Writes through a handle of its own, opened by name and closed whether or not the write succeeds.
// Settings without a printer name give 0.
int WriteMonitorSetting(zel::spooler::PrinterHandle /*printer*/, CData* settings, std::uint32_t value) {
  if (!settings || !settings->GetPrinterName()[0]) return 0;
  zel::spooler::PrinterHandle full = 0;
  if (!zel::spooler::OpenPrinter(settings->GetPrinterName(), &full)) return 0;
  const std::uint32_t rc =
      settings->SetPrinterDataValue(full, kMonitorSetting, zel::spooler::kRegDword, &value, sizeof value);
  zel::spooler::ClosePrinter(full);
  return rc == 0 ? 1 : 0;
}

// Falls back from the printer data to the stored value and then to 0. The write back also serves
// as a test: bit 0 of the flags is set when it fails and cleared when it succeeds, so flags of 6
// become 7 or stay 6.
std::uint32_t CData::GetStatusMonitorMode(zel::spooler::PrinterHandle printer, std::uint32_t* flags,
                                          std::uint32_t* mode) {
  std::uint32_t value = 0;
  if (!ReadMonitorSetting(printer, this, &value)) {
    std::uint32_t size = sizeof value;
    if (ReadStoredValue(kStoredMonitorSetting, &value, &size, 0) != 0 || size != sizeof value) value = 0;
  }
  const int written = WriteMonitorSetting(printer, this, value);
  if (flags) *flags = written ? (*flags & ~1u) : (*flags | 1u);
  if (mode) *mode = value;
  return value;
}

int PrepareStatusMonitorCommand(char16_t* command260, zel::spooler::PrinterHandle printer, int kind,
                                const std::uint32_t* job_id, CData* settings, std::vector<std::u16string>* arguments) {
  if (!settings) return -1;
  char16_t driver[kDriverNameChars + 1] = {};
  if (!GetDriverName(printer, driver, kDriverNameChars + 1)) return -1;
  zel::spooler::PrinterInfo info;
  if (!GetPrinterInfo2(printer, &info)) return -1;
  // Without a command buffer the capacity is given as 0, so a caller may ask for the argument
  // vector alone.
  return settings->BuildStatusCommandLineFor(info.name.c_str(), driver, command260, command260 ? 260 : 0,
                                             static_cast<std::uint16_t>(kind), job_id, arguments);
}

namespace {

// Starts a program named by its path (never searched for) in its own
// session; with a timeout, waits for it that long. Its end is collected in
// the background when nobody waits for it.
int StartProgram(const std::vector<std::u16string>& arguments, const std::chrono::milliseconds* timeout) {
  if (arguments.empty() || arguments.front().empty()) return 0;
  try {
    std::vector<std::string> argv;
    argv.reserve(arguments.size());
    for (const auto& a : arguments) argv.push_back(zel::ToUtf8(a));
    // A name without a slash would be looked up in the search path, so "monitor" is refused while
    // "/opt/monitor" passes.
    if (argv.front().find('/') == std::string::npos) return 0;
    zel::SpawnOptions options;
    options.new_session = true;
    const pid_t pid = zel::SpawnProcess(argv, options);
    if (pid <= 0) return 0;
    // A child that nobody waits for would remain as a zombie, so a detached thread collects it.
    // This also covers a wait that ran out: the program is left running and the result is still 1.
    if (!timeout || !zel::WaitProcess(pid, *timeout)) std::thread([pid] { zel::WaitProcess(pid); }).detach();
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // namespace

int RunProgram(const std::vector<std::u16string>& arguments) { return StartProgram(arguments, nullptr); }

namespace zel::drvui {

int RunProgramAndWait(const std::vector<std::u16string>& arguments, std::chrono::milliseconds timeout) {
  return StartProgram(arguments, &timeout);
}

}  // namespace zel::drvui

int GetDriverFolder(zel::spooler::PrinterHandle printer, char16_t* folder260) {
  if (!folder260) return 0;
  try {
    zel::spooler::DriverInfo driver;
    if (!zel::spooler::GetPrinterDriver(printer, 2, &driver)) return 0;
    // A folder that does not fit in 260 units is cut by the copy and reported as 0.
    return zel::drv::SafeCopyW(folder260, 260, zel::drv::DriveAndFolder(driver.driver_path.c_str()).c_str()) ==
                   zel::drv::kSOk
               ? 1
               : 0;
  } catch (...) {
    return 0;
  }
}

bool GetPrinterInfo2(zel::spooler::PrinterHandle printer, zel::spooler::PrinterInfo* info) {
  if (!info) return false;
  try {
    return zel::spooler::GetPrinter(printer, 2, info);
  } catch (...) {
    return false;
  }
}

int GetDriverName(zel::spooler::PrinterHandle printer, char16_t* name, std::uint32_t capacity) {
  if (!name || capacity == 0) return 0;
  try {
    zel::spooler::DriverInfo driver;
    if (!zel::spooler::GetPrinterDriver(printer, 2, &driver)) return 0;
    // The count leaves room for the NUL, so a long name is shortened and still gives 1: with a
    // capacity of 4, "Laser" becomes "Las".
    zel::drv::SafeCopyNW(name, capacity, driver.name.c_str(), capacity - 1);
    return 1;
  } catch (...) {
    return 0;
  }
}
