#pragma once
// Lays the shipped media property file and the module directory keys that
// name it and its data files into the present machine root.
#include <filesystem>
#include <string>

#include "platform/root.h"
#include "testsupport/temp_root.h"

namespace zel::test {

inline std::filesystem::path MediaFixture() {
  return SourceDir() / "data" / "Controller" / "MediaProperty.xml";
}

// source: the media property file to install (the shipped one by default).
inline void InstallMediaProperty(const std::filesystem::path& source = MediaFixture()) {
  namespace fs = std::filesystem;
  const std::string ini =
      "[Controller]\r\nZELPrinterCorrect=PrinterCorrect\r\nZELColorInfo=ColorInfo\r\nZELColorInfoFL=ColorInfoFL\r\n"
      "ZELColorInfoBackup=ColorInfoBackup\r\nZELGrayAdjustment=GrayAdjustment\r\nZELPrinterSHM=PrinterSHM\r\n"
      "ZELMediaPropertyFileExt=.dat\r\n[Common]\r\nZELCommonMediaPropertyFile=MediaProperty.xml\r\n";
  for (const char* side : {"Controller", "Operator"}) {
    const fs::path folder = InstallFolder() / side;
    WriteFile(folder / "ZELModules.ini", ini);
    fs::copy_file(source, folder / "MediaProperty.xml", fs::copy_options::overwrite_existing);
  }
}

// Data root of an installation without a work drive.
inline std::filesystem::path DataRoot() { return ProgramDataFolder() / "Norvo" / "Norvo QM-8200"; }

}  // namespace zel::test
