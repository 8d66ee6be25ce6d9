#pragma once
// The work behind the exports that fill the driver user interface's records
// (job data, user-interface data, ink set). Every call reads one settings
// object and writes only the record; nothing is kept between calls.
#include <cstdint>
#include <functional>

#include "driver/support/job_records.h"
#include "platform/spooler.h"

class CData;

namespace zel::drv {

inline constexpr std::uint32_t kJobDataGeometry = 1;
inline constexpr std::uint32_t kJobDataNames = 2;

// resolution x value / 360 and the like: a 32-bit product, then a division
// that truncates toward 0.
std::int32_t ScaleTruncated(std::int32_t a, std::int32_t b, std::int32_t divisor);

// Kind 1. Nothing is written when a resolution of the settings is not
// positive.
void FillJobGeometry(CData& data, DrvUiJobData* record);
// Kind 2: the names from the language-dependent resource module.
void FillJobNames(CData& data, DrvUiJobData* record);
// The record by its kind; other kinds are left alone.
void FillJobData(CData& data, DrvUiJobData* record);
void FillUiData(CData& data, DrvUiData* record);
// The status word that the pre-print status checks leave; the settings
// keep theirs.
using PrePrintChecks = std::function<void(CData&, zel::spooler::PrinterHandle)>;
std::uint32_t PrePrintStatus(CData& data, zel::spooler::PrinterHandle printer, const PrePrintChecks& checks);
// 1 with the profile's path in out (cut to capacity, terminated); else the
// resolver's answer, out untouched.
int ResolveIccName(CData& data, const char16_t* profile, char16_t* out, std::uint32_t capacity);

}  // namespace zel::drv
