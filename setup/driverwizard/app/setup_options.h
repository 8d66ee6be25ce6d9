#pragma once
// The setup options record: the one object through which every step of a
// run sees the switches, the state of the run, its folders and its final
// message.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "setup/driverwizard/common/ptr_array_ex.h"

namespace driverwizard {

class CScriptFileIF;
class CPrinter;
class CApplication;

// Switch flags.
inline constexpr std::uint32_t kSwApd = 0x1;
inline constexpr std::uint32_t kSwApcNoValue = 0x2;
inline constexpr std::uint32_t kSwApcValue = 0x4;
inline constexpr std::uint32_t kSwB = 0x8;
inline constexpr std::uint32_t kSwCdi = 0x10;
inline constexpr std::uint32_t kSwDif = 0x40;
inline constexpr std::uint32_t kSwF = 0x80;
inline constexpr std::uint32_t kSwK = 0x100;
inline constexpr std::uint32_t kSwNdi = 0x200;
inline constexpr std::uint32_t kSwNlm = 0x400;
inline constexpr std::uint32_t kSwNoDispOnly = 0x800;
inline constexpr std::uint32_t kSwNoDisp = 0x1800;
inline constexpr std::uint32_t kSwNola = 0x1000;
inline constexpr std::uint32_t kSwNoPopup = 0x2000;
inline constexpr std::uint32_t kSwLid = 0x4000;
inline constexpr std::uint32_t kSwLogNoValue = 0x8000;
inline constexpr std::uint32_t kSwLogValue = 0x10000;
inline constexpr std::uint32_t kSwPNoValue = 0x40000;
inline constexpr std::uint32_t kSwPValues = 0x80000;
inline constexpr std::uint32_t kSwFdp = 0x100000;
inline constexpr std::uint32_t kSwPpn = 0x200000;
inline constexpr std::uint32_t kSwQ = 0x400000;
inline constexpr std::uint32_t kSwR = 0x800000;
inline constexpr std::uint32_t kSwShowCopyright = 0x1000000;
inline constexpr std::uint32_t kSwSkips = 0x2000000;
inline constexpr std::uint32_t kSwRcp = 0x4000000;
inline constexpr std::uint32_t kSwW32 = 0x8000000;
inline constexpr std::uint32_t kSwX = 0x10000000;
inline constexpr std::uint32_t kSwNdu = 0x20000000;
inline constexpr std::uint32_t kSwNld = 0x40000000;
inline constexpr std::uint32_t kSwNur = 0x80000000;

// State flags.
inline constexpr std::uint32_t kStNoCopyGauge = 0x1;
inline constexpr std::uint32_t kStIndepend = 0x4;
inline constexpr std::uint32_t kStSettingsFromResource = 0x10000;
inline constexpr std::uint32_t kStLogFolderGiven = 0x20000;
inline constexpr std::uint32_t kStNoUninstallEntry = 0x40000;
inline constexpr std::uint32_t kStFinalFixed = 0x200000;
inline constexpr std::uint32_t kStDependentDriver = 0x400000;
inline constexpr std::uint32_t kStRestartApplications = 0x1000000;
inline constexpr std::uint32_t kStFinalShown = 0x2000000;
inline constexpr std::uint32_t kStNoMoreMessages = 0x4000000;
inline constexpr std::uint32_t kStRestartSharedFiles = 0x8000000;
inline constexpr std::uint32_t kStWindowMade = 0x10000000;
inline constexpr std::uint32_t kStDefaultPrinterDeleted = 0x800000;
inline constexpr std::uint32_t kStQueueDeleted = 0x20000000;
inline constexpr std::uint32_t kStRemovalRefused = 0x40000000;
// The sheet carries the printer customisation page.
inline constexpr std::uint32_t kStCustomPrinterPage = 0x80000000;

inline constexpr std::int32_t kNoPrinterEntry = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::uint32_t kOsNotGiven = 0x80000000u;

// Exit codes of a run.
inline constexpr std::uint16_t kExitCompleted = 1;
inline constexpr std::uint16_t kExitFailed = 2;
inline constexpr std::uint16_t kExitCancelled = 3;

struct OsRecord {
  std::uint32_t platform = kOsNotGiven;
  std::uint32_t major = kOsNotGiven;
  std::uint32_t minor = kOsNotGiven;
  std::uint32_t build = kOsNotGiven;
  std::uint32_t service_pack_major = kOsNotGiven;
};

// The 32-character identifier of the single-instance mutex.
inline constexpr char16_t kInstanceIdentifier[] = u"jp.co.norvo.qm8200.driver-wizard";

class CSetupOptions {
 public:
  CSetupOptions() = default;
  CSetupOptions(const CSetupOptions&) = delete;
  CSetupOptions& operator=(const CSetupOptions&) = delete;

  // Folders of the run, the program path and the instance name.
  void SetUpPaths(CScriptFileIF* script, const std::u16string& program_path);

  void SetFinalMessage(std::uint16_t number, std::uint32_t type, const char16_t* text1);
  // Shows the final message once (not in a silent run); owner is the main
  // window or none.
  void ShowFinalMessage(void* owner);
  int MessageById(std::uint16_t number, std::uint32_t type, void* owner, const char16_t* text1,
                  const char16_t* text2);
  int MessageText(std::uint32_t type, const std::u16string& text, void* owner = nullptr);

  void SetOsOverride(const OsRecord* record);
  const OsRecord& GetOsVersion();

  bool InPList(std::u16string_view name) const { return p_list.FindString(name, true) != 0; }
  bool ChoiceMode() const { return (switch_flags & kSwApd) && !(switch_flags & kSwNdi); }
  bool QuietInstall() const { return (switch_flags & kSwX) && !(switch_flags & kSwR); }
  bool Silent() const { return (switch_flags & kSwNoDispOnly) && (switch_flags & (kSwPNoValue | kSwPValues)); }
  bool Removal() const { return (switch_flags & kSwR) != 0; }
  bool SeveralPrinters() const { return (switch_flags & kSwPValues) && p_list.GetSize() > 1; }
  bool QueueBySwitch() const { return (switch_flags & (kSwApcNoValue | kSwApcValue)) && ChoiceMode(); }
  bool QueueNameBySwitch() const { return (switch_flags & kSwApcValue) && ChoiceMode(); }
  bool PortBySwitch() const { return (switch_flags & kSwPpn) && QueueBySwitch(); }
  const std::u16string* SwitchPortName() const { return PortBySwitch() && !port_name.empty() ? &port_name : nullptr; }
  const std::u16string* SwitchQueueName() const {
    return QueueNameBySwitch() && !queue_name.empty() ? &queue_name : nullptr;
  }

  std::uint32_t switch_flags = 0;
  std::uint32_t state_flags = 0;
  std::uint32_t final_type = 0;
  std::optional<std::u16string> final_text1;
  std::optional<std::u16string> final_text2;
  std::int32_t selected_printer = kNoPrinterEntry;
  std::uint16_t final_message = 0;
  std::uint16_t exit_code = 0;
  std::uint32_t caller_window = 0;
  std::uint16_t language = 0;
  CPtrArrayEx q_list;
  CPtrArrayEx p_list;
  CPtrArrayEx removed_files;
  // Uninstall command lines of removed drivers ("program,arguments"),
  // started when a removal run closes.
  std::vector<std::u16string> uninstall_commands;
  std::optional<OsRecord> os_override;
  std::u16string difx_library;
  std::u16string log_folder;
  std::u16string system_folder, work_folder, program_folder, windows_folder, program_files_folder,
      printer_driver_folder, common_programs_folder;
  std::u16string program_path;
  std::u16string color_folder;
  std::u16string caption;
  std::u16string company = u"NORVO";
  std::u16string port_name;
  std::u16string queue_name;
  std::u16string uninstall_key;
  std::u16string default_printer;
  std::u16string common_appdata;
  std::u16string instance_name;
  CScriptFileIF* script = nullptr;
  // The printer entries of the run, in creation order.
  std::vector<std::shared_ptr<CPrinter>> printers;
  // The application entries of the run, in creation order.
  std::vector<std::shared_ptr<CApplication>> applications;
  // The main window (for message boxes of the record), once it exists.
  void* main_window = nullptr;
};

}  // namespace driverwizard
