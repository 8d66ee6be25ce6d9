#include "mechdriver/machine_components.h"

#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_job.h"
#include "mechdriver/machine_operation.h"
#include "mechdriver/machine_property.h"
#include "mechdriver/machine_fa.h"
#include "mechdriver/machine_request.h"
#include "mechdriver/printer_bidi.h"
#include "mechdriver/printer_queue.h"

// The request families join here as they are built.

std::unique_ptr<CPrinterBidi> CreatePrinterChannel() { return std::make_unique<CPrinterBidi>(); }

std::unique_ptr<CPrinterQueue> CreatePrinterQueue() { return std::make_unique<CPrinterQueue>(); }

std::unique_ptr<CMachineRequest> CreateMachineRequest(std::uint32_t family) {
  switch (family) {
    case ZEL_MC_FAMILY_RAW:
      return std::make_unique<CMachineRequest>();
    case ZEL_MC_FAMILY_OPERATION:
      return std::make_unique<CMachineOperation>();
    case ZEL_MC_FAMILY_PROPERTY:
      return std::make_unique<CMachineProperty>();
    case ZEL_MC_FAMILY_JOB:
      return std::make_unique<CMachineJob>();
    case ZEL_MC_FAMILY_FA:
      return std::make_unique<CMachineFA>();
    default:
      return nullptr;
  }
}
