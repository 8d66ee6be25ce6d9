// The printer's status, ink, paper and setting replies as the status monitor
// reads them into its status record and collects events from them. Every
// count and code of a reply is the printer's: the record keeps the inner
// status a reply can give, and the roll width classes are those of the table.
//
// Input: the status, ink, paper and setting records and the cover-code
// bytes, one after the other, each cut short (zero-filled) when the input
// ends; a first byte's low bits leave records out.
#include <algorithm>
#include <cstring>
#include <optional>

#include "fuzz/fuzz_support.h"
#include "mechdriver/mc_printer_info.h"
#include "printhub/unit/status_monitor.h"

namespace {

// The next record of the input, zero-filled past its end.
template <typename T>
T Take(const std::uint8_t* data, std::size_t size, std::size_t* at) {
  T out{};
  const std::size_t n = *at < size ? std::min(sizeof(T), size - *at) : 0;
  if (n) std::memcpy(&out, data + *at, n);
  *at += sizeof(T);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  const std::uint8_t omit = data[0];
  std::size_t at = 1;
  const SZELMCStatusInfo status = Take<SZELMCStatusInfo>(data, size, &at);
  const SZELMCInkInfo ink = Take<SZELMCInkInfo>(data, size, &at);
  const SZELMCPaperInfo paper = Take<SZELMCPaperInfo>(data, size, &at);
  const SZELMCPrtInfo settings = Take<SZELMCPrtInfo>(data, size, &at);
  std::uint8_t extra[CStatusMonitor::kExtraReplySize] = {};
  if (at < size) std::memcpy(extra, data + at, std::min(sizeof extra, size - at));
  const SZELMCStatusInfo* s = (omit & 1) ? nullptr : &status;
  const SZELMCInkInfo* i = (omit & 2) ? nullptr : &ink;
  const SZELMCPaperInfo* p = (omit & 4) ? nullptr : &paper;

  CStatusMonitor monitor;
  PSPrinterStatus before{};
  monitor.GetStatusInfo(&before);
  monitor.SetInnerStatus(s);
  PSPrinterStatus after{};
  monitor.GetStatusInfo(&after);
  monitor.SetInkInfo(i, s);
  monitor.SetPaperInfo(p);
  monitor.SetPrinterSettingInfo((omit & 8) ? nullptr : &settings);
  PSPaperSourceEntry records[2] = {};
  monitor.SetPaperSourceInfo(nullptr, s, p, records);
  monitor.UpdateStatusInfo(s, i, p, (omit & 16) ? nullptr : extra);
  PSPrinterStatus last{};
  monitor.GetStatusInfo(&last);
  for (const PSPaperSourceEntry& r : last.paperSources) FUZZ_CHECK(r.byAvailability <= 3);

  // The inner status is the reply's known code, -1, or what it was.
  const std::optional<std::int32_t> reported = s ? CStatusMonitor::ReportedInnerStatus(*s) : std::nullopt;
  FUZZ_CHECK(after.nInnerState == (reported ? *reported : before.nInnerState));
  FUZZ_CHECK(after.nInnerState == -1 || (after.nInnerState >= 0 && after.nInnerState <= 242));
  const std::int32_t width = CStatusMonitor::WidthClass(static_cast<std::int16_t>(paper.width_m1));
  FUZZ_CHECK(width == 0 || (width >= 1020 && width <= 3050));
  return 0;
}
