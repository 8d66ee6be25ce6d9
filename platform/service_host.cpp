#include "platform/service_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/eventlog.h"
#include "platform/root.h"

namespace zel {

namespace {

// Write end of the running host's stop pipe, -1 while none runs.
std::atomic<int> g_stop_fd{-1};

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  const int fd = g_stop_fd.load();
  if (fd >= 0) {
    const char b = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &b, 1);
  }
  errno = saved;
}

// The stop control, whichever thread the signal meets. The host thread (and
// every thread started from it) blocks the signals and reads them from a
// signalfd; a thread that existed before the host and never blocked them
// runs the handler, which wakes the host through a pipe, instead of the
// default action that would end the process.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
    sig_fd_ = ::signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK);
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
    g_stop_fd = pipe_[1];
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigfillset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, &old_term_);
    sigaction(SIGINT, &sa, &old_int_);
  }
  ~StopSignals() {
    g_stop_fd = -1;
    sigaction(SIGTERM, &old_term_, nullptr);
    sigaction(SIGINT, &old_int_, nullptr);
    for (int fd : {sig_fd_, pipe_[0], pipe_[1]})
      if (fd >= 0) ::close(fd);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Blocks until a stop signal arrives.
  void Wait() {
    if (sig_fd_ < 0 && pipe_[0] < 0) {
      int sig = 0;
      while (sigwait(&set_, &sig) != 0) {
      }
      return;
    }
    pollfd fds[2] = {{sig_fd_, POLLIN, 0}, {pipe_[0], POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        int sig = 0;
        while (sigwait(&set_, &sig) != 0) {
        }
        return;
      }
      signalfd_siginfo info;
      if ((fds[0].revents & POLLIN) && ::read(sig_fd_, &info, sizeof info) == sizeof info) return;
      char b;
      if ((fds[1].revents & POLLIN) && ::read(pipe_[0], &b, 1) == 1) return;
    }
  }

 private:
  sigset_t set_;
  int sig_fd_ = -1;
  int pipe_[2] = {-1, -1};
  struct sigaction old_term_ {};
  struct sigaction old_int_ {};
};

std::filesystem::path StatusFile(const std::string& service_name) {
  return RunFolder() / "services" / (service_name + ".status");
}

}  // namespace

std::string ServicePidFile(const std::string& service_name) {
  return (RunFolder() / "services" / (service_name + ".pid")).string();
}

int SendServiceStop(const std::string& service_name, pid_t* pid) {
  long value = 0;
  {
    std::ifstream f(ServicePidFile(service_name));
    if (!(f >> value) || value <= 0) return ESRCH;
  }
  if (::kill(static_cast<pid_t>(value), SIGTERM) != 0) return errno;
  if (pid) *pid = static_cast<pid_t>(value);
  return 0;
}

void ReportServiceStatus(const std::string& service_name, const ServiceStatus& status) {
  EnsureFolder(RunFolder() / "services");
  auto file = StatusFile(service_name);
  auto tmp = file;
  tmp += ".~" + std::to_string(getpid());
  {
    std::ofstream f(tmp, std::ios::trunc);
    f << static_cast<int>(status.state) << " " << status.exit_code << " " << status.check_point << " "
      << status.wait_hint << "\n";
    if (!f) return;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
}

std::optional<ServiceStatus> ReadServiceStatus(const std::string& service_name) {
  std::ifstream f(StatusFile(service_name));
  int state = 0;
  ServiceStatus s;
  if (!(f >> state >> s.exit_code >> s.check_point >> s.wait_hint)) return std::nullopt;
  if (state < 1 || state > 4) return std::nullopt;
  s.state = static_cast<ServiceState>(state);
  return s;
}

int RunService(const std::string& service_name, const ServiceCallbacks& cb) {
  StopSignals stop_signals;

  auto report = [&](ServiceState state, int exit_code) {
    if (cb.report_status) ReportServiceStatus(service_name, {state, exit_code, 0, 0});
  };
  report(ServiceState::StartPending, 0);
  int rc = cb.start ? cb.start() : 0;
  if (rc != 0) {
    ReportEvent(service_name, EventType::Error, 0,
                "Service failed to start (" + std::to_string(rc) + ")");
    report(ServiceState::Stopped, rc);
    return rc;
  }
  EnsureFolder(RunFolder() / "services");
  std::string pid_file = ServicePidFile(service_name);
  {
    std::ofstream f(pid_file, std::ios::trunc);
    f << getpid() << "\n";
  }
  if (cb.report_status) ReportEvent(service_name, EventType::Information, 0, "Service started");
  report(ServiceState::Running, 0);
  if (cb.running) cb.running();

  stop_signals.Wait();
  if (cb.stop) cb.stop();
  report(ServiceState::StopPending, 0);
  std::error_code ec;
  std::filesystem::remove(pid_file, ec);
  if (cb.report_status) ReportEvent(service_name, EventType::Information, 0, "Service stopped");
  report(ServiceState::Stopped, 0);
  return 0;
}

}  // namespace zel
