#pragma once
// The spooler queue a printer name (UTF-8) stands for.
#include "platform/spooler.h"

namespace qm_nbapi {

// False when there is no such queue.
bool LookUpQueue(const char* printer_name, zel::spooler::PrinterInfo* info);

}  // namespace qm_nbapi
