#include "driver/settings/tests/driver_package.h"

#include "driver/tools/driver_manifest.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"
#include "testsupport/build_output_link.h"
#include "testsupport/temp_root.h"

namespace zel::test {

bool InstallDriverPackage(const std::u16string& printer_name, const std::string& extra_lines, DriverPackage* out,
                          const std::string& ports) {
  namespace fs = std::filesystem;
  // The package as it is shipped, then installed the way the driver
  // installation tool installs a manifest. The build's modules are placed
  // as a staged root has them: linked (the installation links them into
  // the driver folder in turn), copied after the first time.
  const fs::path source = zel::MachineRoot() / "package";
  fs::create_directories(source);
  PlaceBuildOutput(LibDir() / "libRegistryAccess64.so", source / "NVAUDF64.so");
  PlaceBuildOutput(LibDir() / "libLanguageModule64.so", source / "NVLMW64.so");
  WriteFile(source / "QmRender64.so", "");
  WriteFile(source / "libStudioDriverUi64.so", "");
  WriteFile(source / "QM8200.ini", "[User Mode Printer Driver Information]\nNVAUDF0164=NVAUDF64.so\nLMWModuleI=NVLMW64.so\n" +
                                       extra_lines);
  const fs::path manifest = source.parent_path() / "driver.manifest";
  WriteFile(manifest, "[Driver]\nName=QM-8200\nSource=package\nDriverPath=QmRender64.so\nDataFile=QM8200.ini\n"
                      "ConfigFile=libStudioDriverUi64.so\nDependentFiles=NVAUDF64.so,NVLMW64.so\n"
                      "[Printer:" + ToUtf8(printer_name) + "]\nPorts=" + ports + "\n");
  std::string error;
  if (drv::InstallManifest(manifest, &error) != 0) return false;
  spooler::DriverInfo driver;
  if (!spooler::OpenPrinter(printer_name, &out->printer) || !spooler::GetPrinterDriver(out->printer, 2, &driver))
    return false;
  out->data_file = PathFromU16(driver.data_file);
  out->folder = out->data_file.parent_path();
  return true;
}

void CopyIntoPackage(const DriverPackage& package, std::initializer_list<const char*> files) {
  for (const char* file : files) PlaceBuildOutput(LibDir() / file, package.folder / file);
}

}  // namespace zel::test
