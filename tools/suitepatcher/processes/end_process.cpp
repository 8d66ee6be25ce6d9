/*
 * Ends a program by asking its window to close or, failing that, by killing its processes. When
 * the window callback reports success, the process list is not touched. Otherwise the list is
 * walked, and a process is killed only if its name equals the value and OfThisRoot ties it to this
 * machine root.
 */
#include "tools/suitepatcher/processes/end_process.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/path_contain.h"
#include "platform/process.h"
#include "platform/root.h"

namespace zel::patcher {

namespace {

namespace fs = std::filesystem;

constexpr auto kEndWait = std::chrono::milliseconds(60000);
constexpr int kGonePolls = 600;
constexpr auto kGonePoll = std::chrono::milliseconds(100);

// Only programs of this machine root: their ZEL_ROOT, or their program file below it.
bool OfThisRoot(pid_t pid, const fs::path& root) {
  // A ZEL_ROOT that is missing, empty or names another folder does not rule the process out; its
  // program file is still checked.
  if (const auto value = ProcessEnvironmentValue(pid, "ZEL_ROOT")) {
    if (!value->empty() && CanonicalPath(*value) == root) return true;
  }
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return !ec && IsStrictlyInside(exe, root);
}

}  // namespace

int EndSuiteProcess(const char* value, const CloseWindowOfClass& close_window) {
  if (!value) return 1;
  if (close_window && close_window(value)) return 0;
  std::error_code ec;
  if (!fs::is_directory("/proc", ec)) return 1;
  const fs::path root = CanonicalPath(MachineRoot());
  for (const ProcessEntry& entry : ListProcesses()) {
    // The updater skips itself, since its own name could match.
    if (entry.pid == ::getpid() || entry.name != value || !OfThisRoot(entry.pid, root)) continue;
    if (::kill(entry.pid, SIGKILL) != 0) break;  // one that cannot be ended ends the walk
    const auto until = std::chrono::steady_clock::now() + kEndWait;
    while (ProcessRunning(entry.pid) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Adds up to 600 x 100 ms = 60 s to the 60 s above for each process.
    for (int poll = 0; poll < kGonePolls && ProcessRunning(entry.pid); ++poll) std::this_thread::sleep_for(kGonePoll);
  }
  return 0;
}

}  // namespace zel::patcher
