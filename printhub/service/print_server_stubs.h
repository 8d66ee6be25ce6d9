#pragma once
// The print server's interface as the server registers it.
#include "printhub/service/print_server_interface.h"

namespace printserver {
extern const Interface kServerInterface;
}
