#pragma once
// What the adjustment pages share: roll choices that list the lower roll
// only, the lower roll's paper width in the display unit, the roll refresh
// every 5 s while idle, pattern buttons enabled only for the papers and
// widths the media property file names for the adjustment, the remembered
// focus, the input range text, and the bracket around a pattern print
// (the automatic nozzle-check permission off, the date format, the order,
// the permission back).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kRollRefreshPeriod = 5000;
inline constexpr std::int32_t kNoRollMedia = -2;
inline constexpr std::int32_t kPrinterPaperJam = -8014;

// Adjustment kinds of the media property file.
inline constexpr std::int32_t kAdjustTilt = 1;
inline constexpr std::int32_t kAdjustPrintTiming = 2;
inline constexpr std::int32_t kAdjustCutter = 7;
inline constexpr std::int32_t kAdjustSidePosition = 8;

// One roll choice, its paper width text and its pattern button.
struct AdjustRollChoice {
  int combo;
  int width_text;
  int pattern;
  std::int32_t kind;
  std::uint8_t cache[104] = {};
};

// "InputRangeFmt" with the two texts in place of its two "%s"; a text
// with any other '%' is given back as it is.
std::u16string FormatRangeText(const std::u16string& format, const std::u16string& low, const std::u16string& high);
// A measurement of the cutter and side pages in 0.1 mm: millimetres
// trunc(v × 10); inches (unit not 0) trunc(v × 100) thousandths of an inch
// ×10, rounded to 0.1 mm.
std::int32_t MeasurementToTenthMillimetres(double value, std::int32_t unit);
// The text of a combo box's item; empty for no item.
std::u16string ComboItemText(zel::ui::HWND combo, std::int64_t index);
// A paper width in 0.1 mm as the pages show it: the label, the number
// ("%.0f" millimetres, or "%.1f" inches from thousandths of an inch), a
// blank and the unit text; the label is never used as a format.
std::u16string FormatPaperWidth(const std::u16string& label, std::int32_t width, std::int32_t unit,
                                const std::u16string& unit_text);
// The roll record (52 bytes) in the cache whose position byte is the
// position; null when none.
const std::uint8_t* FindRollRecord(const std::uint8_t* cache, std::int64_t position);

class CAdjustPage : public CMaintenanceOrderPage {
 public:
  CAdjustPage(const PageArguments& arguments, zel::ui::UINT template_id, int help_id, zel::ui::UINT_PTR roll_timer);
  ~CAdjustPage() override;

  // Completions (0x8001) and roll refresh ticks go to the page's handlers;
  // spin notifications go on to the spin's buddy edit first.
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  zel::ui::BOOL OnNotify(zel::ui::WPARAM w, zel::ui::LPARAM l, zel::ui::LRESULT* result) override;
  virtual zel::ui::LRESULT OnCallBackEvent(zel::ui::WPARAM notify) = 0;
  virtual void OnRollTimer() = 0;

  std::int32_t m_nUnit = 0;
  std::int32_t m_nPaperWidth = 0;
  std::u16string m_strPaperWidthLabel;
  zel::ui::CWnd* m_pFocus = nullptr;
  std::vector<AdjustRollChoice> m_Rolls;

  // The media ID of the roll selected in the choice (its record's byte 11,
  // signed); -2 when the selection matches no roll record.
  std::int32_t SelectedMedia(const AdjustRollChoice& roll) const;
  // The roll record of the selected roll; all 0 when there is none.
  void SelectedRecord(const AdjustRollChoice& roll, std::uint8_t* out52) const;
  // The page's topic; traced with the page's class.
  void OnClickedHelpButton();

 protected:
  // Unit, the width label, the focus; every roll choice filled with index 0.
  void InitAdjust();
  // Rebuilds the choices when the rolls changed, keeping each selected
  // text; true when one was rebuilt.
  bool RefreshRollChoices();
  // The lower roll's width (0 unless ready with usable paper) into every
  // width text.
  void ShowPaperWidth();
  // Pattern buttons by the media property file; roll choices enabled while
  // a width is known, the focus moved off a disabled one to Help.
  void EnableRolls();
  void StartRollTimer();
  void StopRollTimer();
  bool IsRollTimer(zel::ui::UINT_PTR id) const { return id == m_nRollTimer; }
  void RememberFocus();
  void RestoreFocus();
  std::u16string RangeText(const std::u16string& low, const std::u16string& high) const;

  // Permission off before a pattern; a failure is traced as
  // "<word> SetAIDPermission Off error : code = %d" and shown ("Msg0084"
  // for a printer locked by another client, else "Msg0029"). The date
  // format follows on success. False when the permission stayed on.
  bool BeginPattern(const char* method, const char* word);
  // The message of a refused pattern order, after the permission is given
  // back once ("SetAIDPermission error : code = %d"; its -5001 makes the
  // message "Msg0084" when locked_turns_message).
  const char16_t* PatternRefused(const char* method, int rc, bool locked_turns_message);
  static const char16_t* PatternResultKey(int rc) { return rc == kPrinterPaperJam ? u"Msg0075" : u"Msg0079"; }

  // (spin, buddy edit) of the page's spins; a step marks the window's
  // unsaved changes when m_bSpinMarksChanges.
  std::vector<std::pair<int, int>> m_SpinBuddies;
  bool m_bSpinMarksChanges = false;
  int m_nHelpId;
  zel::ui::UINT_PTR m_nRollTimer;
  const char* m_pHelpMethod = "";
  const char16_t* m_pHelpTopic = u"";
};

}  // namespace carepanel
