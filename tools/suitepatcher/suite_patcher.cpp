/*
 * Runs one update from the parsed switches, in an order that matters: services are stopped and
 * programs ended before the copy, so the files are not in use when replaced. Failures in stopping,
 * ending, copying, restarting or rebooting are remembered and the run goes on, giving exit code 1
 * at the end. Missing source or destination, or a failed optional process, ends the run at once.
 */
#include "tools/suitepatcher/suite_patcher.h"

#include "platform/system_control.h"
#include "tools/suitepatcher/copy/copy_files.h"
#include "tools/suitepatcher/optional/kick_process.h"
#include "tools/suitepatcher/patch_trace.h"
#include "tools/suitepatcher/services/control_service.h"

namespace zel::patcher {

int RunSuitePatcher(int argc, char** argv, const CloseWindowOfClass& close_window) {
  PatchTrace("[SuitePatcher] start\n");
  const PatchOptions o = ParsePatchOptions(argc, argv);
  if (!o.source || !o.dest) {
    // No box: a service without a desktop starts us, a box would hold us for good.
    PatchTrace("%s", UsageText(argc > 0 ? argv[0] : "SuitePatcher").c_str());
    PatchTrace("[SuitePatcher] end\n");
    return 1;
  }
  // Looked up once, so both groups of optional processes use the same folder although the copy
  // runs between them.
  const auto exe_folder = OptionalExeFolder();
  // A failure here leaves before any service or file has been touched.
  if (ExecuteOptionalProcesses("before", exe_folder) != 0) {
    PatchTrace("[SuitePatcher] error ExecuteOptionalProcesses()\n");
    return 1;
  }
  bool failed = false;
  PatchTrace("[SuitePatcher] stop service\n");
  for (const char* name : o.services) {
    if (StopSuiteService(name) != 0) {
      PatchTrace("[SuitePatcher] error (stop service) %s\n", name);
      failed = true;
    }
  }
  PatchTrace("[SuitePatcher] kill process\n");
  for (const char* value : o.processes) {
    if (EndSuiteProcess(value, close_window) != 0) {
      PatchTrace("[SuitePatcher] error (kill process) %s\n", value);
      failed = true;
    }
  }
  PatchTrace("[SuitePatcher] copy files\n");
  if (CopyFiles(o.source, o.dest, o.data, o.backup) != 0) {
    PatchTrace("[SuitePatcher] error (copy files)\n");
    failed = true;
  }
  if (ExecuteOptionalProcesses("after", exe_folder) != 0) {
    PatchTrace("[SuitePatcher] error ExecuteOptionalProcesses()\n");
    return 1;
  }
  // With a reboot requested the services stay stopped; otherwise each named one is started, even
  // if it was not running before the update.
  if (o.reboot) {
    if (RebootSystem(o.force) != 0) {
      PatchTrace("RAVUzizUra::ShutdownWindows() AdjustTokenPrivileges() error\n");
      failed = true;
    }
  } else {
    PatchTrace("[SuitePatcher] start service\n");
    for (const char* name : o.services) {
      if (StartSuiteService(name) != 0) {
        PatchTrace("[SuitePatcher] error (start service)\n");
        failed = true;
      }
    }
  }
  PatchTrace("[SuitePatcher] end\n");
  return failed ? 1 : 0;
}

}  // namespace zel::patcher
