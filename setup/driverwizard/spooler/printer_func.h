#pragma once
// CPrinterFunc: the printing-system operations DriverWizard's install and
// removal steps stand on: queues, drivers, ports and their folders, queue
// names, printer data and linked applications, colour profiles, the default
// printer, sharing and ports of a queue, and the installs and removals of
// drivers and queues through the print UI. Results are 1 or 0 (a state code
// where said); every operation logs its entry and result.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "setup/driverwizard/common/ptr_array_ex.h"
#include "setup/driverwizard/script/script_records.h"
#include "setup/driverwizard/spooler/device_mgr.h"

namespace driverwizard {

class CLogFile;
class CSetupOptions;

class CPrinterFunc {
 public:
  CPrinterFunc(CLogFile* log, CSetupOptions* options, void* main_window = nullptr)
      : log_(log), options_(options), main_window_(main_window) {}

  // Queries.
  int GetPrinterUsePort(std::u16string_view queue, std::u16string* port);
  int PrinterQueueToPrinterDriver(std::u16string_view queue, std::u16string* driver);
  int EnumPrintersEx(CPtrArrayEx* out);
  int EnumPrinterDriversEx(CPtrArrayEx* out);
  int EnumPortsEx(CPtrArrayEx* out, bool with_description);
  int EnumQueueWithSpecificDriver(std::u16string_view driver, CPtrArrayEx* out);
  int GetInfPrinterName(std::u16string_view inf, CPtrArrayEx* out, const char16_t* prefix);
  int GetPrintProcessorDirectoryEx(std::u16string* folder);
  int GetColorDirectoryEx(std::u16string* folder);
  int GetPrinterDriverDirectoryEx(std::u16string* folder);
  int GetPrinterDrvierVersionDirectory(std::u16string_view queue, std::u16string* folder);
  void GetIdealPrinterName(std::u16string_view base, std::u16string* name);
  int GetDefaultPrinterEx(std::u16string* name);
  int IsNetworkPrinter(std::u16string_view queue);
  int IsLocalPrinter(std::u16string_view queue);
  int IsWSDPrinter(std::u16string_view queue);
  int isPort(std::u16string_view port);
  std::u16string GetShareName(std::u16string_view queue);
  int IsUninstallQueue(std::u16string_view queue);
  int IsUninstallDriver(std::u16string_view driver);

  // Changes.
  int SetPrinterExtraData(std::u16string_view queue, const PrinterDataRecord& record);
  int GetPrinterExtraData(std::u16string_view queue, std::u16string_view value, std::vector<std::uint8_t>* out);
  int RemovePrinterData(std::u16string_view queue, std::u16string_view value);
  int SetLinkedAppName(std::u16string_view driver, std::u16string_view application);
  int GetLinkedAppName(std::u16string_view queue, CPtrArrayEx* out, std::u16string_view value);
  int SavePrinterDataValues(std::u16string_view queue, const CPtrArrayEx& names, std::vector<PrinterDataRecord>* out);
  void RestorePrinterDataValues(std::u16string_view queue, std::vector<PrinterDataRecord>* records);
  int AssociateColorProfile(std::u16string_view queue, std::u16string_view profile);
  void InstallAndAssociateColorProfile(std::u16string_view driver, std::u16string_view profile, int mode);
  int GetAssociateColorProfile(std::u16string_view queue, CPtrArrayEx* out);
  int SetSharedPrinter(std::u16string_view queue, std::u16string_view share_name);
  int ChangePor(std::u16string_view queue);

  // Installs and removals through the print UI. The installs answer 1 only
  // when the driver (and the queue) are in the spooler's lists afterwards.
  int InstallLocalPrinter(std::u16string_view inf, std::u16string_view driver);
  int InstallLocalPrinter(std::u16string_view inf, std::u16string_view driver, const char16_t* port,
                          const char16_t* queue, bool queue_only);
  int InstallNetworkPrinter(std::u16string_view inf, std::u16string_view driver, std::u16string_view network_printer,
                            const char16_t* queue);
  int UninstallPrinterQueue(std::u16string_view queue, bool network);
  int UninstallPrinterDriver(std::u16string_view driver);
  int SetDefaultPrinterEx(std::u16string_view queue);

  // Driver packages through the driver-package library of the options.
  int GetPackagePath(std::u16string_view oem_inf, std::u16string* store_inf);
  std::uint32_t InstallPackage(std::u16string_view inf);
  std::uint32_t InstallPackage_NODEV(std::u16string_view inf);
  std::uint32_t InstallDriver(std::u16string_view inf, bool only_if_device_present);
  int UninstallPackage(std::u16string_view inf);
  // 80 and the other package's driver name when an OEM package offers the
  // model under another name (then installed); other states unchanged.
  std::uint32_t InstallAlternativeDriver(std::u16string_view inf, std::u16string_view driver,
                                         std::u16string* other_driver);

  // Packages and devices.
  int EnumDriverInformationFilesEx(std::u16string_view driver, CPtrArrayEx* out);
  int GetDriverBackupDirectroyEx(std::u16string_view inf, std::u16string_view driver, std::u16string* folder);
  std::uint32_t IsPreUninstall(std::u16string_view inf, std::u16string_view driver, std::u16string* other_driver,
                               std::u16string* hardware_id, DriverRecord* record, const char16_t* model);
  void UninstallOemInfFiles(std::u16string_view oem_inf);
  void SetConfigFlagReinstall(std::u16string_view inf, std::u16string_view driver);

 private:
  bool DriverListed(std::u16string_view driver);
  bool QueueListed(std::u16string_view queue);
  CLogFile* log_;
  CSetupOptions* options_;
  void* main_window_;
};

}  // namespace driverwizard
