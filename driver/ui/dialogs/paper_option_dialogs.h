#pragma once
// The small paper dialogs of the document sheet: the output paper of a
// paper the source cannot feed (template 5500), the overflow amount of
// four-edge borderless printing (template 5700) and the roll-paper options
// (template 5810). Each edits the sheet's settings at once and has the main
// page follow with WM_USER 0; Cancel writes the dialog's snapshot back.
#include "driver/ui/sheet/com_dlg.h"
#include "driver/ui/sheet/com_group.h"

// A group over one control, or over a radio button and its check box.
class CDlgControlGroup : public CComGroup {
 public:
  CDlgControlGroup(zel::ui::HWND window, CSheetSession* session, int first, int second = 0)
      : CComGroup(window, session), firstId(first), secondId(second) {}
  int firstId;
  int secondId;
};

class CPaperSizeGroup;

class CDlgPhysPapSet : public CComDlg {
 public:
  static constexpr int kTemplate = 5500;
  static constexpr int kCombo = 5503, kOk = 5504, kCancel = 5505;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  ~CDlgPhysPapSet() override;
  void OnInitDialog(zel::ui::HWND hwnd, CSheetSession* session) override;

  CPaperSizeGroup* paperGroup = nullptr;

 private:
  void OnCommand(int id, int notification);
};

class CDlgTrim : public CComDlg {
 public:
  static constexpr int kTemplate = 5700;
  static constexpr int kSlider = 5706, kLeftPicture = 5704, kRightPicture = 5705;
  static constexpr int kOk = 5709, kCancel = 5710, kHelp = 5711;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  ~CDlgTrim() override;
  void OnInitDialog(zel::ui::HWND hwnd, CSheetSession* session) override;

  CDlgControlGroup* overflowGroup = nullptr;

 private:
  void OnScroll();
  void OnCommand(int id);
};

class CDlgRollOpt : public CComDlg {
 public:
  static constexpr int kTemplate = 5810;
  static constexpr int kLongMode = 5812, kNormalMode = 5813, kLongOption = 5814, kNormalOption = 5815;
  static constexpr int kOk = 5816, kCancel = 5817, kHelp = 5818;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  ~CDlgRollOpt() override;
  void OnInitDialog(zel::ui::HWND hwnd, CSheetSession* session) override;
  void Refresh();

  CDlgControlGroup* longGroup = nullptr;
  CDlgControlGroup* normalGroup = nullptr;

 private:
  void OnCommand(int id);
};

// WM_USER 0 to the session's main page, when it has one.
void NotifyMainPage(CSheetSession* session);
