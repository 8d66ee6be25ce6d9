#pragma once
// The server side of the SDK interface: one routine per procedure, each run
// under the process-wide procedure lock.
#include <mutex>

#include "platform/rpc_interface.h"

const zel::rpc::Interface& SdkServerInterface();

// Holds the procedure lock: no procedure runs meanwhile.
std::unique_lock<std::mutex> LockSdkProcedures();
