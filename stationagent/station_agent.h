#pragma once
// The program shell of StationAgent: start, end and log-off.
#include <string>

// Name of the single-instance mutex of the user running the program.
std::string StationAgentMutexName();

// Starts the facade and the alert program (what the hidden window's
// creation does): 0, or the failing step's code with everything it made
// released again.
int StationAgentStart();
// Releases the SDK RPC server and the facade (what the window's end and
// the log-off do); a second call finds both gone.
void StationAgentRelease();

// The whole program: 0 after a clean stop, 1 when the start failed or
// another instance runs.
int StationAgentMain();
