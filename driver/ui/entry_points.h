#pragma once
// What the entry points of the driver user interface share.
#include "driver/support/driver_ui_abi.h"

namespace zel::drvui {

// The module's own handle, stored at process attach.
void* ModuleHandle();

}  // namespace zel::drvui
