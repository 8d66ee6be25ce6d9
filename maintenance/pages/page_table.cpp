// The page classes of this folder in the maintenance window's page table.
#include "maintenance/carepanel/maintenance_dlg.h"
#include "maintenance/gray/gray_adjustment_dlg.h"
#include "maintenance/pages/auto_nozzle_check_dlg.h"
#include "maintenance/pages/calibration/color_calibration_dlg.h"
#include "maintenance/pages/calibration/correction_value_write_dlg.h"
#include "maintenance/pages/calibration/standard_value_create_dlg.h"
#include "maintenance/pages/carriage_adj_dlg.h"
#include "maintenance/pages/cleaning_dlg.h"
#include "maintenance/pages/head_data_read_dlg.h"
#include "maintenance/pages/head_maintenance_dlg.h"
#include "maintenance/pages/ink_chk_dlg.h"
#include "maintenance/pages/ink_emission_dlg.h"
#include "maintenance/pages/ink_supply_dlg.h"
#include "maintenance/pages/nozzle_check_dlg.h"
#include "maintenance/pages/pf_chk_dlg.h"
#include "maintenance/pages/picture_mode_dlg.h"
#include "maintenance/pages/cutter_adj_dlg.h"
#include "maintenance/pages/dc_correct_dlg.h"
#include "maintenance/pages/pf_adj_dlg.h"
#include "maintenance/pages/quality_correction_dlg.h"
#include "maintenance/pages/print_timing_correction_dlg.h"
#include "maintenance/pages/side_adj_dlg.h"
#include "maintenance/pages/tilt_set_dlg.h"

namespace carepanel {
namespace {

// The lambda runs for its effect while static objects are initialized; the value it returns is not
// used. The order of initialization between source files is not fixed, so the table behind
// FindPageRow must be usable before its own file's dynamic initializers have run. The linker must
// keep this object file, although nothing in it can be named from elsewhere.
const bool g_registered = [] {
  // A factory is stored under the row's slot, not under the code, so codes that share a slot need
  // one entry between them: "0312" also brings in 071.
  const struct {
    const char* code;
    PageFactory factory;
  } rows[] = {{"0311", MakeCleaningDlg},
              {"0312", MakeNozzleCheckDlg},  // 071 shares the slot
              {"0313", MakeAutoNozzleCheckDlg},
              {"021", MakePictureModeDlg},  // 077 shares the slot
              {"0331", MakeInkChkDlg},
              {"0321", MakeHeadDataReadDlg},
              {"0471", MakeCarriageAdjDlg},
              {"0432", MakeInkSupplyDlg},
              {"0431", MakePfChkDlg},
              {"0325", MakeInkEmissionDlg},
              {"036", MakeHeadMaintenanceDlg},
              {"0322", MakeTiltSetDlg},
              {"0323", MakePrintTimingCorrectionDlg},
              {"046", MakeCutterAdjDlg},
              {"0472", MakeSideAdjDlg},
              {"035", MakeGrayAdjustmentDlg},
              {"0324", MakeQualityCorrectionDlg},
              {"0482", MakePfAdjDlg},
              {"0483", MakeDCCorrectDlg},
              {"0341", MakeColorCalibrationDlg},
              {"0342", MakeCorrectionValueWriteDlg},
              {"0343", MakeStandardValueCreateDlg}};
  // A code that FindPageRow does not know is skipped without a trace. A new page therefore needs
  // both an entry above and a row in the window's table.
  for (const auto& r : rows)
    if (const PageRow* row = FindPageRow(r.code)) SetPageFactory(row->slot, r.factory);
  return true;
}();

}  // namespace
}  // namespace carepanel
