/*
 * Saves a printer's debug log in two steps. AskSaveLogPath runs the save dialog on the window's
 * thread and returns the target path; SaveLogThread then runs on a worker, has the bridge fetch
 * the log into a temporary file and moves that file to the target. The result goes back to the
 * window as a message, so the worker touches no window state.
 */
#include "maintenance/devicepicker/save_log.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/module_path.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/devicepicker/picker_common.h"
#include "platform/shell_folders.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/dialogs/file_dialog.h"
#include "platform/ui/window/messages.h"

namespace devicepicker {

namespace ui = zel::ui;
namespace fs = std::filesystem;

namespace {
constexpr const char* kSource = "SelectPrinterDlg";
// Not a result code of the client API: the fetched path was refused.
constexpr int kForeignPath = -1012;
}  // namespace

bool AskSaveLogPath(ui::CWnd* owner, CDataInterface* bridge, const std::u16string& id_text, std::u16string* chosen) {
  const std::u16string name = u"QM8200_" + id_text + u"_LOG";
  // The filter text has the class library's "|" separators.
  std::u16string filter = PickerText(bridge, u"FileKindArchiveLog");
  for (char16_t& c : filter)
    if (c == u'|') c = u'\0';
  // The dialog reads pairs of strings separated by null characters up to an empty string, so the
  // list needs an extra terminator.
  filter.push_back(u'\0');
  filter.push_back(u'\0');
  std::u16string initial;
  if (auto desktop = zel::ShellFolderPath(zel::kFolderDesktopDirectory)) initial = zel::ToUtf16(desktop->string()) + u"/";
  initial += name;
  std::u16string buffer(1024, u'\0');
  // At most 1023 characters are copied, which leaves the last element as the terminator.
  std::copy_n(initial.begin(), std::min<std::size_t>(initial.size(), 1023), buffer.begin());
  ui::OPENFILENAMEW ofn;
  ofn.hwndOwner = owner ? owner->m_hWnd : nullptr;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<ui::DWORD>(buffer.size());
  ofn.lpstrDefExt = u"zip";
  ofn.Flags = ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT;
  if (!ui::GetSaveFileNameW(&ofn)) return false;
  *chosen = zel::U16Field(buffer.data(), buffer.size());
  return !chosen->empty();
}

void SaveLogThread(ui::HWND window, std::int32_t printer, CDataInterface* bridge, std::u16string chosen) {
  char16_t temporary[1024] = {};
  int result = bridge ? bridge->GetDebugLogFile(printer, temporary) : -1004;
  if (result != 0) {
    ZEL_TRACE_MSG(kSource, "ZELUniversalRequestID_GetDebugLogFile error : code = %d", result);
  } else if (!IsReceivedFile(zel::U16Field(temporary, 1024))) {
    ZEL_TRACE_MSG(kSource, "ZELUniversalRequestID_GetDebugLogFile error : code = %d", kForeignPath);
    // IsNetworkCode doesn't match this value, so the window shows its general failure text.
    result = kForeignPath;
  } else if ((result = MoveReplacing(zel::U16Field(temporary, 1024), chosen)) != 0) {
    ZEL_TRACE_MSG(kSource, "MoveFileExW Fail : code = %d", result);
  }
  // Failures are posted as well, because the window's buttons and refresh timer come back when
  // this message arrives.
  ui::PostMessageW(window, UM_END_SAVELOG, static_cast<ui::WPARAM>(printer), result);
}

}  // namespace devicepicker
