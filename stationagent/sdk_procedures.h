#pragma once
// The server side of the SDK interface: one routine per procedure, each run
// under the process-wide procedure lock.
#include "platform/rpc_interface.h"

const zel::rpc::Interface& SdkServerInterface();
