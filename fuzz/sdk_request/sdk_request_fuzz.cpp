// The arguments of a request to the print service's SDK interface or to an
// SDK client's callback interface, unmarshalled by the procedure's stub:
// the first byte chooses the procedure (0 to 22 the service's, 23 to 26 the
// callbacks), the rest is the body. The stubs are bound to stand-in
// routines that marshal what they received again: a body the stub accepts
// is exactly its arguments' bytes, and its reply decodes as the client
// decodes it.
#include "fuzz/fuzz_support.h"
#include "fuzz/rpc_standin.h"
#include "platform/rpc_procedure.h"
#include "stationagent/sdk_interface.h"

namespace {

using namespace zel::rpc;
namespace sdk = cpssdk;

using zel::fuzz::StandinOf;

const zel::fuzz::StandinEntry kProcedures[] = {
    StandinOf<sdk::GetClientIndex>(),
    StandinOf<sdk::Connect>(),
    StandinOf<sdk::Disconnect>(),
    StandinOf<sdk::BeforeDisconnect>(),
    StandinOf<sdk::OpenPrinter>(),
    StandinOf<sdk::ClosePrinter>(),
    StandinOf<sdk::GetLockedTaskID>(),
    StandinOf<sdk::LockPrinterQue>(),
    StandinOf<sdk::UnLockPrinterQue>(),
    StandinOf<sdk::GetPrinterNum>(),
    StandinOf<sdk::GetPrinterList>(),
    StandinOf<sdk::GetPrintCountInformation>(),
    StandinOf<sdk::SetPrinterEventReaction>(),
    StandinOf<sdk::PrintPage>(),
    StandinOf<sdk::PrintCancel>(),
    StandinOf<sdk::MoveUpSorterTray>(),
    StandinOf<sdk::PrintStop>(),
    StandinOf<sdk::PrintResume>(),
    StandinOf<sdk::PrinterIsSelfOperation>(),
    StandinOf<sdk::GetPageInformation>(),
    StandinOf<sdk::GetPrinterInformation>(),
    StandinOf<sdk::GetPrinterStatus>(),
    StandinOf<sdk::ConnectPrinter>(),
    StandinOf<sdk::CallbackProcessState>(),
    StandinOf<sdk::CallbackPrinterEvent>(),
    StandinOf<sdk::CallbackStateChange>(),
    StandinOf<sdk::CallbackAlive>(),
};
static_assert(std::size(kProcedures) == sdk::kProcedureCount + sdk::kCallbackProcedureCount);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zel::fuzz::CheckStandinInput(kProcedures, data, size);
}
