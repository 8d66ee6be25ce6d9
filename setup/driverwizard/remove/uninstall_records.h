#pragma once
// What the installation recorded for a driver or an application, carried
// out at its removal: the recorded files (asking the recorded question) and
// the recorded settings keys.
#include <string>

namespace driverwizard {

class CSetupOptions;
class CLogFile;

// Deletes the recorded files of the driver or application `name` as their
// records and the answers say; each deleted file joins the removed-files
// list unless it was left to the restart.
void ExecRecordedFiles(CSetupOptions* options, CLogFile* log, void* main_window, const std::u16string& name,
                       bool application);
// Carries out the recorded settings in order; an application's version
// keeps the information dialog responsive before each.
void ExecRecordedSettings(CSetupOptions* options, CLogFile* log, void* main_window, const std::u16string& name,
                          bool application);

}  // namespace driverwizard
