#pragma once
// Starting outside programs with argument vectors (never through a shell).
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zel {

struct SpawnOptions {
  std::string working_dir;                         // empty: inherit
  std::map<std::string, std::string> extra_env;    // added to/overriding the environment
  bool new_session = false;                        // detach from the controlling terminal
  int stdin_fd = -1;                               // -1: /dev/null
  int stdout_fd = -1;                              // -1: inherit
  int stderr_fd = -1;                              // -1: inherit
  // Text fed to standard input through a pipe that is then closed (the
  // child reads it, then end of file). At most the pipe's capacity (64 KiB);
  // more fails the start with E2BIG. Takes precedence over stdin_fd.
  std::optional<std::string> stdin_data;
  bool stderr_to_stdout = false;                   // standard error joins standard output
};

// Starts argv[0] (searched on PATH when it has no slash). The child gets no
// descriptor but standard input, output and error. Returns the process id, or
// -1 with errno set.
pid_t SpawnProcess(const std::vector<std::string>& argv, const SpawnOptions& opts = {});

// Waits for the process to end. Returns its exit code (128 + signal when it
// was killed), or nullopt on time-out. A negative timeout waits forever.
std::optional<int> WaitProcess(pid_t pid, std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

// Runs a program to its end, collecting standard output. Returns the exit code
// or -1 when it could not start or did not end in time (then it is killed).
int RunProcess(const std::vector<std::string>& argv, std::string* out = nullptr,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(-1),
               const SpawnOptions& opts = {});

// Waits until the process no longer runs (it may be left to be reaped by
// its parent), whether it is this one's child or not: false when it still
// runs at the time-out.
bool WaitProcessGone(pid_t pid, std::chrono::milliseconds timeout);

// True while a process with that id runs.
bool ProcessAlive(pid_t pid);
// True while it runs and has not ended as a zombie waiting to be reaped.
bool ProcessRunning(pid_t pid);

// The process list, from /proc: each process's id and program name (the
// file name of its program, else the kernel's short name).
struct ProcessEntry {
  pid_t pid = 0;
  std::string name;
};
std::vector<ProcessEntry> ListProcesses();
// The command line of a running process, argument by argument.
std::vector<std::string> ProcessCommandLine(pid_t pid);
// A variable of a process's environment; nullopt when it is unset or the
// environment cannot be read.
std::optional<std::string> ProcessEnvironmentValue(pid_t pid, const std::string& name);

}  // namespace zel
