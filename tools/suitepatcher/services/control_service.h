#pragma once
// Stopping and starting one of the suite's services through the service
// manager's stand-in, waiting as the updater must before it touches files.
#include <chrono>
#include <string_view>

namespace zel::patcher {

inline constexpr int kServicePolls = 600;                        // status polls, and process polls
inline constexpr std::chrono::milliseconds kServicePoll{100};    // between polls

// Registry key of the updater's settings. "ServiceWaitTime" (DWORD,
// milliseconds): how long it waits for a service to reach the state it
// asked for, and for a stopped service's process to end (default
// kServicePolls polls, 60 seconds). "ServicePollTime" (DWORD, 1 to 1000
// milliseconds): the time between two polls of such a wait (default
// kServicePoll).
inline constexpr const char16_t* kSuitePatcherSettingsKey = u"Software\\Norvo\\Norvo QM-8200\\SuitePatcher";

// The time between polls: the settings' ServicePollTime when given, else kServicePoll.
std::chrono::milliseconds ServicePoll();
// The polls of each wait: the settings' ServiceWaitTime (else the 60
// seconds of kServicePolls polls of kServicePoll) in polls of ServicePoll().
int ServicePolls();

// 0 when the service is stopped and its process has ended; 1 otherwise.
int StopSuiteService(const char* name);
// 0 when the service runs (a running one is left alone); 1 otherwise. A
// started service gets ServicePolls() polls to report running.
int StartSuiteService(const char* name);

}  // namespace zel::patcher
