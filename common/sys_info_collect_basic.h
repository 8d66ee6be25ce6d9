#pragma once
// The system information text file of the debug-log package: operating
// system, hardware and memory, the process list and the mounted drives.
#include <string>

#include "common/sys_info_collect.h"

class CZELSysInfoCollectBasic : public CZELSysInfoCollect {
 public:
  using CZELSysInfoCollect::CZELSysInfoCollect;

  int Execute() override;
  bool CanRemoveCollectFiles() override { return true; }

  // "ZEL_S_SysInfo.txt" or "ZEL_C_SysInfo.txt" in the temporary folder.
  virtual int GenerateCollectFilePath(std::u16string& out_strPath);
  // Each appends its part to the file.
  virtual int CollectSystemInfo(const std::u16string& in_strSaveFilePath);
  virtual int CollectTaskList(const std::u16string& in_strSaveFilePath);
  virtual int CollectDriveInfo(const std::u16string& in_strSaveFilePath);
};
