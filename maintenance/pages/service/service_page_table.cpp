// The service pages in the maintenance window's page table.
#include "maintenance/carepanel/maintenance_dlg.h"
#include "maintenance/pages/service/clear_counter1_dlg.h"
#include "maintenance/pages/service/clear_counter2_dlg.h"
#include "maintenance/pages/service/connect_confirm_dlg.h"
#include "maintenance/pages/service/display_setting_dlg.h"
#include "maintenance/pages/service/hardware_settings_dlg.h"
#include "maintenance/pages/service/input_chk1_dlg.h"
#include "maintenance/pages/service/input_chk2_dlg.h"
#include "maintenance/pages/service/input_chk3_dlg.h"
#include "maintenance/pages/service/machine_ctrl_dlg.h"
#include "maintenance/pages/service/movement_history_dlg.h"
#include "maintenance/pages/service/option_chk_dlg.h"
#include "maintenance/pages/service/option_machinery_dlg.h"
#include "maintenance/pages/service/paper_settings_dlg.h"
#include "maintenance/pages/service/pfm_motor_dlg.h"
#include "maintenance/pages/service/printer_data_rw_dlg.h"
#include "maintenance/pages/service/store_rpp_history_dlg.h"

namespace carepanel {
namespace {

const bool g_registered = [] {
  const struct {
    const char* code;
    PageFactory factory;
  } rows[] = {{"0452", MakeClearCounter1Dlg}, {"0453", MakeClearCounter2Dlg},
              {"0481", MakePfmMotorDlg},        {"041", MakePrinterDataRWDlg},
              {"0451", MakeStoreRppHistoryDlg},
              {"044", MakeMovementHistoryDlg},
              {"0421", MakeInputChk1Dlg},       {"0422", MakeInputChk2Dlg},
              {"0423", MakeInputChk3Dlg},       {"051", MakeDisplaySettingDlg},
              {"061", MakeConnectConfirmDlg},   {"011", MakeHardwareSettingsDlg},
              {"022", MakePaperSettingsDlg},    {"013", MakeMachineCtrlDlg},
              {"0433", MakeOptionChkDlg},       {"012", MakeOptionMachineryDlg},
              {"075", MakeOptionMachineryDlg}};
  for (const auto& r : rows)
    if (const PageRow* row = FindPageRow(r.code)) SetPageFactory(row->slot, r.factory);
  return true;
}();

}  // namespace
}  // namespace carepanel
