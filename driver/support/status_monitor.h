#pragma once
// The outside status-monitor program of a printer: the monitor mode kept as
// the printer data value "STMSetting", the preparation of the program's
// command line and parameter file, and its start.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/spooler.h"

class CData;

// Request kinds of PrepareStatusMonitorCommand.
inline constexpr int kMonitorInstall = 0;
inline constexpr int kMonitorQuery = 5;
inline constexpr int kMonitorWanted = 7;
inline constexpr int kMonitorNotWanted = 8;

// TRUE (1) when "STMSetting" was read.
int ReadMonitorSetting(zel::spooler::PrinterHandle printer, CData* settings, std::uint32_t* value);
// Opens the printer by its name and writes "STMSetting": 1 when written.
int WriteMonitorSetting(zel::spooler::PrinterHandle printer, CData* settings, std::uint32_t value);

// A preparation result: -1 failure, 1 nothing needed, 2, 3 or 4. The
// command line (260 characters) is the text form; arguments, when given,
// receives the same start as an argument vector for RunProgram.
int PrepareStatusMonitorCommand(char16_t* command260, zel::spooler::PrinterHandle printer, int kind,
                                const std::uint32_t* job_id, CData* settings,
                                std::vector<std::u16string>* arguments = nullptr);

// Starts the program (the first argument) with the others as its own
// arguments, never through a shell: 1 when it started.
int RunProgram(const std::vector<std::u16string>& arguments);

// The folder of the printer's driver file with its final separator (260).
int GetDriverFolder(zel::spooler::PrinterHandle printer, char16_t* folder260);
// Printer information level 2; false when it cannot be had.
bool GetPrinterInfo2(zel::spooler::PrinterHandle printer, zel::spooler::PrinterInfo* info);
// The driver name, at most capacity - 1 characters.
int GetDriverName(zel::spooler::PrinterHandle printer, char16_t* name, std::uint32_t capacity);
