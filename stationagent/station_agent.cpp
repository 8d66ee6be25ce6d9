/*
 * Runs the agent as a single-instance service: it claims a named mutex, starts the facade and the
 * alert program, and keeps the system awake while running. Release can come from the service's
 * stop callback, a failed start or the SIGHUP thread, so it is serialised and must tolerate being
 * repeated.
 */
#include "stationagent/station_agent.h"

#include <signal.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <thread>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "platform/named_objects.h"
#include "platform/process.h"
#include "platform/service_host.h"
#include "platform/system_control.h"
#include "platform/text.h"
#include "stationagent/cps_facade.h"
#include "stationagent/cps_rpc_server.h"

using namespace zel;

namespace {

constexpr std::uint32_t kModuleAlertProgram = 19;
// Execution-state words of the keep-awake traces.
constexpr unsigned kStateContinuous = 0x80000000u;
constexpr unsigned kStateSystemRequired = 0x1u;

unsigned KeepAwake(bool keep) {
  // Gives the word for the trace: 80000001 when the keep-awake request took effect, otherwise
  // 80000000.
  return KeepSystemAwake(keep) ? (kStateContinuous | kStateSystemRequired) : kStateContinuous;
}

// Starts the resident alert program; it runs on after this process.
int StartAlertProgram() {
  char16_t path[kZELPathChars] = {};
  const int err = ZELUtilGetModulePath(ZELSide_Operator, kModuleAlertProgram, 1, path);
  // An empty path without an error code also counts as failure and becomes ZELERROR_PARAMETER.
  if (err != ZELERROR_NO_ERROR || !path[0]) {
    ZEL_TRACE_WORD("nErr == ZELERROR_NO_ERROR", "bail");
    return err != ZELERROR_NO_ERROR ? err : ZELERROR_PARAMETER;
  }
  const pid_t pid = SpawnProcess({ToUtf8(path)});
  if (pid <= 0) {
    ZEL_TRACE_WORD("bRet == TRUE", "bail");
    return ZELERROR_SYSTEM;
  }
  // Reaped when it ends, without waiting for it here.
  std::thread([pid] { WaitProcess(pid); }).detach();
  return ZELERROR_NO_ERROR;
}

}  // namespace

// The user ID makes the limit one instance per user; user 1000 gets a name ending in ".1000".
std::string StationAgentMutexName() { return "MutexOfDoubleWakeupStopperForQM8200." + std::to_string(::getuid()); }

int StationAgentStart() {
  CZELCPSFacade* facade = CZELCPSFacade::GetInstance();
  int rc = facade ? facade->Initialize() : ZELERROR_MEMORY;
  // The alert program starts only after the facade is initialised; failure of either step releases
  // everything.
  if (rc == ZELERROR_NO_ERROR) rc = StartAlertProgram();
  if (rc != ZELERROR_NO_ERROR) StationAgentRelease();
  return rc;
}

void StationAgentRelease() {
  static std::mutex release_lock;
  std::lock_guard lk(release_lock);
  // The RPC server goes first, since its procedures call into the facade.
  CZELCPSRPCServer::DeleteInstance();
  CZELCPSFacade::DeleteInstance();
}

int StationAgentMain() {
  // SIGHUP is taken by a thread of its own; every later thread keeps it
  // blocked.
  sigset_t hup;
  sigemptyset(&hup);
  sigaddset(&hup, SIGHUP);
  // Must precede thread creation, because threads inherit the signal mask of their creator.
  pthread_sigmask(SIG_BLOCK, &hup, nullptr);

  bool existed = false;
  std::unique_ptr<NamedMutex> mutex = NamedMutex::Create(StationAgentMutexName(), &existed);
  if (!mutex || existed) {
    ZEL_TRACE_WORD("ERROR_ALREADY_EXISTS != ::GetLastError()", "bail");
    return 1;
  }
  mutex->Lock(0);

  std::thread([hup] {
    int sig = 0;
    while (sigwait(&hup, &sig) != 0) {
    }
    // Log-off: the server and the facade go at once, then the program ends.
    StationAgentRelease();
    ::kill(::getpid(), SIGTERM);
  }).detach();

  ServiceCallbacks cb;
  cb.report_status = false;
  cb.start = [] { return StationAgentStart() == ZELERROR_NO_ERROR ? 0 : 1; };
  cb.stop = [] { StationAgentRelease(); };
  cb.running = [] {
    ZEL_TRACE_MSG("CZELVovudiRiridodUri::InitInstance", "SetThreadExecutionState() ret[%x]", KeepAwake(true));
  };
  const int rc = RunService("StationAgent", cb);

  mutex->Unlock();
  mutex.reset();
  ZEL_TRACE_MSG("CZELVovudiRiridodUri::~CZELVovudiRiridodUri", "SetThreadExecutionState() ret[%x]", KeepAwake(false));
  return rc;
}
