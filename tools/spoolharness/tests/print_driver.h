#pragma once
// The printer driver the print tests print through, as the installer
// leaves it: the installer's key and the suite's temporary folder, a driver
// folder "drv" with the registry access, rasterising, user interface and
// order file modules and its data file, the driver added to the spooler.
#include <filesystem>
#include <string>

#include "common/module_path.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace zel::spoolharness {

// extra_lines follow the data file's section. False when a step fails.
inline bool AddPrintDriver(const std::filesystem::path& root, const std::string& extra_lines, std::u16string* name) {
  namespace fs = std::filesystem;
  if (RegCreateKey(RegHive::LocalMachine, kZELInstallerKey) != RegResult::Ok ||
      RegSetValue(RegHive::LocalMachine, kZELInstallerKey, u"InstallOption", RegValue::String(u"1")) != RegResult::Ok)
    return false;
  char16_t temporary[1024] = {};
  if (ZELUtilGetTemporaryFolder(temporary, true) != 0) return false;
  const fs::path drv = root / "drv";
  fs::create_directories(drv);
  const fs::path lib = zel::test::LibDir();
  fs::create_symlink(lib / "libRegistryAccess64.so", drv / "NVAUDF64.so");
  fs::create_symlink(lib / "libQmRaster64.so", drv / "QmRaster64.so");
  fs::create_symlink(lib / "libStudioDriverUi64.so", drv / "StudioDriverUi64.so");
  fs::create_symlink(lib / "libOrderFiles64.so", drv / "OrderFiles64.so");
  zel::test::WriteFile(drv / "QM8200.ini",
                       "[User Mode Printer Driver Information]\nNVAUDF0164=NVAUDF64.so\nIMMDModule64=QmRaster64.so\n"
                       "UIModuleI64=StudioDriverUi64.so\nZELProduct=OrderFiles64.so\n" +
                           extra_lines);
  spooler::DriverInfo driver;
  driver.name = u"QM-8200 Test";
  driver.driver_path = ToUtf16((drv / "driver.so").string());
  driver.data_file = ToUtf16((drv / "QM8200.ini").string());
  driver.config_file = ToUtf16((drv / "ui.so").string());
  if (!spooler::AddPrinterDriver(driver)) return false;
  *name = driver.name;
  return true;
}

}  // namespace zel::spoolharness
