#pragma once
// Registry key of the print service's settings. "LogSwitchFile": the file
// whose existence at start switches the diagnostic output on (default
// ZELCPS.LOG in the machine root). "WorkerIdleWait" (DWORD, milliseconds):
// the worker threads' wait after a round without work (default 3000).
// "WorkerBusyWait" (DWORD, milliseconds): their wait between rounds once a
// page is taken (default 500 for the requests, 400 for the notices, 300
// for the page data).
inline constexpr const char16_t* kZELCPSSettingsKey = u"Software\\Norvo\\Norvo QM-8200\\StationAgent";
