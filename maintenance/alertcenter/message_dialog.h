#pragma once
// The alert windows: the general window of a printer (template 129), which
// pages through its events, and the ink alert (103) and ink change (133)
// windows. Each keeps its events in a CMessageManager; the operator's
// button goes back to the print server as the event's reply.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "maintenance/alertcenter/client_if.h"
#include "maintenance/alertcenter/message_manager.h"
#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_edit.h"
#include "maintenance/uikit/nvf_picture.h"
#include "maintenance/uikit/nvf_text.h"

namespace alertcenter {


inline constexpr zel::ui::DWORD kSkinFamily = 7;
inline constexpr zel::ui::UINT kMessageTemplate = 129;
inline constexpr zel::ui::UINT kInkAlertTemplate = 103;
inline constexpr zel::ui::UINT kInkChangeTemplate = 133;

enum : int {
  kIdMessageBox = 1000,
  kIdAnswer1 = 1001,
  kIdAnswer2 = 1002,
  kIdAnswer3 = 1003,
  kIdAnswer4 = 1004,
  kIdLeftArrow = 1005,
  kIdRightArrow = 1006,
  kIdImageBox = 1007,
  kIdErrorId = 1008,
  kIdCounter = 1012,
  kIdTextBlock1 = 1014,
};

inline constexpr std::uint32_t kButtonCodeHelp = 90;

class CMessageDialog : public zel::uikit::CNvfDialog {
 public:
  CMessageDialog();
  ~CMessageDialog() override;

  // Modeless creation from the class's template, the parent as owner.
  virtual zel::ui::BOOL CreateAlertWindow(zel::ui::CWnd* parent);
  virtual void UpdateView(const ErrorRefInfo& record);
  virtual void ShowErrorId(const ErrorRefInfo& record);
  virtual void ShowMessages(const ErrorRefInfo& record);
  virtual void ShowButtons(const ErrorRefInfo& record);
  virtual void ShowCounter(const ErrorRefInfo& record, int index);
  virtual void UpdateArrows(const ErrorRefInfo& record);
  virtual int AddEvent(const SZELEventInfo* event);
  virtual int RemoveEvent(const SZELEventInfo* event);
  virtual int GetKind() const { return -1; }

  zel::ui::BOOL OnInitDialog() override;
  void PreApplyResources() override;
  void OnOK() override {}
  void OnCancel() override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  zel::ui::BOOL PreTranslateMessage(zel::ui::MSG* msg) override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  // The answer of button position 1 to 4: 0, or -1004 for another position.
  int OnAnswer(int position);
  // Commands 1005 (previous) and 1006 (next).
  void OnPage(int command);

  int EventCount() { return m_Messages.Count(); }
  void SetNames(const char16_t* name, const char16_t* identifier);
  std::u16string Title() const;

  std::int32_t m_nPrinter = 0;
  char16_t m_szPrinterName[64] = {};
  char16_t m_szPrinterID[16] = {};
  int m_nCurrentIndex = 0;
  std::uint32_t m_nCurrentCode = 0;
  CMessageManager m_Messages;
  std::atomic<bool> m_bWindowCreated{false};
  CClientIF* m_pClient = nullptr;

  zel::uikit::CNvfEdit m_MessageBox;
  zel::uikit::CNvfButton m_Answer[4];
  zel::uikit::CNvfButton m_LeftArrow;
  zel::uikit::CNvfButton m_RightArrow;
  zel::uikit::CNvfPicture m_ImageBox;
  zel::uikit::CNvfText m_ErrorId;
  zel::uikit::CNvfText m_Counter;

 protected:
  CMessageDialog(zel::ui::UINT template_id);
  // Binds the class's controls before the toolkit dresses them.
  virtual void BindControls();
  // On the window's thread: the newest entry shown, or the pick after a
  // removal.
  int ShowNewest();
  void RefreshAfterRemoval();
  void BringToFront();
  // Runs the work on the window's thread (sent there from another thread).
  void OnWindowThread(int what);

  zel::ui::UINT template_id_;
  std::mutex names_lock_;
};

class CInkAlertDialog : public CMessageDialog {
 public:
  CInkAlertDialog();

  void UpdateView(const ErrorRefInfo& record) override;
  void ShowErrorId(const ErrorRefInfo&) override {}
  void ShowMessages(const ErrorRefInfo& record) override;
  void ShowCounter(const ErrorRefInfo&, int) override {}
  void UpdateArrows(const ErrorRefInfo&) override {}
  int AddEvent(const SZELEventInfo* event) override;
  int GetKind() const override { return 2350; }
  void PreApplyResources() override;

  void ShowIcon();
  // The cartridge names of the kept event's mask, in the table's order.
  std::vector<std::u16string> CartridgeNames();
  SZELEventInfo LastInkEvent();

  // 0, 1 or 2 by the area of the user's nation.
  int m_nLayout = 0;
  zel::ui::HICON m_hIcon = nullptr;
  zel::uikit::CNvfText m_TextBlock[5];

 protected:
  void BindControls() override;

 private:
  std::mutex ink_lock_;
  SZELEventInfo m_LastInkEvent{};
};

class CInkChangeDialog : public CMessageDialog {
 public:
  CInkChangeDialog();

  void ShowErrorId(const ErrorRefInfo&) override {}
  void ShowMessages(const ErrorRefInfo& record) override;
  void ShowCounter(const ErrorRefInfo&, int) override {}
  void UpdateArrows(const ErrorRefInfo&) override {}
  int GetKind() const override { return 2351; }
  void PreApplyResources() override;

  zel::uikit::CNvfText m_TextBlock;

 protected:
  void BindControls() override;
};

// The ink alert's layout variant of an area: 4 and 5 give 2, 11 gives 1.
int InkAlertLayoutOfArea(int area);

}  // namespace alertcenter
