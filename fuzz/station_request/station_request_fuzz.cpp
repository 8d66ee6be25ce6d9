// The arguments of a request to StationCore's client interface or to a
// client interface library's callback interface, unmarshalled by the
// procedure's stub: the first byte chooses the procedure (0 to 39 the
// module's, 40 the callback), the rest is the body. The stubs are bound to
// stand-in routines that marshal what they received again: a body the stub
// accepts is exactly its arguments' bytes, and its reply decodes as the
// client decodes it.
#include "fuzz/fuzz_support.h"
#include "fuzz/rpc_standin.h"
#include "platform/rpc_procedure.h"
#include "station/client_rpc_interface.h"

namespace {

namespace cr = clientrpc;

using zel::fuzz::StandinOf;

const zel::fuzz::StandinEntry kProcedures[] = {
    StandinOf<cr::GetCallbackIndex>(),   StandinOf<cr::RegisterCallback>(),
    StandinOf<cr::UnregisterCallback>(), StandinOf<cr::GetClientIndex>(),
    StandinOf<cr::BeginUtilization>(),   StandinOf<cr::QuitUtilization>(),
    StandinOf<cr::ConnectPrinter>(),     StandinOf<cr::GetStatus>(),
    StandinOf<cr::GetStatusDirectly>(),  StandinOf<cr::UpdateStatus>(),
    StandinOf<cr::IsConnected>(),        StandinOf<cr::SearchPrinterID>(),
    StandinOf<cr::AddObserver>(),        StandinOf<cr::RemoveObserver>(),
    StandinOf<cr::RemoveAllObservers>(), StandinOf<cr::GetPollingInterval>(),
    StandinOf<cr::BeginPrint>(),         StandinOf<cr::EndPrint>(),
    StandinOf<cr::RegisterPrinter>(),    StandinOf<cr::UnregisterPrinter>(),
    StandinOf<cr::GetPrinterState>(),    StandinOf<cr::GetLocalIP>(),
    StandinOf<cr::SetLocalIP>(),         StandinOf<cr::GetPrinters>(),
    StandinOf<cr::SearchNewPrinter>(),   StandinOf<cr::ReplyEvent>(),
    StandinOf<cr::SetEventReceiver>(),   StandinOf<cr::OrderMaintenance>(),
    StandinOf<cr::OrderMaintenanceAsync>(), StandinOf<cr::CtrlPCTime>(),
    StandinOf<cr::Lock>(),               StandinOf<cr::Unlock>(),
    StandinOf<cr::StartCtrlPC>(),        StandinOf<cr::Checkup>(),
    StandinOf<cr::SendProductData>(),    StandinOf<cr::SendPrintData>(),
    StandinOf<cr::CtrlPrintStatus>(),    StandinOf<cr::PrinterRequest>(),
    StandinOf<cr::OrderUniversal>(),     StandinOf<cr::OrderUniversalAsync>(),
    StandinOf<cr::ClientCallback>(),
};
static_assert(std::size(kProcedures) == cr::kProcedureCount + cr::kCallbackProcedureCount);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zel::fuzz::CheckStandinInput(kProcedures, data, size);
}
