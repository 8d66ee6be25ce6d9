#pragma once
// What the StationCore tests share: waiting on a condition, the argument
// recorder's file, and the state of this process's module (endpoint,
// LinkPeer's listeners, threads).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "platform/root.h"
#include "station/station_settings.h"
#include "stationagent/cps_settings.h"
#include "testsupport/staged_root.h"
#include "testsupport/wait_for.h"

namespace stationtest {

namespace fs = std::filesystem;

inline bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  return zel::test::WaitFor(cond, limit, std::chrono::milliseconds(10));
}

// A wait of StationCore's settings in milliseconds on the present root.
inline bool StationSetting(const char16_t* name, int ms) {
  using zel::RegHive, zel::RegResult, zel::RegValue;
  if (zel::RegCreateKey(RegHive::LocalMachine, kZELStationSettingsKey) != RegResult::Ok) return false;
  return zel::RegSetValue(RegHive::LocalMachine, kZELStationSettingsKey, name,
                          RegValue::DWord(static_cast<std::uint32_t>(ms))) == RegResult::Ok;
}

// StationCore's status polls on the present root (read when a printer's
// polling starts): a quarter of its 5 and 2 seconds unless a test asks for
// others.
inline bool StationPolls(int normal_ms = 1250, int printing_ms = 500) {
  return StationSetting(u"StatusPollInterval", normal_ms) &&
         StationSetting(u"PrintingStatusPollInterval", printing_ms);
}

// How long StationCore's probe of a control PC waits for its reply, on the
// present root (read at each probe): 2 seconds unless a test asks for
// another.
inline bool StationProbeWait(int ms) { return StationSetting(u"DiscoveryReplyWait", ms); }

// How often StationCore probes a control PC for being reachable, on the
// present root (read when a printer's probing starts): 5 seconds unless a
// test asks for another.
inline bool StationReachableChecks(int ms) { return StationSetting(u"ReachableCheckInterval", ms); }

// StationAgent's worker threads on the present root (read when they start):
// a round every half second while idle instead of every 3 seconds, so a
// task's first request leaves that much sooner.
inline bool AgentIdleWait(int ms = 500) {
  using zel::RegHive, zel::RegResult, zel::RegValue;
  if (zel::RegCreateKey(RegHive::LocalMachine, kZELCPSSettingsKey) != RegResult::Ok) return false;
  return zel::RegSetValue(RegHive::LocalMachine, kZELCPSSettingsKey, u"WorkerIdleWait",
                          RegValue::DWord(static_cast<std::uint32_t>(ms))) == RegResult::Ok;
}

// StationAgent's worker threads on the present root (read when they start):
// a round every `ms` once a page is taken, instead of each worker's own
// half second and less.
inline bool AgentBusyWait(int ms) {
  using zel::RegHive, zel::RegResult, zel::RegValue;
  if (zel::RegCreateKey(RegHive::LocalMachine, kZELCPSSettingsKey) != RegResult::Ok) return false;
  return zel::RegSetValue(RegHive::LocalMachine, kZELCPSSettingsKey, u"WorkerBusyWait",
                          RegValue::DWord(static_cast<std::uint32_t>(ms))) == RegResult::Ok;
}

// What the argument recorder wrote: one argument vector per start.
inline std::vector<std::vector<std::string>> Records(const fs::path& file) {
  std::vector<std::vector<std::string>> out;
  if (!fs::exists(file)) return out;
  std::vector<std::string> current;
  std::istringstream in(zel::test::ReadFile(file));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) {
      out.push_back(current);
      current.clear();
    } else {
      current.push_back(line);
    }
  }
  return out;
}

inline bool EndpointExists() { return fs::exists(zel::PipeFolder() / "QM8200_CLIENT_RPC_SERVER"); }

// Inodes of this process's sockets.
inline std::set<unsigned long> OwnSockets() {
  std::set<unsigned long> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code rl;
    const std::string target = fs::read_symlink(e.path(), rl).string();
    if (!rl && target.rfind("socket:[", 0) == 0) out.insert(std::stoul(target.substr(8)));
  }
  return out;
}

// True when a socket of this process is bound to the port in the table
// (/proc/net/tcp and the like); for TCP only a listening one counts.
inline bool OwnSocketOnPort(const char* table, int port, bool tcp) {
  const auto own = OwnSockets();
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retr, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
    const auto colon = local.rfind(':');
    if (colon == std::string::npos) continue;
    if (std::stoi(local.substr(colon + 1), nullptr, 16) != port) continue;
    if (tcp && state != "0A") continue;
    if (own.count(std::stoul(inode))) return true;
  }
  return false;
}

inline bool ListensTcp(int port) {
  return OwnSocketOnPort("/proc/net/tcp", port, true) || OwnSocketOnPort("/proc/net/tcp6", port, true);
}
inline bool BoundUdp(int port) {
  return OwnSocketOnPort("/proc/net/udp", port, false) || OwnSocketOnPort("/proc/net/udp6", port, false);
}

// Threads of this process, by name; the sanitizers' own helper threads
// (which start when they please) are left out.
inline std::vector<std::string> Threads() {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/task", ec)) {
    std::ifstream in(e.path() / "comm");
    std::string name;
    std::getline(in, name);
    if (name.rfind("tsan", 0) == 0 || name.rfind("asan", 0) == 0 || name.rfind("lsan", 0) == 0) continue;
    out.push_back(name);
  }
  return out;
}

inline std::size_t ThreadCount() { return Threads().size(); }

// The module's own pieces that run while it is initialised.
inline bool NothingRunning() {
  return !EndpointExists() && !ListensTcp(32200) && !ListensTcp(32201) && !BoundUdp(32200);
}
inline bool AllRunning() { return EndpointExists() && ListensTcp(32200) && ListensTcp(32201) && BoundUdp(32200); }

}  // namespace stationtest
