#pragma once
// CSetupApp: DriverWizard's application object. It reads the command line
// into the options record, keeps a second setup from running, checks the
// system and the user's rights and hands the run to the main window; at the
// end it tells a calling program how the run ended.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/named_objects.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/script/script_file_if.h"

namespace driverwizard {

// Messages of the setup's windows.
inline constexpr unsigned kMsgDuplicationError = 11028;
inline constexpr unsigned kMsgInitMainWnd = 11035;
inline constexpr unsigned kMsgGetWndHandle = 11068;
// Completion message to the caller window of switch W32.
inline constexpr unsigned kMsgCallerCompletion = 0x7FF1;

// Name of the file that holds the running setup's main window.
inline constexpr char16_t kInstanceFileName[] = u"hwnd.tmp";

class CMainWnd;

class CSetupApp {
 public:
  // The command line in the program's form (switches after the program).
  explicit CSetupApp(std::u16string command_line);
  ~CSetupApp();
  CSetupApp(const CSetupApp&) = delete;
  CSetupApp& operator=(const CSetupApp&) = delete;

  bool InitInstance();
  // Releases the mutexes, notifies the caller window, removes the instance
  // file. The process's exit status: 0 completed, 1 handed to a running
  // setup, 2 failed, 3 cancelled.
  int ExitInstance();

  void CreateSetupFlags(const std::u16string* text);
  bool IsMyApp();
  void EntryMyApp();
  void ReleaseMyApp();
  bool CreateMainWnd();
  bool ChkEnv();
  int OutputNoWndMsg(std::uint16_t number);
  int OutputNoWndMsg(const std::u16string& text);
  void RemoveLogFile();
  void LogStartModule(const std::u16string& program_path);

  CSetupOptions& Options() { return *options_; }
  CLogFile& Log() { return *log_; }
  CScriptFileIF& Script() { return *script_; }
  int LogLevel() const { return log_level_; }
  bool OtherInstanceFound() const { return other_instance_; }
  void* MainWindow() const { return main_window_; }

 private:
  // The start's end when nothing can be installed: 1115 or 1116 for an
  // application whose drivers are missing, else 1100.
  bool FailWithoutInstall();
  // Ends the start with a message: logged, shown (not in a silent run),
  // the final message set and the exit code 2.
  bool Fail(std::uint16_t number, const char* reason);
  std::u16string command_line_;
  int log_level_ = 0;
  std::unique_ptr<CSetupOptions> options_;
  std::unique_ptr<CLogFile> log_;
  std::unique_ptr<CScriptFileIF> script_;
  std::unique_ptr<zel::NamedMutex> instance_mutex_;
  bool other_instance_ = false;
  bool handed_over_ = false;
  std::unique_ptr<zel::NamedMutex> installer_mutex_;
  void* main_window_ = nullptr;
  std::unique_ptr<CMainWnd> wnd_;
};

// The program's start: the application's whole life with its message loop.
int RunDriverWizard(const std::u16string& command_line);

}  // namespace driverwizard
