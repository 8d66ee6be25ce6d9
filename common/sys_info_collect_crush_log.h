#pragma once
// Crash files of the operating system's error reporter. This system's
// reporter keeps nothing that belongs into the package, so the collector
// lists nothing; the files it would list are the system's own and are never
// deleted.
#include "common/sys_info_collect.h"

class CZELSysInfoCollectCrushLog : public CZELSysInfoCollect {
 public:
  using CZELSysInfoCollect::CZELSysInfoCollect;

  int Execute() override;
  bool CanRemoveCollectFiles() override { return false; }
};
