#pragma once
// The per-printer stored values kept up to date around a print job: the
// job's folders, the network adjustment at DC creation, the job flags and
// the pre-print program after the job is created, the status values reset
// at the end, and the pre-print status refresh.
#include <cstdint>

#include "platform/spooler.h"

class CData;

// Job flags.
inline constexpr std::uint32_t kJobWantsMonitor = 1, kJobWantsPrePrint = 2;

// Words of the private settings the job steps test (byte offsets).
inline constexpr std::uint32_t kOptionWord2At = 884, kOutputFlagsAt = 876, kPaperHandlingAt = 452,
                               kSecondPaperAt = 762, kJobOptionAt = 880;

int PrepareJobPaths(zel::spooler::PrinterHandle printer, CData* settings);
// A printer data value as a 32-bit number; fallback when it is missing or
// shorter than 4 bytes.
std::uint32_t PrinterNumber(zel::spooler::PrinterHandle printer, const char16_t* name, std::uint32_t fallback);
int IsFolderWritable(const char16_t* folder);
void RemoveStaleUsageFile();
void ResetJobStatusValues(zel::spooler::PrinterHandle printer);
void AdjustForNetworkPrinter(zel::spooler::PrinterHandle printer, CData* settings, int wsd);
int ReadJobFlags(zel::spooler::PrinterHandle printer, std::uint32_t job_id, std::uint32_t* flags, CData* settings);
int StartPrePrintProgram(zel::spooler::PrinterHandle printer, const char16_t* printer_name, std::uint32_t job_id,
                         CData* settings);
void UpdatePrePrintStatus(zel::spooler::PrinterHandle printer, CData* settings);

// A model feature word by its offset in the model data's header (20, 24,
// 28, 32, 36, 40): 1 when it has any bit of the mask.
int ModelWordHas(CData* settings, std::uint32_t offset, std::uint32_t mask);
// A 32-bit word of the private settings by its byte offset.
std::uint32_t RecordWord(const CData* settings, std::uint32_t at);
void SetRecordWord(CData* settings, std::uint32_t at, std::uint32_t value);
