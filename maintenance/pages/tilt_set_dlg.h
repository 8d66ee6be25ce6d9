#pragma once
// The tilt adjustment page (item 0322): a paper-feed tilt pattern and a
// head tilt pattern printed on the lower roll; the readings taken off them
// give the notches by which the engineer turns each adjustment. Nothing is
// written back to the printer.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "maintenance/pages/adjust_page.h"
#include "maintenance/uikit/numeric_edit.h"
#include "platform/ui/classlib/value_control_classes.h"

namespace carepanel {

inline constexpr zel::ui::UINT kTiltSetTemplate = 113;

enum : int {
  kIdTiltPfGroup = 1794,
  kIdTiltPfPaperSource = 1796,
  kIdTiltPfPaperWidth = 1797,
  kIdTiltPfPrint = 1792,
  kIdTiltPfLine = 1795,
  kIdTiltPfRange = 1985,
  kIdTiltPfUnit = 2046,
  kIdTiltPfCalculate = 1793,
  kIdTiltPfArrow = 1799,
  kIdTiltPfResult = 1798,
  kIdTiltPfNotch = 1800,
  kIdTiltPfMessage = 2329,
  kIdTiltHeadGroup = 1809,
  kIdTiltHeadPaperSource = 1813,
  kIdTiltHeadPaperWidth = 1814,
  kIdTiltHeadPrint = 1805,
  kIdTiltHeadLine = 1810,
  kIdTiltUpper = 1998,
  kIdTiltLower = 2014,
  kIdTiltHeadRange = 2018,
  kIdTiltHeadUnit = 2047,
  kIdTiltHeadCalculate = 1806,
  kIdTiltHeadArrow = 1816,
  kIdTiltHeadResult = 1815,
  kIdTiltHeadNotch = 1817,
  kIdTiltHeadMessage = 2330,
  kIdTiltHelp = 1787,
  kIdTiltTopA = 1983,
  kIdTiltTopB = 1984,
  kIdTiltHeadEdit = 2015,
  kIdTiltHeadSpin = 2017,
};

// The rows A, C, E, G, I and X of the paper-feed readings: column a and b
// edits and spins, and the row label.
struct TiltRow {
  int edit_a, spin_a, edit_b, spin_b, label;
};
inline constexpr TiltRow kTiltRows[6] = {{1986, 1996, 1987, 1997, 1978}, {1988, 1999, 1989, 2001, 1979},
                                         {1990, 2003, 1991, 2005, 1980}, {1992, 2007, 1993, 2009, 1981},
                                         {1994, 2012, 1995, 2013, 1982}, {2264, 2265, 2266, 2267, 2263}};

// Notches of the paper-feed tilt from the twelve readings in micrometres.
std::int32_t PaperFeedTiltNotches(const std::array<std::int32_t, 6>& a, const std::array<std::int32_t, 6>& b);
// Notches of the head tilt from its reading in micrometres.
std::int32_t HeadTiltNotches(std::int32_t reading, bool downward);
// A reading in micro-inches in micrometres.
std::int32_t MicroInchesToMicrometres(std::int32_t value);
// "+%d" above 0, else "%d".
std::u16string NotchText(std::int32_t notches);

class CTiltSetDlg : public CAdjustPage {
 public:
  explicit CTiltSetDlg(const PageArguments& arguments);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  void OnBnClickedTiltsetPfButton();
  void OnBnClickedTiltsetTiltButton();
  void OnBnClickedTiltsetPfCalcurateButton();
  void OnBnClickedTiltsetTiltCalcurateButton();
  zel::ui::LRESULT OnCallBackEvent(zel::ui::WPARAM notify) override;
  void OnRollTimer() override;

  // Installed as the maker's edition: metric whatever the settings say.
  static bool MakerBrand();
  // The reading of an edit in micrometres (converted from micro-inches).
  std::int32_t Reading(zel::uikit::CIntEditSpinAdapt& edit);
  zel::uikit::CIntEditSpinAdapt* Edit(int id);

  std::u16string m_strUnitName;
  std::int32_t m_nFeedMaximum = 300;
  std::int32_t m_nHeadMaximum = 220;

 private:
  struct Reading_ {
    int edit_id, spin_id;
    zel::uikit::CIntEditSpinAdapt edit;
    zel::ui::CSpinButtonCtrl spin;
  };
  void PrintPattern(std::int32_t id, const char* word, const char* method);
  void EnableReadings(bool enable);
  std::array<std::unique_ptr<Reading_>, 13> m_Readings;
};

CMaintenancePage* MakeTiltSetDlg(const PageArguments& arguments);

}  // namespace carepanel
