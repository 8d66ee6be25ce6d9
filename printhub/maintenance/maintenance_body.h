#pragma once
// The maintenance object of the regular maintenance IDs (1 to 999) that
// this engine runs: the checkup, whose work the end monitor does, the
// colour-base file path of a media and quality, and the automatic nozzle
// check.
#include "common/maintenance_parser.h"
#include "printhub/maintenance/maintenance_obj.h"

enum : std::int32_t {
  ZELMaintenanceID_GetFlashRomDataFile = 40,
  ZELMaintenanceID_AIDNozzleCheck = 100,
};

// Information tag of a file-path reply.
inline constexpr std::uint32_t ZELTag_Maintenance_FilePath = 7116;
// Size of a file-path reply: 1024 UTF-16 characters.
inline constexpr int kMaintenanceFilePathBytes = 2048;

class CMaintenanceBody : public CMaintenanceObj {
 public:
  CMaintenanceBody() = default;
  ~CMaintenanceBody() override;

  // Whether the engine has an operation for the maintenance ID.
  static bool Serves(std::int32_t maintenance_id);

  int DoMaintenance(bool* wait) override;

  // The printer's nozzle-check result (request 0x40006) into reply.
  int GetNozzleCheckResult(CZELVariant* reply);
  // The system shut-down of the printer (the operation of ID 3).
  int OrderPrinterSystemShutDown();

 private:
  int Run(std::int32_t id, bool* wait);
  // The data file of {kind or quality, media ID}: value 0 the media's
  // correction file, 1 and 2 its colour-base file of that quality.
  int GetFlashRomDataFilePath();
  // Starts the nozzle check or cleaning of the AID mode; wait is set when
  // one was started.
  int ExecuteAIDNozzleCheck(bool* wait);
  int ClearCutCount();
  int SetPrinterName();
  int SetInstallDate();
  int GetBackPrintThickness();
  int SetBackPrintThickness();
  // The back-print thickness of a paper kind as the printer's media table
  // holds it.
  int GetBackPrintThicknessData(std::int8_t paper_kind, std::int8_t* thickness1, std::int8_t* thickness2);
  int PrintNozzleCheckPattern();
  int PrintBackPrintTest();
  // Sends the pattern of the source and width; when the configuration
  // asks for back-print lines, make_copy writes them into a copy.
  template <typename MakeCopy>
  int PrintPattern(std::int32_t source, std::int32_t width, MakeCopy&& make_copy);
  int SetSettingWord(std::int32_t id);
  int SetLongPrintSetting(std::int32_t id);
  int GetLongPrintSetting(std::int32_t id);
  int SetPaperRemain();
  // A machine-control request with the order's variant, or with none.
  int SendWithRequest(std::uint32_t code);
  int SendEmpty(std::uint32_t code);
  int GetSoftVersionFilePath();
};
