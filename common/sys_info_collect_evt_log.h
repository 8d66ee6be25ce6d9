#pragma once
// The event logs of the debug-log package: "Application" holds the system's
// own event-log entries, "System" the operating system's journal.
#include <string>

#include "common/sys_info_collect.h"

class CZELSysInfoCollectEvtLog : public CZELSysInfoCollect {
 public:
  using CZELSysInfoCollect::CZELSysInfoCollect;

  // Source indexes.
  enum : int { kApplication = 0, kSystem = 1 };

  int Execute() override;
  bool CanRemoveCollectFiles() override { return true; }

  // Saves one source's last 7 days (new format) into the temporary folder and
  // lists the file.
  virtual int ExportEventLog(int source, bool new_format);
  virtual int SaveEventLog(int source, bool new_format, int days, const std::u16string& in_strSaveFilePath);
  // The whole log, whatever its age.
  virtual int BackupEventLog(int source, int days, const std::u16string& in_strSaveFilePath);
  // The entries of the last `days` days.
  virtual int ExportEventLogByCommand(int source, int days, const std::u16string& in_strSaveFilePath);
  virtual int GenerateEventLogFilePath(int source, bool new_format, std::u16string& out_strPath);
};
