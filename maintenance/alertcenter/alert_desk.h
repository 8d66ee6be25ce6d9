#pragma once
// The resident alert program's application object and its hidden main
// window (template 102), whose worker keeps the client library's event
// observer registered while the window lives.
#include <atomic>
#include <memory>
#include <string>

#include "maintenance/alertcenter/client_if.h"
#include "maintenance/alertcenter/communication.h"
#include "platform/ui/classlib/dialog_object.h"

namespace alertcenter {

inline constexpr zel::ui::UINT kMainTemplate = 102;
inline constexpr zel::ui::UINT kAboutTemplate = 100;
inline constexpr zel::ui::UINT kAboutMenuString = 101;
inline constexpr zel::ui::UINT kProgramIcon = 128;
inline constexpr zel::ui::UINT kCommandAbout = 16;
// The main window's "End" command.
inline constexpr zel::ui::UINT kCommandEnd = 32771;

class CAlertDeskDlg : public zel::ui::CDialog {
 public:
  CAlertDeskDlg();
  ~CAlertDeskDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  zel::ui::BOOL PreTranslateMessage(zel::ui::MSG* msg) override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void PostNcDestroy() override;

  // Runs the window until it is destroyed: FALSE when it cannot be made.
  zel::ui::BOOL Run();

  CCommunication* Communication() const { return m_pComm.get(); }

 private:
  void OnDestroy();

  std::unique_ptr<CCommunication> m_pComm;
  zel::ui::HICON m_hIcon = nullptr;
};

class CAlertDeskApp {
 public:
  // An empty library path stands for the client library of module ID 3.
  explicit CAlertDeskApp(std::u16string client_library = {});
  ~CAlertDeskApp();

  // The program's run: the layout resource, the image folder, then the
  // hidden main window until it ends. Returns at once when any of them
  // cannot be had.
  int InitInstance();
  int ExitInstance() { return 0; }
  // Ends the main window from any thread (its End command); also when it
  // is not yet made.
  void RequestEnd();
  zel::ui::HWND MainWindow() const { return main_window_; }
  // True when the end left a worker inside the client library's start:
  // the process must then end without running the library's destructors.
  bool WorkerAbandoned() const { return worker_abandoned_; }

  CClientIF m_ClientIF;

 private:
  std::atomic<zel::ui::HWND> main_window_{nullptr};
  std::atomic<bool> end_requested_{false};
  std::atomic<bool> worker_abandoned_{false};
  friend class CAlertDeskDlg;
};

// The process's application object (null when none).
CAlertDeskApp* AlertDeskApp();

// Loads the layout resource of module ID 13 into the toolkit's accessor 0
// and gives it the image folder of module ID 14: false when any fails.
bool LoadAlertResources();

}  // namespace alertcenter
