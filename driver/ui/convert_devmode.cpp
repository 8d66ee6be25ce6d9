// Settings record conversion for the spooler.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/support/entry_settings.h"
#include "driver/support/record_convert.h"
#include "driver/support/status_monitor.h"
#include "driver/ui/entry_points.h"
#include "platform/module_loader.h"

using namespace zel::drvui;

namespace {

namespace sp = zel::spooler;

// The printer name less its last extension.
std::u16string DeviceNameOf(const std::u16string& printer) {
  const std::size_t file = printer.find_last_of(u"\\/");
  const std::size_t dot = printer.rfind(u'.');
  if (dot == std::u16string::npos || (file != std::u16string::npos && dot < file)) return printer;
  return printer.substr(0, dot);
}

int Convert(PrinterHandle printer, const void* input, void* output, std::int32_t* size) {
  if (!input || !output || *size < 0 || static_cast<std::uint32_t>(*size) < HeldBytes(output)) return 0;
  if (ConvertSettingsRecord(input, output) <= 0) return 0;
  const std::uint32_t held = HeldBytes(output);
  std::vector<std::uint8_t> record(kRecordSize, 0);
  std::memcpy(record.data(), output, std::min(held, kRecordSize));
  // The printer's settings with the converted record merged in: what goes
  // out is a record the settings object has checked, never the caller's
  // bytes unchecked.
  EntrySettings settings(printer, record.data());
  if (!settings.ok()) return 0;
  settings->SetUiLanguageFromResources();
  // Into the output's own form again: its header says what it holds.
  if (ConvertSettingsRecord(settings->CDevMode::GetRecord(), output) <= 0) return 0;
  *size = static_cast<std::int32_t>(held);
  return 1;
}

int DriverDefault(PrinterHandle printer, const std::u16string& printer_name, void* output, std::int32_t* size) {
  if (!output || *size < static_cast<std::int32_t>(kRecordSize)) {
    *size = kRecordSize;
    SetEntryError(sp::kErrorInsufficientBuffer);
    return 0;
  }
  *size = kRecordSize;
  std::memset(output, 0, kRecordSize);
  char16_t driver[33] = {};
  if (!GetDriverName(printer, driver, 33) || driver[0] == 0) return 0;
  std::u16string device = DeviceNameOf(printer_name);
  if (device.size() > 31) device.resize(31);
  std::unique_ptr<CData> settings(CData::Create(output, printer, device.c_str(), driver));
  if (!settings) return 0;
  if (!settings->LoadDefaultSettings()) return 0;
  settings->SetDmDeviceName(device.c_str());
  return 1;
}

}  // namespace

extern "C" {

ZEL_EXPORT int DrvConvertDevMode(const char16_t* printer_name, const void* input, void* output, std::int32_t* size,
                                 std::uint32_t mode) {
  try {
    std::u16string name = printer_name ? printer_name : u"";
    if (name.size() >= 260) name.resize(259);
    name = name.substr(0, name.find(u','));
    PrinterHandle printer = 0;
    if (!sp::OpenPrinter(name, &printer)) {
      SetEntryError(sp::kErrorInvalidPrinterName);
      return 0;
    }
    int answer = 0;
    std::uint32_t error = 0;
    if (!size) {
      error = sp::kErrorInvalidParameter;
    } else if (mode == CDM_CONVERT) {
      answer = Convert(printer, input, output, size);
      if (!answer) error = sp::kErrorInvalidParameter;
    } else if (mode == CDM_CONVERT351) {
      error = sp::kErrorInvalidParameter;
    } else if (mode == CDM_DRIVER_DEFAULT) {
      answer = DriverDefault(printer, name, output, size);
    }
    const std::uint32_t kept = EntryError();
    sp::ClosePrinter(printer);
    if (error) SetEntryError(error);
    else if (!answer) SetEntryError(kept);
    return answer;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
