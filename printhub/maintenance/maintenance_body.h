#pragma once
// The maintenance object of the regular maintenance IDs (1 to 999) that
// this engine runs: the checkup, whose work the end monitor does.
#include "printhub/maintenance/maintenance_obj.h"

class CMaintenanceBody : public CMaintenanceObj {
 public:
  CMaintenanceBody() = default;
  ~CMaintenanceBody() override;

  // Whether the engine has an operation for the maintenance ID.
  static bool Serves(std::int32_t maintenance_id);

  int DoMaintenance(bool* wait) override;
};
