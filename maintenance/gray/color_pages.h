#pragma once
// The three tabs of the gray adjustment window: colour balance, density
// and gradation, with the small dialogs that ask for a chart's amounts.
#include <memory>
#include <string>
#include <vector>

#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_slider.h"
#include "maintenance/uikit/numeric_edit.h"
#include "platform/ui/classlib/value_control_classes.h"

namespace ZELGray {

class CColorAdjust;
class CGrayAdjustAppDlg;

inline constexpr zel::ui::UINT kColorBalanceTemplate = 155;
inline constexpr zel::ui::UINT kColorDensityTemplate = 156;
inline constexpr zel::ui::UINT kColorGradateTemplate = 157;
inline constexpr zel::ui::UINT kColorBalancePrintTemplate = 158;
inline constexpr zel::ui::UINT kColorGradatePrintTemplate = 159;

// Private messages of the gradation page (wParam the point 0 to 2).
inline constexpr zel::ui::UINT UM_GRADATION_LEVEL = 0x809D;
inline constexpr zel::ui::UINT UM_GRADATION_OUTPUT = 0x809E;

// Subclasses the dialog's controls of the ids with the toolkit's classes
// (buttons, texts, lists, edits, sliders) so that they take their texts and
// skin from the resource file; controls already subclassed stay.
void DressControls(zel::ui::CWnd* dialog, const std::vector<int>& ids,
                   std::vector<std::unique_ptr<zel::ui::CWnd>>& owned);

// What the three pages share: the model, the window, the print button's
// paper check every 5 s, enabling all controls, the amount lists' "-".
class CColorPage : public zel::uikit::CNvfDialog {
 public:
  CColorPage(zel::ui::UINT template_id, CGrayAdjustAppDlg* window, const char16_t* key);
  void OnOK() override {}
  void OnCancel() override {}
  void PreApplyResources() override;
  zel::ui::BOOL PreTranslateMessage(zel::ui::MSG* msg) override;

  virtual void ControlsToModel() = 0;
  virtual void ModelToControls() = 0;
  // Controls to model, then the window's graph.
  virtual void ApplyToModel();
  virtual void Enable(bool enable);

  CColorAdjust& Model() const;
  bool m_bFromPattern = false;
  bool m_bEnabled = true;

 protected:
  struct Key {
    int id;
    const char16_t* key;
  };
  std::vector<Key> m_Keys;
  std::vector<std::unique_ptr<zel::ui::CWnd>> m_Dressed;
  // The keyed controls dressed by the toolkit; before the base start.
  void DressKeyedControls();
  int m_nPrintButton = 0;
  CGrayAdjustAppDlg* m_pApp;
  const char16_t* m_pKey;
  void StartPaperTimer();
  void OnPaperTimer();
  void FillList(int id, const std::vector<std::u16string>& items);
  int Selected(int id) const;
  void Select(int id, int index);
  // Item 0 of an amount list shown as text (kept selected when it was).
  void SetFirstItem(int id, const std::u16string& text);
  void SetText(int id, const std::u16string& text);
  std::u16string Text(int id) const;
};

class CColorBalanceDlg : public CColorPage {
 public:
  explicit CColorBalanceDlg(CGrayAdjustAppDlg* window);
  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void ControlsToModel() override;
  void ModelToControls() override;
  void OnPatternChosen(int list);
  void OnSliderMoved();
  void OnClear();
  void OnPatternPrint();
  // The balance pattern chart of the amount, printed.
  void PrintBalanceChart(int amount);
  void OnAmountListOpened();
  void OnAmountListClosedWithoutChoice();

  zel::uikit::CNvfSlider m_Sliders[3];
  std::u16string m_strFirstAmount = u"0";
};

class CColorDensityDlg : public CColorPage {
 public:
  explicit CColorDensityDlg(CGrayAdjustAppDlg* window);
  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void ControlsToModel() override;
  void ModelToControls() override;
  void OnPatternChosen(int list);
  void OnSliderMoved();
  void OnClear();
  void OnPatternPrint();

  zel::uikit::CNvfSlider m_Slider;
  std::u16string m_strFirstAmount = u"0";
};

class CColorGradateDlg : public CColorPage {
 public:
  explicit CColorGradateDlg(CGrayAdjustAppDlg* window);
  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void ControlsToModel() override;
  void ModelToControls() override;
  void Defaults();
  void OnLevelChanged(int point);
  void OnOutputChanged(int point);
  void OnPatternChosen(int point);
  void OnOutputEditChanged(int point, int component);
  void OnLevelEditLeft(int point);
  void OnClear();
  void OnPatternPrint();
  int LevelPercent(int point) const;
  int Output(int point, int component) const;

  zel::uikit::CIntEditSpinAdapt m_LevelEdits[3];
  zel::uikit::CIntEditSpinAdapt m_OutputEdits[3][3];  // [point][component]
  zel::ui::CSpinButtonCtrl m_LevelSpins[3];
  zel::ui::CSpinButtonCtrl m_OutputSpins[3][3];
  std::u16string m_strFirstAmount[3] = {u"0", u"0", u"0"};
  bool m_bInitialised = false;
  bool m_bLevelEdited = false;

 private:
  void SetLevelRanges();
  void ShowPointUnset(int point);
  bool m_bWriting = false;
};

// A small dialog that asks for a chart's amounts (1 to 5 each, one list
// a point); Print is enabled while a roll holds usable paper, checked
// again every 5 s.
class CChartAmountDlg : public zel::uikit::CNvfDialog {
 public:
  struct Setup {
    const char16_t* key;
    std::vector<std::pair<int, const char16_t*>> controls;  // with the lists first
    std::vector<int> lists;
    const char* print_trace;
    const char* cancel_trace;
  };
  CChartAmountDlg(zel::ui::UINT template_id, CGrayAdjustAppDlg* window, zel::ui::CWnd* parent, Setup setup);
  zel::ui::BOOL OnInitDialog() override;
  void PreApplyResources() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void OnOK() override {}
  // Held amounts, one a list; Print stores the chosen ones.
  std::vector<int> m_nAmounts;

 private:
  CGrayAdjustAppDlg* m_pApp;
  Setup m_Setup;
  std::vector<std::unique_ptr<zel::ui::CWnd>> m_Dressed;
};

// Asks for the balance chart's amount.
class CColorBalancePrintDlg : public CChartAmountDlg {
 public:
  CColorBalancePrintDlg(CGrayAdjustAppDlg* window, zel::ui::CWnd* parent);
  void SetAmount(int amount) { m_nAmounts[0] = amount; }
  int GetAmount() const { return m_nAmounts[0]; }
};

// Asks for the gradation chart's amounts of P1, P2, P3.
class CColorGradatePrintDlg : public CChartAmountDlg {
 public:
  CColorGradatePrintDlg(CGrayAdjustAppDlg* window, zel::ui::CWnd* parent);
};

}  // namespace ZELGray
