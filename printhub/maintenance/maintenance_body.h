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

 private:
  // The data file of {kind or quality, media ID}: value 0 the media's
  // correction file, 1 and 2 its colour-base file of that quality.
  int GetFlashRomDataFilePath();
  // Starts the nozzle check or cleaning of the AID mode; wait is set when
  // one was started.
  int ExecuteAIDNozzleCheck(bool* wait);
};
