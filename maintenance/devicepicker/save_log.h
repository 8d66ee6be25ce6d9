#pragma once
// The save of a printer's debug log: the save dialog and the worker that
// fetches the log and moves it to the chosen path.
#include <cstdint>
#include <string>

#include "platform/ui/classlib/wnd.h"

class CDataInterface;

namespace devicepicker {

// "QM8200_<identification>_LOG" in the user's desktop folder; false when
// the user cancels.
bool AskSaveLogPath(zel::ui::CWnd* owner, CDataInterface* bridge, const std::u16string& id_text,
                    std::u16string* chosen);
// doBeginThread_SaveLog: posts UM_END_SAVELOG(printer, result) to window.
void SaveLogThread(zel::ui::HWND window, std::int32_t printer, CDataInterface* bridge, std::u16string chosen);

// Whether a path from a server reply lies in the operator PC's temporary
// folder (data ID 25), where the client service stores received files.
bool IsReceivedFile(const std::u16string& path);
// MoveFileExW with copy allowed and replace existing: a rename, else a copy
// and a delete; 0 or the errno of the failure.
int MoveReplacing(const std::u16string& from, const std::u16string& to);

}  // namespace devicepicker
