// The spooler stand-in's calls into the installed driver's user-interface
// library (its configuration file), as the system's spooler makes them when
// a driver is installed, replaced or removed and when one of its printers is
// created, connected, changed or deleted. The records are those of the
// printer-driver interface.
#include <cstdint>
#include <string>

#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/spooler.h"
#include "platform/spooler_detail.h"
#include "platform/text.h"

namespace zel::spooler {

namespace {
thread_local int g_event_answer = -1;
}  // namespace

int LastDriverEventAnswer() { return g_event_answer; }

}  // namespace zel::spooler

namespace zel::spooler::detail {

namespace {

int Answered(int answer) {
  g_event_answer = answer;
  return answer;
}

using DriverEventFn = int (*)(std::uint32_t event, std::uint32_t level, void* info, void* parameter);
using PrinterEventFn = int (*)(const char16_t* printer, int event, std::uint32_t flags, void* data);
using UpgradeFn = int (*)(std::uint32_t level, void* info);

LoadedModule LoadInterface(const DriverInfo& driver) {
  if (driver.config_file.empty()) return LoadedModule();
  return LoadedModule(PathFromU16(driver.config_file));
}

}  // namespace

int RaiseDriverEvent(const DriverInfo& driver, std::uint32_t event) {
  try {
    const LoadedModule library = LoadInterface(driver);
    const auto entry = library.Function<DriverEventFn>("DrvDriverEvent");
    if (!entry) return Answered(-1);
    std::u16string dependent;
    for (const auto& file : driver.dependent_files) {
      dependent += file;
      dependent.push_back(u'\0');
    }
    dependent.push_back(u'\0');
    DriverInfo3 info{driver.version,           driver.name.c_str(),        driver.environment.c_str(),
                           driver.driver_path.c_str(), driver.data_file.c_str(), driver.config_file.c_str(),
                           driver.help_file.c_str(),   dependent.c_str(),        driver.monitor_name.c_str(),
                           driver.default_datatype.c_str()};
    return Answered(entry(event, 3, &info, nullptr));
  } catch (...) {
    return Answered(-1);
  }
}

int RaisePrinterEvent(const std::u16string& driver_name, const std::u16string& printer, int event,
                      std::uint32_t old_attributes, std::uint32_t new_attributes) {
  try {
    DriverInfo driver;
    if (driver_name.empty() || !GetDriverByName(driver_name, 3, &driver)) return Answered(-1);
    const LoadedModule library = LoadInterface(driver);
    const auto entry = library.Function<PrinterEventFn>("DrvPrinterEvent");
    if (!entry) return Answered(-1);
    PrinterEventAttributesInfo attributes{sizeof(PrinterEventAttributesInfo), old_attributes, new_attributes};
    return Answered(entry(printer.c_str(), event, 0, event == kPrinterEventAttributesChanged ? &attributes : nullptr));
  } catch (...) {
    return Answered(-1);
  }
}

int RaiseUpgrade(const DriverInfo& driver, const std::u16string& printer) {
  try {
    const LoadedModule library = LoadInterface(driver);
    const auto entry = library.Function<UpgradeFn>("DrvUpgradePrinter");
    if (!entry) return Answered(-1);
    const std::u16string folder = ToUtf16(PathFromU16(driver.driver_path).parent_path().string());
    DriverUpgradeInfo1 info{printer.c_str(), folder.c_str()};
    return Answered(entry(1, &info));
  } catch (...) {
    return Answered(-1);
  }
}

}  // namespace zel::spooler::detail
