#pragma once
// The user colour window (template 5060): a modeless window beside the
// sheet that sets the colour-adjustment mode and what depends on it. Every
// click is written into the sheet's settings at once; the sheet's Apply or
// Cancel decide later. The window narrows to its left column while the
// manual panel is not in use and keeps its place as stored value 184.
#include "driver/ui/dialogs/manual_color_panel.h"
#include "driver/ui/dialogs/paper_option_dialogs.h"
#include "driver/ui/sheet/com_dlg.h"
#include "driver/ui/sheet/com_group.h"
#include "platform/ui/window/window_types.h"

class CNVComboBox;

class CAutoCorrectGroup : public CComGroup {
 public:
  CAutoCorrectGroup(zel::ui::HWND window, CSheetSession* session);
  ~CAutoCorrectGroup();
  CAutoCorrectGroup(const CAutoCorrectGroup&) = delete;
  CAutoCorrectGroup& operator=(const CAutoCorrectGroup&) = delete;
  void Refresh();
  // 1 when the settings changed.
  int OnCommand(int id, int notification);
  void DrawSample(const zel::ui::DRAWITEMSTRUCT* item);

  CNVComboBox* sceneCombo = nullptr;
};

class CDlgUserColManage : public CComDlg {
 public:
  static constexpr int kTemplate = 5060;
  static constexpr int kFrame = 5061, kOptionsFrame = 5120, kClose = 5128, kHelp = 5129;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  ~CDlgUserColManage() override;
  void OnInitDialog(zel::ui::HWND hwnd, CSheetSession* session) override;
  void OnOK() override;

  void RefreshAll();
  void Place();
  void StoreDefaultPlace();

  CAutoCorrectGroup* autoGroup = nullptr;
  CManualColorPanel* manualPanel = nullptr;
  CDlgControlGroup* icmGroup = nullptr;
  CDlgControlGroup* noneGroup = nullptr;
  CDlgControlGroup* webSmoothGroup = nullptr;
  CDlgControlGroup* smoothGroup = nullptr;
  CDlgControlGroup* glossGroup = nullptr;
  CNVComboBox* glossCombo = nullptr;
  CDlgControlGroup* badgeGroup = nullptr;
  CDlgControlGroup* redEyeGroup = nullptr;
  zel::ui::HWND ownerPage = nullptr;
  int fullDialogWidth = 0;
  int fullFrameWidth = 0;
  int narrowDialogWidth = 0;
  int narrowFrameWidth = 0;

 private:
  void ApplyWidthRule();
  void RefreshModes();
  void RefreshOptions();
  void OnCommand(int id, int notification);
  void OnDrawItem(const zel::ui::DRAWITEMSTRUCT* item);
  zel::ui::RECT DefaultPlace() const;
};

// Makes the session's user colour window, hidden, owned by owner; null
// without the language module.
zel::ui::HWND CreateUserColorWindow(CSheetSession* session, zel::ui::HWND owner);
