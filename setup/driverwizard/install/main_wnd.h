#pragma once
// CMainWnd: DriverWizard's main window. It drives an installation run as a
// chain of private messages: each step is one handler that does its work
// and posts the next step's message to this window.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/named_objects.h"
#include "platform/ui/classlib/wnd.h"
#include "setup/driverwizard/common/window_functions.h"

namespace driverwizard {

class CSetupOptions;
class CLogFile;
class CScriptFileIF;
class CPrinter;
class CKickModule;
class CInfoDlg;
class CLADlg;
class CPrpSheetEx;

// The window class of the main window.
inline constexpr char16_t kMainWndClass[] = u"com.norvo.qm8200.DriverWizard";
// The named mapping through which a caller reads the texts of 0x8010.
inline constexpr char kCallerMappingName[] = "Global\\com.norvo.qm8200.DriverWizard.Caller";

// Messages of the main window.
inline constexpr unsigned kMsgSetInfoDlgMsg = 11024;
inline constexpr unsigned kMsgSetInfoDlgWnd = 11025;
inline constexpr unsigned kMsgShowInfoDlg = 11026;
inline constexpr unsigned kMsgHideInfoDlg = 11027;
inline constexpr unsigned kMsgStartUp = 11036;
inline constexpr unsigned kMsgCheckSetup = 11037;
inline constexpr unsigned kMsgWaitBusyMarker = 11038;
inline constexpr unsigned kMsgShowLangDlg = 11039;
inline constexpr unsigned kMsgShowLADlg = 11040;
inline constexpr unsigned kMsgApplicationInstall = 11041;
inline constexpr unsigned kMsgPrinterInstall = 11042;
inline constexpr unsigned kMsgSetPrinterData = 11044;
inline constexpr unsigned kMsgInstallUninstaller = 11045;
inline constexpr unsigned kMsgEntryAddRegistry = 11046;
inline constexpr unsigned kMsgKickModule = 11047;
inline constexpr unsigned kMsgSetKickModuleName = 11048;
inline constexpr unsigned kMsgNextKickModule = 11049;
inline constexpr unsigned kMsgCompleteKickModule = 11050;
inline constexpr unsigned kMsgMakeShortcut = 11051;
inline constexpr unsigned kMsgExitWnd = 11062;
// To the caller window of switch W32.
inline constexpr unsigned kMsgCallerText = 0x8010;
inline constexpr unsigned kMsgCallerStatus = 0x8011;

// Caller statuses of 0x8011.
inline constexpr std::uint32_t kDevOpDone = 0;
inline constexpr std::uint32_t kDevOpNotRun = 1;
inline constexpr std::uint32_t kDevOpDriverPresent = 2;
inline constexpr std::uint32_t kDevOpSkipped = 3;
inline constexpr std::uint32_t kDevOpModulesSkipped = 4;
inline constexpr std::uint32_t kDevOpFailure = 5;

class CMainWnd : public zel::ui::CWnd {
 public:
  CMainWnd(CSetupOptions* options, CLogFile* log, CScriptFileIF* script);
  ~CMainWnd() override;

  // Registers the class and makes the hidden window; sets state 0x10000000.
  bool Create();

  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void PostNcDestroy() override;

  // Steps.
  void OnInitMainWnd();
  void OnStartUp();
  int OnCheckSetup();
  int OnWaitBusyMarker();
  void OnShowLangDlg();
  void OnShowLADlg();
  void OnKickModule(zel::ui::WPARAM before);
  void OnApplicationInstall();
  void OnPrinterInstall();
  void OnEntryAddRegistry(zel::ui::WPARAM timing);
  void OnSetPrinterData();
  void OnMakeShortcut(zel::ui::WPARAM pass);
  void OnInstallUninstaller();
  void OnClose();
  int OnDuplicationError();

  // The information dialog, hidden, unless NOCOPYGAUGE; true when made.
  bool CreateInfoDlg();
  CInfoDlg* InfoDlg() const { return info_dlg_.get(); }
  // The property sheet, once, hidden; true when state 0x10000000 shows it made.
  bool CreatePrpSheet();
  CPrpSheetEx* PrpSheet() const { return sheet_.get(); }
  CLADlg* LADlg() const { return la_dlg_.get(); }

  bool KickModule(bool before);
  // The language module's choice; true when the run's language changed.
  bool ShowLanguageDlg(std::uint32_t mode);
  void SendPrinterName();
  void SendDeviceOpOption(const std::u16string& inf);
  void SendDeviceOpStatus(std::uint32_t status);
  void OnNextKickModule(zel::ui::WPARAM index, zel::ui::LPARAM bits);
  void OnCompleteKickModule(zel::ui::WPARAM index, zel::ui::LPARAM bits);
  int OnOutputKickModuleMessage(zel::ui::WPARAM w, zel::ui::LPARAM l);

 private:
  CPrinter* Selected() const;
  void Next(unsigned msg, zel::ui::WPARAM w = 0, zel::ui::LPARAM l = 0);
  // Logs the reason, fixes the final message and exit code 2 and ends.
  void Fail(std::uint16_t number, const char* reason, const char16_t* text1 = nullptr);
  void ExitWnd(bool going_on);
  bool CallerNotified() const;
  void SendCallerText(const std::string& text);

  CSetupOptions* options_;
  CLogFile* log_;
  CScriptFileIF* script_;
  std::unique_ptr<zel::NamedMutex> installer_mutex_;
  // Resumes the groups from index on while each one is not waited for.
  void ResumeFrom(std::vector<std::unique_ptr<CKickModule>>& groups, std::size_t index);
  void PhaseEnded(bool before);

  std::vector<std::unique_ptr<CKickModule>> post_modules_;
  std::vector<std::unique_ptr<CKickModule>> pre_modules_;
  struct Deferred {
    std::uint32_t msg, w, l;
  };
  std::vector<Deferred> deferred_;
  std::u16string kick_module_name_;
  bool busy_marker_waited_ = false;
  // The marks' sizes the information dialog measures for the pages.
  LayoutMetrics metrics_;
  std::unique_ptr<CInfoDlg> info_dlg_;
  std::unique_ptr<CLADlg> la_dlg_;
  std::unique_ptr<CPrpSheetEx> sheet_;
  // Relays 11024 to 11027 and 11066 to the information dialog.
  void RelayInfoDlg(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l);
  bool closed_ = false;
};

}  // namespace driverwizard
