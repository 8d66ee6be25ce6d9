#pragma once
// CPrintUIFunc: the print UI's command lines, run on a worker thread while
// the calling thread keeps the wait window's messages moving.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace driverwizard {

class CLogFile;

inline constexpr unsigned kMsgDifxLog = 11034;
inline constexpr unsigned kMsgKeepResponsive = 11066;
inline constexpr unsigned kMsgRestartNeeded = 11067;
inline constexpr unsigned kMsgWindowOf = 11068;

// Runs the work on a thread of its own and waits for it, polling every
// 20 ms and sending 11066 to the window in every turn (none without one).
void RunWorkerWithPump(const std::function<void()>& work, void* wait_window);

// Puts a backslash before every "@".
std::u16string EscapePrintUIArgument(std::u16string_view value);

class CPrintUIFunc {
 public:
  // The main window answers 11068 with the window printui is handed (0)
  // and the window to keep responsive (1); null: none.
  CPrintUIFunc(CLogFile* log, void* main_window);
  ~CPrintUIFunc();
  CPrintUIFunc(const CPrintUIFunc&) = delete;
  CPrintUIFunc& operator=(const CPrintUIFunc&) = delete;

  // 1 when the command was run (the print UI answers nothing more); 0 when
  // a required value is missing or a value holds a double quote, which
  // would end its fragment and add commands of its own.
  int DriverUninstall(std::u16string_view driver, const char16_t* version_switches);
  int InstallPrinterDriver(std::u16string_view driver, std::u16string_view inf);
  int InstallLocalPrinter(std::u16string_view driver, std::u16string_view inf, std::u16string_view port,
                          const char16_t* queue, bool queue_only);
  int InstallNetworkPrinter(std::u16string_view network_printer, std::u16string_view driver,
                            std::u16string_view inf, const char16_t* queue);
  int UninstallLocalPrinter(std::u16string_view queue);
  int PrintUIEntry(std::u16string_view command_line);

  bool Loaded() const { return module_ != nullptr; }

 private:
  // Appends ` <switch> "<value>"`; false for a value holding a quote.
  bool AddValue(std::u16string* line, const char16_t* fragment, std::u16string_view value, const char* method);

  CLogFile* log_;
  void* window_ = nullptr;       // handed to printui
  void* wait_window_ = nullptr;  // kept responsive
  void* module_ = nullptr;
};

}  // namespace driverwizard
