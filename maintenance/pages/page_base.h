#pragma once
// What every maintenance page does the same way: the arguments the window
// gives it, the readiness check, the two-step lock of the maintenance
// window and its release, orders whose completion comes back as message
// 0x8001, results shown as message keys, help, and giving the printer's
// automatic nozzle-check permission back after a pattern print.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "maintenance/carepanel/maintenance_dlg.h"
#include "maintenance/carepanel/maintenance_page.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/uikit/control_utils.h"
#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_combo_box.h"
#include "maintenance/uikit/numeric_edit.h"
#include "maintenance/uikit/nvf_picture.h"
#include "platform/ui/classlib/value_control_classes.h"
#include "platform/ui/gdi/gdi_types.h"

namespace carepanel {

// Private messages of the pages.
inline constexpr zel::ui::UINT UM_PAGE_FOLLOW_UP = 0x0401;     // a step the page posts to itself
inline constexpr zel::ui::UINT UM_NOZZLE_SEARCH_END = 0x8004;  // the search thread has finished

inline constexpr std::int32_t kNoResult = -1999;
inline constexpr std::int32_t kLockedByOther = -5001;
inline constexpr std::int32_t kClientBusy = -5002;

// The kinds of skinned control a page makes over its template's controls.
enum class ControlKind { Button, Text, Picture, Combo, Plain };
struct PageControl {
  int id;
  const char16_t* key;
  ControlKind kind;
};

class CMaintenanceOrderPage : public CMaintenancePage {
 public:
  CMaintenanceOrderPage(const PageArguments& arguments, zel::ui::UINT template_id);
  ~CMaintenanceOrderPage() override;

  zel::ui::BOOL OnInitDialog() override;
  void PreApplyResources() override;  // names the page and its controls
  zel::ui::BOOL PreTranslateMessage(zel::ui::MSG* msg) override;
  // Spin notices go on to the buddy edits of m_Spins, then as usual.
  zel::ui::BOOL OnNotify(zel::ui::WPARAM w, zel::ui::LPARAM l, zel::ui::LRESULT* result) override;
  void OnOK() override {}
  void OnCancel() override {}

  // Connected and in a state other than offline.
  bool IsPrinterReady() const;
  bool IsConnected() const;
  std::int32_t PrinterState() const;
  bool ServiceLevel() const;

  // Lock: the Back button (unless the window holds its own lock), then the
  // tree and the refresh; back_first false does the tree first.
  void LockWindow(bool back_first = true);
  void ReleaseWindow(int delay_ms);
  // Context for the order (page window, the ID as notify value, result
  // -1999, bridge; no reply left from an earlier order).
  void PrepareOrder(std::int32_t maintenance_id);
  // An order without request data, completed by message 0x8001.
  int OrderWithoutData(std::int32_t maintenance_id);

  std::u16string String(const char16_t* key) const;
  // A box owned by the maintenance window (or the page); the answer.
  int ShowMessage(const char16_t* key, zel::ui::UINT type = 0);
  int ShowText(const std::u16string& text, zel::ui::UINT type = 0);
  // The topic ("M0311.htm") of the help file of the user's level.
  void ShowHelp(const char16_t* topic);
  // Turns the permission on, retrying while the client is busy; false
  // when it stays off: traced as "<error_text> : code = %d", "Msg0084" for
  // a printer locked by another client, "Msg0029" when the client stayed
  // busy; show_messages false only traces.
  bool GiveAIDPermissionBack(const char* method, const char* error_text, bool show_messages = true);
  // The window's unsaved-changes and refresh-allowed flags.
  void SetSettingsChanged(bool changed);
  void SetRefreshAllowed(bool allowed);

  // Control helpers.
  void SetItemText(int id, const std::u16string& text);
  void ShowItem(int id, bool show);
  void EnableItem(int id, bool enable);
  bool IsItemEnabled(int id) const;
  bool IsChecked(int id) const;
  void SetChecked(int id, bool checked);
  void SetProgress(int id, int position);
  // The image folder of the maintenance images; empty when unknown.
  static std::u16string ImageFolder();
  // Loads the file into the picture; false (traced "Image Bmp not found")
  // when it cannot.
  bool LoadPicture(int id, const std::u16string& path, const char* method);
  zel::uikit::CNvfPicture* Picture(int id);
  // Weight 400 and 700 copies of a control's font, freed with the page.
  void MakeResultFonts(int id);
  // A text in the normal or the bold copy and a text colour.
  void SetResultText(int id, const std::u16string& text, bool bold, zel::ui::COLORREF color);
  zel::ui::HFONT m_hNormalFont = nullptr;
  zel::ui::HFONT m_hBoldFont = nullptr;
  zel::uikit::CExNvfText* Text(int id);
  // A run time in seconds: the edit with its spin, a settle time of
  // 5000 ms, the range, 10 and its text centred.
  void SetUpSecondsEdit(zel::uikit::CIntEditSpinAdapt& edit, zel::ui::CSpinButtonCtrl& spin, int minimum, int maximum);
  // The same with the value it starts at.
  void SetUpIntEdit(zel::uikit::CIntEditSpinAdapt& edit, zel::ui::CSpinButtonCtrl& spin, int minimum, int maximum,
                    int value);

  int* m_pUserLevel;
  CDataInterface* m_pBridge;
  std::int32_t m_nPrinterID;
  CMaintenanceDlg* m_pWindow;
  CMediaInfo* m_pMediaInfo;
  SOrderContext m_OrderContext{};
  // Swallow key-downs while Escape is held.
  bool m_bEscapeFilter = false;
  // The owner of the page's message boxes: the window, or the page itself.
  bool m_bBoxesOnPage = false;

 protected:
  // The page's key and its controls; set by the page's constructor.
  const char16_t* m_pPageKey = u"";
  std::vector<PageControl> m_Controls;
  // Controls that are members of the page, bound before the others.
  std::vector<std::pair<int, zel::ui::CWnd*>> m_OwnMembers;
  std::vector<zel::ui::CSpinButtonCtrl*> m_Spins;

 private:
  std::vector<std::unique_ptr<zel::ui::CWnd>> m_OwnedControls;
};

}  // namespace carepanel
