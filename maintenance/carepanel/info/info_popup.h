#pragma once
// The information popup of the maintenance pages: for the papers the
// printer uses, when an adjustment was last made or which papers share it.
// At most one popup per printer; the maintenance window that owns the page
// is disabled while it is open.
#include <cstdint>
#include <string>
#include <vector>

#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_list_ctrl.h"
#include "maintenance/uikit/nvf_text.h"

class CDataInterface;

namespace carepanel {

class CMediaInfo;
class CShowInfoPnlBase;

inline constexpr zel::ui::UINT kInfoPopupTemplate = 161;
inline constexpr zel::ui::UINT kDatePanelTemplate = 162;
inline constexpr zel::ui::UINT kPaperPanelTemplate = 163;
inline constexpr int kInfoCloseButtonId = 2073;
inline constexpr int kDateListId = 2325;
inline constexpr int kPaperListId = 2326;

// Opens the popup of the view kind (0 to 7) for the printer above the page;
// 1 when opened, 0 when one is open for the printer already or opening
// failed (the failure was told to the user).
int OpenInfoPopup(CMediaInfo* media, std::int32_t printer, int view_kind, zel::ui::CWnd* page,
                  CDataInterface* bridge);
// 1 when the printer's popup was closed, 0 when there was none.
int CloseInfoPopup(std::int32_t printer);
// The registered popup of the printer, or null.
class CInfoDlg;
CInfoDlg* FindInfoPopup(std::int32_t printer);
// The registered popup's panel's pre-translation; 0 without one.
int TranslateInfoPopupMessage(std::int32_t printer, zel::ui::MSG* msg);

// The papers of the printer's initial setting information: the first eight
// codes without -1, -2 and 0 (unused), ascending, each once; empty when
// unreadable.
std::vector<std::int32_t> PrinterPapers(CDataInterface* bridge, std::int32_t printer);
// The width of view 0 in the unit (0 millimetres, else inches) with its word.
std::u16string PopupWidthText(std::int32_t width, int unit, CDataInterface* bridge);

class CInfoDlg : public zel::uikit::CNvfDialog {
 public:
  CInfoDlg(CDataInterface* bridge, CMediaInfo* media, std::int32_t printer, int view_kind, zel::ui::CWnd* page);
  ~CInfoDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  void PreApplyResources() override;  // the toolkit's naming hook
  void OnOK() override {}
  void OnCancel() override {}
  void PostNcDestroy() override { delete this; }
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void OnBnClickedBtnCloseInfo();
  void OnSize();

  int m_nErrorCode = 0;
  zel::uikit::CNvfButton m_CloseButton;
  CDataInterface* m_pBridge;
  CMediaInfo* m_pMediaInfo;
  std::int32_t m_nPrinterID;
  int m_nViewKind;
  zel::ui::HWND m_hOwnWindow = nullptr;
  zel::ui::CWnd* m_pPage;
  zel::ui::CWnd* m_pMaintenance;
  zel::ui::HWND m_hMaintenance;
  CShowInfoPnlBase* m_pPanel = nullptr;
  zel::ui::HWND m_hPanel = nullptr;

 private:
  void Layout();
};

class CShowInfoPnlBase : public zel::uikit::CNvfDialog {
 public:
  CShowInfoPnlBase(zel::ui::UINT template_id, CInfoDlg* popup);
  ~CShowInfoPnlBase() override;
  void PostNcDestroy() override { delete this; }
  void OnOK() override {}
  void OnCancel() override {}
  // What the popup appends to its caption.
  virtual std::u16string PanelTag() const = 0;

  // Fills the list: one left-aligned column a header text, one row a list
  // of cell texts, row height and column widths fitted to the list.
  void FillList(zel::ui::CWnd* list, const std::vector<std::u16string>& headers,
                const std::vector<std::vector<std::u16string>>& rows);

  CDataInterface* m_pBridge;
  CMediaInfo* m_pMediaInfo;
  std::int32_t m_nPrinterID;
  zel::ui::HIMAGELIST m_hRowImages = nullptr;
  int m_nRowSpacing = 2;
  int m_nColumnGap = 2;
};

class CShowInfoDatePnl : public CShowInfoPnlBase {
 public:
  CShowInfoDatePnl(CInfoDlg* popup, int view_kind);
  zel::ui::BOOL OnInitDialog() override;
  void PreApplyResources() override;
  std::u16string PanelTag() const override { return u"  [P0015]"; }

  void ShowDateInfoByPaper();
  void ShowDateInfoByQuality();
  void ShowDateInfoByWidth();

  zel::uikit::CNvfListCtrl m_List;
  zel::uikit::CNvfText m_Labels[4];
  int m_nViewKind;
  CInfoDlg* m_pPopup;

 private:
  // The fetched maintenance information copy; false (error code set) when
  // it cannot be had.
  bool FetchFile(const char* trace, std::u16string* path);
  void DropFile(const std::u16string& path);
  std::u16string DateText(const std::u16string& file, int width, int quality, int item, std::int32_t paper);
  std::u16string LabelText(int index);
};

class CShowInfoPaperPnl : public CShowInfoPnlBase {
 public:
  CShowInfoPaperPnl(CInfoDlg* popup, int view_kind);
  zel::ui::BOOL OnInitDialog() override;
  void PreApplyResources() override;
  std::u16string PanelTag() const override { return u"  [P0016]"; }

  void ShowPaperInfo();

  zel::uikit::CNvfListCtrl m_List;
  zel::uikit::CNvfText m_Labels[4];
  int m_nViewKind;
  CInfoDlg* m_pPopup;
};

}  // namespace carepanel
