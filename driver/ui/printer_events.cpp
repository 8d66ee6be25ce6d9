// Module start, printer and driver events and the printer upgrade.
#include <cstring>
#include <vector>

#include "driver/support/driver_install.h"
#include "driver/support/entry_settings.h"
#include "driver/support/install_events.h"
#include "driver/support/record_convert.h"
#include "driver/ui/entry_points.h"
#include "platform/module_loader.h"

using namespace zel::drvui;

namespace {

namespace sp = zel::spooler;
using sp::DriverUpgradeInfo1;
using sp::kPrinterEventAddConnection;
using sp::kPrinterEventAttributesChanged;
using sp::kPrinterEventDelete;
using sp::kPrinterEventInitialize;
using sp::PrinterEventAttributesInfo;

void* g_module = nullptr;

// Printer connection, initialisation and deletion.
void PrinterStep(const char16_t* name, int event) {
  if (!name) return;
  PrinterHandle printer = 0;
  if (!sp::OpenPrinter(name, &printer)) return;
  {
    EntrySettings settings(printer);
    if (settings.built()) {
      if (event == kPrinterEventDelete) {
        RaiseDefaultPrinterFlag(settings.get());
      } else {
        const bool initialise = event == kPrinterEventInitialize;
        sp::DriverInfo driver;
        const bool have_driver = sp::GetPrinterDriver(printer, 2, &driver);
        RemoveStoredPaths(settings.get());
        RefreshPrinterData(printer);
        if (initialise && have_driver) StorePrinterModuleNames(printer, driver.data_file);
        RunInstallHelper(name, settings.get(), printer, initialise);
        const std::u16string list = have_driver ? HelperProgramList(driver.data_file) : std::u16string();
        if (!list.empty()) {
          RunStampProgram(printer, list);
          if (initialise) RunPrinterSetProgram(printer, list, name);
        }
        if (initialise) ApplyDefaultPrinterFlag(settings.get(), name);
        if (have_driver) NotifyUsageData(driver.data_file);
        PrinterEventTail(settings.get());
      }
    }
  }
  sp::ClosePrinter(printer);
}

// Sharing switched on or off starts both sharing programs of the status
// software; other attribute changes start nothing.
void AttributesChanged(const char16_t* name, const PrinterEventAttributesInfo* info) {
  if (!name || !info || info->size < sizeof(PrinterEventAttributesInfo)) return;
  const int change = SharingChange(info->old_attributes, info->new_attributes);
  if (change < 0) return;
  PrinterHandle printer = 0;
  if (!sp::OpenPrinter(name, &printer)) return;
  {
    EntrySettings settings(printer);
    if (settings.built()) {
      StartSharingProgram(settings.get(), change);
      StartSharingProgram2(settings.get(), change);
    }
  }
  sp::ClosePrinter(printer);
}

}  // namespace

void* zel::drvui::ModuleHandle() { return g_module; }

extern "C" {

ZEL_EXPORT int DllInitialize(void* module, std::uint32_t reason) {
  if (reason == 1) g_module = module;
  return 1;
}

// Every printer event answers TRUE; its steps are best effort.
ZEL_EXPORT int DrvPrinterEvent(const char16_t* name, int event, std::uint32_t, void* parameter) {
  try {
    if (event == kPrinterEventAttributesChanged)
      AttributesChanged(name, static_cast<const PrinterEventAttributesInfo*>(parameter));
    else if (event == kPrinterEventInitialize || event == kPrinterEventDelete || event == kPrinterEventAddConnection)
      PrinterStep(name, event);
  } catch (...) {
  }
  return 1;
}

ZEL_EXPORT int DrvDriverEvent(std::uint32_t event, std::uint32_t level, void* info, void*) {
  try {
    const auto* driver = static_cast<const DriverInfo3*>(info);
    if ((event != kDriverEventInitialize && event != kDriverEventDelete) || level != 3 || !driver) return 0;
    return DriverInstallStep(event, driver->name ? driver->name : u"", driver->data_file ? driver->data_file : u"");
  } catch (...) {
    return 0;
  }
}

ZEL_EXPORT int DrvUpgradePrinter(std::uint32_t level, void* info) {
  try {
    const auto* upgrade = static_cast<const DriverUpgradeInfo1*>(info);
    if (level != 1 || !upgrade || !upgrade->printer_name) {
      SetEntryError(sp::kErrorInvalidParameter);
      return 0;
    }
    PrinterHandle printer = 0;
    if (!sp::OpenPrinter(upgrade->printer_name, &printer)) {
      SetEntryError(sp::kErrorInvalidParameter);
      return 0;
    }
    int answer = 0;
    sp::PrinterInfo printer_info;
    if (RefreshPrinterData(printer) && sp::GetPrinter(printer, 2, &printer_info) && !printer_info.devmode.empty()) {
      const std::vector<std::uint8_t> stored = HeldRecord(printer_info.devmode);
      EntrySettings settings(printer, stored.data());
      if (settings.ok()) {
        printer_info.devmode.assign(settings->CDevMode::GetRecord(), settings->CDevMode::GetRecord() + kRecordSize);
        answer = sp::SetPrinter(printer, 2, printer_info) ? 1 : 0;
      }
    }
    sp::ClosePrinter(printer);
    return answer;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
