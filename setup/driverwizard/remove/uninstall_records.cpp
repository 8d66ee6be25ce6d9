/*
 * Carries out at removal what the registry holds for one driver or application: recorded files are
 * deleted and recorded settings keys removed. Each file record decides by its flags, and by the
 * user's answer when it carries a question, whether its files go. Both functions read their
 * records by name and uninstall key and end at once when that reading fails.
 */
#include "setup/driverwizard/remove/uninstall_records.h"

#include <vector>

#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/registry/registry_if.h"

namespace driverwizard {
namespace {

namespace ui = zel::ui;
constexpr unsigned kMsgKeepResponsive = 11066;

// Whether the recorded files go, by the question's answer (0: none asked
// or no answer).
bool DeleteByAnswer(std::uint32_t f, bool asked, int answer) {
  if (!asked) return (f & kUninstFileDelete) != 0;
  // A record may name just one answer, and the other then means the opposite: with No and Keep
  // set, Yes deletes through no_keep, while No finds neither no_delete nor yes_keep and the files
  // stay.
  const bool yes_delete = (f & kUninstFileYes) && (f & kUninstFileDelete);
  const bool no_keep = (f & kUninstFileNo) && (f & kUninstFileKeep);
  const bool no_delete = (f & kUninstFileNo) && (f & kUninstFileDelete);
  const bool yes_keep = (f & kUninstFileYes) && (f & kUninstFileKeep);
  if (answer == ui::IDYES) return yes_delete || no_keep;
  if (answer == ui::IDNO) return no_delete || yes_keep;
  return false;
}

void Pump(void* window) {
  // Sent rather than posted: the call returns after the window has handled the message, so the
  // window gets its turn before the next deletion starts.
  if (window != nullptr) ui::SendMessageW(static_cast<ui::HWND>(window), kMsgKeepResponsive, 0, 0);
}

}  // namespace

void ExecRecordedFiles(CSetupOptions* options, CLogFile* log, void* main_window, const std::u16string& name,
                       bool application) {
  CRegistryIF reg(options, log);
  std::vector<UninstFileInfo> entries;
  if (!reg.GetUninstallFiles(&entries, name, options->uninstall_key, application)) return;
  CmnContext context{log, options};
  for (const UninstFileInfo& e : entries) {
    const std::uint32_t f = e.record.flags;
    const bool asked = !e.record.text_spec.empty();
    int answer = 0;
    if (asked) {
      std::uint32_t type = ui::MB_YESNO | ui::MB_ICONQUESTION;
      // The default button moves to No when the record names No alone, so Enter picks the answer
      // the record speaks of.
      if ((f & kUninstFileNo) && !(f & kUninstFileYes)) type |= ui::MB_DEFBUTTON2;
      answer = options->MessageText(type, e.record.text_spec, main_window);
    }
    if (!DeleteByAnswer(f, asked, answer)) continue;
    for (const std::u16string& file : e.files) {
      Pump(main_window);
      if (FileRemoveEx(file, &context, true) != kRemoveScheduled) options->removed_files.AddUniqueString(file);
    }
  }
}

void ExecRecordedSettings(CSetupOptions* options, CLogFile* log, void* main_window, const std::u16string& name,
                          bool application) {
  CRegistryIF reg(options, log);
  std::vector<UninstallSettingRecord> settings;
  if (!reg.GetUninstallSettingEntries(&settings, name, options->uninstall_key, application)) return;
  for (const UninstallSettingRecord& s : settings) {
    if (application) Pump(main_window);
    reg.DeleteUninstallSettingsKey(s);
  }
}

}  // namespace driverwizard
