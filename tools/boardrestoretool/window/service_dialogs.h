/*
 * Five dialogs share one base class and the same three overrides, PreApplyResources, OnInitDialog
 * and OnCommand, and hold their controls as member objects. The board question and the file
 * selection keep their answer in a member that outlasts the window, so the owner reads it through
 * a const accessor from the dialog object. The counter clear and the printer information keep a
 * pointer to the main dialog, while the others take just a parent window.
 */
#pragma once
// The main dialog's smaller dialogs: the board question, the file
// selection, the counter clear, the printer information and the closing
// instructions.
#include <cstdint>
#include <string>

#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_edit.h"
#include "maintenance/uikit/nvf_text.h"

class CBoardUtilityDlg;

inline constexpr zel::ui::UINT kClearCounterTemplate = 103;
inline constexpr zel::ui::UINT kFileSelectTemplate = 129;
inline constexpr zel::ui::UINT kPrinterInfoTemplate = 130;
inline constexpr zel::ui::UINT kClosingTemplate = 132;
inline constexpr zel::ui::UINT kChangeDTCTemplate = 133;

// Whether the data controller board (MAIN) was replaced.
class CChangeDTCConfirmDlg : public zel::uikit::CNvfDialog {
 public:
  explicit CChangeDTCConfirmDlg(zel::ui::CWnd* parent);
  void PreApplyResources() override;
  zel::ui::BOOL OnInitDialog() override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  // Empty on purpose of the override: the base class's OK handling does not run, so a call to OnOK
  // neither closes the dialog nor accepts an answer.
  void OnOK() override {}
  bool BoardReplaced() const { return replaced_; }

 private:
  void UpdateNext();
  // Starts as false, so BoardReplaced() reads the same before an answer as after a "no"; the flag
  // alone does not tell the two apart.
  bool replaced_ = false;
  zel::uikit::CNvfText message_;
  zel::uikit::CNvfButton yes_, no_, cancel_, next_;
};

class CFileSelectDlg : public zel::uikit::CNvfDialog {
 public:
  // The filter is a list of description and pattern pairs split by "|" and ended by "||"; the
  // default holds one pair, "All Files (*.*)" with "*.*".
  CFileSelectDlg(zel::ui::CWnd* parent, std::u16string xml_name = u"PnlFileSelect",
                 std::u16string filter = u"All Files (*.*)|*.*||");
  void PreApplyResources() override;
  zel::ui::BOOL OnInitDialog() override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void OnOK() override {}
  // Refers to the dialog's own string, so copy it if it has to outlive the dialog; it is empty
  // until a path is stored.
  const std::u16string& ChosenPath() const { return chosen_; }

 private:
  void OnBnClickedBtnRef();
  std::u16string xml_name_, filter_, chosen_;
  zel::uikit::CNvfEdit path_;
  zel::uikit::CNvfText message_;
  zel::uikit::CNvfButton select_, cancel_, next_;
};

// Modeless; deletes itself when its window is destroyed.
class CClearCounterDlg : public zel::uikit::CNvfDialog {
 public:
  // Because the object deletes itself, create it with new, never as a local or a member, and drop
  // the pointer once the window is gone.
  explicit CClearCounterDlg(CBoardUtilityDlg* main);
  void PreApplyResources() override;
  zel::ui::BOOL OnInitDialog() override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void OnOK() override;
  void OnCancel() override;
  void PostNcDestroy() override;

  // No range check: i must be 0, 1 or 2. The values start at 0, so a 0 can also mean that nothing
  // was stored yet.
  std::int32_t Value(int i) const { return values_[i]; }

 private:
  void ReadCounters();
  void ShowValues();
  void EnableCounters(bool on);
  void Close();
  CBoardUtilityDlg* main_;
  std::int32_t values_[3] = {};
  bool cleared_[3] = {};
  zel::uikit::CNvfText names_[3], counts_[3];
  zel::uikit::CNvfButton clear_[3], ok_, cancel_;
};

class CPrinterInfoDlg : public zel::uikit::CNvfDialog {
 public:
  explicit CPrinterInfoDlg(CBoardUtilityDlg* main);
  void PreApplyResources() override;
  zel::ui::BOOL OnInitDialog() override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;

 private:
  CBoardUtilityDlg* main_;
  zel::uikit::CNvfText titles_[3], separators_[3], values_[3];
  zel::uikit::CNvfButton ok_;
};

class COperatingInstructionsDlg : public zel::uikit::CNvfDialog {
 public:
  explicit COperatingInstructionsDlg(zel::ui::CWnd* parent);
  void PreApplyResources() override;
  zel::ui::BOOL OnInitDialog() override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;

 private:
  zel::uikit::CNvfText message_;
  zel::uikit::CNvfButton ok_;
};
