#include "driver/settings/tests/driver_package.h"

#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace zel::test {

bool InstallDriverPackage(const std::u16string& printer_name, const std::string& extra_lines, DriverPackage* out) {
  namespace fs = std::filesystem;
  out->folder = spooler::PrinterDriverDirectory() / "3";
  fs::create_directories(out->folder);
  fs::copy_file(LibDir() / "libRegistryAccess64.so", out->folder / "NVAUDF64.so", fs::copy_options::overwrite_existing);
  fs::copy_file(LibDir() / "libLanguageModule64.so", out->folder / "NVLMW64.so", fs::copy_options::overwrite_existing);
  out->data_file = out->folder / "QM8200.ini";
  WriteFile(out->data_file, "[User Mode Printer Driver Information]\nNVAUDF0164=NVAUDF64.so\nLMWModuleI=NVLMW64.so\n" +
                                extra_lines);
  spooler::DriverInfo driver;
  driver.name = u"QM-8200";
  driver.driver_path = (out->folder / "QmRender64.so").u16string();
  driver.data_file = out->data_file.u16string();
  driver.config_file = (out->folder / "libStudioDriverUi64.so").u16string();
  if (!spooler::AddPrinterDriver(driver)) return false;
  spooler::PrinterInfo printer;
  printer.name = printer_name;
  printer.driver_name = u"QM-8200";
  printer.port_name = u"QMPORT1";
  if (!spooler::AddPrinter(printer)) return false;
  return spooler::OpenPrinter(printer_name, &out->printer);
}

}  // namespace zel::test
