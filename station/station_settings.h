#pragma once
// Settings of the client module, read from the registry key below: the
// program that shows a help topic, and the names under which the
// maintenance application knows the two hidden user levels.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char16_t* kZELStationSettingsKey = u"Software\\Norvo\\Norvo QM-8200\\StationCore";

// "HelpViewer": a program started with the topic path as its one argument.
std::string HelpViewerProgram();
// "LevelName92" and "LevelName93"; empty for another level.
std::string HiddenLevelName(int level);

// Each printer's status poll, in milliseconds: "StatusPollInterval"
// (5000 unless set) and, while the printer prints,
// "PrintingStatusPollInterval" (2000 unless set); a number (DWORD or
// text) below 50 counts as 50, one that is no number as unset.
std::chrono::milliseconds StatusPollInterval(bool printing);
// How long a probe of a control PC waits for its reply before the control
// PC counts as disconnected: "DiscoveryReplyWait" (2000 unless set), read
// as the polls are.
std::chrono::milliseconds DiscoveryReplyWait();
// How often each printer's control PC is probed for being reachable:
// "ReachableCheckInterval" (5000 unless set), read as the polls are.
std::chrono::milliseconds ReachableCheckInterval();

// A number of the maintenance settings file: decimal, or hexadecimal
// after "0x"; blanks around it are ignored.
bool ReadSettingNumber(std::u16string text, std::int32_t& out);

// Starts a program with an argument vector and reaps it when it ends,
// without waiting for it. 0, or -1001 when it cannot be started.
int StartDetachedProgram(const std::vector<std::string>& argv);
