#pragma once
// The completion notice of a print item to the SDK client that sent it
// (callback procedure 0), and the print service's diagnostic outputs.
#include <cstdint>
#include <filesystem>

class CZELCPSPrinter;

namespace cpsnotice {

using Call = int (*)(std::int32_t connection, std::int32_t printer, std::int16_t type, std::int32_t task,
                     std::int32_t page);

// The client's answer (0 taken), -1009 when the call failed in the RPC run
// time. A connection the printer no longer has open is traced and counts as
// sent: its client is gone for good and its items must still complete.
int Send(CZELCPSPrinter* printer, std::int32_t connection, std::int16_t type, std::int32_t task, std::int32_t page);

// Replaces the callback call (tests); null restores it.
void SetCallForTest(Call call);

}  // namespace cpsnotice

namespace cpsdiag {

// Whether the diagnostic outputs are written: the switch file existed when
// the facade started (the facade sets it once, at its start).
bool IsOn();
void SetOn(bool on);

// Registry values under the print service's key, defaults in the machine
// root: "ToServerFolder" (ZELCPS-ToServer) for the product copies and
// "InputRequestFile" (ZELPSInputRequest.txt) for the task report.
std::filesystem::path ProductFolder();
std::filesystem::path TaskReportFile();

}  // namespace cpsdiag
