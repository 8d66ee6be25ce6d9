#pragma once
// The QM-8200 as an installation of its driver leaves it: a stand-in queue
// named after its driver ("Print Monitor for QM-8200", the name the driver
// installation gives a new queue), served by a standalone printer emulator
// (MechEmulatord) on the queue's port. The printer information service
// takes this queue's name as the printer's DriverName, and machine control
// opens the printer by that name in normal mode (BidiChannel, the driver's
// NBAPI library, the spooler stand-in). Tests that use it depend on the
// QmNbapi and MechEmulatord targets.
#include <chrono>
#include <memory>
#include <string>

#include "testsupport/emulator.h"

namespace zel::test {

// The driver's name and the name of the queue its installation makes.
inline constexpr char16_t kInstalledPrinterName[] = u"Print Monitor for QM-8200";

// Makes the queue under the present machine root (a TempRoot or StagedRoot
// the caller holds) and starts the emulator on it, listening when this
// returns; the emulator stops when the object goes. Throws
// std::runtime_error when either cannot be done.
std::unique_ptr<PrinterEmulator> StartInstalledPrinter(
    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs the printer information service (the built PrinterInfoWriter) on the
// present machine root until it has written "ZELPrinterInfo.ini", then
// stops it; returns the DriverName it wrote. The root must hold an
// installation (StagedRoot). Throws std::runtime_error when the file does
// not appear in time. Tests that use it depend on the PrinterInfoWriter target.
std::u16string RunPrinterInfoWriter(std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace zel::test
