/*
 * Runs the colour balance page and the density page, which keep pattern lists, sliders, value
 * texts and the shared model in step. A list choice sets the model first and then refreshes the
 * controls from it; a slider move resets the lists and then calls ApplyToModel. m_bFromPattern
 * marks a change that came from the lists, so that the refresh does not wipe the choice just made.
 * The first amount entry switches between "0" and "-", the latter standing for a value set by
 * hand, and m_strFirstAmount remembers which one applies.
 */
#include <string>

#include "maintenance/gray/charts.h"
#include "maintenance/gray/color_adjust.h"
#include "maintenance/gray/color_pages.h"
#include "maintenance/gray/gray_adjust_app_dlg.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace ZELGray {

namespace ui = zel::ui;

namespace {

constexpr ui::UINT_PTR kPaperTimer = 1;

enum : int {
  kIdBalPatternGroup = 2115,
  kIdBalPatternLabel = 2121,
  kIdBalPrint = 2124,
  kIdBalDirLabel = 2174,
  kIdBalDir = 2179,
  kIdBalValLabel = 2171,
  kIdBalVal = 2185,
  kIdBalManualGroup = 2118,
  kIdBalLevelLabel = 2192,
  kIdBalClear = 2193,
};
// Both arrays run red, green, blue, the order of the model's getters, so one index serves a
// slider, its number and its component. The ids are not consecutive and cannot be computed.
constexpr int kSliderIds[3] = {2078, 2191, 2080};
constexpr int kValueIds[3] = {2130, 2133, 2136};

// The "-" takes the place of N at index 0, so a list position is also an index into kDirections.
std::vector<std::u16string> DirectionTexts() {
  std::vector<std::u16string> texts{u"-"};
  for (int d = 1; d < kDirectionCount; ++d) texts.push_back(zel::ToUtf16(kDirections[d].label));
  return texts;
}

// Both ends are included. Starting at 0 makes the list position equal to the amount, which
// OnPatternChosen relies on.
std::vector<std::u16string> AmountTexts(int first, int last) {
  std::vector<std::u16string> texts;
  for (int a = first; a <= last; ++a) texts.push_back(zel::ToUtf16(std::to_string(a)));
  return texts;
}

// Gives a slider the range -5 to 5 in steps of 1, matching the amounts 0 to 5 of the lists in
// either direction.
void SetUpSlider(ui::HWND slider) {
  ui::SendMessageW(slider, ui::TBM_SETRANGEMIN, ui::FALSE, -5);
  ui::SendMessageW(slider, ui::TBM_SETRANGEMAX, ui::TRUE, 5);
  ui::SendMessageW(slider, ui::TBM_SETLINESIZE, 0, 1);
  ui::SendMessageW(slider, ui::TBM_SETPAGESIZE, 0, 1);
  ui::SendMessageW(slider, ui::TBM_SETTICFREQ, 1, 0);
}

int SliderPosition(ui::HWND slider) { return static_cast<int>(ui::SendMessageW(slider, ui::TBM_GETPOS, 0, 0)); }

}  // namespace

// ---- colour balance --------------------------------------------------------

CColorBalanceDlg::CColorBalanceDlg(CGrayAdjustAppDlg* window)
    : CColorPage(kColorBalanceTemplate, window, u"PanelColorBalance") {
  m_nPrintButton = kIdBalPrint;
  m_Keys = {{kIdBalPatternGroup, u"StrPatternGroup"}, {kIdBalPatternLabel, u"StrPatternPrint"},
            {kIdBalPrint, u"BtnPatternPrint"},        {kIdBalDirLabel, u"StrDir"},
            {kIdBalDir, u"ComboDir"},                 {kIdBalValLabel, u"StrVal"},
            {kIdBalVal, u"ComboVal"},                 {kIdBalManualGroup, u"StrManualGroup"},
            {kIdBalLevelLabel, u"StrColorLevel"},     {2178, u"StrLabelR"},
            {2183, u"StrLabelG"},                     {2190, u"StrLabelB"},
            {kValueIds[0], u"StrValueR"},             {kValueIds[1], u"StrValueG"},
            {kValueIds[2], u"StrValueB"},             {kSliderIds[0], u"SliderR"},
            {kSliderIds[1], u"SliderG"},              {kSliderIds[2], u"SliderB"},
            {2164, u"StrCyan"},                       {2139, u"StrRed"},
            {2159, u"StrMagenta"},                    {2144, u"StrGreen"},
            {2154, u"StrYello"},                      {2149, u"StrBlue"},
            {kIdBalClear, u"BtnClear"}};
}

ui::BOOL CColorBalanceDlg::OnInitDialog() {
  for (int i = 0; i < 3; ++i)
    if (ui::CWnd* s = GetDlgItem(kSliderIds[i])) m_Sliders[i].SubclassWindow(s->m_hWnd);
  DressKeyedControls();
  CNvfDialog::OnInitDialog();
  for (int id : kSliderIds) SetUpSlider(ui::GetDlgItem(m_hWnd, id));
  FillList(kIdBalDir, DirectionTexts());
  FillList(kIdBalVal, AmountTexts(0, 5));
  // Needs the slider ranges and the filled lists from above, because it moves the sliders and
  // selects list entries.
  OnClear();
  Select(kIdBalDir, 1);
  Select(kIdBalVal, 0);
  // Comes after the reset so that the controls end up showing what the model holds.
  ModelToControls();
  StartPaperTimer();
  return ui::TRUE;
}

// The slider range of -5 to 5 fits an int8, so the casts lose nothing.
void CColorBalanceDlg::ControlsToModel() {
  Model().SetBalance(static_cast<std::int8_t>(SliderPosition(ui::GetDlgItem(m_hWnd, kSliderIds[0]))),
                     static_cast<std::int8_t>(SliderPosition(ui::GetDlgItem(m_hWnd, kSliderIds[1]))),
                     static_cast<std::int8_t>(SliderPosition(ui::GetDlgItem(m_hWnd, kSliderIds[2]))));
}

// Shows the model in the sliders and numbers. A balance other than zero that did not come from the
// lists also sets both lists to "-", since they would otherwise name a pattern that is not in
// force. With all three values at 0 the lists keep their entries.
void CColorBalanceDlg::ModelToControls() {
  const std::int32_t values[3] = {Model().GetRed(), Model().GetGreen(), Model().GetBlue()};
  for (int i = 0; i < 3; ++i) {
    SetText(kValueIds[i], zel::ToUtf16(std::to_string(values[i])));
    ui::SendMessageW(ui::GetDlgItem(m_hWnd, kSliderIds[i]), ui::TBM_SETPOS, ui::TRUE, values[i]);
  }
  if ((values[0] != 0 || values[1] != 0 || values[2] != 0) && !m_bFromPattern) {
    Select(kIdBalDir, 0);
    m_strFirstAmount = u"-";
    SetFirstItem(kIdBalVal, m_strFirstAmount);
    Select(kIdBalVal, 0);
  }
  // The mark covers one refresh only; the next one treats the values as set by hand unless
  // OnPatternChosen marks it again.
  m_bFromPattern = false;
}

// Handles a choice in either list, since a pattern needs both a direction and an amount. Choosing
// an amount also turns the first entry back into "0", so that it reads as an amount again.
void CColorBalanceDlg::OnPatternChosen(int list) {
  ZEL_TRACE_IN("ZELGray::CColorBalanceDlg::OnCbnSelchangeDirCombo");
  if (list == kIdBalVal) {
    m_strFirstAmount = u"0";
    SetFirstItem(kIdBalVal, m_strFirstAmount);
  }
  // Must be set before ModelToControls, which reads the mark and then clears it.
  m_bFromPattern = true;
  // Direction R at position 1 with amount 3 gives (3, 0, 0). The "-" direction maps to N and gives
  // zeros at any amount. The max calls turn a negative position into 0.
  Model().SetBalancePattern(std::max(0, Selected(kIdBalDir)), std::max(0, Selected(kIdBalVal)));
  // Moves the sliders to the pattern's values before ApplyToModel runs, so that ControlsToModel
  // would read the same values back.
  ModelToControls();
  ApplyToModel();
}

void CColorBalanceDlg::OnSliderMoved() {
  ZEL_TRACE_IN("ZELGray::CColorBalanceDlg::OnHScroll");
  if (!m_bFromPattern) {
    Select(kIdBalDir, 0);
    m_strFirstAmount = u"-";
    SetFirstItem(kIdBalVal, m_strFirstAmount);
    Select(kIdBalVal, 0);
  }
  // The handler is not told which slider moved, so all three numbers are refreshed.
  for (int i = 0; i < 3; ++i)
    SetText(kValueIds[i], zel::ToUtf16(std::to_string(SliderPosition(ui::GetDlgItem(m_hWnd, kSliderIds[i])))));
  ApplyToModel();
}

// Goes back to the first hue with amount 0, which stands for a balance of zero. ModelToControls
// leaves the lists alone for such a balance, so this selection survives a refresh.
void CColorBalanceDlg::OnClear() {
  ZEL_TRACE_IN("ZELGray::CColorBalanceDlg::OnBnClickedClearButton");
  m_strFirstAmount = u"0";
  Select(kIdBalDir, 1);
  SetFirstItem(kIdBalVal, m_strFirstAmount);
  Select(kIdBalVal, 0);
  for (int i = 0; i < 3; ++i) {
    ui::SendMessageW(ui::GetDlgItem(m_hWnd, kSliderIds[i]), ui::TBM_SETPOS, ui::TRUE, 0);
    SetText(kValueIds[i], u"0");
  }
  ApplyToModel();
}

// While the list is open its first entry reads "0", so that it can be picked as an amount.
// m_strFirstAmount is left unchanged, which lets a cancelled list get its old text back.
void CColorBalanceDlg::OnAmountListOpened() {
  ZEL_TRACE_IN("ZELGray::CColorBalanceDlg::OnCbnDropdownCombo");
  if (Selected(kIdBalVal) == 0) SetFirstItem(kIdBalVal, u"0");
}

// Undoes OnAmountListOpened: a "-" that was shown as "0" while the list was open becomes "-"
// again. When an entry is chosen, OnPatternChosen settles the text instead.
void CColorBalanceDlg::OnAmountListClosedWithoutChoice() {
  ZEL_TRACE_IN("ZELGray::CColorBalanceDlg::OnCbnSelendCancelCombo");
  SetFirstItem(kIdBalVal, m_strFirstAmount);
}

void CColorBalanceDlg::OnPatternPrint() {
  ZEL_TRACE_IN("ZELGray::CColorBalanceDlg::OnBnClickedPatternPrint");
  CColorBalancePrintDlg ask(m_pApp, m_pApp);
  ask.SetAmount(1);
  // Leaving the dialog by any way other than IDOK prints nothing and keeps the setting.
  if (ask.DoModal() != ui::IDOK) return;
  PrintBalanceChart(ask.GetAmount());
}

// Draws with the live model. The chart builder writes the earlier balance back, so the page needs
// no refresh afterwards.
void CColorBalanceDlg::PrintBalanceChart(int amount) {
  m_pApp->PrintBusy(true);
  RgbImage chart;
  if (!BuildBalancePatternChart(Model(), m_pApp->SampleBase(), amount, chart)) {
    // The busy state ends before the message is shown. On success it is still set when Print is
    // called.
    m_pApp->PrintBusy(false);
    m_pApp->ShowMessage(u"Msg0029");
    return;
  }
  m_pApp->Print(kChartColorBalance, chart);
}

ui::LRESULT CColorBalanceDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case ui::WM_TIMER:
      if (w == kPaperTimer) {
        OnPaperTimer();
        return 0;
      }
      break;
    case ui::WM_HSCROLL:
      OnSliderMoved();
      return 0;
    case ui::WM_COMMAND: {
      // The low word is the control id and the high word the notification code. Both are tested,
      // because one list sends several codes.
      const int id = ui::LOWORD(w), code = ui::HIWORD(w);
      if ((id == kIdBalDir || id == kIdBalVal) && code == ui::CBN_SELCHANGE) {
        OnPatternChosen(id);
        return 0;
      }
      if (id == kIdBalVal && code == ui::CBN_DROPDOWN) {
        OnAmountListOpened();
        return 0;
      }
      if (id == kIdBalVal && code == ui::CBN_SELENDCANCEL) {
        OnAmountListClosedWithoutChoice();
        return 0;
      }
      // BN_CLICKED is 0, a code that menu commands carry too, so the id has to decide.
      if (code == ui::BN_CLICKED && id == kIdBalClear) {
        OnClear();
        return 0;
      }
      if (code == ui::BN_CLICKED && id == kIdBalPrint) {
        OnPatternPrint();
        return 0;
      }
      break;
    }
    default:
      break;
  }
  // Other timers, and commands that match no case above, are left to the base class.
  return CColorPage::WindowProc(msg, w, l);
}

// ---- density ---------------------------------------------------------------

namespace {
enum : int {
  kIdDenPatternGroup = 2197,
  kIdDenPatternLabel = 2200,
  kIdDenPrint = 2199,
  kIdDenDirLabel = 2202,
  kIdDenDir = 2195,
  kIdDenValLabel = 2203,
  kIdDenVal = 2196,
  kIdDenManualGroup = 2198,
  kIdDenBrightness = 2204,
  kIdDenValue = 2194,
  kIdDenSlider = 2079,
  kIdDenClear = 2201,
};
}  // namespace

CColorDensityDlg::CColorDensityDlg(CGrayAdjustAppDlg* window)
    : CColorPage(kColorDensityTemplate, window, u"PanelColorDensity") {
  m_nPrintButton = kIdDenPrint;
  m_Keys = {{kIdDenPatternGroup, u"StrPatternGroup"}, {kIdDenPatternLabel, u"StrPatternPrint"},
            {kIdDenPrint, u"BtnPatternPrint"},        {kIdDenDirLabel, u"StrDir"},
            {kIdDenDir, u"ComboDir"},                 {kIdDenValLabel, u"StrVal"},
            {kIdDenVal, u"ComboVal"},                 {kIdDenManualGroup, u"StrManualGroup"},
            {kIdDenBrightness, u"StrBrightness"},     {kIdDenValue, u"StrBrightnessValue"},
            {kIdDenSlider, u"SliderDensity"},         {2205, u"StrDark"},
            {2206, u"StrStandard"},                   {2207, u"StrBright"},
            {kIdDenClear, u"BtnClear"}};
}

ui::BOOL CColorDensityDlg::OnInitDialog() {
  if (ui::CWnd* s = GetDlgItem(kIdDenSlider)) m_Slider.SubclassWindow(s->m_hWnd);
  DressKeyedControls();
  CNvfDialog::OnInitDialog();
  SetUpSlider(ui::GetDlgItem(m_hWnd, kIdDenSlider));
  // OnPatternChosen depends on this order: position 1 is the plus direction and position 2 the
  // minus direction.
  FillList(kIdDenDir, {u"-", u"D+", u"D-"});
  FillList(kIdDenVal, AmountTexts(0, 5));
  OnClear();
  ModelToControls();
  StartPaperTimer();
  return ui::TRUE;
}

// Also writes the number beside the slider, which OnSliderMoved and OnClear on this page do not do
// themselves.
void CColorDensityDlg::ControlsToModel() {
  Model().SetDensity(SliderPosition(ui::GetDlgItem(m_hWnd, kIdDenSlider)));
  SetText(kIdDenValue, zel::ToUtf16(std::to_string(Model().GetDensity())));
}

void CColorDensityDlg::ModelToControls() {
  const std::int32_t density = Model().GetDensity();
  ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdDenSlider), ui::TBM_SETPOS, ui::TRUE, density);
  SetText(kIdDenValue, zel::ToUtf16(std::to_string(density)));
  // As on the balance page, only a value other than 0 that was not chosen from the lists sends
  // them to "-".
  if (density != 0 && !m_bFromPattern) {
    Select(kIdDenDir, 0);
    m_strFirstAmount = u"-";
    SetFirstItem(kIdDenVal, m_strFirstAmount);
    Select(kIdDenVal, 0);
  }
  m_bFromPattern = false;
}

void CColorDensityDlg::OnPatternChosen(int list) {
  ZEL_TRACE_IN("ZELGray::CColorDensityDlg::OnCbnSelchangeValCombo");
  if (list == kIdDenVal) {
    m_strFirstAmount = u"0";
    SetFirstItem(kIdDenVal, m_strFirstAmount);
  }
  m_bFromPattern = true;
  const int direction = Selected(kIdDenDir), amount = std::max(0, Selected(kIdDenVal));
  // "D-" with amount 3 gives -3, "D+" gives 3, and "-" or no selection gives 0.
  Model().SetDensity(direction == 1 ? amount : direction == 2 ? -amount : 0);
  ModelToControls();
  ApplyToModel();
}

// A value set by hand belongs to no list choice, so both lists go to "-" before the slider's
// position is applied.
void CColorDensityDlg::OnSliderMoved() {
  ZEL_TRACE_IN("ZELGray::CColorDensityDlg::OnHScroll");
  Select(kIdDenDir, 0);
  m_strFirstAmount = u"-";
  SetFirstItem(kIdDenVal, m_strFirstAmount);
  Select(kIdDenVal, 0);
  ApplyToModel();
}

// Selects "D+" with amount 0, which OnPatternChosen would also turn into a density of 0.
void CColorDensityDlg::OnClear() {
  ZEL_TRACE_IN("ZELGray::CColorDensityDlg::OnBnClickedClearButton");
  m_strFirstAmount = u"0";
  Select(kIdDenDir, 1);
  SetFirstItem(kIdDenVal, m_strFirstAmount);
  Select(kIdDenVal, 0);
  ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdDenSlider), ui::TBM_SETPOS, ui::TRUE, 0);
  ApplyToModel();
}

// Asks for no amount, unlike the balance page, because the one chart holds all steps from -5 to 5.
void CColorDensityDlg::OnPatternPrint() {
  ZEL_TRACE_IN("ZELGray::CColorDensityDlg::OnBnClickedPatternPrint");
  m_pApp->PrintBusy(true);
  RgbImage chart;
  if (!BuildDensityPatternChart(Model(), m_pApp->SampleBase(), chart)) {
    m_pApp->PrintBusy(false);
    m_pApp->ShowMessage(u"Msg0029");
    return;
  }
  m_pApp->Print(kChartDensity, chart);
  // Requests a repaint of the page without erasing its background first.
  Invalidate(ui::FALSE);
}

ui::LRESULT CColorDensityDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case ui::WM_TIMER:
      if (w == kPaperTimer) {
        OnPaperTimer();
        return 0;
      }
      break;
    case ui::WM_HSCROLL:
      OnSliderMoved();
      return 0;
    case ui::WM_COMMAND: {
      const int id = ui::LOWORD(w), code = ui::HIWORD(w);
      if ((id == kIdDenDir || id == kIdDenVal) && code == ui::CBN_SELCHANGE) {
        OnPatternChosen(id);
        return 0;
      }
      if (id == kIdDenVal && code == ui::CBN_DROPDOWN) {
        ZEL_TRACE_IN("ZELGray::CColorDensityDlg::OnCbnDropdownCombo");
        // Offers "0" for picking while the list is open; the stored text stays as it was for the
        // cancel case below.
        if (Selected(kIdDenVal) == 0) SetFirstItem(kIdDenVal, u"0");
        return 0;
      }
      if (id == kIdDenVal && code == ui::CBN_SELENDCANCEL) {
        ZEL_TRACE_IN("ZELGray::CColorDensityDlg::OnCbnSelendCancelCombo");
        // Puts back the text from before the list was opened, "-" or "0".
        SetFirstItem(kIdDenVal, m_strFirstAmount);
        return 0;
      }
      if (code == ui::BN_CLICKED && id == kIdDenClear) {
        OnClear();
        return 0;
      }
      if (code == ui::BN_CLICKED && id == kIdDenPrint) {
        OnPatternPrint();
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return CColorPage::WindowProc(msg, w, l);
}

// ---- the chart dialog of the balance page ----------------------------------

CColorBalancePrintDlg::CColorBalancePrintDlg(CGrayAdjustAppDlg* window, ui::CWnd* parent)
    : CChartAmountDlg(kColorBalancePrintTemplate, window, parent,
                      {u"DialogPrintColorBalanceChart",
                       {{2170, u"cbDisplacement"}, {2062, u"StrChartDisplacement"}, {2063, u"BtnPrint"}, {2065, u"BtnCancel"}},
                       {2170},
                       "CColorBalancePrintDlg::OnBnClickedPrint",
                       "CColorBalancePrintDlg::OnBnClickedCancelPrint"}) {}

}  // namespace ZELGray
