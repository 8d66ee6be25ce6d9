/*
 * Supplies the sensor table and the page-specific ids, texts and help topic to CSensorCheckPage,
 * and adapts the opened page to the printer's equipment. The table goes to the base constructor,
 * and OnInitDialog walks the same table again to grey out the front-roll rows when FrontRollFitted
 * says no. Both uses read one shared static table, so a row added there takes part in both.
 */
#include "maintenance/pages/service/input_chk1_dlg.h"

#include <new>

#include "maintenance/core/data_interface.h"
#include "platform/ui/gdi/gdi_objects.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

// In display order: the rear-roll slack row stands above the front-roll end.
const std::vector<SensorRow>& SensorRows() {
  // Built on the first call and kept until the program ends, so the reference given to the base
  // class stays valid. The first column is a number, not a position: 8 stands before 7. The same
  // mask can occur twice, as 0x80000 does in rows 18 and 19, and only the 1 or 0 before it tells
  // them apart. The flag after a text belongs to that text, not to its place: Light has true and
  // Shade false whichever comes first.
  static const std::vector<SensorRow> rows = {
      {0, u"LabelTopCover", u"StaticTopCover", 1303, 1820, 0, 0x800, u"Off", true, u"On", false, false},
      {1, u"LabelFrontDoor", u"StaticFrontDoor", 1287, 1194, 0, 0x100, u"Light", true, u"Shade", false, false},
      {2, u"LabelInkCartridgeCover", u"StaticInkCartridgeCover", 1292, 1250, 0, 0x40000, u"Light", true, u"Shade",
       false, false},
      {3, u"LabelMaintenanceCover", u"StaticMaintenanceCover", 1294, 1374, 0, 0x10000, u"Light", true, u"Shade",
       false, false},
      {4, u"LabelFrontRollCover", u"StaticFrontRollCover", 1288, 1195, 0, 0x400, u"Light", true, u"Shade", false,
       true},
      {5, u"LabelFrontRollUnitUp", u"StaticFrontRollUnitUp", 1291, 1198, 0, 0x200, u"Light", true, u"Shade", false,
       true},
      {6, u"LabelFrontRollDistortion", u"StaticFrontRollDistortion", 1289, 1196, 0, 0x1000000, u"Shade", false,
       u"Light", true, true},
      {8, u"LabelRearRollDistortion", u"StaticRearRollDistortion", 1301, 1690, 0, 0x2000000, u"Shade", false,
       u"Light", true, false},
      {7, u"LabelFrontRollEnd", u"StaticFrontRollEnd", 1290, 1197, 0, 0x4000000, u"LightReceve", true,
       u"NoLightReceve", false, true},
      {9, u"LabelRearRollEnd", u"StaticRearRollEnd", 1302, 1691, 0, 0x8000000, u"LightReceve", true, u"NoLightReceve",
       false, false},
      {10, u"LabelPaperEnd", u"StaticPaperEnd", 1296, 1459, 1, 0x2, u"LightReceve", true, u"NoLightReceve", false,
       false},
      {11, u"LabelCarriageHome", u"StaticCarriageHome", 1285, 1037, 1, 0x10, u"Shade", false, u"Light", true, false},
      {12, u"LabelPaperFeedHome", u"StaticPaperFeedHome", 1297, 1461, 1, 0x1, u"Shade", false, u"Light", true, false},
      {13, u"LabelCutterHome", u"StaticCutterHome", 1286, 1144, 1, 0x4, u"Shade", false, u"Light", true, false},
      {14, u"LabelPaperAdsorbAreaHome", u"StaticPaperAdsorbAreaHome", 1295, 1457, 1, 0x8, u"Shade", false, u"Light",
       true, false},
      {15, u"LabelRearCarryRereaseHome", u"StaticRearCarryRereaseHome", 1300, 1689, 1, 0x10000, u"Shade", false,
       u"Light", true, false},
      {16, u"LabelRearCarryDecurlHome", u"StaticRearCarryDecurlHome", 1299, 1688, 1, 0x20000, u"Shade", false,
       u"Light", true, false},
      {17, u"LabelRearCarryDecurlFP", u"StaticRearCarryDecurlFP", 1298, 1687, 1, 0x40000, u"LightReceve", true,
       u"NoLightReceve", false, false},
      {18, u"LabelBackPrintFrontPaper", u"StaticBackPrintFrontPaper", 1283, 1005, 1, 0x80000, u"LightReceve", true,
       u"NoLightReceve", false, false},
      {19, u"LabelCappingUnitPosition", u"StaticCappingUnitPosition", 1284, 1035, 0, 0x80000, u"Shade", false,
       u"Light", true, false},
  };
  return rows;
}

}  // namespace

// The fields are assigned before AddSharedControls so that the call finds this page's ids instead
// of the zeros set by the base class. The result error text needs its single %d for the code.
CInputChk1Dlg::CInputChk1Dlg(const PageArguments& a) : CSensorCheckPage(a, kInputChk1Template, SensorRows()) {
  m_pPageKey = u"DialogInputChk1";
  m_nExecuteId = kIdInputChk1Execute;
  m_nProgressId = kIdInputChk1Progress;
  m_nHelpId = kIdInputChk1Help;
  m_pHelpTopic = u"M0421.htm";
  m_pResultError = "InputCheck1 Result error : code = %d";
  m_pExecuteMethod = "CInputChk1Dlg::OnBnClickedExecute";
  AddSharedControls();
}

// Returns null when memory runs out, because the nothrow form of new does not throw.
CMaintenancePage* MakeInputChk1Dlg(const PageArguments& a) { return new (std::nothrow) CInputChk1Dlg(a); }

// Without a bridge or an option record the unit counts as fitted, so missing information never
// greys out a row. With a record, only the value 1 in byte 5 means fitted; 0 or 2 gives false.
bool CInputChk1Dlg::FrontRollFitted() {
  const std::uint8_t* option = m_pBridge ? m_pBridge->GetClientInfo(m_nPrinterID, 1010) : nullptr;
  return !option || option[5] == 1;
}

ui::BOOL CInputChk1Dlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  // When the printer is not ready, the option record is not asked for and the front-roll rows stay
  // as OpenCommon left them.
  if (!OpenCommon()) return ui::TRUE;
  if (!FrontRollFitted()) {
    for (const SensorRow& r : SensorRows()) {
      // Only rows 4, 5, 6 and 7 carry this flag; the rear-roll rows 8 and 9 do not.
      if (!r.front_roll) continue;
      EnableItem(r.label, false);
      EnableItem(r.value, false);
      if (zel::uikit::CExNvfText* t = Text(r.value)) t->SetBackColor(ui::GetSysColor(ui::COLOR_BTNFACE));
    }
  }
  return ui::TRUE;
}

}  // namespace carepanel
