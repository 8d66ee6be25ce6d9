#pragma once
// The save of a printer's debug log: the save dialog and the worker that
// fetches the log and moves it to the chosen path.
#include <cstdint>
#include <string>

#include "maintenance/core/received_files.h"
#include "platform/ui/classlib/wnd.h"

class CDataInterface;

namespace devicepicker {

// "QM8200_<identification>_LOG" in the user's desktop folder; false when
// the user cancels.
bool AskSaveLogPath(zel::ui::CWnd* owner, CDataInterface* bridge, const std::u16string& id_text,
                    std::u16string* chosen);
// doBeginThread_SaveLog: posts UM_END_SAVELOG(printer, result) to window.
void SaveLogThread(zel::ui::HWND window, std::int32_t printer, CDataInterface* bridge, std::u16string chosen);

// The received-file helpers of the maintenance core.
using ::IsReceivedFile;
using ::MoveReplacing;

}  // namespace devicepicker
