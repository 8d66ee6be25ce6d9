#pragma once
// The narrow current-settings window beside the document sheet: docking
// to the sheet's left or right edge and the per-thread message hooks that
// let it follow the sheet and close with Esc.
#include "platform/ui/gdi/gdi_types.h"
#include "platform/ui/window/window_types.h"

inline constexpr int kCurrentSettingTemplate = 2960;
inline constexpr int kCurrentSettingList = 2961;
inline constexpr int kCurrentSettingShowAlways = 2962;
inline constexpr int kCurrentSettingClose = 2963;

// Border allowance of the docked window: 5 on NT 6.0 and later while the
// padded border metric is 0, else 0.
int DockBorderAllowance();

struct DockPlacement {
  int x = 0;
  int top = 0;
  int height = 0;
  int dockLeft = 1;
};
// Where the window of rectangle window goes beside sheet on desktop; the
// side kept in dock_left is used while both sides have room.
DockPlacement ComputeDock(const zel::ui::RECT& window, const zel::ui::RECT& sheet, const zel::ui::RECT& desktop,
                          int allowance, int dock_left);

// Hook tables of the process, 16 threads each. Installing fills the entry
// of the calling thread (or the first free one); 0 when none is left.
int InstallSheetMouseHook(zel::ui::HWND page);
int InstallCurrentSettingKeyHook(zel::ui::HWND window);
// Unhooks and clears the calling thread's entries of both tables.
void RemoveCurrentSettingHooks();

#include <vector>

#include "driver/ui/sheet/com_dlg.h"

class CComGroup;
class CSettingPainter;

// The window itself (template 2960): the list, the show-always box and the
// close button. It takes no settings snapshot: the one flag it changes is
// written at once.
class CDlgCurrentSetting : public CComDlg {
 public:
  ~CDlgCurrentSetting() override;
  void OnInitDialog(zel::ui::HWND window, CSheetSession* session) override;
  void OnActivate(zel::ui::WPARAM w) override;
  void OnPaint();
  void OnCommand(int id);
  void Close();
  void AddPage(zel::ui::HWND page);
  void Dock();
  void SyncCheckBox();

  CSettingPainter* listGroup = nullptr;
  CComGroup* checkGroup = nullptr;
  CComGroup* closeGroup = nullptr;
  std::vector<zel::ui::HWND> pages;
#if ZEL_DRIVER_QUEUE
  int dockLeft = 0;  // the queue's window starts on the sheet's right
#else
  int dockLeft = 1;
#endif
};

zel::ui::INT_PTR CurrentSettingDlgProc(zel::ui::HWND window, zel::ui::UINT message, zel::ui::WPARAM w,
                                       zel::ui::LPARAM l);
