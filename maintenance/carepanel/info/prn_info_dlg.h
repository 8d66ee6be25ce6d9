#pragma once
// CarePanel's printer information window: one printer's name, state,
// quality mode, both rolls, six inks, cut-waste box and maintenance tank,
// refreshed every 5 s; the owner of the printer's maintenance window (it
// takes the maintenance lock, opens the window, relays its notices and
// closes with it).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "maintenance/carepanel/maintenance_dlg.h"
#include "maintenance/uikit/control_utils.h"
#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_picture.h"

class CDataInterface;

namespace carepanel {

inline constexpr zel::ui::UINT kPrinterInfoTemplate = 101;
inline constexpr zel::ui::UINT UM_END_PRNINFO = 0x800B;
inline constexpr zel::ui::UINT UM_SHOW_MAINTENANCE = 0x800D;
inline constexpr zel::ui::UINT UM_START_MAINTENANCE = 0x800E;
inline constexpr zel::ui::UINT UM_BRING_TO_TOP = 0x800F;

// Controls of template 101.
enum : int {
  kIdPrinterName = 1600,
  kIdPrinterStatus = 1602,
  kIdPictureMode = 1598,
  kIdVersion = 1617,
  kIdUpperType = 1612,
  kIdUpperClass = 1607,
  kIdUpperWidth = 1614,
  kIdUpperAmount = 1609,
  kIdUpperWidthUnit = 1616,
  kIdUpperAmountUnit = 1611,
  kIdLowerType = 1588,
  kIdLowerClass = 1583,
  kIdLowerWidth = 1590,
  kIdLowerAmount = 1585,
  kIdLowerWidthUnit = 1592,
  kIdLowerAmountUnit = 1587,
  kIdCutKuzu = 1567,
  kIdRateClear = 1566,
  kIdMaintenanceTank = 1594,
  kIdMaintenance = 1593,
  kIdHelp = 1569,
  kIdClose = 1565,
  kIdInkAlert = 2313,
  kIdTankProgress = 2314,
};
// The ink picture of each colour-slot kind (0 black, 1 cyan, 2 light
// magenta, 3 light cyan, 4 magenta, 5 yellow).
inline constexpr int kInkPictureIds[6] = {1570, 1572, 1574, 1576, 1578, 2255};

// The colour-slot kind of an ink colour code (others count as black).
int InkSlotOfColour(int colour_code);
// "%.0f" millimetres, or "%.1f" inches of n / 1000 with n = width * 1000 /
// 254 rounded half away from 0 (width in 0.1 mm).
std::u16string RollWidthText(std::int32_t width, int unit);
// Whole metres, or whole feet of the length rounded as the width (0.1 mm).
int RollLengthValue(std::int32_t remaining, int unit);

class CPrnInfoDlg : public zel::uikit::CNvfDialog, public CMaintenanceOwner {
 public:
  CPrnInfoDlg(CPrnInfoDlg** slot, zel::ui::CWnd* parent, int* user_level, CDataInterface* bridge, int request_kind,
              std::int32_t printer, int level, int select_visible, int info_visible, int maintenance_visible);
  ~CPrnInfoDlg() override;

  void PreApplyResources() override;  // the toolkit's naming hook
  zel::ui::BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void PostNcDestroy() override;
  zel::ui::BOOL PreTranslateMessage(zel::ui::MSG* msg) override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  virtual int RelayPreTranslateMessage(zel::ui::MSG* msg);
  virtual void RefreshMaintenanceTank(std::int32_t tank_state, int usage, bool online);
  virtual void RefreshInkStatus(const std::uint8_t* inks, const std::uint8_t* rest, bool online);
  virtual void GetInkColour(std::uint8_t* bgr, int kind);

  // CMaintenanceOwner
  void SetRealTimeRelay(bool on) override { m_nRealTimeRelay = on ? 1 : 0; }
  void CloseOwner() override { CloseRelationWnd(); }

  void RefreshDiplayValue();
  int ShowMaintenanceDlg();
  void CloseRelationWnd();
  void EndMaintenance(zel::ui::WPARAM w);
  void OnBnClickedMaintenance() { ShowMaintenanceDlg(); }
  void OnBnClickedRateClear();
  void OnBnClickedClose();
  void OnBnClickedHelpButton();
  void UpdateMaintenanceButton();

  // The per-printer picture files, in the temporary folder.
  enum ImageFile {
    kCartridge,
    kCartridgeYellow,
    kCartridgeCyan,
    kCartridgeMagenta,
    kCartridgeLightCyan,
    kCartridgeLightMagenta,
    kCartridgeBlack,
    kNoCartridge,
    kUpdateCartridge,
    kCartridgeWork,
    kImageFileCount
  };
  const std::u16string& ImagePath(int file) const { return m_strImagePaths[file]; }
  // The cartridge file of a colour-slot kind.
  const std::u16string& KindImagePath(int kind) const;
  std::u16string ImageFolderFile(const char16_t* name) const;

  CPrnInfoDlg** m_ppSlot;
  zel::ui::CWnd* m_pParent;
  int* m_pUserLevel;
  CDataInterface* m_pBridge;
  int m_nRequestKind;
  std::int32_t m_nPrinterID;
  int m_nLevel;
  int m_nSelectVisible;
  int m_nInfoVisible;
  int m_nMaintenanceVisible;
  CMaintenanceDlg* m_pMaintenance = nullptr;
  int m_nRealTimeRelay = 0;
  int m_nTableIndex = -1;
  bool m_bMaintenanceAllowed = true;
  bool m_bStartRunning = false;
  int m_nBlankShown = 2;
  std::u16string m_strSavedTitle;
  int m_nUnit = 0;
  std::u16string m_strImageFolder;
  std::u16string m_strTemporaryFolder;
  std::u16string m_strImagePaths[kImageFileCount];
  bool m_bImagesReady = false;
  // Display caches.
  std::u16string m_strTitleCache;
  std::u16string m_strNameCache;
  std::int32_t m_nStateCache = -1;
  std::uint8_t m_nQualityCache = 0xFF;
  struct RollCache {
    std::uint8_t status = 0xFF;
    std::uint8_t media = 0xFF;
    std::int32_t value = -1;
    std::u16string width;
    std::int32_t remaining = -1;
  } m_Rolls[2];
  std::uint8_t m_nCutKuzuCache = 0xFF;
  std::u16string m_strTankCache;
  std::int32_t m_nInkStatusCache[6] = {-1, -1, -1, -1, -1, -1};
  std::uint8_t m_nInkLevelCache[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // A missing printer is told once per absence, never over another box.
  bool m_bMissingTold = false;
  int m_nBoxesOpen = 0;

  zel::uikit::CNvfButton m_MaintenanceButton;
  zel::uikit::CNvfButton m_RateClearButton;
  zel::uikit::CNvfButton m_HelpButton;
  zel::uikit::CNvfButton m_CloseButton;
  zel::uikit::CNvfPicture m_InkPictures[6];
  std::vector<std::unique_ptr<zel::uikit::CExNvfText>> m_OwnedTexts;
  std::vector<std::unique_ptr<zel::uikit::CNvfButton>> m_OwnedButtons;

 protected:
  int MessageBox(const char16_t* key);
  // Sets a text control's text when it differs.
  void SetText(int id, const std::u16string& text);
  std::int32_t PrinterState() const;
  bool LoadInkPicture(int kind, const std::u16string& path, const char* method);
  void BuildBaseImages();
  void ResetCaches();

 private:
  void ApplyOverlay(int kind, const char16_t* mask, const char16_t* overlay);
  void RefreshRoll(int entry, const std::uint8_t* record);
};

// The branded edition: the tank usage as a progress bar and the ink alert
// flags of the operation record.
class CPrnInfoNBrandDlg : public CPrnInfoDlg {
 public:
  using CPrnInfoDlg::CPrnInfoDlg;

  void PreApplyResources() override;
  zel::ui::BOOL OnInitDialog() override;
  void RefreshMaintenanceTank(std::int32_t tank_state, int usage, bool online) override;
  void RefreshInkStatus(const std::uint8_t* inks, const std::uint8_t* rest, bool online) override;
  void GetInkColour(std::uint8_t* bgr, int kind) override;

  zel::ui::HWND m_hProgress = nullptr;
  zel::ui::HWND m_hInkAlert = nullptr;
  zel::uikit::CExNvfText m_InkAlert;
  std::uint8_t m_nAlertCache[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

// The brand value "NORVO" under the installer key is readable and not empty.
bool BrandedEdition();

}  // namespace carepanel
