/*
 * Starts child processes through posix_spawn, waits for them against a deadline, and reads the
 * state, names, arguments and environment of processes from /proc. RunProcess ties the first two
 * together: it spawns, drains the child's output through a pipe, then reaps the child with
 * whatever time is left. WaitProcess reaps, so it suits only children of this process, while
 * WaitProcessGone merely observes and works for other pids too. Both sleep on a process descriptor
 * where one can be had and fall back to timed looks otherwise.
 */
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <thread>

#include "platform/atomic_file.h"

extern char** environ;

namespace zel {

// Returns the child's pid, which the caller must reap, or -1 with errno set.
pid_t SpawnProcess(const std::vector<std::string>& argv, const SpawnOptions& opts) {
  if (argv.empty()) {
    errno = EINVAL;
    return -1;
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // Inherited variables that extra_env also names are left out, so the child doesn't see two
  // values: PATH=/bin here and PATH=/opt in extra_env leave just PATH=/opt.
  std::vector<std::string> envs;
  for (char** e = environ; e && *e; ++e) {
    std::string kv(*e);
    auto eq = kv.find('=');
    std::string k = kv.substr(0, eq);
    if (opts.extra_env.count(k)) continue;
    envs.push_back(kv);
  }
  for (const auto& [k, v] : opts.extra_env) envs.push_back(k + "=" + v);
  // Pointers are taken only once envs is complete, since a growing vector moves its strings and
  // would leave them dangling.
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);

  int in_pipe[2] = {-1, -1};
  if (opts.stdin_data) {
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return -1;
    // Filled before the child starts, so the write can neither block nor
    // meet a reader that is already gone.
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    const std::string& data = *opts.stdin_data;
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::write(in_pipe[1], data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(in_pipe[1]);
    // A full pipe ends the loop above with data left over, and the spawn is refused rather than
    // passing on a truncated input. With Linux's usual 64 KiB pipe, 70000 bytes fail this way. The
    // write end is closed by now, so the child meets end of file after the data.
    if (done < data.size()) {
      ::close(in_pipe[0]);
      errno = E2BIG;
      return -1;
    }
  }

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // stdin_data wins over stdin_fd; with neither, the child reads end of file at once instead of
  // sharing the parent's input.
  if (in_pipe[0] >= 0)
    posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
  else if (opts.stdin_fd >= 0)
    posix_spawn_file_actions_adddup2(&fa, opts.stdin_fd, 0);
  else
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (opts.stdout_fd >= 0) posix_spawn_file_actions_adddup2(&fa, opts.stdout_fd, 1);
  // File actions run in the order added, so descriptor 1 is already the new output when it is
  // copied to 2.
  if (opts.stderr_to_stdout)
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
  else if (opts.stderr_fd >= 0)
    posix_spawn_file_actions_adddup2(&fa, opts.stderr_fd, 2);
  // The child gets standard input, output and error only, whatever a
  // descriptor's close-on-exec flag says.
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  // The directory changes before the program is executed, so a relative argv[0] with a slash is
  // resolved from working_dir.
  if (!opts.working_dir.empty())
    posix_spawn_file_actions_addchdir_np(&fa, opts.working_dir.c_str());

  posix_spawnattr_t at;
  posix_spawnattr_init(&at);
  // Blocked and ignored signals survive an exec; the child starts with an empty mask and default
  // handling instead of inheriting the parent's.
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (opts.new_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&at, flags);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&at, &none);
  posix_spawnattr_setsigdefault(&at, &all);

  pid_t pid = -1;
  int rc = std::strchr(argv[0].c_str(), '/')
               ? posix_spawn(&pid, argv[0].c_str(), &fa, &at, args.data(), envp.data())
               : posix_spawnp(&pid, argv[0].c_str(), &fa, &at, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&at);
  if (in_pipe[0] >= 0) ::close(in_pipe[0]);
  // posix_spawn returns its error instead of setting errno; it is stored after the clean-up calls,
  // which could overwrite it.
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return pid;
}

namespace {

// A descriptor that turns readable when the process ends; -1 when there is none.
int ProcessFd(pid_t pid) { return pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1; }

// Sleeps until the descriptor is readable or the deadline has come.
void AwaitFd(int fd, std::chrono::steady_clock::time_point deadline) {
  // Rounded up: 0.4 ms left becomes a 1 ms poll, where rounding down to 0 would make the caller's
  // loop spin until the deadline.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return;
  struct pollfd p{fd, POLLIN, 0};
  ::poll(&p, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), INT_MAX)));
}

}  // namespace

// Follows the shell's convention: exit code 3 gives 3, death by SIGKILL (9) gives 137.
static int DecodeStatus(int st) {
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

// A negative timeout waits without limit, zero looks once. Nullopt means the time ran out and the
// child is still unreaped; -1 means waitpid failed, as for a pid that is not a child.
std::optional<int> WaitProcess(pid_t pid, std::chrono::milliseconds timeout) {
  int st = 0;
  if (timeout.count() < 0) {
    for (;;) {
      pid_t r = waitpid(pid, &st, 0);
      if (r == pid) return DecodeStatus(st);
      if (r < 0 && errno != EINTR) return -1;
    }
  }
  // Woken by the end itself: the process descriptor turns readable when
  // the process ends. Without one, looks at growing intervals.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // -2 is not yet tried, -1 tried and unavailable. A child that has already ended costs no
  // descriptor.
  int fd = -2;  // opened at the first wait
  auto step = std::chrono::milliseconds(1);
  std::optional<int> rc;
  for (;;) {
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) {
      rc = DecodeStatus(st);
      break;
    }
    if (r < 0 && errno != EINTR) {
      rc = -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    if (fd == -2) fd = ProcessFd(pid);
    if (fd >= 0) {
      AwaitFd(fd, deadline);
      continue;
    }
    std::this_thread::sleep_for(step);
    // The steps run 1, 2, 4, 8, 16, 32 ms and then stay at 32.
    if (step < std::chrono::milliseconds(20)) step *= 2;
  }
  if (fd >= 0) ::close(fd);
  return rc;
}

// Output is appended to out, also when the run then times out. Returns the exit status as
// WaitProcess decodes it, or -1 when the spawn fails or the time runs out.
int RunProcess(const std::vector<std::string>& argv, std::string* out,
               std::chrono::milliseconds timeout, const SpawnOptions& opts_in) {
  SpawnOptions opts = opts_in;
  int pipefd[2] = {-1, -1};
  if (out) {
    if (pipe2(pipefd, O_CLOEXEC) != 0) return -1;
    opts.stdout_fd = pipefd[1];
  }
  pid_t pid = SpawnProcess(argv, opts);
  // The parent's copy of the write end must go, or the read below would never see end of file.
  if (out) ::close(pipefd[1]);
  if (pid < 0) {
    if (out) ::close(pipefd[0]);
    return -1;
  }
  auto deadline = std::chrono::steady_clock::now() + timeout;
  bool timed_out = false;
  if (out) {
    char buf[4096];
    for (;;) {
      int wait_ms = -1;
      if (timeout.count() >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
          timed_out = true;
          break;
        }
        wait_ms = static_cast<int>(left.count());
      }
      struct pollfd p{pipefd[0], POLLIN, 0};
      int pr = poll(&p, 1, wait_ms);
      if (pr < 0 && errno == EINTR) continue;
      if (pr == 0) {
        timed_out = true;
        break;
      }
      ssize_t n = ::read(pipefd[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      // End of file comes when the last holder of the write end closes it, which may be before the
      // child exits or, with descendants that inherited it, after.
      if (n <= 0) break;
      out->append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipefd[0]);
  }
  // The wait after the kill reaps the child, so no zombie stays behind.
  if (timed_out) {
    kill(pid, SIGKILL);
    WaitProcess(pid);
    return -1;
  }
  std::chrono::milliseconds left(-1);
  if (timeout.count() >= 0) {
    left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Clamped because WaitProcess takes a negative timeout as no limit. Of 500 ms with 480 spent
    // reading, 20 remain for the exit.
    if (left.count() < 0) left = std::chrono::milliseconds(0);
  }
  auto rc = WaitProcess(pid, left);
  if (!rc) {
    kill(pid, SIGKILL);
    WaitProcess(pid);
    return -1;
  }
  return *rc;
}

// Reaps nothing; a zombie counts as gone. The first look comes before the deadline check, so a
// zero timeout still gives an answer.
bool WaitProcessGone(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int fd = -2;  // opened at the first wait
  bool gone = false;
  for (;;) {
    if (!ProcessRunning(pid)) {
      gone = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    if (fd == -2) fd = ProcessFd(pid);
    if (fd >= 0)
      AwaitFd(fd, deadline);
    else
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
          std::chrono::milliseconds(50), deadline - std::chrono::steady_clock::now()));
  }
  if (fd >= 0) ::close(fd);
  return gone;
}

// Signal 0 only tests for existence, and EPERM means the process exists but belongs to someone
// else. A zombie still counts as alive. Zero and negative pids are turned away because kill would
// address process groups.
bool ProcessAlive(pid_t pid) {
  if (pid <= 0) return false;
  return kill(pid, 0) == 0 || errno == EPERM;
}

namespace {

// Empty when the file cannot be read: a process that ends meanwhile fails
// the read itself (ESRCH), which a stream would throw from.
std::string ReadProcFile(pid_t pid, const char* what) {
  std::string text;
  if (!ReadWholeFile("/proc/" + std::to_string(pid) + "/" + what, &text)) text.clear();
  return text;
}

// Each NUL ends an item: "a\0\0b\0" gives "a", "" and "b", with no empty item after the last NUL.
std::vector<std::string> SplitNul(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

bool ProcessRunning(pid_t pid) {
  if (!ProcessAlive(pid)) return false;
  // The state follows the name in parentheses, which may itself hold any byte.
  const std::string stat = ReadProcFile(pid, "stat");
  const std::size_t close = stat.rfind(')');
  // An unreadable state is a process reaped since the first look, unless
  // the process is still there.
  if (close == std::string::npos || close + 2 >= stat.size()) return ProcessAlive(pid);
  // In "7 (a) b) S 1" the last ')' is at index 7, so the state S is at 9; searching for the first
  // ')' would read 'b'.
  const char state = stat[close + 2];
  return state != 'Z' && state != 'X';
}

std::vector<ProcessEntry> ListProcesses() {
  std::vector<ProcessEntry> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string id = entry.path().filename().string();
    if (id.empty() || !std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c); })) continue;
    ProcessEntry e;
    e.pid = static_cast<pid_t>(std::stol(id));
    std::error_code lec;
    std::string exe = std::filesystem::read_symlink(entry.path() / "exe", lec).filename().string();
    // Linux adds this suffix to the link once the executable has been unlinked or replaced, so
    // "foo (deleted)" is listed as "foo".
    const std::string deleted = " (deleted)";
    if (!lec && exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
      exe.resize(exe.size() - deleted.size());
    if (!lec && !exe.empty()) {
      e.name = exe;
    } else {
      // Kernel threads and processes whose link may not be read end up here; the kernel cuts this
      // name to 15 characters.
      e.name = ReadProcFile(e.pid, "comm");
      while (!e.name.empty() && e.name.back() == '\n') e.name.pop_back();
    }
    if (e.name.empty()) continue;  // gone meanwhile
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<std::string> ProcessCommandLine(pid_t pid) { return SplitNul(ReadProcFile(pid, "cmdline")); }

std::optional<std::string> ProcessEnvironmentValue(pid_t pid, const std::string& name) {
  std::string text;
  if (!ReadWholeFile("/proc/" + std::to_string(pid) + "/environ", &text)) return std::nullopt;
  // The '=' must follow the name directly, so PATH does not match PATHEXT=x. "PATH=" yields an
  // empty string, unlike the nullopt of an absent variable.
  for (const std::string& kv : SplitNul(text))
    if (kv.size() > name.size() && kv.compare(0, name.size(), name) == 0 && kv[name.size()] == '=')
      return kv.substr(name.size() + 1);
  return std::nullopt;
}

}  // namespace zel
