/*
 * Supplies a second sensor table, with its ids, texts and help topic, to CSensorCheckPage, which
 * provides all further behaviour of the page. Nothing is overridden here, so a change in the base
 * class acts on this page directly.
 */
#include "maintenance/pages/service/input_chk2_dlg.h"

#include <new>

namespace carepanel {

namespace {

const std::vector<SensorRow>& SensorRows() {
  // Built once, on the first call, and alive until the program ends, so the base class can hold on
  // to the reference. Rows appear in the order written, not by their number: 26 stands before 25,
  // and 24 and 37 are not used. A mask is unique only together with the 0 or 1 before it, since
  // 0x1000 serves row 30 with 0 and row 38 with 1. No row sets the last flag, the one that marks
  // front-roll rows.
  static const std::vector<SensorRow> rows = {
      {20, u"LabelInkEndSensorY", u"StaticInkEndSensorY", 1293, 1850, 0, 0x1, u"Shade", false, u"Light", true, false},
      {21, u"LabelInkEndSensorM", u"StaticInkEndSensorM", 1835, 1851, 0, 0x2, u"Shade", false, u"Light", true, false},
      {22, u"LabelInkEndSensorC", u"StaticInkEndSensorC", 1836, 1852, 0, 0x4, u"Shade", false, u"Light", true, false},
      {23, u"LabelInkEndSensorBK", u"StaticInkEndSensorBK", 1837, 1853, 0, 0x8, u"Shade", false, u"Light", true,
       false},
      {26, u"LabelInkEndSensorLM", u"StaticInkEndSensorLM", 2273, 2275, 0, 0x10, u"Shade", false, u"Light", true,
       false},
      {25, u"LabelInkEndSensorLC", u"StaticInkEndSensorLC", 2272, 2274, 0, 0x20, u"Shade", false, u"Light", true,
       false},
      {27, u"LabelHasMaintenanceTank", u"StaticHasMaintenanceTank", 1839, 1855, 0, 0x20000, u"Exist", false,
       u"NotExist", true, false},
      {28, u"LabelBackPrintUnitSet", u"StaticBackPrintUnitSet", 1840, 1856, 1, 0x100, u"Shade", false, u"Light", true,
       false},
      {29, u"LabelLongPaperBinUnitConnect", u"StaticLongPaperBinUnitConnect", 1841, 1857, 1, 0x400, u"Connection",
       false, u"NoConnection", true, false},
      {30, u"LabelLongPaperBinUnitCover", u"StaticLongPaperBinUnitCover", 1842, 1858, 0, 0x1000, u"Light", true,
       u"Shade", false, false},
      {31, u"LabelLongPaperBinUnitDispatchHome", u"StaticLongPaperBinUnitDispatchHome", 1843, 1859, 1, 0x4000000,
       u"Shade", false, u"Light", true, false},
      {32, u"LabelLongPaperBinUnitRereaseHome", u"StaticLongPaperBinUnitRereaseHome", 1844, 1860, 1, 0x8000000,
       u"Shade", false, u"Light", true, false},
      {33, u"LabelLongPaperBinUnitOut", u"StaticLongPaperBinUnitOut", 1845, 1861, 1, 0x10000000, u"Shade", false,
       u"Light", true, false},
      {34, u"LabelSorterConnect", u"StaticSorterConnect", 1846, 1862, 1, 0x200, u"Connection", false, u"NoConnection",
       true, false},
      {35, u"LabelSorterFeedHome", u"StaticSorterFeedHome", 1847, 1863, 1, 0x1000000, u"Shade", false, u"Light", true,
       false},
      {36, u"LabelSorterDownBin", u"StaticSorterDownBin", 1848, 1864, 1, 0x2000000, u"Shade", false, u"Light", true,
       false},
      {38, u"LabelFuse", u"StaticFuse", 1849, 1865, 1, 0x1000, u"Disconnection", true, u"Normal", false, false},
  };
  return rows;
}

}  // namespace

// AddSharedControls comes last so that it sees the ids assigned above it and not the zeros from
// the base class.
CInputChk2Dlg::CInputChk2Dlg(const PageArguments& a) : CSensorCheckPage(a, kInputChk2Template, SensorRows()) {
  m_pPageKey = u"DialogInputChk2";
  m_nExecuteId = kIdInputChk2Execute;
  m_nProgressId = kIdInputChk2Progress;
  m_nHelpId = kIdInputChk2Help;
  m_pHelpTopic = u"M0422.htm";
  m_pResultError = "InputCheck2 Result error : code = %d";
  m_pExecuteMethod = "CInputChk2Dlg::OnBnClickedExecute";
  AddSharedControls();
}

// Gives null instead of throwing when the page cannot be allocated, so the result has to be
// checked.
CMaintenancePage* MakeInputChk2Dlg(const PageArguments& a) { return new (std::nothrow) CInputChk2Dlg(a); }

}  // namespace carepanel
