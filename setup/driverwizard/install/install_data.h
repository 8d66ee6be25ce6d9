#pragma once
// The printer and application entries of an installation run: the
// script's models of the company, the queues and drivers found on the
// computer, the applications of the scripts and those found installed, and
// the choice of switch P.
#include <cstdint>
#include <string>
#include <vector>

namespace driverwizard {

class CSetupOptions;
class CLogFile;
class CScriptFileIF;

// One INF entry of a script: its folder and INF file names.
struct InfListRecord {
  std::uint16_t script_index = 0;
  std::u16string folder;
  std::vector<std::u16string> files;
};

class CInstallData {
 public:
  CInstallData(CSetupOptions* options, CLogFile* log, CScriptFileIF* script)
      : options_(options), log_(log), script_(script) {}

  // true when something can be installed.
  bool CreateInstData();
  void CreateInfFileInfo();
  void CreateInstalledAppInfo();
  void CreateLocalPrnInfo();
  void CreateEifItemInfo();
  bool SetPrinterSpecific(bool install, std::uint32_t exclusion);

  const std::vector<InfListRecord>& InfList() const { return inf_list_; }

 private:
  void AddApplication(const std::u16string& key, std::uint16_t script_index, std::uint16_t flags);
  void Add(const std::u16string& driver, std::uint16_t script_index, std::uint32_t flags, const char16_t* inf,
           const std::u16string& queue, const std::u16string& port);
  bool MakerDriver(std::u16string_view driver) const;
  CSetupOptions* options_;
  CLogFile* log_;
  CScriptFileIF* script_;
  std::vector<InfListRecord> inf_list_;
};

}  // namespace driverwizard
