// Document events: DC creation and reset, document start and end, and the
// start of the job's helper programs once the job exists.
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/record_bytes.h"
#include "driver/support/entry_settings.h"
#include "driver/support/job_prepare.h"
#include "driver/support/status_monitor.h"
#include "driver/ui/entry_points.h"
#include "platform/global_memory.h"
#include "platform/module_loader.h"

using namespace zel::drvui;

namespace {

// Cuts the list at commas, drops leading spaces and tests each part's start, with case mattering:
// "LPT1:, WSD-1" gives "LPT1:" and then "WSD-1", which matches.
bool HasWsdPort(const std::u16string& ports) {
  std::size_t at = 0;
  // The last part sets end to the size, so at becomes size + 1 and the loop ends; an empty list is
  // one empty part and gives false.
  while (at <= ports.size()) {
    std::size_t end = ports.find(u',', at);
    if (end == std::u16string::npos) end = ports.size();
    std::u16string port = ports.substr(at, end - at);
    while (!port.empty() && port.front() == u' ') port.erase(0, 1);
    // A search from position 0 backwards can match at the start alone, so "WSD-" further inside a
    // name does not count.
    if (port.rfind(u"WSD-", 0) == 0) return true;
    at = end + 1;
  }
  return false;
}

// Hands a new global block with the finished settings record to the caller through out_data and
// returns 1. The matching post event in DrvDocumentEvent frees that block. Failures return -1 with
// out_data unwritten.
int CreateDcPre(PrinterHandle printer, const void* devmode, void* out_data) {
  EntrySettings settings(printer, devmode);
  if (!settings.built()) return -1;
  zel::spooler::PrinterInfo info;
  // When the printer cannot be queried the network adjustment is skipped and the record is still
  // delivered.
  if (GetPrinterInfo2(printer, &info)) {
    const bool wsd = HasWsdPort(info.port_name);
#if ZEL_DRIVER_QUEUE
    // The queue also adjusts a local printer on a WSD port.
    const bool adjust = (info.attributes & zel::spooler::kAttributeNetwork) || wsd;
#else
    const bool adjust = (info.attributes & zel::spooler::kAttributeNetwork) != 0;
#endif
    if (adjust) AdjustForNetworkPrinter(printer, settings.get(), wsd ? 1 : 0);
  }
  if (!out_data) return -1;
  void* block = zel::GlobalAllocZeroed(kRecordSize);
  if (!block) return -1;
  // The qualified call takes CDevMode's own GetRecord, not one of a derived class.
  std::memcpy(block, settings->CDevMode::GetRecord(), kRecordSize);
  *static_cast<void**>(out_data) = block;
  return 1;
}

// in_data starts with the 32-bit job id. The result is 1 once the settings are built, whether or
// not a program was started.
int StartDocPost(PrinterHandle printer, const void* in_data) {
  EntrySettings settings(printer);
  if (!settings.built() || !in_data) return 0;
  const auto job_id = zel::drv::ReadField<std::uint32_t>(in_data);
  std::u16string printer_name;
  zel::spooler::PrinterInfo info;
  if (GetPrinterInfo2(printer, &info) && !info.name.empty()) printer_name = info.name;
  else printer_name = settings->GetDmDeviceName();
  std::uint32_t monitor_flags = 0, mode = 0;
  settings->GetStatusMonitorMode(printer, &monitor_flags, &mode);
  std::uint32_t flags = 0;
  ReadJobFlags(printer, job_id, &flags, settings.get());
  if (flags & kJobWantsPrePrint) StartPrePrintProgram(printer, printer_name.c_str(), job_id, settings.get());
  char16_t command[260] = {};
  std::vector<std::u16string> arguments;
  const bool wanted = (flags & kJobWantsMonitor) != 0;
  const int prepared = PrepareStatusMonitorCommand(command, printer, wanted ? kMonitorWanted : kMonitorNotWanted,
                                                   &job_id, settings.get(), &arguments);
  // Code 4 runs the command even when the job did not ask for the monitor; 2 and 3 need that wish,
  // and other codes run nothing.
  if (prepared == 4 || ((prepared == 2 || prepared == 3) && wanted)) RunProgram(arguments);
  return 1;
}

}  // namespace

extern "C" {

// The catch-all turns an exception into -1, since none may escape into the C caller. Events
// without a case return 0.
ZEL_EXPORT int DrvDocumentEvent(PrinterHandle printer, void*, int event, std::uint32_t, void* in_data,
                                std::uint32_t, void* out_data) {
  try {
    switch (event) {
      case DOCUMENTEVENT_CREATEDCPRE: {
        const auto* input = static_cast<const DocEventCreateDcPre*>(in_data);
        return CreateDcPre(printer, input ? input->devmode : nullptr, out_data);
      }
      case DOCUMENTEVENT_RESETDCPRE:
        return CreateDcPre(printer, in_data ? *static_cast<const void* const*>(in_data) : nullptr, out_data);
      case DOCUMENTEVENT_CREATEDCPOST:
      case DOCUMENTEVENT_RESETDCPOST:
        // in_data points to the pointer of the block made in the pre event. It is cleared after
        // the free, so a second call with the same location frees nothing.
        if (in_data && *static_cast<void**>(in_data)) {
          zel::GlobalFreeBlock(*static_cast<void**>(in_data));
          *static_cast<void**>(in_data) = nullptr;
        }
        return 1;
      case DOCUMENTEVENT_STARTDOC: {
        EntrySettings settings(printer);
        if (!settings.built()) return 0;
        PrepareJobPaths(printer, settings.get());
        RemoveStaleUsageFile();
        return 1;
      }
      case DOCUMENTEVENT_ENDDOC:
        ResetJobStatusValues(printer);
        return 1;
      case DOCUMENTEVENT_STARTDOCPOST:
        return StartDocPost(printer, in_data);
    }
    return 0;
  } catch (...) {
    return -1;
  }
}

}  // extern "C"
