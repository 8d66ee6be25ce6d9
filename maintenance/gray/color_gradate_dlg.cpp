#include <algorithm>
#include <string>

#include "maintenance/gray/charts.h"
#include "maintenance/gray/color_adjust.h"
#include "maintenance/gray/color_pages.h"
#include "maintenance/gray/gray_adjust_app_dlg.h"
#include "maintenance/uikit/control_utils.h"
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
constexpr int kIdGrdPrint = 2082, kIdGrdClear = 2075;
constexpr int kLevelEdits[3] = {2138, 2143, 2148};
constexpr int kLevelSpins[3] = {2153, 2158, 2163};
constexpr int kDirLists[3] = {2184, 2186, 2169};
constexpr int kValLists[3] = {2176, 2181, 2188};
// [point][component]
constexpr int kOutputEdits[3][3] = {{2088, 2102, 2120}, {2092, 2105, 2123}, {2094, 2108, 2126}};
constexpr int kOutputSpins[3][3] = {{2096, 2111, 2129}, {2098, 2114, 2132}, {2100, 2117, 2135}};
constexpr int kDefaultPercents[3] = {25, 50, 75};

std::u16string Num(int v) { return zel::ToUtf16(std::to_string(v)); }

int ParseNumber(const std::u16string& text) {
  long long v = 0;
  bool any = false;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    v = std::min<long long>(v * 10 + (c - u'0'), 100000);
    any = true;
  }
  return any ? static_cast<int>(v) : 0;
}

}  // namespace

CColorGradateDlg::CColorGradateDlg(CGrayAdjustAppDlg* window)
    : CColorPage(kColorGradateTemplate, window, u"PanelColorGradate") {
  m_nPrintButton = kIdGrdPrint;
  m_Keys = {{2140, u"StrPatternGroup"}, {2145, u"StrPatternPrint"}, {kIdGrdPrint, u"BtnPatternPrint"},
            {2162, u"StrLLable"},       {2165, u"StrDirLable"},     {2168, u"StrValLable"},
            {2147, u"StrPoint1"},       {2150, u"StrPoint2"},       {2152, u"StrPoint3"},
            {2155, u"StrPer1"},         {2157, u"StrPer2"},         {2160, u"StrPer3"},
            {2142, u"StrManualGroup"},  {2209, u"StrR"},            {2210, u"StrG"},
            {2211, u"StrB"},            {2212, u"StrP1"},           {2213, u"StrP2"},
            {2214, u"StrP3"},           {kIdGrdClear, u"BtnClear"}};
  const char16_t* level_keys[3] = {u"EditBrightness1", u"EditBrightness2", u"EditBrightness3"};
  const char16_t* spin_keys[3] = {u"SpinBrightness1", u"SpinBrightness2", u"SpinBrightness3"};
  const char16_t* dir_keys[3] = {u"ComboDirP1", u"ComboDirP2", u"ComboDirP3"};
  const char16_t* val_keys[3] = {u"ComboValP1", u"ComboValP2", u"ComboValP3"};
  const char16_t* out_keys[3][3] = {{u"EditR1", u"EditG1", u"EditB1"}, {u"EditR2", u"EditG2", u"EditB2"},
                                    {u"EditR3", u"EditG3", u"EditB3"}};
  const char16_t* out_spin_keys[3][3] = {{u"SpinR1", u"SpinG1", u"SpinB1"}, {u"SpinR2", u"SpinG2", u"SpinB2"},
                                         {u"SpinR3", u"SpinG3", u"SpinB3"}};
  for (int p = 0; p < 3; ++p) {
    m_Keys.push_back({kLevelEdits[p], level_keys[p]});
    m_Keys.push_back({kLevelSpins[p], spin_keys[p]});
    m_Keys.push_back({kDirLists[p], dir_keys[p]});
    m_Keys.push_back({kValLists[p], val_keys[p]});
    for (int c = 0; c < 3; ++c) {
      m_Keys.push_back({kOutputEdits[p][c], out_keys[p][c]});
      m_Keys.push_back({kOutputSpins[p][c], out_spin_keys[p][c]});
    }
  }
}

ui::BOOL CColorGradateDlg::OnInitDialog() {
  // The toolkit's integer edits: digits only, the outputs kept in 0..255.
  for (int p = 0; p < 3; ++p) {
    if (ui::CWnd* e = GetDlgItem(kLevelEdits[p])) m_LevelEdits[p].SubclassWindow(e->m_hWnd);
    for (int c = 0; c < 3; ++c)
      if (ui::CWnd* e = GetDlgItem(kOutputEdits[p][c])) m_OutputEdits[p][c].SubclassWindow(e->m_hWnd);
  }
  DressKeyedControls();
  CNvfDialog::OnInitDialog();
  for (int p = 0; p < 3; ++p) {
    m_LevelEdits[p].SetRange(0, 99);
    zel::uikit::CenterEditTextVertically(m_LevelEdits[p].m_hWnd);
    for (int c = 0; c < 3; ++c) {
      m_OutputEdits[p][c].SetRange(0, 255);
      zel::uikit::CenterEditTextVertically(m_OutputEdits[p][c].m_hWnd);
    }
  }
  std::vector<std::u16string> directions{u"-"};
  for (int d = 1; d < kDirectionCount; ++d) directions.push_back(zel::ToUtf16(kDirections[d].label));
  m_bWriting = true;
  for (int p = 0; p < 3; ++p) {
    FillList(kDirLists[p], directions);
    FillList(kValLists[p], {u"0", u"1", u"2", u"3", u"4", u"5"});
    Select(kDirLists[p], 1);
    Select(kValLists[p], 0);
    for (int c = 0; c < 3; ++c) {
      const ui::HWND spin = ui::GetDlgItem(m_hWnd, kOutputSpins[p][c]);
      ui::SendMessageW(spin, ui::UDM_SETRANGE32, 0, 255);
      ui::SendMessageW(ui::GetDlgItem(m_hWnd, kOutputEdits[p][c]), ui::EM_LIMITTEXT, 3, 0);
    }
    ui::SendMessageW(ui::GetDlgItem(m_hWnd, kLevelEdits[p]), ui::EM_LIMITTEXT, 2, 0);
  }
  m_bWriting = false;
  Defaults();
  ModelToControls();
  m_bInitialised = true;
  StartPaperTimer();
  return ui::TRUE;
}

int CColorGradateDlg::LevelPercent(int point) const {
  return static_cast<int>(ui::SendMessageW(ui::GetDlgItem(m_hWnd, kLevelSpins[point]), ui::UDM_GETPOS32, 0, 0));
}

int CColorGradateDlg::Output(int point, int component) const {
  return std::clamp(ParseNumber(Text(kOutputEdits[point][component])), 0, 255);
}

void CColorGradateDlg::SetLevelRanges() {
  const int p1 = LevelPercent(0), p2 = LevelPercent(1), p3 = LevelPercent(2);
  ui::SendMessageW(ui::GetDlgItem(m_hWnd, kLevelSpins[0]), ui::UDM_SETRANGE32, 1, p2 - 1);
  ui::SendMessageW(ui::GetDlgItem(m_hWnd, kLevelSpins[1]), ui::UDM_SETRANGE32, p1 + 1, p3 - 1);
  ui::SendMessageW(ui::GetDlgItem(m_hWnd, kLevelSpins[2]), ui::UDM_SETRANGE32, p2 + 1, 99);
}

void CColorGradateDlg::ControlsToModel() {
  for (int k = 0; k < 3; ++k) {
    const int level = PercentToLevel(LevelPercent(k));
    Model().SetGradationColumn(k, level, level, level);
    Model().SetGradationColumn(k + 3, Output(k, 0), Output(k, 1), Output(k, 2));
  }
}

void CColorGradateDlg::ShowPointUnset(int point) {
  Select(kDirLists[point], 0);
  m_strFirstAmount[point] = u"-";
  SetFirstItem(kValLists[point], m_strFirstAmount[point]);
  Select(kValLists[point], 0);
}

void CColorGradateDlg::ModelToControls() {
  const std::vector<std::int32_t> out[3] = {Model().GetOutputLevelsRed(), Model().GetOutputLevelsGreen(),
                                            Model().GetOutputLevelsBlue()};
  const std::vector<std::int32_t> in = Model().GetInputLevelsRed();
  bool defaults = in.size() == 3;
  m_bWriting = true;
  for (int p = 0; p < 3; ++p) {
    for (int c = 0; c < 3; ++c) {
      const int v = out[c].size() == 3 ? out[c][p] : 0;
      SetText(kOutputEdits[p][c], Num(v));
      ui::SendMessageW(ui::GetDlgItem(m_hWnd, kOutputSpins[p][c]), ui::UDM_SETPOS32, 0, v);
      defaults = defaults && v == kDefaultLevels[p];
    }
    const int percent = LevelToPercent(in.size() == 3 ? in[p] : 0);
    SetText(kLevelEdits[p], Num(percent));
    ui::SendMessageW(ui::GetDlgItem(m_hWnd, kLevelSpins[p]), ui::UDM_SETRANGE32, 0, 100);
    ui::SendMessageW(ui::GetDlgItem(m_hWnd, kLevelSpins[p]), ui::UDM_SETPOS32, 0, percent);
    defaults = defaults && in[p] == kDefaultLevels[p];
  }
  m_bWriting = false;
  SetLevelRanges();
  if (!m_bFromPattern && !defaults)
    for (int p = 0; p < 3; ++p) ShowPointUnset(p);
  m_bFromPattern = false;
}

void CColorGradateDlg::Defaults() {
  m_bWriting = true;
  for (int p = 0; p < 3; ++p) {
    m_strFirstAmount[p] = u"0";
    Select(kDirLists[p], 1);
    SetFirstItem(kValLists[p], m_strFirstAmount[p]);
    Select(kValLists[p], 0);
    SetText(kLevelEdits[p], Num(kDefaultPercents[p]));
    ui::SendMessageW(ui::GetDlgItem(m_hWnd, kLevelSpins[p]), ui::UDM_SETRANGE32, 0, 100);
    ui::SendMessageW(ui::GetDlgItem(m_hWnd, kLevelSpins[p]), ui::UDM_SETPOS32, 0, kDefaultPercents[p]);
    for (int c = 0; c < 3; ++c) {
      SetText(kOutputEdits[p][c], Num(kDefaultLevels[p]));
      ui::SendMessageW(ui::GetDlgItem(m_hWnd, kOutputSpins[p][c]), ui::UDM_SETPOS32, 0, kDefaultLevels[p]);
    }
  }
  m_bWriting = false;
  SetLevelRanges();
  for (int p = 0; p < 3; ++p) {
    Model().SetGradationColumn(p, kDefaultLevels[p], kDefaultLevels[p], kDefaultLevels[p]);
    Model().SetGradationColumn(p + 3, kDefaultLevels[p], kDefaultLevels[p], kDefaultLevels[p]);
  }
}

void CColorGradateDlg::OnClear() {
  ZEL_TRACE_IN("ZELGray::CColorGradateDlg::OnBnClickedClearButton");
  Defaults();
  ControlsToModel();
  m_pApp->UpdateGraph();
}

void CColorGradateDlg::OnPatternChosen(int point) {
  ZEL_TRACE_IN("ZELGray::CColorGradateDlg::OnCbnSelchangeCombo");
  m_bFromPattern = true;
  m_strFirstAmount[point] = u"0";
  SetFirstItem(kValLists[point], m_strFirstAmount[point]);
  const int d = std::max(0, Selected(kDirLists[point])), a = std::max(0, Selected(kValLists[point]));
  const int level = PercentToLevel(LevelPercent(point));
  if (d == 0 || a == 0) {
    Model().SetGradationColumn(point, level, level, level);
    Model().SetGradationColumn(point + 3, level, level, level);
  } else {
    const DirectionEntry& e = kDirections[d];
    Model().SetGradationColumn(point + 3, level + a * e.red, level + a * e.green, level + a * e.blue);
  }
  ModelToControls();
  if (m_bInitialised) m_pApp->UpdateGraph();
  Invalidate(ui::FALSE);
}

void CColorGradateDlg::OnLevelChanged(int point) {
  ShowPointUnset(point);
  const int percent = LevelPercent(point), level = PercentToLevel(percent);
  m_bWriting = true;
  for (int c = 0; c < 3; ++c) {
    SetText(kOutputEdits[point][c], Num(level));
    ui::SendMessageW(ui::GetDlgItem(m_hWnd, kOutputSpins[point][c]), ui::UDM_SETPOS32, 0, level);
  }
  SetText(kLevelEdits[point], Num(percent));
  m_bWriting = false;
  SetLevelRanges();
  ControlsToModel();
  m_pApp->UpdateGraph();
}

void CColorGradateDlg::OnOutputChanged(int point) {
  ShowPointUnset(point);
  ControlsToModel();
  m_pApp->UpdateGraph();
}

void CColorGradateDlg::OnOutputEditChanged(int point, int component) {
  if (!m_bInitialised || m_bWriting) return;
  const std::u16string text = Text(kOutputEdits[point][component]);
  const int value = std::clamp(ParseNumber(text), 0, 255);
  if (!text.empty() && Num(value) != text) {
    m_bWriting = true;
    SetText(kOutputEdits[point][component], Num(value));
    m_bWriting = false;
  }
  ui::SendMessageW(ui::GetDlgItem(m_hWnd, kOutputSpins[point][component]), ui::UDM_SETPOS32, 0, value);
  ControlsToModel();
  m_pApp->UpdateGraph();
  PostMessage(UM_GRADATION_OUTPUT, static_cast<ui::WPARAM>(point), 0);
}

void CColorGradateDlg::OnLevelEditLeft(int point) {
  if (!m_bLevelEdited) return;
  int value = ParseNumber(Text(kLevelEdits[point]));
  const int p1 = LevelPercent(0), p2 = LevelPercent(1), p3 = LevelPercent(2);
  if (point == 0) value = std::min(value, p2 - 1);
  if (point == 1) value = std::clamp(value, p1 + 1, p3 - 1);
  if (point == 2) value = std::max(value, p2 + 1);
  value = std::clamp(value, 1, 99);
  m_bWriting = true;
  SetText(kLevelEdits[point], Num(value));
  m_bWriting = false;
  ui::SendMessageW(ui::GetDlgItem(m_hWnd, kLevelSpins[point]), ui::UDM_SETRANGE32, 0, 100);
  ui::SendMessageW(ui::GetDlgItem(m_hWnd, kLevelSpins[point]), ui::UDM_SETPOS32, 0, value);
  PostMessage(UM_GRADATION_LEVEL, static_cast<ui::WPARAM>(point), 0);
  m_bLevelEdited = false;
}

void CColorGradateDlg::OnPatternPrint() {
  ZEL_TRACE_IN("ZELGray::CColorGradateDlg::OnBnClickedPatternPrint");
  CColorGradatePrintDlg ask(m_pApp, m_pApp);
  if (ask.DoModal() != ui::IDOK) return;
  m_pApp->PrintBusy(true);
  const int percents[3] = {LevelPercent(0), LevelPercent(1), LevelPercent(2)};
  RgbImage chart;
  if (!BuildGradationPatternChart(Model(), ask.m_nAmounts.data(), percents, chart)) {
    m_pApp->PrintBusy(false);
    m_pApp->ShowMessage(u"Msg0029");
    return;
  }
  m_pApp->Print(kChartGradation, chart);
  Invalidate(ui::FALSE);
}

ui::LRESULT CColorGradateDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case ui::WM_TIMER:
      if (w == kPaperTimer) {
        OnPaperTimer();
        return 0;
      }
      break;
    case UM_GRADATION_LEVEL:
      if (w < 3) OnLevelChanged(static_cast<int>(w));
      return 0;
    case UM_GRADATION_OUTPUT:
      if (w < 3) OnOutputChanged(static_cast<int>(w));
      return 0;
    case ui::WM_VSCROLL: {
      const auto spin = reinterpret_cast<ui::HWND>(l);
      for (int p = 0; p < 3; ++p) {
        if (spin == ui::GetDlgItem(m_hWnd, kLevelSpins[p])) {
          PostMessage(UM_GRADATION_LEVEL, static_cast<ui::WPARAM>(p), 0);
          return 0;
        }
        for (int c = 0; c < 3; ++c)
          if (spin == ui::GetDlgItem(m_hWnd, kOutputSpins[p][c])) {
            const int v = static_cast<int>(ui::SendMessageW(spin, ui::UDM_GETPOS32, 0, 0));
            m_bWriting = true;
            SetText(kOutputEdits[p][c], Num(v));
            m_bWriting = false;
            PostMessage(UM_GRADATION_OUTPUT, static_cast<ui::WPARAM>(p), 0);
            return 0;
          }
      }
      break;
    }
    case ui::WM_COMMAND: {
      const int id = ui::LOWORD(w), code = ui::HIWORD(w);
      for (int p = 0; p < 3; ++p) {
        if ((id == kDirLists[p] || id == kValLists[p]) && code == ui::CBN_SELCHANGE) {
          OnPatternChosen(p);
          return 0;
        }
        if (id == kValLists[p] && code == ui::CBN_DROPDOWN) {
          if (Selected(id) == 0) SetFirstItem(id, u"0");
          return 0;
        }
        if (id == kValLists[p] && code == ui::CBN_SELENDCANCEL) {
          SetFirstItem(id, m_strFirstAmount[p]);
          return 0;
        }
        if (id == kLevelEdits[p] && code == ui::EN_CHANGE) {
          if (!m_bWriting) m_bLevelEdited = true;
          return 0;
        }
        if (id == kLevelEdits[p] && code == ui::EN_KILLFOCUS) {
          OnLevelEditLeft(p);
          return 0;
        }
        for (int c = 0; c < 3; ++c)
          if (id == kOutputEdits[p][c] && code == ui::EN_CHANGE) {
            OnOutputEditChanged(p, c);
            return 0;
          }
      }
      if (code == ui::BN_CLICKED && id == kIdGrdClear) {
        OnClear();
        return 0;
      }
      if (code == ui::BN_CLICKED && id == kIdGrdPrint) {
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

// ---- the chart dialog of the gradation page --------------------------------

CColorGradatePrintDlg::CColorGradatePrintDlg(CGrayAdjustAppDlg* window, ui::CWnd* parent)
    : CChartAmountDlg(kColorGradatePrintTemplate, window, parent,
                      {u"DialogPrintColorGradateChart",
                       {{2084, u"CbP1"}, {2086, u"CbP2"}, {2090, u"CbP3"}, {2216, u"StrChartDisplacement"},
                        {2217, u"StrP1"}, {2218, u"StrP2"}, {2219, u"StrP3"}, {2063, u"BtnPrint"}, {2065, u"BtnCancel"}},
                       {2084, 2086, 2090},
                       "CColorGradatePrintDlg::OnBnClickedPrint",
                       "CColorGradatePrintDlg::OnBnClickedCancelPrint"}) {}

}  // namespace ZELGray
