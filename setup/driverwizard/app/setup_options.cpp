#include "setup/driverwizard/app/setup_options.h"

#include <unistd.h>

#include "platform/os_version.h"
#include "platform/shell_folders.h"
#include "platform/text.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/common/text_functions.h"
#include "setup/driverwizard/script/script_file_if.h"

namespace driverwizard {

namespace ui = zel::ui;

void CSetupOptions::SetUpPaths(CScriptFileIF* reader, const std::u16string& path) {
  script = reader;
  program_path = path;
  GetFolderOfPath(program_path, &program_folder);
  if (!program_folder.empty()) (void)::chdir(FsPath(program_folder).c_str());
  GetSpecialFolderPath(&work_folder, zel::kFolderCommonTemplates);
  GetSpecialFolderPath(&system_folder, zel::kFolderSystem);
  GetSpecialFolderPath(&windows_folder, zel::kFolderWindows);
  GetSpecialFolderPath(&program_files_folder, zel::kFolderProgramFiles);
  GetDirIdPath(&printer_driver_folder, nullptr, 52);
  GetSpecialFolderPath(&common_programs_folder, zel::kFolderCommonPrograms);
  GetDirIdPath(&color_folder, nullptr, 23);
  GetSpecialFolderPath(&common_appdata, zel::kFolderCommonAppData);
  instance_name = kInstanceIdentifier;
  if (!Removal()) {
    std::u16string name;
    GetFileNameOfPath(&name, program_path);
    const std::u16string_view own = u"driverwizard.exe";
    const bool same = name.size() <= own.size() && zel::EqualsNoCase(name, own.substr(0, name.size()));
    if (!same) instance_name = name + kInstanceIdentifier;
  }
}

void CSetupOptions::SetFinalMessage(std::uint16_t number, std::uint32_t type, const char16_t* text1) {
  if (state_flags & kStFinalFixed) return;
  if (state_flags & (kStRestartSharedFiles | kStRestartApplications)) {
    if (number == 1000) number = (state_flags & kStRestartApplications) ? 1013 : 1002;
    else if (number == 1001) number = 1003;
    else if (number == 2000) number = 2010;
  }
  if (QuietInstall() && (number == 1000 || number == 1001 || number == 1002 || number == 1003 || number == 1013))
    number = 0;
  final_message = number;
  final_type = type;
  final_text1.reset();
  if (text1) final_text1 = std::u16string(text1);
  final_text2.reset();
}

void CSetupOptions::ShowFinalMessage(void* owner) {
  if ((state_flags & (kStFinalShown | kStNoMoreMessages)) || Silent() || final_message == 0) return;
  std::u16string text;
  if (script) script->GetScriptMsg(final_message, &text);
  const bool port = final_message == 2001 || final_message == 2002 || final_message == 2011 || final_message == 2012;
  if (port) {
    if (final_text1) ReplaceAll(&text, u"%PORT%", *final_text1);
  } else {
    if (final_text1) ReplaceAll(&text, u"%1", *final_text1);
    if (final_text2) ReplaceAll(&text, u"%2", *final_text2);
  }
  auto* hwnd = static_cast<ui::HWND>(owner ? owner : main_window);
  if (main_window) {
    // The information dialog closes first.
    const auto dialog = reinterpret_cast<ui::HWND>(
        ui::SendMessageW(static_cast<ui::HWND>(main_window), 11068, 1, 0));
    if (dialog) ui::SendMessageW(dialog, 11062, 0, 0);
  }
  if (hwnd) {
    ui::SetForegroundWindow(hwnd);
    ui::SetActiveWindow(hwnd);
  }
  ui::MessageBoxW(hwnd, text.c_str(), caption.c_str(), final_type);
  state_flags |= kStFinalShown;
}

int CSetupOptions::MessageById(std::uint16_t number, std::uint32_t type, void* owner, const char16_t* text1,
                               const char16_t* text2) {
  if ((state_flags & (kStFinalShown | kStNoMoreMessages)) || Silent()) return 0;
  std::u16string text;
  if (script) script->GetScriptMsg(number, &text);
  if (text1) ReplaceAll(&text, u"%1", text1);
  if (text2) ReplaceAll(&text, u"%2", text2);
  return MessageText(type, text, owner);
}

int CSetupOptions::MessageText(std::uint32_t type, const std::u16string& text, void* owner) {
  if ((state_flags & (kStFinalShown | kStNoMoreMessages)) || Silent()) return 0;
  auto* hwnd = static_cast<ui::HWND>(owner ? owner : main_window);
  return ui::MessageBoxW(hwnd, text.c_str(), caption.c_str(), type);
}

void CSetupOptions::SetOsOverride(const OsRecord* record) {
  if (record) {
    os_override = *record;
  } else {
    os_override.reset();
  }
}

const OsRecord& CSetupOptions::GetOsVersion() {
  const zel::OsVersion real = zel::GetOsVersion();
  if (!os_override) {
    os_override = OsRecord{real.platform, real.major, real.minor, real.build, real.service_pack_major};
    return *os_override;
  }
  OsRecord& r = *os_override;
  if (r.platform == kOsNotGiven) r.platform = real.platform;
  if (r.major == kOsNotGiven) r.major = real.major;
  if (r.minor == kOsNotGiven) r.minor = real.minor;
  if (r.build == kOsNotGiven) r.build = real.build;
  if (r.service_pack_major == kOsNotGiven) r.service_pack_major = real.service_pack_major;
  return r;
}

}  // namespace driverwizard
