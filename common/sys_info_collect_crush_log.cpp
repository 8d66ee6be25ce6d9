#include "common/sys_info_collect_crush_log.h"

#include <sys/utsname.h>

#include <cstdio>

#include "common/errors.h"
#include "common/trace.h"

int CZELSysInfoCollectCrushLog::Execute() {
  ZEL_TRACE_IN("CZELSysInfoCollectCrushLog::Execute");
  utsname u{};
  int major = 0, minor = 0, build = 0;
  if (uname(&u) == 0) std::sscanf(u.release, "%d.%d.%d", &major, &minor, &build);
  ZEL_TRACE_MSG("CZELSysInfoCollectCrushLog::Execute",
                "Not collect OS Version.[%d.%d BuildNumber:%d PlatformId:%d]", major, minor, build, 0);
  return zel::ZELERROR_NO_ERROR;
}
